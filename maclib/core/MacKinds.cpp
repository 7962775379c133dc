// Address kinds and the table of reserved addresses.
#include "MacKinds.h"

#include <cstdint>

namespace mac {

namespace {

// One entry: the addresses whose first prefixBits bits equal those of
// prefix. When idBits is not 0, the address's last idBits bits are a number
// (a group, a router id, a level) that ends the description.
struct Entry {
  std::uint64_t prefix;
  int prefixBits;
  std::string_view protocol;
  std::string_view description;
  int idBits = 0;
};

// In no particular order: the longest matching prefix wins.
constexpr Entry entries[] = {
    {0xFFFFFFFFFFFF, 48, "broadcast", "Broadcast: every station on the link"},
    {0x000000000000, 48, "null", "All zeros: no address (an incomplete ARP entry, an unset field)"},
    // IEEE 802.1Q reserved addresses, never forwarded by a bridge.
    {0x0180C2000000, 44, "IEEE 802.1", "IEEE 802.1Q reserved address, filtered by bridges"},
    {0x0180C2000000, 48, "STP", "Spanning Tree Protocol (STP, RSTP, MSTP): IEEE 802.1D bridge group address"},
    {0x0180C2000001, 48, "PAUSE", "IEEE 802.3 MAC control (PAUSE frames)"},
    {0x0180C2000002, 48, "Slow protocols", "IEEE 802.3 slow protocols (LACP, marker, OAM)"},
    {0x0180C2000003, 48, "EAPOL", "IEEE 802.1X port access (EAPOL), nearest non-TPMR bridge; also LLDP"},
    {0x0180C2000008, 48, "Provider bridge", "IEEE 802.1ad provider bridge group address (S-VLAN STP)"},
    {0x0180C200000D, 48, "MVRP (provider)", "IEEE 802.1ad provider bridge MVRP address"},
    {0x0180C200000E, 48, "LLDP", "LLDP nearest bridge (IEEE 802.1AB); also PTP peer delay (IEEE 1588)"},
    {0x0180C2000010, 48, "Bridge management", "IEEE 802.1D all-LANs bridge management group address"},
    {0x0180C2000020, 48, "MMRP", "IEEE 802.1Q multiple MAC registration protocol (MMRP)"},
    {0x0180C2000021, 48, "MVRP", "IEEE 802.1Q multiple VLAN registration protocol (MVRP, GVRP)"},
    {0x0180C2000030, 44, "CFM", "IEEE 802.1ag connectivity fault management (CFM), level ", 3},
    // IP multicast.
    {0x01005E000000, 25, "IPv4 multicast", "IPv4 multicast (RFC 1112): group address ending in the low 23 bits"},
    {0x01005E800000, 28, "MPLS multicast", "MPLS multicast (RFC 5332)"},
    {0x01005E901000, 40, "Documentation", "Multicast address for documentation (RFC 7042)"},
    {0x333300000000, 16, "IPv6 multicast", "IPv6 multicast (RFC 2464): group address ending in the low 32 bits"},
    {0x333300000001, 48, "IPv6 multicast", "IPv6 multicast: all nodes (ff02::1)"},
    {0x333300000002, 48, "IPv6 multicast", "IPv6 multicast: all routers (ff02::2)"},
    {0x3333FF000000, 24, "IPv6 multicast", "IPv6 multicast: solicited-node address (ff02::1:ffXX:XXXX)"},
    // Virtual router addresses of the IANA block 00-00-5E.
    {0x00005E000100, 40, "VRRP", "VRRP virtual router for IPv4 (RFC 5798), VRID ", 8},
    {0x00005E000200, 40, "VRRP", "VRRP virtual router for IPv6 (RFC 5798), VRID ", 8},
    {0x00005E005300, 40, "Documentation", "Unicast address for documentation (RFC 7042)"},
    // Cisco.
    {0x00000C07AC00, 40, "HSRP", "HSRP version 1 virtual router, group ", 8},
    {0x00000C9FF000, 36, "HSRP", "HSRP version 2 virtual router, group ", 12},
    {0x01000CCCCCCC, 48, "CDP", "Cisco CDP, VTP, DTP, PAgP and UDLD"},
    {0x01000CCCCCCD, 48, "PVST+", "Cisco shared spanning tree (PVST+)"},
    // Cisco ISL: frames are sent to the 40-bit multicast 01-00-0C-00-00, the
    // last byte carrying type and user bits ("Inter-Switch Link and IEEE
    // 802.1Q Frame Format", Cisco document 17056).
    {0x01000C000000, 40, "ISL", "Cisco Inter-Switch Link (ISL) encapsulation"},
    // UplinkFast's dummy multicast, to which a switch sends one frame per
    // station after switching to a new root port ("Understanding and
    // Configuring the Cisco UplinkFast Feature", Cisco document 10575).
    {0x01000CCDCDCD, 48, "UplinkFast", "Cisco UplinkFast station updates after a root port change"},
    // GLBP virtual forwarders: 0007.b4xx.xxyy, 6 zero bits and a 10-bit group
    // number, then the forwarder (Cisco IOS First Hop Redundancy Protocols
    // Configuration Guide, "Configuring GLBP").
    {0x0007B4000000, 30, "GLBP", "GLBP (Gateway Load Balancing Protocol) virtual forwarder, forwarder ", 8},
    // Microsoft Network Load Balancing: the cluster's address is 02-BF (unicast
    // mode) or 03-BF (multicast mode) followed by the cluster's IPv4 address
    // (Microsoft, "Network Load Balancing Technical Overview").
    {0x02BF00000000, 16, "Microsoft NLB", "Microsoft Network Load Balancing cluster, unicast mode"},
    {0x03BF00000000, 16, "Microsoft NLB", "Microsoft Network Load Balancing cluster, multicast mode"},
    // IEC 61850 substation automation: GOOSE and GSSE multicast from
    // 01-0C-CD-01 and 01-0C-CD-02 (IEC 61850-8-1, Annex B), sampled values
    // from 01-0C-CD-04 (IEC 61850-9-2).
    {0x010CCD010000, 32, "GOOSE", "IEC 61850 GOOSE (generic object oriented substation event) multicast"},
    {0x010CCD020000, 32, "GSE", "IEC 61850 GSSE (generic substation state event) multicast"},
    {0x010CCD040000, 32, "SV", "IEC 61850-9-2 sampled values multicast"},
    // Digital's protocols: LAT service announcements (LAT Network Architecture
    // specification), MOP (Maintenance Operation Protocol specification) and
    // the DECnet Phase IV hellos (DECnet Phase IV Routing Layer specification).
    {0x09002B00000F, 48, "LAT", "DEC Local Area Transport (LAT) service announcements"},
    {0xAB0003000000, 48, "LAT", "DEC Local Area Transport (LAT), earlier multicast"},
    {0xAB0000010000, 48, "MOP", "DEC MOP dump/load assistance"},
    {0xAB0000020000, 48, "MOP", "DEC MOP remote console"},
    {0xAB0000030000, 48, "DECnet", "DECnet Phase IV all routers (end node hellos)"},
    {0xAB0000040000, 48, "DECnet", "DECnet Phase IV all end nodes (router hellos)"},
    // Other standards.
    {0x011B19000000, 48, "PTP", "Precision Time Protocol over Ethernet (IEEE 1588)"},
    {0x01000CDDDDDD, 48, "CGMP", "Cisco group management protocol (CGMP)"},
};

std::uint64_t AsNumber(const MacAddress &aAddress) {
  std::uint64_t value = 0;
  for (const std::uint8_t byte : aAddress)
    value = value << 8 | byte;
  return value;
}

} // namespace

bool IsBroadcast(const MacAddress &aAddress) { return AsNumber(aAddress) == 0xFFFFFFFFFFFF; }

bool IsNullAddress(const MacAddress &aAddress) { return AsNumber(aAddress) == 0; }

std::string_view CastName(const MacAddress &aAddress) {
  if (IsBroadcast(aAddress))
    return "broadcast";
  return IsMulticast(aAddress) ? "multicast" : "unicast";
}

std::string_view AdministrationName(const MacAddress &aAddress) {
  if (IsBroadcast(aAddress))
    return "none (broadcast)";
  return IsLocallyAdministered(aAddress) ? "locally administered" : "universally administered";
}

std::optional<std::string_view> NoVendorReason(const MacAddress &aAddress) {
  if (IsBroadcast(aAddress))
    return "none (broadcast: every station on the link, assigned to no vendor)";
  if (IsNullAddress(aAddress))
    return "none (all zeros: no address)";
  if (IsLocallyAdministered(aAddress))
    return "none (locally administered)";
  return std::nullopt;
}

std::optional<WellKnownAddress> FindWellKnownAddress(const MacAddress &aAddress) {
  const std::uint64_t value = AsNumber(aAddress);
  const Entry *best = nullptr;
  for (const Entry &entry : entries) {
    const int shift = 48 - entry.prefixBits;
    if (value >> shift == entry.prefix >> shift && (best == nullptr || entry.prefixBits > best->prefixBits))
      best = &entry;
  }
  if (best == nullptr)
    return std::nullopt;
  std::string description(best->description);
  if (best->idBits > 0)
    description += std::to_string(value & ((std::uint64_t{1} << best->idBits) - 1));
  return WellKnownAddress{best->protocol, std::move(description)};
}

} // namespace mac
