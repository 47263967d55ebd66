/*
 * Defines the desktop program's command line with CLI11 and parses it. DefineArgs binds the
 * positional MODE and --screenshot into a TAppArgs, which ParseAppArgs resets before each parse.
 * AnswerHelpOrVersion finds -h, --help or --version among the words and parses that word alone.
 */
#include "ui/app_args.h"

#include <algorithm>
#include <sstream>

#include "core/command_line.h"

namespace danvore::ui {

namespace {

constexpr const char* kDescription =
    "DANVORE: the bridge between point-of-sale programs and the fiscal register,\n"
    "with its settings window, the manual operations and a tray icon.";

constexpr const char* kFooter =
    "Without arguments one copy runs per user: a second start says \"App is\n"
    "already running!\". Any argument skips that check. Config.Ini, log/ and\n"
    "Answer/ live in the folder of the program.";

void DefineArgs(CLI::App& App, TAppArgs& Args) {
  SetUpCommandLine(App, "danvore");
  App.description(kDescription);
  App.footer(kFooter);
  // IsMember admits only the word Restart; the callback ignores the value and sets Restart, and
  // the empty description keeps the allowed set out of the help.
  App.add_option_function<std::string>(
         "MODE", [&Args](const std::string&) { Args.Restart = true; },
         "Restart: the copy started after new settings were applied; it waits for the old "
         "copy to let go of the program folder")
      ->check(CLI::IsMember({"Restart"}).description(""));
  App.add_option("--screenshot", Args.Screenshot,
                 "Show the window, save a picture of it to FILE and end")
      ->type_name("FILE");
}

}  // namespace

std::optional<int> ParseAppArgs(const std::vector<std::string>& Words, TAppArgs& Args,
                                std::ostream& Out, std::ostream& Err) {
  // Reset so that a reused TAppArgs keeps nothing from an earlier parse.
  Args = TAppArgs{};
  CLI::App app;
  DefineArgs(app, Args);
  return ParseCommandLine(app, Words, Out, Err);
}

std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& Words, std::ostream& Out) {
  for (const char* word : {"-h", "--help", "--version"}) {
    if (std::find(Words.begin(), Words.end(), word) == Words.end()) continue;
    TAppArgs ignored;
    std::ostringstream errors;
    // Parsing the found word alone means other arguments, right or wrong, cannot turn the answer
    // into an error; error text goes to a stream that is dropped.
    return ParseAppArgs({word}, ignored, Out, errors);
  }
  return std::nullopt;
}

}  // namespace danvore::ui
