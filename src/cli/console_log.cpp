/*
 * Copies the main window's log, GMainFormLog, to a stream. TConsoleLog remembers how many lines
 * had been added when it was made. At each Pump it prints the lines added since then, with a count
 * of those it can no longer show. TConsoleLogThread calls Pump every 200 ms on its own thread, and
 * once more when it is destroyed.
 */
#include "cli/console_log.h"

#include <chrono>
#include <vector>

#include "core/logger.h"

namespace danvore::cli {

TConsoleLog::TConsoleLog(std::FILE* Stream) : FStream(Stream) {
  GMainFormLog.Lock();
  FPrinted = GMainFormLog.Added() - static_cast<std::uint64_t>(GMainFormLog.Count());
  GMainFormLog.UnLock();
}

void TConsoleLog::Pump() {
  std::vector<std::string> lines;
  // TryLock lets Pump skip a round while the log is busy instead of waiting; the lines are taken
  // on the next call.
  if (!GMainFormLog.TryLock()) return;
  const bool changed = GMainFormLog.Flush(&lines);
  const std::uint64_t added = GMainFormLog.Added();
  GMainFormLog.UnLock();
  if (!changed || added <= FPrinted) return;
  const TFreshLines fresh = FreshLines(lines.size(), added, FPrinted);
  if (fresh.Missed > 0)
    std::fprintf(FStream, "... %llu lines not shown here, see the log folder\n",
                 static_cast<unsigned long long>(fresh.Missed));
  for (std::size_t i = fresh.First; i < lines.size(); ++i)
    std::fprintf(FStream, "%s\n", lines[i].c_str());
  std::fflush(FStream);
  FPrinted = added;
}

TConsoleLogThread::TConsoleLogThread(std::FILE* Stream) : FLog(Stream) {
  FThread = std::thread([this] {
    while (!FStop) {
      FLog.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    FLog.Pump();
  });
}

TConsoleLogThread::~TConsoleLogThread() {
  FStop = true;
  FThread.join();
}

}  // namespace danvore::cli
