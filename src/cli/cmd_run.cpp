// danvore-cli run: the bridge without a window. It works the command folder
// of Config.Ini until SIGINT / SIGTERM (Ctrl+C on Windows), then stops the
// worker and the logger in that order.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/console_log.h"
#include "cli/run_options.h"
#include "core/config.h"
#include "core/program_dir.h"
#include "manager/bridge.h"
#include "manager/headless_prompt.h"
#include "platform/fs.h"
#include "platform/instance_lock.h"
#include "platform/signals.h"

namespace danvore::cli {

namespace {

constexpr const char* kRunFooter =
    "Runs the bridge without a window: reads Config.Ini from the program\n"
    "folder, watches its command folder (SourceDataPath), runs every *.txt\n"
    "command file against the register and writes the answer files under\n"
    "AnswerPath. The worker's messages are shown here and written to the\n"
    "log folder. SIGINT or SIGTERM (Ctrl+C) stops it; the exit code is then 0.\n"
    "One copy runs per program folder.\n"
    "\n"
    "The questions of a Z report are answered as ZPrintNow and ZTransfer of\n"
    "Config.Ini say, unless --print-now or --transfer is given. With the\n"
    "transfer left to the register, the bridge waits up to 5 minutes for the\n"
    "register to report the transfer finished.";

constexpr int kTickMs = 1000;

int RunBridge(const TRunOptions& options) {
  const platform::TInstanceLock lock = platform::TInstanceLock::ForFolder(ProgramDir());
  if (lock.State() == platform::TLockState::Busy) {
    std::fputs("App is already running!\n", stderr);
    return 1;
  }
  if (!lock.Acquired()) {
    std::fprintf(stderr, "danvore-cli run: cannot lock the program folder %s: %s\n",
                 ProgramDir().c_str(), lock.ErrorText().c_str());
    return 1;
  }
  platform::CatchStopSignals();
  if (!platform::FileExists(ConfigFilePath()))
    std::fprintf(stderr, "danvore-cli run: %s not found, the defaults apply\n",
                 ConfigFilePath().c_str());
  GetConfig().ReadConfig();
  const TQuestionPolicy policy = ApplyRunOptions(QuestionPolicyFromConfig(GetConfig()), options);
  THeadlessPrompt prompt(policy.PrintNow);
  TBridge bridge;
  try {
    bridge.Start(&prompt);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "danvore-cli run: %s\n", e.what());
    return 1;
  }
  std::printf("danvore-cli run: program folder %s, Ctrl+C stops\n", ProgramDir().c_str());
  std::fflush(stdout);
  platform::ReportRunning();
  TConsoleLog console(stdout);
  while (!platform::WaitForStopSignal(kTickMs))
    console.Pump();
  bridge.Stop();
  console.Pump();
  platform::StopSignalHandled();
  return 0;
}

}  // namespace

TCommand AddRunCommand(CLI::App& App) {
  auto options = std::make_shared<TRunOptions>();
  CLI::App* run = App.add_subcommand("run", "Run the bridge without a window");
  run->footer(kRunFooter);
  CLI::Option* yes =
      run->add_flag("--yes", options->Yes, "The same as --print-now yes (kept for older scripts)");
  run->add_option("--print-now", options->PrintNow,
                  "Answer to \"Print Now?\" of a Z report (default: ZPrintNow of Config.Ini)")
      ->type_name("yes|no")
      ->check(CLI::IsMember({"yes", "no"}, CLI::ignore_case).description(""))
      ->excludes(yes);
  run->add_option("--transfer", options->Transfer,
                  "The end-of-day transfer of a Z report: s confirm, c cancel, register: on the "
                  "register (default: ZTransfer of Config.Ini)")
      ->type_name("s|c|register")
      ->check(CLI::IsMember({"s", "c", "register"}, CLI::ignore_case).description(""));
  return {run, [options] { return RunBridge(*options); }};
}

}  // namespace danvore::cli
