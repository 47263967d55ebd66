// Which command file the worker takes, and when: by name, as soon as the
// folder's change notifications say that a file is complete, never while its
// writer still holds it open, and by the pass and the age rule when there
// are no notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "core/format.h"
#include "encoding/text_encoding.h"
#include "manager/pickup_order.h"
#include "worker_support.h"

namespace danvore {
namespace {

using test::FilesEndingWith;
using test::ReadText;
using test::WaitUntil;

constexpr const char* kWatching = "Watching the folder \"";

std::string Sale(const std::string& item) {
  return "SL/" + item + "/1/1/1,00\r\nCR/1/1,00\r\n";
}

void SetAge(const std::string& path, std::chrono::seconds age) {
  std::error_code ignored;
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age,
                                   ignored);
}

TEST(PickupOrderTest, ByNameOrdinalWithoutRegardToCase) {
  const std::vector<std::string> expected = {
      "1.txt",        "A.txt",  "a.txt",  // differing in case only: byte order
      "a10.txt",      "a2.txt",           // ordinal, not numeric
      "b.txt",        "Z.txt",
      "_x.txt",        // '_' comes after the upper-case letters, as on NTFS
      "\xC3\xA9.txt",  // bytes beyond ASCII by their value
  };
  for (unsigned seed = 0; seed < 5; ++seed) {
    std::vector<std::string> names = expected;
    std::shuffle(names.begin(), names.end(), std::mt19937(seed));
    TPickupQueue queue(names);
    std::vector<std::string> taken;
    while (!queue.Empty())
      taken.push_back(queue.Next());
    EXPECT_EQ(taken, expected) << "seed " << seed;
  }
  EXPECT_FALSE(PickupBefore("a.txt", "A.TXT") && PickupBefore("A.TXT", "a.txt"));
  EXPECT_FALSE(PickupBefore("b.txt", "b.txt"));
}

class PickupTest : public testing::Test, public test::TWorkerFixture {
 protected:
  test::TLogCapture log;

  TManager& Worker() {
    TManager& manager = MakeManager();
    manager.SetInEncoding(MakeTextEncoding(0));
    manager.SetOutEncoding(MakeTextEncoding(0));
    return manager;
  }
  // Starts the thread and waits until it watches the folder, so that what
  // the test does next is seen as a change.
  void StartWatching(TManager& manager) {
    platform::ForceDirectories(InDir());
    manager.Start();
    ASSERT_TRUE(log.WaitForPart(kWatching));
  }
  std::vector<std::string> Answers(const std::string& stem) {
    std::vector<std::string> found;
    for (const std::string& file : FilesEndingWith(AnswerRoot(), ".Ans"))
      if (file.find(platform::PathSeparator() + stem + "_") != std::string::npos)
        found.push_back(file);
    return found;
  }
  bool Answered(const std::string& stem) { return !Answers(stem).empty(); }
};

TEST_F(PickupTest, FilesAreTakenByName) {
  TManager& manager = Worker();
  const std::vector<std::string> names = {"b.txt", "A.txt", "a10.txt", "a2.txt", "B2.TXT"};
  for (const std::string& name : names)
    Drop(name, Sale(name.substr(0, name.find('.'))));
  manager.Start();
  ASSERT_TRUE(WaitUntil([&] { return FilesEndingWith(AnswerRoot(), ".Ans").size() == 5; }));
  const std::vector<std::string> expected = {"A.txt", "a10.txt", "a2.txt", "b.txt", "B2.TXT"};
  std::vector<std::string> taken;
  for (const std::string& line : log.Starting("Handle File["))
    if (line.size() > 3 && line.compare(line.size() - 3, 3, "...") == 0)
      taken.push_back(line.substr(12, line.size() - 12 - 4));
  EXPECT_EQ(taken, expected);
}

TEST_F(PickupTest, RenamedFileIsTakenWithoutWaitingForThePass) {
  TManager& manager = Worker();
  // Neither the pass nor the age rule could take it within the test.
  manager.PassWaitMs = 600000;
  manager.MinFileAgeSeconds = 600;
  StartWatching(manager);
  Drop("R001.txt", Sale("Coffee"));
  ASSERT_TRUE(WaitUntil([&] { return Answered("R001"); }));
  EXPECT_EQ(ReadText(Answers("R001")[0]), Sale("Coffee"));
  manager.Terminate();
  manager.WaitFor();
}

TEST_F(PickupTest, TerminateEndsTheWaitOnTheFolderAtOnce) {
  TManager& manager = Worker();
  manager.PassWaitMs = 600000;
  StartWatching(manager);
  const auto start = std::chrono::steady_clock::now();
  manager.Terminate();
  manager.WaitFor();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_TRUE(log.Has(llDebug, "APP Terminated"));
}

// The service's watchdog is fed while the worker's loop turns: a worker
// that watches a quiet folder still turns at every pass.
TEST_F(PickupTest, AWorkerWatchingAQuietFolderStillTurns) {
  TManager& manager = Worker();
  manager.PassWaitMs = 20;
  StartWatching(manager);
  const TWorkerSnapshot before = manager.Stats().Snapshot();
  EXPECT_TRUE(WaitUntil([&] {
    const TWorkerSnapshot now = manager.Stats().Snapshot();
    return now.Turns >= before.Turns + 3 && now.LastTurnMs > before.LastTurnMs;
  }));
  manager.Terminate();
  manager.WaitFor();
}

TEST_F(PickupTest, FileIsNotTakenWhileItsWriterPausesWithItOpen) {
  TManager& manager = Worker();
  // The age rule alone would take the file at once.
  manager.MinFileAgeSeconds = 0;
  StartWatching(manager);
  const std::string first = "SL/A/1/1/1,00\r\n";
  const std::string rest = "CR/1/1,00\r\n";
  {
    std::ofstream writer(InDir() + "a.txt", std::ios::binary);
    writer << first << std::flush;
    // A complete file behind it: once it is answered, the pass has looked
    // at the open one first.
    Drop("b.txt", Sale("B"));
    ASSERT_TRUE(WaitUntil([&] { return Answered("b"); }));
    EXPECT_FALSE(Answered("a"));
    EXPECT_TRUE(platform::FileExists(InDir() + "a.txt"));
    writer << rest;
  }
  ASSERT_TRUE(WaitUntil([&] { return Answered("a"); }));
  EXPECT_EQ(ReadText(Answers("a")[0]), first + rest);
  EXPECT_EQ(Sim().DailyTotals().Receipts, 2);
}

TEST_F(PickupTest, WithoutNotificationsThePassAndTheAgeRuleDecide) {
  TManager& manager = Worker();
  manager.WatchFolder = false;
  // Long enough for a file written now to stay young while the test runs.
  manager.MinFileAgeSeconds = 600;
  manager.Start();
  const std::string young = Drop("a.txt", Sale("A"));
  const std::string old = Drop("b.txt", Sale("B"));
  SetAge(old, std::chrono::hours(1));
  ASSERT_TRUE(WaitUntil([&] { return Answered("b"); }));
  EXPECT_FALSE(Answered("a"));
  EXPECT_TRUE(platform::FileExists(young));
  SetAge(young, std::chrono::hours(1));
  ASSERT_TRUE(WaitUntil([&] { return Answered("a"); }));
  EXPECT_FALSE(log.HasPart(kWatching));
}

TEST_F(PickupTest, FolderWithoutNotificationsIsWatchedOnceItCanBe) {
  TManager& manager = Worker();
  manager.MinFileAgeSeconds = 600;
  std::filesystem::remove_all(InDir());
  manager.Start();
  ASSERT_TRUE(log.WaitForPart("gives no change notifications: it is searched every 20 ms"));
  platform::ForceDirectories(InDir());
  ASSERT_TRUE(log.WaitForPart(kWatching));
  Drop("R002.txt", Sale("Tea"));
  EXPECT_TRUE(WaitUntil([&] { return Answered("R002"); }));
  EXPECT_EQ(log.Starting("The folder \"").size(), 1u) << "said once, not at every pass";
}

}  // namespace
}  // namespace danvore
