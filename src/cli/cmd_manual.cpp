// danvore-cli x-report | z-report | void | close-receipt | check-conn: one
// manual operation of the main window from a shell. The worker is created
// as the bridge creates it, but its thread is not started: the operation
// runs on this thread with the link lock, as a button of the window does.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/console_log.h"
#include "cli/run_options.h"
#include "core/config.h"
#include "core/format.h"
#include "core/program_dir.h"
#include "manager/bridge.h"
#include "manager/headless_prompt.h"
#include "manager/question_policy.h"
#include "platform/instance_lock.h"

namespace danvore::cli {

namespace {

constexpr const char* kManualFooter =
    "Prints OK, or the reason of the failure, and exits 0 on success, 1\n"
    "otherwise. The worker's messages go to stderr and to the log folder.\n"
    "Refused while \"danvore-cli run\" works the same program folder: two\n"
    "programs must never talk to one register at once.";

struct TManualCommand {
  const char* Name;
  const char* Description;
};

// The names here become the subcommands and are also the strings Perform compares; Perform sends
// every name other than its first four checks to Connect, so a new entry needs its own branch
// there.
constexpr TManualCommand kManualCommands[] = {
    {"x-report", "Print the X report"},
    {"z-report", "Print the Z report (end of day)"},
    {"void", "Void the open receipt"},
    {"close-receipt", "Close the open receipt"},
    {"check-conn", "Send the connect command: check the connection to the register"},
};

// Only the operation name picks the manager call; check-conn, and any name not matched above, ends
// in Connect.
TResult Perform(TManager& manager, const std::string& operation) {
  if (operation == "x-report") return manager.PrintReport(umXDailyReport, true);
  if (operation == "z-report") return manager.PrintReport(umZDailyReport, true);
  if (operation == "void") return manager.AllVoid(true);
  if (operation == "close-receipt") return manager.CloseReceipt();
  return manager.Connect(true);
}

int RunManual(const std::string& operation, bool yes) {
  // The folder lock is taken before the configuration is read, and the lock object stays in scope
  // until RunManual returns. A Busy state means a bridge holds the folder; any other failure to
  // acquire is reported with the lock's own error text.
  const platform::TInstanceLock lock = platform::TInstanceLock::ForFolder(ProgramDir());
  if (lock.State() == platform::TLockState::Busy) {
    std::fprintf(stderr,
                 "danvore-cli %s: the bridge is running for %s; stop it first, two programs "
                 "must never talk to one register at once\n",
                 operation.c_str(), ProgramDir().c_str());
    return 1;
  }
  if (!lock.Acquired()) {
    std::fprintf(stderr, "danvore-cli %s: cannot lock the program folder %s: %s\n",
                 operation.c_str(), ProgramDir().c_str(), lock.ErrorText().c_str());
    return 1;
  }
  GetConfig().ReadConfig();
  TRunOptions options;
  options.Yes = yes;
  // The Z report answers come from Config.Ini, with --yes setting PrintNow through
  // ApplyRunOptions.
  THeadlessPrompt prompt(ApplyRunOptions(QuestionPolicyFromConfig(GetConfig()), options));
  TBridge bridge;
  // Starts at 1, so an exception from Start or from the operation ends with exit code 1;
  // bridge.Stop() below runs in both cases.
  int code = 1;
  try {
    bridge.Start(&prompt, false);
    TResult result;
    {
      // The console thread lives only for this block. Its destructor stops it, joins it and runs a
      // last Pump, so the worker's messages reach stderr before the result line is printed.
      TConsoleLogThread console(stderr);
      result = Perform(*bridge.Manager(), operation);
    }
    std::printf("%s\n", result.Code == rcSuccess ? "OK" : result.Msg.c_str());
    code = result.Code == rcSuccess ? 0 : 1;
  } catch (const std::exception& e) {
    // The failure is printed on stdout like a result, as "<operation> Error, <what>".
    std::printf("%s\n", Format("%s %s, %s", operation, "Error", e.what()).c_str());
  }
  bridge.Stop();
  return code;
}

}  // namespace

std::vector<TCommand> AddManualCommands(CLI::App& App) {
  std::vector<TCommand> commands;
  for (const TManualCommand& manual : kManualCommands) {
    // Each subcommand gets its own flag in a shared_ptr: CLI11 writes into *yes during parsing,
    // and the Run lambda keeps the bool alive after this loop ends.
    auto yes = std::make_shared<bool>(false);
    CLI::App* parser = App.add_subcommand(manual.Name, manual.Description);
    parser->footer(kManualFooter);
    parser->add_flag("--yes", *yes,
                     "Answer Yes to \"Print Now?\" of a Z report (default: ZPrintNow of "
                     "Config.Ini; No ends the Z report with \"User Cancel\")");
    const std::string name = manual.Name;
    commands.push_back({parser, [name, yes] { return RunManual(name, *yes); }});
  }
  return commands;
}

}  // namespace danvore::cli
