// File replacement on Linux: a hidden file ".<name>.<random>.tmp" beside the
// target, created with O_EXCL and locked with flock() for as long as its
// writer lives, so that a later writer of the same target can tell a dead
// writer's leftover (no lock) from a live one's. Names are handled relative
// to an open handle of the folder, so that a folder renamed meanwhile cannot
// send the rename elsewhere.
#include "platform/FileReplacement.h"

#include "platform/FileHandle_linux_p.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int MaxLinkHops = 40; // as the kernel's own limit for path resolution
constexpr int RandomLength = 12;
constexpr char RandomAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr QByteArrayView TempSuffix = ".tmp";
// The longest part of the target's name kept in a temporary name, so that
// ".<name>.<random>.tmp" stays within NAME_MAX.
constexpr qsizetype MaxNamePart = NAME_MAX - 2 - RandomLength - TempSuffix.size();

QString SystemReason(int aErrno) { return qt_error_string(aErrno); }

int Retry(auto aCall) {
  int rc;
  do
    rc = aCall();
  while (rc < 0 && errno == EINTR);
  return rc;
}

void CloseHandle(FileHandle &aHandle) {
  if (aHandle >= 0)
    ::close(aHandle);
  aHandle = InvalidFileHandle;
}

QByteArray TempPrefix(const QByteArray &aTargetName) { return '.' + aTargetName.left(MaxNamePart) + '.'; }

bool IsTempNameOf(const char *aEntry, const QByteArray &aPrefix) {
  const QByteArrayView entry(aEntry);
  if (entry.size() != aPrefix.size() + RandomLength + TempSuffix.size() || !entry.startsWith(aPrefix) ||
      !entry.endsWith(TempSuffix))
    return false;
  for (qsizetype i = aPrefix.size(); i < aPrefix.size() + RandomLength; ++i) {
    if (!std::strchr(RandomAlphabet, entry[i]))
      return false;
  }
  return true;
}

QByteArray RandomPart() {
  unsigned char bytes[RandomLength];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's generator the clock and the process id still make
    // names that differ; O_EXCL decides any collision.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    quint64 mix = static_cast<quint64>(now.tv_nsec) ^ (static_cast<quint64>(now.tv_sec) << 30) ^
                  (static_cast<quint64>(::getpid()) << 17);
    for (unsigned char &b : bytes) {
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
      b = static_cast<unsigned char>(mix >> 33);
    }
  }
  QByteArray part(RandomLength, Qt::Uninitialized);
  for (int i = 0; i < RandomLength; ++i)
    part[i] = RandomAlphabet[bytes[i] % (sizeof RandomAlphabet - 1)];
  return part;
}

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when aName in aFolder is still the file open as aHandle.
bool NameIsFile(FileHandle aFolder, const char *aName, FileHandle aHandle) {
  struct stat byName {}, byHandle {};
  return ::fstatat(aFolder, aName, &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(aHandle, &byHandle) == 0 &&
         SameFile(byName, byHandle);
}

// Follows symbolic links from aPath to the file they end at (which need not
// exist). False with aErrno on a loop or an unreadable link.
bool ResolveLinks(QByteArray &aPath, bool &aExists, struct stat &aInfo, int &aErrno) {
  for (int hops = 0;; ++hops) {
    if (::lstat(aPath.constData(), &aInfo) != 0) {
      if (errno == ENOENT) {
        aExists = false;
        return true;
      }
      aErrno = errno;
      return false;
    }
    if (!S_ISLNK(aInfo.st_mode)) {
      aExists = true;
      return true;
    }
    if (hops == MaxLinkHops) {
      aErrno = ELOOP;
      return false;
    }
    QByteArray link(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(aPath.constData(), link.data(), static_cast<size_t>(link.size()));
    if (n < 0 || n >= link.size()) {
      aErrno = n < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    link.truncate(n);
    if (link.startsWith('/')) {
      aPath = link;
    } else {
      const qsizetype slash = aPath.lastIndexOf('/');
      aPath = slash < 0 ? link : aPath.left(slash + 1) + link;
    }
  }
}

int LockOperation(FileShare aShare) { return (aShare == FileShare::DenyWrite ? LOCK_SH : LOCK_EX) | LOCK_NB; }

// Removes the temporary files of aTargetName that no living writer holds.
void RemoveStaleTemps(FileHandle aFolder, const QByteArray &aTargetName) {
  const int listing = ::openat(aFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0)
    return; // a folder that cannot be listed keeps its leftovers
  DIR *dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return;
  }
  const QByteArray prefix = TempPrefix(aTargetName);
  while (const dirent *entry = ::readdir(dir)) {
    if (!IsTempNameOf(entry->d_name, prefix))
      continue;
    int fd = ::openat(aFolder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
      fd = ::openat(aFolder, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      continue;
    struct stat info {};
    // A writer that lives holds its lock; one that died holds none.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        NameIsFile(aFolder, entry->d_name, fd))
      ::unlinkat(aFolder, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// Opens a target that is no regular file to write it as a stream. A FIFO is
// opened without waiting, so that one nobody reads gives an error, not a hang.
bool OpenStreamInPlace(const QByteArray &aPath, FileReplacement &aOut, QString &aError) {
  const int fd = Retry([&] { return ::open(aPath.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) {
    struct stat info {};
    if (errno == ENXIO && ::stat(aPath.constData(), &info) == 0 && S_ISFIFO(info.st_mode))
      aError = QStringLiteral("Nobody reads from the pipe (FIFO).");
    else
      aError = SystemReason(errno);
    return false;
  }
  // Writes wait for a slow reader as they would on any stream.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0)
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  aOut.Data = fd;
  aOut.InPlace = true;
  return true;
}

// Opens a regular file whose folder refuses new files, to write it in place.
bool OpenRegularInPlace(FileReplacement &aOut, FileShare aShare, bool aLock, QString &aError) {
  // The old file's own lock would conflict with this handle's.
  CloseHandle(aOut.Old);
  const auto open = [&](int aAccess) {
    return Retry([&] {
      return ::openat(aOut.Folder, aOut.TargetName.constData(), aAccess | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    });
  };
  int fd = open(O_RDWR);
  if (fd < 0 && errno == EACCES) // a file that may be written but not read
    fd = open(O_WRONLY);
  if (fd < 0) {
    aError = SystemReason(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    aError = SystemReason(errno ? errno : EINVAL);
    ::close(fd);
    return false;
  }
  if (aLock && !linux_detail::TakeShareLock(fd, aShare, aError)) {
    ::close(fd);
    return false;
  }
  if (Retry([&] { return ::ftruncate(fd, 0); }) != 0) {
    aError = SystemReason(errno);
    ::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0)
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  aOut.Data = fd;
  aOut.InPlace = true;
  aOut.InPlaceRegular = true;
  return true;
}

// Creates and locks the new file; errno is kept for the caller when it
// cannot be created.
int CreateTemp(FileReplacement &aOut, FileShare aShare, bool aExists, const struct stat &aOld) {
  const QByteArray prefix = TempPrefix(aOut.TargetName);
  const mode_t mode = aExists ? (aOld.st_mode & 0777) : 0666;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray name = prefix + RandomPart() + TempSuffix.toByteArray();
    const int fd = Retry([&] {
      return ::openat(aOut.Folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    });
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return -1;
    }
    // A writer cleaning leftovers may have taken the file between its
    // creation and this lock; then the name is given up for another.
    if (Retry([&] { return ::flock(fd, LockOperation(aShare)); }) != 0 ||
        !NameIsFile(aOut.Folder, name.constData(), fd)) {
      ::close(fd);
      continue;
    }
    aOut.TempName = name;
    if (aExists) {
      // The owner first: changing it clears the set-id bits that the mode restores.
      if (aOld.st_uid != ::geteuid() || aOld.st_gid != ::getegid())
        if (::fchown(fd, aOld.st_uid, aOld.st_gid) != 0) {
          // Only as far as this user may: otherwise the new file is the user's own.
        }
      ::fchmod(fd, aOld.st_mode & 07777);
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

} // namespace

bool BeginReplacement(const QString &aPath, FileShare aShare, bool aLockOld, FileReplacement &aOut,
                      QString &aError) {
  aOut = FileReplacement{};
  QByteArray path = QFile::encodeName(aPath);
  if (path.isEmpty()) {
    aError = SystemReason(ENOENT);
    return false;
  }
  bool exists = false;
  struct stat old {};
  int error = 0;
  if (!ResolveLinks(path, exists, old, error)) {
    aError = SystemReason(error);
    return false;
  }
  if (exists && S_ISDIR(old.st_mode)) {
    aError = SystemReason(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(old.st_mode))
    return OpenStreamInPlace(path, aOut, aError);

  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
  aOut.TargetName = path.mid(slash + 1);
  if (aOut.TargetName.isEmpty()) {
    aError = SystemReason(EISDIR);
    return false;
  }
  auto fail = [&](int aErrno) {
    aError = SystemReason(aErrno);
    CloseHandle(aOut.Old);
    CloseHandle(aOut.Folder);
    return false;
  };
  aOut.Folder = Retry([&] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (aOut.Folder < 0 && errno == EACCES) // a folder that may be entered but not listed
    aOut.Folder = Retry([&] { return ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (aOut.Folder < 0)
    return fail(errno);

  if (exists) {
    // A file this user may not write is not replaced either.
    if (::faccessat(aOut.Folder, aOut.TargetName.constData(), W_OK, AT_EACCESS) != 0)
      return fail(errno);
    for (int attempt = 0; aLockOld && aShare != FileShare::DenyNone; ++attempt) {
      aOut.Old = ::openat(aOut.Folder, aOut.TargetName.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (aOut.Old < 0 && errno == EACCES)
        aOut.Old = ::openat(aOut.Folder, aOut.TargetName.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (aOut.Old < 0 && errno == ENOENT && attempt > 0)
        break; // gone since: nothing to hold
      if (aOut.Old < 0)
        return fail(errno);
      if (!linux_detail::TakeShareLock(aOut.Old, aShare, aError)) {
        CloseHandle(aOut.Old);
        CloseHandle(aOut.Folder);
        return false;
      }
      // Another writer may have renamed its new file over the name between
      // the open and the lock: hold the file that has the name now, so that
      // the share modes of its holders bind this writer.
      if (attempt == linux_detail::ReplacedRetries || NameIsFile(aOut.Folder, aOut.TargetName.constData(), aOut.Old))
        break;
      CloseHandle(aOut.Old);
    }
  }

  RemoveStaleTemps(aOut.Folder, aOut.TargetName);
  aOut.Data = CreateTemp(aOut, aShare, exists, old);
  if (aOut.Data >= 0)
    return true;
  const int createError = errno;
  if (exists && (createError == EACCES || createError == EPERM || createError == EROFS)) {
    if (OpenRegularInPlace(aOut, aShare, aLockOld, aError))
      return true;
    CloseHandle(aOut.Folder);
    return false;
  }
  return fail(createError);
}

// SIGPIPE is held back for this thread while it writes to the stream; one
// that the write raised is taken off again, so that only the error remains.
ReplacementWriteGuard::ReplacementWriteGuard(const FileReplacement &aReplacement)
    : FActive(aReplacement.InPlace && !aReplacement.InPlaceRegular) {
  if (!FActive)
    return;
  sigset_t pipeSignal, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &FSaved);
  FPendingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

ReplacementWriteGuard::~ReplacementWriteGuard() {
  if (!FActive)
    return;
  sigset_t pipeSignal, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  if (!FPendingBefore && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
    const timespec noWait{};
    while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &FSaved, nullptr);
}

bool CommitReplacement(FileReplacement &aReplacement, QString &aError) {
  if (Retry([&] { return ::fsync(aReplacement.Data); }) != 0 &&
      !(aReplacement.InPlace && (errno == EINVAL || errno == EROFS))) {
    // A pipe or a device cannot be flushed to a disk; a file that cannot has lost data.
    aError = SystemReason(errno);
    return false;
  }
  if (aReplacement.InPlace)
    return true;
  if (::renameat(aReplacement.Folder, aReplacement.TempName.constData(), aReplacement.Folder,
                 aReplacement.TargetName.constData()) != 0) {
    aError = SystemReason(errno);
    return false;
  }
  aReplacement.TempName.clear();
  // The rename lasts only once the folder is on the disk too. A folder held
  // without read access (O_PATH) cannot be flushed; that is left to the system.
  if (Retry([&] { return ::fsync(aReplacement.Folder); }) != 0 && errno != EBADF && errno != EINVAL) {
    aError = SystemReason(errno);
    return false;
  }
  return true;
}

void AbandonReplacement(FileReplacement &aReplacement) {
  if (!aReplacement.TempName.isEmpty())
    ::unlinkat(aReplacement.Folder, aReplacement.TempName.constData(), 0);
  aReplacement.TempName.clear();
  if (aReplacement.InPlaceRegular && aReplacement.Data >= 0)
    if (::ftruncate(aReplacement.Data, 0) != 0) {
      // Nothing more can be done for an abandoned write in place.
    }
  CloseReplacement(aReplacement, false);
}

void CloseReplacement(FileReplacement &aReplacement, bool aKeepData) {
  if (aKeepData)
    aReplacement.Data = InvalidFileHandle;
  CloseHandle(aReplacement.Data);
  CloseHandle(aReplacement.Old);
  CloseHandle(aReplacement.Folder);
}

} // namespace platform
