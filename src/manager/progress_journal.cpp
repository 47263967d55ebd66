/*
 * Keeps one progress entry per command file on the disk. Each entry is a series of sealed lines,
 * each carrying a 32-bit FNV-1a check. Open must be called first: it replays a matching entry into
 * a TFileProgress, or rewrites the entry when the content key differs or its tail is torn. The
 * record methods then append through Append, and a new entry's header waits in FPendingHeader
 * until the first record. Finish removes one entry and deactivates it if it was active;
 * RemoveOrphans sweeps the folder and never touches the active entry.
 */
#include "manager/progress_journal.h"

#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "core/format.h"
#include "platform/durable_store.h"
#include "platform/fs.h"
#include "platform/syserror.h"

namespace danvore {

namespace {

constexpr const char* kEntryExtension = ".progress";
constexpr const char* kHeaderWord = "DANVORE-PROGRESS 1";

// Standard 32-bit FNV-1a offset basis and prime; it serves as the check of each line.
std::uint32_t Fnv1a32(const std::string& Bytes) {
  std::uint32_t hash = 2166136261u;
  for (const unsigned char c : Bytes) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

// The 64-bit variant, used only by ContentKey to tell one file's bytes from another's.
std::uint64_t Fnv1a64(const std::string& Bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : Bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Fixed-width lower-case hex, the same on every platform's printf.
template <typename T>
std::string Hex(T Value) {
  // Two hex digits per byte of T, filled from the right one nibble at a time:
  // Hex<std::uint32_t>(0x1a) gives "0000001a".
  std::string text(sizeof(T) * 2, '0');
  for (std::size_t i = text.size(); i > 0; --i, Value >>= 4)
    text[i - 1] = "0123456789abcdef"[Value & 0xF];
  return text;
}

// Each record becomes payload, " #", eight hex check digits and a newline; ParseEntry relies on
// that exact width.
std::string Sealed(const std::string& Payload) {
  return Payload + " #" + Hex(Fnv1a32(Payload)) + "\n";
}

std::string HeaderPayload(const std::string& Name, const std::string& Key) {
  return std::string(kHeaderWord) + " " + Key + " " + Name;
}

// The payloads of the complete lines whose check holds, up to the first one
// that is cut short or damaged; Intact false when something followed them.
struct TEntryText {
  std::vector<std::string> Payloads;
  bool Intact = true;
};

TEntryText ParseEntry(const std::string& Text) {
  TEntryText entry;
  std::size_t pos = 0;
  while (pos < Text.size()) {
    const std::size_t end = Text.find('\n', pos);
    const std::size_t mark = end == std::string::npos ? end : Text.rfind(" #", end);
    // The check must end right at the newline, so " #" plus eight digits makes end - mark exactly
    // 10. A missing newline means the last append was cut short, and mark < pos means the " #"
    // found belongs to an earlier line.
    if (end == std::string::npos || mark == std::string::npos || mark < pos || end - mark != 10) {
      entry.Intact = false;
      return entry;
    }
    const std::string payload = Text.substr(pos, mark - pos);
    // A failed check stops the parse, so every line after a damaged one is dropped, not skipped.
    if (Text.compare(mark + 2, 8, Hex(Fnv1a32(payload))) != 0) {
      entry.Intact = false;
      return entry;
    }
    entry.Payloads.push_back(payload);
    pos = end + 1;
  }
  return entry;
}

// The command file name that an entry's header names; empty when the
// header is missing or damaged.
std::string HeaderName(const std::vector<std::string>& Payloads) {
  if (Payloads.empty()) return std::string();
  const std::string& header = Payloads.front();
  const std::string prefix = std::string(kHeaderWord) + " ";
  if (header.compare(0, prefix.size(), prefix) != 0) return std::string();
  // The key has two words: size and hash.
  std::size_t pos = prefix.size();
  // Steps over the size and hash words; the rest, spaces included, is the name. For example,
  // "DANVORE-PROGRESS 1 12 <hash> a b.txt" gives "a b.txt".
  for (int word = 0; word < 2 && pos != std::string::npos; ++word) {
    pos = header.find(' ', pos);
    if (pos != std::string::npos) ++pos;
  }
  return pos == std::string::npos ? std::string() : header.substr(pos);
}

// Settles the line in flight when a record gives it an outcome.
void Settle(TFileProgress& Progress, int Line) {
  // A record settles an in-flight line or a Z report only when it names that very line.
  if (Progress.InFlight == Line) Progress.InFlight = 0;
  if (Progress.ZReportSent == Line) Progress.ZReportSent = 0;
}

TFileProgress Replay(const std::vector<std::string>& Payloads) {
  TFileProgress progress;
  // Starts at 1 because payload 0 is the header.
  for (std::size_t i = 1; i < Payloads.size(); ++i) {
    const std::string& record = Payloads[i];
    // A record is a kind letter, a space and a positive line number. A malformed record ends the
    // replay, keeping what was read before it.
    if (record.size() < 3 || record[1] != ' ') break;
    char* end = nullptr;
    const long line = std::strtol(record.c_str() + 2, &end, 10);
    if (line <= 0 || line > INT_MAX) break;
    const int n = static_cast<int>(line);
    switch (record[0]) {
      case 'F':
        progress.InFlight = n;
        break;
      case 'D':
        Settle(progress, n);
        progress.DoneLines.insert(n);
        break;
      case 'B':
        Settle(progress, n);
        progress.Boundary = n;
        progress.ReceiptBegun = 0;
        progress.ReceiptShared = false;
        // Past a boundary, the lines recorded done before it no longer matter.
        progress.DoneLines.clear();
        break;
      case 'R':
        Settle(progress, n);
        break;
      case 'O':
        progress.ReceiptBegun = n;
        // Only exactly " 1" after the number marks a shared receipt; " 0" or anything else counts
        // as the file's own.
        progress.ReceiptShared = std::string(end) == " 1";
        break;
      case 'Z':
        progress.ZReportSent = n;
        break;
      default:
        return progress;
    }
  }
  return progress;
}

[[noreturn]] void ThrowWriteError(const std::string& Path) {
  throw std::runtime_error(
      Format("Cannot write file \"%s\". %s", Path, platform::LastSystemErrorText()));
}

}  // namespace

std::string ContentKey(const std::string& Bytes) {
  return std::to_string(Bytes.size()) + " " + Hex(Fnv1a64(Bytes));
}

TProgressJournal::TProgressJournal(std::string Folder)
    : FFolder(platform::IncludeTrailingPathDelimiter(Folder)) {}

std::string TProgressJournal::EntryPath(const std::string& Name) const {
  return FFolder + Name + kEntryExtension;
}

TFileProgress TProgressJournal::Open(const std::string& Name, const std::string& Key) {
  // Cleared first, so a throw below leaves no entry active.
  FEntryPath.clear();
  FPendingHeader.clear();
  const std::string path = EntryPath(Name);
  const std::string header = HeaderPayload(Name, Key);
  std::string text;
  // When the entry cannot be read, it starts fresh, and only its header is kept pending.
  if (!platform::ReadWholeFile(path, text)) {
    // Nothing recorded yet: the entry is made with its first record, so a
    // file that never needs one costs no write.
    FPendingHeader = Sealed(header);
    FEntryPath = path;
    return TFileProgress{};
  }
  const TEntryText entry = ParseEntry(text);
  // The entry matches only when its header names this file with the same size and hash; any other
  // entry's records are discarded.
  const bool same = !entry.Payloads.empty() && entry.Payloads.front() == header;
  if (!same || !entry.Intact) {
    // A fresh entry, or the intact part of a torn one: appends must not
    // continue a line cut short.
    std::string kept = Sealed(header);
    if (same)
      for (std::size_t i = 1; i < entry.Payloads.size(); ++i)
        kept += Sealed(entry.Payloads[i]);
    // The kept lines replace the file's whole text, so later appends start after a complete line.
    if (!platform::ForceDirectories(FFolder) || !platform::WriteFileAtomic(path, kept))
      ThrowWriteError(path);
  }
  FEntryPath = path;
  // Different content replays nothing, so the file counts as never worked on.
  return same ? Replay(entry.Payloads) : TFileProgress{};
}

void TProgressJournal::Append(char Kind, int Line, const std::string& Extra) {
  if (!Active()) return;
  const std::string record = Sealed(std::string(1, Kind) + " " + std::to_string(Line) + Extra);
  // The header and the first record go in one append, and only then may the folder need creating.
  if (!FPendingHeader.empty() && !platform::ForceDirectories(FFolder)) ThrowWriteError(FEntryPath);
  if (!platform::DurableAppend(FEntryPath, FPendingHeader + record)) ThrowWriteError(FEntryPath);
  // Cleared only after a successful append, so after a throw the next record still carries the
  // header.
  FPendingHeader.clear();
}

void TProgressJournal::InFlight(int Line) {
  Append('F', Line);
}

void TProgressJournal::Done(int Line) {
  Append('D', Line);
}

void TProgressJournal::Boundary(int Line) {
  Append('B', Line);
}

void TProgressJournal::Rerun(int Line) {
  Append('R', Line);
}

void TProgressJournal::ReceiptBegun(int Line, bool Shared) {
  Append('O', Line, Shared ? " 1" : " 0");
}

void TProgressJournal::ZReportSent(int Line) {
  Append('Z', Line);
}

bool TProgressJournal::Finish(const std::string& Name) {
  const std::string path = EntryPath(Name);
  if (path == FEntryPath) FEntryPath.clear();
  // A missing entry counts as finished.
  return !platform::FileExists(path) || platform::DurableRemove(path);
}

int TProgressJournal::RemoveOrphans(const std::string& CommandFolder) {
  if (!platform::DirectoryExists(CommandFolder)) return 0;
  const std::string commands = platform::IncludeTrailingPathDelimiter(CommandFolder);
  int removed = 0;
  for (const std::string& file : platform::ListFiles(FFolder)) {
    std::string text;
    const std::string path = FFolder + file;
    if (platform::ReadWholeFile(path, text)) {
      const std::string name = HeaderName(ParseEntry(text).Payloads);
      // An entry is kept only if its header names a file still in the command folder and its own
      // path is the one that name gives.
      if (!name.empty() && path == EntryPath(name) && platform::FileExists(commands + name))
        continue;
    }
    // The active entry is never removed, and failed removals are not counted.
    if (path != FEntryPath && platform::DurableRemove(path)) ++removed;
  }
  return removed;
}

}  // namespace danvore
