// Finding MAC addresses in the lines of common tools and files.
#include "MacExtract.h"

#include "MacVectorPathTest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace mac;

namespace {

// The texts of the addresses found in aLine.
std::vector<MacMatch> FindAll(std::string_view aText) {
  std::vector<MacMatch> matches;
  MacAddressFinder finder(aText);
  // Each call goes on after the match before it, and an empty result ends the loop, so the matches
  // stand in the order in which the finder returns them.
  while (auto match = finder.Next())
    matches.push_back(*match);
  return matches;
}

// Cuts each text out of the line by the match's offset and length, so comparing texts checks both
// at once. The decoded bytes are not compared here; the tests for SLAAC addresses, for offsets and
// for the long text look at those.
std::vector<std::string> Found(std::string_view aLine) {
  std::vector<std::string> texts;
  for (const MacMatch &match : FindAll(aLine))
    texts.emplace_back(aLine.substr(match.offset, match.length));
  return texts;
}

using Texts = std::vector<std::string>;

// Every case on the finder's vector paths (sixteen bytes at a time) and on
// its plain paths (byte by byte).
class MacExtractPaths : public MacVectorPathTest {};
// A TEST_P body runs once per parameter of an instantiated suite, so a suite without this line
// would run none of its cases.
INSTANTIATE_MAC_VECTOR_PATH_TEST(MacExtractPaths);

// Groups are counted over the whole run: the client ids 01:00:1a:2b:3c:4d:5e and
// 1:0:1a:2b:3c:4d:5e have seven and give nothing, not their last six. The firewall's MAC= field
// has fourteen, which are six for the destination, six for the source and two (08:00) for the
// EtherType, hence two addresses from one run.
TEST_P(MacExtractPaths, FindsAddressesInTheLinesOfCommonSources) {
  const struct {
    const char *source;
    const char *line;
    // Spelled as in the line and in the order of the line; an empty list means that nothing may be
    // found.
    Texts found;
  } cases[] = {
      {"ip link", "    link/ether 52:54:00:3a:7b:c1 brd ff:ff:ff:ff:ff:ff", {"52:54:00:3a:7b:c1", "ff:ff:ff:ff:ff:ff"}},
      {"ip link", "2: enp3s0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500 qdisc fq_codel state UP", {}},
      {"ip neigh", "192.168.10.1 dev enp3s0 lladdr 00:1a:2b:3c:4d:5e REACHABLE", {"00:1a:2b:3c:4d:5e"}},
      {"ip neigh", "fe80::21a:2bff:fe3c:4d5e dev enp3s0 lladdr 00:1a:2b:3c:4d:5e router STALE", {"00:1a:2b:3c:4d:5e"}},
      {"ip neigh", "192.168.10.7 dev enp3s0 FAILED", {}},
      {"arp -a (Linux)", "gateway.lan (192.168.10.1) at 00:1a:2b:3c:4d:5e [ether] on enp3s0", {"00:1a:2b:3c:4d:5e"}},
      {"arp -a (Linux)", "? (192.168.10.9) at <incomplete> on enp3s0", {}},
      {"arp -a (Windows)", "  192.168.10.1          00-1a-2b-3c-4d-5e     dynamic", {"00-1a-2b-3c-4d-5e"}},
      {"arp -a (Windows)", "Interface: 192.168.10.23 --- 0xb", {}},
      {"arp -a (BSD)", "? (10.0.0.1) at 0:c:29:a:b:c on em0 expires in 1189 seconds [ethernet]", {"0:c:29:a:b:c"}},
      {"switch table", "  20    0a1b.2c3d.4e5f    DYNAMIC     Gi1/0/14", {"0a1b.2c3d.4e5f"}},
      {"switch table", "All   0180.c200.0000    STATIC      CPU", {"0180.c200.0000"}},
      {"dhcpd.leases", "  hardware ethernet 00:1a:2b:3c:4d:5e;", {"00:1a:2b:3c:4d:5e"}},
      {"dhcpd.leases", "  uid \"\\001\\000\\032+<M^\";", {}},
      {"dnsmasq.leases", "1765900000 00:1a:2b:3c:4d:5e 192.168.10.50 laptop 01:00:1a:2b:3c:4d:5e",
       {"00:1a:2b:3c:4d:5e"}},
      {"dhclient.leases", "  option dhcp-client-identifier 1:0:1a:2b:3c:4d:5e;", {}},
      {"syslog",
       "Dec 16 08:58:22 gw dhcpd[812]: DHCPACK on 192.168.10.50 to 00:1a:2b:3c:4d:5e (laptop) via enp3s0",
       {"00:1a:2b:3c:4d:5e"}},
      {"syslog", "2026-12-16T08:58:22.123456+01:00 gw kernel: [12345.678901] e1000e: enp3s0 NIC Link is Up", {}},
      {"syslog",
       "Dec 16 08:58:23 gw kernel: DROP IN=enp3s0 OUT= MAC=ff:ff:ff:ff:ff:ff:00:1a:2b:3c:4d:5e:08:00 SRC=10.0.0.5",
       {"ff:ff:ff:ff:ff:ff", "00:1a:2b:3c:4d:5e"}},
      {"syslog", "Dec 16 09:00:01 gw hostapd: wlan0: STA 66:1a:2b:3c:4d:5e IEEE 802.11: associated",
       {"66:1a:2b:3c:4d:5e"}},
      {"sentence", "The laptop (00:1a:2b:3c:4d:5e). Also 00:1a:2b:3c:4d:5f: blocked.",
       {"00:1a:2b:3c:4d:5e", "00:1a:2b:3c:4d:5f"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Found(c.line), c.found) << c.source << ": " << c.line;
}

// Most lines are one step away from a form that is found elsewhere in these tests.
// 0a1b.2c3d.4e5f:6a fails because 6a is no decimal VLAN, and :12345 is too large for one, while
// LabelledAddressesAndMasks takes :10, :100 and :4094.
TEST_P(MacExtractPaths, NoMatchesInsideLongerRunsOrOtherNumbers) {
  const char *const lines[] = {
      "00:1a:2b:3c:4d:5e:6f",                     // seven groups
      "1:00:1a:2b:3c:4d:5e",                      // a client id
      "x00:1a:2b:3c:4d:5e",                       // a letter in front
      "00:1a:2b:3c:4d:5ex",                       // a letter after it
      "_00:1a:2b:3c:4d:5e",                       // an underscore in front
      "fe80::a:b:c:d:e:f",                        // an IPv6 address
      "2001:db8:1:2:3:4:5:6",                     // eight groups
      "::ffff:1:2:3:4:5",                         // leading colons
      "1:2:3:4:5:6:10.0.0.1",                     // IPv6 with IPv4 inside
      "123e4567-e89b-12d3-a456-426614174000",     // a UUID
      "08:58:22 2026-12-16 08:58:22.123",         // times and dates
      "0a1b2c3d4e5f",                             // bare digits
      "0a 1b 2c 3d 4e 5f",                        // spaced groups
      "0a1b.2c3d.4e5f.6a7b",                      // four dotted groups
      "10.0.0.1.2.3",                             // dotted numbers
      "0a1b.2c3d.4e5f:6a",                        // dotted and colon, no VLAN after it
      "0a1b.2c3d.4e5f:12345",                     // no VLAN either
      "0a1b:2c3d:4e5f:6a7b",                      // four groups of four
      "Serial Number.......... 18E8292278F5",     // twelve digits after a label that names no address
      "MAC Address: 18E8292278F5A",               // thirteen after one that does
      "Chassis Id: 18E8292278F5-1",               // running on
      "Device ID : 5c 0e 8b 11 11 11 22",         // seven spaced groups: a dump
      "| 1234|000000001234|",                     // a counter in a table
      "| 1234|deadbeefcafe|",                     // a word in a table
  };
  // Comparing with an empty list, and not just asking whether it is empty, prints the wrongly
  // found texts when a line fails.
  for (const char *line : lines)
    EXPECT_EQ(Found(line), Texts{}) << line;
}

// Twelve digits and spaced groups after a label that names an address, a
// table's cell, port security's address and VLAN, the colon form of three
// groups of four; masks are no addresses.
TEST_P(MacExtractPaths, LabelledAddressesAndMasks) {
  // The match ends before what follows the address: 0011.2233.4455:10 gives 14 characters without
  // the VLAN, and aabbccddeeff:P1 gives 12 without the port. A slash alone makes no mask, since
  // the address in eth0/00:0c:29:0c:47:d5 is found. The table cell C4836F193CC0 mixes digits and
  // letters, unlike the all-digit counter and the all-letter word refused above.
  const struct {
    const char *line;
    Texts found;
  } cases[] = {
      {"First MAC Address       : 8C5973AE89B0", {"8C5973AE89B0"}},
      {"Chassis Id: 9C7A03A10D60", {"9C7A03A10D60"}},
      {"  Port id: aabbccddeeff:P1", {"aabbccddeeff"}},
      {"Base MAC Address........ 001122AABBCC", {"001122AABBCC"}},
      {"bssid=0011223344ff signal=-40", {"0011223344ff"}},
      {"System-MAC | 0011223344ff", {"0011223344ff"}},
      {"Device ID : 5c 0e 8b 11 11 11", {"5c 0e 8b 11 11 11"}},
      {"Chassis Id   : 54 80 28 aa bb cd", {"54 80 28 aa bb cd"}},
      {"hwaddr 0011.2233.4455 hw_addr: a0b1c2d3e4f5", {"0011.2233.4455", "a0b1c2d3e4f5"}},
      {"| ENA|8000|C4836F193CC0|", {"C4836F193CC0"}},
      {"Last Source Address:Vlan   : 0011.2233.4455:10", {"0011.2233.4455"}},
      {"secure 0011.2233.4455:100 and 0011.2233.4456:4094", {"0011.2233.4455", "0011.2233.4456"}},
      {"vendor id 0090:96af:cc39 seen", {"0090:96af:cc39"}},
      {"dl_src=00:0c:29:0c:47:d5/ff:ff:ff:00:00:00,actions=drop", {"00:0c:29:0c:47:d5"}},
      {"mac 00:0c:29:0c:47:d5 mask ff:ff:ff:00:00:00 netmask=ff-ff-ff-00-00-00", {"00:0c:29:0c:47:d5"}},
      {"eth0/00:0c:29:0c:47:d5", {"00:0c:29:0c:47:d5"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Found(c.line), c.found) << c.line;
}

// The whole word has to be judged, not just the character beside the separator. In
// mac:00:11:22:33:44:55 the "ac" before the colon would pass for a hex group and make seven; the
// "m" turns the word into text. Likewise the "e" of -eth0 is a hex digit, but the word is not hex,
// so the address before it stands.
TEST_P(MacExtractPaths, WordsThatAreNotHexAreTextBeforeOrAfter) {
  const struct {
    const char *line;
    Texts found;
  } cases[] = {
      {"src:00:11:22:33:44:55 dst:aa:bb:cc:dd:ee:ff", {"00:11:22:33:44:55", "aa:bb:cc:dd:ee:ff"}},
      {"mac:00:11:22:33:44:55", {"00:11:22:33:44:55"}},
      {"ID:00:11:22:33:44:55", {"00:11:22:33:44:55"}},
      {"mac-00-11-22-33-44-55", {"00-11-22-33-44-55"}},
      {"hwaddr:3c:22:fb:01:02:03,", {"3c:22:fb:01:02:03"}},
      {"00:11:22:33:44:55-eth0", {"00:11:22:33:44:55"}},
      {"00:11:22:33:44:55->66:77:88:99:aa:bb", {"00:11:22:33:44:55", "66:77:88:99:aa:bb"}},
      {"dead:00:11:22:33:44:55", {}}, // a hex word is a group: seven groups
  };
  for (const auto &c : cases)
    EXPECT_EQ(Found(c.line), c.found) << c.line;
}

// A range is recognized by its change of separator: in 00:11:22:33:44:00-00:11:22:33:44:ff the
// dash parts two runs of six colon groups. Twelve groups joined by colons throughout are split
// only after MAC=, and that must be a word of its own, so XMAC= gives nothing.
TEST_P(MacExtractPaths, FormsRangesAndFirewallFields) {
  const struct {
    const char *line;
    Texts found;
  } cases[] = {
      {"port 7 001122-334455 learned", {"001122-334455"}},
      {"08002b:010203", {"08002b:010203"}},
      {"0800-2b01-0203 GE0/0/1", {"0800-2b01-0203"}},
      {"00:11:22:33:44:00-00:11:22:33:44:ff", {"00:11:22:33:44:00", "00:11:22:33:44:ff"}},
      {"0011.2233.4400-0011.2233.44ff", {"0011.2233.4400", "0011.2233.44ff"}},
      {"MAC=00:11:22:33:44:55:66:77:88:99:aa:bb", {"00:11:22:33:44:55", "66:77:88:99:aa:bb"}},
      {"MAC=00:11:22:33:44:55:66:77:88:99:aa:bb:86:dd", {"00:11:22:33:44:55", "66:77:88:99:aa:bb"}},
      {"MAC=00:11:22:33:44:55 SRC=1.2.3.4", {"00:11:22:33:44:55"}},
      {"XMAC=00:11:22:33:44:55:66:77:88:99:aa:bb:86:dd", {}},
      {"00:11:22:33:44:55:66:77:88:99:aa:bb:86:dd", {}}, // 14 groups without MAC=
      {"00:11:22:33:44:55:66:77:88:99:aa:bb", {}},       // 12 groups, no range
      {"00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee", {}},
      {"0800-2b01-0203-0405", {}},
      {"08002b:01020", {}},
      {"0800.2b01.020", {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Found(c.line), c.found) << c.line;
}

// 10:02:11:45:12:33 has the shape of an address, so only the date in front of it, in several
// notations, rules it out. "Dec  6" has two blanks because syslog pads days below ten.
TEST_P(MacExtractPaths, NoAddressesInIpv6UuidsVersionsOrTimeStamps) {
  const char *const lines[] = {
      "fd00::10:20:30:40:50:60",
      "2001:0db8:0000:0000:0000:ff00:0042:8329",
      "fe80::20c:29ff:fe0c:47d5%eth0",
      "550e8400-e29b-41d4-a716-446655440000",
      "version 1.2.3.4.5.6 build 10.20.30",
      "2026-12-16 10:02:11:45:12:33 gw up",
      "2026/12/16 10:02:11:45:12:33",
      "Dec 16 10:02:11:45:12:33 gw up",
      "Dec  6 10:02:11:45:12:33 gw up",
      "2026-12-16T10:02:11:45:12:33",
      "[16/Dec/2026:10:02:11:45:12:33 +0100]",
      "10:02:11.451233 IP 10.0.0.1 > 10.0.0.2",
      "sha1 3f786850e387550fdab836ed7e6dc881de23001b",
      "rx_packets: 123:456:789:12:34:56",
  };
  for (const char *line : lines)
    EXPECT_EQ(Found(line), Texts{}) << line;
  // Without a date right before it, a run of six two-digit groups is an address.
  EXPECT_EQ(Found("up 10:02:11:45:12:33"), Texts{"10:02:11:45:12:33"});
  // A date in front does not suffice to refuse the run: the last group, 3a, has a letter and
  // cannot belong to a time.
  EXPECT_EQ(Found("2026-12-16 10:02:11:45:12:3a"), Texts{"10:02:11:45:12:3a"});
}

// The interface identifier must have ff:fe in its middle. From 020c:29ff:fe0c:47d5 come the bytes
// 02 0c 29 ff fe 0c 47 d5; without ff fe, and with the 7th bit of the first byte inverted (02
// becomes 00), they are 00:0c:29:0c:47:d5. The other three IPv6 addresses in the text lack ff:fe
// and are passed over.
TEST_P(MacExtractPaths, SlaacAddressesGiveTheirMac) {
  const std::string text = "fe80::20c:29ff:fe0c:47d5%eth0 2001:db8::1 addr:2001:db8:1:2:021a:2bff:fe3c:4d5e/64 "
                           "fe80::1:2:3:4 fd00::10:20:30:40:50:60";
  MacAddressFinder finder(text, FindMode::SlaacAddresses);
  std::vector<std::string> found;
  std::vector<MacAddress> macs;
  while (const auto match = finder.Next()) {
    found.push_back(text.substr(match->offset, match->length));
    macs.push_back(match->address);
  }
  // The matches leave out the zone %eth0, the label addr: and the prefix length /64.
  EXPECT_EQ(found, (Texts{"fe80::20c:29ff:fe0c:47d5", "2001:db8:1:2:021a:2bff:fe3c:4d5e"}));
  EXPECT_EQ(macs, (std::vector<MacAddress>{{0x00, 0x0c, 0x29, 0x0c, 0x47, 0xd5}, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}));
}

TEST_P(MacExtractPaths, ReportsOffsetsAndValuesAroundAnyBytes) {
  // NUL bytes, invalid UTF-8 and multi-byte characters next to addresses.
  const std::string text = std::string("\xff\x00", 2) + "00:1a:2b:3c:4d:5e\xc3\xa9" + std::string(1, '\0') +
                           "\xe2\x80\x9c" "0a1b.2c3d.4e5f\xe2\x80\x9d";
  const std::vector<MacMatch> matches = FindAll(text);
  // ASSERT, because the next lines index the vector and must not run when a match is missing.
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0], (MacMatch{2, 17, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}));
  // Offsets count bytes, not characters: 2 bytes in front, 17 of the first address, 2 of the
  // accented letter, 1 NUL and 3 of the quotation mark make 25.
  EXPECT_EQ(matches[1], (MacMatch{25, 14, {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}}));
}

TEST_P(MacExtractPaths, FindsEveryAddressOfALongText) {
  // Addresses at every distance from the sixteen-byte steps of the search.
  std::string text;
  std::vector<std::size_t> offsets;
  for (int i = 0; i < 40; ++i) {
    // The gap grows from 0 to 18 blanks and starts again, so the addresses begin at 0, 18, 37, 57
    // and so on, at shifting places within a sixteen-byte step.
    text.append(static_cast<std::size_t>(i % 19), ' ');
    offsets.push_back(text.size());
    text += "02:00:00:00:00:";
    // The last group has a single digit, which makes each address 16 characters long and also
    // tests that short groups are read.
    text += "0123456789abcdef"[i % 16];
    // This one character must keep neighbours apart when no blanks follow: at i = 19 the gap is 0,
    // and only the newline written at i = 18 stands between the two addresses.
    text += i % 3 == 0 ? "\n" : ",";
  }
  const std::vector<MacMatch> matches = FindAll(text);
  ASSERT_EQ(matches.size(), offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_EQ(matches[i].offset, offsets[i]);
    // The last byte tells the addresses apart, so a skipped or doubled match shows up here: i = 17
    // wrote the digit 1, and 17 % 16 is 1.
    EXPECT_EQ(matches[i].address[5], i % 16);
  }
}

TEST_P(MacExtractPaths, BreaksAreWhereNoAddressCanSpan) {
  // The length 18 is given because the list holds a NUL, at which a plain C string would end,
  // leaving out the last three bytes. A failure prints the number, as some of these have no
  // visible form.
  for (const char c : std::string(" \t\n,;=/()[]<>\"'\x00\x80\xff", 18))
    EXPECT_TRUE(IsAddressBreak(c)) << int(c);
  // Letters beyond f and the underscore are no breaks either: next to an address they decide
  // whether it counts, so a text must not be cut there.
  for (const char c : std::string("09afAFgzGZ_:-."))
    EXPECT_FALSE(IsAddressBreak(c)) << c;
  EXPECT_EQ(FindLastAddressBreak("ab cd:ef"), 2u);
  // Never the "=" of "MAC=", nor a blank or "/" that a date may hold.
  EXPECT_EQ(FindLastAddressBreak("x MAC=00:11"), 1u);
  // The blanks at 5 and 8 belong to the date and are passed over, which leaves the comma at 1. A
  // cut at 8 would part the time from the date that marks it as a time.
  EXPECT_EQ(FindLastAddressBreak("x,Dec 16 10:02"), 1u);
  EXPECT_EQ(FindLastAddressBreak("x,2026/12/16 10:02"), 1u);
  // The blank at 7 follows no date, so it counts and wins over the "=" at 1.
  EXPECT_EQ(FindLastAddressBreak("a=00:11 b:22"), 7u);
  // A blank at the very end is not reported, although IsAddressBreak takes a blank for a break;
  // the caller has to handle npos here as for a text without breaks.
  EXPECT_EQ(FindLastAddressBreak("ab "), std::string_view::npos);
  EXPECT_EQ(FindFirstAddressBreak("abcd"), std::string_view::npos);
}

// Random text of address forms, near misses, labels and other bytes: both
// paths find the same addresses at the same places.
TEST(MacExtract, VectorAndPlainPathsFindTheSame) {
  const char *const pieces[] = {"00:1a:2b:3c:4d:5e", "00-1A-2B-3C-4D-5E", "001a.2b3c.4d5e", "001a2b3c4d5e",
                                "11:22:33:44:55",    "12:34:56:78:90:12", "fe80::21a:2bff:fe3c:4d5e",
                                "MAC=",              "hw ",               "ether ",
                                " ",                 ":",                 "-",
                                ".",                 "=",                 "|",
                                "_",                 "g",                 "0",
                                "ab",                "\n",               "\xc3\xa9",
                                "10:02:33",          "aa:bb:cc:dd:ee:ff:00"};
  // With a fixed seed, and with % in place of a library distribution, whose results differ between
  // implementations, each run builds the same texts.
  std::mt19937 random(20270105);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // From 0 to 59 pieces, so the empty text occurs too.
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i)
      text += pieces[random() % std::size(pieces)];
    // The choice of path outlasts the call, so it is set before each search.
    UseVectorPaths(true);
    const std::vector<MacMatch> vector = FindAll(text);
    UseVectorPaths(false);
    const std::vector<MacMatch> plain = FindAll(text);
    // Switched back before the comparison, since a failing ASSERT_EQ leaves the function at once
    // and would otherwise leave later tests on the plain paths.
    UseVectorPaths(true);
    ASSERT_EQ(vector, plain) << text;
  }
}

} // namespace
