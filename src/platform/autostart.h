// Starting the bridge together with the user's session: a value under the
// user's own Run key on Windows (no administrator rights needed), an XDG
// autostart entry elsewhere.
#pragma once

#include <string>

namespace danvore::platform {

// The name of the registry value and of the autostart entry.
inline constexpr const char* kAutoStartName = "DanvoreDriver";

// On: registers ProgramPath (no arguments; on Windows in quotes when it
// holds a blank) to start with the session. Off: removes the registration; a missing one is no
// error. Throws std::runtime_error "Failed to set data for 'DanvoreDriver'" when the registration
// cannot be written, and "Failed to delete 'DanvoreDriver'" when an existing one cannot be removed.
// Windows: the value an earlier version wrote under the local machine's Run
// key is removed when the rights allow. While it cannot be, On leaves it to
// start the program (and writes no second value), and Off fails with "Failed
// to delete 'DanvoreDriver' of an earlier version under HKEY_LOCAL_MACHINE:
// ...".
void SetAutoStart(bool On, const std::string& ProgramPath);

// Where the registration lives, for messages and tests: the registry value
// under HKEY_CURRENT_USER on Windows, the entry's file path elsewhere ($XDG_CONFIG_HOME, or
// ~/.config when unset, + "/autostart/DanvoreDriver.desktop").
std::string AutoStartLocation();

}  // namespace danvore::platform
