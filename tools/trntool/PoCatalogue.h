// Catalogues as gettext PO files: one message per ident, with the ident as
// its context (msgctxt), a source text as msgid and the translation as
// msgstr, and the way back.
#pragma once

#include "TranslationFiles.h"
#include "TranslationSources.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace trntool {

struct TPoExportOptions {
  TLangString Language;                // the language of the msgstr texts
  // A template (.pot) for msginit and msgmerge: every msgstr empty, the
  // header's fields left for msginit to fill, Language not used.
  bool Template = false;
  std::optional<TLangString> Source;   // the language of the msgid texts
  QString ProjectName;                 // the header's Project-Id-Version
  QDateTime RevisionDate;              // the header's PO-Revision-Date (UTC)
  const TTranslationSources *Sources = nullptr; // what the translations were made from
};

struct TPoExport {
  QByteArray Po;       // UTF-8
  QStringList Skipped; // one line per entry left out, saying why
  int Fuzzy = 0;       // translations marked fuzzy: their source text changed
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
//
// With Sources, a translation that is still the one imported gets the
// translator comments it came with; and when its record has the same source
// language as aOptions.Source but another msgid than today's, the source
// text has changed since: the message is marked fuzzy, with the msgid it
// was translated from as the previous msgid (#|), as msgmerge marks it.
TPoExport ExportPo(const TTranslationFile &aCatalogue, const TPoExportOptions &aOptions);

// The msgid of an entry's message beside the translation aMsgstr: aSource
// (its text in the source language) when that is not empty, else the ident,
// with a line break added or removed at either end where aMsgstr has one
// and the msgid does not, or the other way round (msgfmt refuses such a pair).
QString PoMsgidFor(const QString &aSource, const QString &aIdent, const QString &aMsgstr);

struct TPoImportOptions {
  // The language whose texts the msgids are, where the file's header does
  // not name one (X-Source-Language).
  std::optional<TLangString> Source;
  // Take translations whose msgid is not today's source text.
  bool Force = false;
  // Add the idents that the catalogue does not hold (a catalogue made from
  // a template), with the msgid as the text in the source language where
  // that language is known; otherwise their messages are skipped.
  bool AddIdents = false;
  // Where to record what each translation taken was made from (its msgid,
  // the file's source language, the translator comments).
  TTranslationSources *Sources = nullptr;
};

// Why a message of a PO file was not taken.
enum class TPoSkipKind {
  Fuzzy,      // marked fuzzy
  NoContext,  // no msgctxt, so no ident
  Plural,     // plural forms
  Unknown,    // an ident the catalogue does not hold (without AddIdents)
  EmptyIdent, // an empty ident, which cannot be added
  Repeated,   // an ident that an earlier message of the file gave already
  Nul,        // a text with a NUL character
  Stale,      // made from an earlier source text (without Force)
};

struct TPoSkip {
  TPoSkipKind Kind;
  QString Text; // "FILE:LINE: skipped \"IDENT\": why"
};

// Where the source language of a file's msgids came from.
struct TPoSourceChoice {
  enum From { Header, Option, Found, Idents };
  From Taken = Idents;
  std::optional<TLangString> Language; // none: the msgids are the idents
  int Agreeing = 0; // Found and Idents: the messages whose msgid is that text
  int Compared = 0; // Found and Idents: the messages compared (their idents held)
};

struct TPoImport {
  int Changed = 0;      // translations set or altered
  int Unchanged = 0;    // translations already as the file says
  int Untranslated = 0; // messages with an empty msgstr, left alone
  int Added = 0;        // idents added (AddIdents)
  std::vector<TPoSkip> Skipped; // each message not taken, in file order
  TPoSourceChoice Source;
  // Of the skipped messages: fuzzy ones, unknown idents, and translations
  // refused because their msgid is not today's source text.
  int Fuzzy = 0;
  int Unknown = 0;
  int Stale = 0;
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
//
// A translation is tied to the text it was made from: its msgid must be the
// msgid that an export would write today from the source language. That
// language is the one the header's X-Source-Language names; else
// aOptions.Source; else the language whose texts equal the msgids of the
// most messages (the whole file compared, the imported language left out);
// and only where no language's texts equal more msgids than the idents do,
// the msgids are taken for the idents. Which one was taken, and why, is in
// the result's Source. A translation that differs was made from an earlier
// source text and is skipped, unless aOptions.Force.
TPoImport ImportPo(TTranslationFile &aCatalogue, const QByteArray &aPo, const QString &aPoName,
                   const TLangString &aLanguage, const TPoImportOptions &aOptions = {});

} // namespace trntool
