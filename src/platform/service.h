// The bridge as a service of the system's service manager: registering,
// starting, stopping and removing it, and the entry the manager starts.
// Windows has one (the Service Control Manager); on POSIX every call fails
// with sfNotAvailable (there the packages bring a systemd unit instead).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace danvore::platform {

enum class TServiceFailure : std::uint8_t {
  sfNotAvailable,      // no service manager of this kind on this system
  sfNotFromManager,    // the service entry was not started by the manager
  sfNotAdministrator,  // the manager refused: administrator rights needed
  sfAlreadyInstalled,
  sfNotInstalled,
  sfStoppedAtStart,  // the service ended instead of reporting it runs
  sfTimeOut,         // no end of the start or stop within the time given
  sfOther,
};

class EService : public std::runtime_error {
 public:
  EService(TServiceFailure Failure, const std::string& Message)
      : std::runtime_error(Message), FFailure(Failure) {}
  TServiceFailure Failure() const { return FFailure; }

 private:
  TServiceFailure FFailure;
};

struct TServiceSettings {
  std::string Name;  // the key of the service, e.g. "DanvoreBridge"
  std::string DisplayName;
  std::string Description;
  // The arguments the manager starts this program's executable with.
  std::vector<std::string> Args;
};

enum class TServiceState : std::uint8_t {
  ssNotInstalled,
  ssStopped,
  ssStartPending,
  ssStopPending,
  ssRunning,
  ssOther,  // paused or pausing: the bridge never asks for it
};

// Registers this program's executable with Settings.Args as a service that
// starts with the system under the local system account and is restarted
// after a failure. Returns what could not be set besides the registration
// (the service works without it). Throws EService.
std::vector<std::string> InstallService(const TServiceSettings& Settings);

// The service ends a bridge by force that has not started or stopped within
// this time; whoever waits for the service waits longer.
constexpr int kServiceChildLimitMs = 60000;

// Stops the service when it runs (waiting up to TimeoutMs), then removes it.
void UninstallService(const std::string& Name, int TimeoutMs);

// Starts the service and waits up to TimeoutMs until it runs; false when it
// was running already. sfStoppedAtStart names the exit code when it ended.
bool StartInstalledService(const std::string& Name, int TimeoutMs);

// Asks the service to stop and waits up to TimeoutMs until it has; false
// when it was not running.
bool StopInstalledService(const std::string& Name, int TimeoutMs);

TServiceState QueryServiceState(const std::string& Name);

// The service entry, for the manager that started this program: runs this
// program's executable with ChildArgs as the service's bridge, a child
// process without a console, its standard output discarded and its
// standard error (with a dated line at each start and stop) appended to
// ErrorFile. The service runs once the child reports it (ReportRunning of
// signals.h) and stops with the child's exit code. The manager's stop or
// shut-down sets the child's stop event (as Ctrl+C does); until the child
// has ended the manager hears that the stop is in progress, and a child
// that has not ended a minute later is ended by force. Throws EService when
// the manager did not start this program.
int RunAsService(const std::string& Name, const std::vector<std::string>& ChildArgs,
                 const std::string& ErrorFile);

}  // namespace danvore::platform
