// The four IEEE registries.
#include "VendorRegistryKind.h"

namespace mac {

namespace {

const char *const registryNames[VendorRegistryKindCount] = {"MA-L", "MA-M", "MA-S", "IAB"};
const char *const registryFiles[VendorRegistryKindCount] = {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"};
const int registryBits[VendorRegistryKindCount] = {24, 28, 36, 36};

} // namespace

QString VendorRegistryName(VendorRegistryKind aKind) {
  return QString::fromLatin1(registryNames[static_cast<int>(aKind)]);
}

int VendorRegistryPrefixBits(VendorRegistryKind aKind) { return registryBits[static_cast<int>(aKind)]; }

QString VendorRegistryFileName(VendorRegistryKind aKind) {
  return QString::fromLatin1(registryFiles[static_cast<int>(aKind)]);
}

} // namespace mac
