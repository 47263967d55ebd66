/*
 * Runs the transfer confirmation dialog as a view over TTransferConfirm. Each button click or
 * timer tick becomes one step run through TBackgroundJob off the user-interface thread, and while
 * it runs both buttons are disabled and the cursor is busy. When the step returns, StepDone shows
 * the messages it collected and acts on a close asked for meanwhile. Sync then copies the state's
 * counter, auto-answer text, button and timer states back into the controls, and closes the dialog
 * once the state has a modal result.
 */
#include "ui/sel_print.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <exception>
#include <utility>

#include "core/config.h"
#include "core/format.h"
#include "core/logger.h"
#include "ui/on_top.h"
#include "ui/override_cursor.h"
#include "ui/texts.h"
#include "ui/timed_question.h"
#include "ui/ui_hooks.h"

namespace danvore::ui {

namespace {

// Bold 17 px, made smaller where the desktop's substitute for the narrow
// dialog font would cut the question off.
QFont MessageFont(const QString& text, int width) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setBold(true);
  // Tries 17 px down to 10 px and keeps the first size that fits; if none fits, the font stays at
  // 10 px.
  for (int pixels = 17; pixels > 9; --pixels) {
    font.setPixelSize(pixels);
    if (QFontMetrics(font).horizontalAdvance(text) <= width) break;
  }
  return font;
}

QPushButton* Button(const QString& name, const QString& text, int left, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(left, 12, 89, 43);
  return button;
}

}  // namespace

TfrmSelPrint::TfrmSelPrint(THecrLink& Link, TClockMs Clock, int TickMs, QWidget* Parent)
    : QDialog(Parent), FState(Link, std::move(Clock)) {
  setObjectName(QStringLiteral("frmSelPrint"));
  setWindowTitle(QString::fromUtf8(kTransferCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  QFont base(QStringLiteral("Tahoma"));
  base.setPixelSize(12);
  setFont(base);
  setFixedSize(424, 157);

  lbCancelCount = new QLabel(this);
  lbCancelCount->setObjectName(QStringLiteral("lbCancelCount"));
  lbCancelCount->setGeometry(16, 16, 392, 20);
  lbMsg = new QLabel(QString::fromUtf8(kTransferMessage), this);
  lbMsg->setObjectName(QStringLiteral("lbMsg"));
  lbMsg->setFont(MessageFont(lbMsg->text(), 379));
  lbMsg->setGeometry(16, 48, 379, 24);
  lbAutoAnswer = new QLabel(this);
  lbAutoAnswer->setObjectName(QStringLiteral("lbAutoAnswer"));
  QFont small = base;
  small.setPixelSize(11);
  lbAutoAnswer->setFont(small);
  lbAutoAnswer->setGeometry(16, 72, 392, 15);

  pnlBottom = new QFrame(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The panel fills the bottom 69 px of the 157 px dialog, starting at y 88.
  pnlBottom->setGeometry(0, 157 - 69, 424, 69);
  btnYes = Button(QStringLiteral("btnYes"), QString::fromUtf8(kTransferYesText), 80, pnlBottom);
  btnCancel =
      Button(QStringLiteral("btnCancel"), QString::fromUtf8(kTransferCancelText), 248, pnlBottom);
  connect(btnYes, &QPushButton::clicked, this, &TfrmSelPrint::btnYesClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmSelPrint::btnCancelClick);

  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(TickMs);
  connect(Timer, &QTimer::timeout, this, &TfrmSelPrint::TimerTimer);

  // Called on the step's thread: kept until the step has returned.
  FState.OnMessage = [this](const std::string& text) { FMessages.push_back(text); };
  // Automatic answers go only to the log, as a notice.
  FState.OnAutoAnswer = [](const std::string& letter) {
    AddLog(llNotice, Format(kTransferAutoAnswerPattern, kTransferCaption, letter), true);
  };
  // Set in the constructor because StayOnTop must come before the window is first shown.
  StayOnTop(this);
}

void TfrmSelPrint::SetPolicy(const TQuestionPolicy& Policy) {
  FState.SetAutoAnswer(Policy.Transfer, Policy.TimeOutMs);
}

void TfrmSelPrint::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Raised on each showing, so it comes in front of a full-screen program.
  BringToFront(this);
}

bool TfrmSelPrint::Execute() {
  // A dialog starts without a result: a transfer already finished closes it
  // at the first tick.
  setResult(QDialog::Rejected);
  // Shows zero attempts until the first Sync replaces it.
  lbCancelCount->setText(QString::fromStdString(Format(kTransferAttemptPattern, 0)));
  // With MayClose false, this first step closes the dialog only if the close box was pressed
  // meanwhile.
  RunStep([this] { FState.Show(); }, false);
  // Answered with the normal pointer even under the busy cursor of a manual
  // report.
  const TOverrideCursor cursor(Qt::ArrowCursor);
  // exec runs the event loop that delivers step completions and ticks until done is called.
  return exec() == QDialog::Accepted;
}

void TfrmSelPrint::reject() {
  // While a step runs and the application is still running, the close is only recorded; StepDone
  // acts on it when the step returns.
  if (FStep.Running()) {
    if (GetConfig().AppRunning) {
      FCloseAsked = true;
      return;
    }
    // Once the application stops, waits for the step here and drops its messages, so no box is
    // shown during shutdown.
    FStep.Join();
    FMessages.clear();
  }
  FState.CloseBox();
  // Sync with MayClose true ends the dialog if the state now has an OK or Cancel result.
  Sync();
}

void TfrmSelPrint::TimerTimer() {
  // Ticks are skipped while a step runs or the state has its timer off.
  if (FStep.Running() || !FState.TimerEnabled()) return;
  RunStep([this] { FState.TimerTimer(); });
}

void TfrmSelPrint::btnYesClick() {
  RunStep([this] { FState.btnYesClick(); });
}

void TfrmSelPrint::btnCancelClick() {
  RunStep([this] { FState.btnCancelClick(); });
}

bool TfrmSelPrint::RunStep(std::function<void()> Step, bool MayClose) {
  // A click or tick arriving during a step is dropped, and false is returned.
  if (FStep.Running()) return false;
  btnYes->setEnabled(false);
  btnCancel->setEnabled(false);
  setCursor(Qt::BusyCursor);
  // Exceptions are caught inside the step's thread and become messages shown after it; an unknown
  // exception gives a fixed text.
  auto work = [this, step = std::move(Step)] {
    try {
      step();
    } catch (const std::exception& e) {
      FMessages.emplace_back(e.what());
    } catch (...) {
      FMessages.emplace_back("Unknown error");
    }
  };
  return FStep.Start(std::move(work), [this, MayClose] { StepDone(MayClose); });
}

void TfrmSelPrint::StepDone(bool MayClose) {
  unsetCursor();
  // Taken with std::exchange, so each message is shown once and the list is empty afterwards.
  for (const std::string& text : std::exchange(FMessages, {}))
    Hooks().ShowMessage(this, QString::fromStdString(text));
  // A result the register gave meanwhile stands.
  if (FCloseAsked && !FState.Closed()) FState.CloseBox();
  // A pending close lets this Sync close the dialog even after a step started with MayClose false.
  Sync(MayClose || FCloseAsked);
}

void TfrmSelPrint::Sync(bool MayClose) {
  lbCancelCount->setText(QString::fromStdString(FState.CancelCountText()));
  const std::string letter = FState.PendingAutoAnswer();
  // With no pending automatic answer the label is cleared; otherwise it names the button to be
  // chosen and the time left.
  if (letter.empty()) {
    lbAutoAnswer->clear();
  } else {
    const char* button = letter == kTransferConfirmLetter ? kTransferYesText : kTransferCancelText;
    lbAutoAnswer->setText(AnsweredIn(button, FState.AutoAnswerInMs()));
  }
  btnYes->setEnabled(FState.ButtonsEnabled());
  btnCancel->setEnabled(FState.ButtonsEnabled());
  // start is called only when the timer is inactive, because starting an active QTimer restarts
  // its interval.
  if (FState.TimerEnabled() && !Timer->isActive()) Timer->start();
  if (!FState.TimerEnabled()) Timer->stop();
  // A hidden dialog or a step that may not close leaves the dialog open; any result other than
  // mrOk or mrCancel keeps it waiting.
  if (!isVisible() || !MayClose) return;
  if (FState.ModalResult() == mrOk) done(QDialog::Accepted);
  if (FState.ModalResult() == mrCancel) done(QDialog::Rejected);
}

bool ShowTransferConfirm(THecrLink& Link, const TQuestionPolicy& Policy, TClockMs Clock,
                         int TickMs) {
  // The form lives on the stack for the whole modal run and ends when this call returns.
  TfrmSelPrint form(Link, std::move(Clock), TickMs);
  form.SetPolicy(Policy);
  return form.Execute();
}

}  // namespace danvore::ui
