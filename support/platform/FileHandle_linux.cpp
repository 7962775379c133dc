// Files by POSIX descriptor; share modes are flock() locks on the open file
// description, so two opens conflict even within one process.
#include "platform/FileHandle.h"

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

} // namespace

FileHandle OpenFile(const QString &aPath, FileAccess aAccess, FileCreation aCreation, FileShare aShare,
                    QString &aError) {
  const QByteArray path = QFile::encodeName(aPath);
  if (path.isEmpty()) {
    aError = SystemReason(ENOENT);
    return InvalidFileHandle;
  }
  int fd;
  do
    fd = ::open(path.constData(), OpenFlags(aAccess, aCreation), 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    aError = SystemReason(errno);
    return InvalidFileHandle;
  }
  auto fail = [&](const QString &aReason) {
    ::close(fd);
    aError = aReason;
    return InvalidFileHandle;
  };

  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return fail(SystemReason(errno));
  if (S_ISDIR(info.st_mode))
    return fail(SystemReason(EISDIR));

  if (aShare != FileShare::DenyNone) {
    const int operation = (aShare == FileShare::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int rc;
    do
      rc = ::flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      if (errno == EWOULDBLOCK)
        return fail(QStringLiteral("The file is in use: another open of it does not share it."));
      return fail(SystemReason(errno));
    }
  }

  if (aCreation == FileCreation::CreateAlways && info.st_size != 0 && ::ftruncate(fd, 0) != 0)
    return fail(SystemReason(errno));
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
