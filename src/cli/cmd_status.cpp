// danvore-cli status: the state the running bridge keeps in its program
// folder, for people or, with --json, for programs.
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/commands.h"
#include "core/format.h"
#include "core/program_dir.h"
#include "manager/status_file.h"
#include "platform/fs.h"

namespace danvore::cli {

namespace {

constexpr const char* kFooter =
    "Shows status.json of the program folder, which a running bridge (danvore-cli\n"
    "run or the desktop program) rewrites every second: its state, whether the\n"
    "register answers, the last status word, the last file and its outcome, the\n"
    "files waiting, the answers by kind (.Ans, .ERR1, .ERR2), time-outs,\n"
    "reconnects and the last error. danvore.prom beside it holds the same\n"
    "counters for Prometheus (node_exporter's textfile collector).\n"
    "\n"
    "Exit status: 0 the bridge runs (running or paused), 1 it does not (stopped,\n"
    "failed, no status file, or not updated for 10 seconds), 2 wrong arguments.";

// A status that old was left by a bridge that did not stop cleanly.
constexpr std::int64_t kStaleSeconds = 10;

// Whole seconds since the epoch; RunStatus subtracts the file's "updated" field from it as the
// same kind of number.
std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Turns any JSON value into display text: null gives "unknown", a string is printed without
// quotes, a boolean gives yes/no. Anything else is printed as JSON text, for example 12 as "12" or
// an array with its brackets.
std::string Text(const nlohmann::json& value) {
  if (value.is_null()) return "unknown";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  return value.dump();
}

// A key missing from the file reads as null through value(), so its line prints "unknown" instead
// of failing.
void PrintForPeople(const nlohmann::json& status, const std::string& state, std::int64_t age) {
  std::printf("State:              %s (updated %lld s ago)\n", state.c_str(),
              static_cast<long long>(age));
  std::printf("Version:            %s\n", Text(status.value("version", nlohmann::json())).c_str());
  std::printf("Watched folder:     %s\n",
              Text(status.value("watched_folder", nlohmann::json())).c_str());
  std::printf("Register reachable: %s\n",
              Text(status.value("register_reachable", nlohmann::json())).c_str());
  std::printf("Last status word:   %s\n",
              Text(status.value("last_status_word", nlohmann::json())).c_str());
  // Without a last_file object the line reads "none".
  const nlohmann::json last = status.value("last_file", nlohmann::json());
  std::printf("Last file:          %s\n",
              last.is_object() ? (Text(last["name"]) + " (" + Text(last["outcome"]) + ")").c_str()
                               : "none");
  std::printf("Files waiting:      %s\n",
              Text(status.value("files_waiting", nlohmann::json())).c_str());
  // An empty object as the default makes the three answer counts print "unknown" when answers is
  // absent.
  const nlohmann::json answers = status.value("answers", nlohmann::json::object());
  std::printf("Answers:            %s .Ans, %s .ERR1, %s .ERR2\n",
              Text(answers.value("Ans", nlohmann::json())).c_str(),
              Text(answers.value("ERR1", nlohmann::json())).c_str(),
              Text(answers.value("ERR2", nlohmann::json())).c_str());
  std::printf("Retries:            %s, of which time-outs %s; reconnects %s\n",
              Text(status.value("failures", nlohmann::json())).c_str(),
              Text(status.value("timeouts", nlohmann::json())).c_str(),
              Text(status.value("reconnects", nlohmann::json())).c_str());
  // The default is an empty string, so a missing last_error prints "none"; a last_error that is
  // null prints "unknown".
  const std::string error = Text(status.value("last_error", nlohmann::json("")));
  std::printf("Last error:         %s\n", error.empty() ? "none" : error.c_str());
}

int RunStatus(bool json) {
  const std::string path = ProgramDir() + kStatusFileName;
  std::string bytes;
  // A missing or unreadable file means no bridge has written here: exit 1.
  if (!platform::ReadWholeFile(path, bytes)) {
    std::fprintf(stderr, "danvore-cli status: no status in %s: no bridge has run there\n",
                 path.c_str());
    return 1;
  }
  nlohmann::json status;
  try {
    status = nlohmann::json::parse(bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "danvore-cli status: %s is not a status file: %s\n", path.c_str(),
                 e.what());
    return 1;
  }
  std::string state = Text(status.value("state", nlohmann::json("unknown")));
  // A missing "updated" counts as 0, so the age becomes the whole time since the epoch and a live
  // state is marked stale.
  const std::int64_t age = UnixNow() - status.value("updated", std::int64_t{0});
  // "starting" counts as live for the stale mark, but the exit code below still treats it as not
  // running.
  const bool live = state == "running" || state == "paused" || state == "starting";
  // The stale note only changes the text for people; --json prints the file's bytes unchanged.
  if (live && age > kStaleSeconds) state += ", stale: the bridge no longer writes it";
  if (json) {
    std::fputs(bytes.c_str(), stdout);
  } else {
    PrintForPeople(status, state, age);
  }
  // For example, running updated 4 s ago gives 0; running 11 s ago gives 1; paused 3 s ago gives
  // 0; starting gives 1 at any age.
  return live && age <= kStaleSeconds && state != "starting" ? 0 : 1;
}

}  // namespace

TCommand AddStatusCommand(CLI::App& App) {
  // The flag lives in a shared_ptr that the Run lambda keeps, so the value CLI11 stores during
  // parsing is still readable when the command runs.
  auto json = std::make_shared<bool>(false);
  CLI::App* status =
      App.add_subcommand("status", "Show the state of the bridge of the program folder");
  status->footer(kFooter);
  status->add_flag("--json", *json, "Print status.json as it is, for programs");
  return {status, [json] { return RunStatus(*json); }};
}

}  // namespace danvore::cli
