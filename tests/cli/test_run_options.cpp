// The Z report's answers of danvore-cli run: the options given replace the
// answers of Config.Ini, the others stay.
#include <gtest/gtest.h>

#include "cli/run_options.h"

namespace danvore::cli {
namespace {

TEST(RunOptions, GivenOptionsReplaceTheConfiguredAnswers) {
  // Each row holds the configured PrintNow and Transfer, the options passed, and the answers
  // expected. An empty option string keeps the configured answer, so "nothing given" with true and
  // "c" configured stays true and "c". The --yes flag alone turns PrintNow on.
  const struct {
    const char* Name;
    bool ConfigPrintNow;
    const char* ConfigTransfer;
    TRunOptions Options;
    bool PrintNow;
    const char* Transfer;
  } cases[] = {
      {"nothing given", true, "c", {}, true, "c"},
      {"nothing given, No configured", false, "register", {}, false, "register"},
      {"--yes", false, "s", {true, "", ""}, true, "s"},
      {"--print-now yes", false, "s", {false, "yes", ""}, true, "s"},
      {"--print-now no", true, "s", {false, "no", ""}, false, "s"},
      {"--transfer register", true, "s", {false, "", "register"}, true, "register"},
      {"--transfer c --print-now no", true, "s", {false, "no", "c"}, false, "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TQuestionPolicy configured;
    configured.PrintNow = c.ConfigPrintNow;
    configured.Transfer = c.ConfigTransfer;
    // No option touches TimeOutMs, so the check that it is still 1234 catches ApplyRunOptions
    // resetting the fields it should carry over.
    configured.TimeOutMs = 1234;
    const TQuestionPolicy policy = ApplyRunOptions(configured, c.Options);
    EXPECT_EQ(policy.PrintNow, c.PrintNow);
    EXPECT_EQ(policy.Transfer, c.Transfer);
    EXPECT_EQ(policy.TimeOutMs, 1234);
  }
}

}  // namespace
}  // namespace danvore::cli
