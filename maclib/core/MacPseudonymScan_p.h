// Every place in a text where an address may be written, in any notation,
// for replacing the addresses already known: wider than what the finder
// takes as an address, since a known address is replaced wherever it
// stands. Internal to maclib.
#pragma once

#include "MacAddress.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mac::scan {

enum class Notation : std::uint8_t {
  Digits,        // the twelve digits in place, whatever stands between them (WriteLikeNotation)
  Eui64Groups,   // an EUI-64 (eight groups of two, or sixteen digits), ff and fe in the middle
  ModifiedEui64, // four groups: an IPv6 interface identifier formed from the address
  Ipv6,          // an IPv6 address whose interface identifier was formed from the address
};

struct Place {
  std::size_t offset = 0;
  std::uint16_t length = 0;
  Notation notation = Notation::Digits;
  bool sighting = false; // the text says it is an address (SLAAC, DHCP client id): learn it
  MacAddress address{};
};

// Appends to aPlaces every place that starts in [aFrom, aTo) of aText, in
// the order of their starts. A place must end at aText's end or before it;
// a word running into aText's end counts as ended there only when
// aTextEnds (otherwise its last twelve digits are not taken yet).
// The notations, over maximal runs of hexadecimal digits ("words"):
// - twelve digits: a word of twelve, the first and the last twelve of a
//   longer word (bridge ids, DHCP's "01" before the address);
// - six words of one or two digits split by ":" or "-" (also the last six of
//   a DHCP client id "01:..."), six of two split by single blanks, three of
//   four split by ".", "-" or ":", two of six split by ":" or "-";
// - eight words of two split by ":" or "-" with ff and fe in the middle,
//   four of four split by "." or "-", or sixteen digits with fffe there
//   (EUI-64), four of up to four split by
//   ":" with ff fe in the middle (a modified EUI-64);
// - an IPv6 address with ff:fe in its interface identifier, whatever stands
//   before or after it.
void FindPlaces(std::string_view aText, std::size_t aFrom, std::size_t aTo, bool aTextEnds,
                std::vector<Place> &aPlaces);

} // namespace mac::scan

namespace mac {

// aPseudonym appended to aOut in the notation of aWritten, a place of
// aNotation (MacPseudonym.cpp).
void AppendPseudonymPlace(std::string_view aWritten, scan::Notation aNotation, const MacAddress &aPseudonym,
                          std::string &aOut);

} // namespace mac
