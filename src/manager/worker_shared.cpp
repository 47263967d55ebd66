/*
 * Small helpers the worker's files share: the lock guard's release, the retry class of each
 * command kind, a path's file name, and a binary field decoder.
 */
#include "manager/worker_shared.h"

#include "encoding/codec.h"
#include "manager/manager.h"
#include "platform/fs.h"

namespace danvore::worker {

TManualLock::~TManualLock() {
  // The lock is given back only when it was taken.
  if (FHeld) FOwner.UnLock();
}

TLineClass ClassOf(TCommandKind Kind) {
  switch (Kind) {
    case ckSalePLU:
    case ckRefundPLU:
    case ckDiscount:
    case ckDiscountP:
    case ckSubDiscount:
    case ckSubDiscountP:
      return lcReceipt;
    case ckPayment:
    case ckCloseReceipt:
    case ckAllVoid:
      return lcEndsReceipt;
    case ckZReport:
    case ckXReport:
    case ckOpenDrawer:
    case ckFreeText:
    case ckInvoice:
    case ckTable:
    case ckTableTransfer:
    case ckCloseTable:
    case ckCloseTempTable:
      return lcOnce;
    // Any kind not listed is treated as safe to repeat.
    default:
      return lcPlain;
  }
}

std::string FileNameOf(const std::string& Path) {
  // Scans from the end. A path ending in a separator gives an empty name; one with no separator
  // comes back whole.
  for (std::size_t i = Path.size(); i > 0; --i)
    if (platform::IsPathSeparator(Path[i - 1])) return Path.substr(i);
  return Path;
}

std::int64_t DecodeBin(const TBytes& Buf, int Pos, int Len) {
  std::int64_t value = 0;
  GccEncode().BufToData(dtBIN, Buf, Pos, Len).TryAsInt64(value);
  return value;
}

}  // namespace danvore::worker
