// How the questions of a Z report are answered when nobody answers them:
// the headless bridge takes these answers at once, the desktop after its
// operator has let the time-out pass.
#pragma once

#include <string>

namespace danvore {

class TIniConfig;

struct TQuestionPolicy {
  // "Print Now?": Yes or No.
  bool PrintNow = true;
  // The end-of-day transfer: "s" confirm, "c" cancel, "register": the
  // operator answers on the register itself.
  std::string Transfer = "s";
  // How long the desktop waits for its operator before the answers above
  // are taken.
  int TimeOutMs = 60000;
};

// ZPrintNow, ZTransfer and QuestionTimeOut of the configuration; a
// ZTransfer that is none of the three values counts as "s".
TQuestionPolicy QuestionPolicyFromConfig(const TIniConfig& Config);

}  // namespace danvore
