// The vendor registry: which files are used, and the index over them.
#include "VendorRegistry.h"

#include "MacKinds.h"
#include "VendorCsv_p.h"
#include "VendorEntrySort_p.h"
#include "VendorIndex_p.h"
#include "rtl/Exception.h"
#include "rtl/SafeFileWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mac {

namespace {

// Registry files are a few MiB; anything far larger is no registry file and
// is not read into memory.
constexpr qint64 maxRegistryFileSize = 64 * 1024 * 1024;

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback below the home folder.
QString xdgFolder(const char *aVariable, const QString &aFallbackBelowHome) {
  const QString value = qEnvironmentVariable(aVariable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value))
    return value;
  return QDir::homePath() + QLatin1Char('/') + aFallbackBelowHome;
}

// What a path that is not a regular file names, for messages.
QString kindOf(const QString &aPath) {
  struct stat info {};
  if (::stat(QFile::encodeName(aPath).constData(), &info) != 0)
    return QStringLiteral("not a regular file");
  if (S_ISFIFO(info.st_mode))
    return QStringLiteral("a FIFO, not a regular file");
  if (S_ISSOCK(info.st_mode))
    return QStringLiteral("a socket, not a regular file");
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
    return QStringLiteral("a device, not a regular file");
  return QStringLiteral("not a regular file");
}

// A registry file that exists but is no regular file (a FIFO, a device) is
// never opened: its stamp carries the message at once.
VendorSourceStamp stampOf(VendorRegistryKind aKind, const QString &aPath) {
  VendorSourceStamp stamp;
  stamp.registry = aKind;
  stamp.path = aPath;
  const QFileInfo info(aPath);
  stamp.exists = info.exists() && !info.isDir();
  if (stamp.exists) {
    stamp.size = info.size();
    stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    if (!info.isFile())
      stamp.problem = QStringLiteral("%1: %2; not used").arg(aPath, kindOf(aPath));
  }
  return stamp;
}

// Opens a registry file for reading without ever waiting on the open, and
// only when what was opened is a regular file: the name may have been
// replaced by a FIFO since it was looked at.
std::unique_ptr<QFile> openRegular(const QString &aPath, QString &aError) {
  const int fd = ::open(QFile::encodeName(aPath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    aError = qt_error_string(errno);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    aError = QStringLiteral("not a regular file");
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto file = std::make_unique<QFile>();
  if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    aError = file->errorString();
    return nullptr;
  }
  return file;
}

// Reads one registry file, a piece at a time, into aSorter; sets the
// stamp's entry count and its problem message.
void readRegistryFile(VendorSourceStamp &aStamp, VendorEntrySorter &aSorter) {
  QString error;
  const std::unique_ptr<QFile> file = openRegular(aStamp.path, error);
  if (!file) {
    aStamp.problem = QStringLiteral("%1: cannot be read: %2").arg(aStamp.path, error);
    return;
  }
  if (file->size() > maxRegistryFileSize) {
    aStamp.problem = QStringLiteral("%1: too large for a registry file (over %2 MiB); not used")
                         .arg(aStamp.path)
                         .arg(maxRegistryFileSize / (1024 * 1024));
    return;
  }
  VendorCsvParser parser([&aSorter](std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName) {
    aSorter.add(aKey, aRegistry, aName);
  });
  // Pieces end after a line break where they can, so that a row is seldom
  // split; the parser keeps back what may go on, and passes over a row too
  // long for a registry, so that the buffer stays within a few MiB.
  constexpr qint64 pieceSize = 1 << 20;
  std::vector<char> buffer;
  std::size_t held = 0;
  qint64 total = 0;
  bool last = false;
  while (!last) {
    const qint64 room = std::min(pieceSize, maxRegistryFileSize - total);
    buffer.resize(held + static_cast<std::size_t>(room));
    const qint64 got = room > 0 ? file->read(buffer.data() + held, room) : 0;
    if (got < 0) {
      error = file->errorString();
      break;
    }
    held += static_cast<std::size_t>(got);
    total += got;
    last = got == 0;
    std::size_t upTo = held;
    if (!last) {
      while (upTo > 0 && buffer[upTo - 1] != '\n')
        --upTo;
      if (upTo == 0)
        upTo = held; // no line break yet
    }
    const std::size_t taken = parser.parse(std::string_view(buffer.data(), upTo), last);
    std::memmove(buffer.data(), buffer.data() + taken, held - taken);
    held -= taken;
  }
  aStamp.entries = parser.entries();
  const QString problem = parser.problem();
  if (!error.isEmpty())
    aStamp.problem =
        QStringLiteral("%1: cannot be read: %2; %3 entries used").arg(aStamp.path, error).arg(aStamp.entries);
  else if (!problem.isEmpty())
    aStamp.problem = QStringLiteral("%1: damaged: %2; %3 entries used").arg(aStamp.path, problem).arg(aStamp.entries);
  else if (aStamp.entries == 0)
    aStamp.problem = QStringLiteral("%1: holds no entries").arg(aStamp.path);
}

// Whether a registry file holds anything after its header line: a copy that
// holds nothing (as an interrupted download leaves) must not win over an
// older one that does. Reads only the file's first bytes.
bool holdsEntries(const QString &aPath) {
  QString error;
  const std::unique_ptr<QFile> file = openRegular(aPath, error);
  if (!file)
    return true; // it is chosen, and its reading then names the problem
  const QByteArray start = file->read(1 << 14);
  const qsizetype lineEnd = start.indexOf('\n');
  return lineEnd >= 0 && !start.mid(lineEnd + 1).trimmed().isEmpty();
}

// The pages of an index being built: in memory while they are few, in an
// unnamed temporary file beyond that (in memory still when no such file can
// be written).
class PageStore {
public:
  explicit PageStore(QString aFolder) : FFolder(std::move(aFolder)) {}

  bool append(const char *aData, std::size_t aSize) {
    FMemory.append(aData, static_cast<qsizetype>(aSize));
    if (FMemory.size() >= memoryLimit && !FFolder.isEmpty() && !FFailed)
      moveToFile();
    return true;
  }
  bool inMemory() const { return !FFile; }
  const QByteArray &memory() const { return FMemory; }
  // Hands the pages to aWrite in pieces; false when they cannot be read back.
  template <typename Write> bool copyTo(Write aWrite) {
    if (FBroken)
      return false;
    if (FFile) {
      if (!FFile->flush() || !FFile->seek(0))
        return false;
      QByteArray piece;
      while (!(piece = FFile->read(1 << 20)).isEmpty())
        aWrite(piece);
      if (FFile->error() != QFileDevice::NoError)
        return false;
    }
    if (!FMemory.isEmpty())
      aWrite(FMemory);
    return true;
  }

private:
  static constexpr qsizetype memoryLimit = 2 << 20;
  void moveToFile() {
    if (!FFile) {
      FFile = std::make_unique<QTemporaryFile>(FFolder + QStringLiteral("/vendor-pages-XXXXXX"));
      if (!FFile->open()) {
        FFile.reset();
        FFailed = true;
        return;
      }
    }
    if (FFile->write(FMemory) != FMemory.size() || !FFile->flush()) {
      // The pages up to here stay in the file, the rest in memory.
      FFailed = true;
      FBroken = !FFile->resize(FFileSize) || !FFile->seek(FFileSize);
      return;
    }
    FFileSize += FMemory.size();
    FMemory.clear();
  }

  QString FFolder;
  QByteArray FMemory;
  std::unique_ptr<QTemporaryFile> FFile;
  qint64 FFileSize = 0;
  bool FFailed = false;
  bool FBroken = false;
};

std::uint64_t addressValue(const MacAddress &aAddress) {
  std::uint64_t value = 0;
  for (std::uint8_t byte : aAddress)
    value = value << 8 | byte;
  return value;
}

// The block of an index entry.
VendorBlock blockOf(std::uint64_t aKey, const VendorIndex::Hit &aHit) {
  VendorBlock block;
  block.organisation = QString::fromUtf8(aHit.organisation);
  block.registry = aHit.registry;
  block.prefixBits = static_cast<int>(aKey & 0xFF);
  const std::uint64_t first = aKey >> 8;
  for (std::size_t i = 0; i < block.prefix.size(); ++i)
    block.prefix[i] = static_cast<std::uint8_t>(first >> (8 * (5 - i)));
  return block;
}

// A short, stable name for the index of one choice of folders, so that
// switching between folders does not rebuild the index each time.
QString indexFileName(const QStringList &aFolders) {
  const QByteArray digest = QCryptographicHash::hash(aFolders.join(QChar(0)).toUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("vendors-%1.idx").arg(QString::fromLatin1(digest.toHex().left(16)));
}

} // namespace

QString VendorBlock::assignment() const {
  QString digits;
  for (std::uint8_t byte : prefix)
    digits += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
  return digits.left(prefixBits / 4).toUpper();
}

struct VendorRegistry::Impl {
  VendorRegistryOptions options;
  // The files chosen, as found now; a registry without a file carries its
  // message already.
  std::vector<VendorSourceStamp> selection;
  QStringList selectionNotes; // files passed over, with the reason
  bool opened = false;
  VendorIndex index;
  QString indexPath;
  QString indexNote;

  void select();
  void open();
  void rebuild(const QString &aReason);
  bool anyFile() const {
    return std::any_of(selection.begin(), selection.end(), [](const VendorSourceStamp &s) { return s.exists; });
  }
};

// For each registry: the file in the named folder; else the user's copy when
// it is newer than the system's or the system has none; else the system's.
void VendorRegistry::Impl::select() {
  for (int k = 0; k < VendorRegistryKindCount; ++k) {
    const auto kind = static_cast<VendorRegistryKind>(k);
    const QString name = VendorRegistryFileName(kind);
    VendorSourceStamp chosen;
    if (!options.registryFolder.isEmpty()) {
      chosen = stampOf(kind, options.registryFolder + QLatin1Char('/') + name);
      if (!chosen.exists)
        chosen.problem = QStringLiteral("%1: missing; no %2 vendors").arg(chosen.path, VendorRegistryName(kind));
    } else {
      // The first system folder's file unless a later candidate is newer; a
      // link to the same file (as /var/lib/ieee-data holds until the first
      // update) is not newer, so the installed path is the one shown. A
      // candidate that is no regular file (a FIFO) is passed over with a
      // note; it is used (and reported) only when nothing else is there.
      const auto usable = [](const VendorSourceStamp &aStamp) { return aStamp.exists && aStamp.problem.isEmpty(); };
      QStringList candidates = options.systemFolders;
      candidates << options.userFolder;
      std::vector<VendorSourceStamp> passedOver;
      chosen = stampOf(kind, candidates.first() + QLatin1Char('/') + name);
      for (const QString &folder : candidates.mid(1)) {
        const VendorSourceStamp candidate = stampOf(kind, folder + QLatin1Char('/') + name);
        if (!candidate.exists || (usable(chosen) && candidate.modifiedMs <= chosen.modifiedMs))
          continue;
        if (!usable(candidate)) {
          passedOver.push_back(candidate);
          continue;
        }
        if (usable(chosen) && !holdsEntries(candidate.path)) {
          selectionNotes << QStringLiteral("%1: newer but holds no entries; skipped, %2 is used")
                                .arg(candidate.path, chosen.path);
          continue;
        }
        if (chosen.exists && !usable(chosen))
          passedOver.push_back(chosen);
        chosen = candidate;
      }
      if (!chosen.exists && !passedOver.empty()) {
        chosen = passedOver.front();
        passedOver.erase(passedOver.begin());
      }
      for (const VendorSourceStamp &other : passedOver)
        selectionNotes << (usable(chosen) ? QStringLiteral("%1: %2; ignored, %3 is used")
                                                .arg(other.path, kindOf(other.path), chosen.path)
                                          : other.problem);
      if (!chosen.exists)
        chosen.problem = QStringLiteral("%1: missing; no %2 vendors (install the ieee-data package, or place %3 in %4)")
                             .arg(chosen.path, VendorRegistryName(kind), name, options.userFolder);
    }
    selection.push_back(chosen);
  }
}

void VendorRegistry::Impl::open() {
  if (opened)
    return;
  opened = true;
  if (!anyFile())
    return; // nothing to look up; the missing files are reported
  if (!options.useIndexFile) {
    rebuild(QStringLiteral("no index file is kept; the registry files were read"));
    return;
  }
  indexPath = options.cacheFolder + QLatin1Char('/') +
              indexFileName(QStringList{options.registryFolder, options.userFolder} + options.systemFolders);
  const QString why = index.openFile(indexPath, selection);
  if (!why.isEmpty())
    rebuild(why);
}

// Reads the chosen files, builds the index and keeps it in the cache folder
// (when it can); lookups then use the index just built. The files are read
// a piece at a time and the index is written a page at a time, with what
// does not fit a small budget in unnamed temporary files, so that the memory
// the build takes does not grow with the registry files.
void VendorRegistry::Impl::rebuild(const QString &aReason) {
  // Temporary files go where the index goes (the user's disk) when an
  // index is kept, else to the temporary folder.
  const QString spillFolder =
      options.useIndexFile && QDir().mkpath(options.cacheFolder) ? options.cacheFolder : QDir::tempPath();
  std::vector<VendorSourceStamp> stamps = selection;
  PageStore pages(spillFolder);
  VendorIndexWriter writer([&pages](const char *aPage, std::size_t aSize) { return pages.append(aPage, aSize); });
  {
    VendorEntrySorter sorter(spillFolder);
    for (VendorSourceStamp &stamp : stamps)
      if (stamp.exists && stamp.problem.isEmpty())
        readRegistryFile(stamp, sorter);
    sorter.finish([&writer](std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName) {
      writer.add(aKey, aRegistry, aName);
    });
  }
  writer.finishPages();
  const QByteArray header = writer.header(stamps);

  if (!options.useIndexFile) {
    indexNote = aReason;
  } else {
    indexNote = QStringLiteral("built: %1").arg(aReason);
    // Written whole or not at all, so that another process never opens
    // half an index (it would be rebuilt, but needlessly).
    QString failure;
    if (!QDir().mkpath(options.cacheFolder)) {
      failure = QStringLiteral("%1 cannot be created").arg(options.cacheFolder);
    } else {
      try {
        rtl::TSafeFileWriter::TOptions writeOptions;
        writeOptions.FollowLinks = false; // a link at the index's name is replaced, not followed
        rtl::TSafeFileWriter file(indexPath, writeOptions);
        file.WriteBuffer(header.constData(), header.size());
        if (!pages.copyTo([&file](const QByteArray &aPiece) { file.WriteBuffer(aPiece.constData(), aPiece.size()); }))
          failure = QStringLiteral("its pages could not be read back from a temporary file");
        else
          file.Commit();
      } catch (const rtl::Exception &error) {
        failure = error.message();
      }
    }
    // The file just written, read as later runs read it.
    if (failure.isEmpty() && index.openFile(indexPath, stamps).isEmpty())
      return;
    if (failure.isEmpty())
      failure = QStringLiteral("%1 was changed as it was written").arg(indexPath);
    indexNote = QStringLiteral("not kept (%1); the registry files are read at each start").arg(failure);
    indexPath.clear();
  }

  if (pages.inMemory()) {
    index.openBytes(header + pages.memory());
    return;
  }
  // Too large to hold: the index goes to an unnamed temporary file of its own.
  auto file = std::make_unique<QTemporaryFile>(spillFolder + QStringLiteral("/vendor-index-XXXXXX"));
  bool sound = file->open() && file->write(header) == header.size();
  sound = sound && pages.copyTo([&file, &sound](const QByteArray &aPiece) {
    sound = sound && file->write(aPiece) == aPiece.size();
  });
  if (!sound || !file->flush() || !index.openBuiltFile(std::move(file)))
    indexNote = QStringLiteral("%1; the index could not be written to a temporary file, so lookups answer nothing")
                    .arg(indexNote);
}

VendorRegistry::VendorRegistry(VendorRegistryOptions aOptions) : d(std::make_unique<Impl>()) {
  d->options = std::move(aOptions);
  if (d->options.userFolder.isEmpty())
    d->options.userFolder = xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) +
                            QStringLiteral("/macformatter/ieee");
  if (d->options.systemFolders.isEmpty())
    d->options.systemFolders = QStringList{QStringLiteral("/usr/share/ieee-data"), QStringLiteral("/var/lib/ieee-data")};
  if (d->options.cacheFolder.isEmpty())
    d->options.cacheFolder = xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("/macformatter");
  d->select();
}

VendorRegistry::~VendorRegistry() = default;

std::optional<VendorBlock> VendorRegistry::lookup(const MacAddress &aAddress) {
  // The IEEE assigns no locally administered address, whatever a registry
  // file holds for its bits.
  if (IsLocallyAdministered(aAddress))
    return std::nullopt;
  d->open();
  if (!d->anyFile())
    return std::nullopt;
  MacAddress unicast = aAddress;
  unicast[0] &= static_cast<std::uint8_t>(~0x01);
  const std::uint64_t address = addressValue(unicast);
  for (int bits : {36, 28, 24}) {
    VendorIndex::Hit hit;
    VendorIndex::Find result = d->index.find(VendorKey(address, bits), hit);
    if (result == VendorIndex::Find::Damaged) {
      d->rebuild(QStringLiteral("a page failed its check"));
      result = d->index.find(VendorKey(address, bits), hit);
    }
    if (result == VendorIndex::Find::Found)
      return blockOf(VendorKey(address, bits), hit);
  }
  return std::nullopt;
}

std::vector<VendorBlock> VendorRegistry::blocks() {
  d->open();
  std::vector<VendorBlock> result;
  if (!d->anyFile())
    return result;
  const auto collect = [&result](std::uint64_t aKey, const VendorIndex::Hit &aHit) {
    result.push_back(blockOf(aKey, aHit));
  };
  if (!d->index.forEach(collect)) {
    d->rebuild(QStringLiteral("a page failed its check"));
    result.clear();
    d->index.forEach(collect);
  }
  return result;
}

std::vector<VendorSource> VendorRegistry::sources() {
  d->open();
  const std::vector<VendorSourceStamp> &known = d->anyFile() ? d->index.sources() : d->selection;
  std::vector<VendorSource> result;
  for (const VendorSourceStamp &stamp : known)
    result.push_back(VendorSource{stamp.registry, stamp.path, stamp.exists,
                                  stamp.exists ? QDateTime::fromMSecsSinceEpoch(stamp.modifiedMs) : QDateTime(),
                                  stamp.entries});
  return result;
}

QDateTime VendorRegistry::dataDate() {
  QDateTime latest;
  for (const VendorSource &source : sources())
    if (source.present && source.entries > 0 && (!latest.isValid() || source.modified > latest))
      latest = source.modified;
  return latest;
}

QStringList VendorRegistry::problems() {
  d->open();
  QStringList result = d->selectionNotes;
  for (const VendorSourceStamp &stamp : d->anyFile() ? d->index.sources() : d->selection)
    if (!stamp.problem.isEmpty())
      result << stamp.problem;
  return result;
}

QString VendorRegistry::indexPath() {
  d->open();
  return d->indexPath;
}

QString VendorRegistry::indexNote() {
  d->open();
  if (!d->anyFile())
    return QStringLiteral("no registry files, no index");
  return d->indexNote;
}

} // namespace mac
