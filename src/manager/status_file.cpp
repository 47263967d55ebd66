/*
 * Gathers a worker's counters into a TBridgeStatus and renders it twice: as indented JSON and as
 * Prometheus text-format metrics. CollectStatus takes one locked snapshot of the worker's stats,
 * and the two renderers read only that snapshot. TStatusFiles writes both renderings into one
 * folder, at most once per interval unless forced. TStatusReporter runs CollectStatus and a write
 * about once a second on its own thread. Stop must come before WriteFinal, so the final write uses
 * the last snapshot and the worker is no longer read.
 */
#include "manager/status_file.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/format.h"
#include "core/version.h"
#include "manager/manager.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace danvore {

namespace {

// The reporter thread's sleep between passes; kIntervalMs is the same second, used by TStatusFiles
// to skip writes.
constexpr auto kInterval = std::chrono::seconds(1);
constexpr std::int64_t kIntervalMs = 1000;

std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The first link open is not a reconnect, so 3 opens count as 2. Zero opens give 0 instead of
// wrapping the unsigned value.
std::uint64_t Reconnects(const TWorkerSnapshot& Worker) {
  return Worker.LinkOpens > 0 ? Worker.LinkOpens - 1 : 0;
}

std::size_t FilesWaiting(const std::string& Folder) {
  // With no watched folder the count is 0 and no directory is listed.
  if (Folder.empty()) return 0;
  std::size_t count = 0;
  // Only regular entries matching the command pattern count; a directory named like "x.txt" is
  // skipped.
  for (const platform::TDirEntry& entry : platform::ListEntries(Folder, "*.txt"))
    count += entry.IsFile ? 1 : 0;
  return count;
}

// A label value of the text format: backslash, quote and line break escaped.
std::string LabelValue(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // A quote or backslash gets a backslash in front. For example, a"b becomes a\"b.
    if (c == '\\' || c == '"') out += '\\';
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out;
}

void Metric(std::string& out, const char* name, const char* type, const char* help) {
  // Every metric gets its HELP and TYPE lines just before its first sample line.
  out += Format("# HELP %s %s\n# TYPE %s %s\n", name, help, name, type);
}

}  // namespace

TBridgeStatus CollectStatus(TManager& Worker, const std::string& ProgramFolder) {
  TBridgeStatus status;
  status.Worker = Worker.Stats().Snapshot();
  // The first matching case wins. An ended worker is "failed" even if it never started, and
  // "paused" is possible only for a started worker that has not ended.
  status.State = status.Worker.Ended      ? "failed"
                 : !status.Worker.Started ? "starting"
                 : Worker.SuspendWork()   ? "paused"
                                          : "running";
  status.ProgramFolder = ProgramFolder;
  status.WatchedFolder = Worker.ReceiptsDir();
  status.FilesWaiting = FilesWaiting(Worker.ReceiptsDir());
  status.UpdatedUnix = UnixNow();
  return status;
}

std::string StatusJson(const TBridgeStatus& Status) {
  const TWorkerSnapshot& w = Status.Worker;
  nlohmann::ordered_json json;
  json["version"] = kVersion;
  json["state"] = Status.State;
  json["updated"] = Status.UpdatedUnix;
  json["program_folder"] = Status.ProgramFolder;
  json["watched_folder"] = Status.WatchedFolder;
  // Null means the register's reachability, or its status word, has not been learned yet; false or
  // 0 would claim a known value.
  json["register_reachable"] = w.RegisterKnown ? nlohmann::json(w.RegisterReachable) : nullptr;
  json["last_status_word"] = w.HaveStatus ? nlohmann::json(w.LastStatus) : nullptr;
  // Before any file has been handled, last_file is null rather than an object with empty fields.
  json["last_file"] =
      w.LastFile.empty() ? nlohmann::ordered_json(nullptr)
                         : nlohmann::ordered_json{{"name", w.LastFile}, {"outcome", w.LastOutcome}};
  json["files_waiting"] = Status.FilesWaiting;
  json["answers"] = {{"Ans", w.Answers}, {"ERR1", w.Err1}, {"ERR2", w.Err2}};
  json["failures"] = w.Failures;
  json["timeouts"] = w.TimeOuts;
  json["reconnects"] = Reconnects(w);
  json["last_error"] = w.LastError;
  // Invalid UTF-8 in a file or error name must not stop the status.
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string StatusMetrics(const TBridgeStatus& Status) {
  const TWorkerSnapshot& w = Status.Worker;
  // Only running and paused count as up; starting, failed and stopped give 0.
  const bool up = Status.State == "running" || Status.State == "paused";
  std::string out;
  Metric(out, "danvore_up", "gauge", "1 while the bridge runs and its worker works.");
  out += Format("danvore_up %d\n", up ? 1 : 0);
  Metric(out, "danvore_info", "gauge", "The bridge's version and state.");
  out +=
      Format("danvore_info{version=\"%s\",state=\"%s\"} 1\n", kVersion, LabelValue(Status.State));
  Metric(out, "danvore_register_reachable", "gauge",
         "1 when the register answered the last status query, 0 when it did not.");
  // An unknown reachability is written as 0 here, because the text format has no null.
  out += Format("danvore_register_reachable %d\n", w.RegisterKnown && w.RegisterReachable ? 1 : 0);
  Metric(out, "danvore_last_status_word", "gauge", "The register's last status word.");
  out += Format("danvore_last_status_word %d\n", w.LastStatus);
  Metric(out, "danvore_files_waiting", "gauge", "Command files in the watched folder.");
  out += Format("danvore_files_waiting %u\n", static_cast<unsigned>(Status.FilesWaiting));
  Metric(out, "danvore_answers_total", "counter", "Answer and error files written, by kind.");
  out += Format("danvore_answers_total{kind=\"Ans\"} %llu\n",
                static_cast<unsigned long long>(w.Answers));
  out += Format("danvore_answers_total{kind=\"ERR1\"} %llu\n",
                static_cast<unsigned long long>(w.Err1));
  out += Format("danvore_answers_total{kind=\"ERR2\"} %llu\n",
                static_cast<unsigned long long>(w.Err2));
  const struct {
    const char* Name;
    const char* Help;
    std::uint64_t Value;
  } counters[] = {
      {"danvore_failures_total", "Passes that left a command file for a retry.", w.Failures},
      {"danvore_timeouts_total", "Command files the register did not answer in time.", w.TimeOuts},
      {"danvore_reconnects_total", "Times the link to the register was opened again.",
       Reconnects(w)},
  };
  // Each counter gets its HELP/TYPE lines followed by one unlabelled sample.
  for (const auto& counter : counters) {
    Metric(out, counter.Name, "counter", counter.Help);
    out += Format("%s %llu\n", counter.Name, static_cast<unsigned long long>(counter.Value));
  }
  Metric(out, "danvore_status_updated_seconds", "gauge", "When the bridge wrote this file.");
  out +=
      Format("danvore_status_updated_seconds %lld\n", static_cast<long long>(Status.UpdatedUnix));
  return out;
}

// The trailing delimiter lets Write append a file name directly. Without a clock, the platform's
// monotonic milliseconds are used.
TStatusFiles::TStatusFiles(std::string Folder, TClock Clock)
    : FFolder(platform::IncludeTrailingPathDelimiter(Folder)),
      FClock(Clock ? std::move(Clock) : TClock(platform::MonotonicMs)) {}

bool TStatusFiles::Write(const TBridgeStatus& Status, bool Force) {
  const std::int64_t now = FClock();
  // The first call always writes, because FLastMs is empty. For example, with the last write at
  // 5000 and now 5600, 600 < 1000, so nothing is written.
  if (!Force && FLastMs && now - *FLastMs < kIntervalMs) return false;
  // The time is noted before writing, so a failed write is not retried within the same second
  // either.
  FLastMs = now;
  // Both files are attempted even when the first write fails; the result is true only if both
  // succeeded.
  const bool json = platform::WriteFileAtomic(FFolder + kStatusFileName, StatusJson(Status));
  const bool metrics = platform::WriteFileAtomic(FFolder + kMetricsFileName, StatusMetrics(Status));
  return json && metrics;
}

TStatusReporter::TStatusReporter(TManager& Worker, const std::string& ProgramFolder)
    : FWorker(Worker), FProgramFolder(ProgramFolder), FFiles(ProgramFolder) {
  // The thread starts in the body, after every member (FThread is declared last) has been built.
  FThread = std::thread([this] { Run(); });
}

TStatusReporter::~TStatusReporter() {
  Stop();
}

void TStatusReporter::Run() {
  // The lock is dropped while collecting and writing, so Stop can set FStop without waiting on the
  // disk.
  std::unique_lock<std::mutex> lock(FLock);
  while (!FStop) {
    lock.unlock();
    TBridgeStatus status = CollectStatus(FWorker, FProgramFolder);
    FFiles.Write(status);
    lock.lock();
    FLast = std::move(status);
    // The predicate makes a Stop before or during the wait end it at once, instead of after a full
    // second.
    FWake.wait_for(lock, kInterval, [this] { return FStop; });
  }
}

void TStatusReporter::Stop() {
  // A second call, such as the destructor's after an explicit Stop, returns here.
  if (!FThread.joinable()) return;
  {
    // FStop is set under the lock, so the notify cannot slip in between Run's check and its wait.
    std::lock_guard<std::mutex> lock(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
  // The counters as the worker leaves them.
  FLast = CollectStatus(FWorker, FProgramFolder);
}

void TStatusReporter::WriteFinal(const std::string& State) {
  Stop();
  FLast.State = State;
  FLast.UpdatedUnix = UnixNow();
  // Forced, because the thread's last write may be less than a second old.
  FFiles.Write(FLast, true);
}

}  // namespace danvore
