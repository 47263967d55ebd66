// Day files of the log ("yyyymmdd.log") older than the days to keep are
// removed: a bridge that runs for years must not fill its disk.
#pragma once

#include <string>

#include "platform/clock.h"

namespace danvore {

// Removes the day files in LogDir dated more than KeepDays days before
// Today; KeepDays 0 or less keeps them all. Other files stay. Returns how
// many were removed.
int RemoveOldDayFiles(const std::string& LogDir, const platform::TLocalTime& Today, int KeepDays);

}  // namespace danvore
