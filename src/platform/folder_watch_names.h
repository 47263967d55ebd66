// What a folder watch has seen of the files it follows, kept alike on every
// system. Internal to the platform layer.
#pragma once

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/folder_watch.h"
#include "platform/fs.h"

namespace danvore::platform {

class TWatchedNames {
 public:
  // Follows the names of `folder` that match `pattern`, from nothing known.
  void Follow(const std::string& folder, const std::string& pattern) {
    FFolder = folder;
    FPattern = pattern;
    Reset();
  }
  void Reset() {
    FStates.clear();
    FPending = false;
  }
  bool Follows(const std::string& name) const { return WildcardMatch(FPattern, name); }
  std::string PathOf(const std::string& name) const {
    return IncludeTrailingPathDelimiter(FFolder) + name;
  }

  void Set(const std::string& name, TWriteState state) {
    FStates[name] = state;
    if (state == wsComplete) FPending = true;
  }
  void Forget(const std::string& name) { FStates.erase(name); }
  // Changes were lost: nothing seen before can be trusted any more.
  void Lost() {
    FStates.clear();
    FPending = true;
  }
  // Something changed that a search of the folder should look at.
  void Mark() { FPending = true; }

  TWriteState Get(const std::string& name) const {
    const auto it = FStates.find(name);
    return it == FStates.end() ? wsUnknown : it->second;
  }
  bool AnyWriting() const {
    return std::any_of(FStates.begin(), FStates.end(),
                       [](const auto& entry) { return entry.second == wsWriting; });
  }
  // Whether a change may have completed a file since the last call.
  bool TakePending() {
    const bool pending = FPending;
    FPending = false;
    return pending;
  }

 private:
  std::string FFolder;
  std::string FPattern;
  std::unordered_map<std::string, TWriteState> FStates;
  bool FPending = false;
};

}  // namespace danvore::platform
