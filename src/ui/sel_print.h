// The end-of-day transfer confirmation dialog: a view over the worker's
// TTransferConfirm state. It stays above other windows, and answers by the
// question policy when the operator lets its time-out pass. Its register
// calls run off the user-interface thread: a register that is slow to answer
// (each query may wait 10 s, ten times) never freezes the window.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "manager/question_policy.h"
#include "manager/transfer_confirm.h"
#include "ui/background_job.h"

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

  // Read only while no register call runs.
  const TTransferConfirm& State() const { return FState; }
  // A register call of the dialog is in progress.
  bool Waiting() const { return FStep.Running(); }

  QLabel* lbCancelCount;
  QLabel* lbMsg;
  // When and how the dialog answers in the operator's place.
  QLabel* lbAutoAnswer;
  QFrame* pnlBottom;
  QPushButton* btnYes;
  QPushButton* btnCancel;
  QTimer* Timer;

 public slots:
  // The close box. While a register call runs the dialog closes when it
  // returns; once the application stops, at once (the call ends within a
  // read slice, and the link is free again before the worker goes on).
  void reject() override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void TimerTimer();
  void btnYesClick();
  void btnCancelClick();
  // Runs one step of the state on a thread of its own; the controls follow
  // once it has returned. False while another step runs.
  bool RunStep(std::function<void()> Step, bool MayClose = true);
  void StepDone(bool MayClose);
  // Brings the controls in line with the state; with MayClose, closes the
  // dialog when the state has a result.
  void Sync(bool MayClose = true);

  TTransferConfirm FState;
  // What a step had to tell, shown once it has returned.
  std::vector<std::string> FMessages;
  bool FCloseAsked = false;
  // Declared last: a step still running ends before the state goes.
  TBackgroundJob FStep;
};

// Shows the dialog for the link with the policy's answer; true when the
// transfer was confirmed.
bool ShowTransferConfirm(THecrLink& Link, const TQuestionPolicy& Policy, TClockMs Clock = nullptr,
                         int TickMs = kTransferTickMs);

}  // namespace danvore::ui
