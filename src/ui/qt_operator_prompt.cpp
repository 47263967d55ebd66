#include "ui/qt_operator_prompt.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <memory>

#include "core/format.h"
#include "core/logger.h"
#include "ui/sel_print.h"
#include "ui/texts.h"
#include "ui/ui_hooks.h"

namespace danvore::ui {

namespace {

// Closes the dialogs and boxes that are open on the user-interface thread.
void RejectOpenDialogs() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible())
      dialog->reject();
  }
}

}  // namespace

TQtOperatorPrompt::TQtOperatorPrompt(QWidget* Window)
    : TransferDialog([this](THecrLink& link) { return ui::ShowTransferConfirm(link, FPolicy); }),
      FWindow(Window) {}

void TQtOperatorPrompt::RejectDialogs() {
  RejectOpenDialogs();
}

bool TQtOperatorPrompt::AskPrintNow() {
  const bool yes = Ask([this] {
    return Hooks().AskYesNo(FWindow, QString::fromUtf8(kPrintNowText),
                            QString::fromUtf8(kPrintNowCaption), FPolicy.TimeOutMs,
                            FPolicy.PrintNow);
  });
  AddLog(llNotice, Format("%s %s", kPrintNowText, yes ? kYes : kNo), true);
  return yes;
}

bool TQtOperatorPrompt::ShowTransferConfirm(THecrLink& link) {
  return Ask([this, &link] { return TransferDialog(link); });
}

void TQtOperatorPrompt::Abort() {
  // On the user-interface thread the dialogs close first: a dialog's register
  // call ends before the waiting worker is let go, so that whoever ends the
  // bridge next finds no dialog left that still talks to the register.
  const bool here = QThread::currentThread() == thread();
  if (here) RejectOpenDialogs();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FAborted = true;
  }
  FAnswered.notify_all();
  if (!here) QMetaObject::invokeMethod(this, "RejectDialogs", Qt::QueuedConnection);
}

bool TQtOperatorPrompt::Ask(const std::function<bool()>& Question) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FAborted) return false;
  }
  if (QThread::currentThread() == thread()) return Question();
  auto answer = std::make_shared<TAnswer>();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FPending.push_back({Question, answer});
  }
  QMetaObject::invokeMethod(this, "AskPending", Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(FMutex);
  FAnswered.wait(lock, [&] { return answer->Done || FAborted; });
  return answer->Done && !FAborted && answer->Value;
}

void TQtOperatorPrompt::AskPending() {
  TPending next;
  bool aborted = false;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FPending.empty()) return;
    next = std::move(FPending.front());
    FPending.pop_front();
    aborted = FAborted;
  }
  const bool value = !aborted && next.Question();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    next.Answer->Value = value;
    next.Answer->Done = true;
  }
  FAnswered.notify_all();
}

}  // namespace danvore::ui
