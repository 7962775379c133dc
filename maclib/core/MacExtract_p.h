// What the finder and the pseudonymiser both need to know of the text
// around an address. Internal to maclib.
#pragma once

#include "MacChars_p.h"

#include <cstddef>
#include <string_view>

namespace mac {

// Whether what is written at aOffset of aText is a mask rather than an
// address: right after an address and "/" (dl_src=00:0c:29:0c:47:d5/ff:ff:ff:00:00:00),
// or after the word "mask" (any case; netmask too) and blanks, ":" or "=".
inline bool StandsAsMask(std::string_view aText, std::size_t aOffset) {
  if (aOffset >= 12 && aText[aOffset - 1] == '/') {
    // An address ends at the "/": eleven or more digits and separators, one
    // separator among them at least.
    std::size_t from = aOffset - 1, separators = 0;
    while (from > 0 && aOffset - 1 - from < 24 && chars::ClassOf(aText[from - 1]) & (chars::Hex | chars::Separator)) {
      separators += (chars::ClassOf(aText[from - 1]) & chars::Separator) != 0;
      --from;
    }
    if (aOffset - 1 - from >= 11 && separators > 0 && chars::ClassOf(aText[aOffset - 2]) & chars::Hex)
      return true;
  }
  std::size_t end = aOffset;
  while (end > 0 && aOffset - end < 4 &&
         (aText[end - 1] == ' ' || aText[end - 1] == '\t' || aText[end - 1] == ':' || aText[end - 1] == '='))
    --end;
  if (end < 4 || end == aOffset)
    return false;
  for (std::size_t i = 0; i < 4; ++i)
    if ((aText[end - 4 + i] | 0x20) != "mask"[i])
      return false;
  return true;
}

} // namespace mac
