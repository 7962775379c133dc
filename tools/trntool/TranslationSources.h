// What each translation of a catalogue was made from: the msgid of the PO
// message it was imported from, with the source language of that file and
// the translator's comments. Kept beside the catalogue in a small text file
// of its own (<catalogue>.sources), since the catalogue's format has no
// room for it; written crash-safely.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <optional>
#include <utility>
#include <vector>

namespace trntool {

struct TTranslationSource {
  QString SourceLanguage; // the PO file's source language; empty: the msgid was the ident
  QString Msgid;          // the msgid the translation was made from
  QString Translation;    // the translation as imported; the record holds while it is unchanged
  QStringList Comments;   // translator comments, without their "# "
};

class TTranslationSources {
public:
  // The sources file that belongs to aCatalogueName.
  static QString FileNameFor(const QString &aCatalogueName);

  // Reads the sources of aCatalogueName; none when the file is missing.
  // Raises EToolFailure naming the file and line when it is damaged.
  static TTranslationSources Load(const QString &aCatalogueName);
  // Writes them beside aCatalogueName (crash-safe: the old file stays whole
  // until the new one is complete). Raises EToolFailure.
  void Save(const QString &aCatalogueName) const;

  // The record of aIdent's translation into aLanguage, or nothing.
  std::optional<TTranslationSource> Find(const QString &aIdent, const QString &aLanguage) const;
  void Set(const QString &aIdent, const QString &aLanguage, const TTranslationSource &aSource);
  // Drops the records of aIdent: all of them, or the one of aLanguage.
  void Remove(const QString &aIdent, const QString &aLanguage = {});
  // Moves the records of aOldIdent to aNewIdent.
  void Rename(const QString &aOldIdent, const QString &aNewIdent);

  bool Changed() const { return FChanged; }

private:
  // An ident's records by language. A few languages each: a short list
  // costs a fraction of a hash's memory and time per ident, and the first
  // record lives in the hash's own node, not in memory of its own.
  using LanguageRecords = QVarLengthArray<std::pair<QString, TTranslationSource>, 1>;
  // The record of aLanguage among aRecords, or null.
  static TTranslationSource *RecordOf(LanguageRecords &aRecords, const QString &aLanguage);

  // Drops the order of the idents: Save sorts them all.
  void ForgetOrder();

  QHash<QString, LanguageRecords> FRecords; // ident -> language -> record
  // The order Save writes the idents in, while it is known without sorting
  // them all: the file's idents as read (when the file held them in order)
  // and apart from them the idents added since, unsorted.
  bool FOrderKnown = true;
  std::vector<QString> FReadIdents;
  std::vector<QString> FAddedIdents;
  bool FChanged = false;
};

} // namespace trntool
