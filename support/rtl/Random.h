// The process-wide pseudo-random generator: a general-purpose one for test
// data and made-up names. It is NOT cryptographic; nothing that guards a
// secret (keys, tokens, passwords) may draw from it.
#pragma once

#include "SupportExport.h"

#include <QtGlobal>

namespace rtl {

// Re-seeds the generator from the high-resolution clock mixed with the
// generator's previous output, so two calls within one clock tick still
// lead to different sequences.
TARNWICK_SUPPORT_EXPORT void Randomize();

// A number drawn uniformly from 0 to aRange - 1; 0 when aRange is 0.
TARNWICK_SUPPORT_EXPORT quint32 Random(quint32 aRange);

} // namespace rtl
