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

// True when aPath names the file open as aHandle.
bool NamesOpenFile(const QByteArray &aPath, int aHandle) {
  struct stat named {}, opened {};
  return ::stat(aPath.constData(), &named) == 0 && ::fstat(aHandle, &opened) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

// Opens aPath again while it names another file than the one opened.
constexpr int ReplacedRetries = 100;

} // namespace

FileHandle OpenFileByName(const QString &aPath, FileAccess aAccess, FileCreation aCreation, FileShare aShare,
                          QString &aError) {
  const QByteArray path = QFile::encodeName(aPath);
  for (int attempt = 0;; ++attempt) {
    const FileHandle handle = OpenFile(aPath, aAccess, aCreation, aShare, aError);
    if (handle == InvalidFileHandle || aCreation == FileCreation::CreateNew || attempt == ReplacedRetries ||
        NamesOpenFile(path, handle))
      return handle;
    CloseFile(handle);
  }
}

namespace {

FileHandle OpenRegular(const QString &aPath, QString &aError, int aAttempt) {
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
  // Replaced by a rename while the lock was taken (a save of the holder):
  // read the file that has the name now.
  if (!NamesOpenFile(path, fd) && aAttempt < ReplacedRetries) {
    ::close(fd);
    return OpenRegular(aPath, aError, aAttempt + 1);
  }
  return fd;
}

} // namespace

FileHandle OpenRegularFileForReading(const QString &aPath, QString &aError) { return OpenRegular(aPath, aError, 0); }

} // namespace platform
