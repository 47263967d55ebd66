/*
 * Takes a folder's watch lock on Windows by opening the lock file with read sharing only, so while
 * the handle stays open no other process can open it for writing or delete it. Impl owns the
 * handle and closes it in its destructor, which releases the lock when the TWatchLock that holds
 * it goes away. A sharing or lock violation means another holder, and that holder's owner text is
 * read back from the file; any other open failure gives Failed with the system's text. HostName
 * reads the computer's name.
 */
#include <windows.h>

#include "platform/fs.h"
#include "platform/syserror.h"
#include "platform/utf_win32.h"
#include "platform/watch_lock.h"

namespace danvore::platform {

// Copies are deleted so that exactly one Impl closes the handle.
struct TWatchLock::Impl {
  explicit Impl(HANDLE file) : File(file) {}
  // Closing the last handle lets another bridge open the file for writing.
  ~Impl() { ::CloseHandle(File); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  HANDLE File;
};

TWatchLock::TWatchLock(std::unique_ptr<Impl> impl, TLockState state, std::string text)
    : FImpl(std::move(impl)), FState(state), FText(std::move(text)) {}

TWatchLock::TWatchLock(TWatchLock&&) noexcept = default;
TWatchLock& TWatchLock::operator=(TWatchLock&&) noexcept = default;
TWatchLock::~TWatchLock() = default;

TWatchLock TWatchLock::Take(const std::string& Folder, const std::string& Owner) {
  const std::string path = IncludeTrailingPathDelimiter(Folder) + kWatchLockName;
  // Readers may look at the owner; nobody else may write or delete it.
  HANDLE file =
      ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  // With OPEN_ALWAYS a missing file is created, so a failure here is not the file's absence.
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION)
      return TWatchLock(nullptr, TLockState::Failed,
                        path + ": " + SystemErrorText(static_cast<int>(error)));
    std::string holder;
    // The holder shares reading, so this read can get at its owner text while the holder still has
    // the file open.
    ReadWholeFile(path, holder);
    return TWatchLock(nullptr, TLockState::Busy, holder);
  }
  // Impl is made before the write, so on the failure return below it goes out of scope and the
  // handle is closed.
  auto impl = std::make_unique<Impl>(file);
  DWORD written = 0;
  // A freshly opened handle sits at offset 0, so SetEndOfFile cuts the earlier owner's text before
  // the new one is written; a short write counts as a failure.
  const bool stored =
      ::SetEndOfFile(file) &&
      ::WriteFile(file, Owner.data(), static_cast<DWORD>(Owner.size()), &written, nullptr) &&
      written == Owner.size();
  if (!stored) return TWatchLock(nullptr, TLockState::Failed, path + ": " + LastSystemErrorText());
  return TWatchLock(std::move(impl), TLockState::Acquired, std::string());
}

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  // On entry size is the buffer's length in characters; on return it is the count copied without
  // the terminating null, which sets the string's length.
  if (!::GetComputerNameW(name, &size)) return std::string();
  return WideToUtf8(std::wstring(name, size));
}

}  // namespace danvore::platform
