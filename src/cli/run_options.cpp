/*
 * Puts the command-line answers over the configuration's Z-report policy: --print-now, applied
 * after --yes, decides PrintNow when both are set.
 */
#include "cli/run_options.h"

namespace danvore::cli {

TQuestionPolicy ApplyRunOptions(TQuestionPolicy Policy, const TRunOptions& Options) {
  if (Options.Yes) Policy.PrintNow = true;
  if (!Options.PrintNow.empty()) Policy.PrintNow = Options.PrintNow == "yes";
  if (!Options.Transfer.empty()) Policy.Transfer = Options.Transfer;
  return Policy;
}

}  // namespace danvore::cli
