// The desktop program's command line: the single argument Restart of the
// copy the apply step starts, the hidden --screenshot FILE, --help and
// --version. Qt's own options (-platform, -style, ...) are taken by the
// application object before these are read.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace danvore::ui {

struct TAppArgs {
  bool Restart = false;
  // Where --screenshot saves a picture of the window; empty without it.
  std::string Screenshot;
};

// Parses the arguments after the program's name into `Args`. Nothing when
// the program goes on; otherwise the exit code: 0 after the help or the
// version was written to `Out`, 2 after the error was written to `Err`.
std::optional<int> ParseAppArgs(const std::vector<std::string>& Words, TAppArgs& Args,
                                std::ostream& Out, std::ostream& Err);

// --help and --version are answered before the application object exists,
// so that they work without a display: the exit code when `Words` asks for
// one of them, written to `Out`.
std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& Words, std::ostream& Out);

}  // namespace danvore::ui
