// The notations of the command-line tools.
#include "MacWriting.h"

#include "MacChars_p.h"
#include "MacEui64.h"

#include <arpa/inet.h>
#include <cstring>

namespace mac {

namespace {

// Turns a MAC address or an EUI-64 into text in one of several notations, and maps the notations
// to their names and back. WriteMacFormat and WriteEui64Format choose by notation, widen a MAC
// address to an EUI-64 where the notation needs one, and hand the bytes to helpers that take the
// output position and return the position after their last character. The length returned is the
// distance between the two; no terminating zero is written. FormatMac and FormatEui64 wrap this
// with a stack buffer. formatNames and AllMacFormats must keep the order of the MacFormat
// enumerators, because a name's index stands for its notation.
constexpr std::string_view formatNames[MacFormatCount] = {
    "dash", "DASH", "colon", "COLON", "bare", "BARE", "cisco", "eui64", "modified-eui64", "link-local"};

// aCount bytes as two digits each, aSeparator between them (none when 0).
char *WriteBytes(const std::uint8_t *aBytes, std::size_t aCount, char aSeparator, const char *aDigits, char *aOut) {
  // With a separator, n bytes take 3n - 1 characters (17 for 6 bytes, 23 for 8); without one, 2n.
  for (std::size_t i = 0; i < aCount; ++i) {
    if (i > 0 && aSeparator != 0)
      *aOut++ = aSeparator;
    *aOut++ = aDigits[aBytes[i] >> 4];
    *aOut++ = aDigits[aBytes[i] & 0x0f];
  }
  return aOut;
}

// A 16-bit group of four digits, or, when aShort, without leading zeros.
char *WriteGroup(unsigned aValue, bool aShort, char *aOut) {
  bool started = !aShort;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned digit = aValue >> shift & 0x0f;
    // The test for shift 0 writes the last digit even when nothing came before it, so a short
    // group of value 0 becomes "0" and 0x081b becomes "81b".
    if (digit != 0 || started || shift == 0) {
      *aOut++ = chars::LowerDigits[digit];
      started = true;
    }
  }
  return aOut;
}

// The four groups of an interface identifier split by ":".
char *WriteIdentifier(const Eui64Address &aIdentifier, bool aShort, bool aSkipZeroFirst, char *aOut) {
  for (std::size_t group = 0; group < 4; ++group) {
    const unsigned value = static_cast<unsigned>(aIdentifier[2 * group] << 8 | aIdentifier[2 * group + 1]);
    // The caller has already written "fe80::", so a zero first group is left out together with its
    // colon: 02:00:5e:10:00:01 gives fe80::5eff:fe10:1.
    if (group == 0 && aSkipZeroFirst && value == 0)
      continue;
    aOut = WriteGroup(value, aShort, aOut);
    if (group < 3)
      *aOut++ = ':';
  }
  return aOut;
}

std::size_t WriteBytesFormat(const std::uint8_t *aBytes, std::size_t aCount, MacFormat aFormat, char *aOut);

} // namespace

const std::array<MacFormat, MacFormatCount> AllMacFormats = {
    MacFormat::Dash,  MacFormat::DashUpper, MacFormat::Colon, MacFormat::ColonUpper,    MacFormat::Bare,
    MacFormat::BareUpper, MacFormat::Cisco, MacFormat::Eui64, MacFormat::ModifiedEui64, MacFormat::LinkLocal};

// The value indexes the table without a range check, so it must be one of the enumerators.
std::string_view MacFormatName(MacFormat aFormat) { return formatNames[static_cast<std::size_t>(aFormat)]; }

std::optional<MacFormat> MacFormatFromName(std::string_view aName) {
  // The comparison is exact, since letter case alone tells "dash" from "DASH".
  for (std::size_t i = 0; i < MacFormatCount; ++i)
    if (formatNames[i] == aName)
      return AllMacFormats[i];
  return std::nullopt;
}

std::size_t WriteMacFormat(const MacAddress &aAddress, MacFormat aFormat, char *aOut) {
  switch (aFormat) {
  case MacFormat::Eui64:
    return WriteEui64Format(MacToEui64(aAddress), MacFormat::Colon, aOut);
  case MacFormat::ModifiedEui64:
    // The identifier goes in with its bit still as it was, because WriteEui64Format inverts it;
    // inverting here too would undo that.
    return WriteEui64Format(MacToEui64(aAddress), aFormat, aOut);
  case MacFormat::LinkLocal: {
    // fe80:0:0:0 is the longest run of zero groups (groups 5 and 6 hold
    // ff and fe, so never zero); a zero first identifier group joins it.
    char *const begin = aOut;
    for (const char c : std::string_view("fe80::"))
      *aOut++ = c;
    aOut = WriteIdentifier(MacToModifiedEui64(aAddress), true, true, aOut);
    return static_cast<std::size_t>(aOut - begin);
  }
  default:
    return WriteBytesFormat(aAddress.data(), 6, aFormat, aOut);
  }
}

std::size_t WriteEui64Format(const Eui64Address &aEui64, MacFormat aFormat, char *aOut) {
  switch (aFormat) {
  case MacFormat::Eui64:
    return WriteBytesFormat(aEui64.data(), 8, MacFormat::Colon, aOut);
  case MacFormat::ModifiedEui64:
  case MacFormat::LinkLocal: {
    Eui64Address identifier = aEui64;
    // Inverts the universal/local bit: a first byte of 0x0a becomes 0x08.
    identifier[0] ^= 0x02;
    if (aFormat == MacFormat::ModifiedEui64)
      return static_cast<std::size_t>(WriteIdentifier(identifier, false, false, aOut) - aOut);
    // Any identifier may hold zero groups: the system writes the address
    // as RFC 5952 says (longest zero run shortened, lower case).
    Ipv6Address address{0xfe, 0x80};
    // The identifier fills the low eight bytes; those between fe80 and it stay zero from the
    // initializer.
    std::copy(identifier.begin(), identifier.end(), address.begin() + 8);
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, address.data(), text, sizeof text);
    const std::size_t length = std::strlen(text);
    // The text goes through a buffer of its own because inet_ntop adds a terminating zero: the
    // longest link-local text has 25 characters, which already fill MacFormatMaxLength.
    std::memcpy(aOut, text, length);
    return length;
  }
  default:
    return WriteBytesFormat(aEui64.data(), 8, aFormat, aOut);
  }
}

namespace {

std::size_t WriteBytesFormat(const std::uint8_t *aBytes, std::size_t aCount, MacFormat aFormat, char *aOut) {
  using chars::LowerDigits;
  using chars::UpperDigits;
  char *const begin = aOut;
  switch (aFormat) {
  case MacFormat::Dash:
    aOut = WriteBytes(aBytes, aCount, '-', LowerDigits, aOut);
    break;
  case MacFormat::DashUpper:
    aOut = WriteBytes(aBytes, aCount, '-', UpperDigits, aOut);
    break;
  case MacFormat::Colon:
    aOut = WriteBytes(aBytes, aCount, ':', LowerDigits, aOut);
    break;
  case MacFormat::ColonUpper:
    aOut = WriteBytes(aBytes, aCount, ':', UpperDigits, aOut);
    break;
  case MacFormat::Bare:
    aOut = WriteBytes(aBytes, aCount, 0, LowerDigits, aOut);
    break;
  case MacFormat::BareUpper:
    aOut = WriteBytes(aBytes, aCount, 0, UpperDigits, aOut);
    break;
  case MacFormat::Cisco:
    // Two bytes make one dotted group, so 6 bytes give three groups and 8 give four. aCount must
    // be even, or the last byte would be dropped.
    for (std::size_t pair = 0; pair < aCount / 2; ++pair) {
      if (pair > 0)
        *aOut++ = '.';
      aOut = WriteBytes(aBytes + 2 * pair, 2, 0, LowerDigits, aOut);
    }
    break;
  default: // the identifier notations are written by the callers above
    break;
  }
  return static_cast<std::size_t>(aOut - begin);
}

} // namespace

std::string FormatMac(const MacAddress &aAddress, MacFormat aFormat) {
  char buffer[MacFormatMaxLength];
  // The length is passed along because the buffer holds no terminating zero.
  return std::string(buffer, WriteMacFormat(aAddress, aFormat, buffer));
}

std::string FormatEui64(const Eui64Address &aEui64, MacFormat aFormat) {
  char buffer[MacFormatMaxLength];
  return std::string(buffer, WriteEui64Format(aEui64, aFormat, buffer));
}

} // namespace mac
