// TResourceHelper::FileTimeToDateTime and DateTimeToFileTime: arithmetic on
// the 100 ns count since 1601, shifted by the UTC offset in force at the
// moment of the call (not the offset of the converted moment).
//
// Values outside what both types can hold raise rtl::EConvertError instead
// of giving a made-up date: file times of 2^63 and above (which the system
// cannot split into calendar fields), and any moment before 1 January 1601
// or after 31 December 9999 23:59:59.999 (the calendar range of TDateTime)
// on either side of the conversion, as well as a TDateTime that is no number.
// Start-up catches the error for the logon time and leaves it zero.
#include "ResourceHelper.h"

#include "TranslationFiles.h"
#include "platform/Clock.h"
#include "rtl/Format.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint64 ticksPerMillisecond = 10000;
constexpr qint64 millisecondsPerDay = 86400000;
// Days from 1 January 1601 to 30 December 1899, the day 0 of TDateTime.
constexpr qint64 daysFrom1601To1899 = 109205;
// The last day TDateTime encodes, 31 December 9999.
constexpr qint64 lastDay = 2958465;
// Milliseconds since TDateTime's day 0: the first and the last that both
// types hold (1 January 1601 00:00:00.000, 31 December 9999 23:59:59.999).
constexpr qint64 firstMillisecond = -daysFrom1601To1899 * millisecondsPerDay;
constexpr qint64 lastMillisecond = (lastDay + 1) * millisecondsPerDay - 1;

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// TDateTime keeps the time of day as a positive fraction also before day 0:
// 29 December 1899 06:00 is -1.25.
TDateTime dateTimeOfMilliseconds(qint64 aMilliseconds) {
  const qint64 day = floorDiv(aMilliseconds, millisecondsPerDay);
  const double timeOfDay = static_cast<double>(aMilliseconds - day * millisecondsPerDay) / millisecondsPerDay;
  return day >= 0 ? static_cast<double>(day) + timeOfDay : static_cast<double>(day) - timeOfDay;
}

// The message's text is the catalogue's translation of its ident, or the
// ident itself, formatted with the value.
[[noreturn]] void raiseOutOfRange(const QString &aIdent, const QString &aValue) {
  throw rtl::EConvertError(rtl::Format(TTranslationFile::ClassGetString(aIdent), {aValue}));
}

} // namespace

TDateTime TResourceHelper::FileTimeToDateTime(const FILETIME &ft) {
  static const QString ident = QStringLiteral("TResourceHelper.FileTimeToDateTime-OutOfRange-%s(FileTime)");
  const quint64 ticks = FileTimeToUInt64(ft);
  if (ticks > static_cast<quint64>(std::numeric_limits<qint64>::max()))
    raiseOutOfRange(ident, QString::number(ticks));
  // East of UTC the sum could pass the largest 64-bit count: such a file
  // time lies far beyond 9999 anyway.
  const qint64 offsetTicks = platform::CurrentUtcOffsetSeconds() * 10000000;
  if (offsetTicks > 0 && static_cast<qint64>(ticks) > std::numeric_limits<qint64>::max() - offsetTicks)
    raiseOutOfRange(ident, QString::number(ticks));
  const qint64 localTicks = static_cast<qint64>(ticks) + offsetTicks;
  // The count is cut to whole milliseconds, as the calendar fields hold them.
  const qint64 milliseconds =
      floorDiv(localTicks, ticksPerMillisecond) - daysFrom1601To1899 * millisecondsPerDay;
  if (milliseconds < firstMillisecond || milliseconds > lastMillisecond)
    raiseOutOfRange(ident, QString::number(ticks));
  return dateTimeOfMilliseconds(milliseconds);
}

FILETIME TResourceHelper::DateTimeToFileTime(TDateTime dt) {
  static const QString ident = QStringLiteral("TResourceHelper.DateTimeToFileTime-OutOfRange-%s(DateTime)");
  const QString shown = QString::number(dt, 'g', 17);
  if (!std::isfinite(dt))
    raiseOutOfRange(ident, shown);
  const double day = std::trunc(dt);
  if (day < -static_cast<double>(daysFrom1601To1899) || day > static_cast<double>(lastDay))
    raiseOutOfRange(ident, shown);
  // The time of day is the fraction's size whatever the sign of the date.
  const qint64 timeOfDay = std::llround(std::fabs(dt - day) * millisecondsPerDay);
  const qint64 milliseconds = static_cast<qint64>(day) * millisecondsPerDay + timeOfDay;
  if (milliseconds < firstMillisecond || milliseconds > lastMillisecond)
    raiseOutOfRange(ident, shown);
  const qint64 localTicks = (milliseconds + daysFrom1601To1899 * millisecondsPerDay) * ticksPerMillisecond;
  const qint64 ticks = localTicks - platform::CurrentUtcOffsetSeconds() * 10000000;
  if (ticks < 0)
    raiseOutOfRange(ident, shown);
  return FileTimeFromUInt64(static_cast<quint64>(ticks));
}
