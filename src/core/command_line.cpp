#include "core/command_line.h"

#include <memory>

#include "core/version.h"

namespace danvore {

namespace {

// The program and the subcommands given so far, as typed.
std::string CommandPath(const CLI::App& App) {
  std::string path = App.get_name();
  for (const CLI::App* sub = &App; !sub->get_subcommands().empty();) {
    sub = sub->get_subcommands().front();
    path += " " + sub->get_name();
  }
  return path;
}

// The usage line first, as help2man and readers expect, then the
// description.
class TUsageFirst : public CLI::Formatter {
 public:
  std::string make_description(const CLI::App*) const override { return std::string(); }
  std::string make_usage(const CLI::App* App, std::string Name) const override {
    return CLI::Formatter::make_usage(App, Name) + "\n" + CLI::Formatter::make_description(App);
  }
};

}  // namespace

void SetUpCommandLine(CLI::App& App, const std::string& Name) {
  App.name(Name);
  // Subcommands added later take the formatter of their parent.
  App.formatter(std::make_shared<TUsageFirst>());
  App.set_version_flag("--version", Name + " " + kVersion, "Show the version and exit");
  App.set_help_flag("-h,--help", "Show this help and exit");
}

std::string ParseErrorMessage(const CLI::App& App, const CLI::Error& Error) {
  const std::vector<std::string> extras = App.remaining(true);
  // CLI11 reports a word that names no subcommand only as a missing
  // subcommand: name the word instead, at the level it was given.
  const CLI::App* level = &App;
  while (!level->get_subcommands().empty())
    level = level->get_subcommands().front();
  if (!level->get_subcommands({}).empty())
    for (const std::string& word : extras)
      if (!word.empty() && word.front() != '-') return "unknown command '" + word + "'";
  // CLI11 lists unexpected arguments last one first.
  if (dynamic_cast<const CLI::ExtrasError*>(&Error) != nullptr && !extras.empty()) {
    std::string text = extras.size() > 1 ? "unexpected arguments:" : "unexpected argument:";
    for (const std::string& word : extras)
      text += " " + word;
    return text;
  }
  return Error.what();
}

std::string ParseErrorText(const CLI::App& App, const CLI::Error& Error) {
  return CommandPath(App) + ": " + ParseErrorMessage(App, Error);
}

std::optional<int> ParseCommandLine(CLI::App& App, const std::vector<std::string>& Args,
                                    std::ostream& Out, std::ostream& Err) {
  // CLI11 takes a vector of arguments last one first.
  std::vector<std::string> reversed(Args.rbegin(), Args.rend());
  try {
    App.parse(reversed);
    return std::nullopt;
  } catch (const CLI::Success& done) {
    return App.exit(done, Out, Err);
  } catch (const CLI::Error& error) {
    Err << ParseErrorText(App, error) << "\nRun '" << CommandPath(App)
        << " --help' for more information.\n";
    return kUsageExitCode;
  }
}

}  // namespace danvore
