// The fast way through a clean list: lines that hold nothing but an address
// of six two-digit groups split by one separator (0A-1B-2C-3D-4E-5F,
// 0a:1b:2c:3d:4e:5f) are rewritten into a notation that maps their
// characters (case, separator, or the separators dropped) sixteen bytes at
// a time, without reading them as addresses one by one. Any other line is
// left to the runner's reading, which gives the same text for these.
#pragma once

#include "ByteStreams.h"
#include "MacfmtRun.h"

#include <cstddef>
#include <string_view>

namespace macfmt {

// Whether aSettings write each line's address alone in a notation that
// ConvertCanonicalLines makes: one address per line, text output, no -a or
// --info, and dash, DASH, colon, COLON, bare or BARE.
bool WritesCanonicalLines(const MacfmtSettings &aSettings);

// Rewrites the lines at the start of aText, up to the first that is not such
// an address (or is not ended by a line break), into aOut in
// aSettings.format, each with its line break. Returns the bytes of aText
// used; aLines grows by the lines written. aVector false takes the plain
// path that processors without SSE2 take (for the tests).
std::size_t ConvertCanonicalLines(std::string_view aText, const MacfmtSettings &aSettings, OutputBuffer &aOut,
                                  std::size_t &aLines, bool aVector = true);

} // namespace macfmt
