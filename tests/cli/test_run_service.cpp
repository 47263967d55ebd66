// danvore-cli run as a service manager sees it: it refuses to start without
// a usable watched folder or on a folder another bridge works, ends with an
// error when its worker ends, and keeps its status files.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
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

class RunServiceTest : public test::TCliHomeTest {
 protected:
  // Puts "--home <programFolder>" in front, so every command works on the given program folder;
  // for example {"run"} becomes {"--home", folder, "run"}.
  std::vector<std::string> Args(const std::filesystem::path& programFolder,
                                std::vector<std::string> rest) const {
    rest.insert(rest.begin(), {"--home", programFolder.string()});
    return rest;
  }
  // Each call writes the whole file anew: the same host and port lines, then this case's extra
  // [System] lines. Earlier cases therefore leave nothing behind.
  void WriteIni(const std::filesystem::path& programFolder, const std::string& system) {
    std::filesystem::create_directories(programFolder);
    platform::WriteFileAtomic((programFolder / "Config.Ini").string(),
                              "[System]\r\nConnKind=1\r\nHost=127.0.0.1\r\nPort=" +
                                  std::to_string(port) + "\r\n" + system);
  }
  // The content is first written under a .tmp name and then renamed to .txt, so the bridge
  // watching In() never picks up a .txt file that is only half written.
  void Drop(const std::string& name, const std::string& content) {
    platform::WriteFileAtomic((In() / (name + ".tmp")).string(), content);
    std::filesystem::rename(In() / (name + ".tmp"), In() / (name + ".txt"));
  }
};

TEST_F(RunServiceTest, WithoutAUsableWatchedFolderRunDoesNotStart) {
  MakeHome("");
  // The regular file "file" under plain gives the "not a folder" case a path that exists but is
  // not a directory.
  std::filesystem::create_directories(home / "plain");
  platform::WriteFileAtomic((home / "plain" / "file").string(), "x");
  const struct {
    std::string Setting;
    std::string Cause;
  } cases[] = {
      {"", "no watched folder is set"},
      {"SourceDataPath=" + (home / "missing").string() + "\r\n", "the folder does not exist"},
      {"SourceDataPath=" + (home / "plain" / "file").string() + "\r\n", "not a folder"},
  };
  // A program folder apart from home, so the Config.Ini that WriteIni writes for each case is the
  // one that run reads.
  const std::filesystem::path programFolder = home / "program";
  for (const auto& c : cases) {
    WriteIni(programFolder, c.Setting);
    const test::TCliRun run = test::RunDanvoreCli(Args(programFolder, {"run"}));
    // Every case must exit with 1, and standard error must name the key, the case's cause and the
    // refusal sentence.
    EXPECT_EQ(run.ExitCode, 1) << c.Cause;
    EXPECT_NE(run.Err.find("SourceDataPath="), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(c.Cause), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("not started: the watched folder (SourceDataPath) cannot be used"),
              std::string::npos)
        << run.Err;
  }
  // The refusal comes before any connection: no case reached the register simulator.
  EXPECT_EQ(simulator.Connections(), 0);
}

TEST_F(RunServiceTest, ConfigCheckReportsAndFailsOnlyOnErrors) {
  // Prot=5 is an unknown key. config-check reports it with the file name, line and section, counts
  // it as an error, and exits with 1.
  MakeHome("Prot=5\r\n");
  const test::TCliRun bad = test::RunDanvoreCli(Args(home, {"config-check"}));
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_NE(
      bad.Out.find("Config.Ini:7: error: [System] Prot=5: unknown key: the bridge ignores it"),
      std::string::npos)
      << bad.Out;
  EXPECT_NE(bad.Out.find("Config.Ini: 1 error\n"), std::string::npos) << bad.Out;
  // Port given a second time only warns, and a file with warnings alone still exits with 0.
  MakeHome("Port=2\r\n");  // a key given twice: a warning
  const test::TCliRun warned = test::RunDanvoreCli(Args(home, {"config-check"}));
  EXPECT_EQ(warned.ExitCode, 0) << warned.Out;
  EXPECT_NE(warned.Out.find("Config.Ini: 1 warning\n"), std::string::npos) << warned.Out;
}

// The same unknown key does not stop run. The dropped file still gets an answer, the stop is
// clean, and the finding shows on standard error and in the day log.
TEST_F(RunServiceTest, RunLogsTheFindingsAndStillWorks) {
  MakeHome("Prot=5\r\n");
  test::TCliChild bridge(Args(home, {"run"}));
  Drop("r1", "SL/Coffee/1/1/2,50\r\nCR/1/2,50\r\n");
  // WaitUntil polls until its condition holds. One .Ans file in the answer folder shows the
  // dropped file went all the way through.
  ASSERT_TRUE(WaitUntil([&] { return FilesUnder(Answers(), ".Ans").size() == 1; }))
      << bridge.Out() << bridge.Err();
  bridge.Stop();
  EXPECT_EQ(bridge.Wait(20000), 0) << bridge.Err();
  EXPECT_NE(bridge.Err().find("Prot=5: unknown key"), std::string::npos) << bridge.Err();
  std::string log;
  // The log may be split over several .log files, so all of them are joined before searching.
  for (const auto& file : FilesUnder(home / "log", ".log"))
    log += test::ReadText(file.string());
  EXPECT_NE(log.find("Error] Config check: "), std::string::npos) << log;
  EXPECT_NE(log.find("Prot=5: unknown key"), std::string::npos) << log;
}

TEST_F(RunServiceTest, AWorkerThatEndsOnItsOwnEndsRunWithAnError) {
  // The answer folder cannot be created: the worker stops at once.
  MakeHome("");
  // A regular file named blocker makes blocker/answers impossible to create as a folder.
  platform::WriteFileAtomic((home / "blocker").string(), "x");
  WriteIni(home, "SourceDataPath=" + In().string() +
                     "\r\nAnswerPath=" + (home / "blocker" / "answers").string() + "\r\n");
  test::TCliChild bridge(Args(home, {"run"}));
  ASSERT_TRUE(bridge.Started());
  // Exit code 3 sets this end apart from the refusals, which exit with 1, and from a clean stop,
  // which exits with 0.
  EXPECT_EQ(bridge.Wait(30000), 3) << bridge.Out() << bridge.Err();
  EXPECT_NE(bridge.Err().find("the worker has ended on its own"), std::string::npos)
      << bridge.Err();
  // Even after the failure, status.json is left behind and records the state "failed".
  const auto status = nlohmann::json::parse(test::ReadText((home / "status.json").string()));
  EXPECT_EQ(status["state"], "failed");
}

// The second program folder has its own Config.Ini but the same SourceDataPath as home. The
// refusal follows the watched folder, not the program folder.
TEST_F(RunServiceTest, OneBridgePerWatchedFolderWhateverItsProgramFolder) {
  MakeHome("");
  const std::filesystem::path second = home / "second";
  WriteIni(second, "SourceDataPath=" + In().string() + "\r\n");
  test::TCliChild first(Args(home, {"run"}));
  // "Ctrl+C stops" on standard output marks first as running. Only after that does the second
  // start try a folder that first already holds.
  ASSERT_TRUE(WaitUntil([&] { return first.Out().find("Ctrl+C stops") != std::string::npos; }))
      << first.Err();

  const test::TCliRun refused = test::RunDanvoreCli(Args(second, {"run"}));
  EXPECT_EQ(refused.ExitCode, 1);
  // The message names the watched folder and the holder's program folder, with a trailing
  // delimiter; it is followed by " on " and further text.
  EXPECT_NE(refused.Err.find("The watched folder " + In().string() +
                             " is worked by the bridge of program folder " +
                             platform::IncludeTrailingPathDelimiter(home.string()) + " on "),
            std::string::npos)
      << refused.Err;

  first.Stop();
  EXPECT_EQ(first.Wait(20000), 0) << first.Err();
  // Once first has stopped cleanly, the refused program folder starts, so a stop releases its hold
  // on the watched folder.
  test::TCliChild after(Args(second, {"run"}));
  EXPECT_TRUE(WaitUntil([&] { return after.Out().find("Ctrl+C stops") != std::string::npos; }))
      << after.Err();
  after.Stop();
  EXPECT_EQ(after.Wait(20000), 0) << after.Err();
}

TEST_F(RunServiceTest, TheStatusFilesTellWhatTheBridgeDid) {
  MakeHome("");
  test::TCliChild bridge(Args(home, {"run"}));
  Drop("good1", "SL/Coffee/1/1/2,50\r\nCR/1/2,50\r\n");
  ASSERT_TRUE(WaitUntil([&] { return FilesUnder(Answers(), ".Ans").size() == 1; }))
      << bridge.Out() << bridge.Err();
  // The QZ line makes the bridge answer this file with .ERR1 instead of .Ans.
  Drop("bad", "SL/Coffee/1/1/2,50\r\nQZ/1\r\n");
  ASSERT_TRUE(WaitUntil([&] { return FilesUnder(Answers(), ".ERR1").size() == 1; }));
  Drop("good2", "SL/Tea/2/1/3,00\r\nCR/1/3,00\r\n");
  ASSERT_TRUE(WaitUntil([&] { return FilesUnder(Answers(), ".Ans").size() == 2; }));
  // Polls status --json until the counts show 2 .Ans and 1 .ERR1. accept checks the output parses
  // before parse is called, so an unfinished or failed run makes another attempt instead of
  // throwing.
  const auto counted = [&] {
    const test::TCliRun run = test::RunDanvoreCli(Args(home, {"status", "--json"}));
    if (run.ExitCode != 0 || !nlohmann::json::accept(run.Out)) return false;
    const auto json = nlohmann::json::parse(run.Out);
    return json["answers"]["Ans"] == 2 && json["answers"]["ERR1"] == 1;
  };
  ASSERT_TRUE(WaitUntil(counted));
  const auto json =
      nlohmann::json::parse(test::RunDanvoreCli(Args(home, {"status", "--json"})).Out);
  EXPECT_EQ(json["state"], "running");
  EXPECT_EQ(json["register_reachable"], true);
  // last_file describes the most recent file, good2.txt, which ended in an .Ans answer.
  EXPECT_EQ(json["last_file"]["name"], "good2.txt");
  EXPECT_EQ(json["last_file"]["outcome"], "Ans");
  EXPECT_EQ(json["answers"]["ERR2"], 0);
  EXPECT_EQ(json["files_waiting"], 0);
  EXPECT_EQ(json["watched_folder"], In().string());
  // danvore.prom holds the counters as metric lines, with danvore_up set to 1 while the bridge
  // runs and to 0 after it stops.
  const std::string metrics = test::ReadText((home / "danvore.prom").string());
  EXPECT_NE(metrics.find("danvore_answers_total{kind=\"Ans\"} 2\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("danvore_answers_total{kind=\"ERR1\"} 1\n"), std::string::npos);
  EXPECT_NE(metrics.find("danvore_up 1\n"), std::string::npos);

  // Without --json, status prints the same facts as aligned lines meant for people.
  const test::TCliRun people = test::RunDanvoreCli(Args(home, {"status"}));
  EXPECT_EQ(people.ExitCode, 0);
  EXPECT_NE(people.Out.find("State:              running"), std::string::npos) << people.Out;
  EXPECT_NE(people.Out.find("Answers:            2 .Ans, 1 .ERR1, 0 .ERR2"), std::string::npos)
      << people.Out;

  bridge.Stop();
  EXPECT_EQ(bridge.Wait(20000), 0) << bridge.Err();
  const test::TCliRun stopped = test::RunDanvoreCli(Args(home, {"status"}));
  // status exits with 1 once the bridge has stopped, yet it still prints the state it finds.
  EXPECT_EQ(stopped.ExitCode, 1);
  EXPECT_NE(stopped.Out.find("State:              stopped"), std::string::npos) << stopped.Out;
  EXPECT_NE(test::ReadText((home / "danvore.prom").string()).find("danvore_up 0\n"),
            std::string::npos);
}

// On a program folder where no bridge ever ran, status exits with 1 and says so on standard error.
TEST_F(RunServiceTest, StatusWithoutABridgeSaysSo) {
  MakeHome("");
  const test::TCliRun run = test::RunDanvoreCli(Args(home, {"status"}));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("no bridge has run there"), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace danvore
