// Catalogue objects: editing idents and translations in memory, attaching
// a translation file, and saving it.
#include "TranslationCatalogue.h"

#include "TranslationMessages_p.h"
#include "TranslationRecords_p.h"
#include "TranslationStore_p.h"
#include "rtl/ErrorBox.h"
#include "rtl/Format.h"
#include "rtl/SafeFileWriter.h"

#include <QFileInfo>
#include <QStringList>

using trnmsg::Message;

TTranslationFile::TTranslationFile() : FStore(std::make_unique<TTranslationStore>()) {
  if (ClassCreated())
    SeedWithMessages();
  FChanged = false;
}

TTranslationFile::TTranslationFile(const QString &aFileName) : TTranslationFile() { LoadFromFile(aFileName); }

TTranslationFile::~TTranslationFile() = default;

qint32 TTranslationFile::Count() const { return static_cast<qint32>(FStore->Count()); }

void TTranslationFile::SeedWithMessages() {
  for (const trnmsg::SeedMessage &message : trnmsg::SeedMessages) {
    const quint32 index = Add(QString::fromUtf16(message.Ident));
    SetTranslation(index, TLangString("DE"), QString::fromUtf16(message.German));
    SetTranslation(index, TLangString("EN"), QString::fromUtf16(message.English));
  }
}

quint32 TTranslationFile::Add(const QString &aNewIdent) { return AddOrSet(aNewIdent, aNewIdent); }

quint32 TTranslationFile::AddOrSet(const QString &aOldIdent, const QString &aNewIdent) {
  FChanged = true;
  qsizetype oldIndex, newIndex;
  if (FStore->Find(aNewIdent, newIndex))
    return static_cast<quint32>(newIndex);
  if (!FStore->Find(aOldIdent, oldIndex)) {
    FStore->Insert(newIndex, aNewIdent, std::make_unique<TTranslationEntry>(aNewIdent));
    return static_cast<quint32>(newIndex);
  }
  FStore->Rename(oldIndex, aNewIdent);
  return static_cast<quint32>(oldIndex);
}

quint32 TTranslationFile::AddOrSet(const QString &aIdent, const TLangString &aLanguage, const QString &aTranslation) {
  return AddOrSet(aIdent, aIdent, aLanguage, aTranslation);
}

quint32 TTranslationFile::AddOrSet(const QString &aOldIdent, const QString &aNewIdent, const TLangString &aLanguage,
                                   const QString &aTranslation) {
  FChanged = true;
  qsizetype oldIndex, newIndex;
  if (FStore->Find(aNewIdent, newIndex)) {
    FStore->Materialize(newIndex)->SetTranslation(aLanguage, aTranslation);
    return static_cast<quint32>(newIndex);
  }
  if (!FStore->Find(aOldIdent, oldIndex)) {
    FStore->Insert(newIndex, aNewIdent, std::make_unique<TTranslationEntry>(aNewIdent, aLanguage, aTranslation));
    return static_cast<quint32>(newIndex);
  }
  FStore->Materialize(oldIndex)->SetTranslation(aLanguage, aTranslation);
  FStore->Rename(oldIndex, aNewIdent);
  return static_cast<quint32>(oldIndex);
}

void TTranslationFile::SetTranslations(const TLangString &aLanguage,
                                       const std::vector<std::pair<QString, QString>> &aTexts) {
  if (aTexts.empty())
    return;
  FChanged = true;
  FStore->SetTranslations(aLanguage, aTexts);
}

// Every edit below marks the catalogue changed when it changes something, so
// that Save writes it; an edit that Save silently dropped would be lost.
void TTranslationFile::SetTranslation(quint32 aIndex, const TLangString &aLanguage, const QString &aTranslation) {
  if (aIndex >= static_cast<quint32>(Count()))
    return;
  FStore->Materialize(aIndex)->SetTranslation(aLanguage, aTranslation);
  FChanged = true;
}

QString TTranslationFile::GetTranslation(const QString &aIdent, const TLangString &aLanguage) const {
  const TTranslationStore::Handle entry = FStore->Lookup(aIdent);
  if (entry == TTranslationStore::NoEntry)
    return {};
  QStringView text;
  return FStore->FindTranslation(entry, aLanguage, text) ? text.toString() : FStore->Ident(entry);
}

QString TTranslationFile::GetTranslation(quint32 aIndex, const TLangString &aLanguage) const {
  if (aIndex >= static_cast<quint32>(Count()))
    return {};
  QStringView text;
  const TTranslationStore::Handle entry = FStore->At(aIndex);
  return FStore->FindTranslation(entry, aLanguage, text) ? text.toString() : FStore->Ident(entry);
}

bool TTranslationFile::HasTranslation(const QString &aIdent, const TLangString &aLanguage) const {
  const TTranslationStore::Handle entry = FStore->Lookup(aIdent);
  QStringView text;
  return entry != TTranslationStore::NoEntry && FStore->FindTranslation(entry, aLanguage, text) &&
         !trnrec::IsBlank(text);
}

QString TTranslationFile::GetLanguages(const QString &aIdent) const {
  const TTranslationStore::Handle entry = FStore->Lookup(aIdent);
  if (entry == TTranslationStore::NoEntry)
    return {};
  QString languages;
  FStore->ForEachTranslation(entry, [&languages](QStringView aKey, QStringView) {
    if (!languages.isEmpty())
      languages += QLatin1String("\r\n");
    languages += aKey;
  });
  return languages;
}

std::optional<QString> TTranslationFile::FindIdent(const QString &aIdent) const {
  const TTranslationStore::Handle entry = FStore->Lookup(aIdent);
  // Mostly the ident is filed as it was asked for: then it is not copied.
  return entry == TTranslationStore::NoEntry ? std::nullopt : std::optional(FStore->Ident(entry, aIdent));
}

void TTranslationFile::ForEachTranslation(const QString &aIdent,
                                          const std::function<void(QStringView, QStringView)> &aVisit) const {
  const TTranslationStore::Handle entry = FStore->Lookup(aIdent);
  if (entry != TTranslationStore::NoEntry)
    FStore->ForEachTranslation(entry, aVisit);
}

QString TTranslationFile::GetLanguages() const {
  // Keys equal letter case aside count once; most entries repeat the keys
  // of the one before, which are then not looked up again.
  rtl::TStringList languages(rtl::TDuplicates::dupIgnore, false);
  QStringList previous, current;
  for (qsizetype i = 0; i < FStore->Count(); ++i) {
    current.clear();
    FStore->ForEachTranslation(FStore->At(i), [&](QStringView aKey, QStringView) {
      current << aKey.toString();
      if (!previous.contains(current.back()))
        languages.Add(current.back());
    });
    previous.swap(current);
  }
  return languages.Text();
}

QString TTranslationFile::Getident(qint32 aIndex) const {
  return aIndex >= 0 && aIndex < Count() ? FStore->Key(FStore->At(aIndex)) : QString();
}

void TTranslationFile::SetIdent(qint32 aIndex, const QString &aNewValue) {
  qsizetype present;
  if (FStore->Find(aNewValue, present)) {
    if (present != aIndex)
      throw rtl::Exception(Message(trnmsg::NoDuplicatesAllowed, {aNewValue}));
    return;
  }
  if (aIndex < 0 || aIndex >= Count()) // the list's index error, as a list raises it
    throw rtl::EListError(rtl::Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
  FStore->Rename(aIndex, aNewValue);
  FChanged = true;
}

qint32 TTranslationFile::GetTranslationsCount(const QString &aIdent) const {
  const TTranslationStore::Handle entry = FStore->Lookup(aIdent);
  return entry == TTranslationStore::NoEntry ? 0 : static_cast<qint32>(FStore->TranslationsCount(entry));
}

void TTranslationFile::LoadFromFile(const QString &aFileName) {
  FFile.reset();
  FReplacedFile.reset();
  FFileName.clear();
  FStore->Clear();
  FLoadedAsSaved = false;
  if (aFileName.isEmpty())
    return;
  try {
    // A save written over in place that was cut off may have left the file
    // incomplete: it is not taken for whole while the old content's copy is kept.
    if (const QString copy = rtl::TSafeFileWriter::InterruptedSaveCopy(aFileName); !copy.isEmpty())
      throw rtl::EFOpenError(rtl::Format(QStringLiteral("Cannot open file \"%s\". An earlier save of it was cut "
                                                        "off, so it may be incomplete; its content before that "
                                                        "save is kept in \"%s\" and can be put back."),
                                         {aFileName, copy}));
    // Held for reading and writing without sharing; a missing file is
    // created at once, failing should it appear meanwhile.
    const rtl::TFileMode mode = QFileInfo::exists(aFileName) ? rtl::fmOpenReadWrite : rtl::fmCreateNew;
    FFile = std::make_unique<rtl::TFileStream>(aFileName, mode | rtl::fmShareExclusive);
    FFileName = aFileName;
  } catch (const rtl::Exception &e) {
    throw rtl::Exception(Message(trnmsg::LoadOpenFailed, {aFileName, e.className(), e.message()}));
  }
  TTranslationLoadResult read;
  try {
    read = FStore->LoadFromStream(*FFile);
  } catch (const rtl::Exception &e) {
    FFile.reset();
    FFileName.clear();
    throw rtl::Exception(Message(trnmsg::LoadReadFailed, {aFileName, e.className(), e.message()}));
  }
  // The first entry of a repeated ident stays; later ones go without a
  // message: an editor loading a file should not be interrupted by boxes
  // (the start-up catalogue shows them instead). A repeated language is
  // shown, as an entry reading itself shows it.
  for (const TTranslationLoadEvent &event : read.Events) {
    if (event.What == TTranslationLoadEvent::DoubledLanguage)
      rtl::ShowErrorBox(Message(trnmsg::DoubledTranslation, {event.Ident, event.Language}));
  }
  if (read.DamagedAt >= 0)
    rtl::ShowErrorBox(Message(trnmsg::LoadDamaged, {aFileName, QString::number(read.DamagedAt)}));
  FLoadedAsSaved = read.AsWritten;
}

bool TTranslationFile::ReadFromStream(rtl::TStream &aStream) {
  FFile.reset();
  FReplacedFile.reset();
  FFileName.clear();
  FLoadedAsSaved = false;
  FLoadedAsSaved = FStore->LoadFromStream(aStream).AsWritten;
  return FLoadedAsSaved;
}

namespace {

// Replaces aFileName whole with the records of aStore, locked without
// sharing throughout: the old file while the new one is written, the new one
// from its creation on. aHeld is the caller's own open of the old file, if
// any. The new file is handed back open when aKeepOpen.
std::unique_ptr<rtl::TFileStream> ReplaceFile(const TTranslationStore &aStore, const QString &aFileName,
                                              bool aHeld, bool aKeepOpen) {
  rtl::TSafeFileWriter::TOptions options;
  options.Share = rtl::fmShareExclusive;
  options.TargetHeldByCaller = aHeld;
  rtl::TSafeFileWriter out(aFileName, options);
  aStore.WriteRecords(out);
  if (aKeepOpen)
    return out.CommitAndKeepOpen();
  out.Commit();
  return nullptr;
}

} // namespace

void TTranslationFile::Save() {
  if (!FChanged)
    return;
  if (!FFile)
    throw rtl::Exception(Message(trnmsg::SaveWithoutFile));
  std::unique_ptr<rtl::TStream> saved = ReplaceFile(*FStore, FFileName, true, true);
  FReplacedFile = std::move(FFile);
  FFile = std::move(saved);
  FChanged = false;
}

void TTranslationFile::SaveToFile(const QString &aFileName) {
  if (FFile && aFileName == FFileName) {
    Save();
    return;
  }
  // The other file is closed again after writing: it does not become the
  // attached file, and holding it locked until the process ends would keep
  // everyone else out of it for no purpose.
  // An existing file is opened as before the save replaced files (reading
  // and writing, no sharing), so that a file held by another catalogue, or
  // one the user may not write, is refused with the same error.
  const auto openFailed = [&](const rtl::Exception &e) {
    return rtl::Exception(Message(trnmsg::SaveToFileOpenFailed, {aFileName, e.className(), e.message()}));
  };
  std::unique_ptr<rtl::TFileStream> held;
  try {
    // Only a regular file: a FIFO held open here would be its own reader,
    // and the writer would take it for read by someone.
    if (QFileInfo(aFileName).isFile())
      held = std::make_unique<rtl::TFileStream>(aFileName, rtl::fmOpenReadWrite | rtl::fmShareExclusive);
    ReplaceFile(*FStore, aFileName, held != nullptr, false);
  } catch (const rtl::EFOpenError &e) {
    throw openFailed(e);
  } catch (const rtl::EFCreateError &e) {
    throw openFailed(e);
  }
}

void TTranslationFile::FillIdents(rtl::TStringList *aFillList) const {
  if (!aFillList)
    throw rtl::Exception(Message(trnmsg::FillIdentsUnassigned));
  // The entries stay the catalogue's: a list that frees its objects would free them twice.
  if (aFillList->OwnsObjects())
    throw rtl::Exception(Message(trnmsg::FillIdentsOwningList));
  aFillList->Clear();
  for (qsizetype i = 0; i < FStore->Count(); ++i) {
    TTranslationEntry *entry = FStore->Materialize(i);
    aFillList->AddObject(FStore->Key(FStore->At(i)), entry);
  }
}

void TTranslationFile::FillTranslations(const QString &aIdent, rtl::TStringList *aFillList) const {
  if (!aFillList)
    throw rtl::Exception(Message(trnmsg::FillTranslationsUnassigned));
  aFillList->Clear();
  const TTranslationStore::Handle entry = FStore->Lookup(aIdent);
  if (entry == TTranslationStore::NoEntry)
    return;
  FStore->ForEachTranslation(entry, [aFillList](QStringView aKey, QStringView aText) {
    aFillList->Add(aKey.toString() + u'=' + aText.toString());
  });
}

void TTranslationFile::RemoveLanguage(const TLangString &aLanguage) {
  for (qsizetype i = 0; i < FStore->Count(); ++i) {
    QStringView text;
    if (FStore->FindTranslation(FStore->At(i), aLanguage, text)) {
      FStore->Materialize(i)->RemoveTranslation(aLanguage);
      FChanged = true;
    }
  }
}

void TTranslationFile::RemoveIdent(const QString &aIdent) {
  qsizetype index;
  if (FStore->Find(aIdent, index)) {
    FStore->Delete(index);
    FChanged = true;
  }
}

void TTranslationFile::RemoveIdent(quint32 aIndex) {
  FChanged = true;
  if (aIndex < static_cast<quint32>(Count()))
    FStore->Delete(aIndex);
}
