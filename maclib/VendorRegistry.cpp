// The vendor registry: which files are used, and the index over them.
#include "VendorRegistry.h"

#include "MacKinds.h"
#include "VendorCsv_p.h"
#include "VendorIndex_p.h"
#include "rtl/Exception.h"
#include "rtl/SafeFileWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

VendorSourceStamp stampOf(VendorRegistryKind aKind, const QString &aPath) {
  VendorSourceStamp stamp;
  stamp.registry = aKind;
  stamp.path = aPath;
  const QFileInfo info(aPath);
  stamp.exists = info.exists() && !info.isDir();
  if (stamp.exists) {
    stamp.size = info.size();
    stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
  }
  return stamp;
}

// Reads one registry file into aEntries; sets the stamp's entry count and
// its problem message.
void readRegistryFile(VendorSourceStamp &aStamp, std::vector<VendorEntry> &aEntries) {
  QFile file(aStamp.path);
  if (!file.open(QIODevice::ReadOnly)) {
    aStamp.problem = QStringLiteral("%1: cannot be read: %2").arg(aStamp.path, file.errorString());
    return;
  }
  const QByteArray text = file.read(maxRegistryFileSize + 1);
  if (text.size() > maxRegistryFileSize) {
    aStamp.problem = QStringLiteral("%1: too large for a registry file (over %2 MiB); not used")
                         .arg(aStamp.path)
                         .arg(maxRegistryFileSize / (1024 * 1024));
    return;
  }
  if (file.error() != QFileDevice::NoError) {
    aStamp.problem = QStringLiteral("%1: cannot be read: %2").arg(aStamp.path, file.errorString());
    return;
  }
  VendorFileContent content = ParseVendorCsv(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  aStamp.entries = static_cast<qint64>(content.entries.size());
  if (!content.problem.isEmpty())
    aStamp.problem = QStringLiteral("%1: damaged: %2; %3 entries used").arg(aStamp.path, content.problem).arg(aStamp.entries);
  else if (aStamp.entries == 0)
    aStamp.problem = QStringLiteral("%1: holds no entries").arg(aStamp.path);
  aEntries.insert(aEntries.end(), std::make_move_iterator(content.entries.begin()),
                  std::make_move_iterator(content.entries.end()));
}

// Whether a registry file holds anything after its header line: a copy that
// holds nothing (as an interrupted download leaves) must not win over an
// older one that does. Reads only the file's first bytes.
bool holdsEntries(const QString &aPath) {
  QFile file(aPath);
  if (!file.open(QIODevice::ReadOnly))
    return true; // it is chosen, and its reading then names the problem
  const QByteArray start = file.read(1 << 14);
  const qsizetype lineEnd = start.indexOf('\n');
  return lineEnd >= 0 && !start.mid(lineEnd + 1).trimmed().isEmpty();
}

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
      // update) is not newer, so the installed path is the one shown.
      QStringList candidates = options.systemFolders;
      candidates << options.userFolder;
      chosen = stampOf(kind, candidates.first() + QLatin1Char('/') + name);
      for (const QString &folder : candidates.mid(1)) {
        const VendorSourceStamp candidate = stampOf(kind, folder + QLatin1Char('/') + name);
        if (!candidate.exists || (chosen.exists && candidate.modifiedMs <= chosen.modifiedMs))
          continue;
        if (chosen.exists && !holdsEntries(candidate.path)) {
          selectionNotes << QStringLiteral("%1: newer but holds no entries; skipped, %2 is used")
                                .arg(candidate.path, chosen.path);
          continue;
        }
        chosen = candidate;
      }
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
// (when it can); lookups then use the bytes just built.
void VendorRegistry::Impl::rebuild(const QString &aReason) {
  std::vector<VendorEntry> entries;
  std::vector<VendorSourceStamp> stamps = selection;
  for (VendorSourceStamp &stamp : stamps)
    if (stamp.exists)
      readRegistryFile(stamp, entries);
  QByteArray bytes = BuildVendorIndex(stamps, std::move(entries));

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
        file.WriteBuffer(bytes.constData(), bytes.size());
        file.Commit();
      } catch (const rtl::Exception &error) {
        failure = error.message();
      }
    }
    if (!failure.isEmpty()) {
      indexNote = QStringLiteral("not kept (%1); the registry files are read at each start").arg(failure);
      indexPath.clear();
    }
  }
  index.openBytes(std::move(bytes));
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
