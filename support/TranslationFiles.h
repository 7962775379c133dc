// The translation catalogue: the binary translation file format and its
// records (TTranslatedString, TTranslationEntry), catalogue objects that
// edit such files (TTranslationFile), and the application-wide catalogue
// that is loaded from the file beside the program at start.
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
#include "rtl/Exception.h"
#include "rtl/FileStream.h"
#include "rtl/Object.h"
#include "rtl/StringList.h"

#include <QString>
#include <memory>

// A record that reaches past the end of the stream or contradicts itself.
// Raised by the stream readers below; nothing of the damaged record is kept.
RTL_DECLARE_EXCEPTION(ETranslationFileDamaged, rtl::Exception);

// One translation: a two-character language code and its text.
class TTranslatedString : public rtl::TObject {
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
  TTranslatedString() = default;

  TLangString FLanguage;
  QString FTranslation;
};

// One ident with its translations, filed by language code (sorted, letter
// case aside, duplicates rejected, owned).
class TTranslationEntry : public rtl::TObject {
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

// A catalogue of idents with their translations, attached to a translation
// file that it holds open without sharing. Entries are sorted by ident,
// letter case aside; a repeated ident is ignored.
class TTranslationFile : public rtl::TObject {
public:
  // An empty catalogue without file; after ClassCreate it is seeded with the
  // catalogue classes' own messages in German and English. Changed is False.
  TTranslationFile();
  // TTranslationFile(), then LoadFromFile(aFileName).
  explicit TTranslationFile(const QString &aFileName);
  // Frees the entries and closes the file; unsaved changes are not written.
  ~TTranslationFile() override;

  TTranslationFile(const TTranslationFile &) = delete;
  TTranslationFile &operator=(const TTranslationFile &) = delete;

  qint32 Count() const { return static_cast<qint32>(FEntries.Count()); }
  bool Changed() const { return FChanged; }

  // Adds an empty entry, or finds the present one; its position. Sets Changed.
  quint32 Add(const QString &aNewIdent);
  // Adds aNewIdent when neither ident is present; renames aOldIdent to it
  // when only aOldIdent is; changes nothing when aNewIdent is present.
  // Returns the entry's position (for a rename, the one before it moved).
  // Sets Changed in every case.
  quint32 AddOrSet(const QString &aOldIdent, const QString &aNewIdent);
  // AddOrSet(aIdent, aIdent, aLanguage, aTranslation).
  quint32 AddOrSet(const QString &aIdent, const TLangString &aLanguage, const QString &aTranslation);
  // As the two-ident form, and the entry then holds aTranslation under
  // aLanguage (an entry of aOldIdent is left alone when aNewIdent is present).
  quint32 AddOrSet(const QString &aOldIdent, const QString &aNewIdent, const TLangString &aLanguage,
                   const QString &aTranslation);
  // Sets the translation of the entry at aIndex, and Changed; nothing for an
  // index past the end.
  void SetTranslation(quint32 aIndex, const TLangString &aLanguage, const QString &aTranslation);
  // Empty for an absent ident; the ident itself when its entry lacks aLanguage.
  QString GetTranslation(const QString &aIdent, const TLangString &aLanguage) const;
  // Empty for an index past the end; the ident when the entry lacks aLanguage.
  QString GetTranslation(quint32 aIndex, const TLangString &aLanguage) const;
  // False for an absent ident or a missing or blank translation.
  bool HasTranslation(const QString &aIdent, const TLangString &aLanguage) const;
  // The entry's languages joined by CR LF; empty for an absent ident.
  QString GetLanguages(const QString &aIdent) const;
  // Every language of every entry once (letter case aside), sorted, each
  // followed by CR LF.
  QString GetLanguages() const;

  // The accessors of the Ident[index] and TranslationsCount[ident] properties.
  // The ident at aIndex; empty for an index outside the list.
  QString Getident(qint32 aIndex) const;
  // Renames the ident at aIndex (moving its entry to its sorted place) and
  // sets Changed. A name that another entry holds raises the
  // NoDuplicatesAllowed error; the same name in other letter case changes
  // nothing; an index outside the list raises rtl::EListError.
  void SetIdent(qint32 aIndex, const QString &aNewValue);
  // The number of translations of aIdent; 0 when it is absent.
  qint32 GetTranslationsCount(const QString &aIdent) const;

  // Closes the attached file, clears the entries and attaches aFileName:
  // opened for reading and writing without sharing, or created empty when
  // it is missing; then reads its entries (the first of a repeated ident
  // stays). A failing open raises the ExceptionOnFileOpen error and leaves
  // the catalogue empty without file. Damage shows one error box, keeps the
  // entries before it and attaches the file all the same (a later Save
  // writes what was read, without the damaged rest). An empty name
  // just leaves the catalogue empty without file. Changed is kept.
  void LoadFromFile(const QString &aFileName);
  // Writes every entry to the attached file when Changed, then clears
  // Changed. Without a file raises UnableToSaveWithoutFileAssigned; a failed
  // write raises the stream's error and leaves Changed True.
  void Save();
  // Save() for the attached file's exact name; otherwise writes every entry
  // to aFileName (opened without sharing, or created) and closes it again.
  // The attached file and Changed stay as they were.
  void SaveToFile(const QString &aFileName);
  // Clears aFillList, then adds every ident in order with its entry as the
  // object (the entries stay the catalogue's). A null list raises
  // CannotFillUnassigned; a list that owns its objects (and so would free
  // the entries) raises CannotFillOwningList.
  void FillIdents(rtl::TStringList *aFillList) const;
  // Clears aFillList, then adds "key=text" for each translation of aIdent.
  // A null list raises CannotFillUnassigned.
  void FillTranslations(const QString &aIdent, rtl::TStringList *aFillList) const;
  // RemoveTranslation(aLanguage) on every entry. Sets Changed when a
  // translation went, so that Save writes the removal.
  void RemoveLanguage(const TLangString &aLanguage);
  // Deletes the entry of aIdent, if present, and then sets Changed.
  void RemoveIdent(const QString &aIdent);
  // Deletes the entry at aIndex, if there is one. Sets Changed in every case.
  void RemoveIdent(quint32 aIndex);

  // --- The application-wide catalogue (class functions) ---

  // Sets up the catalogue of the running program: the module's path with
  // the extension ".trn", read when the file exists (letting others read it
  // meanwhile). Repeated idents and languages and damage are each shown in
  // an error box, and loading goes on. A file that exists but cannot be
  // opened or read leaves the catalogue empty and says why in an error box.
  static void ClassCreate();
  // As ClassCreate, for the module at aModulePath.
  static void ClassCreate(const QString &aModulePath);
  // Frees the catalogue and clears ClassFileName; later look-ups yield the ident.
  static void ClassDestroy();
  // True with aResult the text when the catalogue holds aIdent (letter case
  // aside) with a non-blank translation under aLanguage; otherwise False
  // with aResult = aIdent.
  static bool ClassGetString(const QString &aIdent, const TLangString &aLanguage, QString &aResult);
  // The same in CurrentLanguage.
  static bool ClassGetString(const QString &aIdent, QString &aResult);
  // The text in CurrentLanguage, or the ident.
  static QString ClassGetString(const QString &aIdent);

  static const QString &ClassFileName();
  static bool ClassCreated();
  // aModulePath with the extension of its file name replaced by ".trn"
  // (appended when it has none); empty for an empty path.
  static QString CatalogueFileNameOf(const QString &aModulePath);

private:
  TTranslationEntry *EntryAt(qsizetype aIndex) const;
  TTranslationEntry *EntryOf(const QString &aIdent) const;
  void SeedWithMessages();
  // Writes every entry from offset 0 of aFile, which is emptied first.
  void WriteAllTo(rtl::TFileStream &aFile);

  rtl::TStringList FEntries{rtl::TDuplicates::dupIgnore, true};
  bool FChanged = false;
  std::unique_ptr<rtl::TFileStream> FFile;
};
