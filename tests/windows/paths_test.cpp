// Windows paths as the shops have them: a drive letter, either separator,
// Greek folder and file names. Every path below starts at a drive letter.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/program_dir.h"
#include "platform/fs.h"
#include "platform/utf_win32.h"
#include "win_temp_dir.h"

namespace danvore::platform {
namespace {

using danvore::testing::FolderNames;
using danvore::testing::TWinTempDir;
using danvore::testing::WideDirectoryExists;

// Accepts only the "X:\" form: a letter, a colon and a backslash. "C:", "C:/x" and
// "\\server\share" all fail, so a relative or UNC result cannot pass as a drive path.
bool StartsWithDriveLetter(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         path[2] == '\\';
}

TEST(WindowsPathsTest, TheExecutableHasADriveLetterPath) {
  const std::string exe = ExecutablePath();
  EXPECT_TRUE(StartsWithDriveLetter(exe)) << exe;
  // find_last_of gives npos when there is no backslash, and npos + 1 wraps to 0, so the whole
  // string is then compared with the file name.
  EXPECT_EQ(exe.substr(exe.find_last_of('\\') + 1), "test_windows.exe");
  EXPECT_TRUE(FileExists(exe));
  EXPECT_FALSE(DirectoryExists(exe));
}

// The three cases spell their paths differently. The first uses backslashes through operator/, the
// second forward slashes with a trailing one, the third mixed separators with a trailing
// backslash. Each case names new folders, so the first DirectoryExists check holds for every case.
TEST(WindowsPathsTest, ForceDirectoriesMakesGreekFoldersHoweverTheSeparatorsAreWritten) {
  TWinTempDir temp;
  ASSERT_TRUE(StartsWithDriveLetter(temp.Path())) << temp.Path();
  std::string forward = temp.Path();
  // Turns the temporary folder's own backslashes into forward slashes, so the second case has no
  // backslash at all.
  std::replace(forward.begin(), forward.end(), '\\', '/');
  const std::string cases[] = {
      temp / "Παραγγελίες\\Εισερχόμενα\\251209",
      forward + "/Απαντήσεις/251209/",
      temp.Path() + "/Μικτά\\Ένα/Δύο\\",
  };
  for (const std::string& path : cases) {
    EXPECT_FALSE(DirectoryExists(path)) << path;
    ASSERT_TRUE(ForceDirectories(path)) << path;
    EXPECT_TRUE(DirectoryExists(path)) << path;
    // Checks the same folder with the test support's wide-character helper as well as with
    // DirectoryExists.
    EXPECT_TRUE(WideDirectoryExists(path)) << path;
    // Making a folder that already exists must still succeed.
    EXPECT_TRUE(ForceDirectories(path)) << "again: " << path;
  }
}

// A file already named Αρχείο stands where a parent folder belongs. ForceDirectories must fail,
// and the file must still not count as a folder.
TEST(WindowsPathsTest, ForceDirectoriesRefusesAFileInTheWay) {
  TWinTempDir temp;
  ASSERT_TRUE(WriteFileAtomic(temp / "Αρχείο", "x"));
  EXPECT_FALSE(ForceDirectories(temp / "Αρχείο\\Φάκελος"));
  EXPECT_FALSE(DirectoryExists(temp / "Αρχείο"));
}

TEST(WindowsPathsTest, WriteFileAtomicReplacesAGreekFileAndLeavesNothingBeside) {
  TWinTempDir temp;
  const std::string folder = temp / "Ταμείο";
  ASSERT_TRUE(ForceDirectories(folder));
  const std::string file = folder + "\\Config.Ini";
  // The empty content is between two non-empty ones. This shows a shorter write truncates the file
  // rather than leaving the old bytes.
  const std::string contents[] = {"[System]\r\nSourceDataPath=C:\\Παραγγελίες\r\n", "", "second"};
  for (const std::string& content : contents) {
    ASSERT_TRUE(WriteFileAtomic(file, content));
    // Preset to "junk" so that an empty file must come back as an empty string, not as what the
    // variable held before.
    std::string read = "junk";
    ASSERT_TRUE(ReadWholeFile(file, read));
    EXPECT_EQ(read, content);
    // Only Config.Ini is in the folder, so an atomic write leaves no temporary file beside its
    // target.
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"Config.Ini"});
  }
  // Appends to the last content written, "second".
  ASSERT_TRUE(AppendToFile(file, " + more"));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(file, read));
  EXPECT_EQ(read, "second + more");
  EXPECT_TRUE(RemoveFile(file));
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(ReadWholeFile(file, read));
}

// Only names whose whole extension is "txt" must be listed. A folder with that extension is listed
// too, but with IsFile false, and an empty folder lists nothing.
TEST(WindowsPathsTest, ListingMatchesTheWholeExtensionOfGreekNames) {
  const struct {
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
    std::optional<std::string> Found;
    bool IsFile;
  } cases[] = {
      {{"Απόδειξη 1.txt"}, {}, "Απόδειξη 1.txt", true},
      {{"Απόδειξη.ans", "Απάντηση.ERR1"}, {}, std::nullopt, false},
      // A classic short-name trap: R1~1.TXT would match *.txt.
      {{"R1.txtx", "R1.txt_old"}, {}, std::nullopt, false},
      {{}, {"Παλιά.txt"}, "Παλιά.txt", false},
      {{}, {}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Each case gets its own temporary folder, so no case sees another's files.
    TWinTempDir temp;
    const std::string folder = temp / "Παραγγελίες";
    ASSERT_TRUE(ForceDirectories(folder));
    for (const std::string& name : c.Files)
      ASSERT_TRUE(WriteFileAtomic(folder + "\\" + name, "SL/1/2\r\n")) << name;
    for (const std::string& name : c.Folders)
      ASSERT_TRUE(ForceDirectories(folder + "\\" + name)) << name;
    // The folder is given with and without a trailing backslash. Both must give the same names,
    // and entry Path must join them with exactly one backslash.
    for (const std::string& base : {folder, folder + "\\"}) {
      const std::vector<std::string> names = ListMatchingNames(base, "*.txt");
      ASSERT_EQ(names.size(), c.Found.has_value() ? 1u : 0u) << base;
      if (names.empty()) continue;
      EXPECT_EQ(names[0], *c.Found);
      const std::optional<TDirEntry> entry = EntryOf(base, names[0]);
      ASSERT_TRUE(entry.has_value());
      EXPECT_EQ(entry->Name, *c.Found);
      EXPECT_EQ(entry->Path, folder + "\\" + *c.Found);
      EXPECT_EQ(entry->IsFile, c.IsFile);
      // The lower bound of -5 seconds lets a modification time stand a little ahead of the clock.
      EXPECT_GE(entry->SecondsSinceModified, -5.0);
      EXPECT_LT(entry->SecondsSinceModified, 3600.0);
    }
  }
}

TEST(WindowsPathsTest, ProgramFolderAndConfigLiveInAGreekDriveLetterFolder) {
  TWinTempDir temp;
  const std::string home = temp / "Ταμείο 1";
  ASSERT_TRUE(ForceDirectories(home));
  SetProgramDir(home);
  // SetProgramDir adds the trailing backslash, and the other default paths are built on it.
  EXPECT_EQ(ProgramDir(), home + "\\");
  EXPECT_EQ(ConfigFilePath(), home + "\\Config.Ini");
  EXPECT_EQ(DefaultLogDir(), home + "\\log\\");
  EXPECT_EQ(DefaultAnswerPath(), home + "\\Answer");
  {
    // The inner block ends this TIniConfig's life before a second one reads the same file.
    TIniConfig config(ConfigFilePath());
    config.ReadConfig();
    config.SourceDataPath = "Z:\\tmp\\Παραγγελίες";
    config.AnswerPath = "C:\\Ταμείο\\Απαντήσεις";
    config.WriteConfig();
  }
  TIniConfig again(ConfigFilePath());
  again.ReadConfig();
  EXPECT_EQ(again.SourceDataPath, "Z:\\tmp\\Παραγγελίες");
  EXPECT_EQ(again.AnswerPath, "C:\\Ταμείο\\Απαντήσεις");
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(ConfigFilePath(), bytes));
  // Looks at the raw file to see that the Greek path is stored with the same bytes as the literal,
  // not only that it reads back.
  EXPECT_NE(bytes.find("SourceDataPath=Z:\\tmp\\Παραγγελίες"), std::string::npos) << bytes;
  // Resets the program folder so later tests do not use this temporary one.
  SetProgramDir("");
}

}  // namespace
}  // namespace danvore::platform
