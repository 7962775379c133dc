// The main window's notations: its strict reading of a text as one complete
// address and its five fixed notations, as QString. Pure functions, no window
// needed. The command-line tools read leniently (MacLenientReading.h) and
// write more notations (MacWriting.h).
#pragma once

#include "MacAddress.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace mac {

// The notation number, 0 to 4; each main-window field shows one.
enum MacNotation : std::uint8_t {
  mnDashUpper = 0,  // 0A-1B-2C-3D-4E-5F
  mnDashLower = 1,  // 0a-1b-2c-3d-4e-5f (the input field itself)
  mnColonUpper = 2, // 0A:1B:2C:3D:4E:5F
  mnColonLower = 3, // 0a:1b:2c:3d:4e:5f
  mnPlainLower = 4, // 0a1b2c3d4e5f
};

// The address in aText, or nothing when aText is no complete address: six
// groups of one or two hexadecimal digits separated by colons or dashes
// (mixed allowed), or twelve digits without separators. One line break at
// the end is allowed; anything else around the address is not.
std::optional<MacAddress> ParseMacAddress(const QString &aText);

// aAddress in aNotation: 17 characters for notations 0 to 3, 12 for notation 4.
QString FormatMacAddress(const MacAddress &aAddress, MacNotation aNotation);

} // namespace mac
