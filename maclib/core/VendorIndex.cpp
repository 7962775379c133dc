// The vendor index file.
//
// Layout, all numbers little-endian:
//   header   "MACVIDX" 0x02, u32 header size, u32 page size, u32 page count,
//            u32 entry count, u64 checksum of the header (taken with this
//            field zero), u32 source count, then per source: u8 registry,
//            u8 format, u8 exists, i64 size, i64 modification ms, i64 data
//            date ms, i64 entries, u16 + bytes path (UTF-8), u16 + bytes
//            problem (UTF-8); then per page: u64 first key, u64 checksum of
//            the page.
//   pages    page size bytes each: u16 record count, then records of
//            u64 key, u8 registry, u8 name count, per name u8 length and
//            its bytes; zero padding.
#include "VendorIndex_p.h"

#include <algorithm>
#include <cstring>

namespace mac {

namespace {

// The last byte is the layout's version. openFile and readHeader compare all eight bytes, so a
// change to the layout needs a new value here; files in the old layout are then refused instead of
// misread.
constexpr char indexMagic[8] = {'M', 'A', 'C', 'V', 'I', 'D', 'X', '\x02'};
// Stored in the header and compared on reading, so a file with another page size is refused.
// Record offsets inside a page are kept as u16, which limits how far this may grow.
constexpr std::uint32_t pageSize = 4096;
// The bytes before the first source: 8 magic + 4 header size + 4 page size + 4 page count + 4
// entry count + 8 checksum + 4 source count = 36. The checksum follows the first five fields,
// hence its offset of 24.
constexpr std::uint32_t fixedHeaderSize = 36;
constexpr std::uint32_t checksumOffset = 24;
// Far above what the registry files need (a few KiB), low enough that a
// foreign file cannot make the reader allocate much.
constexpr std::uint32_t maxHeaderSize = 1u << 20;
// The key takes bytes 0 to 7 of a record, the registry byte 8 and the name count byte 9; the
// readers below use these offsets directly.
constexpr std::size_t recordFixedSize = 8 + 1 + 1;
// A record of the most names fits a page with room to spare.
static_assert(2 + recordFixedSize + VendorMaxNamesPerBlock * (1 + VendorOrganisationMaxBytes) <= pageSize);

// FNV-1a, 64 bits: enough to tell a damaged page from a sound one.
std::uint64_t checksum(const char *aData, std::size_t aSize) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < aSize; ++i) {
    // Without the cast, a byte above 0x7F could be sign-extended where char is signed and change
    // the upper bits of the hash too.
    hash ^= static_cast<unsigned char>(aData[i]);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Shifting, unlike copying the value's memory, gives the same bytes whatever the machine's byte
// order: a u16 of 0x0102 is written as 02 01. Signed values pass through u64, which keeps their
// low bytes as they are.
template <typename T> void putNumber(std::string &aOut, T aValue) {
  for (std::size_t i = 0; i < sizeof(T); ++i)
    aOut.push_back(static_cast<char>((static_cast<std::uint64_t>(aValue) >> (8 * i)) & 0xFF));
}

void putText(std::string &aOut, std::string_view aText) {
  // The length field is a u16, so the text is cut at 65535 bytes to keep the length and the bytes
  // after it in agreement.
  aText = aText.substr(0, 0xFFFF);
  putNumber<std::uint16_t>(aOut, static_cast<std::uint16_t>(aText.size()));
  aOut.append(aText);
}

// Reads numbers and texts from a byte range; any read past its end sets
// failed() and yields zeros.
class Reader {
public:
  // Keeps only the pointer: the bytes must outlive the reader.
  Reader(const char *aData, std::size_t aSize) : FData(aData), FSize(aSize) {}
  template <typename T> T number() {
    // A failed read does not move the position, and failed() stays set from then on. Callers can
    // therefore read a whole group of fields and ask once at the end.
    if (FPos + sizeof(T) > FSize) {
      FFailed = true;
      return T{};
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(FData[FPos + i])) << (8 * i);
    FPos += sizeof(T);
    return static_cast<T>(value);
  }
  std::string bytes(std::size_t aCount) {
    if (FPos + aCount > FSize) {
      FFailed = true;
      return {};
    }
    std::string result(FData + FPos, aCount);
    FPos += aCount;
    return result;
  }
  // When the length itself cannot be read it is 0, so the result is an empty text with failed()
  // set.
  std::string text() { return bytes(number<std::uint16_t>()); }
  std::size_t position() const { return FPos; }
  bool failed() const { return FFailed; }

private:
  const char *FData;
  std::size_t FSize;
  std::size_t FPos = 0;
  bool FFailed = false;
};

// Does no range check: the caller makes sure that eight bytes follow aOffset, as readPage does
// before each call.
std::uint64_t keyAt(const std::string &aPage, std::size_t aOffset) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i)
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(aPage[aOffset + i])) << (8 * i);
  return key;
}

std::uint32_t headerSizeOf(std::string_view aFixed) {
  // The size field ends at byte 12. The 0 for shorter input lies below fixedHeaderSize, so such
  // input never passes as a header.
  if (aFixed.size() < 12)
    return 0;
  Reader sizes(aFixed.data() + 8, 4);
  return sizes.number<std::uint32_t>();
}

} // namespace

VendorIndexWriter::VendorIndexWriter(PageSink aSink) : FSink(std::move(aSink)) {}

// Keys must arrive in rising order with equal keys next to each other, because only the latest key
// is held back for merging. Adding (5, "A"), (5, "B"), (5, "A"), (7, "C") makes one record for 5
// with the names A and B, written when 7 arrives. The registry of the first entry of a key is the
// one stored.
void VendorIndexWriter::add(std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName) {
  // Cut before the comparison below, so names that differ only past the limit count as duplicates.
  aName = aName.substr(0, VendorOrganisationMaxBytes);
  if (FPending && aKey == FPendingKey) {
    // Names past the limit are dropped. This keeps a record within the size the static_assert
    // above guarantees to fit one page.
    if (FPendingNames.size() < VendorMaxNamesPerBlock &&
        std::find(FPendingNames.begin(), FPendingNames.end(), aName) == FPendingNames.end())
      FPendingNames.emplace_back(aName);
    return;
  }
  writeRecord();
  FPending = true;
  FPendingKey = aKey;
  FPendingRegistry = aRegistry;
  FPendingNames.assign(1, std::string(aName));
}

void VendorIndexWriter::writeRecord() {
  if (!FPending)
    return;
  FPending = false;
  std::size_t size = recordFixedSize;
  for (const std::string &name : FPendingNames)
    size += 1 + name.size();
  // A record never crosses a page border, so a lookup needs a single page. With 4090 bytes filled,
  // a record with one 5-byte name (10 + 1 + 5 = 16) would end at 4106, past 4096, and so starts
  // the next page.
  if (!FPage.empty() && FPage.size() + size > pageSize)
    flushPage();
  if (FPage.empty()) {
    FPage.reserve(pageSize);
    // Holds the place of the record count, which flushPage fills in once it is known.
    putNumber<std::uint16_t>(FPage, 0);
    // Noted when a page starts, while its checksum is added when the page is flushed; the two
    // lists have equal length only after finishPages.
    FFirstKeys.push_back(FPendingKey);
  }
  putNumber<std::uint64_t>(FPage, FPendingKey);
  putNumber<std::uint8_t>(FPage, static_cast<std::uint8_t>(FPendingRegistry));
  putNumber<std::uint8_t>(FPage, static_cast<std::uint8_t>(FPendingNames.size()));
  for (const std::string &name : FPendingNames) {
    putNumber<std::uint8_t>(FPage, static_cast<std::uint8_t>(name.size()));
    FPage += name;
  }
  // FCount starts again with each page, FEntries runs over the whole index. Both count records,
  // not names.
  ++FCount;
  ++FEntries;
}

void VendorIndexWriter::flushPage() {
  // The count goes in low byte first: 300 records (0x012C) give 2C 01. It must be in place, and
  // the padding added, before the checksum is taken, since the reader checks the full page.
  FPage[0] = static_cast<char>(FCount & 0xFF);
  FPage[1] = static_cast<char>(FCount >> 8);
  FPage.resize(pageSize, '\0');
  FChecksums.push_back(checksum(FPage.data(), pageSize));
  // The sink stands first in the condition so that it is called for later pages even after a
  // failure; one failure still leaves FSound false for good.
  FSound = FSink(FPage.data(), pageSize) && FSound;
  FPage.clear();
  FCount = 0;
}

// Must run before header(): until then the last record and the last page are still held back. With
// no entries no page is made at all.
bool VendorIndexWriter::finishPages() {
  writeRecord();
  if (!FPage.empty())
    flushPage();
  return FSound;
}

// The header precedes the pages in the file but can only be made after them, as it lists their
// first keys and checksums. Its length varies: one source with a 20-byte path and no problem takes
// 39 + 20 = 59 bytes, each page 16, so with two pages the header has 36 + 59 + 32 = 127.
std::string VendorIndexWriter::header(const std::vector<VendorSourceStamp> &aSources) const {
  std::string header(indexMagic, sizeof indexMagic);
  putNumber<std::uint32_t>(header, 0); // header size, set below
  putNumber<std::uint32_t>(header, pageSize);
  putNumber<std::uint32_t>(header, static_cast<std::uint32_t>(FFirstKeys.size()));
  putNumber<std::uint32_t>(header, FEntries);
  putNumber<std::uint64_t>(header, 0); // checksum, set below
  putNumber<std::uint32_t>(header, static_cast<std::uint32_t>(aSources.size()));
  for (const VendorSourceStamp &source : aSources) {
    putNumber<std::uint8_t>(header, static_cast<std::uint8_t>(source.registry));
    putNumber<std::uint8_t>(header, static_cast<std::uint8_t>(source.format));
    putNumber<std::uint8_t>(header, source.exists ? 1 : 0);
    putNumber<std::int64_t>(header, source.size);
    putNumber<std::int64_t>(header, source.modifiedMs);
    putNumber<std::int64_t>(header, source.dateMs);
    putNumber<std::int64_t>(header, source.entries);
    putText(header, source.path);
    putText(header, source.problem);
  }
  for (std::size_t i = 0; i < FFirstKeys.size(); ++i) {
    putNumber<std::uint64_t>(header, FFirstKeys[i]);
    putNumber<std::uint64_t>(header, FChecksums[i]);
  }
  // The size is set before the checksum is taken, because the checksum covers it; the checksum
  // field itself is still zero at that moment, as readHeader assumes.
  const auto headerSize = static_cast<std::uint32_t>(header.size());
  for (int i = 0; i < 4; ++i)
    header[8 + i] = static_cast<char>((headerSize >> (8 * i)) & 0xFF);
  const std::uint64_t headerChecksum = checksum(header.data(), header.size());
  for (int i = 0; i < 8; ++i)
    header[checksumOffset + i] = static_cast<char>((headerChecksum >> (8 * i)) & 0xFF);
  return header;
}

std::string BuildVendorIndex(const std::vector<VendorSourceStamp> &aSources, std::vector<VendorEntry> aEntries) {
  // Stable, so that entries with one key keep their given order: the first decides the registry
  // and the names stay in sequence.
  std::stable_sort(aEntries.begin(), aEntries.end(),
                   [](const VendorEntry &a, const VendorEntry &b) { return a.key < b.key; });
  std::string pages;
  VendorIndexWriter writer([&pages](const char *aPage, std::size_t aSize) {
    pages.append(aPage, aSize);
    return true;
  });
  for (const VendorEntry &entry : aEntries)
    writer.add(entry.key, entry.registry, entry.organisation);
  // The result can be passed over, as the sink above reports success for each page.
  writer.finishPages();
  return writer.header(aSources) + pages;
}

VendorIndex::VendorIndex() = default;
VendorIndex::~VendorIndex() = default;

// Every open function starts here, so that at most one of the three sources (file, scratch file,
// bytes) is set. Without first keys, find answers NotFound for any key.
void VendorIndex::clear() {
  FFile = registryfiles::ReadHandle();
  FScratch.reset();
  FBytes.clear();
  FSize = 0;
  FHeaderSize = 0;
  FSources.clear();
  FFirstKeys.clear();
  FPageChecksums.clear();
  FPages.clear();
}

// Returns the empty text when the header is accepted, otherwise the reason it was refused.
std::string VendorIndex::readHeader(std::string aHeader, std::int64_t aFileSize) {
  if (aHeader.size() < fixedHeaderSize || std::memcmp(aHeader.data(), indexMagic, sizeof indexMagic) != 0)
    return "not a vendor index of this version";
  Reader reader(aHeader.data(), aHeader.size());
  reader.bytes(sizeof indexMagic);
  FHeaderSize = reader.number<std::uint32_t>();
  const auto filePageSize = reader.number<std::uint32_t>();
  const auto pageCount = reader.number<std::uint32_t>();
  reader.number<std::uint32_t>(); // entry count
  const auto storedChecksum = reader.number<std::uint64_t>();
  // Finds a cut or extended file without reading a page: a 127-byte header with two pages needs
  // exactly 127 + 2 * 4096 = 8319 bytes. The sum is taken in 64 bits, so a large page count cannot
  // wrap.
  if (FHeaderSize != aHeader.size() || filePageSize != pageSize ||
      aFileSize != static_cast<std::int64_t>(FHeaderSize) + static_cast<std::int64_t>(pageCount) * pageSize)
    return "damaged (its sizes do not add up)";
  std::string zeroed = aHeader;
  std::memset(zeroed.data() + checksumOffset, 0, 8);
  if (checksum(zeroed.data(), zeroed.size()) != storedChecksum)
    return "damaged (header checksum)";

  const auto sourceCount = reader.number<std::uint32_t>();
  FSources.clear();
  // Stopping at the first failed read keeps a wrong count from running on past the end of the
  // header.
  for (std::uint32_t i = 0; i < sourceCount && !reader.failed(); ++i) {
    VendorSourceStamp source;
    // A number past the last known kind becomes that last kind, so the cast stays within the
    // enumeration; the format below is treated the same way.
    source.registry = static_cast<VendorRegistryKind>(
        std::min<int>(reader.number<std::uint8_t>(), VendorRegistryKindCount - 1));
    source.format = static_cast<VendorSourceFormat>(
        std::min<int>(reader.number<std::uint8_t>(), VendorSourceFormatCount - 1));
    source.exists = reader.number<std::uint8_t>() != 0;
    source.size = reader.number<std::int64_t>();
    source.modifiedMs = reader.number<std::int64_t>();
    source.dateMs = reader.number<std::int64_t>();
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
  // Nothing may be left over after the last page's entry, and the first keys must be in order,
  // since find searches them by halving.
  if (reader.failed() || reader.position() != aHeader.size() || !std::is_sorted(FFirstKeys.begin(), FFirstKeys.end()))
    return "damaged (header contents)";
  // One empty slot per page, filled by page() on first use. FFirstKeys, FPageChecksums and FPages
  // share one index.
  FPages.resize(FFirstKeys.size());
  FSize = aFileSize;
  return {};
}

std::string VendorIndex::openFile(const std::string &aPath, const std::vector<VendorSourceStamp> &aExpected) {
  clear();
  // The index is the program's own file: a symbolic link or anything but a
  // regular file at its name is not followed nor waited on, but rebuilt over.
  std::string error;
  // Moved into FFile only after all checks have passed; on an early return it closes by itself.
  registryfiles::ReadHandle file;
  if (!file.OpenRegular(aPath, /*aNoFollow=*/true, error)) {
    if (error == "is a symbolic link, not followed" || error == "not a regular file")
      return error;
    // The stamp tells a file that is there but cannot be opened from one that is absent.
    return registryfiles::StampOf(aPath).exists ? "cannot be read: " + error : "not built yet";
  }
  const std::int64_t fileSize = file.size();
  // The header is read in two steps: the fixed part tells the full size, which is checked against
  // the limit and the file's size before that much memory is taken.
  std::string fixed(fixedHeaderSize, '\0');
  if (fileSize < fixedHeaderSize || !file.ReadAt(0, fixed.data(), fixed.size()) ||
      std::memcmp(fixed.data(), indexMagic, sizeof indexMagic) != 0)
    return "not a vendor index of this version";
  const std::uint32_t headerSize = headerSizeOf(fixed);
  if (headerSize < fixedHeaderSize || headerSize > maxHeaderSize || headerSize > fileSize)
    return "damaged (header size)";
  std::string header(headerSize, '\0');
  if (!file.ReadAt(0, header.data(), header.size()))
    return "cannot be read";
  if (std::string why = readHeader(std::move(header), fileSize); !why.empty())
    return why;

  // Stamps are compared by position, so the caller must list the sources in the order the index
  // was written with.
  bool same = FSources.size() == aExpected.size();
  for (std::size_t i = 0; same && i < aExpected.size(); ++i)
    same = FSources[i].sameFileAs(aExpected[i]);
  if (!same)
    return "the registry files have changed";
  FFile = std::move(file);
  return {};
}

void VendorIndex::openBytes(std::string aBytes) {
  clear();
  FBytes = std::move(aBytes);
  // A stated size beyond the bytes is cut to what is there; readHeader then refuses it, as the
  // stated and actual sizes differ.
  const std::uint32_t headerSize = std::min<std::size_t>(headerSizeOf(FBytes), FBytes.size());
  readHeader(FBytes.substr(0, headerSize), static_cast<std::int64_t>(FBytes.size()));
}

// Takes over aFile, which must not be null. It is kept only when its header is accepted; otherwise
// it is released on return and the index is left empty.
bool VendorIndex::openScratch(std::unique_ptr<registryfiles::ScratchFile> aFile) {
  clear();
  std::string fixed(fixedHeaderSize, '\0');
  if (aFile->ReadAllAt(0, fixed.data(), fixed.size())) {
    const std::uint32_t headerSize = headerSizeOf(fixed);
    std::string header(headerSize, '\0');
    if (headerSize >= fixedHeaderSize && headerSize <= maxHeaderSize &&
        aFile->ReadAllAt(0, header.data(), header.size()) && readHeader(std::move(header), aFile->size()).empty()) {
      FScratch = std::move(aFile);
      return true;
    }
  }
  // Unreadable after all (an error of the scratch file): no pages.
  clear();
  return false;
}

bool VendorIndex::readBytes(std::int64_t aOffset, char *aData, std::size_t aCount) const {
  if (FFile.isOpen())
    return FFile.ReadAt(aOffset, aData, aCount);
  if (FScratch)
    return FScratch->ReadAllAt(aOffset, aData, aCount);
  // The bytes in memory have no reading function of their own to report a short read, so the range
  // is checked here before copying.
  if (aOffset < 0 || static_cast<std::size_t>(aOffset) + aCount > FBytes.size())
    return false;
  std::memcpy(aData, FBytes.data() + aOffset, aCount);
  return true;
}

// Returns the page from memory or reads and keeps it; the pointer stays good until clear(). A page
// that fails is not remembered, so the next call tries it again. aIndex must be below the page
// count.
const VendorIndex::Page *VendorIndex::page(std::uint32_t aIndex) {
  if (FPages[aIndex])
    return FPages[aIndex].get();
  auto page = std::make_unique<Page>();
  if (!readPage(aIndex, *page))
    return nullptr;
  FPages[aIndex] = std::move(page);
  return FPages[aIndex].get();
}

bool VendorIndex::readPage(std::uint32_t aIndex, Page &aPage) {
  const std::int64_t offset = static_cast<std::int64_t>(FHeaderSize) + static_cast<std::int64_t>(aIndex) * pageSize;
  aPage.bytes.assign(pageSize, '\0');
  if (!readBytes(offset, aPage.bytes.data(), pageSize) || checksum(aPage.bytes.data(), pageSize) != FPageChecksums[aIndex])
    return false;

  // Walk the records once; a page that passed its checksum was written by
  // this code, but a foreign index could still carry a matching checksum.
  const std::string &bytes = aPage.bytes;
  const auto count = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                                static_cast<unsigned char>(bytes[1]) << 8);
  std::size_t pos = 2;
  std::uint64_t previous = 0;
  aPage.offsets.reserve(count);
  aPage.keys.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    // Makes sure the key, registry and name count lie inside the page before they are read.
    if (pos + recordFixedSize > pageSize)
      return false;
    const std::uint64_t key = keyAt(bytes, pos);
    const auto nameCount = static_cast<unsigned char>(bytes[pos + 9]);
    // Keys must rise strictly for the search in find to work. The first record is exempt because
    // previous starts at 0, which may itself be a key.
    if ((i > 0 && key <= previous) || nameCount == 0 ||
        static_cast<unsigned char>(bytes[pos + 8]) >= VendorRegistryKindCount)
      return false;
    std::size_t end = pos + recordFixedSize;
    for (unsigned n = 0; n < nameCount; ++n) {
      // First the length byte must lie in the page, then the name it announces. An end of exactly
      // pageSize is allowed: the last name may fill the page.
      if (end >= pageSize)
        return false;
      end += 1 + static_cast<unsigned char>(bytes[end]);
      if (end > pageSize)
        return false;
    }
    previous = key;
    aPage.offsets.push_back(static_cast<std::uint16_t>(pos));
    aPage.keys.push_back(key);
    pos = end;
  }
  return true;
}

// The record at aRecord, already walked by readPage.
bool VendorIndex::hitAt(const Page &aPage, std::uint16_t aRecord, Hit &aHit) const {
  const std::string &bytes = aPage.bytes;
  aHit.registry = static_cast<VendorRegistryKind>(static_cast<unsigned char>(bytes[aRecord + 8]));
  // forEach passes the same Hit for each record, so the names of the record before must go first.
  aHit.organisations.clear();
  const auto nameCount = static_cast<unsigned char>(bytes[aRecord + 9]);
  std::size_t at = aRecord + recordFixedSize;
  for (unsigned n = 0; n < nameCount; ++n) {
    const auto length = static_cast<unsigned char>(bytes[at]);
    aHit.organisations.emplace_back(bytes.data() + at + 1, length);
    at += 1 + length;
  }
  return true;
}

// Finds exact keys only. With first keys 10, 50 and 90, key 60 makes upper_bound stop at 90, so
// the page before it, index 1, is searched; key 5 lies before the first page and is NotFound
// without any reading. Damaged means the page could not be read or checked, so whether the key
// exists is unknown.
VendorIndex::Find VendorIndex::find(std::uint64_t aKey, Hit &aHit) {
  // The last page whose first key is not above aKey.
  auto after = std::upper_bound(FFirstKeys.begin(), FFirstKeys.end(), aKey);
  if (after == FFirstKeys.begin())
    return Find::NotFound;
  const auto pageIndex = static_cast<std::uint32_t>(after - FFirstKeys.begin() - 1);
  const Page *found = page(pageIndex);
  if (!found)
    return Find::Damaged;

  const auto key = std::lower_bound(found->keys.begin(), found->keys.end(), aKey);
  // lower_bound stops at the next larger key when aKey is absent, hence the comparison.
  if (key == found->keys.end() || *key != aKey)
    return Find::NotFound;
  hitAt(*found, found->offsets[static_cast<std::size_t>(key - found->keys.begin())], aHit);
  return Find::Found;
}

// Visits records in page order and stops with false at the first page that cannot be used; the
// records before it have been visited by then. The Hit is reused, so a visitor that wants to keep
// it must copy it.
bool VendorIndex::forEach(const std::function<void(std::uint64_t aKey, const Hit &aHit)> &aVisit) {
  Hit hit;
  for (std::uint32_t index = 0; index < FFirstKeys.size(); ++index) {
    // Pages not yet in memory are read into this local one and dropped again, so a full walk does
    // not leave the whole index in memory.
    Page own;
    const Page *found = FPages[index].get();
    if (!found) {
      if (!readPage(index, own))
        return false;
      found = &own;
    }
    for (std::size_t i = 0; i < found->keys.size(); ++i) {
      hitAt(*found, found->offsets[i], hit);
      aVisit(found->keys[i], hit);
    }
  }
  return true;
}

} // namespace mac
