// Day files older than the days to keep go; everything else stays.
#include "core/log_retention.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "core/logger.h"
#include "platform/fs.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace danvore {
namespace {

// Only year, month, day and hour are set, and the hour is fixed at noon.
platform::TLocalTime Day(int year, int month, int day) {
  platform::TLocalTime t;
  t.Year = year;
  t.Month = month;
  t.Day = day;
  t.Hour = 12;
  return t;
}

// With today at 2026-12-12 the cutoff is today minus KeepDays, and files dated strictly before it
// go: 1 day keeps 20261211 and 20261212. Names that are not eight digits plus ".log", or not a
// real date (20261399), or end in ".txt" stay in every case.
TEST(LogRetention, RemovesTheDayFilesOlderThanTheDaysToKeep) {
  const struct {
    const char* Name;
    int KeepDays;
    std::vector<std::string> Removed;
  } cases[] = {
      {"90 days", 90, {"20260101.log", "20260912.log"}},
      {"1 day", 1, {"20260101.log", "20260912.log", "20260913.log", "20261210.log"}},
      {"0 keeps all", 0, {}},
      {"negative keeps all", -1, {}},
  };
  // Today is 2026-12-12: 90 days back is 2026-09-13, which is kept.
  const std::vector<std::string> files = {
      "20260101.log", "20260912.log", "20260913.log", "20261210.log", "20261211.log",
      "20261212.log", "notes.log",    "2026121.log",  "20261399.log", "20260101.txt"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTempDir dir;
    for (const std::string& name : files)
      platform::WriteFileAtomic(dir / name, "x");
    // A directory with an old day-file name must survive, because only files are removed.
    platform::ForceDirectories(dir / "20200101.log");
    // The return value counts the removed files and must match the size of the expected list.
    EXPECT_EQ(RemoveOldDayFiles(dir.Path(), Day(2026, 12, 12), c.KeepDays),
              static_cast<int>(c.Removed.size()));
    for (const std::string& name : files) {
      const bool removed = std::find(c.Removed.begin(), c.Removed.end(), name) != c.Removed.end();
      EXPECT_EQ(platform::FileExists(dir / name), !removed) << name;
    }
    EXPECT_TRUE(platform::DirectoryExists(dir / "20200101.log"));
  }
}

TEST(LogRetention, TheWriterRemovesOldFilesAtStartAndAtTheChangeOfDay) {
  test::TTempDir dir;
  platform::WriteFileAtomic(dir / "20261001.log", "old\r\n");
  platform::WriteFileAtomic(dir / "20261002.log", "old\r\n");
  std::mutex lock;
  platform::TLocalTime now = Day(2026, 12, 30);
  // The clock lambda reads now under the mutex because the writer thread calls it while the test
  // moves now forward.
  TLogger logger(dir.Path(), [&] {
    std::lock_guard<std::mutex> guard(lock);
    return now;
  });
  logger.SetKeepDays(89);  // keeps 2026-10-02 and later
  logger.WriteLog("first", llInfor);
  const auto waitFor = [&](const std::string& name, bool present) {
    return test::WaitUntil([&] { return platform::FileExists(dir / name) == present; });
  };
  // Removal runs on the writer's thread, so the missing file is polled for as well as today's new
  // one.
  EXPECT_TRUE(waitFor("20261230.log", true));
  EXPECT_TRUE(waitFor("20261001.log", false));
  EXPECT_TRUE(platform::FileExists(dir / "20261002.log"));
  {
    std::lock_guard<std::mutex> guard(lock);
    // Moving the clock one day makes the next write open 20261231.log and run retention again: 89
    // days back is now 2026-10-03, so 20261002.log goes.
    now = Day(2026, 12, 31);
  }
  logger.WriteLog("next day", llInfor);
  EXPECT_TRUE(waitFor("20261231.log", true));
  EXPECT_TRUE(waitFor("20261002.log", false));
  // Terminate and then WaitFor stop the writer thread before the temp directory is deleted.
  logger.Terminate();
  logger.WaitFor();
}

}  // namespace
}  // namespace danvore
