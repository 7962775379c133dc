// The value types of the MAC library: a MAC address (EUI-48) as six bytes,
// an EUI-64 as eight.
// Standard C++ only, so that every part of the library can use it.
#pragma once

#include <array>
#include <cstdint>

namespace mac {

// Six bytes of an address, first group first.
using MacAddress = std::array<std::uint8_t, 6>;
// Eight bytes of an EUI-64 (or of an IPv6 interface identifier).
using Eui64Address = std::array<std::uint8_t, 8>;

} // namespace mac
