/*
 * Implements the fs.h calls on Windows with the wide-character API, converting each UTF-8 path
 * with Utf8ToWide and each result back with WideToUtf8. Both '\' and '/' count as separators, but
 * joined paths use '\'. File times are FILETIME counts of 100-nanosecond ticks, turned into
 * seconds for TDirEntry.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/file_handle_win32.h"
#include "platform/fs.h"
#include "platform/syserror.h"
#include "platform/utf_win32.h"

namespace danvore::platform {

namespace {

// An empty path is rejected up front, so both existence checks are false for it.
DWORD Attributes(const std::string& path) {
  if (path.empty()) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(Utf8ToWide(path).c_str());
}

std::string StripTrailingSeparators(std::string path) {
  while (path.size() > 1 && IsPathSeparator(path.back()))
    path.pop_back();
  return path;
}

// Keeps the trailing separator: "C:\a\b" gives "C:\a\"; a name without a separator gives an empty
// string.
std::string ParentOf(const std::string& path) {
  const std::size_t pos = path.find_last_of("\\/");
  if (pos == std::string::npos) return std::string();
  return path.substr(0, pos + 1);
}

std::uint64_t FileTimeTicks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

double SecondsSince(const FILETIME& then) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const double ticks =
      static_cast<double>(FileTimeTicks(now)) - static_cast<double>(FileTimeTicks(then));
  // 1e7 ticks make a second; the result is negative when then lies ahead.
  return ticks / 1e7;
}

}  // namespace

std::string ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    // A full buffer means GetModuleFileNameW truncated the path, so the buffer doubles from
    // MAX_PATH and the call repeats; only a shorter result is complete.
    if (n < buffer.size()) {
      buffer.resize(n);
      return WideToUtf8(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string AbsolutePath(const std::string& path) {
  const std::wstring wide = Utf8ToWide(path);
  // The first call asks for the size including the terminator; the second returns the length
  // without it, so written < n is the normal case and anything else falls back to path.
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (written == 0 || written >= n) return path;
  full.resize(written);
  return WideToUtf8(full);
}

char PathSeparator() {
  return '\\';
}

bool IsPathSeparator(char c) {
  return c == '\\' || c == '/';
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ForceDirectories(const std::string& path) {
  const std::string folder = StripTrailingSeparators(path);
  if (folder.empty()) return false;
  if (DirectoryExists(folder)) return true;
  // ParentOf keeps the trailing separator, which is stripped before recursing; an empty parent, as
  // for a bare relative name, ends the recursion.
  const std::string parent = StripTrailingSeparators(ParentOf(folder));
  if (!parent.empty() && parent != folder && !ForceDirectories(parent)) return false;
  if (CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr)) return true;
  // The error is restored so the caller sees CreateDirectoryW's failure.
  const DWORD error = GetLastError();
  if (DirectoryExists(folder)) return true;  // made by someone else meanwhile
  SetLastError(error);
  return false;
}

bool AppendToFile(const std::string& path, const std::string& bytes) {
  // FILE_APPEND_DATA alone makes every write go to the end; OPEN_ALWAYS creates a missing file;
  // others may read but not write meanwhile.
  THandle file(CreateFileW(Utf8ToWide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  if (!WriteAll(file.Get(), bytes)) return false;
  return file.Close();
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  // FILE_SHARE_DELETE lets another thread's WriteFileAtomic rename over the
  // file while it is read; this read keeps the old content.
  THandle file(CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  std::string content;
  char chunk[65536];
  for (;;) {
    DWORD n = 0;
    // A read of zero bytes marks the end of the file; bytes changes only on success.
    if (!ReadFile(file.Get(), chunk, sizeof chunk, &n, nullptr)) return false;
    if (n == 0) break;
    content.append(chunk, n);
  }
  bytes = std::move(content);
  return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
  // The process id and a per-process counter make the temporary name unique, e.g.
  // "data.json.tmp4120_7" on the eighth call in process 4120.
  static std::atomic<unsigned> counter{0};
  const std::wstring target = Utf8ToWide(path);
  const std::wstring temp = target + L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                            std::to_wstring(counter.fetch_add(1));
  // No sharing and CREATE_ALWAYS: nobody else opens the temporary file, and a leftover of the same
  // name is overwritten.
  THandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  // The data is flushed to disk before the move, and MOVEFILE_WRITE_THROUGH returns only once the
  // replacement itself is on disk.
  const bool written =
      WriteAll(file.Get(), bytes) && FlushFileBuffers(file.Get()) && file.Close() &&
      MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!written) {
    const DWORD error = GetLastError();
    file.Close();
    DeleteFileW(temp.c_str());
    SetLastError(error);
  }
  return written;
}

bool RemoveFile(const std::string& path) {
  return DeleteFileW(Utf8ToWide(path).c_str()) != 0;
}

std::vector<std::string> ListMatchingNames(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data{};
  // The basic information and large fetches: only the names are wanted.
  TFindHandle find(FindFirstFileExW(
      Utf8ToWide(IncludeTrailingPathDelimiter(folder) + pattern).c_str(), FindExInfoBasic, &data,
      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  // No match and an unreadable folder both give an empty list.
  if (!find.Valid()) return names;
  do {
    const std::string name = WideToUtf8(data.cFileName);
    // The search also matches 8.3 short names ("R1.txtx" for "*.txt"):
    // only an entry whose own name matches counts.
    if (name != "." && name != ".." && WildcardMatch(pattern, name)) names.push_back(name);
  } while (FindNextFileW(find.Get(), &data));
  return names;
}

std::optional<TDirEntry> EntryOf(const std::string& folder, const std::string& name) {
  TDirEntry entry;
  entry.Name = name;
  entry.Path = IncludeTrailingPathDelimiter(folder) + name;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Utf8ToWide(entry.Path).c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  // Only the folder attribute decides, so IsFile is true for anything that is not a folder.
  entry.IsFile = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  entry.SecondsSinceModified = SecondsSince(data.ftLastWriteTime);
  return entry;
}

TOpenCheck CheckReadable(const std::string& path, std::string& cause) {
  // Writing is not shared: the open fails while any program has the file
  // open for writing, which is how a file still being written shows.
  THandle file(CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Valid()) return ocReadable;
  const DWORD error = GetLastError();
  // Only a sharing or lock violation means another program holds the file; every other failure is
  // ocRefused with its text in cause.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return ocInUse;
  cause = SystemErrorText(static_cast<int>(error));
  return ocRefused;
}

}  // namespace danvore::platform
