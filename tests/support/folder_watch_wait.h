// Waiting until a folder watch tells a given state of a file.
#pragma once

#include <chrono>
#include <string>

#include "platform/folder_watch.h"

namespace danvore::test {

// Reads the watch's changes until `name` is in `state`; false after the
// generous time-out.
inline bool WaitForState(platform::TFolderWatch& watch, const std::string& name,
                         platform::TWriteState state, int timeoutMs = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    watch.Refresh();
    if (watch.StateOf(name) == state) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    watch.Wait(50);
  }
}

}  // namespace danvore::test
