// Catalogue objects (TTranslationFile): idents with their translations,
// attached to a translation file that they edit and save; and the class
// functions of the program's own catalogue (ApplicationCatalogue.cpp).
#pragma once

#include "SupportExport.h"
#include "TranslationRecords.h"
#include "rtl/FileStream.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A catalogue of idents with their translations, attached to a translation
// file that it holds open without sharing. Entries are sorted by ident,
// letter case aside; a repeated ident is ignored.
class TARNWICK_SUPPORT_EXPORT TTranslationFile : public rtl::TObject {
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

  qint32 Count() const;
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
  // AddOrSet(ident, aLanguage, text) for each (ident, text) of aTexts in
  // turn, with the same result, in time linear in the entries and the pairs
  // (the idents added take n log n): an import of many texts at once. Sets
  // Changed unless aTexts is empty.
  void SetTranslations(const TLangString &aLanguage, const std::vector<std::pair<QString, QString>> &aTexts);
  // Empty for an absent ident; the ident itself when its entry lacks aLanguage.
  QString GetTranslation(const QString &aIdent, const TLangString &aLanguage) const;
  // Empty for an index past the end; the ident when the entry lacks aLanguage.
  QString GetTranslation(quint32 aIndex, const TLangString &aLanguage) const;
  // False for an absent ident or a missing or blank translation.
  bool HasTranslation(const QString &aIdent, const TLangString &aLanguage) const;
  // The entry's languages joined by CR LF; empty for an absent ident.
  QString GetLanguages(const QString &aIdent) const;
  // The ident as filed that equals aIdent (letter case aside), or nothing.
  std::optional<QString> FindIdent(const QString &aIdent) const;
  // Calls aVisit with the language key and the text of each translation of
  // aIdent's entry (letter case aside), in key order; nothing for an absent
  // ident. The views are valid during the call.
  void ForEachTranslation(const QString &aIdent,
                          const std::function<void(QStringView aKey, QStringView aText)> &aVisit) const;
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
  // True when the last LoadFromFile read the file whole and found it as a
  // save writes it: every record intact, sorted by ident without repeats,
  // each with its languages in order without repeats and lengths even. A
  // check (TranslationScan.h) of such a file finds nothing. False for any
  // other file, which may still have no problem, and without a file.
  bool LoadedAsSaved() const { return FLoadedAsSaved; }
  // Closes the attached file and replaces the entries with those of
  // aStream, read from its start as LoadFromFile reads a file, but with no
  // error box and nothing attached: the stream stays the caller's, for a
  // program that only looks things up. Returns LoadedAsSaved(); when False,
  // the entries before the first damaged record are in, and a check
  // (TranslationScan.h) tells what the rest holds. Errors of the stream
  // reach the caller (the catalogue is then empty). Changed is kept.
  bool ReadFromStream(rtl::TStream &aStream);
  // Writes every entry to the attached file when Changed, then clears
  // Changed. The file is replaced whole (a new file beside it, flushed and
  // renamed over it), so a crash or a full disk leaves either the old
  // content or the new; the new file is held without sharing from its
  // creation on. Without a file raises UnableToSaveWithoutFileAssigned; a
  // failed write raises the stream's error, keeps the old content and
  // leaves Changed True.
  void Save();
  // Save() for the attached file's exact name; otherwise replaces aFileName
  // whole with every entry, as Save does (held without sharing meanwhile),
  // and closes it again.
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
  // meanwhile). Repeated idents and languages are shown in error boxes in
  // the order of the file, once every entry is in: the first ten one by
  // one, the rest counted in one box; damage in one box after them. A path
  // that exists but is no regular file (never waited on), or that cannot be
  // opened or read, leaves the catalogue empty and says why in an error box.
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
  void SeedWithMessages();

  // The entries: sorted by ident, letter case aside; a repeated ident is ignored.
  std::unique_ptr<TTranslationStore> FStore;
  bool FChanged = false;
  bool FLoadedAsSaved = false;
  // The attached file, held without sharing, and its name.
  std::unique_ptr<rtl::TStream> FFile;
  QString FFileName;
  // The file that the last Save replaced, still open and locked: another
  // process that opened it by name just before the rename must not be able
  // to take its lock once it is released, and so open a file that is no
  // longer the catalogue's. Released at the next Save.
  std::unique_ptr<rtl::TStream> FReplacedFile;
};
