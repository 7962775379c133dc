// System clocks on Linux: CLOCK_REALTIME, the zone through localtime_r, and
// CLOCK_BOOTTIME for the time since boot.
#include "platform/Clock.h"

#include <ctime>

namespace platform {

qint64 UnixTimeMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<qint64>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

qint64 CurrentUtcOffsetSeconds() {
  // localtime_r alone keeps the zone it read first; tzset reads TZ again.
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local))
    return 0;
  return local.tm_gmtoff;
}

quint64 MillisecondsSinceBoot() {
  timespec since{};
  if (clock_gettime(CLOCK_BOOTTIME, &since) != 0)
    clock_gettime(CLOCK_MONOTONIC, &since);
  return static_cast<quint64>(since.tv_sec) * 1000 + static_cast<quint64>(since.tv_nsec) / 1000000;
}

} // namespace platform
