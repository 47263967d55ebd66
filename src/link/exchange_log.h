// The log lines of one exchange with the register, bounded whatever bytes
// arrive: the accepted reply in full, the first rejected frame and any
// stale input up to a budget, everything else counted in one summary line
// at the end of each attempt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"

namespace danvore {

// Bytes dumped per exchange beyond the accepted reply.
constexpr std::size_t kExchangeDumpBudget = 1024;
// Bytes shown of stale input and of an unfinished frame.
constexpr std::size_t kShortDumpBytes = 32;

class TExchangeLog {
 public:
  // A new exchange: the budget is whole again.
  void Start();
  // Input read away before the frame was written; logged once per exchange.
  void Discarded(const TBytes& stale);
  // The check found the reply (or the register's error reply) in `data`.
  void Accepted(const std::uint8_t* data, std::size_t size);
  // The check rejected the first frame of `data`; `dropped` bytes go.
  void Rejected(const std::uint8_t* data, std::size_t size, std::size_t dropped);
  // The check found no complete frame.
  void Incomplete() { ++FIncomplete; }
  // The end of an attempt, `pending` the bytes left unchecked: one summary
  // line when something was not dumped.
  void EndAttempt(const TBytes& pending);

 private:
  std::size_t Spend(std::size_t wanted);

  std::size_t FBudget = kExchangeDumpBudget;
  bool FDiscardLogged = false;
  bool FRejectionShown = false;
  int FRejected = 0;
  std::size_t FRejectedBytes = 0;
  int FIncomplete = 0;
  std::size_t FNotDumped = 0;
};

}  // namespace danvore
