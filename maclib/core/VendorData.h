// Vendors of MAC addresses from the IEEE registries (MA-L, MA-M, MA-S, IAB)
// as this machine has them: the registry files found, the freshest of each
// registry chosen, and a compact index over them that is built once and
// kept in the user's cache folder. Standard C++ only.
#pragma once

#include "MacAddress.h"
#include "MacExport.h"
#include "VendorRegistryKind.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mac {

// One assigned block of addresses.
struct MAC_EXPORT RegistryBlock {
  std::string organisation; // UTF-8, as registered, blanks around it removed
  VendorRegistryKind registry = VendorRegistryKind::MaL;
  int prefixBits = 24;                 // 24, 28 or 36
  MacAddress prefix{};                 // the block's first address (bits past the prefix are 0)
  std::vector<std::string> alsoListed; // other organisations the registry lists for this very block

  // The assignment as the registry writes it: prefixBits / 4 upper-case
  // hexadecimal digits, e.g. "70B3D5F2F".
  std::string assignment() const;
  bool operator==(const RegistryBlock &) const = default;
};

// One registry file as used (or looked for).
struct RegistrySource {
  VendorRegistryKind registry = VendorRegistryKind::MaL;
  std::string path;             // the file used; when none was found, where it was expected
  std::string format;           // how it writes the blocks: "IEEE CSV", "Wireshark manuf" ...
  bool present = false;         // the file exists (problems() says when it could not be used)
  std::int64_t modifiedMs = 0;  // its modification time, ms since the epoch; 0 when absent
  std::int64_t dateMs = 0;      // the date of its data (its modification time); 0 when absent
  std::int64_t entries = 0;     // blocks of this registry taken from it
  bool used = true;             // the one used for its registry (candidates() lists the others too)
};

// Where the registry looks for its files and keeps its index. Empty fields
// take the defaults named beside them.
struct VendorDataOptions {
  // A folder that replaces the default search for registry files; its files
  // are used as they are, each one missing there is reported.
  std::string registryFolder;
  // The user's copies: default $XDG_DATA_HOME/macformatter/ieee (else
  // ~/.local/share/macformatter/ieee). A file here is used when it is newer
  // than the system's copies of the same registry, or when they are missing.
  std::string userFolder;
  // The system's copies, the newest of each file wins: default Debian's
  // ieee-data package, /usr/share/ieee-data as installed and
  // /var/lib/ieee-data where its update-ieee-data command puts newer files,
  // and /var/lib/macformatter/ieee where macfmt --update-registry puts them
  // when run as root.
  std::vector<std::string> systemFolders;
  // Other packages' vendor lists, each a candidate for the registries it
  // holds: by default (with the default system folders only) Wireshark's
  // /usr/share/wireshark/manuf, arp-scan's /usr/share/arp-scan/ieee-oui.txt
  // and ieee-iab.txt, nmap's /usr/share/nmap/nmap-mac-prefixes. The format
  // is told by the file's name (manuf, ieee-oui.txt, ieee-iab.txt,
  // nmap-mac-prefixes; any other name is read as the IEEE's CSV).
  std::optional<std::vector<std::string>> otherFiles;
  // Where the index is kept: default $XDG_CACHE_HOME/macformatter (else
  // ~/.cache/macformatter). With useIndexFile false no index file is read
  // or written: the files are parsed into memory on first use.
  std::string cacheFolder;
  bool useIndexFile = true;
};

// The vendor data. Creating it only looks at file dates; the first question
// (lookup, sources, problems) opens the index, building it from the registry
// files when it is missing, stale, damaged or foreign. A lookup then reads
// only the index header and the pages it needs (tens of KiB), and remembers
// the pages it has read.
//
// Nothing here throws for a missing or damaged file: each problem becomes
// one message in problems(), and lookup() answers from what could be read
// (nothing at all when no file is there).
class MAC_EXPORT VendorData {
public:
  explicit VendorData(VendorDataOptions aOptions = {});
  ~VendorData();
  VendorData(const VendorData &) = delete;
  VendorData &operator=(const VendorData &) = delete;

  // The options with their defaults filled in.
  const VendorDataOptions &options() const;

  // The block that lists aAddress: the block with the longest prefix that
  // holds it, a 28- or 36-bit block winning over the 24-bit block it lies
  // in. The group bit does not count (a block's multicast addresses are its
  // own). Nothing when no block holds it.
  std::optional<RegistryBlock> lookup(const MacAddress &aAddress);

  // Every block of the registry files in use, in prefix order (a block
  // before the longer blocks inside it); empty when no file is there.
  std::vector<RegistryBlock> blocks();
  // The same walk without gathering: aVisit is called for each block.
  void forEachBlock(const std::function<void(const RegistryBlock &)> &aVisit);
  // The blocks one of whose organisations aNameMatches takes (UTF-8, as
  // registered), in prefix order; only those blocks are made.
  std::vector<RegistryBlock> blocksNamed(const std::function<bool(std::string_view)> &aNameMatches);

  // The four registry files, in the order MA-L, MA-M, MA-S, IAB.
  std::vector<RegistrySource> sources();
  // Every file found for each registry, in the same order, the one used
  // marked; the entries of those not used are counted by reading them.
  std::vector<RegistrySource> candidates();

  // How recent the answers are: the latest date of the registry files in
  // use (ms since the epoch); 0 when none is there.
  std::int64_t dataDateMs();

  // One message for each missing or damaged registry file, naming the file.
  std::vector<std::string> problems();

  // The index file in use, or the empty text when the registry works from
  // memory (index disabled, or the cache folder cannot be written); then
  // indexNote() says why.
  std::string indexPath();
  std::string indexNote();

private:
  struct MAC_LOCAL Impl;
  std::unique_ptr<Impl> d;
};

// What a front end says of an address's vendor.
struct VendorAnswer {
  std::optional<RegistryBlock> block;           // the block that lists the address
  std::optional<std::string_view> noVendorReason; // else why no vendor can be named (NoVendorReason)
  // Neither: the registry data lists no block for it ("unknown").
};
// The block that lists aAddress, whatever its bits (DEC's AA-00-04 is locally
// administered by its bits), except for broadcast and the all-zero address,
// which are no vendor's whatever the registry lists (00-00-00 is a block);
// without a block, the reason no vendor can hold it where one holds.
MAC_EXPORT VendorAnswer AnswerVendor(VendorData &aData, const MacAddress &aAddress);

// Whether registry data of aDateMs is more than a year older than aNowMs
// (both ms since the epoch): new blocks are assigned every day, so such data
// leaves many of today's devices unknown. False for no data (0).
MAC_EXPORT bool IsRegistryDataStale(std::int64_t aDateMs, std::int64_t aNowMs);

// A date of the registry data as "YYYY-MM-DD" (UTC); the empty text for 0.
MAC_EXPORT std::string FormatRegistryDate(std::int64_t aMsSinceEpoch);

} // namespace mac
