/*
 * Builds the simulator's command line with CLI11 and fills a TSimCommandLine. Transport and
 * register options write straight into its fields. Register-state and fault options instead become
 * control lines, appended to Options.Commands in the order they appear. ParseCommandLine resets
 * the output, parses, demands at least one transport, then runs the collected lines against a
 * scratch register so that a bad value fails before anything starts. UsageText renders the help
 * from a separate app, and VersionText the version text.
 */
#include "ecr-sim/options.h"

#include <cerrno>
#include <cstdlib>
#include "core/command_line.h"
#include "core/version.h"
#include "ecr-sim/control.h"

namespace danvore::sim {

namespace {

constexpr char kDescription[] =
    "A fake fiscal register that answers the bridge's wire protocol. It prints where it\n"
    "listens (\"listening on HOST:PORT\", \"pty LINK -> /dev/pts/N\", \"serial DEVICE at\n"
    "BAUD\") and runs until SIGINT, SIGTERM or the command quit on standard input.\n"
    "Choose at least one transport: --tcp, --pty or --serial (several may be given).";

// "HOST:PORT", "[::1]:PORT"; port 0 picks a free one.
bool ParseTcp(const std::string& value, TSimCommandLine& out) {
  // rfind takes the last colon, so a bracketed IPv6 host keeps its own colons: "[::1]:8080" gives
  // host "::1" and port 8080. A value starting with a colon has an empty host and is rejected.
  const std::size_t colon = value.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = value.substr(0, colon);
  // The brackets are stripped only when something lies between them.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const std::string port = value.substr(colon + 1);
  char* end = nullptr;
  // errno is cleared so that an out-of-range strtol result shows up. The check below then rejects
  // an empty port, trailing characters and any number outside 0..65535.
  errno = 0;
  const long number = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || errno != 0 || *end != '\0' || number < 0 || number > 65535) return false;
  // out is changed only after the value has passed every check.
  out.Tcp = true;
  out.TcpHost = host;
  out.TcpPort = static_cast<int>(number);
  return true;
}

// Options that become one control line: the command word, the separator
// between the values that the option takes in one argument, and the help.
struct TControlOption {
  const char* Name;
  const char* Command;
  // Zero means the value goes into the command unchanged.
  char Separator;
  // The placeholder for the value shown in the help.
  const char* Value;
  const char* Help;
};

// Each row becomes one control line, for example --pending 3,4 runs "pending 3 4".
constexpr TControlOption kRegisterOptions[] = {
    {"--pending", "pending", ',', "FIRST,SECOND", "pending records for 20002 and 10009"},
    {"--transfer", "transfer", ',', "S,A[,D[,LEN]]",
     "end-of-day transfer state (status, attempts, done, length)"},
    {"--clerk", "clerk", ':', "ID:PASSWORD", "add a clerk (clerk 1 with password 0 exists)"},
    {"--props-status", "props-status", 0, "N", "Status byte of the properties answer (1)"},
    {"--props-length", "props-length", 0, "N", "length of the properties answer, 26 or 28 (28)"},
};

// --kill-after-id maps to the control word exit-after, so option name and command word differ
// there.
constexpr TControlOption kFaultOptions[] = {
    {"--delay", "delay", 0, "MS", "delay every reply"},
    {"--drop", "drop", 0, "N", "lose the Nth request"},
    {"--stale", "stale", ',', "COUNT[,GAP_MS]", "stale packet number replies before the real ones"},
    {"--garbage", "garbage", 0, "COUNT", "noise bytes before the next replies"},
    {"--split", "split", ',', "MS[,COUNT]", "replies in two bursts MS ms apart"},
    {"--close-after", "close-after", 0, "N", "close the connection after N requests"},
    {"--refuse", "refuse", ':', "ID:ERROR[:fe]", "refuse the next command ID with ERROR"},
    {"--exec-drop", "exec-drop", ',', "ID[,NTH]",
     "execute the NTH (1) next command ID without answering"},
    {"--exec-close", "exec-close", ',', "ID[,NTH]",
     "execute the NTH (1) next command ID, then close the connection"},
    {"--late", "late", ',', "ID[,NTH],MS",
     "execute the NTH (1) next command ID at once, reply MS ms later"},
    {"--exec-lose", "exec-lose", ',', "ID[,NTH]",
     "execute the NTH (1) next command ID, then lose the open receipt as by a power cut; no "
     "reply"},
    {"--kill-pid", "kill-pid", 0, "PID", "the process that --kill-after-id ends"},
    {"--kill-after-id", "exit-after", ',', "ID[,NTH]",
     "after executing the NTH (1) next command ID, kill PID (SIGKILL); without --kill-pid the "
     "simulator itself exits at once"},
};

// In the order given: a later fault queues behind an earlier one.
void AddControlOption(CLI::App& app, const TControlOption& option, const char* group,
                      TSimCommandLine& out) {
  // trigger_on_parse runs the callback for each occurrence as it is parsed, and TakeAll keeps
  // every occurrence. Repeated options therefore each add their own line, in command-line order.
  // Example: --refuse 10004:3:fe appends "refuse 10004 3 fe".
  app.add_option_function<std::string>(
         option.Name,
         [&out, option](const std::string& value) {
           std::string words = value;
           if (option.Separator != 0)
             for (char& c : words)
               if (c == option.Separator) c = ' ';
           out.Options.Commands.push_back(std::string(option.Command) + " " + words);
         },
         option.Help)
      ->type_name(option.Value)
      ->group(group)
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void DefineOptions(CLI::App& app, TSimCommandLine& out) {
  SetUpCommandLine(app, "danvore-ecr-sim");
  app.description(kDescription);
  app.footer(ControlHelp());
  // Set before any option is added, so a plain option given twice keeps its last value.
  // AddControlOption overrides this with TakeAll.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  const char* transports = "Transports";
  app.add_option_function<std::string>(
         "--tcp",
         [&out](const std::string& value) {
           // A bad value throws ValidationError, which app.parse reports like any other option
           // error.
           if (!ParseTcp(value, out))
             throw CLI::ValidationError("--tcp needs HOST:PORT, not " + value);
         },
         "listen on a loopback address; port 0 picks a free one")
      ->type_name("HOST:PORT")
      ->group(transports);
  app.add_flag("--allow-remote", out.Options.AllowRemote,
               "permit --tcp on an address that is not loopback")
      ->group(transports);
  app.add_option("--pty", out.PtyLink, "open a pseudo-terminal, LINK becomes a link to its slave")
      ->type_name("LINK")
      ->group(transports);
  app.add_option("--serial", out.SerialDevice, "serve a real serial port (8N1, no flow control)")
      ->type_name("DEVICE")
      ->group(transports);
  app.add_option_function<int>(
         "--baud",
         [&out](int baud) {
           // One --baud sets both the register's line speed and the speed the serial port opens
           // at. Without it, SerialBaud keeps its 9600.
           out.Options.Setup.Baud = baud;
           out.SerialBaud = baud;
         },
         "the register's speed: the probe (id 100) is answered only when the line runs at N "
         "(serial: opened at N, else 9600)")
      ->type_name("N")
      ->check(CLI::Range(1, 4000000).description(""))
      ->group(transports);
  const char* registerGroup = "Register";
  app.add_option("--ecr-id", out.Options.EcrId, "ECR id of the replies (1)")
      ->type_name("N")
      ->check(CLI::Range(0u, 0x7FFFFFFFu).description(""))
      ->group(registerGroup);
  app.add_option("--journal", out.Options.JournalPath, "append what the register prints (UTF-8)")
      ->type_name("FILE")
      ->group(registerGroup);
  app.add_option("--frames", out.Options.FramesPath, "append every request as a JSON line")
      ->type_name("FILE")
      ->group(registerGroup);
  app.add_option("--records", out.Options.RecordsPath,
                 "append every finished print record (receipt, report, free text, invoice, "
                 "table, drawer) as a JSON line")
      ->type_name("FILE")
      ->group(registerGroup);
  // The flag can only set ReceiptData to false.
  app.add_flag_callback(
         "--no-receipt-data", [&out] { out.Options.Setup.ReceiptData = false; },
         "a closed receipt leaves no data for 10009 (bit 0x02)")
      ->group(registerGroup);
  app.add_option("--status", out.Options.Setup.StatusBits,
                 "initial status word bits (see status below)")
      ->type_name("BITS")
      ->group(registerGroup);
  app.add_option("--status-text", out.Options.Setup.StatusText,
                 "status text sent with the status word")
      ->type_name("TEXT")
      ->group(registerGroup);
  // Control options are added after the plain ones, yet their lines still run in the order given
  // on the command line.
  for (const TControlOption& option : kRegisterOptions)
    AddControlOption(app, option, registerGroup, out);
  for (const TControlOption& option : kFaultOptions)
    AddControlOption(app, option, "Faults", out);
  // --command appends the line untouched and queues with the other control options in command-line
  // order.
  app.add_option_function<std::string>(
         "--command", [&out](const std::string& line) { out.Options.Commands.push_back(line); },
         "run any standard-input command at start")
      ->type_name("LINE")
      ->group("Faults")
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// Runs the control lines on a scratch register so that a bad value is
// reported with its option before anything starts.
bool CheckCommands(const std::vector<std::string>& commands, std::string& error) {
  // A fresh state, plan and quit flag, so running the lines here touches nothing that the real
  // simulator is built from.
  TRegisterState state;
  TFaultPlan faults;
  bool quit = false;
  TControlTarget target{state, faults, quit};
  for (const std::string& command : commands) {
    std::string reply;
    // The first line RunControl rejects stops the check, and its reply becomes the error text.
    if (!RunControl(command, target, reply)) {
      error = reply;
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, TSimCommandLine& out,
                      std::string& error) {
  // Reset first so that nothing from an earlier call survives in out.
  out = TSimCommandLine{};
  CLI::App app;
  DefineOptions(app, out);
  // CLI11 takes a vector of arguments last one first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out.Help = true;
    return true;
  } catch (const CLI::CallForVersion&) {
    out.Version = true;
    return true;
  } catch (const CLI::Error& e) {
    error = ParseErrorMessage(app, e);
    return false;
  }
  // At least one of the three transports must be chosen; several may be.
  if (!out.Tcp && out.PtyLink.empty() && out.SerialDevice.empty()) {
    error = "choose a transport: --tcp, --pty or --serial";
    return false;
  }
  return CheckCommands(out.Options.Commands, error);
}

std::string UsageText() {
  // A throwaway TSimCommandLine gives the options somewhere to bind; only the rendered help is
  // kept.
  CLI::App app;
  TSimCommandLine scratch;
  DefineOptions(app, scratch);
  return app.help();
}

std::string VersionText() {
  return std::string("danvore-ecr-sim ") + kVersion;
}

}  // namespace danvore::sim
