#include "ui/app.h"

#include <QApplication>
#include <QTimer>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/logger.h"
#include "core/program_dir.h"
#include "manager/status_file.h"
#include "platform/args.h"
#include "ui/app_args.h"
#include "ui/app_title.h"
#include "ui/artwork.h"
#include "ui/main_window.h"
#include "ui/start_locks.h"
#include "ui/texts.h"
#include "ui/ui_hooks.h"

namespace danvore::ui {

namespace {

constexpr int kScreenshotDelayMs = 1500;

// The arguments that Qt has not taken for itself.
std::vector<std::string> ProgramArgs() {
  std::vector<std::string> words;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i)
    words.push_back(args.at(i).toStdString());
  return words;
}

// Waits a little so that the log pane has had its first refresh.
void ScheduleScreenshot(TfrmMain& window, const QString& file) {
  window.show();
  QTimer::singleShot(kScreenshotDelayMs, &window, [&window, file] {
    const bool saved = window.grab().save(file);
    QApplication::exit(saved ? 0 : 1);
  });
}

}  // namespace

int RunApplication(int argc, char** argv) {
  if (const auto exitCode = AnswerHelpOrVersion(platform::CommandLineArgs(argc, argv), std::cout))
    return *exitCode;
  QApplication app(argc, argv);
  TAppArgs args;
  if (const auto exitCode = ParseAppArgs(ProgramArgs(), args, std::cout, std::cerr))
    return *exitCode;
  TStartLocks locks(ProgramLockClaims());
  if (!locks.Take(argc)) return 0;
  // The window hides into the tray and boxes may appear while it is hidden:
  // only closing the window ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ApplicationIcon());
  SetApplicationTitle(kApplicationTitle);
  TfrmMain window;
  // The worker's state for people and monitoring, off the window's thread.
  std::optional<TStatusReporter> status;
  if (window.Manager() != nullptr) status.emplace(*window.Manager(), ProgramDir());
  if (const std::string error = locks.FolderError(); !error.empty())
    AddLog(llWarning, "Program folder not locked, danvore-cli is not kept out: " + error, true);
  const QString screenshot = QString::fromStdString(args.Screenshot);
  if (!screenshot.isEmpty()) {
    ScheduleScreenshot(window, screenshot);
  } else if (window.StartShown()) {
    window.show();
  }
  const int code = QApplication::exec();
  locks.ReleaseNamed();
  if (status) status->Stop();
  window.FormDestroy();
  if (status) status->WriteFinal("stopped");
  locks.ReleaseFolder();
  Hooks().ExitNow(screenshot.isEmpty() ? 0 : code);
  return code;
}

}  // namespace danvore::ui
