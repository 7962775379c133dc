// Code-page conversion: the process-wide ANSI code page and conversions
// between UTF-16 text and the bytes of a Windows code page (through ICU).
#pragma once

#include "SupportExport.h"
#include "rtl/Exception.h"

#include <QByteArray>
#include <QString>

namespace rtl {

// The process-wide ANSI code page, 1252 (Windows Western) unless set.
TARNWICK_SUPPORT_EXPORT int AnsiCodePage();
// Sets the ANSI code page for the whole process. The number is not checked
// here; a conversion with a code page that has no converter raises.
TARNWICK_SUPPORT_EXPORT void SetAnsiCodePage(int codePage);

// What becomes of a character that a code page cannot hold.
enum class TUnmappable {
  // A best-fit character where there is one (a letter without its accent, a
  // full-width form as its ASCII form, a typographic dash as "-"), else the
  // code page's default character.
  BestFit,
  // The code page's default character ("?"; U+FFFD in UTF-8), always.
  DefaultChar
};

// Converts text to the bytes of codePage (a Windows code page number such as
// 1252, 1250, 932 or 65001) as the system's default conversion does: a
// character the code page holds is written as such; one it lacks becomes
// what aUnmappable says (best fit, as the system's default conversion does,
// unless asked otherwise). A lone surrogate becomes the default character.
// Raises EConvertError for a code page that has no converter.
TARNWICK_SUPPORT_EXPORT QByteArray UnicodeToCodePage(const QString &text, int codePage,
                                                 TUnmappable aUnmappable = TUnmappable::BestFit);

// Converts the bytes of codePage to text. Bytes the code page leaves
// undefined map as the system maps them (1252: 0x81 gives U+0081); a byte
// sequence that is not valid in a multi-byte code page gives U+FFFD.
// Raises EConvertError for a code page that has no converter.
TARNWICK_SUPPORT_EXPORT QString CodePageToUnicode(const QByteArray &bytes, int codePage);

} // namespace rtl
