/*
 * Drives the end-of-day transfer question against the register through command 10012. Show starts
 * a showing. Each timer tick refreshes the register's state and either times out after five
 * minutes or gives a due automatic answer. The buttons and the automatic answer share Answer's
 * sequence of refresh, send and refresh. A finished transfer closes as OK, while the close box,
 * the limit and an automatic cancel close as cancelled.
 */
#include "manager/transfer_confirm.h"

#include <exception>

#include "core/format.h"
#include "encoding/codec.h"
#include "link/hecr_link.h"
#include "platform/clock.h"

namespace danvore {

namespace {

constexpr std::int32_t kGeneralCommand = 10012;
constexpr int kQueryRetries = 9;
constexpr const char* kEcrId = "123456";
constexpr int kStatusFinished = 2;

// Reads one binary byte of the reply; a field that does not decode gives 0.
int DecodeByte(const TBytes& Buf, int Pos) {
  std::int64_t value = 0;
  GccEncode().BufToData(dtBIN, Buf, Pos, 1).TryAsInt64(value);
  return static_cast<int>(value);
}

}  // namespace

void QueryEndDailyStatus(THecrLink& Link, int WaitTime, int& Status, TResult& Result, bool& Done,
                         int& CancelCount) {
  // The outputs are reset first, so a failed send leaves them at 0 / false.
  Status = 0;
  CancelCount = 0;
  Done = false;
  TBytes buf = GccEncode().GreekBytes("e");
  const int len = static_cast<int>(buf.size());
  Result = Link.SendBuffer(kGeneralCommand, buf, 0, len, WaitTime, kQueryRetries, kEcrId);
  if (Result.Code != rcSuccess) return;
  // The reply is read back from buf. A reply of fewer than two bytes counts as a finished
  // transfer.
  if (buf.size() < 2) {
    Done = true;
    return;
  }
  Status = DecodeByte(buf, 0);
  CancelCount = DecodeByte(buf, 1);
  // A third byte is optional; only the value 1 marks the transfer done.
  if (buf.size() > 2) Done = buf[2] == 1;
}

void SendEndDailyChoice(THecrLink& Link, const std::string& Letter, TResult& Result) {
  TBytes buf = GccEncode().GreekBytes(Letter);
  const int len = static_cast<int>(buf.size());
  Result = Link.SendBuffer(kGeneralCommand, buf, 0, len, kEcrId);
}

TTransferConfirm::TTransferConfirm(THecrLink& Link, TClockMs Clock)
    : FLink(Link), FClock(Clock ? std::move(Clock) : TClockMs(platform::MonotonicMs)) {}

std::int64_t TTransferConfirm::Now() const {
  return FClock();
}

void TTransferConfirm::ShowMessage(const std::string& Text) {
  if (OnMessage) OnMessage(Text);
}

void TTransferConfirm::Show() {
  // Shows the attempt count as 0 until the first successful refresh replaces it.
  FCancelCountText = Format(kTransferAttemptPattern, 0);
  TResult ignored;
  RefreshState(ignored);
  FTimerEnabled = true;
  FlastCheck = Now();
  FModalResult = mrNone;
  FAnswered = false;
  // Elapsed 0 lets an automatic answer with AfterMs 0 go out at once if the register already
  // waits.
  AnswerIfDue(0);
}

void TTransferConfirm::RefreshState(TResult& Result) {
  int status = 0;
  int count = 0;
  bool done = false;
  QueryEndDailyStatus(FLink, kTransferQueryWaitMs, status, Result, done, count);
  // On failure, the earlier status, count and button state stay as they were.
  if (Result.Code != rcSuccess) return;
  FEndDailyStatus = status;
  FCurCancelCount = count;
  // Either the done flag or status 2 closes the dialog as OK and stops the timer.
  if (done || status == kStatusFinished) {
    FModalResult = mrOk;
    FTimerEnabled = false;
    return;
  }
  // While an answer's exchange runs, the buttons stay disabled, even when the register waits.
  FButtonsEnabled = status != 0 && !FAnswering;
  FCancelCountText = Format(kTransferAttemptPattern, count);
}

void TTransferConfirm::TimerTimer() {
  // A tick that arrives while one is still running is dropped. The timer is off during the tick
  // and is re-armed on the way out, including when an exception propagates.
  if (FBusy) return;
  FTimerEnabled = false;
  FBusy = true;
  try {
    TResult ignored;
    RefreshState(ignored);
    // Checked after the refresh: at the limit, Cancel wins over a late OK.
    const std::int64_t elapsed = Now() - FlastCheck;
    // Elapsed counts from Show. For example, 300000 ms or more closes the dialog as cancelled.
    if (elapsed >= kTransferLimitMs) {
      FModalResult = mrCancel;
      FTimerEnabled = false;
    } else {
      AnswerIfDue(elapsed);
    }
  } catch (...) {
    FBusy = false;
    FTimerEnabled = true;
    throw;
  }
  FBusy = false;
  FTimerEnabled = true;
}

void TTransferConfirm::btnYesClick() {
  Answer(kTransferConfirmLetter);
}

void TTransferConfirm::btnCancelClick() {
  Answer(kTransferCancelLetter);
}

void TTransferConfirm::CloseBox() {
  FModalResult = mrCancel;
  FTimerEnabled = false;
}

void TTransferConfirm::SetAutoAnswer(const std::string& Letter, std::int64_t AfterMs) {
  // FAutoLetter points at the constant itself, which is why AnswerIfDue can compare it by pointer.
  // Any other letter leaves it null.
  FAutoLetter = nullptr;
  if (Letter == kTransferConfirmLetter) FAutoLetter = kTransferConfirmLetter;
  if (Letter == kTransferCancelLetter) FAutoLetter = kTransferCancelLetter;
  FAutoAfterMs = AfterMs;
}

std::string TTransferConfirm::PendingAutoAnswer() const {
  return FAutoLetter != nullptr && !FAnswered && !Closed() ? FAutoLetter : std::string();
}

std::int64_t TTransferConfirm::AutoAnswerInMs() const {
  // For example, with AfterMs 30000 and 12000 ms since Show, 18000 is left; the result never goes
  // below 0.
  const std::int64_t left = FAutoAfterMs - (Now() - FlastCheck);
  return left > 0 ? left : 0;
}

void TTransferConfirm::AnswerIfDue(std::int64_t Elapsed) {
  // Only while the register waits for the answer: the same condition as the
  // buttons'.
  if (PendingAutoAnswer().empty() || !FButtonsEnabled || Elapsed < FAutoAfterMs) return;
  if (OnAutoAnswer) OnAutoAnswer(FAutoLetter);
  Answer(FAutoLetter);
  // A cancel given in the operator's place ends the question: nobody is
  // there to answer the register's next ask, and waiting for the five-minute
  // limit would hold the folder up for nothing.
  if (FAutoLetter == kTransferCancelLetter && !Closed()) CloseBox();
}

void TTransferConfirm::Answer(const char* Letter) {
  if (!FButtonsEnabled || Closed()) return;
  // FAnswered is set first, so the automatic answer is no longer pending once any answer starts.
  FAnswered = true;
  FTimerEnabled = false;
  FAnswering = true;
  try {
    TResult result;
    // A fresh status comes before the send; each failed step reports its message and skips the
    // rest.
    RefreshState(result);
    if (result.Code != rcSuccess) {
      ShowMessage(result.Msg);
    } else {
      SendEndDailyChoice(FLink, Letter, result);
      if (result.Code != rcSuccess) {
        ShowMessage(result.Msg);
      } else {
        RefreshState(result);
        if (result.Code != rcSuccess) ShowMessage(result.Msg);
      }
    }
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
  // The timer resumes unless the last successful refresh saw the finished status.
  if (FEndDailyStatus != kStatusFinished) FTimerEnabled = true;
  FAnswering = false;
}

}  // namespace danvore
