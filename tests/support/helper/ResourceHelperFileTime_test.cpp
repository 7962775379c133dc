// TResourceHelper::FileTimeToDateTime / DateTimeToFileTime: the offset in
// force now, the millisecond round trip, the calendar range.
#include "ResourceHelper.h"

#include <QByteArray>

#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Sets TZ for one test and restores it afterwards.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char *aZone) : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ")) {
    qputenv("TZ", aZone);
    tzset();
  }
  ~ScopedTimeZone() {
    if (FHad)
      qputenv("TZ", FOld);
    else
      qunsetenv("TZ");
    tzset();
  }

private:
  bool FHad;
  QByteArray FOld;
};

// 1 January 2000 00:00 UTC as a file time, and as a TDateTime (day 36526).
constexpr quint64 y2000Ticks = 125911584000000000ULL;
constexpr double y2000Days = 36526.0;
constexpr double oneHour = 1.0 / 24;
constexpr double halfMillisecond = 0.5 / 86400000;

TEST(FileTime, UsesTheOffsetInForceNow) {
  {
    // POSIX zone strings count west of UTC: "-1" is one hour ahead.
    ScopedTimeZone zone("XXX-1");
    EXPECT_NEAR(TResourceHelper::FileTimeToDateTime(FileTimeFromUInt64(y2000Ticks)), y2000Days + oneHour,
                halfMillisecond);
  }
  {
    // Istanbul was two hours ahead in January 2000 and is three hours ahead
    // all year now: the offset of today counts.
    ScopedTimeZone zone("Europe/Istanbul");
    EXPECT_NEAR(TResourceHelper::FileTimeToDateTime(FileTimeFromUInt64(y2000Ticks)), y2000Days + 3 * oneHour,
                halfMillisecond);
    EXPECT_EQ(FileTimeToUInt64(TResourceHelper::DateTimeToFileTime(y2000Days + 3 * oneHour)), y2000Ticks);
  }
}

TEST(FileTime, RoundTripKeepsTheMillisecond) {
  ScopedTimeZone zone("Europe/Berlin");
  // Dates before TDateTime's day 0 keep the time of day as a positive
  // fraction: -1.25 is 29 December 1899 06:00.
  const double values[] = {45123.123456789, 0.5, -1.25, -109204.75, 2958465.999, 36526.0 + 1.0 / 86400000};
  for (const double value : values) {
    const double back = TResourceHelper::FileTimeToDateTime(TResourceHelper::DateTimeToFileTime(value));
    const auto milliseconds = [](double dt) {
      const double day = std::trunc(dt);
      return static_cast<qint64>(day) * 86400000 + std::llround(std::fabs(dt - day) * 86400000);
    };
    EXPECT_EQ(milliseconds(back), milliseconds(value)) << value;
  }
}

TEST(FileTime, SubMillisecondTicksAreCut) {
  ScopedTimeZone zone("UTC");
  EXPECT_EQ(TResourceHelper::FileTimeToDateTime(FileTimeFromUInt64(y2000Ticks + 9999)), y2000Days);
  EXPECT_EQ(TResourceHelper::FileTimeToDateTime(FileTimeFromUInt64(0)), -109205.0);
}

TEST(FileTime, UnrepresentableValuesRaiseConversionErrors) {
  ScopedTimeZone zone("XXX+1"); // one hour behind UTC
  // Above 2^63, past 9999, and the first hour of 1601 shifted before 1601.
  for (const quint64 ticks : {0x8000000000000000ULL, 0x7FFFFFFFFFFFFFFFULL, 0ULL})
    EXPECT_THROW(TResourceHelper::FileTimeToDateTime(FileTimeFromUInt64(ticks)), rtl::EConvertError) << ticks;
  {
    // East of UTC, adding the offset to a count near 2^63 must not overflow.
    ScopedTimeZone east("XXX-14");
    constexpr quint64 hourOfTicks = 36000000000ULL;
    for (const quint64 ticks : {0x7FFFFFFFFFFFFFFFULL, 0x7FFFFFFFFFFFFFFFULL - hourOfTicks, 0x7000000000000000ULL})
      EXPECT_THROW(TResourceHelper::FileTimeToDateTime(FileTimeFromUInt64(ticks)), rtl::EConvertError) << ticks;
  }
  for (const double value : {std::nan(""), double(INFINITY), 2958466.0, -109206.0, 1e300})
    EXPECT_THROW(TResourceHelper::DateTimeToFileTime(value), rtl::EConvertError) << value;
  try {
    TResourceHelper::DateTimeToFileTime(2958466.0);
    FAIL();
  } catch (const rtl::EConvertError &error) {
    EXPECT_EQ(error.message(), QStringLiteral("TResourceHelper.DateTimeToFileTime-OutOfRange-2958466(DateTime)"));
  }
}

TEST(FileTime, HalvesLowFirst) {
  const FILETIME ft = FileTimeFromUInt64(0x0123456789ABCDEFULL);
  EXPECT_EQ(ft.dwLowDateTime, 0x89ABCDEFu);
  EXPECT_EQ(ft.dwHighDateTime, 0x01234567u);
  EXPECT_EQ(FileTimeToUInt64(FileTimeFromUnixMicroseconds(0)), static_cast<quint64>(FileTimeUnixEpoch));
}

} // namespace
