// File system operations the bridge needs. Paths are UTF-8 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace danvore::platform {

// Full path of the running executable.
std::string ExecutablePath();

// The path made absolute against the current folder ("." and ".." taken
// out on Windows); unchanged when it is absolute already or cannot be made.
std::string AbsolutePath(const std::string& path);

// The platform's path separator ('\\' on Windows, '/' elsewhere).
char PathSeparator();
bool IsPathSeparator(char c);
std::string IncludeTrailingPathDelimiter(const std::string& path);

// Creates the folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
bool DirectoryExists(const std::string& path);
// True for an existing regular file (not a folder).
bool FileExists(const std::string& path);

// Appends bytes to the file, creating it when missing; one open/write/close.
bool AppendToFile(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Writes a temporary file beside `path`, flushes it to the disk and renames it
// over `path`, so readers see the old content or the new one, never a part.
bool WriteFileAtomic(const std::string& path, const std::string& bytes);
bool RemoveFile(const std::string& path);

struct TDirEntry {
  std::string Name;  // file name only
  std::string Path;  // folder + separator + name
  bool IsFile = false;
  double SecondsSinceModified = 0;
};

// "*" and "?" wildcards over the long name, ASCII letters compared without
// regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The names of the folder's entries that match the wildcard pattern (for
// example "*.txt"), in the order the system lists them: without regard to
// case, as on Windows, and on Windows the long name only; never "." or "..".
// Empty when the folder cannot be read. Reads the names only, so listing a
// folder of 10,000 files stays cheap.
std::vector<std::string> ListMatchingNames(const std::string& folder, const std::string& pattern);

// The details of one entry of the folder; nothing when it is gone.
std::optional<TDirEntry> EntryOf(const std::string& folder, const std::string& name);

enum TOpenCheck : std::uint8_t {
  ocReadable = 0,  // opened for reading, and no other program writes it
  ocInUse,         // another program holds it in a way that keeps readers out (Windows sharing)
  ocRefused,       // the system refuses to open it (rights, a broken link ...)
};

// Tries to open the file for reading and closes it again. On Windows the
// open refuses to share writing, so ocReadable there also says that no
// program has the file open for writing. `cause`: the system's text for
// ocRefused.
TOpenCheck CheckReadable(const std::string& path, std::string& cause);

// Every entry that matches the pattern, as ListMatchingNames matches it;
// empty when the folder cannot be read.
std::vector<TDirEntry> ListEntries(const std::string& folder, const std::string& pattern);

// Whether a file can be created in the folder: a probe file
// ".danvore-write-check" is created and removed again. False, with the
// system's text in `error`, when it cannot.
bool FolderWritable(const std::string& folder, std::string& error);

}  // namespace danvore::platform
