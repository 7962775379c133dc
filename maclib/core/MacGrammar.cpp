// The written forms of one MAC address or EUI-64, read byte by byte.
#include "MacGrammar_p.h"

#include "MacChars_p.h"

namespace mac::grammar {
namespace {

using chars::HexValue;

bool IsDashOrColon(char aSeparator) { return aSeparator == ':' || aSeparator == '-'; }

// The value of aLength (1 or 2) hexadecimal digits at aText, or -1.
int GroupValue(const char *aText, std::size_t aLength) {
  const int high = HexValue(aText[0]);
  if (aLength == 1 || high < 0)
    return high;
  const int low = HexValue(aText[1]);
  return low < 0 ? -1 : high << 4 | low;
}

// Groups [aFirst, aFirst + aCount) of equal even length, their digits read
// as pairs into aOut; false at a non-digit.
bool ReadPairedGroups(std::string_view aText, const Groups &aGroups, std::size_t aFirst, std::size_t aCount,
                      std::uint8_t *aOut) {
  for (std::size_t g = aFirst; g < aFirst + aCount; ++g) {
    const char *digits = aText.data() + aGroups.start[g];
    for (std::size_t i = 0; i < aGroups.length[g]; i += 2) {
      const int value = GroupValue(digits + i, 2);
      if (value < 0)
        return false;
      *aOut++ = static_cast<std::uint8_t>(value);
    }
  }
  return true;
}

// Every group in [aFirst, aFirst + aCount) has aLength digits.
bool AllOfLength(const Groups &aGroups, std::size_t aFirst, std::size_t aCount, std::size_t aMin, std::size_t aMax) {
  for (std::size_t g = aFirst; g < aFirst + aCount; ++g)
    if (aGroups.length[g] < aMin || aGroups.length[g] > aMax)
      return false;
  return true;
}

// The separators between the groups: each ":" or "-" (aDashOrColon), or all
// equal to one of "." and "-".
bool SeparatorsFit(const Groups &aGroups, std::size_t aFirst, std::size_t aCount, bool aDashOrColon) {
  const char first = aGroups.separator[aFirst];
  for (std::size_t g = aFirst; g + 1 < aFirst + aCount; ++g) {
    const char s = aGroups.separator[g];
    if (aDashOrColon ? !IsDashOrColon(s) : s != first || (s != '.' && s != '-'))
      return false;
  }
  return true;
}

// Six groups of two digits split by single spaces.
std::optional<MacAddress> ReadSpaced(std::string_view aText) {
  if (aText.size() != 17)
    return std::nullopt;
  MacAddress address;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0 && aText[3 * i - 1] != ' ')
      return std::nullopt;
    const int value = GroupValue(aText.data() + 3 * i, 2);
    if (value < 0)
      return std::nullopt;
    address[i] = static_cast<std::uint8_t>(value);
  }
  return address;
}

// aText split at ":", "-" and "."; false when it has more than MaxGroups.
bool Split(std::string_view aText, Groups &aGroups) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= aText.size(); ++i) {
    const bool end = i == aText.size();
    if (!end && !(chars::ClassOf(aText[i]) & chars::Separator))
      continue;
    if (aGroups.count == Groups::MaxGroups)
      return false;
    aGroups.start[aGroups.count] = static_cast<std::uint16_t>(start);
    aGroups.length[aGroups.count] = static_cast<std::uint8_t>(i - start);
    aGroups.separator[aGroups.count] = end ? 0 : aText[i];
    ++aGroups.count;
    start = i + 1;
  }
  return true;
}

} // namespace

bool ReadMacGroups(std::string_view aText, const Groups &aGroups, std::size_t aFirst, std::size_t aCount,
                   MacAddress &aOut) {
  switch (aCount) {
  case 6:
    if (!AllOfLength(aGroups, aFirst, 6, 1, 2) || !SeparatorsFit(aGroups, aFirst, 6, true))
      return false;
    for (std::size_t i = 0; i < 6; ++i) {
      const int value = GroupValue(aText.data() + aGroups.start[aFirst + i], aGroups.length[aFirst + i]);
      if (value < 0)
        return false;
      aOut[i] = static_cast<std::uint8_t>(value);
    }
    return true;
  case 3:
    // Three groups of four cannot be IPv6 (eight groups, or "::"), so ":"
    // splits them as well as "." and "-" do (0090:96af:cc39).
    return AllOfLength(aGroups, aFirst, 3, 4, 4) &&
           (SeparatorsFit(aGroups, aFirst, 3, false) ||
            (aGroups.separator[aFirst] == ':' && aGroups.separator[aFirst + 1] == ':')) &&
           ReadPairedGroups(aText, aGroups, aFirst, 3, aOut.data());
  case 2:
    return AllOfLength(aGroups, aFirst, 2, 6, 6) && IsDashOrColon(aGroups.separator[aFirst]) &&
           ReadPairedGroups(aText, aGroups, aFirst, 2, aOut.data());
  default:
    return false;
  }
}

std::optional<Identifier> ReadIdentifier(std::string_view aText, unsigned aForms) {
  // The shortest form has 11 characters (1:2:3:4:5:6), the longest 23.
  if (aText.size() < 11 || aText.size() > 23)
    return std::nullopt;
  Identifier result;
  if (aForms & SpacedForm)
    if (const auto address = ReadSpaced(aText)) {
      result.size = 6;
      std::copy(address->begin(), address->end(), result.bytes.begin());
      return result;
    }
  Groups groups;
  if (!Split(aText, groups))
    return std::nullopt;
  const std::size_t n = groups.count;
  if (n == 1) {
    const std::size_t digits = groups.length[0];
    const bool wanted = digits == 12 ? (aForms & BareForm) != 0 : digits == 16 && (aForms & Eui64Forms) != 0;
    if (!wanted || !ReadPairedGroups(aText, groups, 0, 1, result.bytes.data()))
      return std::nullopt;
    result.size = digits / 2;
    return result;
  }
  if (aForms & SeparatedForms) {
    MacAddress address;
    if (ReadMacGroups(aText, groups, 0, n, address)) {
      result.size = 6;
      std::copy(address.begin(), address.end(), result.bytes.begin());
      return result;
    }
  }
  if (aForms & Eui64Forms) {
    const bool eight = n == 8 && AllOfLength(groups, 0, 8, 2, 2) && SeparatorsFit(groups, 0, 8, true);
    const bool four = n == 4 && AllOfLength(groups, 0, 4, 4, 4) && SeparatorsFit(groups, 0, 4, false);
    if ((eight || four) && ReadPairedGroups(aText, groups, 0, n, result.bytes.data())) {
      result.size = 8;
      return result;
    }
  }
  return std::nullopt;
}

std::optional<MacAddress> ReadForm(std::string_view aText, unsigned aForms) {
  const auto identifier = ReadIdentifier(aText, aForms & ~unsigned{Eui64Forms});
  if (!identifier)
    return std::nullopt;
  MacAddress address;
  std::copy(identifier->bytes.begin(), identifier->bytes.begin() + 6, address.begin());
  return address;
}

} // namespace mac::grammar
