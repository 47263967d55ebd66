/*
 * Gives the service operations for POSIX systems, where none of them is supported: every entry
 * point throws an EService with sfNotAvailable, so callers handle this like any other service
 * failure.
 */
#include "platform/service.h"

namespace danvore::platform {

namespace {

EService NotAvailable() {
  return EService(TServiceFailure::sfNotAvailable, "not available on this system");
}

}  // namespace

std::vector<std::string> InstallService(const TServiceSettings&) {
  throw NotAvailable();
}

void UninstallService(const std::string&, int) {
  throw NotAvailable();
}

bool StartInstalledService(const std::string&, int) {
  throw NotAvailable();
}

bool StopInstalledService(const std::string&, int) {
  throw NotAvailable();
}

TServiceState QueryServiceState(const std::string&) {
  throw NotAvailable();
}

int RunAsService(const std::string&, const std::vector<std::string>&, const std::string&) {
  throw NotAvailable();
}

}  // namespace danvore::platform
