// Runs of control characters written as their JSON escapes eight at a time:
// the escapes of a block are put together in vector registers by a shuffle
// chosen by which of its characters have a two-unit escape, and stored
// whole, with no branch and no table store per character.
#pragma once

#include <QtGlobal>

namespace jsonruns {

// Writes the leading blocks of eight units of aIn (aCount units) in which
// every unit is a control character (below U+0020): "\b", "\t", "\n", "\f"
// and "\r" as these, every other one as "\u00xx" with small hexadecimal
// digits. Returns the units done, a multiple of eight (0 when the first
// block holds another unit), and moves aOut to the end of their output.
// The stores may reach StoreSlack units past that end.
using TWriter = qsizetype (*)(const char16_t *aIn, qsizetype aCount, char16_t *&aOut);

inline constexpr qsizetype StoreSlack = 32;

// The writer for this processor (with SSSE3 on x86-64), or nullptr when it
// has none or vector paths are off (platform/VectorPaths.h): then the
// caller's general path writes the controls too.
TWriter Writer();

} // namespace jsonruns
