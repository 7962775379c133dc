// The grammar of one written MAC address or EUI-64: the forms that both the
// lenient reading and the extraction from text accept, read byte by byte.
// Internal to maclib.
#pragma once

#include "MacAddress.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mac::grammar {

enum FormSet : unsigned {
  SeparatedForms = 1, // 6 groups of 1-2 digits split by ":" or "-" (mixed); 4.4.4 split by ".", "-" or ":"; 6+6 split by ":" or "-"
  SpacedForm = 2,     // six groups of exactly two digits split by single spaces
  BareForm = 4,       // twelve digits without separators
  Eui64Forms = 8,     // 8 groups of 2 digits split by ":" or "-" (mixed); 4.4.4.4 split by "." or "-"; 16 bare digits
};

// The groups of a text split at ":", "-" and ".": where each starts, how
// long it is, and the separator after it. At most MaxGroups are kept.
struct Groups {
  static constexpr std::size_t MaxGroups = 16;
  std::size_t count = 0;
  std::array<std::uint16_t, MaxGroups> start{};
  std::array<std::uint8_t, MaxGroups> length{};
  std::array<char, MaxGroups> separator{}; // after the group; 0 after the last
};

// Reads groups [aFirst, aFirst + aCount) of aGroups over aText as one
// address of six bytes (every 6-byte separated form), into aOut.
bool ReadMacGroups(std::string_view aText, const Groups &aGroups, std::size_t aFirst, std::size_t aCount,
                   MacAddress &aOut);

// An identifier read as a whole: 6 bytes (a MAC address) or 8 (an EUI-64).
struct Identifier {
  std::size_t size = 0; // 6 or 8
  Eui64Address bytes{};
};

// The identifier that aText is as a whole in one of aForms, else nothing.
std::optional<Identifier> ReadIdentifier(std::string_view aText, unsigned aForms);

// The address that aText is as a whole in one of aForms (6-byte forms only).
std::optional<MacAddress> ReadForm(std::string_view aText, unsigned aForms);

} // namespace mac::grammar
