// The notations of the command-line tools.
#include "MacWriting.h"

#include "MacChars_p.h"
#include "MacEui64.h"

namespace mac {

namespace {

// Turns a MAC address into one of the text notations and maps each notation to and from its name.
// The writers append characters at an output pointer and return the position after the last one,
// so calls chain and WriteMacFormat gets the length by subtracting the start. FormatMac wraps that
// in a local buffer and a string. This name table is indexed by the enum's numeric value, so its
// order must follow MacFormat.
constexpr std::string_view formatNames[MacFormatCount] = {
    "dash", "DASH", "colon", "COLON", "bare", "BARE", "cisco", "eui64", "modified-eui64", "link-local"};

// aCount bytes as two digits each, aSeparator between them (none when 0).
char *WriteBytes(const std::uint8_t *aBytes, std::size_t aCount, char aSeparator, const char *aDigits, char *aOut) {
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
    // A zero is dropped only before the first digit written: 0x0a0b gives "a0b", its inner zero
    // kept. The test for shift 0 makes a zero group come out as "0" instead of nothing.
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
    // Skipping the group also skips its colon, as the "::" already written before it serves as the
    // separator.
    if (group == 0 && aSkipZeroFirst && value == 0)
      continue;
    aOut = WriteGroup(value, aShort, aOut);
    if (group < 3)
      *aOut++ = ':';
  }
  return aOut;
}

} // namespace

// Must stand in the same order as formatNames, since MacFormatFromName finds a name's index there
// and returns the element at that index here.
const std::array<MacFormat, MacFormatCount> AllMacFormats = {
    MacFormat::Dash,  MacFormat::DashUpper, MacFormat::Colon, MacFormat::ColonUpper,    MacFormat::Bare,
    MacFormat::BareUpper, MacFormat::Cisco, MacFormat::Eui64, MacFormat::ModifiedEui64, MacFormat::LinkLocal};

std::string_view MacFormatName(MacFormat aFormat) { return formatNames[static_cast<std::size_t>(aFormat)]; }

// The comparison is exact and case matters: "dash" and "DASH" are different formats.
std::optional<MacFormat> MacFormatFromName(std::string_view aName) {
  for (std::size_t i = 0; i < MacFormatCount; ++i)
    if (formatNames[i] == aName)
      return AllMacFormats[i];
  return std::nullopt;
}

// Writes no terminating NUL and checks no bounds, so the caller must provide room for the longest
// form. That is link-local with 25 characters: six for "fe80::" and up to 19 for the identifier.
std::size_t WriteMacFormat(const MacAddress &aAddress, MacFormat aFormat, char *aOut) {
  using chars::LowerDigits;
  using chars::UpperDigits;
  char *const begin = aOut;
  const std::uint8_t *bytes = aAddress.data();
  switch (aFormat) {
  case MacFormat::Dash:
    aOut = WriteBytes(bytes, 6, '-', LowerDigits, aOut);
    break;
  case MacFormat::DashUpper:
    aOut = WriteBytes(bytes, 6, '-', UpperDigits, aOut);
    break;
  case MacFormat::Colon:
    aOut = WriteBytes(bytes, 6, ':', LowerDigits, aOut);
    break;
  case MacFormat::ColonUpper:
    aOut = WriteBytes(bytes, 6, ':', UpperDigits, aOut);
    break;
  case MacFormat::Bare:
    aOut = WriteBytes(bytes, 6, 0, LowerDigits, aOut);
    break;
  case MacFormat::BareUpper:
    aOut = WriteBytes(bytes, 6, 0, UpperDigits, aOut);
    break;
  case MacFormat::Cisco:
    for (std::size_t pair = 0; pair < 3; ++pair) {
      if (pair > 0)
        *aOut++ = '.';
      aOut = WriteBytes(bytes + 2 * pair, 2, 0, LowerDigits, aOut);
    }
    break;
  case MacFormat::Eui64: {
    const Eui64Address eui = MacToEui64(aAddress);
    aOut = WriteBytes(eui.data(), 8, ':', LowerDigits, aOut);
    break;
  }
  case MacFormat::ModifiedEui64:
    aOut = WriteIdentifier(MacToModifiedEui64(aAddress), false, false, aOut);
    break;
  case MacFormat::LinkLocal:
    // fe80:0:0:0 is the longest run of zero groups (groups 5 and 6 hold
    // ff and fe, so never zero); a zero first identifier group joins it.
    for (const char c : std::string_view("fe80::"))
      *aOut++ = c;
    // For 02:00:5e:10:20:30 the flipped bit makes the first group zero, and the result is
    // fe80::5eff:fe10:2030.
    aOut = WriteIdentifier(MacToModifiedEui64(aAddress), true, true, aOut);
    break;
  }
  return static_cast<std::size_t>(aOut - begin);
}

std::string FormatMac(const MacAddress &aAddress, MacFormat aFormat) {
  char buffer[MacFormatMaxLength];
  return std::string(buffer, WriteMacFormat(aAddress, aFormat, buffer));
}

} // namespace mac
