// Catalogues as gettext PO files: one message per ident, with the ident as
// its context (msgctxt), a source text as msgid and the translation as
// msgstr, and the way back.
#pragma once

#include "TranslationFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace trntool {

struct TPoExportOptions {
  TLangString Language;                // the language of the msgstr texts
  std::optional<TLangString> Source;   // the language of the msgid texts
  QString ProjectName;                 // the header's Project-Id-Version
  QDateTime RevisionDate;              // the header's PO-Revision-Date (UTC)
};

struct TPoExport {
  QByteArray Po;       // UTF-8
  QStringList Skipped; // one line per entry left out, saying why
};

// The PO file of aCatalogue's texts in aOptions.Language, every ident in
// catalogue order; an ident without that language gets an empty msgstr.
//
// msgid is the ident's text in the source language when one is given and
// that text is not empty, and otherwise the ident itself. Where the
// translation starts or ends with a line break and the msgid does not (or
// the other way round), the msgid gets that line break added or removed,
// since msgfmt refuses such a pair; the msgid is only there for the
// translator, and import reads the ident from the context.
//
// Left out (and listed in Skipped): an entry with an empty ident, and one
// whose ident or texts hold a NUL character or a broken UTF-16 surrogate,
// which a PO file cannot carry.
TPoExport ExportPo(const TTranslationFile &aCatalogue, const TPoExportOptions &aOptions);

struct TPoImport {
  int Changed = 0;      // translations set or altered
  int Unchanged = 0;    // translations already as the file says
  int Untranslated = 0; // messages with an empty msgstr, left alone
  QStringList Skipped;  // "LINE: why" for each message not taken
};

// Takes the translations of a PO file (UTF-8, US-ASCII, or the template's
// CHARSET) in aLanguage into aCatalogue, by the ident in each context. Not
// taken, as msgfmt would not take them: fuzzy messages and an empty msgstr
// (untranslated: the catalogue keeps what it has). Obsolete messages (#~)
// are ignored. Skipped, with the reason: messages without context, plural
// messages, idents that the catalogue does not hold, a context repeated in
// the file (the first counts), texts with a NUL character. A syntax error,
// invalid UTF-8, another charset, or a header Language other than
// aLanguage raises EToolFailure (naming aPoName and the line) before
// anything changes. Only texts that differ are set, so importing what an
// export wrote changes nothing.
TPoImport ImportPo(TTranslationFile &aCatalogue, const QByteArray &aPo, const QString &aPoName,
                   const TLangString &aLanguage);

} // namespace trntool
