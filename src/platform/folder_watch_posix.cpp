#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/file_handle_posix.h"
#include "platform/folder_watch.h"
#include "platform/folder_watch_names.h"

namespace danvore::platform {

namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO |
                                     IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR;
// Room for many events at once: one read empties a busy queue.
constexpr std::size_t kEventBuffer = 64 * 1024;

// A name that appears through link() or symlink() is whole at once; a new
// file made by open() has one link until someone links it elsewhere.
bool LinkedIn(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || st.st_nlink > 1);
}

}  // namespace

struct TFolderWatch::Impl {
  TFd WakeFd{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  std::unique_ptr<TFd> Notify;
  TWatchedNames Names;

  void Read();
  // False when the event says that the folder is gone.
  bool Apply(const struct inotify_event& event);
  void Close() {
    Notify.reset();
    Names.Reset();
  }
};

void TFolderWatch::Impl::Read() {
  alignas(struct inotify_event) char buffer[kEventBuffer];
  bool lost = false;
  while (Notify && !lost) {
    const ssize_t got = ::read(Notify->Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      lost = !Apply(*event) || lost;
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
  }
  if (!lost) return;
  Close();
  Names.Mark();
}

bool TFolderWatch::Impl::Apply(const struct inotify_event& event) {
  if ((event.mask & IN_Q_OVERFLOW) != 0) {
    Names.Lost();
    return true;
  }
  if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) return false;
  if (event.len == 0) return true;
  const std::string name = event.name;
  if (!Names.Follows(name)) return true;
  if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0 || (event.mask & IN_ISDIR) != 0) {
    Names.Forget(name);
  } else if ((event.mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) != 0) {
    Names.Set(name, wsComplete);
  } else if ((event.mask & IN_CREATE) != 0) {
    Names.Set(name, LinkedIn(Names.PathOf(name)) ? wsComplete : wsWriting);
  } else if ((event.mask & IN_MODIFY) != 0) {
    Names.Set(name, wsWriting);
  } else if ((event.mask & IN_ATTRIB) != 0) {
    // Rights may have changed: a file that could not be read may be now.
    Names.Mark();
  }
  return true;
}

TFolderWatch::TFolderWatch() : impl_(std::make_unique<Impl>()) {}

TFolderWatch::~TFolderWatch() = default;

bool TFolderWatch::Start(const std::string& folder, const std::string& pattern) {
  Stop();
  // Without its own wake-up a wait could not be ended: better no watch.
  if (!impl_->WakeFd.Valid()) return false;
  auto notify = std::make_unique<TFd>(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!notify->Valid() || ::inotify_add_watch(notify->Get(), folder.c_str(), kWatchMask) < 0)
    return false;
  impl_->Notify = std::move(notify);
  impl_->Names.Follow(folder, pattern);
  return true;
}

void TFolderWatch::Stop() {
  impl_->Close();
}

bool TFolderWatch::Watching() const {
  return impl_->Notify != nullptr;
}

TWatchedNames& TFolderWatch::Names() {
  return impl_->Names;
}

bool TFolderWatch::WaitForSignal(std::int64_t milliseconds) {
  struct pollfd waiters[2] = {{impl_->WakeFd.Get(), POLLIN, 0},
                              {impl_->Notify ? impl_->Notify->Get() : -1, POLLIN, 0}};
  const int ready = ::poll(waiters, 2, static_cast<int>(milliseconds));
  if (ready < 0 && errno != EINTR) {
    // A wait that cannot wait would spin: the owner falls back to its own.
    impl_->Close();
    impl_->Names.Mark();
    return true;
  }
  if (ready <= 0 || (waiters[0].revents & POLLIN) == 0) return false;
  std::uint64_t count = 0;
  // Resets the counter: the wake-up is taken.
  if (::read(impl_->WakeFd.Get(), &count, sizeof count) < 0) count = 0;
  return true;
}

void TFolderWatch::Refresh() {
  impl_->Read();
}

void TFolderWatch::Wake() {
  const std::uint64_t one = 1;
  // Fails only when the counter is full, and then a wake-up is waiting anyway.
  if (::write(impl_->WakeFd.Get(), &one, sizeof one) < 0) return;
}

TWriteState TFolderWatch::StateOf(const std::string& name) {
  return impl_->Names.Get(name);
}

}  // namespace danvore::platform
