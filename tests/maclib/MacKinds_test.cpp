// Address kinds and reserved addresses.
#include "MacKinds.h"
#include "MacLenientReading.h"

#include <gtest/gtest.h>

using namespace mac;

namespace {

// An address that cannot be read makes value() throw, so a typing error in a table fails the test
// and is not compared as some other address.
MacAddress Mac(const char *aText) { return ParseMacAddressLenient(aText).value(); }

// The lowest bit of the first byte tells multicast from unicast, the next one local from universal
// administration. 33 ends in binary 11, so it is multicast and local; fe ends in 10, so it is
// unicast and local. Broadcast has both bits set as well, but gets names of its own.
TEST(MacKinds, BitsGiveCastAndAdministration) {
  const struct {
    const char *address;
    const char *cast;
    const char *administration;
  } cases[] = {
      {"00:0c:29:0c:47:d5", "unicast", "universally administered"},
      {"02:42:ac:11:00:02", "unicast", "locally administered"},
      {"01:00:5e:00:00:fb", "multicast", "universally administered"},
      {"33:33:00:00:00:01", "multicast", "locally administered"},
      {"ff:ff:ff:ff:ff:ff", "broadcast", "none (broadcast)"},
      {"fe:ff:ff:ff:ff:ff", "unicast", "locally administered"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CastName(Mac(c.address)), c.cast) << c.address;
    EXPECT_EQ(AdministrationName(Mac(c.address)), c.administration) << c.address;
  }
}

// Several rows lie on both sides of a prefix's edge: 01:00:5e:7f:ff:ff is the last IPv4 multicast
// address, and 01:00:5e:80:00:01 already belongs to MPLS. Numbers in the descriptions come from
// the low bits: HSRP version 2 keeps its group in the last 12, so 9f:f1:00 gives 0x100, group 256.
TEST(MacKinds, WellKnownAddressesByLongestPrefix) {
  const struct {
    const char *address;
    const char *protocol;
    const char *descriptionPart;
  } cases[] = {
      {"01:80:c2:00:00:00", "STP", "Spanning Tree"},
      {"01:80:c2:00:00:0e", "LLDP", "LLDP"},
      {"01:80:c2:00:00:02", "Slow protocols", "LACP"},
      {"01:80:c2:00:00:05", "IEEE 802.1", "reserved"},
      {"01:80:c2:00:00:33", "CFM", "level 3"},
      {"01:00:5e:00:00:fb", "IPv4 multicast", "RFC 1112"},
      {"01:00:5e:7f:ff:ff", "IPv4 multicast", "RFC 1112"},
      {"01:00:5e:80:00:01", "MPLS multicast", "RFC 5332"},
      {"33:33:00:00:00:01", "IPv6 multicast", "all nodes"},
      {"33:33:ff:0c:47:d5", "IPv6 multicast", "solicited-node"},
      {"33:33:00:01:00:03", "IPv6 multicast", "RFC 2464"},
      {"00:00:5e:00:01:07", "VRRP", "IPv4 (RFC 5798), VRID 7"},
      {"00:00:5e:00:02:ff", "VRRP", "IPv6 (RFC 5798), VRID 255"},
      {"00:00:0c:07:ac:0a", "HSRP", "version 1 virtual router, group 10"},
      {"00:00:0c:9f:f1:00", "HSRP", "version 2 virtual router, group 256"},
      {"01:00:0c:cc:cc:cc", "CDP", "VTP"},
      {"01:00:0c:cc:cc:cd", "PVST+", "spanning tree"},
      {"ff:ff:ff:ff:ff:ff", "broadcast", "every station"},
      {"00:00:00:00:00:00", "null", "no address"},
      {"00:00:5e:00:53:12", "Documentation", "RFC 7042"},
      {"01:00:0c:00:00:00", "ISL", "Inter-Switch Link"},
      {"01:00:0c:00:00:05", "ISL", "Inter-Switch Link"},
      {"01:00:0c:cd:cd:cd", "UplinkFast", "root port change"},
      {"00:07:b4:00:01:02", "GLBP", "forwarder 2"},
      {"00:07:b4:03:ff:04", "GLBP", "forwarder 4"},
      {"02:bf:0a:00:00:05", "Microsoft NLB", "unicast mode"},
      {"03:bf:0a:00:00:05", "Microsoft NLB", "multicast mode"},
      {"01:0c:cd:01:00:10", "GOOSE", "IEC 61850"},
      {"01:0c:cd:02:00:01", "GSE", "GSSE"},
      {"01:0c:cd:04:00:01", "SV", "sampled values"},
      {"09:00:2b:00:00:0f", "LAT", "Local Area Transport"},
      {"ab:00:00:04:00:00", "DECnet", "router hellos"},
  };
  for (const auto &c : cases) {
    const auto known = FindWellKnownAddress(Mac(c.address));
    // ASSERT, because known is dereferenced next; a missing entry ends the test at that address.
    ASSERT_TRUE(known.has_value()) << c.address;
    EXPECT_EQ(known->protocol, c.protocol) << c.address;
    // The protocol must match in full, the description only has to contain the part.
    EXPECT_NE(known->description.find(c.descriptionPart), std::string::npos) << c.address << ": " << known->description;
  }
  // Near misses just outside the known blocks: 00:07:b4:03:ff:04 is GLBP above, 00:07:b4:04:00:01
  // is not, and 01:0c:cd:03 lies between the blocks of GSE and SV.
  for (const char *address : {"00:0c:29:0c:47:d5", "01:00:5e:90:00:00", "01:80:c2:00:01:00", "00:00:0c:07:ad:01",
                              "00:07:b4:04:00:01", "01:0c:cd:03:00:01"})
    EXPECT_FALSE(FindWellKnownAddress(Mac(address)).has_value()) << address;
}

} // namespace

namespace {

// ff also has the bit for local administration set, so broadcast has to be tested before that bit.
// No reason at all (nullopt) is the answer for a universally administered unicast address.
TEST(MacKinds, NoVendorReasonNamesBroadcastAsSuch) {
  EXPECT_EQ(NoVendorReason({0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),
            "none (broadcast: every station on the link, assigned to no vendor)");
  EXPECT_EQ(NoVendorReason({0x02, 0x42, 0xac, 0x11, 0x00, 0x02}), "none (locally administered)");
  EXPECT_EQ(NoVendorReason({0x00, 0x0c, 0x29, 0x0c, 0x47, 0xd5}), std::nullopt);
}

} // namespace
