// Seekable byte streams: the shared buffer operations and the memory stream.
#include "rtl/Stream.h"

#include "rtl/Format.h"

#include <cstring>
#include <limits>
#include <new>

namespace rtl {

// Builds the all-or-nothing buffer calls on the virtual Read and Write, and implements those for
// memory with a byte array and a position. The position may lie past the end: Read then finds
// nothing, and Write first grows the array through SetSize, which leaves the position alone.
TStream::~TStream() = default;

void TStream::ReadBuffer(void *aBuffer, qint64 aCount) {
  if (aCount <= 0)
    return;
  // A short read has already moved the position: with 2 bytes left and 4 asked, a memory stream
  // raises but stands at its end.
  const qint64 got = Read(aBuffer, aCount);
  if (got != aCount)
    throw EReadError(Format(QStringLiteral("Stream read error: %d of %d bytes read"), {got, aCount}));
}

void TStream::WriteBuffer(const void *aBuffer, qint64 aCount) {
  if (aCount <= 0)
    return;
  const qint64 put = Write(aBuffer, aCount);
  if (put != aCount)
    throw EWriteError(Format(QStringLiteral("Stream write error: %d of %d bytes written"), {put, aCount}));
}

qint64 TMemoryStream::Read(void *aBuffer, qint64 aCount) {
  // Negative when the position is past the end, hence the test for 0 or less below.
  const qint64 available = FBytes.size() - FPosition;
  if (aCount <= 0 || available <= 0)
    return 0;
  const qint64 n = qMin(aCount, available);
  std::memcpy(aBuffer, FBytes.constData() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

qint64 TMemoryStream::Write(const void *aBuffer, qint64 aCount) {
  if (aCount <= 0)
    return 0;
  // Compared by subtraction because FPosition + aCount could itself overflow.
  if (aCount > std::numeric_limits<qint64>::max() - FPosition)
    throw EWriteError(QStringLiteral("Stream write error: the stream would grow beyond its largest size"));
  const qint64 end = FPosition + aCount;
  // Growing from the old size also zeroes any gap: size 3, position 5 and 2 bytes give size 7,
  // with bytes 3 and 4 zero.
  if (end > FBytes.size())
    SetSize(end);
  std::memcpy(FBytes.data() + FPosition, aBuffer, static_cast<std::size_t>(aCount));
  FPosition = end;
  return aCount;
}

qint64 TMemoryStream::Seek(qint64 aOffset, TSeekOrigin aOrigin) {
  qint64 base = 0;
  switch (aOrigin) {
  case TSeekOrigin::soBeginning:
    break;
  case TSeekOrigin::soCurrent:
    base = FPosition;
    break;
  case TSeekOrigin::soEnd:
    base = FBytes.size();
    break;
  }
  // base is never negative, so adding a negative offset cannot overflow; only a positive one needs
  // the subtraction.
  if ((aOffset < 0 && base + aOffset < 0) ||
      (aOffset > 0 && aOffset > std::numeric_limits<qint64>::max() - base))
    throw EStreamError(Format(QStringLiteral("Invalid stream position: %d from %d"), {aOffset, base}));
  FPosition = base + aOffset;
  return FPosition;
}

void TMemoryStream::SetSize(qint64 aSize) {
  if (aSize < 0)
    throw EWriteError(Format(QStringLiteral("Invalid stream size: %d"), {aSize}));
  try {
    FBytes.resize(aSize, '\0');
  } catch (const std::bad_alloc &) {
    throw EWriteError(Format(QStringLiteral("Out of memory: a stream of %d bytes cannot be held"), {aSize}));
  }
}

void TMemoryStream::Reserve(qint64 aBytes) {
  try {
    FBytes.reserve(aBytes);
  } catch (const std::bad_alloc &) {
    throw EWriteError(Format(QStringLiteral("Out of memory: a stream of %d bytes cannot be held"), {aBytes}));
  }
}

void TMemoryStream::Clear() {
  FBytes.clear();
  FPosition = 0;
}

} // namespace rtl
