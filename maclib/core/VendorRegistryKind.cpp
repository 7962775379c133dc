// The four IEEE registries.
#include "VendorRegistryKind.h"

#include "RegistryRow_p.h"

namespace mac {

namespace {

// Each function uses the enum's value as an index into a table, so the tables must keep the order
// MaL, MaM, MaS, Iab, and aKind must be one of those four.
constexpr std::string_view registryFiles[VendorRegistryKindCount] = {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"};

} // namespace

std::string_view RegistryKindName(VendorRegistryKind aKind) {
  return registryrow::registryNames[static_cast<std::size_t>(aKind)];
}

int VendorRegistryPrefixBits(VendorRegistryKind aKind) {
  return registryrow::registryPrefixBits[static_cast<std::size_t>(aKind)];
}

std::string_view RegistryKindFileName(VendorRegistryKind aKind) {
  return registryFiles[static_cast<std::size_t>(aKind)];
}

} // namespace mac
