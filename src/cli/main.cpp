// danvore-cli: the bridge without a window, the dry-run checker and the
// manual operations from a shell.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/command_line.h"
#include "core/program_dir.h"
#include "platform/args.h"

namespace {

constexpr const char* kDescription =
    "The DANVORE bridge without a window: runs command files against the fiscal\n"
    "register, checks them without one, and runs the register's manual operations.";

constexpr const char* kFooter =
    "--home DIR sets the program folder (Config.Ini, log/, Answer/); by default\n"
    "it is the folder of this executable. 'danvore-cli COMMAND --help' describes\n"
    "each command.";

}  // namespace

int main(int argc, char** argv) {
  using namespace danvore;
  CLI::App app(kDescription);
  SetUpCommandLine(app, "danvore-cli");
  app.footer(kFooter);
  app.require_subcommand(1);
  // Given before or after the command.
  app.fallthrough();
  // Filled during parsing but applied only after a successful parse and before any command runs,
  // so every Run, and the ProgramDir calls in it, sees the chosen folder.
  std::string home;
  app.add_option("--home", home, "The program folder")->type_name("DIR");

  // Each Add* call registers its subcommand on app now. After parsing, the first command whose
  // parser reports parsed is the one that runs.
  std::vector<cli::TCommand> commands{cli::AddRunCommand(app), cli::AddCheckCommand(app),
                                      cli::AddConfigCheckCommand(app), cli::AddStatusCommand(app)};
  for (cli::TCommand& manual : cli::AddManualCommands(app))
    commands.push_back(std::move(manual));
  commands.push_back(cli::AddServiceCommand(app));

  // A value means the parse has ended the program: help or version gives 0, a wrong argument gives
  // kUsageExitCode. No value means a command is to run.
  if (const auto exitCode =
          ParseCommandLine(app, platform::CommandLineArgs(argc, argv), std::cout, std::cerr))
    return *exitCode;
  if (!home.empty()) SetProgramDir(home);
  for (const cli::TCommand& command : commands)
    if (command.Parser->parsed()) return command.Run();
  // Reached only if no registered parser reports parsed.
  return kUsageExitCode;
}
