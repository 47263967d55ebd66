// The lock of a watched folder: one bridge works a folder, whatever its
// program folder, user or machine. The lock file ".danvore-watch.lock" lives
// in the watched folder itself (never matched by *.txt), is held with an
// exclusive lock while the bridge runs, and tells who holds it.
#pragma once

#include <memory>
#include <string>

#include "platform/instance_lock.h"

namespace danvore::platform {

inline constexpr const char* kWatchLockName = ".danvore-watch.lock";

class TWatchLock {
 public:
  // Takes the lock of Folder and writes Owner into the file. POSIX: an open
  // file description lock (fcntl), which NFS and SMB mounts carry to the
  // server; the file is never a symbolic link or a FIFO. Windows: the file
  // held open without write or delete sharing.
  static TWatchLock Take(const std::string& Folder, const std::string& Owner);

  TWatchLock(TWatchLock&&) noexcept;
  TWatchLock& operator=(TWatchLock&&) noexcept;
  // Releases the lock when held; the file stays.
  ~TWatchLock();

  TLockState State() const { return FState; }
  bool Acquired() const { return FState == TLockState::Acquired; }
  // Busy: what the holder wrote into the file. Failed: the system's text.
  const std::string& Text() const { return FText; }

  struct Impl;

 private:
  TWatchLock(std::unique_ptr<Impl> impl, TLockState state, std::string text);

  std::unique_ptr<Impl> FImpl;
  TLockState FState;
  std::string FText;
};

// The name of this computer.
std::string HostName();

}  // namespace danvore::platform
