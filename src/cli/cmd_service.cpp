// danvore-cli service install | uninstall | start | stop | status: the
// bridge as a Windows service, and "service run", the entry the service
// manager starts (not listed in the help). The service works its program
// folder exactly as "run" does, and stops as cleanly as Ctrl+C.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/command_line.h"
#include "core/program_dir.h"
#include "platform/fs.h"
#include "platform/service.h"

namespace danvore::cli {

namespace {

using platform::EService;
using platform::TServiceFailure;
using platform::TServiceState;

constexpr const char* kServiceName = "DanvoreBridge";
constexpr const char* kDisplayName = "DANVORE bridge";
// Past the service's own limit for its bridge, so that a bridge ended by
// force at that limit is seen stopped here, not reported as a failure.
constexpr int kWaitMs = platform::kServiceChildLimitMs + 15000;
// What the service writes on standard error (refusals before the daily log
// exists), in its program folder.
constexpr const char* kErrorFileName = "service.log";

constexpr const char* kServiceFooter =
    "Windows only. The service DanvoreBridge runs 'danvore-cli run' on the\n"
    "program folder given to install with --home (Config.Ini, log\\,\n"
    "Answer\\, progress\\; by default the folder of this program), starts\n"
    "with Windows under the local system account, and is started again a\n"
    "minute after a failure. Stopping it stops the bridge as Ctrl+C does:\n"
    "the log ends with \"APP Terminated\". install, uninstall, start and\n"
    "stop need administrator rights.\n"
    "\n"
    "Exit status: 0 done (also: start when running, stop when stopped), 1 an\n"
    "error, 2 wrong arguments. status: 0 running, 3 not running, 4 not\n"
    "installed.";

constexpr int kStatusNotRunning = 3;
constexpr int kStatusNotInstalled = 4;

// The program folder as the service gets it: absolute, since a service
// starts in the system folder, and without a trailing separator.
std::string ServiceHome() {
  std::string home = platform::AbsolutePath(ProgramDir());
  while (home.size() > 1 && platform::IsPathSeparator(home.back()) && home[home.size() - 2] != ':')
    home.pop_back();
  return home;
}

int Fail(const std::string& Command, const EService& Error) {
  std::string text = Error.what();
  switch (Error.Failure()) {
    case TServiceFailure::sfNotAvailable:
      text +=
          "; on Linux the bridge runs as the systemd unit danvore.service of the Debian package "
          "(systemctl start|stop|status danvore)";
      break;
    case TServiceFailure::sfNotFromManager:
      text += "; in a console, use 'danvore-cli run'";
      break;
    case TServiceFailure::sfStoppedAtStart:
      text += std::string("; the reason is in ") + kErrorFileName +
              " and in the log folder of its program folder";
      break;
    default:
      break;
  }
  std::fprintf(stderr, "danvore-cli service %s: %s\n", Command.c_str(), text.c_str());
  return 1;
}

int Install() {
  const std::string home = ServiceHome();
  if (!platform::DirectoryExists(home)) {
    std::fprintf(stderr, "danvore-cli service install: the program folder %s does not exist\n",
                 home.c_str());
    return 1;
  }
  platform::TServiceSettings settings;
  settings.Name = kServiceName;
  settings.DisplayName = kDisplayName;
  settings.Description =
      "Runs the command files of the point-of-sale programs against the fiscal cash register "
      "(danvore-cli run on the program folder " +
      home + ").";
  settings.Args = {"--home", home, "service", "run"};
  for (const std::string& note : platform::InstallService(settings))
    std::fprintf(stderr, "danvore-cli service install: note: %s\n", note.c_str());
  std::printf(
      "The service %s is installed: it starts with Windows and works the program folder %s.\n"
      "Start it now with: danvore-cli service start\n",
      kServiceName, home.c_str());
  return 0;
}

int Uninstall() {
  platform::UninstallService(kServiceName, kWaitMs);
  std::printf("The service %s is removed.\n", kServiceName);
  return 0;
}

int Start() {
  const bool started = platform::StartInstalledService(kServiceName, kWaitMs);
  std::printf(started ? "The service %s is running.\n" : "The service %s was running already.\n",
              kServiceName);
  return 0;
}

int Stop() {
  const bool stopped = platform::StopInstalledService(kServiceName, kWaitMs);
  std::printf(stopped ? "The service %s is stopped.\n" : "The service %s was not running.\n",
              kServiceName);
  return 0;
}

struct TStateText {
  TServiceState State;
  const char* Word;
  int ExitCode;
};

constexpr TStateText kStates[] = {
    {TServiceState::ssRunning, "running", 0},
    {TServiceState::ssStopped, "stopped", kStatusNotRunning},
    {TServiceState::ssStartPending, "starting", kStatusNotRunning},
    {TServiceState::ssStopPending, "stopping", kStatusNotRunning},
    {TServiceState::ssOther, "paused", kStatusNotRunning},
    {TServiceState::ssNotInstalled, "not installed", kStatusNotInstalled},
};

int Status() {
  const TServiceState state = platform::QueryServiceState(kServiceName);
  for (const TStateText& text : kStates) {
    if (text.State != state) continue;
    std::printf("%s: %s\n", kServiceName, text.Word);
    return text.ExitCode;
  }
  return kStatusNotRunning;
}

// The service manager's entry: "run" on the same program folder, as the
// service's child, with the questions of a Z report answered as Config.Ini
// says.
int RunEntry() {
  const std::vector<std::string> run = {"--home", ServiceHome(), "run"};
  return platform::RunAsService(kServiceName, run, ProgramDir() + kErrorFileName);
}

struct TServiceAction {
  const char* Name;
  const char* Description;
  int (*Run)();
};

constexpr TServiceAction kActions[] = {
    {"install", "Register the service for the program folder (--home)", Install},
    {"uninstall", "Stop the service and remove it", Uninstall},
    {"start", "Start the service and wait until it runs", Start},
    {"stop", "Stop the service and wait until the bridge has ended", Stop},
    {"status", "Show whether the service is installed and running", Status},
    // The group "" keeps it out of the help: only the manager starts it.
    {"run", "", RunEntry},
};

struct TServiceChoice {
  std::string Name;
  CLI::App* Parser = nullptr;
  int (*Run)() = nullptr;
};

}  // namespace

TCommand AddServiceCommand(CLI::App& App) {
  CLI::App* service = App.add_subcommand("service", "Run the bridge as a Windows service");
  service->footer(kServiceFooter);
  service->require_subcommand(1);
  service->fallthrough();
  auto choices = std::make_shared<std::vector<TServiceChoice>>();
  for (const TServiceAction& action : kActions) {
    CLI::App* parser = service->add_subcommand(action.Name, action.Description);
    if (action.Description[0] == '\0') parser->group("");
    choices->push_back({action.Name, parser, action.Run});
  }
  return {service, [choices]() -> int {
            for (const TServiceChoice& choice : *choices) {
              if (!choice.Parser->parsed()) continue;
              try {
                return choice.Run();
              } catch (const EService& e) {
                return Fail(choice.Name, e);
              }
            }
            return kUsageExitCode;
          }};
}

}  // namespace danvore::cli
