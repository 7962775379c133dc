// EUI-64 and IPv6 interface identifiers formed from a MAC address (RFC 4291,
// appendix A), and the way back.
#pragma once

#include "MacAddress.h"
#include "MacExport.h"

#include <array>
#include <optional>
#include <cstdint>
#include <string_view>

namespace mac {

using Ipv6Address = std::array<std::uint8_t, 16>;

// The EUI-64 of aAddress: its first three bytes, ff fe, its last three.
MAC_EXPORT Eui64Address MacToEui64(const MacAddress &aAddress);
// The modified EUI-64 (the IPv6 interface identifier): the EUI-64 with the
// universal/local bit (0x02 of the first byte) inverted.
MAC_EXPORT Eui64Address MacToModifiedEui64(const MacAddress &aAddress);
// aEui64 with the universal/local bit (0x02 of the first byte, the 7th bit
// counted from the left) set, as PostgreSQL's macaddr8_set7bit gives it.
// For a universally administered address's EUI-64 this is the modified
// EUI-64; for a locally administered one, whose bit is already set, it stays
// set here where the modified EUI-64 clears it.
MAC_EXPORT Eui64Address Eui64WithBit7Set(const Eui64Address &aEui64);
// The EUI-64 of aAddress with that bit set: macaddr8_set7bit(aAddress::macaddr8).
MAC_EXPORT Eui64Address MacToEui64WithBit7Set(const MacAddress &aAddress);
// The link-local address fe80::/64 with the modified EUI-64 as its
// interface identifier.
MAC_EXPORT Ipv6Address MacToLinkLocal(const MacAddress &aAddress);

// The MAC address an EUI-64 was formed from: its bytes 4 and 5 (counted
// from 1) are ff fe, and the six others are the MAC address. Nothing
// otherwise (an EUI-64 assigned as such).
MAC_EXPORT std::optional<MacAddress> MacFromEui64(const Eui64Address &aEui64);

enum class ReverseResult {
  Address,                  // aAddress holds the MAC address
  NotAnInterfaceIdentifier, // the text is neither an IPv6 address nor an interface identifier
  NotFromMacAddress,        // it is one, but without ff:fe in its middle
};

// The MAC address that an EUI-64 or a modified EUI-64 was formed from. aText
// (blanks around it and one line break at the end allowed) is an EUI-64 in
// one of its 8-byte forms (00:0c:29:ff:fe:0c:47:d5, 000c.29ff.fe0c.47d5,
// 000c-29ff-fe0c-47d5, 000c29fffe0c47d5), taken as it is; or an interface
// identifier written as four groups of one to four hexadecimal digits
// (020c:29ff:fe0c:47d5), or an IPv6 address (fe80::20c:29ff:fe0c:47d5, with
// or without a zone such as %eth0 and a prefix length such as /64) whose last
// 64 bits are the identifier; a global address formed the same way serves as
// well as a link-local one. The identifier must carry ff fe in bytes 4 and 5.
MAC_EXPORT ReverseResult MacFromInterfaceIdentifier(std::string_view aText, MacAddress &aAddress);

} // namespace mac
