// danvore-cli run and the manual operations, as separate processes against
// the register simulator of this test over loopback TCP.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_home.h"
#include "cli/cli_process.h"
#include "cli/test_run_child.h"
#include "platform/fs.h"
#include "support/wait_until.h"

namespace danvore {
namespace {

using test::FilesUnder;
using test::WaitUntil;

// Console output without the CR that Windows puts before each LF.
std::string Lines(std::string text) {
  // This removes every CR, not only those before an LF; the expected outputs here hold none.
  std::erase(text, '\r');
  return text;
}

std::string ReadBytes(const std::filesystem::path& path) {
  return test::ReadText(path.string());
}

// A program folder with a Config.Ini for the simulator of the test.
class RunTest : public test::TCliHomeTest {
 protected:
  // "Print Now?" is answered No unless --yes says otherwise.
  void SetUp() override {
    // Input and output use code page 1253, and the Ini lines end in CR LF.
    MakeHome("InEncodingName=1253\r\nOutEncodingName=1253\r\nZPrintNow=0\r\n");
  }
  std::vector<std::string> Args(std::vector<std::string> rest) const {
    rest.insert(rest.begin(), {"--home", home.string()});
    return rest;
  }
  std::string LogText() const {
    std::string text;
    // Every .log file under the log folder is joined, so a message is found whichever file it went
    // to.
    for (const auto& file : FilesUnder(home / "log", ".log"))
      text += ReadBytes(file);
    return text;
  }
};

TEST_F(RunTest, AnswersCommandFilesUntilStopped) {
  test::TCliChild bridge(Args({"run"}));
  ASSERT_TRUE(bridge.Started());
  // Written under another name, then renamed: never read half-written.
  const std::string content = "SL/Coffee/1/1/2,50\r\nCR/1/2,50\r\n";
  platform::WriteFileAtomic((In() / "r1.tmp").string(), content);
  std::filesystem::rename(In() / "r1.tmp", In() / "r1.txt");
  ASSERT_TRUE(WaitUntil([&] { return FilesUnder(Answers(), ".Ans").size() == 1; }))
      << bridge.Out() << bridge.Err();
  const auto answers = FilesUnder(Answers(), ".Ans");
  // The answer file holds the same bytes as the command file.
  EXPECT_EQ(ReadBytes(answers[0]), content);
  // The command file goes once it is answered; this is waited for, since it may leave after the
  // answer appears.
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(In() / "r1.txt"); }));
  EXPECT_EQ(simulator.DailyTotals().Receipts, 1);

  bridge.Stop();
  // Once stopped, the bridge must end with exit 0 within 20 s.
  EXPECT_EQ(bridge.Wait(20000), 0) << bridge.Err();
  EXPECT_NE(bridge.Out().find("Handle File[r1.txt]..."), std::string::npos) << bridge.Out();
  const std::string log = LogText();
  // The start line names the simulator's loopback address and the port of this test.
  EXPECT_NE(log.find("APP Started, Connect Text(127.0.0.1:" + std::to_string(port) + ")"),
            std::string::npos)
      << log;
  // The log keeps CR LF line ends, so the CR is part of the search.
  EXPECT_NE(log.find("Debug] APP Terminated\r\n"), std::string::npos) << log;
}

TEST_F(RunTest, OneProgramPerFolder) {
  test::TCliChild bridge(Args({"run"}));
  // Waiting for the ready line makes sure the bridge holds its locks before the other runs try.
  ASSERT_TRUE(WaitUntil([&] { return bridge.Out().find("Ctrl+C stops") != std::string::npos; }))
      << bridge.Err();

  // A second run on the same folder is refused with exit 1, and so is a manual operation while the
  // bridge runs.
  const test::TCliRun second = test::RunDanvoreCli(Args({"run"}));
  EXPECT_EQ(second.ExitCode, 1);
  EXPECT_NE(second.Err.find("App is already running!"), std::string::npos) << second.Err;

  const test::TCliRun manual = test::RunDanvoreCli(Args({"check-conn"}));
  EXPECT_EQ(manual.ExitCode, 1);
  EXPECT_NE(manual.Err.find("stop it first"), std::string::npos) << manual.Err;

  bridge.Stop();
  EXPECT_EQ(bridge.Wait(20000), 0) << bridge.Err();
  // Once the bridge has ended, the same operation goes through.
  const test::TCliRun after = test::RunDanvoreCli(Args({"check-conn"}));
  EXPECT_EQ(after.ExitCode, 0) << after.Out << after.Err;
}

TEST_F(RunTest, ManualOperationsPrintTheirOutcome) {
  struct TCase {
    std::vector<std::string> Operation;
    std::string PropsStatus;  // the register's end-of-day state
    int ExitCode;
    std::string Out;
    std::int32_t Request;  // the first register command the operation sent
  };
  // "ΛAΘOΣ 20": the register has no open receipt.
  const std::string noReceipt =
      "\xCE\x9B"
      "A\xCE\x98"
      "O\xCE\xA3 20";
  // void and close-receipt fail with the register's own error text, which they print on standard
  // output with exit 1.
  const TCase cases[] = {
      {{"check-conn"}, "1", 0, "OK\n", 10000},
      {{"void"}, "1", 1, noReceipt + "\n", 10004},
      {{"close-receipt"}, "1", 1, noReceipt + "\n", 10004},
      {{"x-report"}, "1", 0, "OK\n", 30009},
      {{"z-report"}, "1", 0, "OK\n", 30008},
      // "Print Now?" is asked when the day holds nothing; No by ZPrintNow.
      {{"z-report"}, "0", 1, "User Cancel\n", 30008},
      {{"z-report", "--yes"}, "0", 0, "OK\n", 30008},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Operation.front() + " " + std::to_string(c.Operation.size()) + " " +
                 c.PropsStatus);
    // The state is set before each run, since all the cases share one simulator.
    ASSERT_TRUE(simulator.Control("props-status " + c.PropsStatus));
    // Requests are counted first, so the check looks at the first request this run sent and not at
    // earlier ones.
    const std::size_t before = simulator.Requests().size();
    const test::TCliRun run = test::RunDanvoreCli(Args(c.Operation));
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_EQ(Lines(run.Out), c.Out);
    const auto requests = simulator.Requests();
    ASSERT_GT(requests.size(), before);
    EXPECT_EQ(requests[before].Id, c.Request);
  }
}

TEST_F(RunTest, HelpVersionAndArgumentErrors) {
  // DANVORE_VERSION is a macro; --version prints it after the program name, also when it follows a
  // subcommand.
  const std::string version = std::string("danvore-cli ") + DANVORE_VERSION + "\n";
  const struct {
    std::vector<std::string> Args;
    int ExitCode;
    std::string Out;  // a part of standard output
    std::string Err;  // a part of standard error
  } cases[] = {
      {{"--help"}, 0, "Subcommands:", ""},
      {{"run", "--help"}, 0, "--print-now", ""},
      {{"z-report", "--help"}, 0, "--yes", ""},
      {{"--version"}, 0, version, ""},
      {{"run", "--version"}, 0, version, ""},
      {{}, 2, "", "danvore-cli: A subcommand is required"},
      {{"frobnicate"}, 2, "", "danvore-cli: unknown command 'frobnicate'"},
      {{"--home"}, 2, "", "danvore-cli: --home: 1 required DIR missing"},
      {{"run", "--fast"}, 2, "", "danvore-cli run: unexpected argument: --fast"},
      {{"run", "--print-now", "maybe"}, 2, "", "--print-now: maybe not in {yes,no}"},
      {{"run", "--print-now"}, 2, "", "--print-now: 1 required yes|no missing"},
      {{"run", "--transfer", "later"}, 2, "", "--transfer: later not in {s,c,register}"},
      {{"run", "--yes", "--print-now", "no"}, 2, "", "--yes excludes --print-now"},
      {{"void", "--print-now", "yes"}, 2, "", "danvore-cli void: unexpected arguments"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.Args;
    // The folder of the test, so that nothing reaches the folder of the program.
    args.insert(args.begin(), {"--home", home.string()});
    const test::TCliRun run = test::RunDanvoreCli(args);
    SCOPED_TRACE(run.Out + run.Err);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    // An empty expected part always matches, since find of an empty string returns 0.
    EXPECT_NE(Lines(run.Out).find(c.Out), std::string::npos);
    EXPECT_NE(Lines(run.Err).find(c.Err), std::string::npos);
    // Each case that fails must point to --help.
    if (c.ExitCode != 0) {
      EXPECT_NE(run.Err.find("--help' for more information"), std::string::npos);
    }
  }
  // Help, version and refused arguments never reach the register: the simulator saw no request.
  EXPECT_TRUE(simulator.Requests().empty());
}

}  // namespace
}  // namespace danvore
