// ISO 8601 text of a TDateTime: whole milliseconds since 30 December 1899,
// split into days and the time of day, the days turned into a civil date.
#include "rtl/DateTimeFormat.h"

#include <cmath>

namespace rtl {

namespace {

constexpr qint64 msPerDay = 86'400'000;
// Days from 30 December 1899 to 1 January 0001 and to 31 December 9999.
constexpr qint64 firstDay = -693'593;
constexpr qint64 lastDay = 2'958'465;
// Days from 1 March of year 0 to 30 December 1899.
constexpr qint64 epochShift = 693'899;

struct CivilDate {
  qint64 year;
  int month;
  int day;
};

// The proleptic Gregorian date of a day counted from 1 March of year 0
// (Howard Hinnant's civil_from_days, for non-negative counts).
CivilDate civilFromDays(qint64 days) {
  const qint64 era = days / 146'097;
  const qint64 dayOfEra = days - era * 146'097;
  const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const qint64 monthIndex = (5 * dayOfYear + 2) / 153; // 0 is March
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

} // namespace

std::optional<QString> DateTimeToISO8601(TDateTime aValue) {
  if (!std::isfinite(aValue) || aValue < firstDay - 1 || aValue > lastDay + 1)
    return std::nullopt;
  // Days toward zero, the time of day from the fraction's magnitude.
  const qint64 totalMs = std::llround(aValue * msPerDay);
  const qint64 days = totalMs / msPerDay;
  const qint64 msOfDay = (totalMs < 0 ? -totalMs : totalMs) % msPerDay;
  if (days < firstDay || days > lastDay)
    return std::nullopt;

  const CivilDate date = civilFromDays(days + epochShift);
  const qint64 seconds = msOfDay / 1000;
  return QString::asprintf("%04lld-%02d-%02dT%02lld:%02lld:%02lld.%03lldZ", date.year, date.month, date.day,
                           seconds / 3600, seconds / 60 % 60, seconds % 60, msOfDay % 1000);
}

} // namespace rtl
