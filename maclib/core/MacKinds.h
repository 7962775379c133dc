// What the bits and the value of a MAC address say about it: unicast or
// group, broadcast, universally or locally administered, and the addresses
// that protocols reserve (IEEE 802.1 bridge groups, IP multicast, VRRP,
// HSRP, GLBP, Microsoft NLB, IEC 61850, DEC LAT ...).
#pragma once

#include "MacAddress.h"
#include "MacExport.h"

#include <optional>
#include <string>
#include <string_view>

namespace mac {

// The I/G bit: set for a group (multicast) address, broadcast included.
inline bool IsMulticast(const MacAddress &aAddress) { return (aAddress[0] & 0x01) != 0; }
// ff:ff:ff:ff:ff:ff.
MAC_EXPORT bool IsBroadcast(const MacAddress &aAddress);
// The U/L bit: set when the address was given out locally (by an
// administrator, a hypervisor, a privacy feature) rather than from a block
// that the IEEE assigned. Such an address may well be fixed.
inline bool IsLocallyAdministered(const MacAddress &aAddress) { return (aAddress[0] & 0x02) != 0; }

// 00:00:00:00:00:00: no address at all (an unset field, an incomplete ARP
// entry), though its bits lie in an assigned block.
MAC_EXPORT bool IsNullAddress(const MacAddress &aAddress);

// "unicast", "multicast" or "broadcast".
MAC_EXPORT std::string_view CastName(const MacAddress &aAddress);
// "universally administered" or "locally administered"; for broadcast, whose
// bits are all set by definition rather than by an administrator, "none
// (broadcast)".
MAC_EXPORT std::string_view AdministrationName(const MacAddress &aAddress);
// Why no vendor can be named for aAddress, or nothing when one may:
// broadcast belongs to no one, the all-zero address is no address, a
// locally administered address was not assigned by the IEEE (unless a
// registry block lists its bits, as for a few old blocks; see
// AnswerVendor in VendorData.h).
MAC_EXPORT std::optional<std::string_view> NoVendorReason(const MacAddress &aAddress);

// An address or range of addresses that a protocol or standard reserves.
struct WellKnownAddress {
  std::string_view protocol; // short name: "STP", "LLDP", "IPv4 multicast", "VRRP", "HSRP" ...
  std::string description;   // one line, with the group or router number where the address carries one
};

// The reserved use of aAddress, by the most specific entry that covers it,
// or nothing.
MAC_EXPORT std::optional<WellKnownAddress> FindWellKnownAddress(const MacAddress &aAddress);

} // namespace mac
