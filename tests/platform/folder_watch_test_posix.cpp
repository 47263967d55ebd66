// What only inotify tells: a name linked in is whole at once, and a folder
// that goes away ends the watch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/folder_watch.h"
#include "support/folder_watch_wait.h"
#include "support/temp_dir.h"

namespace danvore::platform {
namespace {

using danvore::test::TTempDir;
using danvore::test::WaitForState;

// The target file is written in a second folder before the watch starts, so only the new link
// shows up in the watched folder, and it must count as complete without ever being reported as
// writing.
TEST(FolderWatchPosixTest, NameLinkedInIsComplete) {
  const struct {
    const char* Name;
    bool Symbolic;
  } cases[] = {{"hard link", false}, {"symbolic link", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TTempDir other;
    std::ofstream(other / "whole.txt") << "QQ\r\n";
    TFolderWatch watch;
    ASSERT_TRUE(watch.Start(dir.Path(), "*.txt"));
    if (c.Symbolic)
      std::filesystem::create_symlink(other / "whole.txt", dir / "R001.txt");
    else
      std::filesystem::create_hard_link(other / "whole.txt", dir / "R001.txt");
    EXPECT_TRUE(WaitForState(watch, "R001.txt", wsComplete));
  }
}

// The watched folder itself disappears, by removal or by rename, while the watch is running.
TEST(FolderWatchPosixTest, FolderThatGoesAwayEndsTheWatch) {
  const struct {
    const char* Name;
    bool Removed;  // else moved away
  } cases[] = {{"removed", true}, {"moved away", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string folder = dir / "in";
    std::filesystem::create_directory(folder);
    TFolderWatch watch;
    ASSERT_TRUE(watch.Start(folder, "*.txt"));
    if (c.Removed)
      std::filesystem::remove(folder);
    else
      std::filesystem::rename(folder, dir / "elsewhere");
    // Wait must return true as soon as the folder is gone, not run out its timeout, and after that
    // the watch reports that it is stopped.
    EXPECT_TRUE(watch.Wait(600000)) << "the wait learns of it at once";
    EXPECT_FALSE(watch.Watching());
  }
}

}  // namespace
}  // namespace danvore::platform
