// Helpers of the record format shared by the catalogue's parts.
#pragma once

#include "TranslationRecords.h"

#include <QStringView>

namespace trnrec {

// Blank: nothing but characters up to U+0020.
bool IsBlank(QStringView aText);

// Sets aTo to aText, in aTo's own memory when it is large enough and not
// shared: a caller that looks up one text after another into one variable
// allocates only while the texts grow.
void AssignText(QString &aTo, QStringView aText);

// The list key of a language code: its 8-bit characters as text, through the
// ANSI code page. Keys of two ASCII characters are shared.
QString LanguageKey(const TLangString &aLanguage);

} // namespace trnrec
