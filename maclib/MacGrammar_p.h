// The grammar of one written MAC address: the forms that both the lenient
// reading and the extraction from text accept, read byte by byte. Internal
// to maclib.
#pragma once

#include "MacAddress.h"

#include <optional>
#include <string_view>

namespace mac::grammar {

enum FormSet : unsigned {
  SeparatedForms = 1, // six groups of 1-2 digits split by ":" or "-" (mixed), and Cisco's 0a1b.2c3d.4e5f
  SpacedForm = 2,     // six groups of exactly two digits split by single spaces
  BareForm = 4,       // twelve digits without separators
};

// The address that aText is as a whole in one of aForms, else nothing.
std::optional<MacAddress> ReadForm(std::string_view aText, unsigned aForms);

} // namespace mac::grammar
