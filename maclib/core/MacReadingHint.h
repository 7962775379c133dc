// What the main window's strict reading makes of a text, told in a few
// English words for a tooltip or a screen reader: the address it reads with
// its kind, or why it reads none and what the command line's lenient reading
// would read there. Standard C++ only, so that every front end can tell the
// same; the vendor comes from the registry, which the caller asks.
#pragma once

#include "MacAddress.h"
#include "MacExport.h"

#include <optional>
#include <string>
#include <string_view>

namespace mac {

struct WindowReadingHint {
  // The address the window reads in the text; nothing when it reads none.
  std::optional<MacAddress> address;

  // For an address: its kind ("unicast, universally administered",
  // "multicast, locally administered", "broadcast"), its reserved use (empty
  // when it has none) and why no vendor block can hold it (empty when one may).
  std::string kind;
  std::string use;
  std::string noVendor;

  // For a text that is no address: why, in a few words ("five groups; an
  // address has six"); empty for the empty text. And the address that the
  // lenient reading (ParseMacAddressLenient, as macfmt reads) finds in it,
  // when it finds one.
  std::string reason;
  std::optional<MacAddress> lenient;
};

// The hint for aText (UTF-16, as the window's field holds it). The address
// is exactly the one the window reads.
MAC_EXPORT WindowReadingHint ExplainWindowReading(std::u16string_view aText);

// A vendor block's first address and size as the hint writes them: the three
// bytes of a 24-bit block ("00:0C:29"), else the whole first address and the
// prefix length ("70:B3:D5:F2:F0:00/36"). Upper case, as the registry writes.
MAC_EXPORT std::string WriteBlockPrefix(const MacAddress &aPrefix, int aPrefixBits);

} // namespace mac
