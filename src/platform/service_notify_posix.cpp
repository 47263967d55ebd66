/*
 * Tells the service manager (systemd, when built with it) of readiness, status text, watchdog
 * pings and stopping through newline-separated assignments; without systemd every call does
 * nothing.
 */
#include "platform/service_notify.h"

#ifdef DANVORE_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace danvore::platform {

namespace {

void Notify(const std::string& State) {
#ifdef DANVORE_HAVE_SYSTEMD
  // Keeps NOTIFY_SOCKET for the later calls.
  sd_notify(0, State.c_str());
#else
  (void)State;
#endif
}

}  // namespace

void NotifyReady(const std::string& Status) {
  Notify("READY=1\nSTATUS=" + Status);
}

void NotifyStatus(const std::string& Status) {
  Notify("STATUS=" + Status);
}

void NotifyWatchdog() {
  Notify("WATCHDOG=1");
}

void NotifyStopping() {
  Notify("STOPPING=1");
}

}  // namespace danvore::platform
