// The main window's reading and its five notations in standard C++ only, for
// callers without Qt (the installed library, the web page). The window itself
// reads through ParseMacAddress (MacWindowNotation.h); ReadWindowAddress gives
// the same answer for every text.
#pragma once

#include "MacAddress.h"
#include "MacExport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mac {

// The notation number, 0 to 4; each main-window field shows one.
enum MacNotation : std::uint8_t {
  mnDashUpper = 0,  // 0A-1B-2C-3D-4E-5F
  mnDashLower = 1,  // 0a-1b-2c-3d-4e-5f (the input field itself)
  mnColonUpper = 2, // 0A:1B:2C:3D:4E:5F
  mnColonLower = 3, // 0a:1b:2c:3d:4e:5f
  mnPlainLower = 4, // 0a1b2c3d4e5f
};

// The address in aText (UTF-16), or nothing when aText is no complete
// address: six groups of one or two ASCII hexadecimal digits separated by
// colons or dashes (mixed allowed), or twelve such digits without separators.
// One line break may end the text: CR, LF, CR LF, VT, FF, NEL, LS or PS.
// Nothing else may stand around the address; a text that is not valid
// UTF-16 (a lone surrogate) is no address.
MAC_EXPORT std::optional<MacAddress> ReadWindowAddress(std::u16string_view aText);

// aAddress in aNotation as ASCII: 17 characters for notations 0 to 3, 12 for
// notation 4.
MAC_EXPORT std::string WriteWindowNotation(const MacAddress &aAddress, MacNotation aNotation);

} // namespace mac
