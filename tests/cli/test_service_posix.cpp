// danvore-cli service on a system without the Windows service manager:
// every action says where the service lives here instead, and the
// arguments are checked as everywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "support/temp_dir.h"

namespace danvore {
namespace {

// Actions the system cannot serve exit with 1, while usage errors exit with 2: a missing
// subcommand, an unknown one, or extra arguments. In every case standard output stays empty.
TEST(ServiceCommand, OnLinuxEveryActionPointsAtTheSystemdUnit) {
  test::TTempDir home;
  const struct {
    std::vector<std::string> Args;
    int ExitCode;
    std::string Err;  // a part of standard error
  } cases[] = {
      {{"service", "install"},
       1,
       "danvore-cli service install: not available on this system; on Linux the bridge runs as "
       "the systemd unit danvore.service"},
      {{"service", "uninstall"}, 1, "danvore-cli service uninstall: not available"},
      {{"service", "start"}, 1, "danvore-cli service start: not available"},
      {{"service", "stop"}, 1, "danvore-cli service stop: not available"},
      {{"service", "status"}, 1, "danvore-cli service status: not available"},
      {{"service", "run"}, 1, "danvore-cli service run: not available"},
      {{"service"}, 2, "danvore-cli service: A subcommand is required"},
      {{"service", "restart"}, 2, "danvore-cli service: unknown command 'restart'"},
      {{"service", "install", "--name", "x"},
       2,
       "danvore-cli service install: unexpected arguments: --name x"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.Args;
    // --home goes before the service words, as the command line expects.
    args.insert(args.begin(), {"--home", home.Path()});
    const test::TCliRun run = test::RunDanvoreCli(args);
    SCOPED_TRACE(run.Out + run.Err);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_NE(run.Err.find(c.Err), std::string::npos);
    EXPECT_TRUE(run.Out.empty());
  }
}

// install checks that the program folder exists even where it can do nothing else, and exits with
// 1 naming the missing path.
TEST(ServiceCommand, InstallNamesAProgramFolderThatDoesNotExist) {
  test::TTempDir folder;
  const std::string missing = folder.Path() + "/not-there";
  const test::TCliRun run = test::RunDanvoreCli({"--home", missing, "service", "install"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("the program folder " + missing + " does not exist"), std::string::npos)
      << run.Err;
}

// The help exits with 0 and lists the five actions. It leaves out run, which is meant for the
// service manager, and mentions DanvoreBridge.
TEST(ServiceCommand, TheHelpListsTheActionsButNotTheManagersEntry) {
  const test::TCliRun run = test::RunDanvoreCli({"service", "--help"});
  EXPECT_EQ(run.ExitCode, 0);
  // Two leading spaces and a trailing space match an entry of the action list, not the same word
  // elsewhere in the text.
  for (const char* action : {"install", "uninstall", "start", "stop", "status"})
    EXPECT_NE(run.Out.find(std::string("  ") + action + " "), std::string::npos) << action;
  EXPECT_EQ(run.Out.find("  run "), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("DanvoreBridge"), std::string::npos);
}

}  // namespace
}  // namespace danvore
