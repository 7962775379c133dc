// The notations of the tools, EUI-64, link-local addresses and the way back.
#include "MacEui64.h"
#include "MacWindowNotation.h"
#include "MacWriting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

using namespace mac;

namespace {

// Serves both directions, written out in the first tests and expected back in the reverse ones, so
// changing a byte means changing the literal texts too. Its first byte 0x00 has the
// universal/local bit clear, so the modified forms start with 02, and its 0x0c bytes show whether
// leading zeros are kept.
constexpr MacAddress vmware{0x00, 0x0c, 0x29, 0x0c, 0x47, 0xd5};

TEST(MacFormats, WritesEveryNotation) {
  const struct {
    MacFormat format;
    const char *name;
    const char *text;
  } cases[] = {
      {MacFormat::Dash, "dash", "00-0c-29-0c-47-d5"},
      {MacFormat::DashUpper, "DASH", "00-0C-29-0C-47-D5"},
      {MacFormat::Colon, "colon", "00:0c:29:0c:47:d5"},
      {MacFormat::ColonUpper, "COLON", "00:0C:29:0C:47:D5"},
      {MacFormat::Bare, "bare", "000c290c47d5"},
      {MacFormat::BareUpper, "BARE", "000C290C47D5"},
      {MacFormat::Cisco, "cisco", "000c.290c.47d5"},
      {MacFormat::Eui64, "eui64", "00:0c:29:ff:fe:0c:47:d5"},
      {MacFormat::ModifiedEui64, "modified-eui64", "020c:29ff:fe0c:47d5"},
      {MacFormat::LinkLocal, "link-local", "fe80::20c:29ff:fe0c:47d5"},
  };
  for (const auto &c : cases) {
    // The text is checked first, then the name in both directions, so a format and its name must
    // map to each other one to one.
    EXPECT_EQ(FormatMac(vmware, c.format), c.text) << c.name;
    EXPECT_EQ(MacFormatName(c.format), c.name);
    EXPECT_EQ(MacFormatFromName(c.name), c.format) << c.name;
  }
  // Names are matched with their exact case, because "dash" and "DASH" are two formats; a lookup
  // that ignored case could not tell them apart.
  EXPECT_FALSE(MacFormatFromName("Dash").has_value());
  EXPECT_FALSE(MacFormatFromName("").has_value());
}

TEST(MacFormats, WindowNotationsAgreeWithTheWindow) {
  const std::pair<MacFormat, MacNotation> pairs[] = {{MacFormat::Dash, mnDashLower},
                                                     {MacFormat::DashUpper, mnDashUpper},
                                                     {MacFormat::Colon, mnColonLower},
                                                     {MacFormat::ColonUpper, mnColonUpper},
                                                     {MacFormat::Bare, mnPlainLower}};
  // The second address holds every letter from a to f and a byte below 0x10, so a difference in
  // case or padding shows.
  for (const MacAddress &address : {vmware, MacAddress{0xff, 0xa0, 0x0b, 0xc0, 0xde, 0x9f}})
    for (const auto &[format, notation] : pairs)
      EXPECT_EQ(QString::fromStdString(FormatMac(address, format)), FormatMacAddress(address, notation));
}

TEST(MacFormats, LinkLocalIsTheCanonicalIpv6Text) {
  // Zero groups inside the identifier, and a first identifier group of zero
  // that joins the "::" after fe80.
  const MacAddress cases[] = {vmware,
                              {0x02, 0x00, 0x00, 0x00, 0x00, 0x00},
                              {0x02, 0x00, 0x5e, 0x10, 0x00, 0x01},
                              {0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                              {0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
                              {0x52, 0x54, 0x00, 0x12, 0x34, 0x56}};
  for (const MacAddress &address : cases) {
    const Ipv6Address bytes = MacToLinkLocal(address);
    char expected[INET6_ADDRSTRLEN];
    // An assertion that ends the test, since expected is uninitialised until inet_ntop has filled
    // it.
    ASSERT_NE(inet_ntop(AF_INET6, bytes.data(), expected, sizeof expected), nullptr);
    EXPECT_EQ(FormatMac(address, MacFormat::LinkLocal), expected);
  }
  // 0x02 with the bit inverted is 0x00, giving the identifier 0000:00ff:fe00:0000. Its first group
  // joins the three zero groups after fe80, while the last stays "0" because "::" may stand only
  // once.
  EXPECT_EQ(FormatMac({0x02, 0x00, 0x00, 0x00, 0x00, 0x00}, MacFormat::LinkLocal), "fe80::ff:fe00:0");
}

TEST(MacFormats, Eui64FromPublishedExamples) {
  // RFC 4291 appendix A: the universal/local bit is inverted.
  EXPECT_EQ(MacToModifiedEui64({0x00, 0x1b, 0x63, 0x84, 0x45, 0xe6}),
            (Eui64Address{0x02, 0x1b, 0x63, 0xff, 0xfe, 0x84, 0x45, 0xe6}));
  // 0x00 becomes 0x02, so the first group is 021b, written 21b without its leading zero.
  EXPECT_EQ(FormatMac({0x00, 0x1b, 0x63, 0x84, 0x45, 0xe6}, MacFormat::LinkLocal), "fe80::21b:63ff:fe84:45e6");
  // A locally administered address loses the bit.
  EXPECT_EQ(FormatMac({0x52, 0x54, 0x00, 0x12, 0x34, 0x56}, MacFormat::ModifiedEui64), "5054:00ff:fe12:3456");
  // The plain form only puts ff:fe in the middle and keeps 52, where the modified form above has
  // 0x52 ^ 0x02 = 0x50.
  EXPECT_EQ(FormatMac({0x52, 0x54, 0x00, 0x12, 0x34, 0x56}, MacFormat::Eui64), "52:54:00:ff:fe:12:34:56");
}

TEST(MacFormats, WritesAnEui64InTheSameNotations) {
  // The bytes in the middle are 01 02 and not ff fe, so this identifier can be written in these
  // notations but belongs to no MAC address. The modified forms turn 08 into 0a.
  const Eui64Address eui{0x08, 0x00, 0x2b, 0x01, 0x02, 0x03, 0x04, 0x05};
  const struct {
    MacFormat format;
    const char *text;
  } cases[] = {
      {MacFormat::Colon, "08:00:2b:01:02:03:04:05"},  {MacFormat::DashUpper, "08-00-2B-01-02-03-04-05"},
      {MacFormat::Bare, "08002b0102030405"},          {MacFormat::Cisco, "0800.2b01.0203.0405"},
      {MacFormat::Eui64, "08:00:2b:01:02:03:04:05"},  {MacFormat::ModifiedEui64, "0a00:2b01:0203:0405"},
      {MacFormat::LinkLocal, "fe80::a00:2b01:203:405"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatEui64(eui, c.format), c.text) << MacFormatName(c.format);
  // Zero groups are shortened as RFC 5952 says.
  EXPECT_EQ(FormatEui64({0x02, 0, 0, 0, 0, 0, 0, 1}, MacFormat::LinkLocal), "fe80::1");
  // Drops the ff fe in the middle and leaves the first byte as it is, with no bit inverted.
  EXPECT_EQ(MacFromEui64({0x00, 0x0c, 0x29, 0xff, 0xfe, 0x0c, 0x47, 0xd5}), vmware);
  EXPECT_EQ(MacFromEui64(eui), std::nullopt);
}

TEST(MacFormats, ReverseReadsInterfaceIdentifiersAndIpv6Addresses) {
  // Case, a zone, a prefix length, blanks around the text and a missing leading zero make no
  // difference to the address read.
  const char *const readable[] = {
      "fe80::20c:29ff:fe0c:47d5",
      "FE80::20C:29FF:FE0C:47D5",
      "fe80::20c:29ff:fe0c:47d5%enp3s0",
      "fe80::20c:29ff:fe0c:47d5/64",
      "fe80:0:0:0:20c:29ff:fe0c:47d5",
      "2001:db8:10:20:20c:29ff:fe0c:47d5", // a global address formed the same way
      "020c:29ff:fe0c:47d5",
      "20c:29ff:fe0c:47d5",
      " 020c:29ff:fe0c:47d5\n",
  };
  for (const char *text : readable) {
    // Zeroed for each text, so that a result left by the one before cannot pass the comparison.
    MacAddress address{};
    EXPECT_EQ(MacFromInterfaceIdentifier(text, address), ReverseResult::Address) << text;
    EXPECT_EQ(address, vmware) << text;
  }
  MacAddress address{};
  // A valid IPv6 address whose identifier 0:0:0:1 lacks ff fe in the middle, which is a different
  // answer from text that cannot be read at all.
  EXPECT_EQ(MacFromInterfaceIdentifier("fe80::1", address), ReverseResult::NotFromMacAddress);
  // The identifier is 0000:5efe:0001:0002, so its fourth and fifth bytes are fe 00 and not ff fe.
  EXPECT_EQ(MacFromInterfaceIdentifier("2001:db8::5efe:1:2", address), ReverseResult::NotFromMacAddress);
  EXPECT_EQ(MacFromInterfaceIdentifier("08:00:2b:01:02:03:04:05", address), ReverseResult::NotFromMacAddress);
  // An EUI-64 in its own forms is taken as it is, the bit not inverted.
  for (const char *text : {"00:0c:29:ff:fe:0c:47:d5", "000c.29ff.fe0c.47d5", "000c-29ff-fe0c-47d5", "000c29fffe0c47d5"}) {
    EXPECT_EQ(MacFromInterfaceIdentifier(text, address), ReverseResult::Address) << text;
    EXPECT_EQ(address, vmware) << text;
  }
  // A plain MAC address is refused too: six pairs are no interface identifier. The others fail on
  // an empty or non-numeric prefix length, three groups, a group of five digits, a third colon or
  // an IPv4 address.
  for (const char *text : {"", "00:0c:29:0c:47:d5", "fe80::20c:29ff:fe0c:47d5/", "fe80::20c:29ff:fe0c:47d5/x",
                           "020c:29ff:fe0c", "0020c:29ff:fe0c:47d5", "fe80:::1", "10.0.0.1"})
    EXPECT_EQ(MacFromInterfaceIdentifier(text, address), ReverseResult::NotAnInterfaceIdentifier) << text;
  // Every address comes back from its link-local address and its identifier.
  for (const MacAddress &mac : {vmware, MacAddress{0x02, 0, 0, 0, 0, 0}, MacAddress{0xfe, 0xff, 0xff, 0, 1, 2}})
    for (const MacFormat format : {MacFormat::LinkLocal, MacFormat::ModifiedEui64, MacFormat::Eui64}) {
      MacAddress back{};
      // Covers shortened zero groups, as in fe80::ff:fe00:0, and an address whose own ff bytes run
      // into the inserted ones, as in fcff:ffff:fe00:0102.
      ASSERT_EQ(MacFromInterfaceIdentifier(FormatMac(mac, format), back), ReverseResult::Address);
      EXPECT_EQ(back, mac);
    }
}

} // namespace
