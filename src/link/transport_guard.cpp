/*
 * Raises EConnect or ENotSent from the global AppRunning flag and a device-presence flag, before
 * transports act.
 */
#include "link/transport_guard.h"

#include "core/config.h"
#include "core/errors.h"

namespace danvore {

void CheckAppRunning() {
  if (!GetConfig().AppRunning) throw EConnect("User Canceled");
}

void CheckBeforeWrite(bool present) {
  if (!present) throw ENotSent(SysErrorMessage(ERROR_DEVICE_NOT_CONNECTED_CODE));
  if (!GetConfig().AppRunning) throw ENotSent("User Canceled");
}

}  // namespace danvore
