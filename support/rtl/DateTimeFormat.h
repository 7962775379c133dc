// ISO 8601 text of a TDateTime.
#pragma once

#include "SupportExport.h"
#include "rtl/DateTime.h"

#include <QString>

#include <optional>

namespace rtl {

// aValue as "YYYY-MM-DDThh:mm:ss.zzzZ", rounded to the millisecond and taken
// as UTC without any conversion. A negative value counts days back from
// 30 December 1899 with the time of day as its positive fraction (-1.25 is
// 29 December 1899 06:00). Empty for NaN, infinities and values outside the
// years 1 to 9999.
TARNWICK_SUPPORT_EXPORT std::optional<QString> DateTimeToISO8601(TDateTime aValue);

} // namespace rtl
