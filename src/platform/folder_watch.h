// Change notifications of one folder (not of its sub-folders): which files
// were completed (renamed into the folder, or closed by their writer), which
// are still being written, and a wait that ends when a file may have become
// complete. inotify on Linux, ReadDirectoryChangesW on Windows.
//
// Only what was seen since Start is known: a file that was there before, or
// whose changes were lost (the system's queue overflowed), is wsUnknown until
// it changes again. A lost folder (removed, moved away) ends the watch.
//
// Wake may be called from any thread; everything else from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace danvore::platform {

class TWatchedNames;

enum TWriteState : std::uint8_t {
  wsUnknown = 0,  // nothing seen since the watch started or since changes were lost
  wsWriting,      // created or changed, and not closed by its writer since
  wsComplete,     // renamed in, linked in, or closed after writing
};

class TFolderWatch {
 public:
  TFolderWatch();
  ~TFolderWatch();
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

  // Watches the files of `folder` whose names match the wildcard `pattern`
  // (as WildcardMatch, for example "*.txt") from now on, ending any earlier
  // watch; false when the system gives no notifications for it (missing
  // folder, no support, a limit reached). Forgets everything seen before.
  bool Start(const std::string& folder, const std::string& pattern);
  void Stop();
  // True from a successful Start until Stop or until the folder is lost.
  bool Watching() const;

  // Waits at most `milliseconds` until a change may have completed a file,
  // changes were lost, the folder was lost, or Wake was called; true then,
  // false when the time ran out. Changes read earlier by Refresh that may
  // have completed a file end the next Wait at once.
  bool Wait(int milliseconds);
  // Reads the changes that have come, without waiting.
  void Refresh();
  // Ends the Wait in progress, or the next one.
  void Wake();

  // What the changes read so far say of the file `name` of the folder.
  // Windows has no close event: a file changed there counts as complete
  // once it can be opened without sharing writing.
  TWriteState StateOf(const std::string& name);

 private:
  struct Impl;
  TWatchedNames& Names();
  // The system's wait: at most `milliseconds` for a wake-up or a change;
  // true when woken, or when files in writing are due to be tried again.
  bool WaitForSignal(std::int64_t milliseconds);

  std::unique_ptr<Impl> impl_;
};

}  // namespace danvore::platform
