// The state of a running bridge for people and machines: "status.json" and
// the same counters in the Prometheus text format ("danvore.prom", for
// node_exporter's textfile collector), both in the program folder, written
// atomically and at most once a second.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "manager/worker_stats.h"

namespace danvore {

class TManager;

inline constexpr const char* kStatusFileName = "status.json";
inline constexpr const char* kMetricsFileName = "danvore.prom";

struct TBridgeStatus {
  // "starting", "running", "paused" (no watched folder), "failed" (the
  // worker ended on its own), "stopped".
  std::string State;
  std::string ProgramFolder;
  std::string WatchedFolder;
  std::size_t FilesWaiting = 0;
  TWorkerSnapshot Worker;
  std::int64_t UpdatedUnix = 0;  // seconds since 1970, UTC
};

// The status of the worker now, in the given state when it still runs.
TBridgeStatus CollectStatus(TManager& Worker, const std::string& ProgramFolder);

std::string StatusJson(const TBridgeStatus& Status);
std::string StatusMetrics(const TBridgeStatus& Status);

// Writes both files into a folder.
class TStatusFiles {
 public:
  using TClock = std::function<std::int64_t()>;  // milliseconds, monotonic
  explicit TStatusFiles(std::string Folder, TClock Clock = {});

  // Writes both files unless they were written less than a second ago;
  // Force writes anyway. True when they were written.
  bool Write(const TBridgeStatus& Status, bool Force = false);

 private:
  std::string FFolder;
  TClock FClock;
  std::optional<std::int64_t> FLastMs;
};

// Keeps the files of a worker up to date on a thread of its own, once a
// second, so that neither the worker nor the window waits for the disk.
class TStatusReporter {
 public:
  TStatusReporter(TManager& Worker, const std::string& ProgramFolder);
  // Stop, if not done.
  ~TStatusReporter();
  TStatusReporter(const TStatusReporter&) = delete;
  TStatusReporter& operator=(const TStatusReporter&) = delete;

  // Ends the thread and takes the worker's status a last time; the worker
  // is not touched afterwards. Call it while the worker still exists.
  void Stop();
  // Writes the last status seen in the final state (after Stop).
  void WriteFinal(const std::string& State);

 private:
  void Run();

  TManager& FWorker;
  std::string FProgramFolder;
  TStatusFiles FFiles;
  TBridgeStatus FLast;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;
  std::thread FThread;
};

}  // namespace danvore
