// What macfmt -x --annotate writes after an address: its vendor, and its kind
// where it is not a unicast universally administered address, in brackets
// (" [VMware, Inc.]", " [multicast; STP]", " [locally administered]").
#pragma once

#include "MacAddressMemo.h"
#include "VendorNote.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace macfmt {

class Annotator {
public:
  // aVendorLookup may be unset (no registry data): then no vendor is named.
  explicit Annotator(VendorLookup aVendorLookup);

  // The annotation with its leading blank, or the empty text when nothing
  // is known of the address. Its text never holds a control character,
  // invalid UTF-8, "[", "]" or anything macfmt -x takes for an address
  // (those are written as \xNN, see EscapedForText), so a reader and a
  // later -x both see where it ends and find the address alone.
  std::string_view Annotation(const mac::MacAddress &aAddress);

private:
  std::string Make(const mac::MacAddress &aAddress) const;

  VendorLookup FVendorLookup;
  // Remembered answers: for each address the number of its text among
  // those made so far (few: vendors times kinds); memory stays flat.
  mac::MacAddressMemo<std::uint32_t> FMemo;
  std::vector<std::string> FTexts;
  std::unordered_map<std::string, std::uint32_t> FTextIds;
};

} // namespace macfmt
