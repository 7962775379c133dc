// The vendor index: the entries of all registry files sorted by prefix, in
// fixed-size pages, with a header that names the source files (path, size,
// modification time) and carries a checksum of itself and of each page.
// A lookup reads the header and the few pages its keys fall into; each page
// is checked when it is read, so a damaged index is noticed and rebuilt
// rather than trusted. Internal to maclib.
#pragma once

#include "VendorCsv_p.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace mac {

// A registry file as found when the index was built, with what it gave.
struct VendorSourceStamp {
  VendorRegistryKind registry;
  QString path;
  bool exists = false;
  qint64 size = 0;
  qint64 modifiedMs = 0; // milliseconds since the epoch
  qint64 entries = 0;    // filled in from the file's content
  QString problem;       // the whole message, naming the file; empty when sound

  // Same file, same size and date: the index built from it still holds.
  bool sameFileAs(const VendorSourceStamp &aOther) const {
    return registry == aOther.registry && path == aOther.path && exists == aOther.exists &&
           size == aOther.size && modifiedMs == aOther.modifiedMs;
  }
};

// The index bytes for these sources and entries. Entries are sorted; of
// several entries with one key the first is kept.
QByteArray BuildVendorIndex(const std::vector<VendorSourceStamp> &aSources, std::vector<VendorEntry> aEntries);

// Builds an index from entries given in key order, one for each key, in
// little memory: each page goes to the sink as it fills (the sink returns
// false when it cannot take it), and the header, which names the pages,
// comes last; the index is the header followed by the pages.
class VendorIndexWriter {
public:
  using PageSink = std::function<bool(const char *aPage, std::size_t aSize)>;
  explicit VendorIndexWriter(PageSink aSink);
  // Names longer than a record holds are cut.
  void add(std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName);
  // Writes the last page; false when the sink refused a page.
  bool finishPages();
  // The header for these sources, after finishPages().
  QByteArray header(const std::vector<VendorSourceStamp> &aSources) const;

private:
  void flushPage();
  PageSink FSink;
  QByteArray FPage;
  std::uint16_t FCount = 0;
  std::uint32_t FEntries = 0;
  bool FSound = true;
  std::vector<std::uint64_t> FFirstKeys;
  std::vector<std::uint64_t> FChecksums;
};

class VendorIndex {
public:
  enum class Find { Found, NotFound, Damaged };
  struct Hit {
    VendorRegistryKind registry;
    QByteArrayView organisation; // UTF-8, valid until the index is opened again
  };

  // Opens an index file and checks its header: the empty text when it can be
  // used for exactly the sources aExpected, else why not (missing, foreign,
  // damaged, stale).
  QString openFile(const QString &aPath, const std::vector<VendorSourceStamp> &aExpected);
  // Uses index bytes just built (trusted, not read again).
  void openBytes(QByteArray aBytes);
  // Uses an index just built into this file, open for reading (trusted);
  // false, with no entries, when it cannot be read back.
  bool openBuiltFile(std::unique_ptr<QFile> aFile);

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
    QByteArray bytes;
    std::vector<std::uint64_t> keys;
    std::vector<std::uint16_t> offsets; // of each record, beside its key
  };
  QString readHeader(const QByteArray &aHeader, qint64 aFileSize);
  const Page *page(std::uint32_t aIndex);
  bool readPage(std::uint32_t aIndex, Page &aPage);

  std::unique_ptr<QFile> FFile; // unbuffered; pages are read one at a time
  QByteArray FBytes;            // the whole index, when built in this process
  std::uint32_t FHeaderSize = 0;
  std::vector<VendorSourceStamp> FSources;
  std::vector<std::uint64_t> FFirstKeys;       // per page
  std::vector<std::uint64_t> FPageChecksums;   // per page
  std::vector<std::unique_ptr<Page>> FPages; // by page number; those read and checked so far
};

} // namespace mac
