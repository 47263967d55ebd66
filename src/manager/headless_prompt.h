// The operator's answers when no one sits at a screen: the question
// policy's answers, given at once. "Print Now?" gets the policy's answer;
// the transfer confirmation gives the policy's letter as soon as the
// register waits for an answer (or, with "register", leaves the answer to
// the operator at the register) and then watches the register until it
// reports the transfer finished, or the five-minute limit passes.
#pragma once

#include <atomic>

#include "manager/operator_prompt.h"
#include "manager/question_policy.h"
#include "manager/transfer_confirm.h"
#include "platform/event.h"

namespace danvore {

class THeadlessPrompt : public IOperatorPrompt {
 public:
  // Clock and TickMs replace the monotonic clock and the one-second timer
  // (tests). The policy's time-out does not apply: nobody is waited for.
  explicit THeadlessPrompt(TQuestionPolicy Policy, TClockMs Clock = nullptr,
                           int TickMs = kTransferTickMs);

  bool AskPrintNow() override;
  bool ShowTransferConfirm(THecrLink& link) override;
  void Abort() override;

 private:
  bool Aborted() const;

  TQuestionPolicy FPolicy;
  TClockMs FClock;
  int FTickMs;
  std::atomic<bool> FAborted{false};
  platform::TEvent FWake;
};

}  // namespace danvore
