// The vendor index file.
//
// Layout, all numbers little-endian:
//   header   "MACVIDX" 0x01, u32 header size, u32 page size, u32 page count,
//            u32 entry count, u64 checksum of the header (taken with this
//            field zero), u32 source count, then per source: u8 registry,
//            u8 exists, i64 size, i64 modification ms, i64 entries,
//            u16 + bytes path (UTF-8), u16 + bytes problem (UTF-8);
//            then per page: u64 first key, u64 checksum of the page.
//   pages    page size bytes each: u16 record count, then records of
//            u64 key, u8 registry, u8 name length, name bytes; zero padding.
#include "VendorIndex_p.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mac {

namespace {

// All eight bytes are compared, so a file that differs only in the last one is refused like any
// foreign file.
constexpr char indexMagic[8] = {'M', 'A', 'C', 'V', 'I', 'D', 'X', '\x01'};
// Written into each header and compared by readHeader(), so an index made with another page size
// is refused as damaged and built anew.
constexpr std::uint32_t pageSize = 4096;
// The part of the header before the first source: 8 bytes of magic, four u32 (16), the u64
// checksum (8) and the u32 source count (4) make 36. The checksum therefore starts at 8 + 16 = 24.
// Both constants must follow any change of the field order in VendorIndexWriter::header().
constexpr std::uint32_t fixedHeaderSize = 36;
constexpr std::uint32_t checksumOffset = 24;
// Far above what four registry files need (a few KiB), low enough that a
// foreign file cannot make the reader allocate much.
constexpr std::uint32_t maxHeaderSize = 1u << 20;
constexpr std::size_t recordFixedSize = 8 + 1 + 1;

// FNV-1a, 64 bits: enough to tell a damaged page from a sound one.
std::uint64_t checksum(const char *aData, std::size_t aSize) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < aSize; ++i) {
    hash ^= static_cast<unsigned char>(aData[i]);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Appends to the caller's array through a reference, so numbers written here and bytes the caller
// appends directly land in one sequence. The array must outlive the writer.
class Writer {
public:
  explicit Writer(QByteArray &aOut) : FOut(aOut) {}
  // The width written is that of T, which is why callers name the type explicitly. The u32 4096
  // (0x1000) becomes the bytes 00 10 00 00.
  template <typename T> void number(T aValue) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
      FOut.append(static_cast<char>((static_cast<std::uint64_t>(aValue) >> (8 * i)) & 0xFF));
  }
  void text(const QString &aText) {
    // The length in front is a u16, so the text is cut to 65535 bytes, counted in UTF-8 and not in
    // characters.
    QByteArray utf8 = aText.toUtf8().left(0xFFFF);
    number<std::uint16_t>(static_cast<std::uint16_t>(utf8.size()));
    FOut.append(utf8);
  }

private:
  QByteArray &FOut;
};

// Reads numbers and texts from a byte range; any read past its end sets
// failed() and yields zeros.
class Reader {
public:
  Reader(const char *aData, std::size_t aSize) : FData(aData), FSize(aSize) {}
  template <typename T> T number() {
    if (FPos + sizeof(T) > FSize) {
      // The flag is never cleared, so a caller can read a whole group of fields and ask failed()
      // once at the end. The position stays where it was.
      FFailed = true;
      return T{};
    }
    std::uint64_t value = 0;
    // The inner cast to unsigned char matters where char is signed: a byte of 0x80 would otherwise
    // be sign-extended and set all the higher bits of the value.
    for (std::size_t i = 0; i < sizeof(T); ++i)
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(FData[FPos + i])) << (8 * i);
    FPos += sizeof(T);
    return static_cast<T>(value);
  }
  QByteArray bytes(std::size_t aCount) {
    if (FPos + aCount > FSize) {
      FFailed = true;
      return {};
    }
    QByteArray result(FData + FPos, static_cast<qsizetype>(aCount));
    FPos += aCount;
    return result;
  }
  QString text() { return QString::fromUtf8(bytes(number<std::uint16_t>())); }
  std::size_t position() const { return FPos; }
  bool failed() const { return FFailed; }

private:
  const char *FData;
  std::size_t FSize;
  std::size_t FPos = 0;
  bool FFailed = false;
};

// The caller must know that eight bytes follow aOffset; readPage() checks this before it calls.
std::uint64_t keyAt(const QByteArray &aPage, std::uint16_t aOffset) {
  std::uint64_t key = 0;
  for (int i = 0; i < 8; ++i)
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(aPage[aOffset + i])) << (8 * i);
  return key;
}

} // namespace

VendorIndexWriter::VendorIndexWriter(PageSink aSink) : FSink(std::move(aSink)) {}

void VendorIndexWriter::add(std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName) {
  aName = aName.substr(0, VendorOrganisationMaxBytes);
  // A record is never split between pages. With 4070 bytes in the page, a name of 16 bytes still
  // fits (4070 + 10 + 16 = 4096), while one of 17 starts a new page. An empty FPage means that no
  // page is begun, and there is nothing to flush.
  if (!FPage.isEmpty() && static_cast<std::size_t>(FPage.size()) + recordFixedSize + aName.size() > pageSize)
    flushPage();
  if (FPage.isEmpty()) {
    FPage.reserve(pageSize);
    // Holds the place of the record count, which flushPage() fills in once it is known.
    Writer(FPage).number<std::uint16_t>(0);
    // The first key is noted when a page begins, its checksum only when the page is flushed. The
    // two lists are equally long only after finishPages().
    FFirstKeys.push_back(aKey);
  }
  Writer writer(FPage);
  writer.number<std::uint64_t>(aKey);
  writer.number<std::uint8_t>(static_cast<std::uint8_t>(aRegistry));
  writer.number<std::uint8_t>(static_cast<std::uint8_t>(aName.size()));
  FPage.append(aName.data(), static_cast<qsizetype>(aName.size()));
  ++FCount;
  ++FEntries;
}

// Needs a begun page, since it overwrites the two count bytes that add() reserved. A count of 300
// (0x012C) is stored as 2C 01.
void VendorIndexWriter::flushPage() {
  FPage[0] = static_cast<char>(FCount & 0xFF);
  FPage[1] = static_cast<char>(FCount >> 8);
  // The padding comes before the checksum because the reader takes the checksum over the full
  // page, zeros included.
  FPage.append(QByteArray(static_cast<qsizetype>(pageSize) - FPage.size(), '\0'));
  FChecksums.push_back(checksum(FPage.constData(), pageSize));
  // The sink is called first, so it still receives the later pages after it has refused one;
  // FSound on the left would skip the call. Once false, FSound stays false.
  FSound = FSink(FPage.constData(), pageSize) && FSound;
  FPage.clear();
  FCount = 0;
}

bool VendorIndexWriter::finishPages() {
  if (!FPage.isEmpty())
    flushPage();
  return FSound;
}

// Must come after finishPages(): the loop over the pages takes a checksum for each first key, and
// an unflushed page has none yet.
QByteArray VendorIndexWriter::header(const std::vector<VendorSourceStamp> &aSources) const {
  QByteArray header;
  Writer writer(header);
  header.append(indexMagic, sizeof indexMagic);
  writer.number<std::uint32_t>(0); // header size, set below
  writer.number<std::uint32_t>(pageSize);
  writer.number<std::uint32_t>(static_cast<std::uint32_t>(FFirstKeys.size()));
  writer.number<std::uint32_t>(FEntries);
  writer.number<std::uint64_t>(0); // checksum, set below
  writer.number<std::uint32_t>(static_cast<std::uint32_t>(aSources.size()));
  for (const VendorSourceStamp &source : aSources) {
    writer.number<std::uint8_t>(static_cast<std::uint8_t>(source.registry));
    writer.number<std::uint8_t>(source.exists ? 1 : 0);
    writer.number<std::int64_t>(source.size);
    writer.number<std::int64_t>(source.modifiedMs);
    writer.number<std::int64_t>(source.entries);
    writer.text(source.path);
    writer.text(source.problem);
  }
  for (std::size_t i = 0; i < FFirstKeys.size(); ++i) {
    writer.number<std::uint64_t>(FFirstKeys[i]);
    writer.number<std::uint64_t>(FChecksums[i]);
  }
  // The order of the two patches matters. The size goes in first because the checksum covers it,
  // and the checksum is taken while its own field still holds zeros.
  const auto headerSize = static_cast<std::uint32_t>(header.size());
  for (int i = 0; i < 4; ++i)
    header[8 + i] = static_cast<char>((headerSize >> (8 * i)) & 0xFF);
  const std::uint64_t headerChecksum = checksum(header.constData(), header.size());
  for (int i = 0; i < 8; ++i)
    header[checksumOffset + i] = static_cast<char>((headerChecksum >> (8 * i)) & 0xFF);
  return header;
}

QByteArray BuildVendorIndex(const std::vector<VendorSourceStamp> &aSources, std::vector<VendorEntry> aEntries) {
  // The sort must be stable, as the loop below keeps the first of equal keys. Keys 5, 3, 5 become
  // 3, 5, 5, and the 5 that was given first is the one written.
  std::stable_sort(aEntries.begin(), aEntries.end(),
                   [](const VendorEntry &a, const VendorEntry &b) { return a.key < b.key; });
  QByteArray pages;
  VendorIndexWriter writer([&pages](const char *aPage, std::size_t aSize) {
    pages.append(aPage, static_cast<qsizetype>(aSize));
    return true;
  });
  for (std::size_t i = 0; i < aEntries.size(); ++i) {
    const VendorEntry &entry = aEntries[i];
    if (i == 0 || entry.key != aEntries[i - 1].key)
      writer.add(entry.key, entry.registry,
                 std::string_view(entry.organisation.constData(), static_cast<std::size_t>(entry.organisation.size())));
  }
  writer.finishPages();
  // The header can be made only now, from the first keys and checksums of the finished pages,
  // though it stands in front of them.
  return writer.header(aSources) + pages;
}

QString VendorIndex::readHeader(const QByteArray &aHeader, qint64 aFileSize) {
  // The checksum field has to be zeroed for the check, which needs a copy. The reader keeps
  // pointing at the bytes shared with aHeader: the later data() call detaches the copy, and
  // aHeader lives until this method returns.
  QByteArray copy = aHeader;
  Reader reader(copy.constData(), static_cast<std::size_t>(copy.size()));
  if (copy.size() < static_cast<qsizetype>(fixedHeaderSize) ||
      std::memcmp(copy.constData(), indexMagic, sizeof indexMagic) != 0)
    return QStringLiteral("not a vendor index of this version");
  reader.bytes(sizeof indexMagic);
  FHeaderSize = reader.number<std::uint32_t>();
  const auto filePageSize = reader.number<std::uint32_t>();
  const auto pageCount = reader.number<std::uint32_t>();
  reader.number<std::uint32_t>(); // entry count
  const auto storedChecksum = reader.number<std::uint64_t>();
  // The sum is taken in 64 bits, so a large page count cannot wrap. A header of 200 bytes with 3
  // pages needs a file of exactly 200 + 3 * 4096 = 12488 bytes; a cut or lengthened file fails
  // here.
  if (static_cast<qsizetype>(FHeaderSize) != copy.size() || filePageSize != pageSize ||
      aFileSize != static_cast<qint64>(FHeaderSize) + static_cast<qint64>(pageCount) * pageSize)
    return QStringLiteral("damaged (its sizes do not add up)");
  std::memset(copy.data() + checksumOffset, 0, 8);
  if (checksum(copy.constData(), copy.size()) != storedChecksum)
    return QStringLiteral("damaged (header checksum)");

  const auto sourceCount = reader.number<std::uint32_t>();
  FSources.clear();
  // The count comes from the file, so the loop also ends at the first read past the end. A
  // half-read source may be added then, but the check at the end rejects the header.
  for (std::uint32_t i = 0; i < sourceCount && !reader.failed(); ++i) {
    VendorSourceStamp source;
    const auto registry = reader.number<std::uint8_t>();
    // An unknown registry byte is pulled down to the last kind here, whereas find() and forEach()
    // treat one in a record as damage.
    source.registry = static_cast<VendorRegistryKind>(std::min<int>(registry, VendorRegistryKindCount - 1));
    source.exists = reader.number<std::uint8_t>() != 0;
    source.size = reader.number<std::int64_t>();
    source.modifiedMs = reader.number<std::int64_t>();
    source.entries = reader.number<std::int64_t>();
    source.path = reader.text();
    source.problem = reader.text();
    FSources.push_back(std::move(source));
  }
  FFirstKeys.clear();
  FPageChecksums.clear();
  FPages.clear();
  for (std::uint32_t i = 0; i < pageCount && !reader.failed(); ++i) {
    FFirstKeys.push_back(reader.number<std::uint64_t>());
    FPageChecksums.push_back(reader.number<std::uint64_t>());
  }
  // Bytes left over count as damage just like missing ones. The first keys must be in order
  // because find() searches them by halves.
  if (reader.failed() || reader.position() != static_cast<std::size_t>(copy.size()) ||
      !std::is_sorted(FFirstKeys.begin(), FFirstKeys.end()))
    return QStringLiteral("damaged (header contents)");
  // One empty slot for each page; page() fills a slot when a lookup first needs it.
  FPages.resize(FFirstKeys.size());
  return {};
}

QString VendorIndex::openFile(const QString &aPath, const std::vector<VendorSourceStamp> &aExpected) {
  FPages.clear();
  FBytes.clear();
  // The index is the program's own file: a symbolic link or anything but a
  // regular file at its name is not followed nor waited on, but rebuilt over.
  const int fd = ::open(QFile::encodeName(aPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT ? QStringLiteral("not built yet")
           : errno == ELOOP ? QStringLiteral("is a symbolic link, not followed")
                            : QStringLiteral("cannot be read: %1").arg(qt_error_string(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return QStringLiteral("not a regular file");
  }
  auto file = std::make_unique<QFile>();
  // A failed open does not take over the descriptor, so it is closed by hand. After success the
  // QFile closes it, and the returns below need no close.
  if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return QStringLiteral("cannot be read: %1").arg(file->errorString());
  }
  const qint64 fileSize = file->size();
  QByteArray fixed = file->read(fixedHeaderSize);
  if (fixed.size() < static_cast<qsizetype>(fixedHeaderSize) ||
      std::memcmp(fixed.constData(), indexMagic, sizeof indexMagic) != 0)
    return QStringLiteral("not a vendor index of this version");
  Reader sizes(fixed.constData() + 8, 4);
  const auto headerSize = sizes.number<std::uint32_t>();
  // The lower bound must hold before the subtraction below: a size of 20 would make 20 - 36 wrap
  // to 4294967280 in unsigned arithmetic.
  if (headerSize < fixedHeaderSize || headerSize > maxHeaderSize || headerSize > fileSize)
    return QStringLiteral("damaged (header size)");
  // A short read needs no check of its own, since readHeader() compares the length it is given
  // with the size the header states.
  QByteArray header = fixed + file->read(headerSize - fixedHeaderSize);
  if (QString why = readHeader(header, fileSize); !why.isEmpty())
    return why;

  // Sources are compared by position, so the same files in another order count as changed. The
  // count is compared first, which keeps FSources[i] within range.
  bool same = FSources.size() == aExpected.size();
  for (std::size_t i = 0; same && i < aExpected.size(); ++i)
    same = FSources[i].sameFileAs(aExpected[i]);
  if (!same)
    return QStringLiteral("the registry files have changed");
  // Taken over only after every check has passed. From here on readPage() reads from this file.
  FFile = std::move(file);
  return {};
}

// Expects a complete index, as the size field is read at once and the answer of readHeader() is
// not looked at. FFile must be let go, because readPage() prefers it to FBytes.
void VendorIndex::openBytes(QByteArray aBytes) {
  FPages.clear();
  FFile.reset();
  FBytes = std::move(aBytes);
  Reader sizes(FBytes.constData() + 8, 4);
  readHeader(FBytes.left(sizes.number<std::uint32_t>()), FBytes.size());
}

bool VendorIndex::openBuiltFile(std::unique_ptr<QFile> aFile) {
  FPages.clear();
  FBytes.clear();
  FFile.reset();
  QByteArray fixed;
  // The file was just written, so its position is at the end and must go back to the start.
  if (aFile->seek(0))
    fixed = aFile->read(fixedHeaderSize);
  // With fewer than 12 bytes the reader gets an empty range and yields 0, which the lower bound
  // below then refuses.
  Reader sizes(fixed.constData() + 8, fixed.size() >= 12 ? 4 : 0);
  const auto headerSize = sizes.number<std::uint32_t>();
  if (headerSize >= fixedHeaderSize && headerSize <= maxHeaderSize &&
      readHeader(fixed + aFile->read(headerSize - fixedHeaderSize), aFile->size()).isEmpty()) {
    FFile = std::move(aFile);
    return true;
  }
  // Unreadable after all (an error of the temporary file): no pages.
  FFirstKeys.clear();
  FPageChecksums.clear();
  // Without first keys, find() answers NotFound and forEach() visits nothing and returns true, so
  // callers do not start another rebuild.
  return false;
}

// Reads a page at its first use and keeps it. A page that fails is not kept, so its slot stays
// empty and the next call reads it again. Kept pages are not dropped before the next open, which
// is what keeps the names in a Hit valid.
const VendorIndex::Page *VendorIndex::page(std::uint32_t aIndex) {
  if (FPages[aIndex])
    return FPages[aIndex].get();
  auto page = std::make_unique<Page>();
  if (!readPage(aIndex, *page))
    return nullptr;
  FPages[aIndex] = std::move(page);
  return FPages[aIndex].get();
}

// Fills aPage from the file or from the bytes in memory. On false aPage may be partly filled, and
// both callers discard it.
bool VendorIndex::readPage(std::uint32_t aIndex, Page &aPage) {
  // With a header of 200 bytes, page 2 starts at 200 + 2 * 4096 = 8392.
  const qint64 offset = static_cast<qint64>(FHeaderSize) + static_cast<qint64>(aIndex) * pageSize;
  if (FFile) {
    if (!FFile->seek(offset))
      return false;
    aPage.bytes = FFile->read(pageSize);
  } else {
    aPage.bytes = FBytes.mid(offset, pageSize);
  }
  // The length is tested first because the checksum reads a full page whatever the array holds.
  if (aPage.bytes.size() != static_cast<qsizetype>(pageSize) ||
      checksum(aPage.bytes.constData(), pageSize) != FPageChecksums[aIndex])
    return false;

  // Walk the records once; a page that passed its checksum was written by
  // this code, but a foreign index could still carry a matching checksum.
  const auto count = static_cast<std::uint16_t>(static_cast<unsigned char>(aPage.bytes[0]) |
                                                static_cast<unsigned char>(aPage.bytes[1]) << 8);
  std::size_t pos = 2;
  std::uint64_t previous = 0;
  aPage.offsets.reserve(count);
  aPage.keys.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    // The fixed part must lie within the page before its name length, at byte 9 of the record, may
    // be read.
    if (pos + recordFixedSize > pageSize)
      return false;
    const auto nameLength = static_cast<unsigned char>(aPage.bytes[static_cast<qsizetype>(pos + 9)]);
    const std::uint64_t key = keyAt(aPage.bytes, static_cast<std::uint16_t>(pos));
    // For a record at 4080 a name of 6 bytes ends exactly at 4096 and passes; one of 7 does not.
    // Keys must rise strictly for the binary search in find(). The first record is exempt, as its
    // key may be 0.
    if (pos + recordFixedSize + nameLength > pageSize || (i > 0 && key <= previous))
      return false;
    previous = key;
    aPage.offsets.push_back(static_cast<std::uint16_t>(pos));
    aPage.keys.push_back(key);
    pos += recordFixedSize + nameLength;
  }
  return true;
}

VendorIndex::Find VendorIndex::find(std::uint64_t aKey, Hit &aHit) {
  // The last page whose first key is not above aKey.
  auto after = std::upper_bound(FFirstKeys.begin(), FFirstKeys.end(), aKey);
  if (after == FFirstKeys.begin())
    return Find::NotFound;
  // With first keys 100, 500 and 900, key 600 stops at 900, and one step back gives page 1. Key 50
  // stops at the very first page and was answered above, as is any key in an index without pages.
  const auto pageIndex = static_cast<std::uint32_t>(after - FFirstKeys.begin() - 1);
  const Page *found = page(pageIndex);
  if (!found)
    return Find::Damaged;

  const auto key = std::lower_bound(found->keys.begin(), found->keys.end(), aKey);
  if (key == found->keys.end() || *key != aKey)
    return Find::NotFound;
  // Keys and offsets are filled side by side, so the place of the key also gives its record.
  const std::uint16_t record = found->offsets[static_cast<std::size_t>(key - found->keys.begin())];
  const auto registry = static_cast<unsigned char>(found->bytes[record + 8]);
  // readPage() does not look at the registry byte, so it is checked here before the cast. Damaged
  // makes the lookup rebuild the index.
  if (registry >= VendorRegistryKindCount)
    return Find::Damaged;
  aHit.registry = static_cast<VendorRegistryKind>(registry);
  // A view into the kept page, not a copy. readPage() has already made sure that the name ends
  // within the page. aHit is written only when the answer is Found.
  aHit.organisation = QByteArrayView(found->bytes).sliced(record + 10, static_cast<unsigned char>(found->bytes[record + 9]));
  return Find::Found;
}

bool VendorIndex::forEach(const std::function<void(std::uint64_t aKey, const Hit &aHit)> &aVisit) {
  for (std::uint32_t index = 0; index < FFirstKeys.size(); ++index) {
    // Lives for one round of the loop, so the walk holds at most one page beyond those kept by
    // lookups. The name passed to aVisit may point into it and must be copied if it is needed
    // later.
    Page own;
    const Page *found = FPages[index].get();
    if (!found) {
      if (!readPage(index, own))
        return false;
      found = &own;
    }
    for (std::size_t i = 0; i < found->keys.size(); ++i) {
      const std::uint16_t record = found->offsets[i];
      const auto registry = static_cast<unsigned char>(found->bytes[record + 8]);
      // Earlier records of this same page have been visited by now, so a caller that collects
      // entries must discard them before it walks again, as blocks() does.
      if (registry >= VendorRegistryKindCount)
        return false;
      const Hit hit{static_cast<VendorRegistryKind>(registry),
                    QByteArrayView(found->bytes).sliced(record + 10, static_cast<unsigned char>(found->bytes[record + 9]))};
      aVisit(found->keys[i], hit);
    }
  }
  return true;
}

} // namespace mac
