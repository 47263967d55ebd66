// The end-of-day transfer confirmation dialog: a view over the worker's
// TTransferConfirm state. It stays above other windows, and answers by the
// question policy when the operator lets its time-out pass.
#pragma once

#include <QDialog>

#include "manager/question_policy.h"
#include "manager/transfer_confirm.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace danvore::ui {

class TfrmSelPrint : public QDialog {
  Q_OBJECT

 public:
  // TickMs replaces the one-second timer (tests); Clock the monotonic clock.
  TfrmSelPrint(THecrLink& Link, TClockMs Clock = nullptr, int TickMs = kTransferTickMs,
               QWidget* Parent = nullptr);

  // The answer taken in the operator's place: the policy's letter after its
  // time-out ("register": none). Set before Execute.
  void SetPolicy(const TQuestionPolicy& Policy);
  // Arms the state as the dialog appears and shows it modally; true when it
  // closed as confirmed.
  bool Execute();

  const TTransferConfirm& State() const { return FState; }

  QLabel* lbCancelCount;
  QLabel* lbMsg;
  // When and how the dialog answers in the operator's place.
  QLabel* lbAutoAnswer;
  QFrame* pnlBottom;
  QPushButton* btnYes;
  QPushButton* btnCancel;
  QTimer* Timer;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void TimerTimer();
  void btnYesClick();
  void btnCancelClick();
  // Brings the controls in line with the state; closes the dialog when the
  // state has a result.
  void Sync();

  TTransferConfirm FState;
};

// Shows the dialog for the link with the policy's answer; true when the
// transfer was confirmed.
bool ShowTransferConfirm(THecrLink& Link, const TQuestionPolicy& Policy, TClockMs Clock = nullptr,
                         int TickMs = kTransferTickMs);

}  // namespace danvore::ui
