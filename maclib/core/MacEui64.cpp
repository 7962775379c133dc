// EUI-64 and IPv6 interface identifiers.
#include "MacEui64.h"

#include "MacChars_p.h"
#include "MacGrammar_p.h"
#include "MacLenientReading.h"

#include <arpa/inet.h>
#include <optional>
#include <string>

namespace mac {

namespace {

// Four groups of one to four digits split by ":", nothing else.
std::optional<Eui64Address> ReadIdentifierGroups(std::string_view aText) {
  Eui64Address identifier{};
  std::size_t pos = 0;
  for (std::size_t group = 0; group < 4; ++group) {
    if (group > 0) {
      if (pos >= aText.size() || aText[pos] != ':')
        return std::nullopt;
      ++pos;
    }
    unsigned value = 0;
    std::size_t digits = 0;
    // Up to five digits are taken so that a group that is too long shows up as a count of five and
    // is refused below, instead of being cut after four.
    for (; pos < aText.size() && digits < 5; ++pos, ++digits) {
      const int digit = chars::HexValue(aText[pos]);
      if (digit < 0)
        break;
      value = value << 4 | static_cast<unsigned>(digit);
    }
    // An empty group fails here too, so text with "::" is left to the IPv6 reader.
    if (digits == 0 || digits > 4)
      return std::nullopt;
    // The high byte goes first: "20c" is 0x020c and gives 02 0c.
    identifier[2 * group] = static_cast<std::uint8_t>(value >> 8);
    identifier[2 * group + 1] = static_cast<std::uint8_t>(value);
  }
  if (pos != aText.size())
    return std::nullopt;
  return identifier;
}

// The last 64 bits of an IPv6 address in text, read by the system's own
// parser, after a zone (%eth0) and a prefix length (/64) are cut off.
std::optional<Eui64Address> ReadIpv6Identifier(std::string_view aText) {
  if (const auto cut = aText.find_first_of("%/"); cut != std::string_view::npos) {
    // The slash is looked for from the cut on, so "%eth0/64" has its length checked as "/64" does;
    // a bare "/" is refused.
    const std::string_view rest = aText.substr(cut);
    // A prefix length is digits only; a zone is whatever names an interface.
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos &&
        (slash + 1 == rest.size() || rest.find_first_not_of("0123456789", slash + 1) != std::string_view::npos))
      return std::nullopt;
    aText = aText.substr(0, cut);
  }
  if (aText.empty() || aText.size() > 45) // INET6_ADDRSTRLEN - 1
    return std::nullopt;
  // inet_pton needs a terminating zero, which a string_view does not promise.
  const std::string text(aText);
  Ipv6Address address{};
  if (inet_pton(AF_INET6, text.c_str(), address.data()) != 1)
    return std::nullopt;
  Eui64Address identifier;
  for (std::size_t i = 0; i < 8; ++i)
    identifier[i] = address[8 + i];
  return identifier;
}

} // namespace

Eui64Address MacToEui64(const MacAddress &aAddress) {
  return {aAddress[0], aAddress[1], aAddress[2], 0xff, 0xfe, aAddress[3], aAddress[4], aAddress[5]};
}

Eui64Address MacToModifiedEui64(const MacAddress &aAddress) {
  Eui64Address identifier = MacToEui64(aAddress);
  // Inverting is its own undoing: MacFromInterfaceIdentifier applies the same XOR to get the first
  // byte back (00 to 02 to 00).
  identifier[0] ^= 0x02;
  return identifier;
}

Eui64Address Eui64WithBit7Set(const Eui64Address &aEui64) {
  Eui64Address identifier = aEui64;
  // Unlike the XOR above, this cannot be undone: 00 and 02 both give 02.
  identifier[0] |= 0x02;
  return identifier;
}

Eui64Address MacToEui64WithBit7Set(const MacAddress &aAddress) { return Eui64WithBit7Set(MacToEui64(aAddress)); }

Ipv6Address MacToLinkLocal(const MacAddress &aAddress) {
  // The bytes not named here start as zero, so bytes 2 to 7 complete the fe80::/64 prefix.
  Ipv6Address address{0xfe, 0x80};
  const Eui64Address identifier = MacToModifiedEui64(aAddress);
  for (std::size_t i = 0; i < 8; ++i)
    address[8 + i] = identifier[i];
  return address;
}

std::optional<MacAddress> MacFromEui64(const Eui64Address &aEui64) {
  if (aEui64[3] != 0xff || aEui64[4] != 0xfe)
    return std::nullopt;
  return MacAddress{aEui64[0], aEui64[1], aEui64[2], aEui64[5], aEui64[6], aEui64[7]};
}

ReverseResult MacFromInterfaceIdentifier(std::string_view aText, MacAddress &aAddress) {
  const std::string_view text = TrimAddressText(aText);
  // The 8-byte forms are tried first because their first byte is taken unchanged. Once one
  // matches, the answer is final, even without ff fe in the middle.
  if (const auto eui = grammar::ReadIdentifier(text, grammar::Eui64Forms)) {
    Eui64Address bytes;
    std::copy(eui->bytes.begin(), eui->bytes.end(), bytes.begin());
    const auto address = MacFromEui64(bytes);
    if (!address)
      return ReverseResult::NotFromMacAddress;
    aAddress = *address;
    return ReverseResult::Address;
  }
  // Four groups without "::" are no whole IPv6 address, so they are read here before inet_pton is
  // asked.
  std::optional<Eui64Address> identifier = ReadIdentifierGroups(text);
  if (!identifier)
    identifier = ReadIpv6Identifier(text);
  if (!identifier)
    return ReverseResult::NotAnInterfaceIdentifier;
  const Eui64Address &id = *identifier;
  if (id[3] != 0xff || id[4] != 0xfe)
    return ReverseResult::NotFromMacAddress;
  // 020c:29ff:fe0c:47d5 gives 00:0c:29:0c:47:d5. aAddress is written only on success; the other
  // results leave it as it was.
  aAddress = {static_cast<std::uint8_t>(id[0] ^ 0x02), id[1], id[2], id[5], id[6], id[7]};
  return ReverseResult::Address;
}

} // namespace mac
