// Apply and Exit while the worker runs a command file: the file is finished
// first, the worker and the logger stop ("APP Terminated"), and only then
// the program restarts or ends.
#include <QLabel>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "core/format.h"
#include "ecr-sim/simulator.h"
#include "main_window_fixture.h"
#include "manager/manager.h"
#include "ui/texts.h"

namespace danvore::ui {
namespace {

namespace fs = std::filesystem;

class ShutdownWaitTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    FPort = FSim.StartTcp("127.0.0.1", 0);
    WriteSettings();
    fs::create_directories(FFolder.Path("in"));
    Hooks().Restart = [this] {
      ++FHooks.Restarts;
      FTerminatedBeforeRestart = LogHas("APP Terminated");
    };
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    FSim.Stop();
  }

  // The register of the test and a watched folder (an apply saves others).
  void WriteSettings() const {
    FFolder.WriteConfig("ConnKind=1\nHost=127.0.0.1\nPort=" + std::to_string(FPort) +
                        "\nSourceDataPath=" + FFolder.Path("in") +
                        "\nAnswerPath=" + FFolder.Path("answer") + "\n");
  }
  // Drops a receipt and waits until the worker talks to the register about it.
  bool StartFile() {
    const std::size_t before = FSim.Requests().size();
    uitest::WriteText(FFolder.Path("in/r1.tmp"), "SL/Coffee/1/1/2,50\r\nCR/1/2,50\r\n");
    fs::rename(FFolder.Path("in/r1.tmp"), FFolder.Path("in/r1.txt"));
    return uitest::PollUntil([&] { return FSim.Requests().size() > before; }, 30000);
  }
  std::vector<fs::path> Answers(const std::string& extension) const {
    std::vector<fs::path> found;
    if (!fs::exists(FFolder.Path("answer"))) return found;
    for (const auto& entry : fs::recursive_directory_iterator(FFolder.Path("answer")))
      if (entry.path().extension() == extension) found.push_back(entry.path());
    return found;
  }
  std::string LogText() const {
    std::string text;
    if (fs::exists(FFolder.Path("log")))
      for (const auto& entry : fs::directory_iterator(FFolder.Path("log")))
        text += uitest::ReadText(entry.path().string());
    return text;
  }
  bool LogHas(const std::string& text) const { return LogText().find(text) != std::string::npos; }

  sim::TSimulator FSim;
  std::uint16_t FPort = 0;
  bool FTerminatedBeforeRestart = false;
};

struct TEnding {
  const char* Name;
  const char* Waiting;
  std::function<void(TfrmMain&)> Start;
  // Until the program has ended (or restarted) as far as the test can see.
  std::function<bool(TfrmMain&, const uitest::THookRecorder&)> Ended;
};

TEST_F(ShutdownWaitTest, ApplyAndExitFinishTheFileInHandFirst) {
  const TEnding endings[] = {
      {"apply", kWaitRestart,
       [this](TfrmMain& w) {
         FillValid(w);
         w.btnApply->click();
       },
       [](TfrmMain&, const uitest::THookRecorder& hooks) { return !hooks.Exits.empty(); }},
      {"exit", kWaitExit, [](TfrmMain& w) { w.btnClose->click(); },
       [](TfrmMain& w, const uitest::THookRecorder&) { return !w.Active(); }},
  };
  for (const TEnding& c : endings) {
    SCOPED_TRACE(c.Name);
    FWindow.reset();
    FreeConfig();
    WriteSettings();
    fs::remove_all(FFolder.Path("answer"));
    fs::remove_all(FFolder.Path("log"));
    FHooks.Exits.clear();
    FHooks.Restarts = 0;
    FTerminatedBeforeRestart = false;
    FSim.Control("delay 300");
    const std::size_t closedBefore = FSim.ClosedReceiptItems().size();
    TfrmMain& w = Create();
    w.show();
    ASSERT_TRUE(StartFile()) << LogText();
    c.Start(w);
    // The file is still in hand: nothing has ended yet, and the window says
    // what it waits for.
    EXPECT_TRUE(w.Closing());
    EXPECT_TRUE(w.Active());
    EXPECT_EQ(FHooks.Restarts, 0);
    EXPECT_TRUE(w.lbStatus->text().startsWith(QString::fromUtf8(c.Waiting)))
        << w.lbStatus->text().toStdString();
    EXPECT_FALSE(w.btnApply->isEnabled());
    ASSERT_TRUE(uitest::PollUntil([&] { return c.Ended(w, FHooks); }, 30000));
    w.FormDestroy();  // the entry's step after the window's message loop
    EXPECT_EQ(Answers(".Ans").size(), 1u);
    EXPECT_FALSE(fs::exists(FFolder.Path("in/r1.txt")));
    EXPECT_FALSE(FSim.ReceiptOpen());
    // The receipt of the file printed once, as the file has it.
    const std::vector<std::vector<std::string>> closed = FSim.ClosedReceiptItems();
    ASSERT_EQ(closed.size(), closedBefore + 1);
    EXPECT_EQ(closed.back(), std::vector<std::string>{"Coffee"});
    EXPECT_TRUE(LogHas("APP Terminated"));
    EXPECT_FALSE(LogHas(Format(kWaitTimedOut, w.ShutdownWaitMs / 1000)));
    EXPECT_EQ(FHooks.Restarts, std::string(c.Name) == "apply" ? 1 : 0);
    EXPECT_EQ(FTerminatedBeforeRestart, FHooks.Restarts == 1);
    FSim.Control("delay 0");
  }
}

TEST_F(ShutdownWaitTest, AFileThatOutlastsTheWaitIsStoppedAndKept) {
  FSim.Control("delay 2500");
  TfrmMain& w = Create();
  w.ShutdownWaitMs = 300;
  ASSERT_TRUE(StartFile());
  FillValid(w);
  w.btnApply->click();
  ASSERT_TRUE(uitest::PollUntil([&] { return !FHooks.Exits.empty(); }, 30000));
  EXPECT_EQ(FHooks.Restarts, 1);
  EXPECT_TRUE(FTerminatedBeforeRestart);
  EXPECT_TRUE(LogHas(Format(kWaitTimedOut, 0)));
  // Not answered: it runs again, and resumes, at the next start.
  EXPECT_TRUE(fs::exists(FFolder.Path("in/r1.txt")));
  EXPECT_TRUE(Answers(".Ans").empty());
}

TEST_F(ShutdownWaitTest, AnIdleWorkerRestartsAfterItsLogEnds) {
  TfrmMain& w = Create();
  FillValid(w);
  w.btnApplyClick();
  ASSERT_TRUE(uitest::PollUntil([&] { return !FHooks.Exits.empty(); }));
  EXPECT_EQ(FHooks.Restarts, 1);
  EXPECT_EQ(FHooks.Exits, std::vector<int>{0});
  EXPECT_TRUE(FTerminatedBeforeRestart);
}

}  // namespace
}  // namespace danvore::ui
