// The check of Config.Ini: each finding names the line, the key, the value
// and the cause; errors and warnings; the folders the bridge works in.
#include "manager/config_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/temp_dir.h"

namespace danvore {
namespace {

// Each test gets its own temporary home that holds Config.Ini, the watched folder, the answer
// folder and the log folder.
class ConfigCheckTest : public testing::Test {
 protected:
  // Config.Ini with a usable watched folder, the given lines added to
  // [System], then `tail` (other sections).
  TConfigReport Check(const std::string& system, const std::string& tail = "") {
    // The watched folder is created before each check, so mistakes in the added lines never come
    // with a watched-folder finding.
    platform::ForceDirectories(In());
    platform::WriteFileAtomic(Ini(), "[System]\r\nSourceDataPath=" + In() + "\r\nAnswerPath=" +
                                         home / "answer" + "\r\n" + system + tail);
    // The second argument is the log folder that the check must be able to create.
    return CheckConfigFile(Ini(), home / "log");
  }
  std::string Ini() const { return home / "Config.Ini"; }
  std::string In() const { return home / "in"; }

  test::TTempDir home;
};

// Every key here has a valid value; the lowercase zprintnow and the hexadecimal LastClerkID=0x2
// must raise no finding either.
TEST_F(ConfigCheckTest, ACleanFileHasNoFindings) {
  const TConfigReport report = Check(
      "ConnKind=1\r\nHost=127.0.0.1\r\nPort=2000\r\nInEncodingName=1253\r\nOutEncodingName=ascii"
      "\r\nDecimalType=1\r\nZTransfer=register\r\nQuestionTimeOut=0\r\nLogKeepDays=0\r\n"
      "BootWithWindow=0\r\nzprintnow=1\r\nLastClerkID=0x2\r\n",
      "[Clerk]\r\nClerkID3=1234\r\n; a comment\r\n");
  // Any finding fails the test and is printed in the same form FindingText gives users.
  for (const TConfigFinding& finding : report.Findings)
    ADD_FAILURE() << FindingText(report.Path, finding);
  EXPECT_FALSE(report.HasErrors());
  EXPECT_TRUE(report.WatchedFolderUsable());
  EXPECT_EQ(ReportSummary(report), "no problems");
}

// Each case adds lines that hold exactly one mistake, and the expected line number counts the 3
// fixture lines first.
TEST_F(ConfigCheckTest, EachMistakeIsNamedWithItsLineKeyValueAndCause) {
  const struct {
    std::string Lines;  // after the 3 lines of the fixture
    int Line;
    std::string Section;
    std::string Key;
    std::string Value;
    std::string Cause;
  } cases[] = {
      {"Prot=5\r\n", 4, "System", "Prot", "5", "unknown key: the bridge ignores it"},
      {"ConnKind=3\r\n", 4, "System", "ConnKind", "3",
       "not a connection kind (0 serial port, 1 TCP, 2 USB-HID)"},
      {"ConnKind=1\r\nHost=10.0.0.1\r\nPort=-1\r\n", 6, "System", "Port", "-1",
       "not a TCP port (1 to 65535)"},
      {"ConnKind=1\r\nHost=10.0.0.1\r\nPort=65536\r\n", 6, "System", "Port", "65536",
       "not a TCP port (1 to 65535)"},
      {"ConnKind=0\r\nPort=0\r\n", 5, "System", "Port", "0", "not a baud rate (a positive number)"},
      {"ConnKind=2\r\nPort=70000\r\n", 5, "System", "Port", "70000",
       "not a USB vendor id (1 to 65535)"},
      {"Port=fast\r\n", 4, "System", "Port", "fast", "not a number: 9600 applies"},
      {"ConnKind=1\r\nHost=\r\n", 5, "System", "Host", "", "no register address is set"},
      {"InEncodingName=850\r\n", 4, "System", "InEncodingName", "850",
       "not an encoding (Default, ASCII, 437, 737, 1253, UTF-8)"},
      {"OutEncodingName=\r\n", 4, "System", "OutEncodingName", "",
       "not an encoding (Default, ASCII, 437, 737, 1253, UTF-8)"},
      {"DecimalType=2\r\n", 4, "System", "DecimalType", "2",
       "not a decimal symbol (0 comma, 1 dot)"},
      {"ZTransfer=S\r\n", 4, "System", "ZTransfer", "S",
       "not an answer to the transfer (s confirm, c cancel, register)"},
      {"QuestionTimeOut=-1\r\n", 4, "System", "QuestionTimeOut", "-1",
       "not a number of seconds from 0 to 86400"},
      {"LogKeepDays=-7\r\n", 4, "System", "LogKeepDays", "-7",
       "not a number of days (0 keeps every day file)"},
      {"AllVoidBeforeProcessFile=yes\r\n", 4, "System", "AllVoidBeforeProcessFile", "yes",
       "not a number: its default applies"},
      {"[Sytem]\r\nPort=1\r\n", 4, "Sytem", "", "",
       "unknown section: the bridge ignores it and its keys"},
      {"[Clerk]\r\nClerk7=1\r\n", 5, "Clerk", "Clerk7", "1",
       "unknown key: clerks are ClerkID<number>"},
      {"[Clerk]\r\nClerkID7=secret\r\n", 5, "Clerk", "ClerkID7", "secret",
       "not a number: the clerk's password reads as 0"},
      {"just words\r\n", 4, "System", "", "just words",
       "neither a [section] header nor a key=value line"},
  };
  for (const auto& c : cases) {
    const TConfigReport report = Check(c.Lines);
    // Exactly one finding is required, so a mistake must not also set off a follow-on finding.
    ASSERT_EQ(report.Findings.size(), 1u) << c.Lines;
    const TConfigFinding& finding = report.Findings[0];
    SCOPED_TRACE(FindingText(report.Path, finding));
    EXPECT_EQ(finding.Level, TFindingLevel::Error);
    EXPECT_EQ(finding.Line, c.Line);
    EXPECT_EQ(finding.Section, c.Section);
    EXPECT_EQ(finding.Key, c.Key);
    EXPECT_EQ(finding.Value, c.Value);
    EXPECT_EQ(finding.Cause, c.Cause);
    EXPECT_TRUE(report.HasErrors());
    // The fixture's watched folder exists, so no mistake in the other keys makes it unusable.
    EXPECT_TRUE(report.WatchedFolderUsable());
  }
}

// FindingText joins path, line, level, the [section] and key=value, then the cause, all separated
// by colons.
TEST_F(ConfigCheckTest, TheFindingReadsAsFileLineKeyValueAndCause) {
  const TConfigReport report = Check("ConnKind=1\r\nHost=10.0.0.1\r\nPort=-1\r\n");
  ASSERT_EQ(report.Findings.size(), 1u);
  EXPECT_EQ(FindingText(report.Path, report.Findings[0]),
            Ini() + ":6: error: [System] Port=-1: not a TCP port (1 to 65535)");
  EXPECT_EQ(ReportSummary(report), "1 error");
}

TEST_F(ConfigCheckTest, WarningsAloneDoNotFailTheCheck) {
  const TConfigReport twice = Check("Port=4800\r\nport=9600\r\n");
  ASSERT_EQ(twice.Findings.size(), 1u);
  EXPECT_EQ(twice.Findings[0].Level, TFindingLevel::Warning);
  EXPECT_EQ(twice.Findings[0].Line, 5);
  // HasErrors() ignores warnings, and the summary counts them in the singular.
  EXPECT_EQ(twice.Findings[0].Cause, "given again: line 4 counts");
  EXPECT_FALSE(twice.HasErrors());
  EXPECT_EQ(ReportSummary(twice), "1 warning");
}

TEST_F(ConfigCheckTest, TheWatchedFolderMustBeAWritableFolder) {
  // A plain file used as the watched folder gives the "not a folder" cause.
  platform::WriteFileAtomic(home / "plain.txt", "x");
  const struct {
    std::string Folder;
    std::string Cause;
  } cases[] = {
      {"", "no watched folder is set: no command file is ever processed"},
      {home / "missing", "the folder does not exist"},
      {home / "plain.txt", "not a folder"},
  };
  for (const auto& c : cases) {
    platform::WriteFileAtomic(Ini(), "[System]\r\nSourceDataPath=" + c.Folder + "\r\n");
    const TConfigReport report = CheckConfigFile(Ini(), home / "log");
    ASSERT_FALSE(report.Findings.empty()) << c.Folder;
    const TConfigFinding& finding = report.Findings[0];
    EXPECT_EQ(finding.Key, "SourceDataPath");
    EXPECT_EQ(finding.Value, c.Folder);
    EXPECT_EQ(finding.Line, 2);
    EXPECT_EQ(finding.Cause, c.Cause);
    EXPECT_FALSE(report.WatchedFolderUsable());
  }
}

// A missing file gives two findings: a warning for the file and, since no watched folder is then
// set, an error for SourceDataPath.
TEST_F(ConfigCheckTest, AMissingFileIsAWarningButLeavesNoWatchedFolder) {
  const TConfigReport report = CheckConfigFile(home / "none.ini", home / "log");
  ASSERT_EQ(report.Findings.size(), 2u);
  EXPECT_EQ(report.Findings[0].Level, TFindingLevel::Warning);
  EXPECT_EQ(report.Findings[0].Cause, "the file does not exist: every setting has its default");
  EXPECT_EQ(report.Findings[1].Key, "SourceDataPath");
  EXPECT_FALSE(report.WatchedFolderUsable());
  EXPECT_EQ(ReportSummary(report), "1 error, 1 warning");
}

// A file at home/file blocks the answer folder and the log folder below it; each cause names that
// file.
TEST_F(ConfigCheckTest, AnswerAndLogFoldersThatCannotBeCreatedAreErrors) {
  platform::WriteFileAtomic(home / "file", "x");
  platform::ForceDirectories(In());
  platform::WriteFileAtomic(Ini(), "[System]\r\nSourceDataPath=" + In() +
                                       "\r\nAnswerPath=" + home / "file" + "/answers\r\n");
  const TConfigReport report = CheckConfigFile(Ini(), home / "file/log/");
  ASSERT_EQ(report.Findings.size(), 2u);
  EXPECT_EQ(report.Findings[0].Key, "AnswerPath");
  EXPECT_EQ(report.Findings[0].Line, 3);
  EXPECT_EQ(report.Findings[0].Cause,
            "the answer folder cannot be created: " + home / "file" + " is a file");
  // The log folder is not a Config.Ini key, so its finding has an empty key and carries the folder
  // path as its value.
  EXPECT_EQ(report.Findings[1].Key, "");
  EXPECT_EQ(report.Findings[1].Value, home / "file/log/");
  EXPECT_EQ(report.Findings[1].Cause,
            "the log folder cannot be created: " + home / "file" + " is a file");
  // Unwritable answer or log folders do not touch the watched folder.
  EXPECT_TRUE(report.WatchedFolderUsable());
}

}  // namespace
}  // namespace danvore
