// The desktop answers to the worker's operator questions. A question put on
// the user-interface thread (a manual Z report) is shown at once; one put by
// the worker's thread is shown on the user-interface thread while the worker
// waits for the answer.
#pragma once

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "manager/operator_prompt.h"
#include "manager/question_policy.h"

class QWidget;

namespace danvore::ui {

class TQtOperatorPrompt : public QObject, public IOperatorPrompt {
  Q_OBJECT

 public:
  // Lives on the thread that creates it, which must be the user-interface
  // thread. Window: the parent of the "Print Now?" box.
  explicit TQtOperatorPrompt(QWidget* Window = nullptr);

  // The answers taken when the operator lets the policy's time-out pass.
  // Set on the user-interface thread before the worker starts.
  void SetPolicy(const TQuestionPolicy& Policy) { FPolicy = Policy; }

  bool AskPrintNow() override;
  bool ShowTransferConfirm(THecrLink& link) override;
  // Every question in progress ends as No / Cancel, now and from now on.
  void Abort() override;

  // How the transfer dialog is shown, on the user-interface thread (tests
  // replace it).
  std::function<bool(THecrLink&)> TransferDialog;

 private slots:
  // Shows the oldest question another thread put, on the user-interface
  // thread.
  void AskPending();
  // Closes the dialogs and boxes that are open on the user-interface thread.
  void RejectDialogs();

 private:
  struct TAnswer {
    bool Done = false;
    bool Value = false;
  };
  struct TPending {
    std::function<bool()> Question;
    std::shared_ptr<TAnswer> Answer;
  };

  // Runs Question on the user-interface thread and waits for its answer;
  // false once aborted.
  bool Ask(const std::function<bool()>& Question);

  QPointer<QWidget> FWindow;
  TQuestionPolicy FPolicy;
  std::mutex FMutex;
  std::condition_variable FAnswered;
  bool FAborted = false;
  // Questions of other threads, handed over under FMutex rather than in the
  // posted event: Qt's event queue locks are invisible to ThreadSanitizer.
  std::deque<TPending> FPending;
};

}  // namespace danvore::ui
