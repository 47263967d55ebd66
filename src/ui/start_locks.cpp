/*
 * Takes the start-up locks of the program. Take claims a named lock and a folder lock, refuses
 * when either is busy and no arguments were given, and otherwise waits up to FolderWaitMs for a
 * busy folder lock. It then claims the watched folder named in the saved configuration. A named
 * lock still busy afterwards is retried on FRetry's timer until acquired.
 */
#include "ui/start_locks.h"

#include <chrono>
#include <thread>

#include "core/config.h"
#include "core/program_dir.h"
#include "manager/bridge.h"
#include "ui/texts.h"
#include "ui/ui_hooks.h"

namespace danvore::ui {

using platform::TInstanceLock;
using platform::TLockState;

TLockClaims ProgramLockClaims() {
  TLockClaims claims;
  claims.Named = [] { return TInstanceLock::Named(kInstanceName); };
  claims.Folder = [] { return TInstanceLock::ForFolder(ProgramDir()); };
  // Reads the configuration afresh from its file to learn the watched folder; Take treats a
  // non-empty returned text as a refusal message.
  claims.Watch = [](std::optional<platform::TWatchLock>& Lock) {
    TIniConfig config(ConfigFilePath());
    config.ReadConfig();
    return ClaimWatchedFolder(config.SourceDataPath, ProgramDir(), Lock);
  };
  return claims;
}

bool RefuseStart(TLockState Named, TLockState Folder, int Argc) {
  // With arguments (Argc above 1) a busy lock does not refuse here; Argc 2 with the named lock
  // busy passes.
  return Argc <= 1 && (Named == TLockState::Busy || Folder == TLockState::Busy);
}

TStartLocks::TStartLocks(TLockClaims Claims) : FClaims(std::move(Claims)) {
  FRetry.setInterval(FClaims.RetryMs);
  QObject::connect(&FRetry, &QTimer::timeout, [this] { RetryNamed(); });
}

bool TStartLocks::Take(int Argc) {
  FNamed = FClaims.Named();
  FFolder = FClaims.Folder();
  const bool refused = RefuseStart(FNamed->State(), FFolder->State(), Argc) ||
                       (FFolder->State() == TLockState::Busy && !AwaitFolder());
  if (refused) {
    ReleaseNamed();
    ReleaseFolder();
    Hooks().ShowInfo(nullptr, QString::fromUtf8(kAlreadyRunning), QString::fromUtf8(kInfo));
    return false;
  }
  if (const std::string refusal = FClaims.Watch ? FClaims.Watch(FWatch) : std::string();
      !refusal.empty()) {
    ReleaseNamed();
    ReleaseFolder();
    Hooks().ShowInfo(nullptr, QString::fromStdString(refusal), QString::fromUtf8(kInfo));
    return false;
  }
  // A start with arguments may go on while the named lock is held elsewhere; RetryNamed keeps
  // trying for it.
  if (FNamed->State() == TLockState::Busy) RetryNamed();
  return true;
}

bool TStartLocks::AwaitFolder() {
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(FClaims.FolderWaitMs);
  // Reclaims the folder lock every RetryMs until it is free or the deadline passes, blocking the
  // calling thread meanwhile.
  while (FFolder->State() == TLockState::Busy) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(FClaims.RetryMs));
    FFolder = FClaims.Folder();
  }
  return true;
}

void TStartLocks::RetryNamed() {
  TInstanceLock retry = FClaims.Named();
  // On success the timer stops; otherwise it is started once and fires this again every RetryMs.
  if (retry.Acquired()) {
    FNamed = std::move(retry);
    FRetry.stop();
  } else if (!FRetry.isActive()) {
    FRetry.start();
  }
}

std::string TStartLocks::FolderError() const {
  // Gives error text only when the folder lock failed, not when it is busy or was never taken.
  return FFolder && FFolder->State() == TLockState::Failed ? FFolder->ErrorText() : std::string();
}

void TStartLocks::ReleaseNamed() {
  FRetry.stop();
  FNamed.reset();
}

void TStartLocks::ReleaseFolder() {
  FWatch.reset();
  FFolder.reset();
}

}  // namespace danvore::ui
