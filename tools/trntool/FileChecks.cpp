// Whole files read by descriptor: opened without waiting (a FIFO opens at
// once then), checked by fstat on the descriptor itself, read in pieces.
#include "FileChecks.h"

#include "CatalogueAccess.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace trntool {

namespace {

QString SystemReason(int aError) { return QString::fromLocal8Bit(std::strerror(aError)); }

QString SizeText(qint64 aBytes) {
  return aBytes >= (qint64(1) << 30) ? QStringLiteral("%1 GiB").arg(aBytes >> 30)
                                     : QStringLiteral("%1 MiB").arg(aBytes >> 20);
}

[[noreturn]] void FailTooLarge(const QString &aName, qint64 aLimit) {
  throw EToolFailure(QStringLiteral("%1 is larger than %2, more than trntool reads of such a file").arg(aName, SizeText(aLimit)));
}

// Reads aDescriptor to its end into aBytes (whose size is the room to read
// into first), at most aLimit bytes.
void ReadToEnd(int aDescriptor, QByteArray &aBytes, const QString &aName, qint64 aLimit) {
  constexpr qsizetype Piece = qsizetype(1) << 20;
  qsizetype done = 0;
  for (;;) {
    if (done == aBytes.size()) {
      // One byte past the limit is room enough to tell that it is passed.
      try {
        aBytes.resize(static_cast<qsizetype>(std::min<qint64>(std::max(done + Piece, 2 * done), aLimit + 1)));
      } catch (const std::bad_alloc &) {
        throw EToolFailure(QStringLiteral("%1 is too large to be read: %2 bytes do not fit in memory").arg(aName).arg(done));
      }
    }
    const ssize_t n = ::read(aDescriptor, aBytes.data() + done, static_cast<size_t>(aBytes.size() - done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      throw EToolFailure(QStringLiteral("%1: %2").arg(aName, SystemReason(errno)));
    }
    if (n == 0)
      break;
    done += n;
    if (done > aLimit)
      FailTooLarge(aName, aLimit);
  }
  aBytes.truncate(done);
}

} // namespace

QByteArray ReadRegularFile(const QString &aName, qint64 aLimit) {
  const QByteArray path = QFile::encodeName(aName);
  int descriptor;
  do
    descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0)
    throw EToolFailure(errno == ENOENT ? QStringLiteral("%1: no such file").arg(aName)
                                       : QStringLiteral("%1: %2").arg(aName, SystemReason(errno)));
  struct Closer {
    int Descriptor;
    ~Closer() { ::close(Descriptor); }
  } closer{descriptor};
  struct stat info {};
  if (::fstat(descriptor, &info) != 0)
    throw EToolFailure(QStringLiteral("%1: %2").arg(aName, SystemReason(errno)));
  if (!S_ISREG(info.st_mode))
    throw EToolFailure(QStringLiteral("%1 is not a regular file, so trntool does not read it").arg(aName));
  if (info.st_size > aLimit)
    FailTooLarge(aName, aLimit);
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  QByteArray bytes;
  try {
    // The end is seen by a read that gives nothing, into the byte after the size.
    bytes.resize(static_cast<qsizetype>(info.st_size) + 1);
  } catch (const std::bad_alloc &) {
    throw EToolFailure(
        QStringLiteral("%1 is too large to be read: %2 bytes do not fit in memory").arg(aName).arg(info.st_size));
  }
  ReadToEnd(descriptor, bytes, aName, aLimit);
  return bytes;
}

QByteArray ReadStandardInput(const QString &aShownName, qint64 aLimit) {
  QByteArray bytes;
  ReadToEnd(STDIN_FILENO, bytes, aShownName, aLimit);
  return bytes;
}

} // namespace trntool
