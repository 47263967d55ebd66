// The product's version, as the build's project version sets it.
#pragma once

namespace danvore {

inline constexpr const char* kVersion = DANVORE_VERSION;

}  // namespace danvore
