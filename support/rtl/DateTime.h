// TDateTime: days since 30 December 1899 as a 64-bit float, the time of day
// as the fraction; local time unless a function says otherwise.
#pragma once

using TDateTime = double;
