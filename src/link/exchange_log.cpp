/*
 * Implements the bounded exchange log. Start resets every counter and flag and restores the whole
 * budget. Discarded and the first Rejected dump once per exchange, and Accepted can draw on the
 * budget for noise in front of the reply. EndAttempt writes one summary line and clears only the
 * per-attempt counters.
 */
#include "link/exchange_log.h"

#include <algorithm>
#include <string>

#include "core/format.h"
#include "core/logger.h"
#include "link/protocol.h"

namespace danvore {

namespace {

// Shows at most kShortDumpBytes bytes, then "..." when cut: 40 bytes show 32 and the mark.
std::string ShortDump(const std::uint8_t* data, std::size_t size) {
  const std::size_t shown = std::min(size, kShortDumpBytes);
  return BytesToHex(data, shown) + (shown < size ? "..." : "");
}

}  // namespace

void TExchangeLog::Start() {
  *this = TExchangeLog();
}

std::size_t TExchangeLog::Spend(std::size_t wanted) {
  const std::size_t granted = std::min(wanted, FBudget);
  FBudget -= granted;
  return granted;
}

void TExchangeLog::Discarded(const TBytes& stale) {
  if (FDiscardLogged || stale.empty()) return;
  FDiscardLogged = true;
  WriteLog(Format("Discarded %d bytes waiting before the request: %s",
                  static_cast<int>(stale.size()), ShortDump(stale.data(), stale.size())),
           llWarning);
}

void TExchangeLog::Accepted(const std::uint8_t* data, std::size_t size) {
  const std::size_t start = FrameStart(data, size);
  // Bytes after the reply's frame are never dumped; they are counted as not dumped.
  const std::size_t end = std::min(size, start + FrameSize(data + start));
  // Noise in front of the reply is shown while the budget lasts.
  const std::size_t from = start <= FBudget ? 0 : start;
  // The noise is shown only when the budget covers all of it. With start 10 and budget 1024, 10
  // bytes are spent; with start 2000, none are spent and those bytes are counted.
  FBudget -= start - from;
  FNotDumped += from + (size - end);
  WriteLog("Receive:" + BytesToHex(data + from, end - from), llInfor);
}

void TExchangeLog::Rejected(const std::uint8_t* data, std::size_t size, std::size_t dropped) {
  ++FRejected;
  FRejectedBytes += dropped;
  if (FRejectionShown) return;
  FRejectionShown = true;
  const std::size_t shown = Spend(size);
  FNotDumped += size - shown;
  WriteLog("Receive:" + BytesToHex(data, shown) + (shown < size ? "..." : ""), llInfor);
}

void TExchangeLog::EndAttempt(const TBytes& pending) {
  // One rejection is already dumped, so only a second one calls for the summary.
  if (FRejected > 1 || FNotDumped > 0 || !pending.empty()) {
    std::string line =
        Format("Receive summary: %d frames rejected (%d bytes), %d incomplete checks", FRejected,
               static_cast<int>(FRejectedBytes), FIncomplete);
    if (FNotDumped > 0) line += Format(", %d bytes not dumped", static_cast<int>(FNotDumped));
    if (!pending.empty()) {
      line += Format(", %d bytes of an unfinished frame: %s", static_cast<int>(pending.size()),
                     ShortDump(pending.data(), pending.size()));
    }
    WriteLog(line, llInfor);
  }
  // The budget and the once-only flags stay as they are until the next Start.
  FRejected = 0;
  FRejectedBytes = 0;
  FIncomplete = 0;
  FNotDumped = 0;
}

}  // namespace danvore
