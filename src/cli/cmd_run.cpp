// danvore-cli run: the bridge without a window. It works the command folder
// of Config.Ini until SIGINT / SIGTERM (Ctrl+C on Windows), then stops the
// worker and the logger in that order.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/console_log.h"
#include "cli/run_options.h"
#include "core/config.h"
#include "core/format.h"
#include "core/logger.h"
#include "core/program_dir.h"
#include "manager/bridge.h"
#include "manager/config_check.h"
#include "manager/headless_prompt.h"
#include "manager/status_file.h"
#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "platform/service_notify.h"
#include "platform/signals.h"

namespace danvore::cli {

namespace {

constexpr const char* kRunFooter =
    "Runs the bridge without a window: reads Config.Ini from the program\n"
    "folder, watches its command folder (SourceDataPath), runs every *.txt\n"
    "command file against the register and writes the answer files under\n"
    "AnswerPath. The worker's messages are shown here and written to the\n"
    "log folder. SIGINT or SIGTERM (Ctrl+C) stops it; SIGHUP opens the log's\n"
    "day file anew (log rotation). One copy runs per program folder, and one\n"
    "bridge per watched folder.\n"
    "\n"
    "Config.Ini is checked first (see config-check); without a usable watched\n"
    "folder the bridge does not start. The state is kept in status.json and\n"
    "danvore.prom in the program folder (see status).\n"
    "\n"
    "Exit status: 0 stopped by a signal, 1 not started (another bridge, the\n"
    "watched folder, the log folder), 2 wrong arguments, 3 the worker ended on\n"
    "its own (for example the answer folder cannot be created).\n"
    "\n"
    "The questions of a Z report are answered as ZPrintNow and ZTransfer of\n"
    "Config.Ini say, unless --print-now or --transfer is given. With the\n"
    "transfer left to the register, the bridge waits up to 5 minutes for the\n"
    "register to report the transfer finished.";

// WaitForSignal in Serve blocks up to this long, so the console, the watchdog and the service
// status are updated about once a second.
constexpr int kTickMs = 1000;
// The worker may rightly stay this long without a turn of its loop (a Z
// report waits up to 5 minutes for the end-of-day transfer); past it the
// service manager's watchdog is no longer fed.
constexpr std::int64_t kWorkerStallMs = 10 * 60 * 1000;

// Exit code 2, wrong arguments, is kUsageExitCode of the command line parser; exit code 0 is a
// stop by signal.
constexpr int kExitRefused = 1;
constexpr int kExitWorkerEnded = 3;

// Every finding goes to stderr, including those that do not stop the start.
void PrintFindings(const TConfigReport& report) {
  for (const TConfigFinding& finding : report.Findings)
    std::fprintf(stderr, "%s\n", FindingText(report.Path, finding).c_str());
}

// Alive only between Started and Ended, and while the last loop turn is under kWorkerStallMs old.
// A turn exactly 600000 ms ago already counts as stalled, because the comparison is strict.
bool WorkerAlive(const TWorkerSnapshot& worker) {
  return worker.Started && !worker.Ended &&
         platform::MonotonicMs() - worker.LastTurnMs < kWorkerStallMs;
}

// The error count sums both kinds of error answer. With Err1 5 and Err2 2 it reads "7 errors";
// Failures is shown as retries.
std::string ServiceStatus(const TWorkerSnapshot& worker, const std::string& folder) {
  return Format("watching %s: %llu answered, %llu errors, %llu retries", folder,
                static_cast<unsigned long long>(worker.Answers),
                static_cast<unsigned long long>(worker.Err1 + worker.Err2),
                static_cast<unsigned long long>(worker.Failures));
}

// Until a stop request, or the worker ends on its own; false then.
bool Serve(TManager& worker, TConsoleLog& console) {
  // A stop request returns at once, without a last Pump; Serve's caller pumps after shutdown. A
  // reopen request only logs a notice, and the turn then goes on like any tick.
  for (;;) {
    const platform::TSignalKind signal = platform::WaitForSignal(kTickMs);
    if (signal == platform::TSignalKind::skStop) return true;
    if (signal == platform::TSignalKind::skReopen)
      AddLog(llNotice, "SIGHUP: the log's day file is opened anew for the next line", true);
    console.Pump();
    const TWorkerSnapshot snapshot = worker.Stats().Snapshot();
    // Ended is checked before the watchdog, so a worker that ended on its own never feeds it again
    // and Serve reports false.
    if (snapshot.Ended) return false;
    // A stalled worker stops feeding the watchdog, but the status line is still sent each second.
    if (WorkerAlive(snapshot)) platform::NotifyWatchdog();
    platform::NotifyStatus(ServiceStatus(snapshot, worker.ReceiptsDir()));
  }
}

int RunBridge(const TRunOptions& options) {
  // The folder lock comes before the signal handlers, the configuration check and the
  // watched-folder claim, so a second copy leaves before touching any of them.
  const platform::TInstanceLock lock = platform::TInstanceLock::ForFolder(ProgramDir());
  if (lock.State() == platform::TLockState::Busy) {
    std::fputs("App is already running!\n", stderr);
    return kExitRefused;
  }
  if (!lock.Acquired()) {
    std::fprintf(stderr, "danvore-cli run: cannot lock the program folder %s: %s\n",
                 ProgramDir().c_str(), lock.ErrorText().c_str());
    return kExitRefused;
  }
  platform::CatchStopSignals();
  platform::CatchReopenSignal();
  // The file is checked before ReadConfig; only the usability of the watched folder decides a
  // refusal here.
  const TConfigReport report = CheckConfigFile(ConfigFilePath(), DefaultLogDir());
  PrintFindings(report);
  if (!report.WatchedFolderUsable()) {
    std::fputs("danvore-cli run: not started: the watched folder (SourceDataPath) cannot be used\n",
               stderr);
    return kExitRefused;
  }
  TIniConfig& config = GetConfig();
  config.ReadConfig();
  // The watched-folder claim lives in this optional at function scope, so it is held through Serve
  // and the shutdown until RunBridge returns. ClaimWatchedFolder returns non-empty text when it
  // refuses.
  std::optional<platform::TWatchLock> watch;
  if (const std::string refusal = ClaimWatchedFolder(config.SourceDataPath, ProgramDir(), watch);
      !refusal.empty()) {
    std::fprintf(stderr, "danvore-cli run: %s\n", refusal.c_str());
    return kExitRefused;
  }
  const TQuestionPolicy policy = ApplyRunOptions(QuestionPolicyFromConfig(config), options);
  THeadlessPrompt prompt(policy);
  TBridge bridge;
  try {
    // If Start throws, nothing else has been started yet, so returning kExitRefused at once leaves
    // nothing to stop.
    bridge.Start(&prompt, true, &report);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "danvore-cli run: %s\n", e.what());
    return kExitRefused;
  }
  std::printf("danvore-cli run: program folder %s, Ctrl+C stops\n", ProgramDir().c_str());
  // Flushed so the line appears at once even when stdout is a pipe or a file.
  std::fflush(stdout);
  platform::ReportRunning();
  // Made after the start. Its constructor sets the printed count to Added() minus Count(), so
  // start-up lines still held in the log are shown at the first Pump.
  TConsoleLog console(stdout);
  TStatusReporter status(*bridge.Manager(), ProgramDir());
  platform::NotifyReady("watching " + config.SourceDataPath);
  // Shutdown order: the service manager is told first. The status reporter stops before the
  // bridge, and the final state is written after the bridge has stopped. A last Pump then shows
  // the closing messages before signal handling ends.
  const bool stopped = Serve(*bridge.Manager(), console);
  platform::NotifyStopping();
  status.Stop();
  bridge.Stop();
  status.WriteFinal(stopped ? "stopped" : "failed");
  console.Pump();
  platform::StopSignalHandled();
  if (stopped) return 0;
  std::fputs("danvore-cli run: the worker has ended on its own (see the log): stopping\n", stderr);
  return kExitWorkerEnded;
}

}  // namespace

TCommand AddRunCommand(CLI::App& App) {
  // Shared with the Run lambda, so the fields CLI11 fills during parsing are still there when
  // RunBridge runs.
  auto options = std::make_shared<TRunOptions>();
  CLI::App* run = App.add_subcommand("run", "Run the bridge without a window");
  run->footer(kRunFooter);
  // Kept as an option pointer so that --print-now can exclude it: giving both is an argument error
  // (exit 2).
  CLI::Option* yes =
      run->add_flag("--yes", options->Yes, "The same as --print-now yes (kept for older scripts)");
  run->add_option("--print-now", options->PrintNow,
                  "Answer to \"Print Now?\" of a Z report (default: ZPrintNow of Config.Ini)")
      ->type_name("yes|no")
      ->check(CLI::IsMember({"yes", "no"}, CLI::ignore_case).description(""))
      ->excludes(yes);
  // The value is put into Policy.Transfer by ApplyRunOptions as given; when absent, ZTransfer of
  // Config.Ini stays.
  run->add_option("--transfer", options->Transfer,
                  "The end-of-day transfer of a Z report: s confirm, c cancel, register: on the "
                  "register (default: ZTransfer of Config.Ini)")
      ->type_name("s|c|register")
      ->check(CLI::IsMember({"s", "c", "register"}, CLI::ignore_case).description(""));
  return {run, [options] { return RunBridge(*options); }};
}

}  // namespace danvore::cli
