// Temporary files on Linux: mkostemp for system-named files, open with
// O_CREAT | O_EXCL for exclusive creation (which also refuses to follow a
// symbolic link planted under the name).
#include "platform/TempFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString TempFolder() {
  QString folder = qEnvironmentVariable("TMPDIR");
  if (folder.isEmpty())
    folder = QStringLiteral("/tmp");
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  if (!canonical.isEmpty())
    folder = canonical;
  while (folder.size() > 1 && folder.endsWith(u'/'))
    folder.chop(1);
  return folder;
}

QString CreateUniqueFile(const QString &aFolder, const QString &aPrefix, QString &aError) {
  QByteArray pattern = QFile::encodeName(aFolder);
  if (!pattern.endsWith('/'))
    pattern += '/';
  pattern += QFile::encodeName(aPrefix) + "XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    aError = qt_error_string(errno);
    return {};
  }
  ::close(fd);
  return QFile::decodeName(pattern);
}

NewFileResult CreateNewFile(const QString &aPath) {
  const QByteArray path = QFile::encodeName(aPath);
  if (path.isEmpty())
    return NewFileResult::Failed;
  int fd;
  do
    fd = ::open(path.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    ::close(fd);
    return NewFileResult::Created;
  }
  return errno == EEXIST ? NewFileResult::Exists : NewFileResult::Failed;
}

bool CreatePrivateFolder(const QString &aPath) {
  const QByteArray path = QFile::encodeName(aPath);
  if (path.isEmpty() || ::mkdir(path.constData(), 0700) != 0)
    return false;
  // The umask can only take rights away; say 0700 once more in case a
  // default ACL of the parent added some.
  return ::chmod(path.constData(), 0700) == 0;
}

FolderPrivacy CheckFolderPrivacy(const QString &aPath) {
  const QByteArray path = QFile::encodeName(aPath);
  struct stat entry {};
  if (path.isEmpty() || ::lstat(path.constData(), &entry) != 0)
    return FolderPrivacy::NotAFolder;
  if (S_ISLNK(entry.st_mode))
    return FolderPrivacy::SymbolicLink;
  if (!S_ISDIR(entry.st_mode))
    return FolderPrivacy::NotAFolder;
  if (entry.st_uid != ::geteuid())
    return FolderPrivacy::NotOwnedByUser;
  if ((entry.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return FolderPrivacy::WritableByOthers;
  return FolderPrivacy::Private;
}

} // namespace platform
