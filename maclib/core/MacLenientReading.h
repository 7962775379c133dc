// Lenient reading of one MAC address, for texts that people paste or keep in
// lists. The window keeps its strict reading (ParseMacAddress); this is a
// separate function on purpose.
#pragma once

#include "MacAddress.h"
#include "MacExport.h"

#include <optional>
#include <string_view>
#include <variant>

namespace mac {

// The address that aText (ASCII or UTF-8) holds, or nothing. Accepted:
// - what ParseMacAddress accepts: six groups of one or two hexadecimal
//   digits split by ":" or "-" (mixed allowed), or twelve digits;
// - three groups of four digits split by ".", by "-" or by ":":
//   0a1b.2c3d.4e5f, 0a1b-2c3d-4e5f, 0a1b:2c3d:4e5f (three groups cannot be
//   IPv6);
// - two groups of six digits split by ":" or "-": 0a1b2c:3d4e5f;
// - six groups of two digits split by single spaces: 0a 1b 2c 3d 4e 5f;
// each with spaces and tabs around it and one line break at the end (LF,
// CR LF, CR, VT, FF, NEL, LS or PS). Nothing is padded or guessed: 11 or 13
// digits, a trailing separator, 5 or 7 groups, any other character give
// nothing.
MAC_EXPORT std::optional<MacAddress> ParseMacAddressLenient(std::string_view aText);

// A MAC address as ParseMacAddressLenient reads it, or an EUI-64 in one of
// its 8-byte forms: eight groups of two digits split by ":" or "-" (mixed
// allowed), four groups of four split by "." or by "-", or sixteen digits;
// blanks and one line break around it as above. Nothing otherwise.
MAC_EXPORT std::optional<std::variant<MacAddress, Eui64Address>> ParseIdentifierLenient(std::string_view aText);

// aText without one line break at its end, then without the spaces and
// tabs around it: the part ParseMacAddressLenient reads.
MAC_EXPORT std::string_view TrimAddressText(std::string_view aText);

} // namespace mac
