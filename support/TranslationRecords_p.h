// Helpers of the record format shared by the catalogue's parts.
#pragma once

#include "TranslationRecords.h"

#include <QStringView>

namespace trnrec {

// Blank: nothing but characters up to U+0020.
bool IsBlank(QStringView aText);

// The list key of a language code: its 8-bit characters as text, through the
// ANSI code page. Keys of two ASCII characters are shared.
QString LanguageKey(const TLangString &aLanguage);

} // namespace trnrec
