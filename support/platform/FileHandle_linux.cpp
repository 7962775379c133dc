// Files by POSIX descriptor; share modes are flock() locks on the open file
// description, so two opens conflict even within one process.
#include "platform/FileHandle.h"

#include "platform/FileHandle_linux_p.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString SystemReason(int aErrno) { return qt_error_string(aErrno); }

int OpenFlags(FileAccess aAccess, FileCreation aCreation) {
  int flags = O_CLOEXEC;
  switch (aAccess) {
  case FileAccess::Read:
    flags |= O_RDONLY;
    break;
  case FileAccess::Write:
    flags |= O_WRONLY;
    break;
  case FileAccess::ReadWrite:
    flags |= O_RDWR;
    break;
  }
  switch (aCreation) {
  case FileCreation::OpenExisting:
    break;
  case FileCreation::CreateAlways:
    // No O_TRUNC here: the file is emptied only once the share lock is held.
    flags |= O_CREAT;
    break;
  case FileCreation::CreateNew:
    flags |= O_CREAT | O_EXCL;
    break;
  }
  return flags;
}

// Opens aPath once and takes its share lock; aInfo is what the handle is.
FileHandle OpenAndLock(const QByteArray &aPath, int aFlags, FileShare aShare, struct stat &aInfo, QString &aError) {
  const FileHandle fd = linux_detail::OpenExamined(aPath, aFlags, aInfo, aError);
  if (fd != InvalidFileHandle && !linux_detail::TakeShareLock(fd, aShare, aError)) {
    ::close(fd);
    return InvalidFileHandle;
  }
  return fd;
}

} // namespace

namespace linux_detail {

FileHandle OpenExamined(const QByteArray &aPath, int aFlags, struct stat &aInfo, QString &aError) {
  int fd;
  do
    fd = ::open(aPath.constData(), aFlags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    aError = SystemReason(errno);
    return InvalidFileHandle;
  }
  const int failure = ::fstat(fd, &aInfo) != 0 ? errno : S_ISDIR(aInfo.st_mode) ? EISDIR : 0;
  if (failure != 0) {
    ::close(fd);
    aError = SystemReason(failure);
    return InvalidFileHandle;
  }
  return fd;
}

bool TakeShareLock(FileHandle aHandle, FileShare aShare, QString &aError) {
  if (aShare == FileShare::DenyNone)
    return true;
  const int operation = (aShare == FileShare::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int rc;
  do
    rc = ::flock(aHandle, operation);
  while (rc != 0 && errno == EINTR);
  if (rc == 0)
    return true;
  aError = errno == EWOULDBLOCK ? QStringLiteral("The file is in use: another open of it does not share it.")
                                : SystemReason(errno);
  return false;
}

bool NamesOpenFile(const QByteArray &aPath, FileHandle aHandle) {
  struct stat named {}, opened {};
  return ::stat(aPath.constData(), &named) == 0 && ::fstat(aHandle, &opened) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

} // namespace linux_detail

FileHandle OpenFile(const QString &aPath, FileAccess aAccess, FileCreation aCreation, FileShare aShare,
                    QString &aError) {
  const QByteArray path = QFile::encodeName(aPath);
  if (path.isEmpty()) {
    aError = SystemReason(ENOENT);
    return InvalidFileHandle;
  }
  const int flags = OpenFlags(aAccess, aCreation);
  FileHandle fd = InvalidFileHandle;
  struct stat info {};
  for (int attempt = 0;; ++attempt) {
    fd = OpenAndLock(path, flags, aShare, info, aError);
    if (fd == InvalidFileHandle)
      return InvalidFileHandle;
    // Only a lock on a regular file can be left behind by a rename over the
    // name; a FIFO or a device is taken as opened. A file made here
    // (CreateNew) is the one just created: opening the name again could
    // only fail on it.
    const bool lockedRegular = aShare != FileShare::DenyNone && S_ISREG(info.st_mode);
    if (!lockedRegular || aCreation == FileCreation::CreateNew || attempt == linux_detail::ReplacedRetries ||
        linux_detail::NamesOpenFile(path, fd))
      break;
    ::close(fd);
  }

  // Emptied only now: not a file that a save replaced meanwhile.
  if (aCreation == FileCreation::CreateAlways && info.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    aError = SystemReason(errno);
    ::close(fd);
    return InvalidFileHandle;
  }
  return fd;
}

qint64 ReadFile(FileHandle aHandle, void *aBuffer, qint64 aCount, QString &aError) {
  auto *out = static_cast<char *>(aBuffer);
  qint64 done = 0;
  while (done < aCount) {
    const ssize_t n = ::read(aHandle, out + done, static_cast<size_t>(aCount - done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      aError = SystemReason(errno);
      return -1;
    }
    if (n == 0)
      break;
    done += n;
  }
  return done;
}

qint64 WriteFile(FileHandle aHandle, const void *aBuffer, qint64 aCount, QString &aError) {
  const auto *in = static_cast<const char *>(aBuffer);
  qint64 done = 0;
  while (done < aCount) {
    const ssize_t n = ::write(aHandle, in + done, static_cast<size_t>(aCount - done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      aError = SystemReason(errno);
      return -1;
    }
    if (n == 0) {
      // A write that makes no progress would loop for ever; report it as the full disk it is.
      aError = SystemReason(ENOSPC);
      return -1;
    }
    done += n;
  }
  return done;
}

qint64 SeekFile(FileHandle aHandle, qint64 aOffset, int aOrigin, QString &aError) {
  const int whence = aOrigin == 0 ? SEEK_SET : aOrigin == 1 ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(aHandle, static_cast<off_t>(aOffset), whence);
  if (result < 0) {
    aError = SystemReason(errno);
    return -1;
  }
  return result;
}

qint64 FileSize(FileHandle aHandle, QString &aError) {
  struct stat info {};
  if (::fstat(aHandle, &info) != 0) {
    aError = SystemReason(errno);
    return -1;
  }
  return info.st_size;
}

bool ResizeFile(FileHandle aHandle, qint64 aSize, QString &aError) {
  int rc;
  do
    rc = ::ftruncate(aHandle, static_cast<off_t>(aSize));
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    aError = SystemReason(errno);
    return false;
  }
  return true;
}

void CloseFile(FileHandle aHandle) {
  if (aHandle >= 0)
    ::close(aHandle);
}

} // namespace platform
