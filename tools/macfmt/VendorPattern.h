// --vendor --regex: a Perl-compatible pattern, case-insensitive and with
// Unicode properties, that an organisation must match somewhere.
#pragma once

#include "VendorNameSearch.h"

#include <string_view>

namespace macfmt {

// The query of aPattern; an unusable one, with the reason and offset, when
// it does not compile.
mac::VendorNameQuery VendorPatternQuery(std::string_view aPattern);

} // namespace macfmt
