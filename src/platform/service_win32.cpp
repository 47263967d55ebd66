/*
 * Installs, removes, starts, stops and queries a Windows service through the service control
 * manager, and runs this program as that service. On the manager side, handles are held in
 * TScHandle, each failing call's last error becomes an EService through LastFailure, and status is
 * polled every kPollMs against a monotonic deadline. On the service side, RunAsService hands a
 * TServiceRun to the dispatcher through GRun, and ServiceMain then registers OnControl and runs
 * the bridge as a child process tied to a kill-on-close job. The child sets its named Running
 * event to say it runs, and a stop control sets its named Stop event. A heartbeat thread advances
 * the pending reports until Main ends.
 */
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/quote_win32.h"
#include "platform/service.h"
#include "platform/signals_win32.h"
#include "platform/syserror.h"
#include "platform/utf_win32.h"

namespace danvore::platform {

namespace {

// ---- The manager's side: registering and driving the service.

struct TScClose {
  // Deleter for TScHandle, so every manager or service handle is closed on each exit path, throws
  // included.
  void operator()(SC_HANDLE Handle) const { ::CloseServiceHandle(Handle); }
};
using TScHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, TScClose>;

// Poll interval for WaitFor and StopAndWait; a wait can pass its deadline by about one interval
// plus one status query.
constexpr int kPollMs = 200;
// A minute after a failure (a crash, or an exit with an error) the manager
// starts the service again; the count of failures restarts after a day.
constexpr DWORD kRestartDelayMs = 60000;
// 24 * 60 * 60 = 86400: the manager counts the reset period in seconds, while the restart delay
// above is in milliseconds.
constexpr DWORD kFailureResetSeconds = 24 * 60 * 60;

// The failure of the manager's call just made, while trying to `Action`
// the service `Name`.
EService LastFailure(const std::string& Action, const std::string& Name) {
  // Read before any string is built, so the code examined is the one the failing manager call
  // left.
  const DWORD error = ::GetLastError();
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return EService(TServiceFailure::sfNotAdministrator,
                      "administrator rights are needed to " + Action + " the service " + Name +
                          " (open the command prompt with \"Run as administrator\")");
    // A name that clashes with another service's name or display name is also reported as already
    // installed.
    case ERROR_SERVICE_EXISTS:
    case ERROR_DUPLICATE_SERVICE_NAME:
      return EService(TServiceFailure::sfAlreadyInstalled,
                      "the service " + Name + " is already installed");
    case ERROR_SERVICE_DOES_NOT_EXIST:
      return EService(TServiceFailure::sfNotInstalled, "the service " + Name + " is not installed");
    // A deleted service stays marked for delete while handles to it remain open, so opening or
    // reinstalling it fails until they close.
    case ERROR_SERVICE_MARKED_FOR_DELETE:
      return EService(TServiceFailure::sfOther,
                      "the service " + Name +
                          " is being removed: close the Services window and every other "
                          "program that shows it, then try again");
    // Any other code keeps the action and name and adds the system's text for the error.
    default:
      return EService(TServiceFailure::sfOther, "cannot " + Action + " the service " + Name + ": " +
                                                    SystemErrorText(static_cast<int>(error)));
  }
}

TScHandle OpenManager(DWORD Access, const std::string& Action, const std::string& Name) {
  // Null machine and database names select the local manager's active database.
  TScHandle manager(::OpenSCManagerW(nullptr, nullptr, Access));
  if (!manager) throw LastFailure(Action, Name);
  return manager;
}

TScHandle OpenNamedService(DWORD Access, const std::string& Action, const std::string& Name) {
  // Connecting to the manager is enough to open a service; the rights that matter are asked for in
  // Access on the service handle itself.
  const TScHandle manager = OpenManager(SC_MANAGER_CONNECT, Action, Name);
  TScHandle service(::OpenServiceW(manager.get(), Utf8ToWide(Name).c_str(), Access));
  if (!service) throw LastFailure(Action, Name);
  return service;
}

SERVICE_STATUS_PROCESS Status(SC_HANDLE Service, const std::string& Name) {
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  // SC_STATUS_PROCESS_INFO fills a SERVICE_STATUS_PROCESS; the buffer is exactly that size, so
  // `needed` is never used.
  if (!::QueryServiceStatusEx(Service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                              sizeof status, &needed))
    throw LastFailure("query", Name);
  return status;
}

// Polls until Done(state) holds or the deadline passes; the last status.
template <typename TDone>
SERVICE_STATUS_PROCESS WaitFor(SC_HANDLE Service, const std::string& Name, std::int64_t Deadline,
                               TDone Done) {
  // The first query comes before any sleep, so a condition that already holds returns at once,
  // even with a deadline already past.
  SERVICE_STATUS_PROCESS status = Status(Service, Name);
  // Done is tested before the clock, so the caller must tell a time-out from the returned state,
  // not from the time.
  while (!Done(status.dwCurrentState) && MonotonicMs() < Deadline) {
    ::Sleep(kPollMs);
    status = Status(Service, Name);
  }
  return status;
}

std::string Seconds(int Ms) {
  // Rounds up to whole seconds: 1500 gives (1500 + 999) / 1000 = 2 s, 1000 gives 1 s, 0 gives 0 s.
  return std::to_string((Ms + 999) / 1000) + " s";
}

std::string ExitText(const SERVICE_STATUS_PROCESS& Status) {
  // Report sends the bridge's own code under ERROR_SERVICE_SPECIFIC_ERROR, so that number is shown
  // instead of the generic system text.
  if (Status.dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR)
    return "exit code " + std::to_string(Status.dwServiceSpecificExitCode);
  return SystemErrorText(static_cast<int>(Status.dwWin32ExitCode));
}

// Sends the stop and waits for the end; false when it was not running. A
// service that is starting takes no control yet: the stop waits for it.
bool StopAndWait(SC_HANDLE Service, const std::string& Name, int TimeoutMs) {
  // One deadline covers both phases: getting the stop accepted and waiting for the stopped state.
  const std::int64_t deadline = MonotonicMs() + TimeoutMs;
  SERVICE_STATUS ignored{};
  // The stop is retried while the service accepts no controls, which Report arranges for both
  // pending states.
  while (!::ControlService(Service, SERVICE_CONTROL_STOP, &ignored)) {
    // Not running at all: nothing was stopped, which the caller sees as false rather than an
    // error.
    if (::GetLastError() == ERROR_SERVICE_NOT_ACTIVE) return false;
    if (::GetLastError() != ERROR_SERVICE_CANNOT_ACCEPT_CTRL) throw LastFailure("stop", Name);
    const DWORD state = Status(Service, Name).dwCurrentState;
    // A stop is already under way, for example one sent by someone else: only the wait for stopped
    // remains.
    if (state == SERVICE_STOP_PENDING) break;
    // The service ended while we waited, for example after failing at its start, so no stop of
    // ours was needed.
    if (state == SERVICE_STOPPED) return false;
    if (MonotonicMs() >= deadline)
      throw EService(TServiceFailure::sfTimeOut,
                     "the service " + Name + " takes no stop request within " + Seconds(TimeoutMs));
    ::Sleep(kPollMs);
  }
  // The remaining time is what the first phase left: with a 10 s timeout and 4 s spent getting the
  // stop accepted, 6 s remain to reach stopped.
  const SERVICE_STATUS_PROCESS status =
      WaitFor(Service, Name, deadline, [](DWORD state) { return state == SERVICE_STOPPED; });
  // WaitFor returns at the deadline with the last state it saw, so any state other than stopped
  // here means the time ran out.
  if (status.dwCurrentState != SERVICE_STOPPED)
    throw EService(TServiceFailure::sfTimeOut,
                   "the service " + Name + " did not stop within " + Seconds(TimeoutMs));
  return true;
}

bool SetDescription(SC_HANDLE Service, const std::string& Text) {
  std::wstring wide = Utf8ToWide(Text);
  // lpDescription points into `wide`, which lives until the call has returned.
  SERVICE_DESCRIPTIONW description{wide.data()};
  return ::ChangeServiceConfig2W(Service, SERVICE_CONFIG_DESCRIPTION, &description) != FALSE;
}

bool SetRestartOnFailure(SC_HANDLE Service) {
  // Three actions, for the first, second and third failure within kFailureResetSeconds, each a
  // restart after kRestartDelayMs.
  SC_ACTION actions[] = {{SC_ACTION_RESTART, kRestartDelayMs},
                         {SC_ACTION_RESTART, kRestartDelayMs},
                         {SC_ACTION_RESTART, kRestartDelayMs}};
  // Zero-initialised, so no reboot message and no command to run are set, only the restarts.
  SERVICE_FAILURE_ACTIONSW failure{};
  failure.dwResetPeriod = kFailureResetSeconds;
  failure.cActions = static_cast<DWORD>(std::size(actions));
  failure.lpsaActions = actions;
  return ::ChangeServiceConfig2W(Service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure) != FALSE;
}

// An exit with an error code (the bridge refused to start, its worker
// ended) is a failure too, not only a crash.
bool SetRestartOnExitCode(SC_HANDLE Service) {
  // With this flag set, a stop with a non-zero exit code also runs the failure actions; Report
  // sends such a code whenever the bridge's exit code is not 0.
  SERVICE_FAILURE_ACTIONS_FLAG onExitCode{TRUE};
  return ::ChangeServiceConfig2W(Service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onExitCode) !=
         FALSE;
}

// ---- The service's side: the entry the manager starts, and its child.

struct THandleClose {
  // Deleter for THandle, so the process, event, job and file handles close when their owner goes
  // out of scope.
  void operator()(HANDLE Handle) const { ::CloseHandle(Handle); }
};
using THandle = std::unique_ptr<void, THandleClose>;

// The longest time between two reports while starting or stopping; the
// reports come every second.
constexpr DWORD kPendingHintMs = 10000;
// Heartbeat's wait slice; with the 10 s hint, about ten beats fall within one hint.
constexpr auto kHeartbeat = std::chrono::seconds(1);
// A child that neither reports running nor ends in this time, or that has
// not ended this long after the stop request, is ended by force.
constexpr DWORD kStartLimitMs = kServiceChildLimitMs;
// Both limits come from kServiceChildLimitMs. The start limit is RunChild's wait for Running, and
// the stop limit is EndChild's wait after a stop.
constexpr DWORD kStopLimitMs = kServiceChildLimitMs;

// The bridge's process: no console (so no console events either), standard
// input and output on NUL, standard error at the end of the error file.
// It ends with this process: a job closes it.
struct TChild {
  // The bridge's process handle; its exit code becomes the service's exit code.
  THandle Process;
  THandle Stop;     // its named stop event (as Ctrl+C)
  // Named with the child's process id, so the child can open it and set it once it runs.
  THandle Running;  // its named report that it runs
  // Closing it ends the child because of kill-on-close. It is null when the job could not be made,
  // and then the child is not tied to this process.
  THandle Job;
};

THandle InheritableFile(const std::wstring& Path, DWORD Access, DWORD Disposition) {
  // Inheritable, so the handle can become a standard handle of the child, which CreateProcessW is
  // told to inherit.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE file = ::CreateFileW(Path.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so it is turned into null for
  // the callers' checks.
  return THandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

THandle KillOnCloseJob() {
  THandle job(::CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Kill-on-close needs the extended limit structure; it ends the job's processes when the last
  // handle to the job closes.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  // If the limit cannot be set, the job is dropped: the child then runs without a job rather than
  // not at all.
  if (job && !::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                        sizeof limits))
    job.reset();
  return job;
}

TChild StartChild(const std::vector<std::string>& Args, const std::string& ErrorFile) {
  const THandle null = InheritableFile(L"NUL", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  // FILE_APPEND_DATA without write access makes every write land at the end, and OPEN_ALWAYS
  // creates the file if it is missing.
  const THandle errors = InheritableFile(Utf8ToWide(ErrorFile), FILE_APPEND_DATA, OPEN_ALWAYS);
  if (!null || !errors)
    throw std::runtime_error("cannot open " + ErrorFile + ": " + LastSystemErrorText());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null.get();
  startup.hStdOutput = null.get();
  startup.hStdError = errors.get();
  // CreateProcessW may modify its command-line buffer, hence a non-const wstring passed through
  // data().
  std::wstring command = JoinCommandLine(ExecutablePath(), Args);
  PROCESS_INFORMATION info{};
  // Suspended until its events exist, so that it cannot miss them.
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | DETACHED_PROCESS, nullptr, nullptr, &startup, &info))
    throw std::runtime_error("cannot start the bridge: " + LastSystemErrorText());
  TChild child;
  // Owned at once, so every later throw closes the process handle.
  child.Process.reset(info.hProcess);
  // Needed only to resume the thread; it closes when this function returns.
  const THandle thread(info.hThread);
  // The event names carry this id, which is how the child finds them through StopEventName and
  // RunningEventName.
  const int id = static_cast<int>(info.dwProcessId);
  // Manual reset and initially clear, so once set the stop stays visible to the child.
  child.Stop.reset(::CreateEventW(nullptr, TRUE, FALSE, StopEventName(id).c_str()));
  child.Running.reset(::CreateEventW(nullptr, TRUE, FALSE, RunningEventName(id).c_str()));
  child.Job = KillOnCloseJob();
  // Assigned while the child is still suspended, so it cannot start any process outside the job
  // first.
  if (child.Job) ::AssignProcessToJobObject(child.Job.get(), child.Process.get());
  ::ResumeThread(thread.get());
  // Checked after the resume. The child is killed, and the local TChild's handles, job included,
  // close as the throw unwinds.
  if (!child.Stop || !child.Running) {
    ::TerminateProcess(child.Process.get(), 1);
    throw std::runtime_error("cannot make the events of the bridge: " + LastSystemErrorText());
  }
  return child;
}

int ExitCodeOf(HANDLE Process) {
  // Starts at 1, so a failed GetExitCodeProcess reports a failure, not success.
  DWORD code = 1;
  ::GetExitCodeProcess(Process, &code);
  return static_cast<int>(code);
}

// One run of the service. Main runs on the dispatcher's service thread, Control on the
// control-handler thread, and Heartbeat on its own thread, with FLock guarding FStatus and FDone
// among them.
class TServiceRun {
 public:
  TServiceRun(const std::string& Name, const std::vector<std::string>& ChildArgs,
              const std::string& ErrorFile)
      : FName(Utf8ToWide(Name)), FChildArgs(ChildArgs), FErrorFile(ErrorFile) {}

  const std::wstring& Name() const { return FName; }
  // Read by RunAsService after the dispatcher returns; it stays 1 if Main returned without running
  // the child.
  int ExitCode() const { return FExitCode; }

  void Main();
  DWORD Control(DWORD Code);

 private:
  // Starts the bridge and waits through its start and its run; returns the child's exit code, or 1
  // when the child could not start or was killed.
  int RunChild();
  // Ends the child by force when it does not end by itself in time.
  int EndChild(HANDLE Process, DWORD WithinMs, const char* What);
  // Appends one timestamped line to the error file.
  void Note(const std::string& Text) const;
  // Fills the whole status under FLock and sends it; a non-zero ExitCode is sent as a
  // service-specific code.
  void Report(DWORD State, int ExitCode = 0);
  void Heartbeat();

  // The UTF-16 service name used both in the dispatch table and when registering the control
  // handler.
  std::wstring FName;
  std::vector<std::string> FChildArgs;
  std::string FErrorFile;
  // Set by Main; every Report and heartbeat sends its status through it.
  SERVICE_STATUS_HANDLE FHandle = nullptr;
  // Unnamed and manual-reset; Control sets it to wake RunChild's wait, and it stays set once a
  // stop is asked.
  THandle FStopAsked{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  // Borrowed from the TChild inside RunChild; it is null until the child reports running.
  HANDLE FChildStop = nullptr;
  std::mutex FLock;
  std::condition_variable FWake;
  // The last status sent; Heartbeat raises its checkpoint and sends it again.
  SERVICE_STATUS FStatus{};
  // Set by Main once the child has ended, which ends the Heartbeat loop.
  bool FDone = false;
  int FExitCode = 1;
};

// The dispatcher calls ServiceMain without a context of ours.
TServiceRun* GRun = nullptr;

// Runs on a thread the dispatcher creates. RunAsService sets GRun before starting the dispatcher
// and clears it only after the dispatcher returns.
void WINAPI ServiceMain(DWORD, LPWSTR*) {
  GRun->Main();
}

// Context is the `this` that Main passed to RegisterServiceCtrlHandlerExW.
DWORD WINAPI OnControl(DWORD Code, DWORD, LPVOID, LPVOID Context) {
  return static_cast<TServiceRun*>(Context)->Control(Code);
}

// A line with the date and time in the error file, beside what the bridge
// writes there.
void TServiceRun::Note(const std::string& Text) const {
  const TLocalTime now = LocalNow();
  // With a four-digit year the stamp is 20 characters, which fits the 32-byte buffer.
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", now.Year, now.Month, now.Day,
                now.Hour, now.Minute, now.Second);
  // Lines end in \r\n and go into the same file that holds the child's standard error.
  AppendToFile(FErrorFile, stamp + ("service " + WideToUtf8(FName) + ": " + Text + "\r\n"));
}

void TServiceRun::Main() {
  // If registration fails, nothing can be reported; Main returns at once and FExitCode stays 1.
  FHandle = ::RegisterServiceCtrlHandlerExW(FName.c_str(), OnControl, this);
  if (FHandle == nullptr) return;
  // The first report, start pending with checkpoint 1, which Heartbeat then keeps advancing.
  Report(SERVICE_START_PENDING);
  std::thread heartbeat([this] { Heartbeat(); });
  // Blocks until the child has ended, whether it stopped by itself, was asked to stop, or failed
  // to start.
  const int code = RunChild();
  {
    const std::lock_guard<std::mutex> lock(FLock);
    // FDone is set under FLock so that Heartbeat's predicate sees it, and notify_all wakes
    // Heartbeat at once instead of at its next second.
    FDone = true;
  }
  FWake.notify_all();
  // Joined before the final report, so no heartbeat can send a pending status after
  // SERVICE_STOPPED.
  heartbeat.join();
  Note("stopped, exit code " + std::to_string(code));
  // Stored before the stop report, since RunAsService reads it once the dispatcher returns.
  FExitCode = code;
  // The manager may end the process once it hears this: nothing after it.
  Report(SERVICE_STOPPED, code);
}

int TServiceRun::RunChild() {
  Note("starting");
  TChild child;
  try {
    // Any failure in StartChild arrives as std::runtime_error; its text goes to the error file and
    // the service stops with code 1.
    child = StartChild(FChildArgs, FErrorFile);
  } catch (const std::exception& e) {
    Note(e.what());
    return 1;
  }
  HANDLE process = child.Process.get();
  // Either the child reports running or it ends first. Index 1 means it exited during start, and
  // its own code is the result.
  HANDLE start[] = {child.Running.get(), process};
  const DWORD started = ::WaitForMultipleObjects(2, start, FALSE, kStartLimitMs);
  if (started == WAIT_OBJECT_0 + 1) return ExitCodeOf(process);
  // WAIT_TIMEOUT after kStartLimitMs, or a failed wait: the child is ended at once, with a
  // WithinMs of 0.
  if (started != WAIT_OBJECT_0) return EndChild(process, 0, "did not report running in time");
  // Set before Report(SERVICE_RUNNING), the first status that accepts stop controls, so Control
  // gets the child's event.
  FChildStop = child.Stop.get();
  Report(SERVICE_RUNNING);
  HANDLE running[] = {process, FStopAsked.get()};
  // Index 0 means the child ended by itself. Otherwise a stop came, and the child gets
  // kStopLimitMs to finish after its own stop event.
  if (::WaitForMultipleObjects(2, running, FALSE, INFINITE) == WAIT_OBJECT_0)
    return ExitCodeOf(process);
  return EndChild(process, kStopLimitMs, "did not stop in time");
}

int TServiceRun::EndChild(HANDLE Process, DWORD WithinMs, const char* What) {
  // A child that ends within the limit keeps its own exit code.
  if (::WaitForSingleObject(Process, WithinMs) == WAIT_OBJECT_0) return ExitCodeOf(Process);
  Note(std::string("the bridge ") + What + ": ended by force");
  ::TerminateProcess(Process, 1);
  ::WaitForSingleObject(Process, INFINITE);
  return 1;
}

DWORD TServiceRun::Control(DWORD Code) {
  switch (Code) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      // Reported first, so the manager sees stop pending. The pending report also withdraws the
      // accepted controls, so a second stop is refused while this one runs.
      Report(SERVICE_STOP_PENDING);
      ::SetEvent(FChildStop);
      ::SetEvent(FStopAsked.get());
      return NO_ERROR;
    // Interrogate needs no action; returning NO_ERROR is the whole reply.
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void TServiceRun::Report(DWORD State, int ExitCode) {
  const std::lock_guard<std::mutex> lock(FLock);
  const bool pending = State == SERVICE_START_PENDING || State == SERVICE_STOP_PENDING;
  FStatus.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  FStatus.dwCurrentState = State;
  // Pending states take no control: a stop while starting waits for Running.
  FStatus.dwControlsAccepted =
      State == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  // Code 0 becomes NO_ERROR. Any other code, say 3, is sent as ERROR_SERVICE_SPECIFIC_ERROR with 3
  // beside it, which ExitText shows as "exit code 3".
  FStatus.dwWin32ExitCode = ExitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  FStatus.dwServiceSpecificExitCode = static_cast<DWORD>(ExitCode);
  // Each pending report restarts at checkpoint 1 with a 10 s hint, and Heartbeat counts up from
  // there; final states carry 0 for both.
  FStatus.dwCheckPoint = pending ? 1 : 0;
  FStatus.dwWaitHint = pending ? kPendingHintMs : 0;
  ::SetServiceStatus(FHandle, &FStatus);
}

// While starting or stopping (the worker finishing its file), a report every
// second tells the manager that the service is still on its way.
void TServiceRun::Heartbeat() {
  std::unique_lock<std::mutex> lock(FLock);
  // wait_for returns false after each quiet second and true once FDone is set. The lock is held
  // while sending, so Report and Heartbeat never send at the same time.
  while (!FWake.wait_for(lock, kHeartbeat, [this] { return FDone; })) {
    // In running or stopped states no beat is sent; the loop only waits again.
    if (FStatus.dwCurrentState != SERVICE_START_PENDING &&
        FStatus.dwCurrentState != SERVICE_STOP_PENDING)
      continue;
    ++FStatus.dwCheckPoint;
    ::SetServiceStatus(FHandle, &FStatus);
  }
}

}  // namespace

// Registers the service to start automatically in its own process, with this program's path and
// Settings.Args, then sets its description and failure actions. The returned notes list the
// settings that could not be applied, and the service stays installed either way.
std::vector<std::string> InstallService(const TServiceSettings& Settings) {
  const TScHandle manager = OpenManager(SC_MANAGER_CREATE_SERVICE, "install", Settings.Name);
  // Each argument is quoted by JoinCommandLine, so the manager starts the same command line.
  const std::wstring command = JoinCommandLine(ExecutablePath(), Settings.Args);
  // SERVICE_START: the restart after a failure asks for it.
  const TScHandle service(::CreateServiceW(
      manager.get(), Utf8ToWide(Settings.Name).c_str(), Utf8ToWide(Settings.DisplayName).c_str(),
      SERVICE_CHANGE_CONFIG | SERVICE_START, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
      SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  if (!service) throw LastFailure("install", Settings.Name);
  std::vector<std::string> notes;
  if (!SetDescription(service.get(), Settings.Description))
    notes.push_back("the description is not set: " + LastSystemErrorText());
  // The exit-code flag is tried only after the failure actions are set, because it runs those
  // actions.
  if (!SetRestartOnFailure(service.get()))
    notes.push_back("the service will not be restarted after a failure: " + LastSystemErrorText());
  else if (!SetRestartOnExitCode(service.get()))
    notes.push_back(
        "the service will be restarted after a crash, not after an exit with an error: " +
        LastSystemErrorText());
  return notes;
}

void UninstallService(const std::string& Name, int TimeoutMs) {
  // Stop rights are asked for here as well, since a running service is stopped before it is
  // deleted.
  const TScHandle service =
      OpenNamedService(DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS, "remove", Name);
  if (Status(service.get(), Name).dwCurrentState != SERVICE_STOPPED)
    StopAndWait(service.get(), Name, TimeoutMs);
  // A failed delete throws; a service that is only marked for delete counts as removed here.
  if (!::DeleteService(service.get())) throw LastFailure("remove", Name);
}

bool StartInstalledService(const std::string& Name, int TimeoutMs) {
  // The deadline starts before the service is opened, so opening counts toward TimeoutMs too.
  const std::int64_t deadline = MonotonicMs() + TimeoutMs;
  const TScHandle service = OpenNamedService(SERVICE_START | SERVICE_QUERY_STATUS, "start", Name);
  if (!::StartServiceW(service.get(), 0, nullptr)) {
    // Already running is not an error: false tells the caller that nothing was started.
    if (::GetLastError() == ERROR_SERVICE_ALREADY_RUNNING) return false;
    throw LastFailure("start", Name);
  }
  const SERVICE_STATUS_PROCESS status = WaitFor(
      service.get(), Name, deadline, [](DWORD state) { return state != SERVICE_START_PENDING; });
  if (status.dwCurrentState == SERVICE_RUNNING) return true;
  if (status.dwCurrentState == SERVICE_START_PENDING)
    throw EService(TServiceFailure::sfTimeOut,
                   "the service " + Name + " did not report running within " + Seconds(TimeoutMs));
  // Any other state, such as stopped, counts as a failure at start; ExitText shows the code the
  // service reported.
  throw EService(TServiceFailure::sfStoppedAtStart,
                 "the service " + Name + " stopped at its start (" + ExitText(status) + ")");
}

bool StopInstalledService(const std::string& Name, int TimeoutMs) {
  const TScHandle service = OpenNamedService(SERVICE_STOP | SERVICE_QUERY_STATUS, "stop", Name);
  return StopAndWait(service.get(), Name, TimeoutMs);
}

TServiceState QueryServiceState(const std::string& Name) {
  const TScHandle manager = OpenManager(SC_MANAGER_CONNECT, "query", Name);
  // Opened directly instead of through OpenNamedService, so that a missing service becomes a state
  // and not an exception.
  const TScHandle service(
      ::OpenServiceW(manager.get(), Utf8ToWide(Name).c_str(), SERVICE_QUERY_STATUS));
  if (!service) {
    if (::GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) return TServiceState::ssNotInstalled;
    throw LastFailure("query", Name);
  }
  // Paused, continue-pending, pause-pending and any other state map to ssOther.
  switch (Status(service.get(), Name).dwCurrentState) {
    case SERVICE_STOPPED:
      return TServiceState::ssStopped;
    case SERVICE_START_PENDING:
      return TServiceState::ssStartPending;
    case SERVICE_STOP_PENDING:
      return TServiceState::ssStopPending;
    case SERVICE_RUNNING:
      return TServiceState::ssRunning;
    default:
      return TServiceState::ssOther;
  }
}

int RunAsService(const std::string& Name, const std::vector<std::string>& ChildArgs,
                 const std::string& ErrorFile) {
  // `run` lives on this stack for the whole dispatcher call, which keeps GRun valid inside
  // ServiceMain.
  TServiceRun run(Name, ChildArgs, ErrorFile);
  // A copy, because the table entry takes a non-const wide string.
  std::wstring name = run.Name();
  const SERVICE_TABLE_ENTRYW table[] = {{name.data(), ServiceMain}, {nullptr, nullptr}};
  GRun = &run;
  // Blocks this thread until the service has stopped; ServiceMain runs on another thread.
  const BOOL connected = ::StartServiceCtrlDispatcherW(table);
  // Read at once, before GRun is cleared, so the dispatcher's error is kept.
  const DWORD error = ::GetLastError();
  GRun = nullptr;
  if (!connected) {
    // This error arises when the process was not started by the service manager, for example when
    // it is run from a console.
    if (error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
      throw EService(TServiceFailure::sfNotFromManager,
                     "this program was not started by the service manager");
    throw EService(TServiceFailure::sfOther, "cannot connect to the service manager: " +
                                                 SystemErrorText(static_cast<int>(error)));
  }
  // The code Main stored, which is also the code sent in the final stop report.
  return run.ExitCode();
}

}  // namespace danvore::platform
