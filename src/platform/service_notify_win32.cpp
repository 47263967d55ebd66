#include "platform/service_notify.h"

namespace danvore::platform {

// A Windows service reports its state through the service control manager,
// which the service entry does itself.
void NotifyReady(const std::string&) {}
void NotifyStatus(const std::string&) {}
void NotifyWatchdog() {}
void NotifyStopping() {}

}  // namespace danvore::platform
