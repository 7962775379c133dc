// The value types of the MAC library: a MAC address (EUI-48) as six bytes.
// Standard C++ only, so that every part of the library can use it.
#pragma once

#include <array>
#include <cstdint>

namespace mac {

// Six bytes of an address, first group first.
using MacAddress = std::array<std::uint8_t, 6>;

} // namespace mac
