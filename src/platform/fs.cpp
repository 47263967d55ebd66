/*
 * File-system helpers shared by both platforms: wildcard matching, separator joining, entry
 * listing and a folder write probe, built on the per-platform calls.
 */
#include "platform/fs.h"

#include "platform/syserror.h"

namespace danvore::platform {

namespace {

char FoldCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Greedy match with one backtrack point: star is the last '*' seen and resume the name position
  // it currently absorbs up to; e.g. "*.txt" against "a.txt" first fails 'a' against '.', so the
  // star takes 'a' and matching goes on from n=1.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (path.empty() || IsPathSeparator(path.back())) return path;
  return path + PathSeparator();
}

std::vector<TDirEntry> ListEntries(const std::string& folder, const std::string& pattern) {
  std::vector<TDirEntry> entries;
  // Entries that vanish between listing and lookup are dropped.
  for (const std::string& name : ListMatchingNames(folder, pattern))
    if (auto entry = EntryOf(folder, name)) entries.push_back(*entry);
  return entries;
}

bool FolderWritable(const std::string& folder, std::string& error) {
  const std::string probe = IncludeTrailingPathDelimiter(folder) + ".danvore-write-check";
  if (!AppendToFile(probe, std::string())) {
    error = LastSystemErrorText();
    return false;
  }
  RemoveFile(probe);
  return true;
}

}  // namespace danvore::platform
