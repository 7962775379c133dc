// FILETIME, the Windows file time: a count of 100-nanosecond intervals since
// 1 January 1601 UTC, held as two 32-bit halves, low half first. The
// conversions to and from TDateTime are TResourceHelper class functions.
#pragma once

#include <QtGlobal>

struct FILETIME {
  quint32 dwLowDateTime = 0;
  quint32 dwHighDateTime = 0;
};

// The two halves as one 64-bit count.
inline quint64 FileTimeToUInt64(const FILETIME &ft) {
  return (static_cast<quint64>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline FILETIME FileTimeFromUInt64(quint64 aTicks) {
  return {static_cast<quint32>(aTicks & 0xFFFFFFFFu), static_cast<quint32>(aTicks >> 32)};
}

// 100 ns intervals between 1 January 1601 and 1 January 1970 (UTC).
inline constexpr qint64 FileTimeUnixEpoch = 116444736000000000LL;

// The file time of a moment given in microseconds since 1970 (UTC); moments
// before 1601 give the file time 0.
inline FILETIME FileTimeFromUnixMicroseconds(qint64 aMicroseconds) {
  // Clamped first so that the multiplication cannot overflow.
  constexpr qint64 earliest = -FileTimeUnixEpoch / 10;
  constexpr qint64 latest = (Q_INT64_C(0x7FFFFFFFFFFFFFFF) - FileTimeUnixEpoch) / 10;
  if (aMicroseconds <= earliest)
    return {};
  if (aMicroseconds > latest)
    aMicroseconds = latest;
  return FileTimeFromUInt64(static_cast<quint64>(aMicroseconds * 10 + FileTimeUnixEpoch));
}
