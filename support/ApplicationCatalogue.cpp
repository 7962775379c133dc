// The program's own catalogue: the ".trn" file beside the executable, read
// once at start, and the class functions of TTranslationFile that answer
// look-ups from it.
#include "TranslationCatalogue.h"

#include "EarlyExaminer.h"
#include "TranslationMessages_p.h"
#include "TranslationRecords_p.h"
#include "rtl/ErrorBox.h"

#include <QFileInfo>

using trnmsg::Message;

namespace {

// The messages of the application-wide catalogue's loading, by the
// operation that loads it: ClassCreate at start, or ClassGetString late.
struct ClassLoadMessages {
  const char16_t *DoubledEntry;
  const char16_t *OpenFailed;
  const char16_t *ReadFailed;
  const char16_t *Damaged;
};

constexpr ClassLoadMessages ClassCreateMessages{
    trnmsg::ClassCreateDoubledEntry,
    u"TTranslationFile.ClassCreate-ExceptionOnFileOpen-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassCreate-ExceptionOnFileRead-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassCreate-FileFormatDamagedRestSkipped-%s(FileName)-%s(Offset)"};

constexpr ClassLoadMessages ClassGetStringMessages{
    trnmsg::ClassGetStringDoubledEntry,
    u"TTranslationFile.ClassGetString-ExceptionOnFileOpen-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassGetString-ExceptionOnFileRead-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassGetString-FileFormatDamagedRestSkipped-%s(FileName)-%s(Offset)"};

QString gClassFileName;
bool gClassCreated = false;
// Entries by ident (letter case aside); a repeated ident is rejected, and
// the loader reports and skips it.
std::unique_ptr<rtl::TStringList> gClassEntries;

// Makes the (empty) catalogue and reads ClassFileName into it when the file
// exists, showing aMessages for what goes wrong.
void LoadClassEntries(const ClassLoadMessages &aMessages) {
  gClassEntries = std::make_unique<rtl::TStringList>(rtl::TDuplicates::dupError, true);
  if (gClassFileName.isEmpty() || !QFileInfo::exists(gClassFileName))
    return;
  // A file that cannot be opened or read must not keep the program from
  // starting: the catalogue stays empty and an error box says why.
  QByteArray bytes;
  try {
    rtl::TFileStream file(gClassFileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    try {
      bytes = trnrec::ReadAll(file);
    } catch (const rtl::Exception &e) {
      rtl::ShowErrorBox(Message(aMessages.ReadFailed, {gClassFileName, e.className(), e.message()}));
      return;
    }
  } catch (const rtl::Exception &e) {
    rtl::ShowErrorBox(Message(aMessages.OpenFailed, {gClassFileName, e.className(), e.message()}));
    return;
  }
  rtl::TMemoryStream stream(std::move(bytes));
  // The list rejects a repeated ident; the first entry stays, and each later
  // one is shown and freed.
  trnrec::ReadResult read = trnrec::ReadEntries(stream);
  gClassEntries->AddObjects(std::move(read.Entries), [&aMessages](const rtl::TStringItem &aRepeated) {
    rtl::ShowErrorBox(Message(aMessages.DoubledEntry, {gClassFileName, aRepeated.Key}));
  });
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
  gClassEntries.reset();
  gClassFileName.clear();
}

bool TTranslationFile::ClassGetString(const QString &aIdent, const TLangString &aLanguage, QString &aResult) {
  if (!gClassEntries && !gClassFileName.isEmpty() && QFileInfo::exists(gClassFileName))
    LoadClassEntries(ClassGetStringMessages);
  if (gClassEntries) {
    if (const auto *entry = static_cast<const TTranslationEntry *>(gClassEntries->FindObject(aIdent))) {
      if (const TTranslatedString *translation = entry->Find(aLanguage); translation && !trnrec::IsBlank(translation->Translation())) {
        aResult = translation->Translation();
        return true;
      }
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
