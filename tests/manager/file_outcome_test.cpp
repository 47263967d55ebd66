// What a command file ends as: a file that can never succeed is answered
// before anything reaches the register, an answer never replaces another,
// and a condition the register reports after a receipt is done does not
// turn that receipt into an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "manager/command_file.h"
#include "platform/clock.h"
#include "worker_support.h"

namespace danvore {
namespace {

using test::FilesEndingWith;
using test::ReadText;

class FileOutcomeTest : public testing::Test, public test::TWorkerFixture {
 protected:
  test::TLogCapture log;

  std::string Folder() {
    const std::string folder = AnswerRoot() + "day" + platform::PathSeparator();
    platform::ForceDirectories(folder);
    return folder;
  }
  bool Handle(const std::string& path) {
    std::vector<std::string> lines;
    return Manager().HandleFile(Folder(), path, lines);
  }
};

TEST_F(FileOutcomeTest, AFileThatCanNeverSucceedIsAnsweredBeforeAnythingIsSent) {
  struct TCase {
    const char* Name;
    std::string Content;
    std::string Message;  // after the blank line of the error file
    std::string Shown;    // in the log
  };
  const std::string sale = "SL/Coffee/1/1/2,50\r\n";
  const std::string badCommand = SysErrorMessage(ERROR_BAD_COMMAND_CODE);
  const std::string noMode = "Field 1 (payment mode) is required";
  const std::string noTable = "Field 1 (table number) is required";
  const TCase cases[] = {
      {"unknown code after two sales", sale + sale + "XY/1/2\r\n" + "CR/1/5,00\r\n",
       "<Line3(XY/1/2)>" + badCommand, "UnSupport Command!"},
      {"payment without a mode", sale + "CR\r\n", "<Line2(CR)>" + noMode, "<Line2(CR)>" + noMode},
      {"table without a number", "TBL\r\n" + sale, "<Line1(TBL)>" + noTable,
       "<Line1(TBL)>" + noTable},
      {"price with the other decimal mark", sale + "SL/Espresso/1001/1/2.50\r\n",
       "<Line2(SL/Espresso/1001/1/2.50)>Field 4 (unit price) \"2.50\" is not a number with the "
       "decimal comma",
       "<Line2(SL/Espresso/1001/1/2.50)>Field 4 (unit price) \"2.50\" is not a number with the "
       "decimal comma"},
      {"item byte too large", "SL/Coffee/1/1/2,50/300\r\n",
       "<Line1(SL/Coffee/1/1/2,50/300)>Field 5 (item byte) \"300\" does not fit its field (0 to "
       "255)",
       "<Line1(SL/Coffee/1/1/2,50/300)>Field 5 (item byte) \"300\" does not fit its field (0 to "
       "255)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartSimulator(Port());
    MakeManager();
    const std::string path = Drop(std::string(c.Name) + ".txt", c.Content);
    EXPECT_FALSE(Handle(path));
    const std::vector<std::string> errors = FilesEndingWith(Folder(), ".ERR1");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(ReadText(errors[0]), c.Content + "\r\n" + c.Message);
    EXPECT_TRUE(Sim().Requests().empty()) << "nothing reached the register";
    EXPECT_FALSE(platform::FileExists(path));
    EXPECT_TRUE(log.Has(
        llError, Format("Handle File[%s.txt(Ans:%s)] Error:%s", c.Name, errors[0], c.Shown)));
    platform::RemoveFile(errors[0]);
  }
}

TEST_F(FileOutcomeTest, AnAnswerNeverReplacesAnother) {
  struct TCase {
    const char* Name;
    std::vector<const char*> Taken;  // answers already there under the stem
    const char* Expected;            // what the new answer's stem gets
  };
  const TCase cases[] = {
      {"free", {}, ""},
      {"an answer of the same name", {".Ans"}, "_2"},
      {"an error file of the same name", {".ERR2"}, "_2"},
      {"the second name taken as well", {".Ans", "_2.ERR1"}, "_3"},
  };
  const std::string content = "SL/Coffee/1/1/2,50\r\nCR/1/2,50\r\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartSimulator(Port());
    MakeManager();
    const std::string folder = AnswerRoot() + c.Name + platform::PathSeparator();
    platform::ForceDirectories(folder);
    // The stems of the next few seconds, so that the one the worker takes
    // is among them whenever it runs.
    const platform::TLocalTime now = platform::LocalNow();
    std::vector<std::string> stems;
    for (int second = 0; second < 5; ++second) {
      platform::TLocalTime t = now;
      const int total = (t.Hour * 3600 + t.Minute * 60 + t.Second + second) % 86400;
      t.Hour = total / 3600;
      t.Minute = total / 60 % 60;
      t.Second = total % 60;
      stems.push_back(AnswerStem(folder, "R.txt", t));
      for (const char* taken : c.Taken)
        platform::WriteFileAtomic(stems.back() + taken, "earlier");
    }
    const std::string path = Drop("R.txt", content);
    std::vector<std::string> lines;
    EXPECT_TRUE(Manager().HandleFile(folder, path, lines));
    int found = 0;
    for (const std::string& stem : stems) {
      if (!platform::FileExists(stem + c.Expected + ".Ans")) continue;
      EXPECT_EQ(ReadText(stem + c.Expected + ".Ans"), content);
      ++found;
    }
    EXPECT_EQ(found, 1);
    for (const std::string& stem : stems)
      for (const char* taken : c.Taken)
        EXPECT_EQ(ReadText(stem + taken), "earlier") << "never replaced";
  }
}

// The receipt is closed and printed; sending the file again would print it
// twice. The condition stops the next file instead, before it sends anything.
TEST_F(FileOutcomeTest, AConditionAfterTheReceiptIsDoneStopsTheNextFile) {
  struct TCase {
    const char* Name;
    std::string Content;
    std::uint16_t Code;  // the request after which the condition comes
  };
  const TCase cases[] = {
      {"after the payment", "SL/Coffee/1/1/2,50\r\nCR/1/2,50\r\n", 0xE082},
      {"after the close", "SL/Coffee/1/1/2,50\r\nER\r\n", 0xE082},
      {"after a void", "SL/Coffee/1/1/2,50\r\nCL\r\n", 0xE082},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartSimulator(Port());
    MakeManager();
    int sales = 0;
    test::InstallHook(Manager(), [&](std::uint16_t code) {
      if (code == c.Code && ++sales == 2) Control("status 0x08 \"PAPER LOW\"");
    });
    const std::string path = Drop("R.txt", c.Content);
    EXPECT_TRUE(Handle(path));
    const std::vector<std::string> answers = FilesEndingWith(Folder(), ".Ans");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(ReadText(answers[0]), c.Content);
    EXPECT_TRUE(log.HasPart("Status condition after the line (StatusCode:"));
    EXPECT_TRUE(log.HasPart("): PAPER LOW"));

    const std::size_t before = Sim().Requests().size();
    const std::string next = Drop("next.txt", "SL/Tea/2/1/3,00\r\nCR/1/3,00\r\n");
    EXPECT_FALSE(Handle(next));
    EXPECT_TRUE(log.Has(llError, "Handle File[next.txt] Error1:PAPER LOW"));
    const std::vector<std::int32_t> ids = test::RequestIds(Sim());
    EXPECT_EQ(
        std::vector<std::int32_t>(ids.begin() + static_cast<std::ptrdiff_t>(before), ids.end()),
        std::vector<std::int32_t>{20000})
        << "only the status check";
    Control("status 0");
    EXPECT_TRUE(Handle(next));
    EXPECT_EQ(FilesEndingWith(Folder(), ".Ans").size(), 2u);
    EXPECT_TRUE(FilesEndingWith(Folder(), ".ERR2").empty());
    platform::RemoveFile(answers[0]);
    for (const std::string& file : FilesEndingWith(Folder(), ".Ans"))
      platform::RemoveFile(file);
  }
}

}  // namespace
}  // namespace danvore
