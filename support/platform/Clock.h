// The system clocks: the current time in UTC, the offset from UTC in force
// now, and the time since the machine started.
#pragma once

#include <QtGlobal>

namespace platform {

// Microseconds since 1 January 1970 UTC, now.
qint64 UnixTimeMicroseconds();

// Seconds east of UTC in the local time zone at this moment (daylight saving
// included). The zone is looked up anew on every call, so a changed TZ or
// system zone counts at once.
qint64 CurrentUtcOffsetSeconds();

// Milliseconds since the machine started, suspended time included, as a
// 64-bit count that does not wrap.
quint64 MillisecondsSinceBoot();

} // namespace platform
