// The main window's notations: its strict reading of a text as one complete
// address and its five fixed notations, as QString. Pure functions, no window
// needed. MacWindowReading.h gives the same without Qt. The command-line
// tools read leniently (MacLenientReading.h) and write more notations
// (MacWriting.h).
#pragma once

#include "MacAddress.h"
#include "MacExport.h"
#include "MacWindowReading.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace mac {

// The address in aText, or nothing when aText is no complete address: six
// groups of one or two hexadecimal digits separated by colons or dashes
// (mixed allowed), or twelve digits without separators. One line break at
// the end is allowed; anything else around the address is not.
MAC_EXPORT std::optional<MacAddress> ParseMacAddress(const QString &aText);

// aAddress in aNotation: 17 characters for notations 0 to 3, 12 for notation 4.
MAC_EXPORT QString FormatMacAddress(const MacAddress &aAddress, MacNotation aNotation);

} // namespace mac
