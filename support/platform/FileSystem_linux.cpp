// Files and folders on Linux: stat for the existence tests, opendir for the
// search, statfs and the mount table for the network-path test.
#include "platform/FileSystem.h"
#include "platform/FileSystem_linux_p.h"

#include <QFile>

#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <type_traits>

namespace platform {

namespace {

bool StatFollowing(const QString &aPath, struct stat &aInfo) {
  const QByteArray path = QFile::encodeName(aPath);
  return !path.isEmpty() && ::stat(path.constData(), &aInfo) == 0;
}

// Whether name matches pattern, with "*" for any run and "?" for exactly one
// character; iterative with one back-track point, so linear in practice and
// never exponential.
bool WildcardMatch(QStringView pattern, QStringView name) {
  qsizetype p = 0, n = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*')
    ++p;
  return p == pattern.size();
}

// The entry at aPath: its size follows links; a dangling link counts as an
// empty entry.
std::optional<FoundEntry> EntryAt(const QByteArray &aPath, const QString &aName) {
  struct stat info {};
  if (::stat(aPath.constData(), &info) != 0 && ::lstat(aPath.constData(), &info) != 0)
    return std::nullopt;
  FoundEntry entry;
  entry.Name = aName;
  entry.IsFolder = S_ISDIR(info.st_mode);
  entry.Size = entry.IsFolder || S_ISLNK(info.st_mode) ? 0 : static_cast<qint64>(info.st_size);
  return entry;
}

struct DirCloser {
  void operator()(DIR *d) const { ::closedir(d); }
};

bool IsShareForm(const QString &aPath) {
  return aPath.startsWith(QLatin1String("//")) || aPath.startsWith(QLatin1String("\\\\"));
}

} // namespace

bool FileExists(const QString &aPath) {
  struct stat info {};
  return StatFollowing(aPath, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const QString &aPath) {
  struct stat info {};
  return StatFollowing(aPath, info) && S_ISDIR(info.st_mode);
}

bool CreateFolder(const QString &aPath) {
  const QByteArray path = QFile::encodeName(aPath);
  return !path.isEmpty() && ::mkdir(path.constData(), 0777) == 0;
}

std::optional<FoundEntry> FindFirstEntry(const QString &aPattern) {
  if (aPattern.isEmpty())
    return std::nullopt;
  const qsizetype slash = aPattern.lastIndexOf(u'/');
  const QString namePattern = aPattern.mid(slash + 1);
  if (!namePattern.contains(u'*') && !namePattern.contains(u'?'))
    return EntryAt(QFile::encodeName(aPattern), namePattern);

  const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : aPattern.left(slash);
  const QByteArray folderPath = QFile::encodeName(folder);
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(folderPath.constData()));
  if (!dir)
    return std::nullopt;
  while (const dirent *e = ::readdir(dir.get())) {
    const QByteArray rawName(e->d_name);
    if (rawName == "." || rawName == "..")
      continue;
    const QString name = QFile::decodeName(rawName);
    if (!WildcardMatch(namePattern, name))
      continue;
    const QByteArray path = folderPath + (folderPath.endsWith('/') ? "" : "/") + rawName;
    if (auto entry = EntryAt(path, name))
      return entry;
  }
  return std::nullopt;
}

bool IsNetworkPath(const QString &aPath) {
  if (IsShareForm(aPath))
    return true;
  const QByteArray path = QFile::encodeName(aPath);
  struct statfs fs {};
  if (path.isEmpty() || ::statfs(path.constData(), &fs) != 0)
    return true;
  const auto magic = static_cast<quint64>(static_cast<std::make_unsigned_t<decltype(fs.f_type)>>(fs.f_type));
  if (linux_detail::IsNetworkFileSystemMagic(magic))
    return true;
  if (magic != linux_detail::FuseMagic)
    return false;

  // FUSE serves local and remote file systems alike; the mount table names which.
  struct stat info {};
  QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
  if (::stat(path.constData(), &info) != 0 || !mountInfo.open(QIODevice::ReadOnly))
    return true;
  const QByteArray type = linux_detail::MountFileSystemType(mountInfo.readAll(), major(info.st_dev), minor(info.st_dev));
  return type.isEmpty() || linux_detail::IsNetworkFuseType(type);
}

namespace linux_detail {

bool IsNetworkFileSystemMagic(quint64 aMagic) {
  switch (aMagic) {
  case 0x6969:     // NFS
  case 0x517B:     // SMB
  case 0xFE534D42: // SMB2
  case 0xFF534D42: // CIFS
  case 0x5346414F: // AFS (OpenAFS)
  case 0x6B414653: // AFS (kernel kAFS)
  case 0x00C36400: // Ceph
  case 0x01021997: // 9P
  case 0x73757245: // Coda
  case 0x564C:     // NCP (NetWare)
    return true;
  default:
    return false;
  }
}

bool IsNetworkFuseType(const QByteArray &aFileSystemType) {
  static const char *const networkKinds[] = {
      "sshfs",    "rclone",    "s3fs",         "gcsfuse",       "goofys",     "curlftpfs", "glusterfs",
      "ceph-fuse", "ceph",      "juicefs",      "mfs",           "lizardfs",   "httpfs",    "httpdirfs",
      "smbnetfs", "davfs",     "gvfsd-fuse",   "blobfuse",      "blobfuse2",  "afpfs",     "seaweedfs",
      "cvmfs",    "dropbox",   "onedriver",    "google-drive-ocamlfuse"};
  if (!aFileSystemType.startsWith("fuse."))
    return false;
  const QByteArray kind = aFileSystemType.mid(5);
  for (const char *networkKind : networkKinds) {
    if (kind == networkKind)
      return true;
  }
  return false;
}

QByteArray MountFileSystemType(const QByteArray &aMountInfo, quint32 aMajor, quint32 aMinor) {
  const QByteArray device = QByteArray::number(aMajor) + ':' + QByteArray::number(aMinor);
  QByteArray found;
  // Lines: id parent major:minor root mount-point options [optional fields] - type source super-options
  for (const QByteArray &line : aMountInfo.split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 9 || fields[2] != device)
      continue;
    for (qsizetype i = 6; i + 1 < fields.size(); ++i) {
      if (fields[i] == "-") {
        // The last line of a device wins: it is the mount on top.
        found = fields[i + 1];
        break;
      }
    }
  }
  return found;
}

} // namespace linux_detail

} // namespace platform
