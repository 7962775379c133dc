// The four IEEE registries.
#include "VendorRegistryKind.h"

#include "RegistryRow_p.h"

namespace mac {

namespace {

// The enumerator's numeric value is the index here and in both registryrow tables, so a reordered
// or added VendorRegistryKind needs all three changed together. No lookup checks the index: aKind
// must be a real registry.
const char *const registryFiles[VendorRegistryKindCount] = {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"};

} // namespace

QString VendorRegistryName(VendorRegistryKind aKind) {
  const std::string_view name = registryrow::registryNames[static_cast<std::size_t>(aKind)];
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

int VendorRegistryPrefixBits(VendorRegistryKind aKind) {
  return registryrow::registryPrefixBits[static_cast<std::size_t>(aKind)];
}

QString VendorRegistryFileName(VendorRegistryKind aKind) {
  return QString::fromLatin1(registryFiles[static_cast<int>(aKind)]);
}

} // namespace mac
