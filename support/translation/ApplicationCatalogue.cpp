// The program's own catalogue: the ".trn" file beside the executable, read
// once at start, and the class functions of TTranslationFile that answer
// look-ups from it.
#include "TranslationCatalogue.h"

#include "EarlyExaminer.h"
#include "TranslationMessages_p.h"
#include "TranslationRecords_p.h"
#include "TranslationStore_p.h"
#include "platform/RegularFile.h"
#include "rtl/ErrorBox.h"
#include "rtl/FileStream.h"
#include "rtl/Format.h"

#include <QFileInfo>

using trnmsg::Message;

namespace {

// The messages of the application-wide catalogue's loading, by the
// operation that loads it: ClassCreate at start, or ClassGetString late.
struct ClassLoadMessages {
  const char16_t *DoubledEntry;
  const char16_t *FurtherDoublesSkipped;
  const char16_t *OpenFailed;
  const char16_t *ReadFailed;
  const char16_t *Damaged;
};

constexpr ClassLoadMessages ClassCreateMessages{
    trnmsg::ClassCreateDoubledEntry, trnmsg::ClassCreateFurtherDoublesSkipped,
    u"TTranslationFile.ClassCreate-ExceptionOnFileOpen-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassCreate-ExceptionOnFileRead-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassCreate-FileFormatDamagedRestSkipped-%s(FileName)-%s(Offset)"};

constexpr ClassLoadMessages ClassGetStringMessages{
    trnmsg::ClassGetStringDoubledEntry, trnmsg::ClassGetStringFurtherDoublesSkipped,
    u"TTranslationFile.ClassGetString-ExceptionOnFileOpen-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassGetString-ExceptionOnFileRead-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassGetString-FileFormatDamagedRestSkipped-%s(FileName)-%s(Offset)"};

// Repeated idents and languages shown one box each before the rest are
// counted in one box: a file that repeats an ident a hundred times must not
// hold up the start with a hundred boxes.
constexpr int RepetitionBoxes = 10;

QString gClassFileName;
bool gClassCreated = false;
// The entries by ident (letter case aside); of a repeated ident the first stays.
std::unique_ptr<TTranslationStore> gClassStore;

// The catalogue file beside the program: a regular file only, opened for
// reading (others may read it, not write it) without waiting, so that a FIFO
// or a device there cannot hold up the start. Raises EFOpenError saying why
// otherwise.
std::unique_ptr<rtl::TFileStream> OpenClassFile(const QString &aFileName) {
  QString reason;
  const platform::FileHandle handle = platform::OpenRegularFileForReading(aFileName, reason);
  if (handle == platform::InvalidFileHandle)
    throw rtl::EFOpenError(rtl::Format(QStringLiteral("Cannot open file \"%s\". %s"), {aFileName, reason}));
  return std::make_unique<rtl::TFileStream>(aFileName, rtl::TAdoptedFileHandle{handle});
}

// Makes the (empty) catalogue and reads ClassFileName into it when the file
// exists, showing aMessages for what goes wrong. The boxes come in the order
// of the file, once every entry is in the catalogue (and the file closed).
void LoadClassEntries(const ClassLoadMessages &aMessages) {
  gClassStore = std::make_unique<TTranslationStore>();
  if (gClassFileName.isEmpty() || !QFileInfo::exists(gClassFileName))
    return;
  // A file that cannot be opened or read must not keep the program from
  // starting: the catalogue stays empty and an error box says why.
  TTranslationLoadResult read;
  try {
    std::unique_ptr<rtl::TFileStream> file;
    try {
      file = OpenClassFile(gClassFileName);
    } catch (const rtl::Exception &e) {
      rtl::ShowErrorBox(Message(aMessages.OpenFailed, {gClassFileName, e.className(), e.message()}));
      return;
    }
    read = gClassStore->LoadFromStream(*file);
  } catch (const rtl::Exception &e) {
    gClassStore->Clear();
    rtl::ShowErrorBox(Message(aMessages.ReadFailed, {gClassFileName, e.className(), e.message()}));
    return;
  } catch (const std::bad_alloc &) {
    gClassStore->Clear();
    rtl::ShowErrorBox(Message(aMessages.ReadFailed,
                              {gClassFileName, QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory.")}));
    return;
  }
  int shown = 0;
  qint64 skipped = 0;
  for (const TTranslationLoadEvent &event : read.Events) {
    if (shown < RepetitionBoxes) {
      ++shown;
      if (event.What == TTranslationLoadEvent::DoubledLanguage)
        rtl::ShowErrorBox(Message(trnmsg::DoubledTranslation, {event.Ident, event.Language}));
      else
        rtl::ShowErrorBox(Message(aMessages.DoubledEntry, {gClassFileName, event.Ident}));
    } else {
      ++skipped;
    }
  }
  if (skipped > 0)
    rtl::ShowErrorBox(Message(aMessages.FurtherDoublesSkipped, {gClassFileName, QString::number(skipped)}));
  if (read.DamagedAt >= 0)
    rtl::ShowErrorBox(Message(aMessages.Damaged, {gClassFileName, QString::number(read.DamagedAt)}));
}

} // namespace

QString TTranslationFile::CatalogueFileNameOf(const QString &aModulePath) {
  if (aModulePath.isEmpty())
    return {};
  // The extension starts at the last dot of the file name, not of a folder.
  const qsizetype nameStart = aModulePath.lastIndexOf(u'/') + 1;
  const qsizetype dot = aModulePath.lastIndexOf(u'.');
  const qsizetype stemEnd = dot >= nameStart ? dot : aModulePath.size();
  return aModulePath.left(stemEnd) + QLatin1String(".trn");
}

void TTranslationFile::ClassCreate() { ClassCreate(EarlyExaminer::GetModulePath()); }

void TTranslationFile::ClassCreate(const QString &aModulePath) {
  // Without a module path there is no file to read: the catalogue stays
  // empty rather than reading a ".trn" from the working folder.
  gClassFileName = CatalogueFileNameOf(aModulePath);
  gClassCreated = true;
  LoadClassEntries(ClassCreateMessages);
}

void TTranslationFile::ClassDestroy() {
  gClassStore.reset();
  gClassFileName.clear();
}

bool TTranslationFile::ClassGetString(const QString &aIdent, const TLangString &aLanguage, QString &aResult) {
  if (!gClassStore && !gClassFileName.isEmpty() && QFileInfo::exists(gClassFileName))
    LoadClassEntries(ClassGetStringMessages);
  if (gClassStore) {
    const TTranslationStore::Handle entry = gClassStore->Lookup(aIdent);
    QStringView text;
    if (entry != TTranslationStore::NoEntry && gClassStore->FindTranslation(entry, aLanguage, text) &&
        !trnrec::IsBlank(text)) {
      trnrec::AssignText(aResult, text);
      return true;
    }
  }
  aResult = aIdent;
  return false;
}

bool TTranslationFile::ClassGetString(const QString &aIdent, QString &aResult) {
  return ClassGetString(aIdent, CurrentLanguage, aResult);
}

QString TTranslationFile::ClassGetString(const QString &aIdent) {
  QString result;
  ClassGetString(aIdent, result);
  return result;
}

const QString &TTranslationFile::ClassFileName() { return gClassFileName; }

bool TTranslationFile::ClassCreated() { return gClassCreated; }
