// What each translation of a catalogue was made from: the msgid of the PO
// message it was imported from, with the source language of that file and
// the translator's comments. Kept beside the catalogue in a small text file
// of its own (<catalogue>.sources), since the catalogue's format has no
// room for it; written crash-safely. Its first line names the catalogue it
// belongs to by the fingerprint of the catalogue's bytes (CatalogueCommit.h
// keeps the two in step).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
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
  TTranslationSources();
  ~TTranslationSources();
  TTranslationSources(TTranslationSources &&) noexcept;
  TTranslationSources &operator=(TTranslationSources &&) noexcept;

  // The sources file that belongs to aCatalogueName.
  static QString FileNameFor(const QString &aCatalogueName);

  // Reads the sources of aCatalogueName; none when the file is missing.
  // Raises EToolFailure naming the file and line when it is damaged, and
  // when it is no regular file or too large (FileChecks.h).
  static TTranslationSources Load(const QString &aCatalogueName);
  // The same of the sources file aFileName itself.
  static TTranslationSources LoadFile(const QString &aFileName);
  // Writes them beside aCatalogueName (crash-safe: the old file stays whole
  // until the new one is complete), with the fingerprints they hold. Raises
  // EToolFailure.
  void Save(const QString &aCatalogueName) const;
  // The bytes of the file, its first line naming the fingerprints of the
  // catalogue it belongs to and of the one before it (the first format's
  // line, which names none, when both are empty).
  QByteArray Serialized(const QByteArray &aCatalogue, const QByteArray &aPrevious) const;

  // The fingerprints that the file's first line names: of the catalogue the
  // records belong to (all zeros while that catalogue is being saved), and of
  // the catalogue before it. Both empty for a file of the first format.
  const QByteArray &CatalogueFingerprint() const { return FCatalogue; }
  const QByteArray &PreviousFingerprint() const { return FPrevious; }
  void SetFingerprints(const QByteArray &aCatalogue, const QByteArray &aPrevious) {
    FCatalogue = aCatalogue;
    FPrevious = aPrevious;
  }
  // The source language that the most records name (ties: the first in
  // code order); empty when none names one.
  QString MostNamedSourceLanguage() const;
  // The ident and language of every record, in the file's order.
  std::vector<std::pair<QString, QString>> Keys() const;

  // The record of aIdent's translation into aLanguage, or nothing.
  std::optional<TTranslationSource> Find(const QString &aIdent, const QString &aLanguage) const;
  void Set(const QString &aIdent, const QString &aLanguage, const TTranslationSource &aSource);
  // Drops the records of aIdent: all of them, or the one of aLanguage.
  void Remove(const QString &aIdent, const QString &aLanguage = {});
  // Moves the records of aOldIdent to aNewIdent.
  void Rename(const QString &aOldIdent, const QString &aNewIdent);

  bool Changed() const { return FChanged; }

private:
  // A record is kept as its line of the file, the way Save writes it (its
  // fields escaped and in UTF-8, without the line break): a record read is
  // a view of the file's bytes, one set is written into FArena. A record
  // left as it was is written back as it was read, without decoding.
  struct Record {
    const char *Line = nullptr;
    qsizetype Size = 0;
    qsizetype IdentSize = 0; // the first field's bytes
    qint32 Next = -1;        // the next record of the same ident, or -1
    bool Live = true;
    // The ident's bytes order as its UTF-16 units do: no escapes and no
    // character beyond U+FFFF.
    bool PlainIdent = true;
    QByteArrayView Ident() const { return {Line, IdentSize}; }
    QByteArrayView Bytes() const { return {Line, Size}; }
  };
  class Arena;

  // Copies aLine into the arena; the copy stays where it is until the
  // sources are freed.
  const char *Keep(QByteArrayView aLine);
  Record RecordFor(const char *aLine, qsizetype aSize) const;
  // The record of aLanguage among the records of the ident that starts at
  // aFirst, or -1.
  qint32 RecordOf(qint32 aFirst, QByteArrayView aLanguage) const;
  // Files the line aLine (kept) as a new record of its ident.
  void Append(const char *aLine, qsizetype aSize);
  // Whether record a orders before record b: by ident, then by language,
  // each by its UTF-16 units.
  bool Before(const Record &a, const Record &b) const;
  // The live records in the order Save writes them.
  std::vector<qint32> Ordered() const;

  QByteArray FRead; // the file's bytes; records read are views of them
  std::unique_ptr<Arena> FArena;
  std::vector<Record> FRecords;
  QHash<QByteArrayView, qint32> FIdents; // an ident's bytes -> its first record
  // The records read held their idents and languages in Save's order, and
  // none was renamed since: Save sorts only the records added after them.
  bool FReadInOrder = true;
  qint32 FReadCount = 0;
  bool FChanged = false;
  QByteArray FCatalogue;
  QByteArray FPrevious;
  QByteArray FLine; // Set's line, its memory used again from one call to the next
};

} // namespace trntool
