// The four IEEE registries that vendor blocks of MAC addresses come from,
// and what each one's files are called. Standard C++ only.
#pragma once

#include "MacExport.h"

#include <cstdint>
#include <string_view>

namespace mac {

// The registry a block of addresses was assigned from.
enum class VendorRegistryKind : std::uint8_t {
  MaL = 0, // 24-bit blocks, oui.csv
  MaM = 1, // 28-bit blocks, mam.csv
  MaS = 2, // 36-bit blocks, oui36.csv
  Iab = 3, // 36-bit blocks, iab.csv (closed registry, still in use)
};
inline constexpr int VendorRegistryKindCount = 4;

// "MA-L", "MA-M", "MA-S" or "IAB", as the registry files write it.
MAC_EXPORT std::string_view RegistryKindName(VendorRegistryKind aKind);
// The prefix length of the registry's blocks: 24, 28 or 36.
MAC_EXPORT int VendorRegistryPrefixBits(VendorRegistryKind aKind);
// The registry's file name: "oui.csv", "mam.csv", "oui36.csv" or "iab.csv".
MAC_EXPORT std::string_view RegistryKindFileName(VendorRegistryKind aKind);

} // namespace mac
