/*
 * Answers the operator's questions without a screen, from the question policy. AskPrintNow gives
 * the policy's answer unless aborted, and ShowTransferConfirm drives the transfer dialog's timer
 * once per tick until the dialog closes, logging its texts. Abort sets a flag and signals FWake so
 * that a waiting tick ends at once.
 */
#include "manager/headless_prompt.h"

#include "core/config.h"
#include "core/format.h"
#include "core/logger.h"

namespace danvore {

THeadlessPrompt::THeadlessPrompt(TQuestionPolicy Policy, TClockMs Clock, int TickMs)
    : FPolicy(std::move(Policy)), FClock(std::move(Clock)), FTickMs(TickMs) {}

bool THeadlessPrompt::Aborted() const {
  return FAborted || !GetConfig().AppRunning;
}

bool THeadlessPrompt::AskPrintNow() {
  const bool yes = FPolicy.PrintNow && !Aborted();
  AddLog(llNotice, Format("%s %s", kPrintNowText, yes ? "Yes" : "No"), true);
  return yes;
}

bool THeadlessPrompt::ShowTransferConfirm(THecrLink& link) {
  TTransferConfirm dialog(link, FClock);
  dialog.OnMessage = [](const std::string& text) { AddLog(llWarning, text, true); };
  dialog.OnAutoAnswer = [](const std::string& letter) {
    AddLog(llNotice, Format(kTransferAutoAnswerPattern, kTransferCaption, letter), true);
  };
  // A closing application answers nothing in anybody's place.
  if (!Aborted()) dialog.SetAutoAnswer(FPolicy.Transfer, 0);
  AddLog(llNotice, Format("%s: %s", kTransferCaption, kTransferMessage), true);
  dialog.Show();
  std::string shown;
  while (!dialog.Closed()) {
    // Logged only when it changes, so each tick does not repeat the same countdown text.
    if (dialog.CancelCountText() != shown) {
      shown = dialog.CancelCountText();
      AddLog(llNotice, shown, true);
    }
    // Checked on both sides of the wait, so an abort during the tick closes the box before another
    // timer step.
    if (Aborted() || FWake.WaitFor(FTickMs) || Aborted()) {
      dialog.CloseBox();
      break;
    }
    if (dialog.TimerEnabled()) dialog.TimerTimer();
  }
  const bool confirmed = dialog.ModalResult() == mrOk;
  AddLog(llNotice, Format("%s: %s", kTransferCaption, confirmed ? "OK" : kTransferCancelText),
         true);
  return confirmed;
}

void THeadlessPrompt::Abort() {
  // The flag first: the loop that the signal wakes then finds it set.
  FAborted = true;
  FWake.Set();
}

}  // namespace danvore
