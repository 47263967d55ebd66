/*
 * Counts what the worker does under one mutex. The worker thread calls the event methods, and
 * Snapshot copies every field under the same lock, so a reader never sees a half-updated set.
 * Register reachability is learned from two places: a status read marks it reachable, and a
 * timed-out or failed connect marks it unreachable.
 */
#include "manager/worker_stats.h"

#include "platform/clock.h"

namespace danvore {

void TWorkerStats::ThreadStarted() {
  std::lock_guard<std::mutex> lock(FLock);
  FData.Started = true;
  FData.LastTurnMs = platform::MonotonicMs();
}

void TWorkerStats::ThreadEnded() {
  std::lock_guard<std::mutex> lock(FLock);
  FData.Ended = true;
}

void TWorkerStats::LoopTurned() {
  std::lock_guard<std::mutex> lock(FLock);
  ++FData.Turns;
  FData.LastTurnMs = platform::MonotonicMs();
}

void TWorkerStats::AnswerWritten(const std::string& File, TRetCode Code) {
  std::lock_guard<std::mutex> lock(FLock);
  FData.LastFile = File;
  // Success counts as Ans and an invalid command as ERR1; every other code counts as ERR2.
  if (Code == rcSuccess) {
    ++FData.Answers;
    FData.LastOutcome = "Ans";
  } else if (Code == rcInvalidCommand) {
    ++FData.Err1;
    FData.LastOutcome = "ERR1";
  } else {
    ++FData.Err2;
    FData.LastOutcome = "ERR2";
  }
}

void TWorkerStats::FileFailed(const std::string& File, const TResult& Result) {
  std::lock_guard<std::mutex> lock(FLock);
  ++FData.Failures;
  FData.LastFile = File;
  FData.LastOutcome = Result.Code == rcTimeOut ? "time-out" : "kept for a retry";
  // A time-out with no message is recorded as "no answer"; other failures keep their message as
  // given, even an empty one.
  FData.LastError = Result.Code == rcTimeOut && Result.Msg.empty() ? "no answer" : Result.Msg;
  if (Result.Code == rcTimeOut) ++FData.TimeOuts;
  // Only time-outs and connect errors say anything about reachability; other failures leave it as
  // it was.
  if (Result.Code == rcTimeOut || Result.Code == rcEConnect) {
    FData.RegisterKnown = true;
    FData.RegisterReachable = false;
  }
}

void TWorkerStats::LinkOpened() {
  std::lock_guard<std::mutex> lock(FLock);
  ++FData.LinkOpens;
}

void TWorkerStats::StatusRead(std::int32_t Status) {
  std::lock_guard<std::mutex> lock(FLock);
  FData.RegisterKnown = true;
  FData.RegisterReachable = true;
  FData.HaveStatus = true;
  FData.LastStatus = Status;
}

TWorkerSnapshot TWorkerStats::Snapshot() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FData;
}

}  // namespace danvore
