// danvore-cli check under a locale that names no charset.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cli/cli_process.h"
#include "platform/fs.h"
#include "support/temp_dir.h"

namespace danvore {
namespace {

using test::RunDanvoreCli;
using test::TCliRun;

// Runs danvore-cli with LC_ALL set for the child only as far as this test is
// concerned: the variable is put back afterwards.
TCliRun RunWithLocale(const char* locale, const std::vector<std::string>& args) {
  std::optional<std::string> saved;
  if (const char* value = std::getenv("LC_ALL")) saved = value;
  ::setenv("LC_ALL", locale, 1);
  const TCliRun run = RunDanvoreCli(args);
  if (saved) {
    ::setenv("LC_ALL", saved->c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  return run;
}

// Default is UTF-8 there, so Greek letters reach the register as Greek
// letters instead of "?".
TEST(CheckCommand, DefaultIsUtf8UnderTheCLocale) {
  const test::TTempDir dir;
  const std::string path = dir / "receipt.txt";
  ASSERT_TRUE(platform::WriteFileAtomic(path, "CR/1/0/\xCE\x9A\xCE\x91\xCE\xA6\xCE\x95\xCE\xA3\n"));
  const TCliRun reference = RunDanvoreCli({"check", "--input-encoding", "UTF-8", path});
  ASSERT_EQ(reference.ExitCode, 0) << reference.Err;
  for (const char* locale : {"C", "POSIX"}) {
    const TCliRun run = RunWithLocale(locale, {"check", path});
    EXPECT_EQ(run.ExitCode, 0) << locale << run.Err;
    EXPECT_EQ(run.Out, reference.Out) << locale;
    EXPECT_NE(run.Out.find("CA C1 D6 C5 D3"), std::string::npos) << run.Out;
  }
}

}  // namespace
}  // namespace danvore
