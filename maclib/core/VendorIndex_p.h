// The vendor index: the entries of all registry files sorted by prefix, in
// fixed-size pages, with a header that names the source files (path, size,
// modification time) and carries a checksum of itself and of each page.
// A lookup reads the header and the few pages its keys fall into; each page
// is checked when it is read, so a damaged index is noticed and rebuilt
// rather than trusted. Standard C++ only; internal to mac_core.
#pragma once

#include "RegistryFiles_p.h"
#include "VendorCsv_p.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mac {

// How a source file writes its blocks.
enum class VendorSourceFormat : std::uint8_t {
  IeeeCsv = 0,   // the IEEE's CSV files (oui.csv, mam.csv, oui36.csv, iab.csv)
  Manuf = 1,     // "00:00:0C<TAB>Cisco<TAB>Cisco Systems, Inc", "/28" and "/36" after longer prefixes
  OuiText = 2,   // one "000000<TAB>NAME" a line, 6, 7 or 9 hexadecimal digits (arp-scan's ieee-oui.txt)
  PrefixList = 3 // one "000000 Name" a line, 6, 7 or 9 hexadecimal digits (nmap's nmap-mac-prefixes)
};
inline constexpr int VendorSourceFormatCount = 4;

// A registry file as found when the index was built, with what it gave.
struct VendorSourceStamp {
  VendorRegistryKind registry = VendorRegistryKind::MaL;
  VendorSourceFormat format = VendorSourceFormat::IeeeCsv;
  std::string path;
  bool exists = false;
  std::int64_t size = 0;
  std::int64_t modifiedMs = 0; // milliseconds since the epoch
  std::int64_t dateMs = 0;     // the date of its data (from the file where it says, else its modification time)
  std::int64_t entries = 0;    // filled in from the file's content
  std::string problem;         // the whole message, naming the file; empty when sound

  // Same file, same size and date: the index built from it still holds.
  bool sameFileAs(const VendorSourceStamp &aOther) const {
    return registry == aOther.registry && format == aOther.format && path == aOther.path &&
           exists == aOther.exists && size == aOther.size && modifiedMs == aOther.modifiedMs;
  }
};

// At most this many organisations are kept for one block.
inline constexpr std::size_t VendorMaxNamesPerBlock = 8;

// The index bytes for these sources and entries. Entries are sorted; the
// names of several entries with one key are kept together, in their order.
std::string BuildVendorIndex(const std::vector<VendorSourceStamp> &aSources, std::vector<VendorEntry> aEntries);

// Builds an index from entries given in key order in little memory: each
// page goes to the sink as it fills (the sink returns false when it cannot
// take it), and the header, which names the pages, comes last; the index is
// the header followed by the pages. Entries with one key become one record
// with each name (at most VendorMaxNamesPerBlock; a name the block already
// has is not repeated), the registry of the first.
class VendorIndexWriter {
public:
  using PageSink = std::function<bool(const char *aPage, std::size_t aSize)>;
  explicit VendorIndexWriter(PageSink aSink);
  // Names longer than a record holds are cut.
  void add(std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName);
  // Writes the last page; false when the sink refused a page.
  bool finishPages();
  // The header for these sources, after finishPages().
  std::string header(const std::vector<VendorSourceStamp> &aSources) const;

private:
  void writeRecord();
  void flushPage();
  PageSink FSink;
  std::string FPage;
  std::uint16_t FCount = 0;
  std::uint32_t FEntries = 0;
  bool FSound = true;
  std::vector<std::uint64_t> FFirstKeys;
  std::vector<std::uint64_t> FChecksums;
  // The record being gathered: its key, registry and names.
  bool FPending = false;
  std::uint64_t FPendingKey = 0;
  VendorRegistryKind FPendingRegistry = VendorRegistryKind::MaL;
  std::vector<std::string> FPendingNames;
};

class VendorIndex {
public:
  enum class Find { Found, NotFound, Damaged };
  struct Hit {
    VendorRegistryKind registry = VendorRegistryKind::MaL;
    // UTF-8, at least one; valid until the index is opened again.
    std::vector<std::string_view> organisations;
  };

  VendorIndex();
  ~VendorIndex();

  // Opens an index file and checks its header: the empty text when it can be
  // used for exactly the sources aExpected, else why not (missing, foreign,
  // damaged, stale).
  std::string openFile(const std::string &aPath, const std::vector<VendorSourceStamp> &aExpected);
  // Uses index bytes just built (trusted, not read again).
  void openBytes(std::string aBytes);
  // Uses an index just built into this scratch file (trusted); false, with
  // no entries, when it cannot be read back.
  bool openScratch(std::unique_ptr<registryfiles::ScratchFile> aFile);

  const std::vector<VendorSourceStamp> &sources() const { return FSources; }

  // The entry with exactly aKey. Damaged when the page it lies in fails its
  // check or cannot be read; the index must then be rebuilt.
  Find find(std::uint64_t aKey, Hit &aHit);

  // Calls aVisit for every entry, in key order, with its key. False when a
  // page fails its check or cannot be read (the index must then be rebuilt);
  // aVisit may have been called for the pages before it. The pages are read
  // for this walk only, not kept.
  bool forEach(const std::function<void(std::uint64_t aKey, const Hit &aHit)> &aVisit);

private:
  // A page read and checked: its keys decoded for the search, the records
  // kept as they are for the names.
  struct Page {
    std::string bytes;
    std::vector<std::uint64_t> keys;
    std::vector<std::uint16_t> offsets; // of each record, beside its key
  };
  void clear();
  std::string readHeader(std::string aHeader, std::int64_t aFileSize);
  bool readBytes(std::int64_t aOffset, char *aData, std::size_t aCount) const;
  const Page *page(std::uint32_t aIndex);
  bool readPage(std::uint32_t aIndex, Page &aPage);
  bool hitAt(const Page &aPage, std::uint16_t aRecord, Hit &aHit) const;

  registryfiles::ReadHandle FFile;                     // the index file, when opened from one
  std::unique_ptr<registryfiles::ScratchFile> FScratch; // or the scratch file it was built into
  std::string FBytes;                                  // or the whole index, when built in memory
  std::int64_t FSize = 0;
  std::uint32_t FHeaderSize = 0;
  std::vector<VendorSourceStamp> FSources;
  std::vector<std::uint64_t> FFirstKeys;     // per page
  std::vector<std::uint64_t> FPageChecksums; // per page
  std::vector<std::unique_ptr<Page>> FPages; // by page number; those read and checked so far
};

} // namespace mac
