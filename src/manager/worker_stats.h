// What the worker has done, for the status file and the service manager:
// the worker's thread reports through a few calls, any other thread reads
// one consistent copy.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "core/result.h"

namespace danvore {

struct TWorkerSnapshot {
  bool Started = false;  // the thread has begun
  bool Ended = false;    // the thread has ended
  std::uint64_t Turns = 0;
  std::int64_t LastTurnMs = 0;  // monotonic clock of the last turn
  // The register answered the last status query (Known: there was one).
  bool RegisterKnown = false;
  bool RegisterReachable = false;
  bool HaveStatus = false;
  std::int32_t LastStatus = 0;
  std::string LastFile;
  std::string LastOutcome;  // "Ans", "ERR1", "ERR2", or the passing failure
  std::uint64_t Answers = 0;
  std::uint64_t Err1 = 0;
  std::uint64_t Err2 = 0;
  std::uint64_t Failures = 0;  // passing failures: the file stays
  std::uint64_t TimeOuts = 0;
  std::uint64_t LinkOpens = 0;
  std::string LastError;
};

class TWorkerStats {
 public:
  void ThreadStarted();
  void ThreadEnded();
  // Every wait of the worker: its loop turns.
  void LoopTurned();
  // The answer or error file of a file is written (rcSuccess: .Ans,
  // rcInvalidCommand: .ERR1, otherwise .ERR2).
  void AnswerWritten(const std::string& File, TRetCode Code);
  // The file stays for a later pass: no link, no answer, another failure.
  void FileFailed(const std::string& File, const TResult& Result);
  void LinkOpened();
  void StatusRead(std::int32_t Status);

  TWorkerSnapshot Snapshot() const;

 private:
  mutable std::mutex FLock;
  TWorkerSnapshot FData;
};

}  // namespace danvore
