// Telling a service manager how the program is doing: systemd's readiness
// and watchdog notifications (sd_notify) on Linux. Without a service
// manager that listens (no NOTIFY_SOCKET), or on a system without one, every
// call does nothing.
#pragma once

#include <string>

namespace danvore::platform {

// The program has started and works; Status is a line for people.
void NotifyReady(const std::string& Status);
// A new line for people, e.g. after a change of state.
void NotifyStatus(const std::string& Status);
// The program is alive: the service manager's watchdog is reset.
void NotifyWatchdog();
// The program is stopping.
void NotifyStopping();

}  // namespace danvore::platform
