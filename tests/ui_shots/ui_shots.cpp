// danvore-ui-shots OUTDIR: pictures of the desktop windows for the README,
// taken under an X server (Xvfb): the main window after some command files,
// a manual operation while it runs, and the transfer dialog. Each picture is
// reported on standard output as "<file> <width>x<height>" with the size of
// the window it shows. Runs in a program folder and against a register
// simulator of its own.
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/config.h"
#include "core/program_dir.h"
#include "ecr-sim/simulator.h"
#include "link/hecr_link.h"
#include "manager/manager.h"
#include "manager/question_policy.h"
#include "ui/app_title.h"
#include "ui/main_window.h"
#include "ui/sel_print.h"
#include "ui/texts.h"
#include "ui/ui_hooks.h"

namespace {

using danvore::ui::TfrmMain;
namespace fs = std::filesystem;

// Runs the event loop until done() or the time is up.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void Pause(int ms) {
  RunUntil([] { return false; }, ms);
}

bool Save(QWidget& window, const QString& folder, const char* name) {
  const QString file = QDir(folder).filePath(QString::fromLatin1(name));
  if (!window.grab().save(file)) return false;
  std::printf("%s %dx%d\n", name, window.width(), window.height());
  std::fflush(stdout);
  return true;
}

void Drop(const fs::path& folder, const std::string& name, const std::string& text) {
  std::ofstream(folder / (name + ".tmp"), std::ios::binary) << text;
  fs::rename(folder / (name + ".tmp"), folder / (name + ".txt"));
}

std::size_t AnswerCount(const fs::path& folder) {
  std::size_t count = 0;
  if (!fs::exists(folder)) return 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    count += entry.is_regular_file() ? 1 : 0;
  return count;
}

int TakePictures(const QString& outDir, const fs::path& home) {
  danvore::sim::TSimulator sim;
  const std::uint16_t port = sim.StartTcp("127.0.0.1", 0);
  std::ofstream(home / "Config.Ini", std::ios::binary)
      << "[System]\r\nConnKind=1\r\nHost=127.0.0.1\r\nPort=" << port
      << "\r\nSourceDataPath=" << (home / "in").string()
      << "\r\nAnswerPath=" << (home / "answer").string()
      << "\r\nInEncodingName=1253\r\nOutEncodingName=1253\r\n";
  fs::create_directories(home / "in");

  danvore::ui::TUiHooks& hooks = danvore::ui::Hooks();
  hooks.ShowMessage = [](QWidget*, const QString&) {};
  hooks.TrayAvailable = [] { return false; };
  hooks.Restart = [] {};
  hooks.ExitNow = [](int) {};

  TfrmMain window;
  window.Manager()->ReportPauseMs = 0;
  window.TimerLog->setInterval(100);
  window.show();
  Drop(home / "in", "order-0815", "SL/Espresso/1001/1/2,50\r\nSL/Toast/1002/2/3,20\r\nCR/1/0\r\n");
  Drop(home / "in", "order-0816", "SL/Water/1003/1/1,00\r\nXY/unknown line\r\n");
  if (!RunUntil([&] { return AnswerCount(home / "answer") >= 2; }, 30000)) return 2;
  Pause(500);
  if (!Save(window, outDir, "screenshot-main.png")) return 3;

  sim.Control("delay 2500");
  window.btnXReport->click();
  Pause(1300);
  if (!Save(window, outDir, "screenshot-manual-operation.png")) return 3;
  if (!RunUntil([&] { return !window.OperationRunning(); }, 30000)) return 2;
  sim.Control("delay 0");
  // The simulator serves one connection at a time: the worker's goes first.
  window.close();
  window.FormDestroy();
  // Closing the window stopped every exchange; the dialog's link talks again.
  danvore::GetConfig().AppRunning = true;

  sim.Control("transfer 1 3 0");
  danvore::THecrLink link;
  link.ConnParams.Mode = danvore::cmTCPClient;
  link.ConnParams.Host = "127.0.0.1";
  link.ConnParams.Port = port;
  danvore::ui::TfrmSelPrint dialog(link);
  dialog.SetPolicy(danvore::TQuestionPolicy{});
  bool saved = false;
  // Pictured once the register's state is in: its attempt count, the buttons
  // enabled because the register waits for the answer.
  QTimer::singleShot(0, &dialog, [&] {
    RunUntil([&] { return dialog.btnYes->isEnabled(); }, 30000);
    Pause(300);
    saved = Save(dialog, outDir, "screenshot-transfer-dialog.png");
    dialog.reject();
  });
  dialog.Execute();
  link.Close();
  return saved ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: danvore-ui-shots OUTDIR\n", stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  danvore::ui::SetApplicationTitle(danvore::ui::kApplicationTitle);
  std::string pattern = (fs::temp_directory_path() / "danvore-shots-XXXXXX").string();
  const fs::path home = ::mkdtemp(pattern.data());
  danvore::SetProgramDir(home.string());
  const int code = TakePictures(QString::fromLocal8Bit(argv[1]), home);
  danvore::FreeConfig();
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return code;
}
