// Keyed pseudonyms of MAC addresses.
#include "MacPseudonym.h"

#include "HmacSha256.h"
#include "Ipv6Text_p.h"
#include "MacChars_p.h"
#include "MacAddressMemo.h"
#include "MacExtract.h"
#include "MacKinds.h"
#include "MacPseudonymScan_p.h"
#include "MacPseudonymStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mac {

namespace {

constexpr int feistelRounds = 8;

std::uint64_t toNumber(const MacAddress &aAddress) {
  std::uint64_t value = 0;
  for (const std::uint8_t byte : aAddress)
    value = value << 8 | byte;
  return value;
}

MacAddress fromNumber(std::uint64_t aValue) {
  MacAddress address;
  for (int i = 5; i >= 0; --i, aValue >>= 8)
    address[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(aValue);
  return address;
}

// Addresses that name no device and stay as they are: the all-zero address
// and the group addresses that a protocol reserves (broadcast, bridge
// groups, IPv4 and IPv6 multicast, ...; see MacKinds).
bool keptAsItIs(const MacAddress &aAddress) {
  if (!IsMulticast(aAddress) && toNumber(aAddress) != 0)
    return false;
  return FindWellKnownAddress(aAddress).has_value();
}

// The keyed permutation of all 48 bits, walked on past the addresses kept as
// they are so that no other address lands on one of them.
class Permutation {
public:
  Permutation(const PseudonymKey &aKey, bool aKeepVendor) : FHmac(aKey.bytes), FKeepVendor(aKeepVendor) {}

  MacAddress operator()(const MacAddress &aAddress) const {
    if (keptAsItIs(aAddress))
      return aAddress;
    // Cycle walking: the permutation applied again while it gives a kept
    // address is a permutation of the other addresses.
    MacAddress result = Step(aAddress);
    while (keptAsItIs(result))
      result = Step(result);
    return result;
  }

private:
  // One pass of the permutation over every address.
  MacAddress Step(const MacAddress &aAddress) const {
    // The bits kept are the round function's tweak, so each OUI (or each
    // value of the group and local bits) has a permutation of its own.
    const int halfBits = FKeepVendor ? 12 : 23;
    const std::uint64_t value = toNumber(aAddress);
    const std::uint64_t free = FKeepVendor ? value & 0xffffff : (value >> 40 >> 2) << 40 | (value & 0xffffffffff);
    std::uint8_t tweak[3] = {};
    if (FKeepVendor)
      tweak[0] = aAddress[0], tweak[1] = aAddress[1], tweak[2] = aAddress[2];
    else
      tweak[0] = aAddress[0] & 0x03; // the group and the local bit
    const std::uint32_t mask = (std::uint32_t{1} << halfBits) - 1;
    std::uint32_t left = static_cast<std::uint32_t>(free >> halfBits) & mask;
    std::uint32_t right = static_cast<std::uint32_t>(free) & mask;
    for (int round = 0; round < feistelRounds; ++round) {
      const std::uint8_t message[10] = {'P',
                                        static_cast<std::uint8_t>(FKeepVendor),
                                        static_cast<std::uint8_t>(round),
                                        tweak[0],
                                        tweak[1],
                                        tweak[2],
                                        static_cast<std::uint8_t>(right >> 24),
                                        static_cast<std::uint8_t>(right >> 16),
                                        static_cast<std::uint8_t>(right >> 8),
                                        static_cast<std::uint8_t>(right)};
      const Sha256Digest mac = FHmac(message);
      const std::uint32_t f = (std::uint32_t{mac[0]} << 24 | std::uint32_t{mac[1]} << 16 |
                               std::uint32_t{mac[2]} << 8 | mac[3]) & mask;
      const std::uint32_t next = left ^ f;
      left = right;
      right = next;
    }
    const std::uint64_t mixed = std::uint64_t{left} << halfBits | right;
    if (FKeepVendor)
      return fromNumber((value & 0xffffff000000) | mixed);
    // Bits 40..45 of mixed become the first byte's six high bits; the group
    // bit is kept and the locally administered bit inverted: a universal
    // address gets a local pseudonym (never a vendor's address), and a
    // local one, whose 46 bits the local pseudonyms of universal addresses
    // already use up, a universal-looking one.
    const std::uint64_t first = (mixed >> 40) << 2 | ((aAddress[0] & 0x02) ^ 0x02) | (aAddress[0] & 0x01);
    return fromNumber(first << 40 | (mixed & 0xffffffffff));
  }

  HmacSha256 FHmac;
  bool FKeepVendor;
};

int hexValue(char c) { return chars::HexValue(c); }

// Upper case when aText has an upper-case letter A-F and no lower-case one.
bool writtenUpper(std::string_view aText) {
  bool upper = false;
  for (const char c : aText) {
    if (c >= 'a' && c <= 'f')
      return false;
    upper = upper || (c >= 'A' && c <= 'F');
  }
  return upper;
}

// An IPv6 address as RFC 5952 writes it: groups without leading zeros, the
// longest run of two or more zero groups (the first of equal ones) as "::".
// Writes at most 39 bytes to aOut and returns how many.
std::size_t writeIpv6(const std::uint8_t *aBytes, bool aUpper, char *aOut) {
  unsigned groups[8];
  for (int i = 0; i < 8; ++i)
    groups[i] = unsigned{aBytes[2 * i]} << 8 | aBytes[2 * i + 1];
  int bestStart = -1, bestLength = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && groups[j] == 0)
      ++j;
    if (j - i > bestLength)
      bestStart = i, bestLength = j - i;
    i = j == i ? i + 1 : j;
  }
  const char *const digits = aUpper ? chars::UpperDigits : chars::LowerDigits;
  std::size_t n = 0;
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      aOut[n++] = ':';
      aOut[n++] = ':';
      i += bestLength - 1;
      continue;
    }
    if (i > 0 && i != bestStart + bestLength)
      aOut[n++] = ':';
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = groups[i] >> shift & 0xf;
      if (digit != 0 || started || shift == 0) {
        aOut[n++] = digits[digit];
        started = true;
      }
    }
  }
  return n;
}

// The IPv6 address aWritten (formed from a MAC address) with the interface
// identifier of aPseudonym, appended to aOut.
void appendRewrittenIpv6(std::string_view aWritten, const MacAddress &aPseudonym, std::string &aOut) {
  std::uint8_t bytes[16];
  if (!ReadIpv6(aWritten, bytes)) {
    aOut.append(aWritten);
    return;
  }
  const std::uint8_t identifier[8] = {static_cast<std::uint8_t>(aPseudonym[0] ^ 0x02), aPseudonym[1], aPseudonym[2],
                                      0xff, 0xfe, aPseudonym[3], aPseudonym[4], aPseudonym[5]};
  std::memcpy(bytes + 8, identifier, sizeof identifier);
  char out[40];
  aOut.append(out, writeIpv6(bytes, writtenUpper(aWritten), out));
}

} // namespace

std::optional<PseudonymKey> ReadPseudonymKey(std::string_view aKeyFileText) {
  if (aKeyFileText.ends_with("\r\n"))
    aKeyFileText.remove_suffix(2);
  else if (aKeyFileText.ends_with('\n'))
    aKeyFileText.remove_suffix(1);
  PseudonymKey key;
  if (aKeyFileText.size() != 2 * key.bytes.size())
    return std::nullopt;
  for (std::size_t i = 0; i < key.bytes.size(); ++i) {
    const int high = hexValue(aKeyFileText[2 * i]), low = hexValue(aKeyFileText[2 * i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    key.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return key;
}

std::string WritePseudonymKey(const PseudonymKey &aKey) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : aKey.bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0f];
  }
  text += '\n';
  return text;
}

MacAddress Pseudonymise(const MacAddress &aAddress, const PseudonymKey &aKey, bool aKeepVendor) {
  return Permutation(aKey, aKeepVendor)(aAddress);
}

std::size_t WriteLikeNotation(std::string_view aWritten, const MacAddress &aNew, char *aOut) {
  const char *const digits = writtenUpper(aWritten) ? "0123456789ABCDEF" : "0123456789abcdef";
  if (aWritten.size() == 17) {
    // The common form, six groups of two: only the digits change.
    for (std::size_t i = 0; i < 6; ++i) {
      aOut[3 * i] = digits[aNew[i] >> 4];
      aOut[3 * i + 1] = digits[aNew[i] & 0x0f];
      if (i < 5)
        aOut[3 * i + 2] = aWritten[3 * i + 2];
    }
    return 17;
  }
  std::size_t total = 0, groups = 0;
  bool shortGroup = false;
  for (std::size_t i = 0; i < aWritten.size();) {
    std::size_t j = i;
    while (j < aWritten.size() && hexValue(aWritten[j]) >= 0)
      ++j;
    total += j - i;
    shortGroup = shortGroup || j - i == 1;
    ++groups;
    i = j + 1;
  }
  std::size_t n = 0;
  if (total == 12) {
    // Every digit in its place.
    std::size_t nibble = 0;
    for (const char c : aWritten) {
      if (hexValue(c) < 0) {
        aOut[n++] = c;
        continue;
      }
      const std::uint8_t byte = aNew[nibble / 2];
      aOut[n++] = digits[nibble % 2 == 0 ? byte >> 4 : byte & 0x0f];
      ++nibble;
    }
    return n;
  }
  // Six groups, some of one digit: each byte without its leading zero, the
  // separators as they were.
  std::size_t group = 0;
  for (std::size_t i = 0; i < aWritten.size() && group < 6;) {
    std::size_t j = i;
    while (j < aWritten.size() && hexValue(aWritten[j]) >= 0)
      ++j;
    const std::uint8_t byte = aNew[group++];
    if (byte >> 4 || !shortGroup)
      aOut[n++] = digits[byte >> 4];
    aOut[n++] = digits[byte & 0x0f];
    if (j < aWritten.size())
      aOut[n++] = aWritten[j];
    i = j + 1;
  }
  return n;
}

void AppendPseudonymPlace(std::string_view aWritten, scan::Notation aNotation, const MacAddress &aPseudonym,
                          std::string &aOut) {
  const char *const digits = writtenUpper(aWritten) ? chars::UpperDigits : chars::LowerDigits;
  switch (aNotation) {
  case scan::Notation::Digits: {
    char buffer[32];
    aOut.append(buffer, WriteLikeNotation(aWritten, aPseudonym, buffer));
    return;
  }
  case scan::Notation::Ipv6:
    appendRewrittenIpv6(aWritten, aPseudonym, aOut);
    return;
  case scan::Notation::Eui64Groups:
  case scan::Notation::ModifiedEui64: {
    // Every digit in its place; ff fe stay.
    const bool modified = aNotation == scan::Notation::ModifiedEui64;
    const std::uint8_t identifier[8] = {static_cast<std::uint8_t>(aPseudonym[0] ^ (modified ? 0x02 : 0)),
                                        aPseudonym[1], aPseudonym[2], 0xff, 0xfe, aPseudonym[3], aPseudonym[4],
                                        aPseudonym[5]};
    if (std::count_if(aWritten.begin(), aWritten.end(), [](char c) { return hexValue(c) >= 0; }) < 16) {
      // Groups without their leading zeros: written so again.
      for (std::size_t group = 0; group < 4; ++group) {
        if (group > 0)
          aOut += ':';
        const unsigned value = unsigned{identifier[2 * group]} << 8 | identifier[2 * group + 1];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
          const unsigned digit = value >> shift & 0xf;
          if (digit != 0 || started || shift == 0) {
            aOut += digits[digit];
            started = true;
          }
        }
      }
      return;
    }
    std::size_t nibble = 0;
    for (const char c : aWritten) {
      if (hexValue(c) < 0 || nibble >= 16) {
        aOut += c;
        continue;
      }
      const std::uint8_t byte = identifier[nibble / 2];
      aOut += digits[nibble % 2 == 0 ? byte >> 4 : byte & 0x0f];
      ++nibble;
    }
    return;
  }
  }
}

struct Pseudonymiser::Impl {
  explicit Impl(const PseudonymKey &aKey, bool aKeepVendor) : permutation(aKey, aKeepVendor) {}
  Permutation permutation;
  MacAddressMemo<MacAddress> memo; // 2 MiB
  // For Rewrite: the addresses its texts showed so far.
  std::unique_ptr<KnownAddresses> known;
  std::unique_ptr<PseudonymStreamReader> reader;
};

Pseudonymiser::Pseudonymiser(const PseudonymKey &aKey, bool aKeepVendor)
    : d(std::make_unique<Impl>(aKey, aKeepVendor)) {}

Pseudonymiser::~Pseudonymiser() = default;

MacAddress Pseudonymiser::Pseudonym(const MacAddress &aAddress) {
  return d->memo.Get(aAddress, [this](const MacAddress &aNew) { return d->permutation(aNew); });
}

std::size_t Pseudonymiser::Rewrite(std::string_view aText, std::string &aOut) {
  if (!d->reader) {
    d->known = std::make_unique<KnownAddresses>();
    d->reader = std::make_unique<PseudonymStreamReader>(*d->known, this);
  }
  const std::size_t before = d->reader->Replaced();
  d->reader->Write(aText, &aOut);
  d->reader->Finish(&aOut);
  return d->reader->Replaced() - before;
}

std::string PseudonymiseText(std::string_view aText, const PseudonymKey &aKey, bool aKeepVendor) {
  KnownAddresses known;
  AddressCollector collector(known);
  collector.Collect(aText);
  collector.Finish();
  PseudonymStream stream(aKey, aKeepVendor, known);
  std::string out;
  out.reserve(aText.size());
  stream.Write(aText, out);
  stream.Finish(out);
  return out;
}

} // namespace mac
