// Collects the log lines written while a test runs.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/logger.h"
#include "support/wait_until.h"

namespace danvore::test {

// One captured line: its level and its text as the tap received them.
struct TLogLine {
  TLogLevel Level;
  std::string Text;
};

// Every line passed to WriteLog while it lives.
class TLogCapture {
 public:
  // The tap captures this, so it must be removed before the object is gone, which the destructor
  // does; lines may be added by any thread that logs, hence the lock.
  TLogCapture() {
    SetLogTap([this](TLogLevel level, const std::string& text) {
      std::lock_guard<std::mutex> lock(FMutex);
      FLines.push_back({level, text});
    });
  }
  ~TLogCapture() { SetLogTap(nullptr); }
  // Copies are deleted because the installed tap points at this object, not at a copy.
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  // Returns a copy made under the lock, so the readers below loop without holding the mutex while
  // new lines keep arriving.
  std::vector<TLogLine> Lines() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FLines;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(FMutex);
    FLines.clear();
  }
  // Texts of the lines that start with `prefix`.
  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const TLogLine& line : Lines()) {
      // rfind from position 0 only matches at the start, so this is a starts-with test; an empty
      // prefix matches every line.
      if (line.Text.rfind(prefix, 0) == 0) found.push_back(line.Text);
    }
    return found;
  }
  // Counts whole-line matches only; CountPart counts each line holding the part once, however
  // often it appears.
  int Count(const std::string& text) const {
    int n = 0;
    for (const TLogLine& line : Lines())
      n += line.Text == text ? 1 : 0;
    return n;
  }
  bool Has(const std::string& text) const { return Count(text) > 0; }
  int CountPart(const std::string& part) const {
    int n = 0;
    for (const TLogLine& line : Lines())
      n += line.Text.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  bool Has(TLogLevel level, const std::string& text) const {
    for (const TLogLine& line : Lines())
      if (line.Level == level && line.Text == text) return true;
    return false;
  }
  bool HasPart(const std::string& part) const {
    for (const TLogLine& line : Lines())
      if (line.Text.find(part) != std::string::npos) return true;
    return false;
  }
  // Polls Has through WaitUntil; each poll copies all lines.
  bool WaitFor(const std::string& text, int timeoutMs = 20000) const {
    return WaitUntil([&] { return Has(text); }, timeoutMs);
  }
  bool WaitForPart(const std::string& part, int timeoutMs = 20000) const {
    return WaitUntil([&] { return HasPart(part); }, timeoutMs);
  }
  // Position of the first line equal to `text`; -1 when none.
  int IndexOf(const std::string& text) const {
    const std::vector<TLogLine> lines = Lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].Text == text) return static_cast<int>(i);
    return -1;
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex FMutex;
  std::vector<TLogLine> FLines;
};

}  // namespace danvore::test
