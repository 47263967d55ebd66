/*
 * Tests the main window's manual operation buttons against a register simulator on loopback TCP.
 * The fixture starts the simulator, points the configuration at its port and creates the window.
 * It also replaces the yes/no hook so each question's text, thread, time-out, default answer and
 * override cursor are recorded. Each test steers the simulator with control strings, clicks a
 * button and polls with events running until a result message arrives. It then checks the message,
 * the status line, the buttons' enabled state, the cursor and the requests the simulator received.
 */
#include <QCursor>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <thread>

#include "core/format.h"
#include "ecr-sim/simulator.h"
#include "main_window_fixture.h"
#include "manager/manager.h"
#include "ui/outcome_text.h"
#include "ui/qt_operator_prompt.h"
#include "ui/sel_print.h"
#include "ui/texts.h"

namespace danvore::ui {
namespace {

// Builds a QString from UTF-8 so expectations holding Greek letters compare equal to the window's
// texts.
QString Q(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The window's worker talks to a register on loopback.
class ManualOperationTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Port 0 lets the system choose a free port; the returned port goes into the configuration
    // before Create, so the window connects to this simulator.
    const std::uint16_t port = FSim.StartTcp("127.0.0.1", 0);
    FFolder.WriteConfig("ConnKind=1\nHost=127.0.0.1\nPort=" + std::to_string(port) + "\n");
    TfrmMain& w = Create();
    ASSERT_NE(w.Manager(), nullptr);
    w.Manager()->ReportPauseMs = 0;
    // Record the cursor each question is asked under.
    Hooks().AskYesNo = [this](QWidget*, const QString& text, const QString&, int timeOutMs,
                              bool byDefault) {
      FHooks.Questions.push_back(text);
      FHooks.QuestionThreads.push_back(QThread::currentThread());
      FHooks.QuestionTerms.emplace_back(timeOutMs, byDefault);
      const QCursor* cursor = QApplication::overrideCursor();
      // With no override cursor set, the normal arrow is recorded, so a test can tell that no busy
      // cursor was on while the question was asked.
      FQuestionCursors.push_back(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
      return FHooks.YesAnswer;
    };
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    FSim.Stop();
  }

  // Clicks and waits, with the window's events running, for the result box.
  void ClickAndWait(QToolButton* button) {
    // The count is taken before the click so only a new message ends the wait; PollUntil keeps
    // processing events, so the queued result can reach the hook.
    const std::size_t before = FHooks.Messages.size();
    button->click();
    EXPECT_TRUE(uitest::PollUntil([&] { return FHooks.Messages.size() > before; }));
  }

  std::vector<QToolButton*> Operations() const {
    return {FWindow->btnCheckConn, FWindow->btnCloseReceipt, FWindow->btnAllVoid,
            FWindow->btnXReport,   FWindow->btnZReport,      FWindow->btnApply};
  }
  // Returns false as soon as one button differs, so the same check proves all disabled during a
  // run and all enabled after it.
  bool AllOperationsEnabled(bool enabled) const {
    for (QToolButton* button : Operations())
      if (button->isEnabled() != enabled) return false;
    return true;
  }

  sim::TSimulator FSim;
  std::vector<Qt::CursorShape> FQuestionCursors;
};

struct TManualCase {
  const char* Name;
  // A pointer to member lets one table of cases act on whichever window FWindow currently holds.
  QToolButton* TfrmMain::*Button;
};

// Apply is left out: it is in Operations for the enabled checks but is no manual operation to run.
const TManualCase kEveryButton[] = {
    {"check connection", &TfrmMain::btnCheckConn}, {"close receipt", &TfrmMain::btnCloseReceipt},
    {"void receipt", &TfrmMain::btnAllVoid},       {"x report", &TfrmMain::btnXReport},
    {"z report", &TfrmMain::btnZReport},
};

TEST_F(ManualOperationTest, EachButtonShowsOkWhenTheRegisterAgrees) {
  // Close and void receipt are absent because, with no receipt open, the register refuses them;
  // that case is tested separately.
  const TManualCase cases[] = {
      {"check connection", &TfrmMain::btnCheckConn},
      {"x report", &TfrmMain::btnXReport},
      {"z report without questions", &TfrmMain::btnZReport},
  };
  for (const TManualCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FHooks.Messages.clear();
    const std::size_t before = FSim.Requests().size();
    ClickAndWait(FWindow.get()->*c.Button);
    ASSERT_EQ(FHooks.Messages.size(), 1u);
    EXPECT_EQ(FHooks.Messages[0], QStringLiteral("OK"));
    // Each operation must have sent at least one request to the simulator.
    EXPECT_GT(FSim.Requests().size(), before);
    EXPECT_FALSE(FWindow->OperationRunning());
    EXPECT_TRUE(AllOperationsEnabled(true));
    // With no delay set on the simulator, every operation finishes within its first second, hence
    // "(0 s)".
    EXPECT_EQ(FWindow->lbStatus->text(),
              (FWindow.get()->*c.Button)->text() + QStringLiteral(": OK (0 s)"));
  }
}

// While the register takes its time, the window keeps working: the click
// returns at once, the operations wait their turn, the status line names the
// one that runs, and the log pane keeps copying lines written meanwhile.
TEST_F(ManualOperationTest, EachButtonRunsOffTheWindowThreadAndThePaneKeepsUpdating) {
  TfrmMain& w = *FWindow;
  w.show();
  w.TimerLog->setInterval(20);
  FSim.Control("props-status 1");
  FSim.Control("transfer 0 0 1");
  // The delay keeps each operation running long enough to observe the window in the middle of it.
  FSim.Control("delay 400");
  int round = 0;
  for (const TManualCase& c : kEveryButton) {
    SCOPED_TRACE(c.Name);
    QToolButton* button = w.*c.Button;
    button->click();
    const bool runningAfterClick = w.OperationRunning();
    EXPECT_TRUE(runningAfterClick);
    EXPECT_TRUE(AllOperationsEnabled(false));
    EXPECT_TRUE(w.lbStatus->text().startsWith(button->text() + QStringLiteral("...")))
        << w.lbStatus->text().toStdString();
    EXPECT_EQ(w.cursor().shape(), Qt::BusyCursor);
    const std::string line =
        "written while " + std::string(c.Name) + " runs " + std::to_string(++round);
    // The line is written from another thread and joined before polling, so it is logged while the
    // operation is still running.
    std::thread writer([&] { AddLog(llInfor, line, true); });
    writer.join();
    // The poll stops either when the line appears or when the operation ends; only the first
    // outcome satisfies the check below.
    const bool shown = uitest::PollUntil([&] {
      return w.txtLog->toPlainText().contains(QString::fromStdString(line)) ||
             !w.OperationRunning();
    });
    // Requiring the operation to still be running fails the test if the pane copied the line only
    // after the worker finished.
    EXPECT_TRUE(shown && w.OperationRunning()) << "the pane did not update while it ran";
    EXPECT_TRUE(uitest::PollUntil([&] { return !w.OperationRunning(); }));
    EXPECT_TRUE(AllOperationsEnabled(true));
    EXPECT_NE(w.cursor().shape(), Qt::BusyCursor);
  }
  // Exactly one result message per button shows that no click was lost or reported twice.
  EXPECT_EQ(FHooks.Messages.size(), std::size(kEveryButton));
}

TEST_F(ManualOperationTest, StatusLineCountsTheSecondsOfTheOperation) {
  // A delay of 1300 crosses one whole second, so the status line shows "... 1 s" mid-run and "(1
  // s)" at the end.
  FSim.Control("delay 1300");
  FWindow->btnCheckConn->click();
  EXPECT_TRUE(uitest::PollUntil(
      [&] { return FWindow->lbStatus->text().endsWith(QStringLiteral("... 1 s")); }));
  EXPECT_TRUE(uitest::PollUntil([&] { return !FWindow->OperationRunning(); }));
  EXPECT_TRUE(FWindow->lbStatus->text().endsWith(QStringLiteral(": OK (1 s)")))
      << FWindow->lbStatus->text().toStdString();
}

TEST_F(ManualOperationTest, RegisterRefusalShowsItsTextAndWhatItMeans) {
  // No receipt is open: the register refuses to close or void one.
  const TManualCase cases[] = {
      {"close receipt", &TfrmMain::btnCloseReceipt},
      {"void receipt", &TfrmMain::btnAllVoid},
  };
  // Built from the same pattern and hint function the window uses, for register error code 20.
  const QString expected = Q("ΛAΘOΣ 20\n") + QString::fromStdString(Format(
                                                 kRegisterErrorPattern, 20, RegisterErrorHint(20)));
  for (const TManualCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FHooks.Messages.clear();
    ClickAndWait(FWindow.get()->*c.Button);
    ASSERT_EQ(FHooks.Messages.size(), 1u);
    EXPECT_EQ(FHooks.Messages[0], expected);
    EXPECT_EQ(FWindow->lbStatus->text(),
              (FWindow.get()->*c.Button)->text() + Q(": ΛAΘOΣ 20 (0 s)"));
  }
}

TEST_F(ManualOperationTest, DeclinedPrintNowShowsTheButtonsError) {
  // With this setting the Z report asks "Print Now?", unlike the run in the first test.
  FSim.Control("props-status 0");
  FHooks.YesAnswer = false;
  ClickAndWait(FWindow->btnZReport);
  ASSERT_EQ(FHooks.Questions.size(), 1u);
  EXPECT_EQ(FHooks.Questions[0], QStringLiteral("Print Now?"));
  // Asked on the window's thread while the operation waits, under the
  // normal pointer.
  EXPECT_EQ(FHooks.QuestionThreads, std::vector<QThread*>{QThread::currentThread()});
  // The arrow here shows that the busy cursor is lifted while the operator is asked.
  EXPECT_EQ(FQuestionCursors, std::vector<Qt::CursorShape>{Qt::ArrowCursor});
  ASSERT_EQ(FHooks.Messages.size(), 1u);
  EXPECT_EQ(FHooks.Messages[0], Q("User Cancel"));
}

TEST_F(ManualOperationTest, PrintNowCarriesThePolicysTimeOutAndAnswer) {
  FSim.Control("props-status 0");
  // Each pair of time-out and answer is set as the policy before its click; the recorded terms
  // must arrive in the same order.
  const std::pair<int, bool> terms[] = {{1500, false}, {30000, true}};
  for (const auto& [timeOut, answer] : terms) {
    TQuestionPolicy policy;
    policy.TimeOutMs = timeOut;
    policy.PrintNow = answer;
    FWindow->Prompt()->SetPolicy(policy);
    ClickAndWait(FWindow->btnZReport);
  }
  EXPECT_EQ(FHooks.QuestionTerms,
            (std::vector<std::pair<int, bool>>{{1500, false}, {30000, true}}));
}

TEST_F(ManualOperationTest, ZReportWaitsForTheTransferConfirmation) {
  FSim.Control("props-status 1");
  FSim.Control("transfer 1 2 0");
  int dialogs = 0;
  // The single-shot timer uses scope as its context, so it is dropped if the test ends before it
  // fires.
  QObject scope;  // ends the timer below with the test
  TQuestionPolicy onTheRegister;
  onTheRegister.Transfer = kZTransferRegister;
  FWindow->Prompt()->TransferDialog = [&](THecrLink& link) {
    // The operator confirms on the register a moment after the first dialog
    // opens; the second one then finds the transfer finished.
    if (++dialogs == 1) QTimer::singleShot(100, &scope, [&] { FSim.Control("transfer 2 2 0"); });
    return ShowTransferConfirm(link, onTheRegister, nullptr, 20);
  };
  ClickAndWait(FWindow->btnZReport);
  ASSERT_EQ(FHooks.Messages.size(), 1u);
  EXPECT_EQ(FHooks.Messages[0], QStringLiteral("OK"));
  EXPECT_EQ(dialogs, 2);
}

TEST_F(ManualOperationTest, CancelledTransferFailsTheZReport) {
  FSim.Control("props-status 1");
  FSim.Control("transfer 1 2 0");
  // The dialog returning false stands for the operator cancelling the transfer.
  FWindow->Prompt()->TransferDialog = [](THecrLink&) { return false; };
  ClickAndWait(FWindow->btnZReport);
  ASSERT_EQ(FHooks.Messages.size(), 1u);
  EXPECT_EQ(FHooks.Messages[0], QStringLiteral("Print Report Error"));
}

TEST_F(ManualOperationTest, UnreachableRegisterShowsTheLinkErrorAndItsCause) {
  // Stopping the simulator first makes the connection itself fail.
  FSim.Stop();
  ClickAndWait(FWindow->btnCheckConn);
  ASSERT_EQ(FHooks.Messages.size(), 1u);
  const QStringList lines = FHooks.Messages[0].split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2) << FHooks.Messages[0].toStdString();
  EXPECT_FALSE(lines[0].isEmpty());
  EXPECT_NE(lines[0], QStringLiteral("OK"));
  // The second line must be the fixed cause text, while the first holds the link's own error,
  // which is only checked to be non-empty and not OK.
  EXPECT_EQ(lines[1], Q(kNoLinkCause));
}

}  // namespace
}  // namespace danvore::ui
