// When the worker looks at the command folder, and which of its files it may
// take: the folder's change notifications, the age rule where they say
// nothing, and the files passed over.
#include <cmath>

#include "core/format.h"
#include "core/logger.h"
#include "manager/command_file.h"
#include "manager/manager.h"
#include "manager/worker_shared.h"

namespace danvore {

using worker::kCommandPattern;

bool TManager::WaitForFolder(int Milliseconds) {
  if (!WatchReady()) return WaitTerminate(Milliseconds);
  // A quiet folder is a turn of the loop too: the service's watchdog is fed
  // from it.
  FStats.LoopTurned();
  // Terminate wakes this wait as well as the wake-up event.
  FWatch->Wait(Milliseconds);
  return FTerminated;
}

bool TManager::WatchReady() {
  if (!WatchFolder || IsBlankLine(FReceiptsDir)) return false;
  if (FWatch->Watching() && FWatchedDir == FReceiptsDir) return true;
  const bool watching = FWatch->Start(FReceiptsDir, kCommandPattern);
  FWatchedDir = watching ? FReceiptsDir : std::string();
  // Said when it changes, not at every pass.
  if (FWatchLogged != static_cast<int>(watching)) {
    if (watching)
      WriteLog(Format("Watching the folder \"%s\" for command files", FReceiptsDir), llInfor);
    else
      WriteLog(Format("The folder \"%s\" gives no change notifications: it is searched every %d ms",
                      FReceiptsDir, PassWaitMs),
               llWarning);
    FWatchLogged = static_cast<int>(watching);
  }
  return watching;
}

platform::TFolderWatch* TManager::WatchOf(const std::string& Folder) {
  return WatchFolder && FWatch->Watching() && FWatchedDir == Folder ? FWatch.get() : nullptr;
}

std::string TManager::PickableFile(const std::string& Folder, const std::string& Name,
                                   platform::TFolderWatch* Watch) {
  const std::optional<platform::TDirEntry> entry = platform::EntryOf(Folder, Name);
  if (!entry || !entry->IsFile || !WrittenCompletely(*entry, Watch)) return std::string();
  if (KeptAfterOutcome(entry->Path) || !ReadableNow(entry->Path)) return std::string();
  return entry->Path;
}

bool TManager::WrittenCompletely(const platform::TDirEntry& Entry,
                                 platform::TFolderWatch* Watch) const {
  const platform::TWriteState state =
      Watch != nullptr ? Watch->StateOf(Entry.Name) : platform::wsUnknown;
  // Without a word from the notifications: a file changed within the last
  // moment may still be being written.
  if (state == platform::wsUnknown)
    return std::abs(Entry.SecondsSinceModified) >= MinFileAgeSeconds;
  return state == platform::wsComplete;
}

bool TManager::KeptAfterOutcome(const std::string& Path) {
  const auto ran = FRanFiles.find(Path);
  if (ran == FRanFiles.end() || !ran->second.Written) return false;
  if (!ran->second.Reported)
    AddLog(llError,
           Format("Skipped file \"%s\": it was answered but cannot be deleted (%s); the other "
                  "command files go on",
                  Path, ran->second.Error),
           true);
  ran->second.Reported = true;
  return true;
}

bool TManager::ReadableNow(const std::string& Path) {
  std::string cause;
  switch (platform::CheckReadable(Path, cause)) {
    case platform::ocReadable:
      FUnreadable.erase(Path);
      return true;
    case platform::ocInUse:
      // Still held by its writer: taken once it lets go.
      return false;
    case platform::ocRefused:
      break;
  }
  if (FUnreadable.emplace(Path, cause).second)
    AddLog(llError,
           Format("Skipped file \"%s\": it cannot be read (%s); the other command files go on",
                  Path, cause),
           true);
  return false;
}

}  // namespace danvore
