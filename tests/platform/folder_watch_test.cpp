/*
 * Checks how TFolderWatch reports files in a watched folder whose names match a pattern. StateOf
 * reports wsUnknown for names it has not seen or has forgotten, wsWriting while a writer still
 * holds the file open, and wsComplete once the file is whole. WaitForState tells whether a name
 * reached a state in time. Wait and Wake let another thread end a wait, and Stop ends the watch,
 * so later changes are no longer picked up.
 */
#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "support/folder_watch_wait.h"
#include "support/temp_dir.h"

namespace danvore::platform {
namespace {

using danvore::test::TTempDir;
using danvore::test::WaitForState;

void WriteWhole(const std::string& path, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement; the
  // "closed after writing" case depends on that close.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(FolderWatchTest, RenamedInOrClosedByItsWriterIsComplete) {
  const struct {
    const char* Name;
    std::function<void(const TTempDir&)> Make;
  } cases[] = {
      {"renamed in",
       [](const TTempDir& dir) {
         WriteWhole(dir / "R001.tmp", "SL/A/1/1/1,00\r\n");
         std::filesystem::rename(dir / "R001.tmp", dir / "R001.txt");
       }},
      {"closed after writing", [](const TTempDir& dir) { WriteWhole(dir / "R001.txt", "QQ\r\n"); }},
      {"moved in from another folder",
       [](const TTempDir& dir) {
         // The source folder lives only inside this lambda, so the file is moved out before that
         // folder is destroyed.
         TTempDir other;
         WriteWhole(other / "R001.txt", "QQ\r\n");
         std::filesystem::rename(other / "R001.txt", dir / "R001.txt");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TFolderWatch watch;
    ASSERT_TRUE(watch.Start(dir.Path(), "*.txt"));
    // A name that does not exist yet is unknown.
    EXPECT_EQ(watch.StateOf("R001.txt"), wsUnknown);
    c.Make(dir);
    EXPECT_TRUE(WaitForState(watch, "R001.txt", wsComplete));
    std::filesystem::remove(dir / "R001.txt");
    EXPECT_TRUE(WaitForState(watch, "R001.txt", wsUnknown)) << "a removed file is forgotten";
  }
}

TEST(FolderWatchTest, FileOpenForWritingIsNotCompleteUntilClosed) {
  TTempDir dir;
  TFolderWatch watch;
  ASSERT_TRUE(watch.Start(dir.Dir(), "*.txt"));
  {
    // Keeping the writer open inside this block is what keeps the file in the writing state.
    std::ofstream writer(dir / "R002.txt", std::ios::binary);
    writer << "SL/A/1/1/1,00\r\n" << std::flush;
    ASSERT_TRUE(WaitForState(watch, "R002.txt", wsWriting));
    // A writer that pauses between lines: still not complete.
    writer << "SL/B/2/1/2,00\r\n" << std::flush;
    // Gives the watch time to notice the second write before the state is checked.
    watch.Wait(300);
    EXPECT_EQ(watch.StateOf("R002.txt"), wsWriting);
  }
  // Leaving the block closed the writer, so the file can now become complete.
  EXPECT_TRUE(WaitForState(watch, "R002.txt", wsComplete));
}

TEST(FolderWatchTest, OnlyNamesOfThePatternAreFollowed) {
  TTempDir dir;
  TFolderWatch watch;
  ASSERT_TRUE(watch.Start(dir.Path(), "*.txt"));
  WriteWhole(dir / "R003.log", "QQ\r\n");
  WriteWhole(dir / "R003.TXT", "QQ\r\n");
  // Changes come in order: once the second is seen, so is the first.
  ASSERT_TRUE(WaitForState(watch, "R003.TXT", wsComplete)) << "the pattern ignores case";
  EXPECT_EQ(watch.StateOf("R003.log"), wsUnknown);
}

TEST(FolderWatchTest, WakeEndsAWaitFromAnotherThread) {
  TTempDir dir;
  TFolderWatch watch;
  ASSERT_TRUE(watch.Start(dir.Path(), "*.txt"));
  // The waker may run before or after Wait begins; either way the wait must end.
  std::thread waker([&watch] { watch.Wake(); });
  const std::int64_t start = MonotonicMs();
  EXPECT_TRUE(watch.Wait(600000));
  // Finishing well short of the long timeout shows that Wake, not the timeout, ended the wait.
  EXPECT_LT(MonotonicMs() - start, 60000);
  waker.join();
  EXPECT_FALSE(watch.Wait(0)) << "the wake-up was taken";
}

TEST(FolderWatchTest, StartFailsOnAMissingFolderAndStopEndsTheWatch) {
  TTempDir dir;
  TFolderWatch watch;
  // Start fails on a folder that does not exist and leaves the watch stopped.
  EXPECT_FALSE(watch.Start(dir / "missing", "*.txt"));
  EXPECT_FALSE(watch.Watching());
  ASSERT_TRUE(watch.Start(dir.Path(), "*.txt"));
  EXPECT_TRUE(watch.Watching());
  watch.Stop();
  EXPECT_FALSE(watch.Watching());
  WriteWhole(dir / "R004.txt", "QQ\r\n");
  // After Stop, a refresh picks up nothing new, so the new file stays unknown.
  watch.Refresh();
  EXPECT_EQ(watch.StateOf("R004.txt"), wsUnknown);
}

}  // namespace
}  // namespace danvore::platform
