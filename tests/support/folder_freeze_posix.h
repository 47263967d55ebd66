// A folder in which nothing can be created or deleted for a while, also for
// root: POSIX tests of folders the bridge cannot write.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace danvore::test {

// No file of the folder can be deleted (nor created) while it lives: write
// permission taken away, or, for root whom permissions do not stop, the
// folder made immutable. Held() is false where neither works.
class TFolderFreeze {
 public:
  explicit TFolderFreeze(std::string folder) : FFolder(std::move(folder)) { FHeld = Set(true); }
  ~TFolderFreeze() { Release(); }
  TFolderFreeze(const TFolderFreeze&) = delete;
  TFolderFreeze& operator=(const TFolderFreeze&) = delete;

  bool Held() const { return FHeld; }
  void Release() {
    if (FHeld) Set(false);
    FHeld = false;
  }

 private:
  bool Set(bool frozen) {
    if (::geteuid() != 0) return ::chmod(FFolder.c_str(), frozen ? 0555 : 0755) == 0;
    const int fd = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = frozen ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::string FFolder;
  bool FHeld = false;
};

}  // namespace danvore::test
