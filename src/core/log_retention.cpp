/*
 * Removes dated log files past a keep limit by turning today's date and each file's yyyymmdd name
 * into day counts and comparing them. RemoveOldDayFiles lists the folder's *.log entries.
 * DayOfFile rejects names that are not eight digits plus ".log", or whose month or day is out of
 * range, so those files stay.
 */
#include "core/log_retention.h"

#include <optional>

#include "platform/fs.h"

namespace danvore {

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long DaysFromCivil(int year, int month, int day) {
  // January and February count with the previous year, so a leap day falls at the end of the
  // counted year.
  year -= month <= 2 ? 1 : 0;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yearOfEra = year - era * 400;
  const long dayOfYear = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The day of a "yyyymmdd.log" name; nothing for any other name.
std::optional<long> DayOfFile(const std::string& name) {
  if (name.size() != 12 || name.compare(8, 4, ".log") != 0) return std::nullopt;
  int digits[8];
  for (int i = 0; i < 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    digits[i] = name[i] - '0';
  }
  const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int month = digits[4] * 10 + digits[5];
  const int day = digits[6] * 10 + digits[7];
  // Only the ranges are checked, so day 31 is accepted for every month.
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return DaysFromCivil(year, month, day);
}

}  // namespace

int RemoveOldDayFiles(const std::string& LogDir, const platform::TLocalTime& Today, int KeepDays) {
  if (KeepDays <= 0) return 0;
  // For example, Today 2024-03-31 with KeepDays 30 gives the day of 2024-03-01; files dated before
  // it go, and the file of that day stays.
  const long oldest = DaysFromCivil(Today.Year, Today.Month, Today.Day) - KeepDays;
  int removed = 0;
  for (const platform::TDirEntry& entry : platform::ListEntries(LogDir, "*.log")) {
    const auto day = DayOfFile(entry.Name);
    // Entries that are not regular files are left alone. A removal that fails is not counted, and
    // the loop goes on.
    if (entry.IsFile && day && *day < oldest && platform::RemoveFile(entry.Path)) ++removed;
  }
  return removed;
}

}  // namespace danvore
