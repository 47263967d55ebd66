// Constants and small helpers that the worker's source files share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "packing/command_data.h"

namespace danvore {

class TManager;

namespace worker {

inline constexpr const char* kEcrId = "123456";
inline constexpr const char* kReadEcrId = "1";
inline constexpr const char* kError = "Error";
inline constexpr const char* kOK = "OK";
// The command files of the watched folder.
inline constexpr const char* kCommandPattern = "*.txt";

inline constexpr std::int32_t kStatusPendingReports = 0x01;
inline constexpr std::int32_t kStatusPendingReceipt = 0x02;
inline constexpr std::int32_t kStatusWantsConnect = 0x04;
inline constexpr std::int32_t kStatusError = 0x08;
inline constexpr std::int32_t kStatusReceiptOpen = 0x10;
inline constexpr std::int32_t kStatusReceiptClosing = 0x20;

// Gives the link lock back on every way out of a manual operation.
class TManualLock {
 public:
  TManualLock(TManager& Owner, bool Held) : FOwner(Owner), FHeld(Held) {}
  ~TManualLock();
  TManualLock(const TManualLock&) = delete;
  TManualLock& operator=(const TManualLock&) = delete;

 private:
  TManager& FOwner;
  bool FHeld;
};

// What a retry may do with a line the register may have executed.
enum TLineClass : std::uint8_t {
  // Repeating it changes nothing (login, tail texts, connect): it runs again.
  lcPlain,
  // It builds the open receipt: a retry voids that receipt and builds it
  // again from the last closed one.
  lcReceipt,
  // It can end the receipt (payment, close, void): the register's status
  // tells a retry whether it did.
  lcEndsReceipt,
  // It prints or acts on its own (reports, drawer, tables; free text and
  // invoice data outside a receipt): it is sent at most once; when its answer
  // was lost nobody can tell whether the register did it.
  lcOnce,
};
TLineClass ClassOf(TCommandKind Kind);

// The file name part of a path.
std::string FileNameOf(const std::string& Path);

// The number in a dtBIN field of the buffer; 0 when it does not decode.
std::int64_t DecodeBin(const TBytes& Buf, int Pos, int Len);

}  // namespace worker
}  // namespace danvore
