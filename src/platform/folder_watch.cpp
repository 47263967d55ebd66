/*
 * Checks the changes already read first, then alternates the system's wait with reading new
 * changes until one may have completed a file or the deadline passes.
 */
#include "platform/folder_watch.h"

#include "platform/clock.h"
#include "platform/folder_watch_names.h"

namespace danvore::platform {

bool TFolderWatch::Wait(int milliseconds) {
  Refresh();
  if (Names().TakePending()) return true;
  // A negative time counts as zero.
  const std::int64_t deadline = MonotonicMs() + (milliseconds < 0 ? 0 : milliseconds);
  for (;;) {
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) return false;
    if (WaitForSignal(left)) return true;
    Refresh();
    if (Names().TakePending()) return true;
  }
}

}  // namespace danvore::platform
