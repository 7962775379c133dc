// Reading the vendor lists that other packages keep beside the IEEE's CSV
// files: Wireshark's manuf ("00:00:0C<TAB>Cisco<TAB>Cisco Systems, Inc", with
// "/28" and "/36" after the longer blocks), arp-scan's ieee-oui.txt and
// ieee-iab.txt ("00000C<TAB>Cisco Systems, Inc", 6, 7 or 9 digits) and nmap's
// nmap-mac-prefixes ("00000C Cisco Systems"). Standard C++ only; internal to
// mac_core.
#pragma once

#include "VendorIndex_p.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mac {

// The registry a block of aPrefixBits bits at aAddress48 comes from: 24 MA-L,
// 28 MA-M, 36 IAB in the IAB's two MA-L blocks (00-50-C2, 40-D8-55), else
// MA-S.
VendorRegistryKind RegistryOfBlock(std::uint64_t aAddress48, int aPrefixBits);

// Reads the lines of one such list given in pieces, as VendorCsvParser reads
// CSV: each entry of the registry aOnly goes to the sink; comment lines
// (from '#'), blank lines and the lists' own entries that are no registry
// block (group addresses, other prefix lengths) are passed over; a line that
// is neither is counted as no entry. A line longer than VendorCsvMaxRowBytes
// is passed over too.
class VendorListParser {
public:
  using EntrySink = std::function<void(std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName)>;
  VendorListParser(VendorSourceFormat aFormat, VendorRegistryKind aOnly, EntrySink aSink)
      : FFormat(aFormat), FOnly(aOnly), FSink(std::move(aSink)) {}

  // Reads the lines at the start of aText and returns how many bytes it
  // took; a last line without its break is left unless aLast.
  std::size_t parse(std::string_view aText, bool aLast);

  std::int64_t entries() const { return FEntries; }
  // Empty when the list is sound; otherwise what is wrong, without the name.
  std::string problem() const;

private:
  void line(std::string_view aLine);

  VendorSourceFormat FFormat;
  VendorRegistryKind FOnly;
  EntrySink FSink;
  bool FSkipping = false; // inside a line too long to read
  std::int64_t FLine = 0;
  std::int64_t FEntries = 0;
  std::int64_t FBlocks = 0; // entries of any registry
  std::int64_t FSkipped = 0;
  std::int64_t FFirstSkippedLine = 0;
};

// Whether a file of aFormat may hold blocks of aRegistry at all: manuf holds
// all four, arp-scan's ieee-oui.txt MA-L, MA-M and MA-S and its
// ieee-iab.txt the IAB, nmap's list MA-L.
bool FormatHoldsRegistry(VendorSourceFormat aFormat, const std::string &aPath, VendorRegistryKind aRegistry);

} // namespace mac
