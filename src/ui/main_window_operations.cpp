// What the window's buttons set going: the apply step with its restart, the
// manual operations off the user-interface thread, the wait for the file in
// hand before the restart or the end, and the status line of all three.
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "core/config.h"
#include "core/format.h"
#include "core/logger.h"
#include "manager/bridge.h"
#include "manager/manager.h"
#include "manager/question_policy.h"
#include "platform/autostart.h"
#include "platform/fs.h"
#include "ui/background_job.h"
#include "ui/main_window.h"
#include "ui/outcome_text.h"
#include "ui/qt_operator_prompt.h"
#include "ui/qt_text.h"
#include "ui/settings_check.h"
#include "ui/texts.h"
#include "ui/ui_hooks.h"

namespace danvore::ui {

bool TfrmMain::OperationRunning() const {
  return FManualJob->Running();
}

// --- Apply.

void TfrmMain::btnApplyClick() {
  if (FClosing || OperationRunning()) return;
  try {
    if (!ApplySettings()) return;
  } catch (const std::exception& e) {
    Hooks().ShowMessage(
        this, Text(Format(kErrorPattern, btnApply->text().toStdString(), kError, e.what())));
    return;
  }
  Hooks().ShowMessage(this, Text(Format(kApplyDone, kOk, kRestartNotice)));
  if (WaitForFileInHand(kWaitRestart, [this] { FinishApply(); })) FinishApply();
}

bool TfrmMain::ApplySettings() {
  TIniConfig& config = GetConfig();
  TSettings settings;
  bool wasBoot = false;
  {
    // A connection kind the form does not know keeps the stored host and port.
    const auto hold = config.Hold();
    settings = CurrentSettings(config);
    wasBoot = config.BootWithWindow;
  }
  const TSettingsRefusal refusal = CheckSettings(SettingsForm(), settings);
  if (refusal.Message != nullptr) {
    RefuseSettings(refusal.Message, FieldControl(refusal.Field));
    return false;
  }
  const std::string program = platform::ExecutablePath();
  platform::SetAutoStart(settings.BootWithWindow, program);
  try {
    CommitSettings(config, settings);
  } catch (...) {
    // Nothing was saved: the start with the session goes back as it was.
    // The error to show is the one of the save.
    try {
      platform::SetAutoStart(wasBoot, program);
    } catch (const std::exception&) {
    }
    throw;
  }
  return true;
}

void TfrmMain::RefuseSettings(const char* Message, QWidget* Focus) {
  Hooks().ShowMessage(this, QString::fromUtf8(Message));
  if (Focus != nullptr && Focus->isEnabled() && Focus->isVisibleTo(this)) Focus->setFocus();
}

void TfrmMain::FinishApply() {
  // The old copy ends its worker and logger ("APP Terminated") before the
  // new one starts; the new one waits for the program folder meanwhile.
  GetConfig().AppRunning = false;
  StopBridge();
  try {
    Hooks().Restart();
  } catch (const std::exception& e) {
    ResumeBridge();
    Hooks().ShowMessage(
        this, Text(Format(kErrorPattern, btnApply->text().toStdString(), kError, e.what())));
    return;
  }
  Hooks().ExitNow(0);
}

void TfrmMain::ResumeBridge() {
  TIniConfig& config = GetConfig();
  config.AppRunning = true;
  FClosing = false;
  try {
    GLogger = std::make_unique<TLogger>(std::string());
  } catch (const std::exception& e) {
    Hooks().ShowMessage(this, Text(e.what()));
    return;
  }
  // The old prompt was ended for good.
  FPrompt = std::make_unique<TQtOperatorPrompt>(this);
  FPrompt->SetPolicy(QuestionPolicyFromConfig(config));
  StartWorker();
  SetOperationsEnabled(true);
  LogStarted(config);
}

// --- Manual operations.

void TfrmMain::RunManual(QToolButton* Button, const std::function<TResult(TManager&)>& Operation) {
  if (!FManager || FClosing || OperationRunning()) return;
  const std::string caption = Button->text().toStdString();
  auto outcome = std::make_shared<std::string>();
  SetOperationsEnabled(false);
  BeginStatus(Button->text());
  FManualJob->Start(
      [manager = FManager.get(), Operation, outcome, caption] {
        try {
          *outcome = OutcomeText(Operation(*manager));
        } catch (const std::exception& e) {
          *outcome = Format(kErrorPattern, caption, kError, e.what());
        }
      },
      [this, outcome] {
        const QString text = Text(*outcome);
        EndStatus(text.section(QLatin1Char('\n'), 0, 0));
        // Closing: the log tells the outcome, no box holds up the end.
        if (FClosing) return;
        SetOperationsEnabled(true);
        Hooks().ShowMessage(this, text);
      });
}

void TfrmMain::btnCheckConnClick() {
  RunManual(btnCheckConn, [](TManager& m) { return m.Connect(true); });
}

void TfrmMain::btnCloseReceiptClick() {
  RunManual(btnCloseReceipt, [](TManager& m) { return m.CloseReceipt(); });
}

void TfrmMain::btnAllVoidClick() {
  RunManual(btnAllVoid, [](TManager& m) { return m.AllVoid(true); });
}

void TfrmMain::btnXReportClick() {
  RunManual(btnXReport, [](TManager& m) { return m.PrintReport(umXDailyReport, true); });
}

void TfrmMain::btnZReportClick() {
  RunManual(btnZReport, [](TManager& m) { return m.PrintReport(umZDailyReport, true); });
}

// --- The file in hand.

bool TfrmMain::WaitForFileInHand(const char* What, std::function<void()> Then) {
  FClosing = true;
  SetOperationsEnabled(false);
  if (!FManager || (!OperationRunning() && FManager->Lock(0))) return true;
  // The wait must be seen, also when it began from the tray.
  if (!isVisible()) ShowFromTray();
  BeginStatus(QString::fromUtf8(What));
  auto taken = std::make_shared<bool>(false);
  const int limit = ShutdownWaitMs;
  FWaitJob->Start([manager = FManager.get(), limit, taken] { *taken = manager->Lock(limit); },
                  [this, limit, taken, then = std::move(Then)] {
                    EndStatus(*taken ? QString::fromUtf8(kOk) : QString::fromUtf8(kError));
                    if (!*taken) AddLog(llWarning, Format(kWaitTimedOut, limit / 1000), true);
                    then();
                  });
  return false;
}

// --- The status line.

void TfrmMain::BeginStatus(const QString& What) {
  FStatusWhat = What;
  FStatusClock.start();
  UpdateStatus();
  TimerStatus->start();
  setCursor(Qt::BusyCursor);
}

void TfrmMain::UpdateStatus() {
  const long long seconds = FStatusClock.elapsed() / 1000;
  lbStatus->setText(Text(Format(kRunningPattern, FStatusWhat.toStdString(), seconds)));
}

void TfrmMain::EndStatus(const QString& Outcome) {
  TimerStatus->stop();
  unsetCursor();
  const long long seconds = FStatusClock.elapsed() / 1000;
  lbStatus->setText(
      Text(Format(kEndedPattern, FStatusWhat.toStdString(), Outcome.toStdString(), seconds)));
}

}  // namespace danvore::ui
