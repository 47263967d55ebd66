// Folders the bridge cannot write are named by the check of Config.Ini.
#include <gtest/gtest.h>

#include <string>

#include "manager/config_check.h"
#include "platform/fs.h"
#include "support/folder_freeze_posix.h"
#include "support/temp_dir.h"

namespace danvore {
namespace {

// The folder is made read-only only around the check and released right after it, so the next case
// and the cleanup can write there again; if the file system cannot make it read-only, the test is
// skipped.
TEST(ConfigCheckPosix, FoldersThatCannotBeWrittenAreErrors) {
  test::TTempDir home;
  const std::string frozen = home / "frozen";
  platform::ForceDirectories(frozen);
  const struct {
    std::string Lines;
    std::string Key;
    std::string Cause;  // its start
  } cases[] = {
      {"SourceDataPath=" + frozen + "\r\n", "SourceDataPath",
       "the folder cannot be written (the bridge deletes the files it answered): "},
      {"SourceDataPath=" + home.Path() + "\r\nAnswerPath=" + frozen + "\r\n", "AnswerPath",
       "the answer folder cannot be written: "},
      {"SourceDataPath=" + home.Path() + "\r\nAnswerPath=" + frozen + "/new\r\n", "AnswerPath",
       "the answer folder cannot be created in " + frozen + ": "},
  };
  for (const auto& c : cases) {
    platform::WriteFileAtomic(home / "Config.Ini", "[System]\r\n" + c.Lines);
    test::TFolderFreeze freeze(frozen);
    if (!freeze.Held()) GTEST_SKIP() << "this file system cannot make a folder read-only";
    const TConfigReport report = CheckConfigFile(home / "Config.Ini", home / "log");
    freeze.Release();
    ASSERT_EQ(report.Findings.size(), 1u) << c.Lines;
    EXPECT_EQ(report.Findings[0].Key, c.Key);
    // Only the start of the cause is compared, because the text goes on after the colon.
    EXPECT_EQ(report.Findings[0].Cause.rfind(c.Cause, 0), 0u) << report.Findings[0].Cause;
    // Only an unwritable watched folder makes it unusable; answer folder problems leave it usable.
    EXPECT_EQ(report.WatchedFolderUsable(), c.Key != "SourceDataPath");
  }
}

}  // namespace
}  // namespace danvore
