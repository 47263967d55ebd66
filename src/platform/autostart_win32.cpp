#include <windows.h>

#include <stdexcept>

#include "platform/autostart.h"
#include "platform/quote_win32.h"
#include "platform/utf_win32.h"

namespace danvore::platform {

namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class TRegKey {
 public:
  TRegKey() = default;
  ~TRegKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  // Opens the Run key under Root for setting and deleting values, creating
  // it when missing.
  bool OpenRun(HKEY Root) {
    return RegCreateKeyExW(Root, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                           nullptr, &key_, nullptr) == ERROR_SUCCESS;
  }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::runtime_error Failure(const char* what, const char* where = "") {
  return std::runtime_error(std::string(what) + " '" + kAutoStartName + "'" + where);
}

bool ValueExists(HKEY Root, const std::wstring& Name) {
  return RegGetValueW(Root, kRunKey, Name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

bool DeleteValue(HKEY Root, const std::wstring& Name) {
  TRegKey key;
  if (!key.OpenRun(Root)) return false;
  const LSTATUS status = RegDeleteValueW(key.Get(), Name.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Earlier versions wrote the value for the whole machine, which takes
// administrator rights; it is removed whenever the rights allow. True when
// no such value is left.
bool RemoveMachineValue(const std::wstring& Name) {
  return !ValueExists(HKEY_LOCAL_MACHINE, Name) || DeleteValue(HKEY_LOCAL_MACHINE, Name);
}

}  // namespace

std::string AutoStartLocation() {
  return "HKEY_CURRENT_USER\\" + WideToUtf8(kRunKey) + "\\" + kAutoStartName;
}

void SetAutoStart(bool On, const std::string& ProgramPath) {
  const std::wstring name = Utf8ToWide(kAutoStartName);
  const bool machineValueGone = RemoveMachineValue(name);
  if (On) {
    // The machine's value still starts the program at every log-on (the
    // program no longer asks for elevation); a second one would start it
    // twice.
    if (!machineValueGone) return;
    // Quoted when it holds a blank: unquoted, Windows would try C:\Program
    // first for C:\Program Files\...
    const std::wstring value = QuoteArgument(Utf8ToWide(ProgramPath));
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    TRegKey key;
    if (!key.OpenRun(HKEY_CURRENT_USER) ||
        RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()), bytes) != ERROR_SUCCESS)
      throw Failure("Failed to set data for");
    return;
  }
  if (!DeleteValue(HKEY_CURRENT_USER, name)) throw Failure("Failed to delete");
  if (!machineValueGone)
    throw Failure("Failed to delete",
                  " of an earlier version under HKEY_LOCAL_MACHINE: apply once with administrator "
                  "rights, or delete it by hand");
}

}  // namespace danvore::platform
