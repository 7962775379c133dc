// The written forms of one MAC address, read byte by byte.
#include "MacGrammar_p.h"

#include "MacChars_p.h"

namespace mac::grammar {
namespace {

using chars::HexValue;

// Twelve digits as six pairs, starting at aText[0]; false at a non-digit.
bool ReadPairs(const char *aText, MacAddress &aAddress) {
  for (std::size_t i = 0; i < 6; ++i) {
    const int high = HexValue(aText[2 * i]);
    const int low = HexValue(aText[2 * i + 1]);
    if (high < 0 || low < 0)
      return false;
    aAddress[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

// Cisco's dotted form: three groups of exactly four digits split by dots.
std::optional<MacAddress> ReadDotted(std::string_view aText) {
  if (aText.size() != 14 || aText[4] != '.' || aText[9] != '.')
    return std::nullopt;
  char digits[12];
  for (std::size_t i = 0, d = 0; i < 14; ++i)
    if (i != 4 && i != 9)
      digits[d++] = aText[i];
  MacAddress address;
  if (!ReadPairs(digits, address))
    return std::nullopt;
  return address;
}

// Six groups split by separators: ":" or "-" (mixed, 1-2 digits a group),
// or, when aSpaces, single spaces (exactly two digits a group).
std::optional<MacAddress> ReadGroups(std::string_view aText, bool aSpaces) {
  MacAddress address;
  std::size_t pos = 0;
  const std::size_t size = aText.size();
  for (std::size_t group = 0; group < 6; ++group) {
    if (group > 0) {
      if (pos >= size)
        return std::nullopt;
      const char separator = aText[pos];
      if (aSpaces ? separator != ' ' : separator != ':' && separator != '-')
        return std::nullopt;
      ++pos;
    }
    const int high = pos < size ? HexValue(aText[pos]) : -1;
    if (high < 0)
      return std::nullopt;
    const int low = pos + 1 < size ? HexValue(aText[pos + 1]) : -1;
    if (low < 0) {
      if (aSpaces)
        return std::nullopt;
      address[group] = static_cast<std::uint8_t>(high);
      pos += 1;
    } else {
      address[group] = static_cast<std::uint8_t>(high << 4 | low);
      pos += 2;
    }
  }
  if (pos != size)
    return std::nullopt;
  return address;
}

} // namespace

std::optional<MacAddress> ReadForm(std::string_view aText, unsigned aForms) {
  // The shortest form has 11 characters (1:2:3:4:5:6), the longest 17.
  if (aText.size() < 11 || aText.size() > 17)
    return std::nullopt;
  if (aForms & BareForm && aText.size() == 12) {
    MacAddress address;
    if (ReadPairs(aText.data(), address))
      return address;
  }
  if (aForms & SeparatedForms) {
    if (aText.size() == 14 && aText[4] == '.')
      return ReadDotted(aText);
    if (auto address = ReadGroups(aText, false))
      return address;
  }
  if (aForms & SpacedForm && aText.size() == 17)
    return ReadGroups(aText, true);
  return std::nullopt;
}

} // namespace mac::grammar
