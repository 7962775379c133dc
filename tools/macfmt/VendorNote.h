// The vendor of an address as macfmt shows it, and the look-up that finds it.
#pragma once

#include "MacAddress.h"

#include <functional>
#include <optional>
#include <string>

namespace macfmt {

struct VendorNote {
  std::string organisation;
  std::string registry;   // MA-L, MA-M, MA-S or IAB
  std::string assignment; // the block's prefix as the registry writes it, e.g. 000C29
  int prefixBits = 0;
};

// Finds the vendor of an address; unset where there is no registry data.
using VendorLookup = std::function<std::optional<VendorNote>(const mac::MacAddress &)>;

} // namespace macfmt
