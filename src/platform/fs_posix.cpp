/*
 * Implements the fs.h calls on POSIX with plain system calls such as open, stat, readdir, mkstemp
 * and rename. Paths go to the system unchanged, and listings filter names through WildcardMatch so
 * case is ignored as on Windows.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/file_handle_posix.h"
#include "platform/fs.h"
#include "platform/syserror.h"

namespace danvore::platform {

namespace {

// A lone "/" is kept: "/a//" becomes "/a", and "/" stays "/".
std::string StripTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// The nanosecond difference may be negative and is added as a fraction: 100.2 s after 99.9 s gives
// 1 + (-0.7) = 0.3. The result is negative when then lies ahead.
double SecondsSince(const struct timespec& then) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec - then.tv_sec) +
         static_cast<double>(now.tv_nsec - then.tv_nsec) / 1e9;
}

}  // namespace

std::string ExecutablePath() {
  std::string buffer(256, '\0');
  for (;;) {
    // readlink writes no NUL and truncates silently, so a result filling the buffer may be cut;
    // the buffer then doubles (256, 512, ...) and the call repeats.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
  if (!current) return path;
  const std::string folder = current.get();
  // An empty path yields the current folder; "." and ".." are left in.
  return path.empty() ? folder : folder + (folder.back() == '/' ? "" : "/") + path;
}

char PathSeparator() {
  return '/';
}

bool IsPathSeparator(char c) {
  return c == '/';
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  const std::string folder = StripTrailingSeparators(path);
  if (folder.empty()) return false;
  if (DirectoryExists(folder)) return true;
  const std::string parent = ParentOf(folder);
  // Parents are made first, down from the first one that exists.
  if (parent != folder && !ForceDirectories(parent)) return false;
  if (::mkdir(folder.c_str(), 0777) == 0) return true;
  // errno is restored so a failing caller sees mkdir's error, not stat's.
  const int error = errno;
  if (DirectoryExists(folder)) return true;  // made by someone else meanwhile
  errno = error;
  return false;
}

bool AppendToFile(const std::string& path, const std::string& bytes) {
  TFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.Valid()) return false;
  if (!WriteAll(fd.Get(), bytes)) return false;
  return fd.Close();
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return false;
  std::string content;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
    // Interrupted reads are retried; bytes is assigned only after a full read, so on failure the
    // caller's buffer is untouched.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    content.append(chunk, static_cast<std::size_t>(n));
  }
  bytes = std::move(content);
  return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
  // mkstemp replaces the XXXXXX in place with unique characters.
  std::string temp = path + ".XXXXXX";
  TFd fd(::mkstemp(temp.data()));
  if (!fd.Valid()) return false;
  // mkstemp creates the file private; keep the mode of the file it replaces.
  struct stat st {};
  // A new file gets 0644; fchmod is not reduced by the umask.
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  // Each step runs only after the previous one succeeded, so the data is on disk before the rename
  // publishes it.
  const bool written = ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), bytes) &&
                       ::fsync(fd.Get()) == 0 && fd.Close() &&
                       ::rename(temp.c_str(), path.c_str()) == 0;
  if (!written) {
    const int error = errno;
    fd.Close();
    ::unlink(temp.c_str());
    errno = error;
    return false;
  }
  // The rename itself becomes durable only once the folder is flushed.
  SyncFolder(ParentOf(path));
  return true;
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

std::vector<std::string> ListMatchingNames(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return names;
  // Windows matches wildcards without regard to case; so does the bridge.
  while (const struct dirent* item = ::readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name != "." && name != ".." && WildcardMatch(pattern, name)) names.emplace_back(name);
  }
  return names;
}

std::optional<TDirEntry> EntryOf(const std::string& folder, const std::string& name) {
  TDirEntry entry;
  entry.Name = name;
  entry.Path = IncludeTrailingPathDelimiter(folder) + name;
  struct stat st {};
  // stat follows symbolic links; a broken link yields nullopt like a vanished entry.
  if (::stat(entry.Path.c_str(), &st) != 0) return std::nullopt;
  // Only regular files count; folders, devices and FIFOs give false.
  entry.IsFile = S_ISREG(st.st_mode);
  entry.SecondsSinceModified = SecondsSince(st.st_mtim);
  return entry;
}

TOpenCheck CheckReadable(const std::string& path, std::string& cause) {
  // Non-blocking, so that a FIFO put in the file's place cannot hold the worker.
  TFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  // Never yields ocInUse: POSIX has no sharing modes.
  if (fd.Valid()) return ocReadable;
  cause = LastSystemErrorText();
  return ocRefused;
}

}  // namespace danvore::platform
