// A command file that was answered but could not be deleted: the worker
// tries again on every search of the folder, passes over it to the files
// behind it, runs a new file written under its name, and deletes it once the
// deletion succeeds.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/format.h"
#include "manager/command_file.h"
#include "platform/clock.h"
#include "support/folder_freeze_posix.h"
#include "worker_support.h"

namespace danvore {
namespace {

using test::TFolderFreeze;
using test::WaitUntil;

const std::string kCoffee = "SL/Coffee/1/1/2,50\r\nCR/1/2,50\r\n";
const std::string kTea = "SL/Tea/2/1/3,00\r\nCR/1/3,00\r\n";
const std::string kJuice = "SL/Juice/3/1/4,00\r\nCR/1/4,00\r\n";

// Writes over the file in place, as a program that reuses one name does.
void Overwrite(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class UndeletableTest : public testing::Test, public test::TWorkerFixture {
 protected:
  test::TLogCapture log;

  bool Handle(const std::string& path) {
    const std::string folder = DatedAnswerFolder(Manager().AnswerDir(), platform::LocalNow());
    std::vector<std::string> lines;
    return Manager().HandleFile(folder, path, lines);
  }
  int SkippedReports(const std::string& path) {
    return static_cast<int>(
        log.Starting("Skipped file \"" + path + "\": it was answered but cannot be deleted")
            .size());
  }
};

TEST_F(UndeletableTest, DeletionIsRetriedAndTheFilesBehindItGoOn) {
  TManager& manager = MakeManager();
  const std::string path = Drop("ecr.txt", kCoffee);
  const std::string other = Drop("other.txt", kJuice);
  TFolderFreeze freeze(InDir());
  if (!freeze.Held()) GTEST_SKIP() << "cannot keep files of a folder from being deleted here";

  EXPECT_TRUE(Handle(path));
  EXPECT_TRUE(platform::FileExists(path));
  EXPECT_TRUE(log.HasPart("Cannot delete file \"" + path + "\""));
  // Every search tries again, passes over it and takes the file behind it;
  // the log says so once.
  for (int pass = 0; pass < 3; ++pass)
    EXPECT_EQ(manager.FindCommandFile(InDir(), "*.txt"), other);
  EXPECT_EQ(SkippedReports(path), 1);
  EXPECT_EQ(Sim().DailyTotals().Receipts, 1);

  // A new sale written under the same name is run, and is passed over in
  // turn.
  Overwrite(path, kTea);
  EXPECT_EQ(manager.FindCommandFile(InDir(), "*.txt"), path);
  EXPECT_TRUE(Handle(path));
  EXPECT_EQ(manager.FindCommandFile(InDir(), "*.txt"), other);
  EXPECT_EQ(SkippedReports(path), 2);
  EXPECT_EQ(Sim().DailyTotals().Receipts, 2);

  // Deleting works again: the thread's next pass deletes it without running
  // it, takes the other file, then a new one under the same name.
  freeze.Release();
  manager.Start();
  ASSERT_TRUE(WaitUntil([&] { return test::FilesUnder(InDir()).empty(); }));
  EXPECT_TRUE(log.Has("Deleted file \"" + path + "\", answered before"));
  Drop("ecr.txt", kCoffee);
  // Answers of one name within one second share a name: count receipts.
  ASSERT_TRUE(
      WaitUntil([&] { return Sim().DailyTotals().Receipts == 4 && !platform::FileExists(path); }));
  manager.Terminate();
  manager.WaitFor();
  EXPECT_EQ(Sim().DailyTotals().Sales, 250 + 300 + 400 + 250);
  EXPECT_EQ(SkippedReports(path), 2);
}

}  // namespace
}  // namespace danvore
