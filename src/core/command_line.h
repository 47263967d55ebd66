// The command line of the three programs, parsed with CLI11: one way to
// answer --help and --version and to report a wrong argument.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace danvore {

// Exit code of a command line that cannot be used.
inline constexpr int kUsageExitCode = 2;

// A parser for the program `Name`: -h/--help, and --version printing
// "<Name> <version>", the project's version.
void SetUpCommandLine(CLI::App& App, const std::string& Name);

// Parses `Args` (without the program's name). Nothing when the program goes
// on; otherwise the exit code to end with: 0 after the help or the version
// was written to `Out`, kUsageExitCode after the error was written to `Err`
// as "<program> [<command>]: <what is wrong>" and a hint at --help.
std::optional<int> ParseCommandLine(CLI::App& App, const std::vector<std::string>& Args,
                                    std::ostream& Out, std::ostream& Err);

// What is wrong with the arguments of a failed parse: CLI11's message, but
// an unknown subcommand is named and unexpected arguments keep their order.
std::string ParseErrorMessage(const CLI::App& App, const CLI::Error& Error);
// The same as "<program> [<command>]: <what is wrong>".
std::string ParseErrorText(const CLI::App& App, const CLI::Error& Error);

}  // namespace danvore
