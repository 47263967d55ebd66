#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/file_handle_win32.h"
#include "platform/folder_watch.h"
#include "platform/folder_watch_names.h"
#include "platform/fs.h"
#include "platform/utf_win32.h"

namespace danvore::platform {

namespace {

constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                                FILE_NOTIFY_CHANGE_SECURITY;
// The most a network share passes in one notification.
constexpr DWORD kBufferBytes = 64 * 1024;
// No event tells when a writer closes its file: while one is being written,
// a wait ends this often so that it can be tried again.
constexpr int kProbeMs = 250;

}  // namespace

struct TFolderWatch::Impl {
  THandle WakeEvent{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  THandle ReadEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::unique_ptr<THandle> Folder;
  OVERLAPPED Overlapped{};
  std::vector<DWORD> Buffer = std::vector<DWORD>(kBufferBytes / sizeof(DWORD));
  TWatchedNames Names;

  bool Issue();
  bool Collect();
  void Apply(const FILE_NOTIFY_INFORMATION& info);
  void Close();
  void Lose() {
    Close();
    Names.Mark();
  }
};

bool TFolderWatch::Impl::Issue() {
  ResetEvent(ReadEvent.Get());
  Overlapped = OVERLAPPED{};
  Overlapped.hEvent = ReadEvent.Get();
  return ReadDirectoryChangesW(Folder->Get(), Buffer.data(), kBufferBytes, FALSE, kNotifyFilter,
                               nullptr, &Overlapped, nullptr) != 0;
}

// Takes the changes of a finished read and starts the next; false when
// none had finished.
bool TFolderWatch::Impl::Collect() {
  if (!Folder) return false;
  DWORD got = 0;
  if (!GetOverlappedResult(Folder->Get(), &Overlapped, &got, FALSE)) {
    const DWORD error = GetLastError();
    if (error == ERROR_IO_INCOMPLETE) return false;
    if (error != ERROR_NOTIFY_ENUM_DIR) {
      // The folder was removed, or the share went away.
      Lose();
      return false;
    }
    got = 0;
  }
  // Changes were lost: the system's buffer ran over.
  if (got == 0) Names.Lost();
  for (DWORD at = 0; got > 0;) {
    const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(
        reinterpret_cast<const char*>(Buffer.data()) + at);
    Apply(*info);
    if (info->NextEntryOffset == 0) break;
    at += info->NextEntryOffset;
  }
  if (!Issue()) Lose();
  return true;
}

void TFolderWatch::Impl::Apply(const FILE_NOTIFY_INFORMATION& info) {
  const std::string name =
      WideToUtf8(std::wstring(info.FileName, info.FileNameLength / sizeof(WCHAR)));
  if (!Names.Follows(name)) return;
  switch (info.Action) {
    case FILE_ACTION_RENAMED_NEW_NAME:
      Names.Set(name, wsComplete);
      break;
    case FILE_ACTION_ADDED:
    case FILE_ACTION_MODIFIED:
      // Also a file moved in from another folder: StateOf finds out.
      Names.Set(name, wsWriting);
      Names.Mark();
      break;
    default:
      Names.Forget(name);
      break;
  }
}

void TFolderWatch::Impl::Close() {
  if (Folder) {
    // The read in flight writes into Buffer until it is cancelled.
    CancelIoEx(Folder->Get(), &Overlapped);
    DWORD got = 0;
    GetOverlappedResult(Folder->Get(), &Overlapped, &got, TRUE);
    Folder.reset();
  }
  Names.Reset();
}

TFolderWatch::TFolderWatch() : impl_(std::make_unique<Impl>()) {}

TFolderWatch::~TFolderWatch() {
  Stop();
}

bool TFolderWatch::Start(const std::string& folder, const std::string& pattern) {
  Stop();
  if (!impl_->WakeEvent.Valid() || !impl_->ReadEvent.Valid()) return false;
  impl_->Folder = std::make_unique<THandle>(
      CreateFileW(Utf8ToWide(folder).c_str(), FILE_LIST_DIRECTORY,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  impl_->Names.Follow(folder, pattern);
  if (!impl_->Folder->Valid() || !impl_->Issue()) {
    // A folder that gives no notifications (some network shares).
    impl_->Folder.reset();
    return false;
  }
  return true;
}

void TFolderWatch::Stop() {
  impl_->Close();
}

bool TFolderWatch::Watching() const {
  return impl_->Folder != nullptr;
}

TWatchedNames& TFolderWatch::Names() {
  return impl_->Names;
}

bool TFolderWatch::WaitForSignal(std::int64_t milliseconds) {
  const bool probe = impl_->Names.AnyWriting();
  const HANDLE handles[2] = {impl_->WakeEvent.Get(), impl_->ReadEvent.Get()};
  const DWORD slice =
      static_cast<DWORD>(probe ? std::min<std::int64_t>(milliseconds, kProbeMs) : milliseconds);
  const DWORD ready = WaitForMultipleObjects(impl_->Folder ? 2 : 1, handles, FALSE, slice);
  if (ready == WAIT_OBJECT_0 + 1) return false;
  if (ready == WAIT_TIMEOUT) return probe;
  if (ready == WAIT_OBJECT_0) return true;
  // A wait that cannot wait would spin: the owner falls back to its own.
  impl_->Lose();
  return true;
}

void TFolderWatch::Refresh() {
  while (impl_->Collect()) {
  }
}

void TFolderWatch::Wake() {
  SetEvent(impl_->WakeEvent.Get());
}

TWriteState TFolderWatch::StateOf(const std::string& name) {
  const TWriteState state = impl_->Names.Get(name);
  if (state != wsWriting) return state;
  // Changed, and no close event to tell: whole once no program writes it.
  std::string cause;
  switch (CheckReadable(impl_->Names.PathOf(name), cause)) {
    case ocReadable:
      impl_->Names.Set(name, wsComplete);
      return wsComplete;
    case ocInUse:
      return wsWriting;
    case ocRefused:
      break;
  }
  // Left to the age rule and to the read check, which says why.
  impl_->Names.Forget(name);
  return wsUnknown;
}

}  // namespace danvore::platform
