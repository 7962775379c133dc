// A large text that writes addresses in every notation a log may use, and a
// search of a pseudonymised copy for any of them. The search is written
// apart from the library's reading (no finder, no grammar): it lists every
// notation of every address as lower-case text and looks for those texts
// between bytes that are no hexadecimal digits. Standard C++ only, for the
// fuzzer too.
#pragma once

#include "MacAddress.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace leakcheck {

inline std::string Hex(std::uint64_t aValue, int aDigits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", aDigits, static_cast<unsigned long long>(aValue));
  return text;
}

inline std::string Upper(std::string aText) {
  for (char &c : aText)
    if (c >= 'a' && c <= 'f')
      c = static_cast<char>(c - 'a' + 'A');
  return aText;
}

inline std::string Groups(const mac::MacAddress &aAddress, const char *aSeparator, bool aShort = false) {
  std::string text;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0)
      text += aSeparator;
    text += aShort ? Hex(aAddress[i], 1) : Hex(aAddress[i], 2);
  }
  return text;
}

inline std::uint64_t Number(const mac::MacAddress &aAddress) {
  std::uint64_t value = 0;
  for (const std::uint8_t byte : aAddress)
    value = value << 8 | byte;
  return value;
}

inline std::string Bare(const mac::MacAddress &aAddress) { return Hex(Number(aAddress), 12); }

// The four groups of the interface identifier formed from aAddress, as
// RFC 5952 writes them (no leading zeros) or as macfmt's modified-eui64.
inline std::string InterfaceIdentifier(const mac::MacAddress &aAddress, bool aPadded = false) {
  const unsigned g0 = unsigned(aAddress[0] ^ 0x02) << 8 | aAddress[1], g1 = unsigned(aAddress[2]) << 8 | 0xff,
                 g2 = 0xfe00u | aAddress[3], g3 = unsigned(aAddress[4]) << 8 | aAddress[5];
  char text[24];
  std::snprintf(text, sizeof text, aPadded ? "%04x:%04x:%04x:%04x" : "%x:%x:%x:%x", g0, g1, g2, g3);
  return text;
}

// Every notation of aAddress that a pseudonymised text must not hold.
inline std::vector<std::string> Notations(const mac::MacAddress &aAddress) {
  const std::string bare = Bare(aAddress);
  return {Groups(aAddress, ":"),
          Groups(aAddress, "-"),
          Groups(aAddress, ":", true),
          Groups(aAddress, " "),
          bare,
          bare.substr(0, 4) + "." + bare.substr(4, 4) + "." + bare.substr(8),
          bare.substr(0, 4) + "-" + bare.substr(4, 4) + "-" + bare.substr(8),
          bare.substr(0, 4) + ":" + bare.substr(4, 4) + ":" + bare.substr(8),
          bare.substr(0, 6) + "-" + bare.substr(6),
          bare.substr(0, 6) + ":" + bare.substr(6),
          bare.substr(0, 6) + "fffe" + bare.substr(6), // EUI-64 without separators
          bare.substr(0, 4) + "." + bare.substr(4, 2) + "ff.fe" + bare.substr(6, 2) + "." + bare.substr(8),
          Groups(aAddress, ":").substr(0, 8) + ":ff:fe" + Groups(aAddress, ":").substr(8),
          InterfaceIdentifier(aAddress),
          InterfaceIdentifier(aAddress, true)};
}

// Addresses that stay as they are: broadcast, all zeros, reserved groups.
inline bool KeptAsItIs(const mac::MacAddress &aAddress) {
  const std::uint64_t n = Number(aAddress);
  return n == 0 || n == 0xffffffffffff || (n >> 4) == 0x0180c200000 || (n >> 23) == (0x01005e000000 >> 23) ||
         (n >> 32) == 0x3333;
}

struct Generated {
  std::string text;
  std::vector<mac::MacAddress> addresses;  // every address it shows (to be replaced)
  std::vector<mac::MacAddress> keptAsItIs; // shown, to stay
};

// Lines of every notation; each address is recognisable somewhere in the
// text (written as the finder takes it, in a DHCP client id or a SLAAC
// address), often after its other notations, so that those come before its
// first sighting. aLongStretch adds a line of more than 1 MiB.
inline Generated Generate(std::uint64_t aSeed, std::size_t aAddresses, bool aLongStretch) {
  std::mt19937_64 random(aSeed);
  Generated g;
  const auto address = [&] {
    mac::MacAddress a;
    const std::uint64_t v = random();
    for (std::size_t i = 0; i < 6; ++i)
      a[i] = static_cast<std::uint8_t>(v >> (8 * i));
    a[0] = static_cast<std::uint8_t>((a[0] & 0xfc) | 0x10 | (v >> 50 & 0x02)); // unicast, never 00 first
    if (a[1] == 0)
      a[1] = 1;
    g.addresses.push_back(a);
    return a;
  };
  std::string &t = g.text;
  for (std::size_t i = 0; i < aAddresses; ++i) {
    const mac::MacAddress a = address();
    const std::string bare = Bare(a), colon = Groups(a, ":");
    const std::string followers[] = {".", "-", ",", ")", "]", "%eth0", "/64", ":", " "};
    switch (i % 8) {
    case 0: // notations first, the sighting after them
      t += "Login OK: [" + bare + "] (from client x port 1 cli " + Upper(Groups(a, "-")) + ")\n";
      t += "bridge id 8000" + bare + " root 8000." + Upper(bare) + " port 0x8001\n";
      t += "HP " + bare.substr(0, 6) + "-" + bare.substr(6) + "      " + Groups(a, " ") + "  1\n";
      t += "Serial Number.......... " + Upper(bare) + "\n";
      t += "Port id: " + bare + ":P1  chassis " + bare.substr(0, 4) + ":" + bare.substr(4, 4) + ":" + bare.substr(8) + "\n";
      t += "dev " + bare.substr(0, 4) + "-" + bare.substr(4, 4) + "-" + Upper(bare.substr(8)) + " up\n";
      t += "arp " + colon + " at eth0\n";
      break;
    case 1: // the sighting first
      t += "lladdr " + Upper(colon) + " REACHABLE, bsd " + Groups(a, ":", true) + "\n";
      t += "eui64 " + colon.substr(0, 8) + ":ff:fe" + colon.substr(8) + " and " + Upper(bare.substr(0, 6)) + "FFFE" +
           Upper(bare.substr(6)) + " and " + bare.substr(0, 4) + "." + bare.substr(4, 2) + "ff.fe" + bare.substr(6, 2) +
           "." + bare.substr(8) + "\n";
      t += "iid " + InterfaceIdentifier(a) + " seen, modified-eui64 " + InterfaceIdentifier(a, true) + "\n";
      break;
    case 2: // a DHCP client id is a sighting, also beside another address
      t += "dhcp mac-address=" + Groups(address(), ":") + " client-id=1:" + colon + " host=x\n";
      t += "leases " + bare + " " + bare.substr(0, 6) + ":" + bare.substr(6) + "\n";
      break;
    case 3:
      t += "DHCPREQUEST client-id 01:" + Upper(colon) + " via eth1\n";
      t += "ident " + bare.substr(0, 4) + "." + bare.substr(4, 4) + "." + bare.substr(8) + ", spaced " + Upper(Groups(a, " ")) + "\n";
      break;
    case 4:
      t += "option client-identifier 01" + bare + ";\n";
      t += "then " + Groups(a, "-") + "\n";
      break;
    case 5: { // a SLAAC address, whatever follows it
      const std::string follower = followers[random() % std::size(followers)];
      t += "reply from fe80::" + InterfaceIdentifier(a) + follower + " ok\n";
      t += "[2001:db8:1:2:" + Upper(InterfaceIdentifier(a)) + "]:443 and " + bare + "\n";
      break;
    }
    case 6: { // the local bit's twin
      mac::MacAddress twin = a;
      twin[0] ^= 0x02;
      g.addresses.push_back(twin);
      t += "pair " + colon + " and " + Groups(twin, ":") + " as " + Bare(twin) + "\n";
      break;
    }
    default: // labelled
      t += "First MAC Address       : " + Upper(bare) + "\n";
      t += "  Device ID : " + Groups(a, " ") + "\n";
      t += "Last Source Address:Vlan   : " + bare.substr(0, 4) + "." + bare.substr(4, 4) + "." + bare.substr(8) + ":10\n";
      break;
    }
  }
  const mac::MacAddress kept[] = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, {0, 0, 0, 0, 0, 0},
                                  {0x01, 0x80, 0xc2, 0, 0, 0x0e},       {0x01, 0x00, 0x5e, 0x7f, 0x00, 0x01},
                                  {0x33, 0x33, 0xff, 0x12, 0x34, 0x56}};
  for (const mac::MacAddress &k : kept) {
    g.keptAsItIs.push_back(k);
    t += "link/ether " + Groups(g.addresses.front(), ":") + " brd " + Groups(k, ":") + "\n";
  }
  if (aLongStretch) {
    // More than 1 MiB without a line break: addresses split by single blanks.
    std::string stretch;
    while (stretch.size() < (std::size_t{3} << 19)) {
      const mac::MacAddress a = address();
      stretch += Groups(a, random() % 2 ? ":" : "-") + (random() % 5 == 0 ? " " + Bare(a) : "") + " ";
    }
    t += stretch + "end\n";
  }
  return g;
}

// The addresses of the project's corpus (tests/data/corpus): its text and
// the expected addresses, one line of them for each of its lines.
inline Generated FromCorpus(std::string aCorpus, const std::string &aExpected) {
  Generated g;
  g.text = std::move(aCorpus);
  for (std::size_t pos = 0; pos + 17 <= aExpected.size();) {
    const std::size_t end = aExpected.find_first_of(" \n", pos);
    const std::string word = aExpected.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? aExpected.size() : end + 1;
    if (word.size() != 17)
      continue;
    mac::MacAddress a;
    for (std::size_t i = 0; i < 6; ++i)
      a[i] = static_cast<std::uint8_t>(std::stoul(word.substr(3 * i, 2), nullptr, 16));
    (KeptAsItIs(a) ? g.keptAsItIs : g.addresses).push_back(a);
  }
  return g;
}

inline bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The notations of aAddresses that aText holds between bytes that are no
// hexadecimal digits (twelve bare digits also at either end of a longer
// run of digits), but not a mask (after "/" or "mask").
inline std::vector<std::string> Leaks(const std::string &aText, const std::vector<mac::MacAddress> &aAddresses) {
  std::vector<std::string> texts;
  for (const mac::MacAddress &a : aAddresses)
    for (std::string &n : Notations(a))
      texts.push_back(std::move(n));
  std::unordered_set<std::string_view> notations;
  std::unordered_set<std::size_t> lengths;
  for (const std::string &n : texts) {
    notations.insert(n);
    lengths.insert(n.size());
  }
  std::string text = aText;
  for (char &c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  std::vector<std::string> leaks;
  const auto masked = [&](std::size_t aAt) {
    return (aAt > 0 && text[aAt - 1] == '/') || text.substr(aAt > 8 ? aAt - 8 : 0, aAt > 8 ? 8 : aAt).find("mask") != std::string::npos;
  };
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsHexDigit(text[i]))
      continue;
    const bool startsRun = i == 0 || !IsHexDigit(text[i - 1]);
    for (const std::size_t length : lengths) {
      if (i + length > n)
        continue;
      const bool endsRun = i + length == n || !IsHexDigit(text[i + length]);
      if (!(startsRun && endsRun) && !(length == 12 && (startsRun || endsRun)))
        continue;
      const std::string_view piece = std::string_view(text).substr(i, length);
      if (notations.count(piece) && !masked(i))
        leaks.push_back(std::string(piece) + " in \"" + text.substr(i > 40 ? i - 40 : 0, 100) + "\"");
    }
  }
  return leaks;
}

} // namespace leakcheck
