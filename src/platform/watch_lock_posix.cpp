#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/file_handle_posix.h"
#include "platform/fs.h"
#include "platform/watch_lock.h"

namespace danvore::platform {

struct TWatchLock::Impl {
  explicit Impl(int fd) : Fd(fd) {}
  // Closing the descriptor releases the lock.
  TFd Fd;
};

namespace {

// Open file description locks belong to the descriptor, not the process: a
// second open of the file in this process cannot release them.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

bool LockWhole(int fd, short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  int rc = 0;
  do {
    rc = ::fcntl(fd, kSetLock, &whole);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool IsBusy(int error) {
  return error == EAGAIN || error == EACCES;
}

// A file in a shared folder may have been planted: a symbolic link is not
// followed, a FIFO does not block the open, only a regular file is taken.
int OpenLockFile(const std::string& path, int mode) {
  const int fd = ::open(path.c_str(), mode | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) return fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

TWatchLock::TWatchLock(std::unique_ptr<Impl> impl, TLockState state, std::string text)
    : FImpl(std::move(impl)), FState(state), FText(std::move(text)) {}

TWatchLock::TWatchLock(TWatchLock&&) noexcept = default;
TWatchLock& TWatchLock::operator=(TWatchLock&&) noexcept = default;
TWatchLock::~TWatchLock() = default;

TWatchLock TWatchLock::Take(const std::string& Folder, const std::string& Owner) {
  const std::string path = IncludeTrailingPathDelimiter(Folder) + kWatchLockName;
  const auto failed = [&path] {
    return TWatchLock(nullptr, TLockState::Failed, path + ": " + std::strerror(errno));
  };
  const auto busy = [&path] {
    std::string holder;
    ReadWholeFile(path, holder);
    return TWatchLock(nullptr, TLockState::Busy, holder);
  };
  int fd = OpenLockFile(path, O_RDWR | O_CREAT);
  if (fd < 0 && errno == EACCES) {
    // Another user's file: their bridge may hold it, which a read lock tells.
    fd = OpenLockFile(path, O_RDONLY);
    if (fd < 0) return failed();
    const TFd reader(fd);
    if (!LockWhole(reader.Get(), F_RDLCK) && IsBusy(errno)) return busy();
    errno = EACCES;
    return failed();
  }
  if (fd < 0) return failed();
  auto impl = std::make_unique<Impl>(fd);
  // Any user's bridge may take the folder once this one has stopped.
  ::fchmod(fd, 0666);
  if (!LockWhole(fd, F_WRLCK)) return IsBusy(errno) ? busy() : failed();
  if (::ftruncate(fd, 0) != 0 || !WriteAll(fd, Owner)) return failed();
  return TWatchLock(std::move(impl), TLockState::Acquired, std::string());
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

}  // namespace danvore::platform
