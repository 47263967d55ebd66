// The subcommands of danvore-cli. Each Add* function adds one subcommand
// with its options to the program's parser; the returned Run runs it once
// the command line has been parsed (global options such as --home applied)
// and returns the exit code.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <vector>

namespace danvore::cli {

struct TCommand {
  CLI::App* Parser = nullptr;
  std::function<int()> Run;
};

TCommand AddRunCommand(CLI::App& App);
// "service" with install, uninstall, start, stop, status and the hidden run,
// the entry the Windows service manager starts.
TCommand AddServiceCommand(CLI::App& App);
TCommand AddCheckCommand(CLI::App& App);
TCommand AddConfigCheckCommand(CLI::App& App);
TCommand AddStatusCommand(CLI::App& App);
// "x-report", "z-report", "void", "close-receipt", "check-conn".
std::vector<TCommand> AddManualCommands(CLI::App& App);

}  // namespace danvore::cli
