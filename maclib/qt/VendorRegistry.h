// The vendor data (VendorData.h) for Qt programs: the same registry files,
// index and answers, with QString, QStringList and QDateTime.
#pragma once

#include "MacAddress.h"
#include "MacExport.h"
#include "VendorData.h"
#include "VendorRegistryKind.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace mac {

// "MA-L", "MA-M", "MA-S" or "IAB", as the registry files write it.
MAC_EXPORT QString VendorRegistryName(VendorRegistryKind aKind);
// The registry's file name: "oui.csv", "mam.csv", "oui36.csv" or "iab.csv".
MAC_EXPORT QString VendorRegistryFileName(VendorRegistryKind aKind);

// One assigned block of addresses.
struct MAC_EXPORT VendorBlock {
  QString organisation;        // as registered, blanks around it removed
  VendorRegistryKind registry; // the registry the block comes from
  int prefixBits;              // 24, 28 or 36
  MacAddress prefix;           // the block's first address (bits past the prefix are 0)
  QStringList alsoListed = {}; // other organisations the registry lists for this very block

  // The assignment as the registry writes it: prefixBits / 4 upper-case
  // hexadecimal digits, e.g. "70B3D5F2F".
  QString assignment() const;
  bool operator==(const VendorBlock &) const = default;
};

// The block as the standard C++ API gives it, in Qt's types.
MAC_EXPORT VendorBlock ToVendorBlock(const RegistryBlock &aBlock);

// One registry file as used (or looked for).
struct VendorSource {
  VendorRegistryKind registry;
  QString path;       // the file used; when none was found, where it was expected
  bool present;       // the file exists (problems() says when it could not be used)
  QDateTime modified; // its modification time (local), invalid when absent
  qint64 entries;     // blocks taken from it
  QString format;     // how it writes the blocks: "IEEE CSV", "Wireshark manuf" ...
};

// Where the registry looks for its files and keeps its index. Empty fields
// take the defaults named beside them.
struct VendorRegistryOptions {
  // A folder that replaces the default search for registry files; its files
  // are used as they are, each one missing there is reported.
  QString registryFolder;
  // The user's copies: default $XDG_DATA_HOME/macformatter/ieee (else
  // ~/.local/share/macformatter/ieee). A file here is used when it is newer
  // than the system's copies of the same registry, or when they are missing.
  QString userFolder;
  // The system's copies, the newest of each file wins: default Debian's
  // ieee-data package, /usr/share/ieee-data as installed and
  // /var/lib/ieee-data where its update-ieee-data command puts newer files.
  QStringList systemFolders;
  // Where the index is kept: default $XDG_CACHE_HOME/macformatter (else
  // ~/.cache/macformatter). With useIndexFile false no index file is read
  // or written: the files are parsed into memory on first use.
  QString cacheFolder;
  bool useIndexFile = true;
};

// The vendor registry, as VendorData answers it. Creating it only looks at
// file dates; the first question (lookup, sources, problems) opens the
// index, building it from the registry files when it is missing, stale,
// damaged or foreign.
//
// Nothing here throws for a missing or damaged file: each problem becomes
// one message in problems(), and lookup() answers from what could be read
// (nothing at all when no file is there).
class MAC_EXPORT VendorRegistry {
public:
  explicit VendorRegistry(VendorRegistryOptions aOptions = {});
  ~VendorRegistry();
  VendorRegistry(const VendorRegistry &) = delete;
  VendorRegistry &operator=(const VendorRegistry &) = delete;

  // The block that lists aAddress: the block with the longest prefix that
  // holds it, a 28- or 36-bit block winning over the 24-bit block it lies
  // in. The group bit does not count (a block's multicast addresses are its
  // own). Nothing when no block holds it.
  std::optional<VendorBlock> lookup(const MacAddress &aAddress);

  // Every block of the registry files in use, in prefix order (a block
  // before the longer blocks inside it); empty when no file is there.
  std::vector<VendorBlock> blocks();

  // The four registry files, in the order MA-L, MA-M, MA-S, IAB.
  std::vector<VendorSource> sources();

  // How recent the answers are: the latest date of the registry files in
  // use; invalid when none is there.
  QDateTime dataDate();

  // One message for each missing or damaged registry file, naming the file.
  QStringList problems();

  // The index file in use, or the empty text when the registry works from
  // memory (index disabled, or the cache folder cannot be written); then
  // indexNote() says why.
  QString indexPath();
  QString indexNote();

  // The vendor data underneath, for what the standard C++ API offers.
  VendorData &data();

private:
  struct MAC_LOCAL Impl;
  std::unique_ptr<Impl> d;
};

} // namespace mac
