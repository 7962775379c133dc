// URL form encoding (application/x-www-form-urlencoded) of UTF-16 text over
// UTF-8, written straight into a UTF-16 buffer. Counting uses AVX2 where the
// processor has it.
#pragma once

#include "SupportExport.h"

#include <QtGlobal>

namespace rtl {

// How many characters FormEncode writes for aLength units at aText.
TARNWICK_SUPPORT_EXPORT qint64 FormEncodedLength(const char16_t *aText, qint64 aLength);

// The room FormEncode needs beyond the encoded length: it writes whole
// table entries and may touch this many characters past the end.
inline constexpr qint64 FormEncodeSlack = 4;

// Encodes aLength units at aText into aOut, which must hold
// FormEncodedLength(aText, aLength) + FormEncodeSlack characters. ASCII
// letters, digits and ! $ ' ( ) * - . _ @ are kept, a space becomes "+",
// every other character's UTF-8 bytes become "%XX" (upper-case hex); a
// surrogate pair is one code point, a surrogate outside a pair is U+FFFD.
// Units are taken as they are: U+0000 is encoded as "%00".
TARNWICK_SUPPORT_EXPORT void FormEncode(const char16_t *aText, qint64 aLength, char16_t *aOut);

} // namespace rtl
