// File replacement on Linux: a hidden file ".<name>.<random>.tmp" beside the
// target, created with O_EXCL and locked with flock() for as long as its
// writer lives, so that a later writer of the same target can tell a dead
// writer's leftover (no lock) from a live one's. Names are handled relative
// to an open handle of the folder, so that a folder renamed meanwhile cannot
// send the rename elsewhere.
#include "platform/FileReplacement.h"

#include "platform/FileHandle_linux_p.h"
#include "platform/StorageFolders.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <linux/falloc.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// A descriptor closed when it goes out of scope, unless it was released:
// no error path has to close it by hand.
class Descriptor {
public:
  explicit Descriptor(int aHandle) : FHandle(aHandle) {}
  ~Descriptor() { CloseHandle(FHandle); }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return FHandle; }
  bool valid() const { return FHandle >= 0; }
  int release() { return std::exchange(FHandle, InvalidFileHandle); }

private:
  int FHandle;
};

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

QByteArray FolderOf(const QByteArray &aPath) {
  const qsizetype slash = aPath.lastIndexOf('/');
  return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : aPath.left(slash);
}

// Whether the kernel would follow the link aLink (its lstat in aInfo) for
// this user when fs.protected_symlinks is on: not in a sticky folder that
// everyone may write, unless the link is the user's or the folder owner's.
bool MayFollowLink(const QByteArray &aLink, const struct stat &aInfo) {
  struct stat folder {};
  if (::stat(FolderOf(aLink).constData(), &folder) != 0)
    return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || aInfo.st_uid == ::geteuid() || aInfo.st_uid == folder.st_uid;
}

// Follows symbolic links from aPath to the file they end at (which need not
// exist); with !aFollow a link is taken as it is, a name to be replaced.
// False with aError on a loop, an unreadable link or a link of another user
// in a shared folder.
bool ResolveLinks(QByteArray &aPath, bool aFollow, bool &aExists, struct stat &aInfo, QString &aError) {
  for (int hops = 0;; ++hops) {
    if (::lstat(aPath.constData(), &aInfo) != 0) {
      if (errno == ENOENT) {
        aExists = false;
        return true;
      }
      aError = SystemReason(errno);
      return false;
    }
    if (!S_ISLNK(aInfo.st_mode)) {
      aExists = true;
      return true;
    }
    if (!aFollow) {
      aExists = false;
      return true;
    }
    if (hops == MaxLinkHops) {
      aError = SystemReason(ELOOP);
      return false;
    }
    if (!MayFollowLink(aPath, aInfo)) {
      aError = QStringLiteral("\"%1\" is a symbolic link of another user in a shared folder; it is not followed.")
                   .arg(QFile::decodeName(aPath));
      return false;
    }
    QByteArray link(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(aPath.constData(), link.data(), static_cast<size_t>(link.size()));
    if (n < 0 || n >= link.size()) {
      aError = SystemReason(n < 0 ? errno : ENAMETOOLONG);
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

// Copies the extended attributes of aFrom (the ACLs among them) to aTo, as
// far as this user may set them.
void CopyExtendedAttributes(const QByteArray &aFrom, int aTo) {
  ssize_t size = ::llistxattr(aFrom.constData(), nullptr, 0);
  if (size <= 0)
    return;
  QByteArray names(size, Qt::Uninitialized);
  size = ::llistxattr(aFrom.constData(), names.data(), static_cast<size_t>(names.size()));
  if (size <= 0)
    return;
  QByteArray value;
  for (const char *name = names.constData(); name < names.constData() + size; name += std::strlen(name) + 1) {
    const ssize_t length = ::lgetxattr(aFrom.constData(), name, nullptr, 0);
    if (length < 0)
      continue;
    value.resize(length);
    const ssize_t got = ::lgetxattr(aFrom.constData(), name, value.data(), static_cast<size_t>(value.size()));
    if (got >= 0)
      ::fsetxattr(aTo, name, value.constData(), static_cast<size_t>(got), 0);
  }
}

// --- In-place saves and the copy of the old content ---

// The folder that holds copies of files being written over, for this user.
QByteArray CopyFolder() {
  const QString state = UserStateFolder();
  return state.isEmpty() ? QByteArray() : QFile::encodeName(state) + "/tarnwick/interrupted-saves";
}

// The copy's name: the file's device and inode, so that every hard link of
// it finds the same copy.
QByteArray CopyPathOf(const struct stat &aInfo) {
  const QByteArray folder = CopyFolder();
  if (folder.isEmpty())
    return {};
  return folder + '/' + QByteArray::number(static_cast<qulonglong>(aInfo.st_dev), 16) + '-' +
         QByteArray::number(static_cast<qulonglong>(aInfo.st_ino), 16);
}

QByteArray ExistingCopyOf(const struct stat &aInfo) {
  const QByteArray copy = CopyPathOf(aInfo);
  struct stat info {};
  return !copy.isEmpty() && ::lstat(copy.constData(), &info) == 0 && S_ISREG(info.st_mode) ? copy : QByteArray();
}

// Creates aPath's missing folders for the user alone.
bool CreateFolders(const QByteArray &aPath) {
  struct stat info {};
  if (::stat(aPath.constData(), &info) == 0)
    return S_ISDIR(info.st_mode);
  const QByteArray parent = FolderOf(aPath);
  if (parent != aPath && !CreateFolders(parent))
    return false;
  return ::mkdir(aPath.constData(), 0700) == 0 || errno == EEXIST;
}

// Copies aSize bytes from the start of aFrom to the start of aTo.
bool CopyBytes(int aFrom, int aTo, off_t aSize, int &aErrno) {
  std::vector<char> buffer(std::min<off_t>(aSize, 1 << 20));
  for (off_t at = 0; at < aSize;) {
    const ssize_t got =
        Retry([&] { return static_cast<int>(::pread(aFrom, buffer.data(), std::min<off_t>(aSize - at, buffer.size()), at)); });
    if (got <= 0) {
      aErrno = got < 0 ? errno : EIO; // shorter than it was
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put =
          Retry([&] { return static_cast<int>(::pwrite(aTo, buffer.data() + done, static_cast<size_t>(got - done), at + done)); });
      if (put < 0) {
        aErrno = errno;
        return false;
      }
      done += put;
    }
    at += got;
  }
  return true;
}

// Writes aSize bytes of aFrom to aCopy, on the disk before it has its name.
bool WriteCopy(int aFrom, off_t aSize, const QByteArray &aCopy, QString &aError) {
  const QByteArray folder = FolderOf(aCopy);
  const QByteArray partial = aCopy + ".partial";
  int error = 0;
  if (!CreateFolders(folder)) {
    error = errno;
  } else {
    const Descriptor fd(Retry([&] {
      return ::open(partial.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (!fd.valid()) {
      error = errno;
    } else if (!CopyBytes(aFrom, fd.get(), aSize, error) ||
               (Retry([&] { return ::fsync(fd.get()); }) != 0 && (error = errno)) ||
               (::rename(partial.constData(), aCopy.constData()) != 0 && (error = errno))) {
      ::unlink(partial.constData());
    }
  }
  if (error != 0) {
    aError = QStringLiteral("No copy of the old content can be kept in \"%1\" while the file is written over. %2")
                 .arg(QFile::decodeName(folder), SystemReason(error));
    return false;
  }
  if (const Descriptor folderHandle(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      folderHandle.valid())
    ::fsync(folderHandle.get());
  return true;
}

// Makes aTarget hold the first aSize bytes of aFrom, flushed.
bool Overwrite(int aTarget, int aFrom, off_t aSize, int &aErrno) {
  if (!CopyBytes(aFrom, aTarget, aSize, aErrno))
    return false;
  if (Retry([&] { return ::ftruncate(aTarget, aSize); }) != 0 || Retry([&] { return ::fsync(aTarget); }) != 0) {
    aErrno = errno;
    return false;
  }
  return true;
}

// Writes the new content (Data) over the target, keeping a copy of the old
// one until the new one is on the disk.
bool CommitInPlace(FileReplacement &aReplacement, QString &aError) {
  struct stat target {}, data {};
  if (::fstat(aReplacement.Target, &target) != 0 || ::fstat(aReplacement.Data, &data) != 0) {
    aError = SystemReason(errno);
    return false;
  }
  const QByteArray copy = CopyPathOf(target);
  if (copy.isEmpty()) {
    aError = QStringLiteral("No state folder is known to keep a copy of the old content in.");
    return false;
  }
  if (!WriteCopy(aReplacement.Target, target.st_size, copy, aError))
    return false;
  // The space first: a full disk fails here, before a byte has changed.
  if (data.st_size > 0 && Retry([&] {
        return ::fallocate(aReplacement.Target, FALLOC_FL_KEEP_SIZE, 0, data.st_size);
      }) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
    aError = SystemReason(errno);
    ::unlink(copy.constData());
    return false;
  }
  int error = 0;
  if (!Overwrite(aReplacement.Target, aReplacement.Data, data.st_size, error)) {
    aError = SystemReason(error);
    int restoreError = 0;
    const Descriptor old(::open(copy.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (old.valid() && Overwrite(aReplacement.Target, old.get(), target.st_size, restoreError)) {
      ::unlink(copy.constData());
      aError += QStringLiteral(" The old content has been put back.");
    } else {
      aError += QStringLiteral(" The old content could not be put back; it is kept in \"%1\".")
                    .arg(QFile::decodeName(copy));
    }
    return false;
  }
  ::unlink(copy.constData());
  CloseHandle(aReplacement.Data);
  aReplacement.Data = aReplacement.Target;
  aReplacement.Target = InvalidFileHandle;
  return true;
}

// A nameless file for the new content of a file written over, in the state
// folder (beside the copies, on a disk the user may write).
int CreateScratch(QString &aError) {
  const QByteArray folder = CopyFolder();
  if (folder.isEmpty() || !CreateFolders(folder)) {
    aError = QStringLiteral("No state folder can hold the new content while the file is written over. %1")
                 .arg(SystemReason(folder.isEmpty() ? ENOENT : errno));
    return -1;
  }
  int fd = Retry([&] { return ::open(folder.constData(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600); });
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    QByteArray name = folder + "/new-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
      ::unlink(name.constData());
  }
  if (fd < 0)
    aError = SystemReason(errno);
  return fd;
}

int LockOperation(FileShare aShare) { return (aShare == FileShare::DenyWrite ? LOCK_SH : LOCK_EX) | LOCK_NB; }

// Removes the temporary files of aTargetName that no living writer holds.
void RemoveStaleTemps(FileHandle aFolder, const QByteArray &aTargetName) {
  Descriptor listing(::openat(aFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.valid())
    return; // a folder that cannot be listed keeps its leftovers
  DIR *dir = ::fdopendir(listing.get());
  if (!dir)
    return;
  listing.release(); // closedir closes it
  const QByteArray prefix = TempPrefix(aTargetName);
  while (const dirent *entry = ::readdir(dir)) {
    if (!IsTempNameOf(entry->d_name, prefix))
      continue;
    int opened = ::openat(aFolder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0 && errno == EACCES)
      opened = ::openat(aFolder, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const Descriptor fd(opened);
    if (!fd.valid())
      continue;
    struct stat info {};
    // A writer that lives holds its lock; one that died holds none.
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
        NameIsFile(aFolder, entry->d_name, fd.get()))
      ::unlinkat(aFolder, entry->d_name, 0);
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

// Opens a regular file to be written over at the commit: its folder refuses
// new files, or it has hard links that must keep sharing it. It must be
// readable, so that its old content can be kept.
bool OpenRegularInPlace(FileReplacement &aOut, FileShare aShare, bool aLock, QString &aError) {
  // The old file's own lock would conflict with this handle's.
  CloseHandle(aOut.Old);
  Descriptor fd(Retry([&] {
    return ::openat(aOut.Folder, aOut.TargetName.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }));
  if (!fd.valid()) {
    aError = errno == EACCES
                 ? QStringLiteral("The file must be written over, and it cannot be read to keep a copy of it. %1")
                       .arg(SystemReason(errno))
                 : SystemReason(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    aError = SystemReason(errno ? errno : EINVAL);
    return false;
  }
  if (aLock && !linux_detail::TakeShareLock(fd.get(), aShare, aError))
    return false;
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0)
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  aOut.Data = CreateScratch(aError);
  if (aOut.Data < 0)
    return false;
  aOut.Target = fd.release();
  aOut.InPlace = true;
  aOut.InPlaceRegular = true;
  return true;
}

// Creates and locks the new file; errno is kept for the caller when it
// cannot be created.
int CreateTemp(FileReplacement &aOut, FileShare aShare, bool aExists, const struct stat &aOld,
               const QByteArray &aOldPath) {
  const QByteArray prefix = TempPrefix(aOut.TargetName);
  const mode_t mode = aExists ? (aOld.st_mode & 0777) : 0666;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray name = prefix + RandomPart() + TempSuffix.toByteArray();
    Descriptor created(Retry([&] {
      return ::openat(aOut.Folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    }));
    if (!created.valid()) {
      if (errno == EEXIST)
        continue;
      return -1;
    }
    // A writer cleaning leftovers may have taken the file between its
    // creation and this lock; then the name is given up for another.
    if (Retry([&] { return ::flock(created.get(), LockOperation(aShare)); }) != 0 ||
        !NameIsFile(aOut.Folder, name.constData(), created.get()))
      continue;
    const int fd = created.release();
    aOut.TempName = name;
    if (aExists) {
      // The owner first: changing it clears the set-id bits that the mode restores.
      if (aOld.st_uid != ::geteuid() || aOld.st_gid != ::getegid())
        if (::fchown(fd, aOld.st_uid, aOld.st_gid) != 0) {
          // Only as far as this user may: otherwise the new file is the user's own.
        }
      // ACLs and other attributes before the mode, which then sets the
      // ACL's mask to the old group bits again.
      CopyExtendedAttributes(aOldPath, fd);
      ::fchmod(fd, aOld.st_mode & 07777);
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

} // namespace

bool BeginReplacement(const QString &aPath, FileShare aShare, bool aLockOld, bool aFollowLinks,
                      FileReplacement &aOut, QString &aError) {
  aOut = FileReplacement{};
  QByteArray path = QFile::encodeName(aPath);
  if (path.isEmpty()) {
    aError = SystemReason(ENOENT);
    return false;
  }
  bool exists = false;
  struct stat old {};
  if (!ResolveLinks(path, aFollowLinks, exists, old, aError))
    return false;
  if (exists && S_ISDIR(old.st_mode)) {
    aError = SystemReason(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(old.st_mode))
    return OpenStreamInPlace(path, aOut, aError);
  if (exists) {
    if (const QByteArray copy = ExistingCopyOf(old); !copy.isEmpty()) {
      aError = QStringLiteral("An earlier save of this file was cut off, so it may be incomplete; its content "
                              "before that save is kept in \"%1\". Put that back first.")
                   .arg(QFile::decodeName(copy));
      return false;
    }
  }

  const QByteArray folder = FolderOf(path);
  aOut.TargetName = path.mid(path.lastIndexOf('/') + 1);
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
    // Hard links keep sharing one file: it is written over, not replaced.
    if (old.st_nlink > 1) {
      if (OpenRegularInPlace(aOut, aShare, aLockOld, aError))
        return true;
      CloseHandle(aOut.Folder);
      return false;
    }
  }

  RemoveStaleTemps(aOut.Folder, aOut.TargetName);
  aOut.Data = CreateTemp(aOut, aShare, exists, old, path);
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
  if (!aReplacement.InPlaceRegular && Retry([&] { return ::fsync(aReplacement.Data); }) != 0 &&
      !(aReplacement.InPlace && (errno == EINVAL || errno == EROFS))) {
    // A pipe or a device cannot be flushed to a disk; a file that cannot has lost data.
    aError = SystemReason(errno);
    return false;
  }
  if (aReplacement.InPlaceRegular)
    return CommitInPlace(aReplacement, aError);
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
  CloseReplacement(aReplacement, false);
}

void CloseReplacement(FileReplacement &aReplacement, bool aKeepData) {
  if (aKeepData)
    aReplacement.Data = InvalidFileHandle;
  CloseHandle(aReplacement.Data);
  CloseHandle(aReplacement.Target);
  CloseHandle(aReplacement.Old);
  CloseHandle(aReplacement.Folder);
}

QString InterruptedSaveCopy(const QString &aPath) {
  struct stat info {};
  const QByteArray path = QFile::encodeName(aPath);
  if (path.isEmpty() || ::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
    return {};
  return QFile::decodeName(ExistingCopyOf(info));
}

bool RestoreInterruptedSave(const QString &aPath, QString &aError) {
  const QByteArray path = QFile::encodeName(aPath);
  struct stat info {};
  if (path.isEmpty() || ::stat(path.constData(), &info) != 0) {
    aError = SystemReason(path.isEmpty() ? ENOENT : errno);
    return false;
  }
  const QByteArray copy = ExistingCopyOf(info);
  if (copy.isEmpty()) {
    aError = QStringLiteral("No copy from a cut-off save is kept for this file.");
    return false;
  }
  const Descriptor from(::open(copy.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  const Descriptor to(::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat copyInfo {};
  int error = 0;
  const bool done = from.valid() && to.valid() && ::fstat(from.get(), &copyInfo) == 0 &&
                    Overwrite(to.get(), from.get(), copyInfo.st_size, error);
  if (!done && error == 0)
    error = errno;
  if (!done) {
    aError = SystemReason(error);
    return false;
  }
  ::unlink(copy.constData());
  return true;
}

} // namespace platform
