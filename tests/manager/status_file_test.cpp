// The status files: what they hold, written whole, at most once a second.
#include "manager/status_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "support/temp_dir.h"

namespace danvore {
namespace {

// Records a worker history, then wraps its snapshot in a status whose JSON the tests check field
// by field: two reachable-link answers, one of each error kind, a timeout, and a second link
// opening that counts as one reconnect. The last event is a refused connection, and the JSON test
// expects register_reachable false after it.
TBridgeStatus SampleStatus() {
  TWorkerStats stats;
  stats.ThreadStarted();
  stats.LinkOpened();
  stats.StatusRead(0x10);
  stats.AnswerWritten("a.txt", rcSuccess);
  stats.AnswerWritten("b.txt", rcSuccess);
  stats.AnswerWritten("c.txt", rcInvalidCommand);
  stats.AnswerWritten("d.txt", rcEVastel);
  stats.FileFailed("e.txt", TResult{rcTimeOut, "", 0});
  stats.LinkOpened();
  stats.FileFailed("e.txt", TResult{rcEConnect, "Connection refused", 0});
  TBridgeStatus status;
  status.State = "running";
  status.ProgramFolder = "/var/lib/danvore/";
  status.WatchedFolder = "/srv/pos/in";
  status.FilesWaiting = 4;
  status.Worker = stats.Snapshot();
  status.UpdatedUnix = 1800000000;
  return status;
}

TEST(StatusFile, TheJsonHoldsStateRegisterLastFileAndCounters) {
  const nlohmann::json json = nlohmann::json::parse(StatusJson(SampleStatus()));
  EXPECT_EQ(json["version"], DANVORE_VERSION);
  EXPECT_EQ(json["state"], "running");
  EXPECT_EQ(json["updated"], 1800000000);
  EXPECT_EQ(json["watched_folder"], "/srv/pos/in");
  EXPECT_EQ(json["register_reachable"], false);
  // The sample's status word 0x10 is 16.
  EXPECT_EQ(json["last_status_word"], 16);
  EXPECT_EQ(json["last_file"]["name"], "e.txt");
  EXPECT_EQ(json["last_file"]["outcome"], "kept for a retry");
  EXPECT_EQ(json["files_waiting"], 4);
  EXPECT_EQ(json["answers"]["Ans"], 2);
  EXPECT_EQ(json["answers"]["ERR1"], 1);
  EXPECT_EQ(json["answers"]["ERR2"], 1);
  EXPECT_EQ(json["failures"], 2);
  EXPECT_EQ(json["timeouts"], 1);
  EXPECT_EQ(json["reconnects"], 1);
  EXPECT_EQ(json["last_error"], "Connection refused");
}

// A default status never recorded a link or a file, so these three fields come out as JSON null
// rather than false or zero.
TEST(StatusFile, ABridgeThatHasNotReachedTheRegisterSaysUnknown) {
  TBridgeStatus status;
  status.State = "starting";
  const nlohmann::json json = nlohmann::json::parse(StatusJson(status));
  EXPECT_TRUE(json["register_reachable"].is_null());
  EXPECT_TRUE(json["last_status_word"].is_null());
  EXPECT_TRUE(json["last_file"].is_null());
}

TEST(StatusFile, TheMetricsAreTheSameCountersInTheTextFormat) {
  const std::string metrics = StatusMetrics(SampleStatus());
  const std::vector<std::string> lines = {
      "danvore_up 1",
      "danvore_register_reachable 0",
      "danvore_last_status_word 16",
      "danvore_files_waiting 4",
      "danvore_answers_total{kind=\"Ans\"} 2",
      "danvore_answers_total{kind=\"ERR1\"} 1",
      "danvore_answers_total{kind=\"ERR2\"} 1",
      "danvore_failures_total 2",
      "danvore_timeouts_total 1",
      "danvore_reconnects_total 1",
      "danvore_status_updated_seconds 1800000000",
      std::string("danvore_info{version=\"") + DANVORE_VERSION + "\",state=\"running\"} 1",
      "# TYPE danvore_answers_total counter",
      "# TYPE danvore_up gauge"};
  // Matching each expected line with its trailing newline pins the whole value:
  // "danvore_files_waiting 4" would otherwise also match a line reading "danvore_files_waiting
  // 40".
  for (const std::string& line : lines)
    EXPECT_NE(metrics.find(line + "\n"), std::string::npos) << line;
  // Any state other than "running" is expected to report danvore_up 0, shown here with "failed".
  TBridgeStatus stopped = SampleStatus();
  stopped.State = "failed";
  EXPECT_NE(StatusMetrics(stopped).find("danvore_up 0\n"), std::string::npos);
}

TEST(StatusFile, WrittenAtMostOnceASecondUnlessForced) {
  test::TTempDir dir;
  std::int64_t now = 5000;
  // The clock is a lambda over `now`, so each step sets the time the writer sees; it counts in
  // milliseconds, as the one-second gap between 5000 and 6000 shows.
  TStatusFiles files(dir.Path(), [&] { return now; });
  TBridgeStatus status = SampleStatus();
  const struct {
    std::int64_t At;
    bool Force;
    bool Written;
  } steps[] = {{5000, false, true}, {5400, false, false}, {5999, false, false},
               {6000, false, true}, {6001, true, true},   {6500, false, false}};
  std::uint64_t answers = 0;
  for (const auto& step : steps) {
    now = step.At;
    // The count rises on every step, written or not, so a written file holding this step's count
    // proves it carries the current status and not one held from a skipped call.
    status.Worker.Answers = ++answers;
    EXPECT_EQ(files.Write(status, step.Force), step.Written) << step.At;
    if (step.Written) {
      const auto json = nlohmann::json::parse(test::ReadText(dir / kStatusFileName));
      EXPECT_EQ(json["answers"]["Ans"], answers) << step.At;
      EXPECT_NE(test::ReadText(dir / kMetricsFileName)
                    .find("danvore_answers_total{kind=\"Ans\"} " + std::to_string(answers)),
                std::string::npos);
    }
  }
}

TEST(StatusFile, AReaderNeverSeesAHalfWrittenFile) {
  test::TTempDir dir;
  std::int64_t now = 0;
  TStatusFiles files(dir.Path(), [&] { return now; });
  TBridgeStatus status = SampleStatus();
  // A 20000-character error makes both files span many blocks, so a write that is not whole would
  // show up as a cut file.
  status.Worker.LastError.assign(20000, 'x');  // a file of many blocks
  // Writing once before the reader starts means its first read already finds both files.
  files.Write(status, true);
  std::atomic<bool> done{false};
  int torn = 0;
  std::thread reader([&] {
    while (!done) {
      const std::string text = test::ReadText(dir / kStatusFileName);
      // A half-written file fails to parse as JSON, and a cut metrics file lacks its later
      // timestamp line; either counts as torn.
      if (!nlohmann::json::accept(text)) ++torn;
      const std::string metrics = test::ReadText(dir / kMetricsFileName);
      if (metrics.find("danvore_status_updated_seconds") == std::string::npos) ++torn;
    }
  });
  for (int i = 0; i < 200; ++i) {
    status.Worker.Answers = static_cast<std::uint64_t>(i);
    files.Write(status, true);
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace danvore
