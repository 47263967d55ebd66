// The worker's life: creation, the thread, the wake-up event, the link lock.
#include "manager/manager.h"

#include <chrono>
#include <limits>
#include <type_traits>

#include "core/config.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace danvore {

namespace {

constexpr int kLockRetryMs = 10;

// The link refuses a connection kind it does not know when it opens; a
// ConnKind that TConnMode cannot hold must not wrap round to a known one.
TConnMode ConnModeOf(std::int32_t ConnKind) {
  constexpr std::int32_t kLargest = std::numeric_limits<std::underlying_type_t<TConnMode>>::max();
  return static_cast<TConnMode>(ConnKind >= 0 && ConnKind <= kLargest ? ConnKind : kLargest);
}

}  // namespace

TManager::TManager()
    : FInEncoding(MakeTextEncoding(0)),
      FOutEncoding(MakeTextEncoding(0)),
      FPacker(std::make_unique<TPacker>()),
      FLink(std::make_unique<THecrLink>()),
      FWatch(std::make_unique<platform::TFolderWatch>()) {
  const TIniConfig& config = GetConfig();
  FLink->ConnParams.Mode = ConnModeOf(config.ConnKind);
  FLink->ConnParams.Host = config.Host;
  FLink->ConnParams.Port = config.Port;
}

TManager::~TManager() {
  if (FThread.joinable()) {
    Terminate();
    WaitFor();
  }
  FhTerminate.Set();
  FLink.reset();
  FPacker.reset();
  FInEncoding.reset();
  FOutEncoding.reset();
}

void TManager::Start() {
  if (!FThread.joinable()) FThread = std::thread([this] { Execute(); });
}

void TManager::Terminate() {
  // The flag first: whoever the signal wakes then finds it set.
  FTerminated = true;
  FhTerminate.Set();
  FWatch->Wake();
}

void TManager::WaitFor() {
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

bool TManager::WaitTerminate(int Milliseconds) {
  FStats.LoopTurned();
  if (FTerminated) return true;
  const bool signalled = FhTerminate.WaitFor(Milliseconds);
  // The event wakes one waiter; hand the wake-up on to any other one.
  if (signalled && FTerminated) FhTerminate.Set();
  return signalled;
}

void TManager::SetAnswerDir(const std::string& Value) {
  FAnswerDir = platform::IncludeTrailingPathDelimiter(Value);
  platform::ForceDirectories(FAnswerDir);
}

bool TManager::Lock(int WaitMs) {
  FSuspendWork = true;
  const std::int64_t start = platform::MonotonicMs();
  for (;;) {
    int expected = 0;
    if (FLocker.compare_exchange_strong(expected, 1)) return true;
    if (platform::MonotonicMs() - start >= WaitMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMs));
  }
  FSuspendWork = false;
  return false;
}

void TManager::UnLock() {
  FSuspendWork = false;
  int expected = 1;
  FLocker.compare_exchange_strong(expected, 0);
}

}  // namespace danvore
