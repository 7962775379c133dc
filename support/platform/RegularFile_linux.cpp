// Regular files opened with O_NONBLOCK, so that a FIFO or a device cannot
// hold up the open; the kind is checked on the open descriptor, not the name.
#include "platform/RegularFile.h"

#include "platform/FileHandle_linux_p.h"

#include <QFile>

#include <fcntl.h>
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

FileHandle OpenRegular(const QString &aPath, QString &aError, int aAttempt) {
  const QByteArray path = QFile::encodeName(aPath);
  // A socket cannot be opened at all; say what it is rather than why open failed.
  struct stat named {};
  if (!path.isEmpty() && ::stat(path.constData(), &named) == 0 && S_ISSOCK(named.st_mode)) {
    aError = QStringLiteral("It is %1, not a regular file.").arg(KindOf(named.st_mode));
    return InvalidFileHandle;
  }
  struct stat info {};
  const int fd = linux_detail::OpenExamined(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, info, aError);
  if (fd == InvalidFileHandle)
    return InvalidFileHandle;
  auto fail = [&](const QString &aReason) {
    ::close(fd);
    aError = aReason;
    return InvalidFileHandle;
  };
  if (!S_ISREG(info.st_mode))
    return fail(QStringLiteral("It is %1, not a regular file.").arg(KindOf(info.st_mode)));
  // Reads of a regular file wait for the disk as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  QString reason;
  if (!linux_detail::TakeShareLock(fd, FileShare::DenyWrite, reason))
    return fail(reason);
  // Replaced by a rename while the lock was taken (a save of the holder):
  // read the file that has the name now.
  if (!linux_detail::NamesOpenFile(path, fd) && aAttempt < linux_detail::ReplacedRetries) {
    ::close(fd);
    return OpenRegular(aPath, aError, aAttempt + 1);
  }
  return fd;
}

} // namespace

FileHandle OpenRegularFileForReading(const QString &aPath, QString &aError) { return OpenRegular(aPath, aError, 0); }

} // namespace platform
