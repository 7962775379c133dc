// Catalogue objects: editing idents and translations in memory, attaching
// a translation file, and saving it.
#include "TranslationCatalogue.h"

#include "TranslationMessages_p.h"
#include "TranslationRecords_p.h"
#include "rtl/ErrorBox.h"

#include <QFileInfo>

using trnmsg::Message;

// Edits a catalogue of idents and their translations in memory and moves it to and from a file.
// The entry list is the shared state: lookups go through EntryOf by ident and EntryAt by position,
// and the edits mark FChanged. LoadFromFile attaches a file, replaces the entries and leaves
// FChanged alone. Save writes only when FChanged is set, while SaveToFile writes to another file
// whatever FChanged says; both hand the layout to WriteAllTo.
TTranslationFile::TTranslationFile() {
  if (ClassCreated())
    SeedWithMessages();
  // Seeding goes through Add and SetTranslation, which both set FChanged; without this reset a new
  // catalogue would count as edited.
  FChanged = false;
}

// Loading clears the list first, so seeded messages do not survive here, even for an empty name.
TTranslationFile::TTranslationFile(const QString &aFileName) : TTranslationFile() { LoadFromFile(aFileName); }

TTranslationFile::~TTranslationFile() = default;

void TTranslationFile::SeedWithMessages() {
  for (const trnmsg::SeedMessage &message : trnmsg::SeedMessages) {
    // The position stays valid for both calls below, because setting a translation does not move
    // an entry.
    const quint32 index = Add(QString::fromUtf16(message.Ident));
    SetTranslation(index, TLangString("DE"), QString::fromUtf16(message.German));
    SetTranslation(index, TLangString("EN"), QString::fromUtf16(message.English));
  }
}

// The cast holds because this class puts nothing but TTranslationEntry objects into the list; keep
// it so when adding entries.
TTranslationEntry *TTranslationFile::EntryAt(qsizetype aIndex) const {
  return static_cast<TTranslationEntry *>(FEntries.Objects(aIndex));
}

// Gives null for an absent ident, so callers test the result before using it.
TTranslationEntry *TTranslationFile::EntryOf(const QString &aIdent) const {
  return static_cast<TTranslationEntry *>(FEntries.FindObject(aIdent));
}

// With both idents equal, the rename branch of AddOrSet cannot be reached: the ident is either
// found or added.
quint32 TTranslationFile::Add(const QString &aNewIdent) { return AddOrSet(aNewIdent, aNewIdent); }

quint32 TTranslationFile::AddOrSet(const QString &aOldIdent, const QString &aNewIdent) {
  FChanged = true;
  qsizetype oldIndex, newIndex;
  // The new ident is looked up first, so a rename can never produce two entries with the same
  // ident.
  if (FEntries.Find(aNewIdent, newIndex))
    return static_cast<quint32>(newIndex);
  if (!FEntries.Find(aOldIdent, oldIndex))
    return static_cast<quint32>(FEntries.AddObject(aNewIdent, new TTranslationEntry(aNewIdent)));
  // The ident is held twice: lookups use the list key, while writing a record uses the entry's own
  // copy. Both must change together, and the entry first, since SetKey may move it away from
  // oldIndex.
  EntryAt(oldIndex)->SetIdent(aNewIdent);
  FEntries.SetKey(oldIndex, aNewIdent);
  return static_cast<quint32>(oldIndex);
}

quint32 TTranslationFile::AddOrSet(const QString &aIdent, const TLangString &aLanguage, const QString &aTranslation) {
  return AddOrSet(aIdent, aIdent, aLanguage, aTranslation);
}

quint32 TTranslationFile::AddOrSet(const QString &aOldIdent, const QString &aNewIdent, const TLangString &aLanguage,
                                   const QString &aTranslation) {
  FChanged = true;
  qsizetype oldIndex, newIndex;
  if (FEntries.Find(aNewIdent, newIndex)) {
    EntryAt(newIndex)->SetTranslation(aLanguage, aTranslation);
    return static_cast<quint32>(newIndex);
  }
  if (!FEntries.Find(aOldIdent, oldIndex))
    return static_cast<quint32>(
        FEntries.AddObject(aNewIdent, new TTranslationEntry(aNewIdent, aLanguage, aTranslation)));
  // The pointer is fetched before SetKey, after which oldIndex may name another entry.
  TTranslationEntry *entry = EntryAt(oldIndex);
  entry->SetIdent(aNewIdent);
  entry->SetTranslation(aLanguage, aTranslation);
  FEntries.SetKey(oldIndex, aNewIdent);
  return static_cast<quint32>(oldIndex);
}

// Every edit below marks the catalogue changed when it changes something, so
// that Save writes it; an edit that Save silently dropped would be lost.
void TTranslationFile::SetTranslation(quint32 aIndex, const TLangString &aLanguage, const QString &aTranslation) {
  if (aIndex >= static_cast<quint32>(Count()))
    return;
  EntryAt(aIndex)->SetTranslation(aLanguage, aTranslation);
  FChanged = true;
}

QString TTranslationFile::GetTranslation(const QString &aIdent, const TLangString &aLanguage) const {
  const TTranslationEntry *entry = EntryOf(aIdent);
  return entry ? entry->GetTranslation(aLanguage) : QString();
}

QString TTranslationFile::GetTranslation(quint32 aIndex, const TLangString &aLanguage) const {
  if (aIndex >= static_cast<quint32>(Count()))
    return {};
  return EntryAt(aIndex)->GetTranslation(aLanguage);
}

bool TTranslationFile::HasTranslation(const QString &aIdent, const TLangString &aLanguage) const {
  const TTranslationEntry *entry = EntryOf(aIdent);
  return entry && entry->HasTranslation(aLanguage);
}

QString TTranslationFile::GetLanguages(const QString &aIdent) const {
  const TTranslationEntry *entry = EntryOf(aIdent);
  return entry ? entry->GetLanguages() : QString();
}

QString TTranslationFile::GetLanguages() const {
  // The temporary list drops repeats and does not own objects: entries with DE, EN and DE, FR give
  // DE, EN and FR.
  rtl::TStringList languages(rtl::TDuplicates::dupIgnore, false);
  for (qsizetype i = 0; i < FEntries.Count(); ++i) {
    const rtl::TStringList &keys = EntryAt(i)->FTranslations;
    for (qsizetype k = 0; k < keys.Count(); ++k)
      languages.Add(keys.Strings(k));
  }
  return languages.Text();
}

QString TTranslationFile::Getident(qint32 aIndex) const {
  return aIndex >= 0 && aIndex < Count() ? FEntries.Strings(aIndex) : QString();
}

void TTranslationFile::SetIdent(qint32 aIndex, const QString &aNewValue) {
  qsizetype present;
  // This check precedes the index check, so a name already in use raises the duplicate error even
  // when aIndex is outside the list.
  if (FEntries.Find(aNewValue, present)) {
    if (present != aIndex)
      throw rtl::Exception(Message(trnmsg::NoDuplicatesAllowed, {aNewValue}));
    return;
  }
  TTranslationEntry *entry = EntryAt(aIndex); // raises the list's index error
  entry->SetIdent(aNewValue);
  FEntries.SetKey(aIndex, aNewValue);
  FChanged = true;
}

qint32 TTranslationFile::GetTranslationsCount(const QString &aIdent) const {
  const TTranslationEntry *entry = EntryOf(aIdent);
  return entry ? static_cast<qint32>(entry->TranslationsCount()) : 0;
}

void TTranslationFile::LoadFromFile(const QString &aFileName) {
  // The old file is released first: it is held without sharing, so loading the same name again
  // could not open it otherwise.
  FFile.reset();
  FEntries.Clear();
  if (aFileName.isEmpty())
    return;
  try {
    // A missing file is created at once, failing should it appear meanwhile.
    const rtl::TFileMode mode = QFileInfo::exists(aFileName) ? rtl::fmOpenReadWrite : rtl::fmCreateNew;
    FFile = std::make_unique<rtl::TFileStream>(aFileName, mode | rtl::fmShareExclusive);
  } catch (const rtl::Exception &e) {
    throw rtl::Exception(Message(trnmsg::LoadOpenFailed, {aFileName, e.className(), e.message()}));
  }
  QByteArray bytes;
  try {
    bytes = trnrec::ReadAll(*FFile);
  } catch (const rtl::Exception &e) {
    // Detaching keeps a later Save from replacing content that was never read with the now empty
    // list.
    FFile.reset();
    throw rtl::Exception(Message(trnmsg::LoadReadFailed, {aFileName, e.className(), e.message()}));
  }
  rtl::TMemoryStream stream(std::move(bytes));
  // The first entry of a repeated ident stays; the list ignores (and frees)
  // later ones without a message: an editor loading a file should not be
  // interrupted by boxes (the start-up catalogue shows them instead).
  trnrec::ReadResult read = trnrec::ReadEntries(stream);
  FEntries.AddObjects(std::move(read.Entries));
  // The offset is -1 for an intact file, and 0 is a real position. If the second record starts at
  // 120 and is damaged, one entry is kept and 120 is shown.
  if (read.DamagedAt >= 0)
    rtl::ShowErrorBox(Message(trnmsg::LoadDamaged, {aFileName, QString::number(read.DamagedAt)}));
}

void TTranslationFile::WriteAllTo(rtl::TFileStream &aFile) {
  // The records are laid out in memory and go to the file in one write.
  rtl::TMemoryStream records;
  qint64 total = 0;
  for (qsizetype i = 0; i < FEntries.Count(); ++i)
    total += EntryAt(i)->Size();
  records.Reserve(total);
  // Write returns where the next record starts. Ident "Ok" with the single text "Ja" takes 8 + 4
  // bytes plus a slot of 8 + 4, so the next one starts at 24.
  qint64 offset = 0;
  for (qsizetype i = 0; i < FEntries.Count(); ++i)
    offset = EntryAt(i)->Write(records, offset);
  // Truncating comes only after every record is laid out, since Write raises for one that is too
  // long and the old content must survive that. It also removes the tail of a longer old file.
  aFile.SetSize(0);
  // Reading or an earlier save left the position behind the old content.
  aFile.SetPosition(0);
  aFile.WriteBuffer(records.Bytes().constData(), records.Size());
}

void TTranslationFile::Save() {
  if (!FChanged)
    return;
  if (!FFile)
    throw rtl::Exception(Message(trnmsg::SaveWithoutFile));
  WriteAllTo(*FFile);
  // Reached only when the write succeeded; after an error FChanged stays set and Save can be tried
  // again.
  FChanged = false;
}

void TTranslationFile::SaveToFile(const QString &aFileName) {
  // The attached file is already open without sharing, so a second open of it would fail; its own
  // stream is used instead.
  if (FFile && aFileName == FFile->FileName()) {
    Save();
    return;
  }
  // The other file is closed again after writing: it does not become the
  // attached file, and holding it locked until the process ends would keep
  // everyone else out of it for no purpose.
  std::unique_ptr<rtl::TFileStream> file;
  try {
    const rtl::TFileMode mode = QFileInfo::exists(aFileName) ? rtl::fmOpenReadWrite : rtl::fmCreateNew;
    file = std::make_unique<rtl::TFileStream>(aFileName, mode | rtl::fmShareExclusive);
  } catch (const rtl::Exception &e) {
    throw rtl::Exception(Message(trnmsg::SaveToFileOpenFailed, {aFileName, e.className(), e.message()}));
  }
  WriteAllTo(*file);
}

void TTranslationFile::FillIdents(rtl::TStringList *aFillList) const {
  if (!aFillList)
    throw rtl::Exception(Message(trnmsg::FillIdentsUnassigned));
  // The entries stay the catalogue's: a list that frees its objects would free them twice.
  if (aFillList->OwnsObjects())
    throw rtl::Exception(Message(trnmsg::FillIdentsOwningList));
  // Both checks come before this, so a rejected list keeps its content. The objects added are
  // borrowed and valid only while the catalogue keeps those entries.
  aFillList->Clear();
  for (qsizetype i = 0; i < FEntries.Count(); ++i)
    aFillList->AddObject(FEntries.Strings(i), EntryAt(i));
}

void TTranslationFile::FillTranslations(const QString &aIdent, rtl::TStringList *aFillList) const {
  if (!aFillList)
    throw rtl::Exception(Message(trnmsg::FillTranslationsUnassigned));
  // Cleared before the lookup, so an absent ident leaves an empty list rather than old lines.
  aFillList->Clear();
  if (const TTranslationEntry *entry = EntryOf(aIdent)) {
    for (quint32 i = 0; i < entry->TranslationsCount(); ++i)
      aFillList->Add(entry->GetTypedTranslation(i));
  }
}

void TTranslationFile::RemoveLanguage(const TLangString &aLanguage) {
  for (qsizetype i = 0; i < FEntries.Count(); ++i) {
    TTranslationEntry *entry = EntryAt(i);
    // RemoveTranslation reports nothing, so comparing the counts shows whether one went. An entry
    // that loses its last translation stays in the list.
    const quint32 before = entry->TranslationsCount();
    entry->RemoveTranslation(aLanguage);
    FChanged = FChanged || entry->TranslationsCount() != before;
  }
}

void TTranslationFile::RemoveIdent(const QString &aIdent) {
  const qsizetype index = FEntries.IndexOf(aIdent);
  if (index >= 0) {
    FEntries.Delete(index);
    FChanged = true;
  }
}

void TTranslationFile::RemoveIdent(quint32 aIndex) {
  FChanged = true;
  // Deleting shifts the later entries down by one, so positions obtained before must not be reused
  // for them.
  if (aIndex < static_cast<quint32>(Count()))
    FEntries.Delete(aIndex);
}
