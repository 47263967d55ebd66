/*
 * Copies ZPrintNow, an accepted ZTransfer and QuestionTimeOut into a TQuestionPolicy. The time-out
 * is clamped at 0 and turned into milliseconds, so 45 becomes 45000.
 */
#include "manager/question_policy.h"

#include <algorithm>

#include "core/config.h"

namespace danvore {

TQuestionPolicy QuestionPolicyFromConfig(const TIniConfig& Config) {
  const auto hold = Config.Hold();
  TQuestionPolicy policy;
  policy.PrintNow = Config.ZPrintNow;
  if (Config.ZTransfer == kZTransferCancel || Config.ZTransfer == kZTransferRegister)
    policy.Transfer = Config.ZTransfer;
  policy.TimeOutMs = std::max(Config.QuestionTimeOut, 0) * 1000;
  return policy;
}

}  // namespace danvore
