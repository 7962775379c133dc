// The translation file format: its records in memory (TTranslatedString,
// TTranslationEntry) and their reading and writing at explicit offsets.
//
// File layout: a plain sequence of entry records, all integers unsigned
// 32-bit little-endian, all texts UTF-16LE without terminator.
//   entry: IdentBytes, ident, EntrySize (= 8 + IdentBytes + slot sizes), slots
//   slot:  2 code bytes, TextBytes, text, 2 filler bytes (never read)
// The writer extends the stream only to one byte before a record's end, so
// a file whose last entry has a translation lacks the last filler byte;
// readers accept that form, the complete one, and an entry without slots.
#pragma once

#include "LangString.h"
#include "SupportExport.h"
#include "rtl/Exception.h"
#include "rtl/Object.h"
#include "rtl/Stream.h"
#include "rtl/StringList.h"

#include <QString>
#include <functional>
#include <memory>

class TTranslationStore;

// A record that reaches past the end of the stream or contradicts itself.
// Raised by the stream readers below; nothing of the damaged record is kept.
RTL_DECLARE_SUPPORT_EXCEPTION(ETranslationFileDamaged, rtl::Exception);

// One translation: a two-character language code and its text.
class TARNWICK_SUPPORT_EXPORT TTranslatedString : public rtl::TObject {
public:
  // Reads the slot at aOffset. Raises ETranslationFileDamaged when the slot
  // reaches past the end of the stream. The stream position is kept.
  TTranslatedString(rtl::TStream &aStream, qint64 aOffset);
  // A translation made in memory. The code is normalised: two characters
  // upper-cased (a-z only), one character padded with a space, none as two spaces.
  TTranslatedString(const TLangString &aLanguage, const QString &aTranslation);

  const TLangString &Language() const { return FLanguage; }
  const QString &Translation() const { return FTranslation; }
  void SetTranslation(const QString &aTranslation) { FTranslation = aTranslation; }

  // Writes the slot at aOffset and returns aOffset + Size(). Extends a
  // shorter stream to one byte before the slot's end first; the filler bytes
  // are left as the stream holds them. The stream position is kept.
  qint64 Write(rtl::TStream &aStream, qint64 aOffset);
  // The slot's length in bytes: 8 + 2 * the characters of the text.
  quint32 Size() const;

private:
  friend class TTranslationEntry;
  friend class TTranslationStore;
  TTranslatedString() = default;

  TLangString FLanguage;
  QString FTranslation;
};

// One ident with its translations, filed by language code (sorted, letter
// case aside, duplicates rejected, owned).
class TARNWICK_SUPPORT_EXPORT TTranslationEntry : public rtl::TObject {
public:
  // Reads the record at aOffset (see Read).
  TTranslationEntry(rtl::TStream &aStream, qint64 aOffset);
  // Scans the stream from offset 0 for the record whose ident equals aIdent
  // exactly (letter case counts); without one, an entry aIdent with no
  // translations. Damage met on the way raises ETranslationFileDamaged.
  TTranslationEntry(rtl::TStream &aStream, const QString &aIdent);
  // An entry without translations.
  explicit TTranslationEntry(const QString &aIdent);
  // An entry with one translation, filed under aLanguage as given.
  TTranslationEntry(const QString &aIdent, const TLangString &aLanguage, const QString &aTranslation);
  ~TTranslationEntry() override;

  TTranslationEntry(const TTranslationEntry &) = delete;
  TTranslationEntry &operator=(const TTranslationEntry &) = delete;

  const QString &Ident() const { return FIdent; }
  void SetIdent(const QString &aIdent) { FIdent = aIdent; }
  quint32 TranslationsCount() const { return static_cast<quint32>(FTranslations.Count()); }

  // Replaces the ident and the translations with those of the record at
  // aOffset and returns the offset after its last slot. A language that
  // occurs twice keeps its first slot; each repetition is shown in an error
  // box. A record that reaches past the end of the stream or whose sizes
  // disagree raises ETranslationFileDamaged and leaves the entry as it was.
  // The stream position is kept.
  qint64 Read(rtl::TStream &aStream, qint64 aOffset);
  // Writes the record at aOffset and returns the offset after its last slot
  // (aOffset + Size()). Extends a shorter stream to one byte before that
  // offset first (to exactly it for an entry without translations). The
  // stream position is kept.
  qint64 Write(rtl::TStream &aStream, qint64 aOffset);
  // The record's length in bytes: 8 + 2 * the ident's characters + the slot sizes.
  quint32 Size() const;

  // True when a translation is filed under aLanguage and its text is not
  // blank (not made only of characters up to U+0020).
  bool HasTranslation(const TLangString &aLanguage) const;
  // The keys in list order joined by CR LF, without a line break at the end.
  QString GetLanguages() const;
  // "key=text" of the translation at aIndex; empty past the last one.
  QString GetTypedTranslation(quint32 aIndex) const;
  // Deletes the translation filed under aLanguage, if there is one.
  void RemoveTranslation(const TLangString &aLanguage);

private:
  friend class TTranslationFile;
  friend class TTranslationStore;

  // Read, telling aRepeatedLanguage of each repeated language instead of
  // showing it.
  qint64 ReadRecord(rtl::TStream &aStream, qint64 aOffset,
                    const std::function<void(const QString &aLanguage)> &aRepeatedLanguage);

  // The text filed under aLanguage; the ident when there is none.
  QString GetTranslation(const TLangString &aLanguage) const;
  // Replaces the text filed under aLanguage, or files a new translation under it.
  void SetTranslation(const TLangString &aLanguage, const QString &aTranslation);
  // The translation filed under aLanguage, or null.
  TTranslatedString *Find(const TLangString &aLanguage) const;
  // The translations in list order.
  TTranslatedString *At(qsizetype aIndex) const;

  QString FIdent;
  rtl::TStringList FTranslations{rtl::TDuplicates::dupError, true};
};
