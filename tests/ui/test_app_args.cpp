// The desktop program's arguments: the restart word, --screenshot, the help
// and the version, and a clear error for anything else.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ui/app_args.h"

namespace danvore::ui {
namespace {

// A nullopt exit code means the program goes on, and only then are Restart and Screenshot
// compared; a number means it stops with that code. Out and Err are parts: an empty part is found
// in any stream.
TEST(AppArgs, ReadsTheKnownArgumentsAndNamesTheWrongOnes) {
  const struct {
    std::vector<std::string> Words;
    std::optional<int> ExitCode;
    bool Restart;
    std::string Screenshot;
    std::string Out;  // a part of what goes to standard output
    std::string Err;  // a part of what goes to standard error
  } cases[] = {
      {{}, std::nullopt, false, "", "", ""},
      {{"Restart"}, std::nullopt, true, "", "", ""},
      {{"--screenshot", "main.png"}, std::nullopt, false, "main.png", "", ""},
      {{"--version"}, 0, false, "", std::string("danvore ") + DANVORE_VERSION + "\n", ""},
      {{"--help"}, 0, false, "", "--screenshot FILE", ""},
      {{"--screenshot"}, 2, false, "", "", "danvore: --screenshot: 1 required FILE missing"},
      {{"--fullscreen"}, 2, false, "", "", "danvore: unexpected argument: --fullscreen"},
      {{"restart"}, 2, false, "", "", "danvore: MODE: restart not in {Restart}"},
      {{"Restart", "Restart"}, 2, false, "", "", "danvore: unexpected argument: Restart"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    TAppArgs args;
    const std::optional<int> exitCode = ParseAppArgs(c.Words, args, out, err);
    // Both streams are attached to any failure inside this round.
    SCOPED_TRACE(out.str() + err.str());
    EXPECT_EQ(exitCode, c.ExitCode);
    if (!exitCode) {
      EXPECT_EQ(args.Restart, c.Restart);
      EXPECT_EQ(args.Screenshot, c.Screenshot);
    }
    EXPECT_NE(out.str().find(c.Out), std::string::npos);
    EXPECT_NE(err.str().find(c.Err), std::string::npos);
  }
}

TEST(AppArgs, HelpAndVersionAreAnsweredAmongOtherArguments) {
  const struct {
    std::vector<std::string> Words;
    std::optional<int> ExitCode;
    std::string Out;
  } cases[] = {
      {{"-platform", "offscreen", "--version"}, 0, std::string("danvore ") + DANVORE_VERSION},
      {{"Restart", "-h"}, 0, "Usage: danvore"},
      {{"Restart"}, std::nullopt, ""},
      {{"--screenshot", "x.png"}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    // front() is used only to label failures; every case has at least one word.
    EXPECT_EQ(AnswerHelpOrVersion(c.Words, out), c.ExitCode) << c.Words.front();
    EXPECT_NE(out.str().find(c.Out), std::string::npos) << out.str();
    if (!c.ExitCode) {
      EXPECT_TRUE(out.str().empty());
    }
  }
}

}  // namespace
}  // namespace danvore::ui
