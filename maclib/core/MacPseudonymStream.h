// Pseudonymising a text that arrives in pieces (a log read from a file or a
// pipe) so that no address it shows stays: every address recognised
// anywhere is remembered, and every notation of a remembered address is
// replaced wherever it stands.
//
// Recognised (a sighting) is what MacAddressFinder finds (FindMode::
// MacOrSlaacAddresses, labelled forms included), a DHCP client id of type 1
// ("01:" or "1:" before six groups, "01" before twelve digits after a
// "client" label) and an IPv6 address formed from a MAC address, whatever
// stands around it. Replaced, once the address is known, are the notations
// of MacPseudonymScan_p.h: six groups (either case, any separators ":" or
// "-", one-digit groups), twelve digits alone or as the first or last
// twelve of a longer hexadecimal word (a bridge id 8000001bed6b294d, "01"
// and the address), six groups split by blanks, 6-6, 4.4.4, 4-4-4, 4:4:4,
// EUI-64 groups with ff:fe, and IPv6 addresses formed from it. Each is
// written in the notation it replaces (WriteLikeNotation). An address that
// MacKinds names as broadcast, all zeros or a reserved group stays.
//
// Memory is bounded: the known addresses (KnownAddresses' limit) and less
// than 64 KiB of text held back besides the piece handed in, also in a
// stretch of many MiB without a line break. Nothing is allocated per
// address once the buffers have grown.
#pragma once

#include "MacAddress.h"
#include "MacExport.h"
#include "MacPseudonym.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mac {

// The addresses seen so far: an open-addressing table of their values that
// doubles as it fills, up to room for aMaxAddresses.
class MAC_EXPORT KnownAddresses {
public:
  static constexpr std::size_t DefaultMaxAddresses = std::size_t{1} << 24; // a table of 256 MiB at most
  explicit KnownAddresses(std::size_t aMaxAddresses = DefaultMaxAddresses);

  // False only when the table is full and aAddress is not in it: Full()
  // then stays true.
  bool Add(const MacAddress &aAddress);
  // Adds every address of aOther (sets collected from pieces of one text
  // put together); false when the table filled up on the way.
  bool AddAll(const KnownAddresses &aOther);
  bool Contains(const MacAddress &aAddress) const;
  std::size_t Size() const { return FUsed; }
  bool Full() const { return FFull; }

private:
  void Grow();
  std::vector<std::uint64_t> FSlots; // the address + 1; 0 for an empty slot
  std::size_t FUsed = 0;
  std::size_t FMaxAddresses;
  bool FFull = false;
};

// The shared reading of a stream: text held until its lines are complete,
// the addresses in it learned, and (with a pseudonymiser) rewritten.
class MAC_EXPORT PseudonymStreamReader {
public:
  PseudonymStreamReader(KnownAddresses &aKnown, Pseudonymiser *aPseudonymiser);
  ~PseudonymStreamReader();
  PseudonymStreamReader(const PseudonymStreamReader &) = delete;
  PseudonymStreamReader &operator=(const PseudonymStreamReader &) = delete;

  void Write(std::string_view aPiece, std::string *aOut);
  void Flush(std::string *aOut);
  void Finish(std::string *aOut);
  std::size_t Replaced() const { return FReplaced; }

private:
  // Reads [FDone, aUpTo) of FPending; places may look on up to FPending's
  // end, which is the text's end when aTextEnds.
  void Settle(std::size_t aUpTo, bool aTextEnds, std::string *aOut);
  void DropWritten(bool aAtLineBreak);

  KnownAddresses &FKnown;
  Pseudonymiser *FPseudonymiser;
  std::string FPending; // [0, FDone) written, kept as context of the line; then the bytes not written yet
  std::size_t FDone = 0;
  std::size_t FReplaced = 0;
  struct Places;
  std::unique_ptr<Places> FPlaces;
};

// Collects into aKnown every address recognised in a text handed in
// pieces cut anywhere: the first pass over a file, so that the second
// replaces an address before its first sighting too.
class MAC_EXPORT AddressCollector {
public:
  explicit AddressCollector(KnownAddresses &aKnown) : FReader(aKnown, nullptr) {}
  void Collect(std::string_view aPiece) { FReader.Write(aPiece, nullptr); }
  void Finish() { FReader.Finish(nullptr); }

private:
  PseudonymStreamReader FReader;
};

// Rewrites a text handed in pieces cut anywhere, learning into aKnown as it
// goes (a chunk is learned before it is rewritten).
class MAC_EXPORT PseudonymStream {
public:
  PseudonymStream(const PseudonymKey &aKey, bool aKeepVendor, KnownAddresses &aKnown);

  // Takes aPiece and appends to aOut every line now complete, its line
  // break included; the rest waits for more (or for Flush). In a stretch
  // without a line break that passes 64 KiB, all but its last bytes go out.
  void Write(std::string_view aPiece, std::string &aOut) { FReader.Write(aPiece, &aOut); }
  // The input paused: writes what waits, except a last stretch of at most
  // 64 bytes of digits, separators and blanks that may still become an
  // address.
  void Flush(std::string &aOut) { FReader.Flush(&aOut); }
  // The input ended: writes the rest.
  void Finish(std::string &aOut) { FReader.Finish(&aOut); }

  std::size_t Replaced() const { return FReader.Replaced(); }
  // The known addresses filled their table: an address seen after that is
  // still replaced where it is recognised, but another notation of it may
  // have stayed.
  bool Full() const { return FKnown.Full(); }

private:
  KnownAddresses &FKnown;
  Pseudonymiser FPseudonymiser;
  PseudonymStreamReader FReader;
};

} // namespace mac
