/*
 * Tests the window log TMainFormLog, a fixed-capacity buffer of recent lines that Flush copies
 * into a pane only when lines were added since the last copy, with a lock flag around it. It also
 * tests FreshLines, which works out where unseen lines start in a copy, and AddLog, which sends a
 * line both to the window and through GLogger to the day file. The AddLogTest fixture points the
 * program directory at a temp dir and installs a logger with a fixed clock, so the file name and
 * stamps are known. It takes the lock around each Flush, and FileText stops the logger before
 * reading the file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>
#include <vector>

#include "core/logger.h"
#include "core/program_dir.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace danvore {
namespace {

using danvore::test::ReadText;
using danvore::test::TTempDir;
using danvore::test::WaitUntil;

TEST(MainFormLogTest, KeepsTheMostRecentLinesWhenFull) {
  TMainFormLog log;
  const int capacity = static_cast<int>(TMainFormLog::kCapacity);
  for (int i = 1; i <= capacity; ++i)
    log.Add("line " + std::to_string(i));
  EXPECT_EQ(log.Count(), capacity);
  log.Add("line " + std::to_string(capacity + 1));
  log.Add("line " + std::to_string(capacity + 2));
  EXPECT_EQ(log.Count(), capacity);
  EXPECT_EQ(log.Added(), static_cast<std::uint64_t>(capacity + 2));
  std::vector<std::string> pane = {"old"};
  ASSERT_TRUE(log.Flush(&pane));
  ASSERT_EQ(pane.size(), TMainFormLog::kCapacity);
  EXPECT_EQ(pane.front(), "line 3");
  EXPECT_EQ(pane.back(), "line " + std::to_string(capacity + 2));
}

TEST(MainFormLogTest, FreshLinesTellWhatAReaderHasNotSeen) {
  struct TCase {
    const char* Name;
    std::size_t CopySize;
    std::uint64_t Added;
    std::uint64_t Seen;
    std::size_t First;
    std::uint64_t Missed;
  };
  // Added minus Seen lines are new. First is CopySize minus that number, held at 0, and Missed is
  // the new lines the copy no longer holds. For example, with a 257-line copy, 1000 added and 43
  // seen, there are 957 new lines, First is 0 and 700 are missed. When the reader is ahead,
  // nothing is new and First equals CopySize.
  const TCase cases[] = {
      {"nothing new", 5, 5, 5, 5, 0},
      {"two new", 5, 7, 5, 3, 0},
      {"first copy, all new", 3, 3, 0, 0, 0},
      {"exactly the buffer", 257, 300, 43, 0, 0},
      {"more than the buffer", 257, 1000, 43, 0, 700},
      {"reader ahead of the copy", 4, 4, 9, 4, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFreshLines fresh = FreshLines(c.CopySize, c.Added, c.Seen);
    EXPECT_EQ(fresh.First, c.First);
    EXPECT_EQ(fresh.Missed, c.Missed);
  }
}

TEST(MainFormLogTest, FlushCopiesOnlyAfterChanges) {
  TMainFormLog log;
  std::vector<std::string> pane = {"untouched"};
  EXPECT_FALSE(log.Flush(&pane));  // nothing added yet
  EXPECT_EQ(pane, std::vector<std::string>{"untouched"});

  log.Add("a");
  log.Add("b");
  EXPECT_FALSE(log.Flush(nullptr));  // no target: the change stays pending
  ASSERT_TRUE(log.Flush(&pane));
  EXPECT_EQ(pane, (std::vector<std::string>{"a", "b"}));

  // Nothing was added since the last copy, so Flush leaves the edited pane alone.
  pane = {"edited"};
  EXPECT_FALSE(log.Flush(&pane));
  EXPECT_EQ(pane, std::vector<std::string>{"edited"});
  EXPECT_EQ(log.Count(), 2);  // flushing does not empty the buffer
  EXPECT_EQ(log.LogText(), "a\r\nb\r\n");
}

TEST(MainFormLogTest, TryLockFailsWhileTheFlagIsHeld) {
  TMainFormLog log;
  ASSERT_TRUE(log.TryLock());
  EXPECT_FALSE(log.TryLock());
  log.UnLock();
  EXPECT_TRUE(log.TryLock());
  log.UnLock();
  log.UnLock();  // unbalanced: returns at once and leaves the flag free
  EXPECT_TRUE(log.TryLock());
  log.UnLock();
}

TEST(MainFormLogTest, LockWaitsForTheHolder) {
  TMainFormLog log;
  log.Lock();
  std::atomic<bool> acquired{false};
  std::thread other([&] {
    log.Lock();
    acquired = true;
    log.UnLock();
  });
  // Gives a broken lock the chance to show itself; a correct one never fails.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired);
  log.UnLock();
  EXPECT_TRUE(WaitUntil([&] { return acquired.load(); }));
  other.join();
}

// "[MM-dd HH:mm:ss]" at the start of a window line.
bool HasWindowStamp(const std::string& line) {
  // A '0' in the shape matches any digit and every other character must match exactly. The month
  // must then be 1 to 12. The stamp fills indexes 0 to 15, so the message starts at 16.
  const std::string shape = "[00-00 00:00:00]";
  if (line.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (shape[i] == '0' ? !digit : line[i] != shape[i]) return false;
  }
  const int month = std::stoi(line.substr(1, 2));
  return month >= 1 && month <= 12;
}

class AddLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramDir(dir_.Dir());
    // The fixed clock of 2024-03-05 10:20:30.400 fixes the file name 20240305.log and the file
    // stamp "[10:20:30.400 ...]". With an empty path the file lands in the program directory's
    // "log" folder, which is where FileText reads it.
    GLogger = std::make_unique<TLogger>(
        "", [] { return platform::TLocalTime{2024, 3, 5, 10, 20, 30, 400}; });
    // GMainFormLog is global, so this first Flush takes up lines left by earlier tests, and later
    // Flush results reflect only this test.
    GMainFormLog.Lock();
    GMainFormLog.Flush(&pane_);
    GMainFormLog.UnLock();
  }
  void TearDown() override {
    GLogger.reset();
    SetProgramDir("");
  }
  std::string FileText() {
    // Stopping and joining the writer makes every queued line reach the file before it is read.
    GLogger->Terminate();
    GLogger->WaitFor();
    return ReadText(dir_ / "log" + platform::PathSeparator() + "20240305.log");
  }
  bool Flush() {
    GMainFormLog.Lock();
    const bool changed = GMainFormLog.Flush(&pane_);
    GMainFormLog.UnLock();
    return changed;
  }

  TTempDir dir_;
  std::vector<std::string> pane_;
};

TEST_F(AddLogTest, CrLfBecomesTabWhileLoneCrAndLfStay) {
  const struct {
    std::string Text;
    std::string Logged;
  } cases[] = {
      {"one\r\ntwo", "one\ttwo"},
      {"a\rb\nc", "a\rb\nc"},
      {"\r\n\r\n", "\t\t"},
      {"x\n\r\ny\r", "x\n\ty\r"},
  };
  // Only CR LF pairs turn into a tab. In "x\n\r\ny\r" the first LF stays, the CR LF becomes a tab
  // and the trailing CR stays.
  for (const auto& c : cases) {
    AddLog(llWarning, c.Text, true);
    ASSERT_TRUE(Flush());
    const std::string& line = pane_.back();
    EXPECT_TRUE(HasWindowStamp(line)) << line;
    EXPECT_EQ(line.substr(16), c.Logged);
  }
  std::string expected;
  for (const auto& c : cases)
    expected += "[10:20:30.400 Warning] " + c.Logged + "\r\n";
  EXPECT_EQ(FileText(), expected);
}

TEST_F(AddLogTest, WriteLogKeepsCrLfThatAddLogReplaces) {
  // WriteLog keeps the CR LF as it is, while AddLog with false writes only to the file, with the
  // pair replaced.
  WriteLog("first\r\nsecond", llInfor);
  AddLog(llInfor, "first\r\nsecond", false);
  EXPECT_FALSE(Flush());  // not shown in the window
  EXPECT_EQ(FileText(),
            "[10:20:30.400 Infor] first\r\nsecond\r\n[10:20:30.400 Infor] first\tsecond\r\n");
}

TEST_F(AddLogTest, WindowLineHasNoLevelWordAndNoMilliseconds) {
  AddLog(llError, "Z Report Error, busy", true);
  ASSERT_TRUE(Flush());
  // The length is the 16-character stamp plus the message with nothing between them, so the window
  // line has no level word and no separator.
  ASSERT_EQ(pane_.back().size(), 16 + std::string("Z Report Error, busy").size());
  EXPECT_TRUE(HasWindowStamp(pane_.back()));
  EXPECT_EQ(pane_.back().substr(16), "Z Report Error, busy");
}

}  // namespace
}  // namespace danvore
