/*
 * Checks the platform file helpers against real files in temporary folders: separators and
 * absolute paths, folder creation, telling files from folders, appending and reading, atomic
 * replacement, wildcard listing and entry details. Several tests count the entries left in a
 * folder afterwards, to show that a helper leaves no temporary files behind, whether it succeeds
 * or fails.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace danvore::platform {
namespace {

using danvore::test::ReadText;
using danvore::test::TTempDir;

// The platform separator as a one-character string, so expected paths can be built on any system.
const std::string kSep(1, PathSeparator());

// Counts every entry, including folders, in the given folder.
std::size_t EntryCount(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
    ++count;
  return count;
}

TEST(ExecutablePathTest, NamesThisTestProgram) {
  const std::string exe = ExecutablePath();
  // find_last_of gives npos when there is no separator, and npos + 1 wraps to 0, so the whole path
  // is taken as the name.
  const std::string name = exe.substr(exe.find_last_of("\\/") + 1);
  EXPECT_TRUE(name == "test_platform" || name == "test_platform.exe") << exe;
  EXPECT_TRUE(FileExists(exe)) << exe;
}

TEST(PathSeparatorTest, TrailingDelimiterIsAddedOnce) {
  const struct {
    std::string In;
    std::string Out;
  } cases[] = {
      {"abc", "abc" + kSep},
      {"abc" + kSep, "abc" + kSep},
      {"", ""},
      {kSep, kSep},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IncludeTrailingPathDelimiter(c.In), c.Out) << c.In;
  EXPECT_TRUE(IsPathSeparator(PathSeparator()));
  EXPECT_FALSE(IsPathSeparator('a'));
}

// A service starts in the system's folder: the program folder it is given
// must not depend on where the installing command ran.
TEST(AbsolutePathTest, RelativePathsGoUnderTheCurrentFolder) {
  const std::string here = IncludeTrailingPathDelimiter(std::filesystem::current_path().string());
  const struct {
    std::string In;
    std::string Out;
  } cases[] = {
      {"shop", here + "shop"},
      {"shop" + kSep + "log", here + "shop" + kSep + "log"},
      {here + "shop", here + "shop"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AbsolutePath(c.In), c.Out) << c.In;
}

TEST(ForceDirectoriesTest, CreatesParentsAndRefusesFilesInTheWay) {
  TTempDir dir;
  ASSERT_TRUE(AppendToFile(dir / "file", "x"));
  const struct {
    std::string Path;
    bool Ok;
  } cases[] = {
      {dir / ("a" + kSep + "b" + kSep + "c"), true},
      {dir / ("a" + kSep + "b" + kSep + "c" + kSep), true},  // exists already
      {dir / ("Παραγγελίες" + kSep + "νέα"), true},
      {dir / ("file" + kSep + "sub"), false},
      {dir / "file", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ForceDirectories(c.Path), c.Ok) << c.Path;
    EXPECT_EQ(DirectoryExists(c.Path), c.Ok) << c.Path;
  }
}

TEST(ExistsTest, TellsFilesFromFolders) {
  TTempDir dir;
  ASSERT_TRUE(AppendToFile(dir / "file.txt", "x"));
  ASSERT_TRUE(ForceDirectories(dir / "folder.txt"));
  const struct {
    std::string Path;
    bool File;
    bool Folder;
  } cases[] = {
      {dir / "file.txt", true, false},
      {dir / "folder.txt", false, true},
      {dir / "missing", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.Path), c.File) << c.Path;
    EXPECT_EQ(DirectoryExists(c.Path), c.Folder) << c.Path;
  }
}

TEST(FileContentTest, AppendCreatesThenAppends) {
  TTempDir dir;
  const std::string path = dir / "Ημερολόγιο.log";
  ASSERT_TRUE(AppendToFile(path, "one\r\n"));
  // The explicit length keeps the embedded NUL byte, which must survive the round trip: 5 + 5 = 10
  // bytes in all.
  ASSERT_TRUE(AppendToFile(path, std::string("t\0o\r\n", 5)));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, std::string("one\r\nt\0o\r\n", 10));
}

TEST(FileContentTest, FailuresAreReported) {
  TTempDir dir;
  ASSERT_TRUE(AppendToFile(dir / "file", "x"));
  ASSERT_TRUE(ForceDirectories(dir / "folder"));
  std::string bytes = "unchanged";
  EXPECT_FALSE(ReadWholeFile(dir / "missing", bytes));
  EXPECT_FALSE(ReadWholeFile(dir / "folder", bytes));
  // A failed read leaves the output string as it was.
  EXPECT_EQ(bytes, "unchanged");
  EXPECT_FALSE(AppendToFile(dir / ("missing" + kSep + "a.log"), "x"));
  EXPECT_FALSE(AppendToFile(dir / "folder", "x"));
  EXPECT_TRUE(RemoveFile(dir / "file"));
  // A second removal fails because the file is already gone.
  EXPECT_FALSE(RemoveFile(dir / "file"));
  EXPECT_FALSE(FileExists(dir / "file"));
}

TEST(WriteFileAtomicTest, ReplacesContentAndLeavesNoTemporaryFile) {
  TTempDir dir;
  const std::string path = dir / "Config.Ini";
  ASSERT_TRUE(WriteFileAtomic(path, "old content that is longer"));
  // The shorter new content must leave no tail of the older, longer content.
  ASSERT_TRUE(WriteFileAtomic(path, "new"));
  EXPECT_EQ(ReadText(path), "new");
  ASSERT_TRUE(WriteFileAtomic(path, ""));
  EXPECT_EQ(ReadText(path), "");
  // One entry means no temporary file was left beside the target.
  EXPECT_EQ(EntryCount(dir.Dir()), 1u);
}

TEST(WriteFileAtomicTest, FailsWithoutLeavingDebris) {
  TTempDir dir;
  ASSERT_TRUE(AppendToFile(dir / "file", "keep"));
  ASSERT_TRUE(ForceDirectories(dir / "folder"));
  // Fails because the parent path is a regular file.
  EXPECT_FALSE(WriteFileAtomic(dir / ("file" + kSep + "Config.Ini"), "x"));
  // Fails because the target is a folder, which must survive untouched.
  EXPECT_FALSE(WriteFileAtomic(dir / "folder", "x"));
  EXPECT_TRUE(DirectoryExists(dir / "folder"));
  EXPECT_EQ(ReadText(dir / "file"), "keep");
  // Only the original file and folder remain.
  EXPECT_EQ(EntryCount(dir.Dir()), 2u);
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  // The listing order is not fixed, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ListMatchingNamesTest, MatchesTheWildcard) {
  TTempDir dir;
  ASSERT_TRUE(AppendToFile(dir / "b.txt", "x"));
  ASSERT_TRUE(AppendToFile(dir / "a.txt", "x"));
  ASSERT_TRUE(AppendToFile(dir / "c.log", "x"));
  ASSERT_TRUE(AppendToFile(dir / "ΠΑΡΑΓΓΕΛΙΑ.DAT", "x"));
  ASSERT_TRUE(AppendToFile(dir / "R1.txtx", "x"));
  ASSERT_TRUE(ForceDirectories(dir / "x.txt"));

  const struct {
    const char* Pattern;
    std::vector<std::string> Names;
  } cases[] = {
      {"*.log", {"c.log"}},
      // A folder matches too: EntryOf tells files from folders.
      {"*.txt", {"a.txt", "b.txt", "x.txt"}},
      // Wildcards match without regard to case, as the Windows search does.
      {"*.dat", {"ΠΑΡΑΓΓΕΛΙΑ.DAT"}},
      {"*.ans", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Sorted(ListMatchingNames(dir.Dir(), c.Pattern)), c.Names) << c.Pattern;
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(ListMatchingNames(dir / "missing", "*.txt").empty());
  // The "*" pattern must never list the folder entries "." and "..".
  for (const std::string& name : ListMatchingNames(dir.Dir(), "*"))
    EXPECT_TRUE(name != "." && name != "..");
}

TEST(EntryOfTest, TellsFilesFromFoldersAndGivesTheirAge) {
  TTempDir dir;
  ASSERT_TRUE(AppendToFile(dir / "old.txt", "x"));
  ASSERT_TRUE(AppendToFile(dir / "new.log", "x"));
  ASSERT_TRUE(ForceDirectories(dir / "x.txt"));
  // Backdates one file by an hour so its age can be checked.
  std::filesystem::last_write_time(
      dir / "old.txt", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  const auto old = EntryOf(dir.Dir(), "old.txt");
  const auto fresh = EntryOf(dir.Dir(), "new.log");
  const auto folder = EntryOf(dir.Dir(), "x.txt");
  ASSERT_TRUE(old.has_value() && fresh.has_value() && folder.has_value());
  EXPECT_EQ(old->Name, "old.txt");
  EXPECT_EQ(old->Path, dir / "old.txt");
  EXPECT_TRUE(old->IsFile);
  EXPECT_FALSE(folder->IsFile);
  EXPECT_GE(old->SecondsSinceModified, 3590.0);
  // The bounds allow a few seconds of slack on the low side and ten minutes of slow running on the
  // high side.
  EXPECT_LT(old->SecondsSinceModified, 3600.0 + 600.0);
  // A fresh file may show a slightly negative age if file-system time and the clock differ a
  // little.
  EXPECT_GT(fresh->SecondsSinceModified, -5.0);
  EXPECT_LT(fresh->SecondsSinceModified, 600.0);
  // A missing name gives an empty optional.
  EXPECT_FALSE(EntryOf(dir.Dir(), "gone.txt").has_value());
}

}  // namespace
}  // namespace danvore::platform

TEST(WildcardMatchTest, MatchesTheLongNameOnly) {
  struct Case {
    const char* Pattern;
    const char* Name;
    bool Match;
  };
  // The pattern must cover the whole name, so trailing text such as "x" or "_old" makes it fail;
  // "?" stands for exactly one character; "*" also matches an empty name.
  const Case cases[] = {
      {"*.txt", "R001.txt", true},
      {"*.txt", "R001.TXT", true},
      {"*.txt", "R1.txtx", false},
      {"*.txt", "R1.txt_old", false},
      {"*.txt", "abc.txt2", false},
      {"*.txt", ".txt", true},
      {"*.txt", "a.b.txt", true},
      {"*.txt", "txt", false},
      {"R?.txt", "R1.txt", true},
      {"R?.txt", "R12.txt", false},
      {"*", "", true},
      {"*.*", "a.b", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
  };
  for (const Case& c : cases) {
    // The test is outside the namespace, so the function is named with its full qualification.
    EXPECT_EQ(danvore::platform::WildcardMatch(c.Pattern, c.Name), c.Match)
        << c.Pattern << " vs " << c.Name;
  }
}
