// Regular files opened with O_NONBLOCK, so that a FIFO or a device cannot
// hold up the open; the kind is checked on the open descriptor, not the name.
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString KindOf(mode_t aMode) {
  if (S_ISFIFO(aMode))
    return QStringLiteral("a FIFO");
  if (S_ISSOCK(aMode))
    return QStringLiteral("a socket");
  if (S_ISCHR(aMode))
    return QStringLiteral("a character device");
  if (S_ISBLK(aMode))
    return QStringLiteral("a block device");
  return QStringLiteral("not a file");
}

} // namespace

FileHandle OpenRegularFileForReading(const QString &aPath, QString &aError) {
  const QByteArray path = QFile::encodeName(aPath);
  // A socket cannot be opened at all; say what it is rather than why open failed.
  struct stat named {};
  if (!path.isEmpty() && ::stat(path.constData(), &named) == 0 && S_ISSOCK(named.st_mode)) {
    aError = QStringLiteral("It is %1, not a regular file.").arg(KindOf(named.st_mode));
    return InvalidFileHandle;
  }
  int fd;
  do
    fd = ::open(path.isEmpty() ? "" : path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    aError = qt_error_string(errno);
    return InvalidFileHandle;
  }
  auto fail = [&](const QString &aReason) {
    ::close(fd);
    aError = aReason;
    return InvalidFileHandle;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return fail(qt_error_string(errno));
  if (S_ISDIR(info.st_mode))
    return fail(qt_error_string(EISDIR));
  if (!S_ISREG(info.st_mode))
    return fail(QStringLiteral("It is %1, not a regular file.").arg(KindOf(info.st_mode)));
  // Reads of a regular file wait for the disk as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int rc;
  do
    rc = ::flock(fd, LOCK_SH | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    if (errno == EWOULDBLOCK)
      return fail(QStringLiteral("The file is in use: another open of it does not share it."));
    return fail(qt_error_string(errno));
  }
  return fd;
}

} // namespace platform
