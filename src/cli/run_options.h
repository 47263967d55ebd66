// The options of danvore-cli run that answer the questions of a Z report,
// over the answers Config.Ini gives (ZPrintNow, ZTransfer).
#pragma once

#include <string>

#include "manager/question_policy.h"

namespace danvore::cli {

struct TRunOptions {
  // --yes: the same as --print-now yes.
  bool Yes = false;
  // --print-now: "yes", "no", or empty when not given.
  std::string PrintNow;
  // --transfer: "s", "c", "register", or empty when not given.
  std::string Transfer;
};

// The configuration's policy with the options given on the command line in
// place of its answers.
TQuestionPolicy ApplyRunOptions(TQuestionPolicy Policy, const TRunOptions& Options);

}  // namespace danvore::cli
