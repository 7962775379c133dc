// The vendor index two ways. Arbitrary bytes taken as an index file, with
// the header's and the pages' checksums refitted first so that the damage
// reaches the reader behind them: opening it and looking keys up must not
// crash, hang, read outside it or allocate far beyond it. And entries made
// from the bytes, built into an index, written and opened again: every
// entry must be found with the name of the first entry of its key.
#include "VendorIndex_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// The layout the index file has (see VendorIndex.cpp).
constexpr std::size_t fixedHeaderSize = 36;
constexpr std::size_t checksumOffset = 24;
constexpr std::size_t pageSize = 4096;

[[noreturn]] void fail(const char *aWhat) {
  std::fprintf(stderr, "vendor_index_fuzz: %s\n", aWhat);
  std::abort();
}

std::uint64_t Checksum(const char *aData, std::size_t aSize) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < aSize; ++i) {
    hash ^= static_cast<unsigned char>(aData[i]);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::uint64_t Number(const QByteArray &aBytes, std::size_t aAt, std::size_t aWidth) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < aWidth && aAt + i < static_cast<std::size_t>(aBytes.size()); ++i)
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(aBytes[aAt + i])) << (8 * i);
  return value;
}

void SetNumber(QByteArray &aBytes, std::size_t aAt, std::uint64_t aValue) {
  for (std::size_t i = 0; i < 8; ++i)
    aBytes[aAt + i] = static_cast<char>((aValue >> (8 * i)) & 0xFF);
}

// Makes the checksums of the pages and of the header fit what the bytes hold.
void RefitChecksums(QByteArray &aBytes) {
  const std::size_t size = aBytes.size();
  if (size < fixedHeaderSize)
    return;
  const std::size_t headerSize = Number(aBytes, 8, 4);
  const std::size_t pageCount = Number(aBytes, 16, 4);
  if (headerSize < fixedHeaderSize || headerSize > size || pageCount > (headerSize - fixedHeaderSize) / 16)
    return;
  const std::size_t table = headerSize - pageCount * 16;
  for (std::size_t i = 0; i < pageCount && headerSize + (i + 1) * pageSize <= size; ++i)
    SetNumber(aBytes, table + i * 16 + 8, Checksum(aBytes.constData() + headerSize + i * pageSize, pageSize));
  SetNumber(aBytes, checksumOffset, 0);
  SetNumber(aBytes, checksumOffset, Checksum(aBytes.constData(), headerSize));
}

// The sources the header names, as the reader expects them to be, so that
// it goes on to the pages.
std::vector<mac::VendorSourceStamp> SourcesOf(const QByteArray &aBytes) {
  std::vector<mac::VendorSourceStamp> sources;
  std::size_t at = fixedHeaderSize;
  const std::size_t count = Number(aBytes, at, 4);
  at += 4;
  for (std::size_t i = 0; i < count && i < 16 && at + 26 <= static_cast<std::size_t>(aBytes.size()); ++i) {
    mac::VendorSourceStamp source;
    source.registry = static_cast<mac::VendorRegistryKind>(Number(aBytes, at, 1));
    source.exists = Number(aBytes, at + 1, 1) != 0;
    source.size = static_cast<qint64>(Number(aBytes, at + 2, 8));
    source.modifiedMs = static_cast<qint64>(Number(aBytes, at + 10, 8));
    at += 26;
    const std::size_t pathLength = Number(aBytes, at, 2);
    source.path = QString::fromUtf8(aBytes.mid(at + 2, pathLength));
    at += 2 + pathLength;
    at += 2 + Number(aBytes, at, 2); // the problem text
    sources.push_back(source);
  }
  return sources;
}

QString TempPath() {
  return QDir::tempPath() + QStringLiteral("/vendor_index_fuzz_%1.idx").arg(QCoreApplication::applicationPid());
}

void WriteFile(const QString &aPath, const QByteArray &aBytes) {
  QFile file(aPath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(aBytes) != aBytes.size())
    fail("cannot write the index file");
}

void FuzzFile(const QByteArray &aInput) {
  QByteArray bytes = aInput;
  RefitChecksums(bytes);
  const QString path = TempPath();
  WriteFile(path, bytes);
  mac::VendorIndex index;
  if (index.openFile(path, SourcesOf(bytes)).isEmpty()) {
    const std::size_t headerSize = Number(bytes, 8, 4);
    const std::size_t pageCount = Number(bytes, 16, 4);
    mac::VendorIndex::Hit hit{};
    for (std::size_t i = 0; i < pageCount && i < 64; ++i) {
      const std::uint64_t firstKey = Number(bytes, headerSize - pageCount * 16 + i * 16, 8);
      for (const std::uint64_t key : {firstKey, firstKey + 1, firstKey - 1})
        if (index.find(key, hit) == mac::VendorIndex::Find::Found &&
            hit.organisation.size() > mac::VendorOrganisationMaxBytes)
          fail("a name longer than a record can hold");
    }
  }
  QFile::remove(path);
}

// Entries of 8 input bytes each: a 48-bit address, the block length, a
// name length.
void FuzzBuilt(const QByteArray &aInput) {
  static const int lengths[] = {24, 28, 36};
  static const mac::VendorRegistryKind kinds[] = {mac::VendorRegistryKind::MaL, mac::VendorRegistryKind::MaM,
                                                  mac::VendorRegistryKind::MaS};
  std::vector<mac::VendorEntry> entries;
  std::map<std::uint64_t, QByteArray> expected;
  for (std::size_t at = 0; at + 8 <= static_cast<std::size_t>(aInput.size()); at += 8) {
    const int choice = static_cast<unsigned char>(aInput[at + 6]) % 3;
    const std::uint64_t key = mac::VendorKey(Number(aInput, at, 6), lengths[choice]);
    const QByteArray name = QByteArray::number(static_cast<qulonglong>(at)).repeated(
        1 + static_cast<unsigned char>(aInput[at + 7]) % 40).left(mac::VendorOrganisationMaxBytes);
    entries.push_back({key, kinds[choice], name});
    expected.emplace(key, name);
  }
  const QByteArray built = mac::BuildVendorIndex({}, entries);
  const QString path = TempPath();
  WriteFile(path, built);
  mac::VendorIndex index;
  if (!index.openFile(path, {}).isEmpty())
    fail("an index just built is not taken");
  mac::VendorIndex::Hit hit{};
  for (const auto &[key, name] : expected) {
    if (index.find(key, hit) != mac::VendorIndex::Find::Found || hit.organisation != name)
      fail("a built entry is not found with its name");
    if (index.find(key ^ (1ull << 47), hit) == mac::VendorIndex::Find::Damaged)
      fail("a sound index reported damaged");
  }
  QFile::remove(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *aData, std::size_t aSize) {
  const QByteArray input(reinterpret_cast<const char *>(aData), static_cast<qsizetype>(aSize));
  FuzzFile(input);
  if (aSize <= 64 * 1024)
    FuzzBuilt(input);
  return 0;
}
