/*
 * Starts programs on Windows without waiting for them: StartProgram builds a quoted command line
 * and runs CreateProcessW, RestartSelf starts a new copy of the running executable, and
 * ExitProcessNow ends the process at once.
 */
#include <windows.h>

#include <stdexcept>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/quote_win32.h"
#include "platform/syserror.h"
#include "platform/utf_win32.h"

namespace danvore::platform {

namespace {

// Closes the handle it owns when it goes out of scope; it cannot be copied.
class THandle {
 public:
  explicit THandle(HANDLE handle) : handle_(handle) {}
  ~THandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;

 private:
  HANDLE handle_;
};

}  // namespace

void StartProgram(const std::string& Program, const std::vector<std::string>& Args) {
  const std::wstring program = Utf8ToWide(Program);
  std::wstring commandLine = JoinCommandLine(Program, Args);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, hence the mutable buffer; the program path is
  // used as given, without a search.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info))
    throw std::runtime_error("Cannot start " + Program + ": " + LastSystemErrorText());
  THandle process(info.hProcess);
  THandle thread(info.hThread);
}

void RestartSelf(const std::string& Argument) {
  StartProgram(ExecutablePath(), {Argument});
}

void ExitProcessNow(int Code) {
  ExitProcess(static_cast<UINT>(Code));
}

}  // namespace danvore::platform
