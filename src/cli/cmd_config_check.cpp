// danvore-cli config-check: what the bridge would make of Config.Ini, for
// the person who edits it.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "core/program_dir.h"
#include "manager/config_check.h"

namespace danvore::cli {

namespace {

constexpr const char* kFooter =
    "Checks Config.Ini of the program folder as the bridge reads it: unknown\n"
    "sections and keys (a misspelt [System] or Port is ignored by the bridge),\n"
    "values it cannot use (ConnKind, Port for the chosen transport, the\n"
    "encodings, DecimalType, ZTransfer, QuestionTimeOut, LogKeepDays, numbers\n"
    "that are not numbers), the watched folder (set, a folder, writable) and\n"
    "the answer and log folders (writable). One line per finding:\n"
    "\n"
    "  <file>:<line>: error|warning: [<section>] <key>=<value>: <cause>\n"
    "\n"
    "then a summary. Warnings (a missing file, a key given twice) change\n"
    "nothing the bridge does and do not fail the check.\n"
    "\n"
    "Exit status: 0 no errors (warnings allowed), 1 errors, 2 wrong arguments.";

// Findings print first, then the summary line. Only errors set exit status 1; warnings alone leave
// it at 0.
int RunConfigCheck() {
  // The report is built from the program folder's Config.Ini, with the default log folder passed
  // alongside it.
  const TConfigReport report = CheckConfigFile(ConfigFilePath(), DefaultLogDir());
  for (const TConfigFinding& finding : report.Findings)
    std::printf("%s\n", FindingText(report.Path, finding).c_str());
  std::printf("%s: %s\n", report.Path.c_str(), ReportSummary(report).c_str());
  return report.HasErrors() ? 1 : 0;
}

}  // namespace

// Takes no options: the callback always checks the Config.Ini of the program folder.
TCommand AddConfigCheckCommand(CLI::App& App) {
  CLI::App* check = App.add_subcommand("config-check", "Check Config.Ini and the folders it names");
  check->footer(kFooter);
  return {check, [] { return RunConfigCheck(); }};
}

}  // namespace danvore::cli
