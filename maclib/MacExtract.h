// Finding MAC addresses inside free text: lines of ip link, ip neigh, arp -a
// (Linux and Windows), a switch's MAC address table, DHCP lease files, syslog.
#pragma once

#include "MacAddress.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace mac {

// One address found in a text: where it stands (bytes) and its value.
struct MacMatch {
  std::size_t offset = 0;
  std::size_t length = 0;
  MacAddress address{};
  bool operator==(const MacMatch &) const = default;
};

// Walks a text (ASCII or UTF-8; any bytes, NUL included) from left to right
// and yields every address in it. An address is a run of hexadecimal digits
// and separators (":", "-", ".") that is, as a whole, six groups of one or
// two digits split by ":" or "-", or Cisco's 0a1b.2c3d.4e5f; one "." or ":"
// right after it is taken as punctuation. Letters, digits and "_" may not
// touch the run. So nothing is found inside longer hexadecimal runs (7 or
// more groups, a client id 01:00:0c:..., iptables' MAC=dst:src:type), IPv6
// addresses, time stamps, dates or UUIDs. Twelve bare digits and groups
// split by spaces are not looked for: in free text they are as often
// counters, hashes or hex dumps.
//
// The text is not copied; it must outlive the finder. The runs are found by
// their separators, sixteen bytes at a time.
class MacAddressFinder {
public:
  explicit MacAddressFinder(std::string_view aText) : FText(aText) {}

  // The next address, or nothing when the text holds no more.
  std::optional<MacMatch> Next();

private:
  std::string_view FText;
  std::size_t FPos = 0; // where the search goes on; nothing before it is looked at again
};

// A byte that is neither a letter, a digit, "_" nor a separator. A text cut
// right before such a byte loses no address and gains none, which lets a
// stream be read in blocks.
bool IsAddressBreak(char aByte);
// The offset of the first (last) such byte in aText, or npos.
std::size_t FindFirstAddressBreak(std::string_view aText);
std::size_t FindLastAddressBreak(std::string_view aText);

} // namespace mac
