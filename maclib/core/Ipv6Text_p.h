// Reading IPv6 addresses out of text, for finding and rewriting the ones
// formed from MAC addresses. Internal to maclib.
#pragma once

#include "MacChars_p.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mac {

// Whether aText may be an IPv6 address rather than a MAC address or a time:
// it has "::" or seven colons, which neither of those has. One pass.
inline bool HasIpv6Shape(std::string_view aText) {
  int colons = 0;
  for (std::size_t i = 0; i < aText.size(); ++i)
    if (aText[i] == ':') {
      if (i > 0 && aText[i - 1] == ':')
        return true;
      ++colons;
    }
  return colons == 7;
}

// The 16 bytes of an IPv6 address written with hexadecimal groups only
// (no dotted IPv4 tail, no zone): groups of one to four digits, at most one
// "::" standing for two or more zero groups. Anything else is left to
// inet_pton (false).
inline bool ReadPlainIpv6(std::string_view aText, std::uint8_t *aBytes) {
  unsigned groups[8];
  int count = 0, gap = -1;
  std::size_t i = 0;
  if (aText.starts_with("::")) {
    gap = 0;
    i = 2;
  }
  while (i < aText.size()) {
    unsigned value = 0;
    std::size_t j = i;
    for (; j < aText.size() && j - i < 5; ++j) {
      const int digit = chars::HexValue(aText[j]);
      if (digit < 0)
        break;
      value = value << 4 | static_cast<unsigned>(digit);
    }
    if (j == i || j - i > 4 || count == 8)
      return false;
    groups[count++] = value;
    if (j == aText.size())
      break;
    if (aText[j] != ':')
      return false;
    if (j + 1 < aText.size() && aText[j + 1] == ':') {
      if (gap >= 0)
        return false;
      gap = count;
      i = j + 2;
    } else {
      if (j + 1 == aText.size())
        return false; // a single colon at the end
      i = j + 1;
    }
  }
  if (gap < 0 ? count != 8 : count > 6)
    return false;
  const int zeros = 8 - count;
  for (int g = 0, k = 0; g < 8; ++g) {
    const unsigned value = gap >= 0 && g >= gap && g < gap + zeros ? 0 : groups[k++];
    aBytes[2 * g] = static_cast<std::uint8_t>(value >> 8);
    aBytes[2 * g + 1] = static_cast<std::uint8_t>(value);
  }
  return true;
}

// The 16 bytes of the IPv6 address aText, as inet_pton reads it (which is
// asked only for the forms ReadPlainIpv6 leaves to it); false when aText is
// none.
inline bool ReadIpv6(std::string_view aText, std::uint8_t *aBytes) {
  if (ReadPlainIpv6(aText, aBytes))
    return true;
  char text[48];
  if (aText.size() >= sizeof text)
    return false;
  std::memcpy(text, aText.data(), aText.size());
  text[aText.size()] = 0;
  return inet_pton(AF_INET6, text, aBytes) == 1;
}

} // namespace mac
