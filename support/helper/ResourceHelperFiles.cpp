// TResourceHelper: local-path test, file sizes, temporary files and the
// maker's storage folders.
#include "ResourceHelper.h"

#include "TranslationFiles.h"
#include "platform/FileSystem.h"
#include "platform/StorageFolders.h"
#include "platform/TempFiles.h"
#include "rtl/FileStream.h"
#include "rtl/Format.h"
#include "rtl/Stream.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace {

// The folder that holds aFile: everything before its last "/"; "/" for a
// file in the root folder and "." for a bare name, which both lie in a
// folder although nothing stands before their delimiter.
QString FolderOf(const QString &aFile) {
  const qsizetype slash = aFile.lastIndexOf(u'/');
  if (slash < 0)
    return QStringLiteral(".");
  return slash == 0 ? QStringLiteral("/") : aFile.left(slash);
}

// The extension of the numbered temporary files: aFileExt's own extension
// when, read as a file name, it has one ("report.txt" gives ".txt"), else
// "." and aFileExt ("txt" gives ".txt"). An empty aFileExt gives none, so
// the names are the bare numbers.
QString TempFileExtension(const QString &aFileExt) {
  if (aFileExt.isEmpty())
    return {};
  const qsizetype dot = aFileExt.lastIndexOf(u'.');
  const qsizetype delimiter =
      std::max({aFileExt.lastIndexOf(u'/'), aFileExt.lastIndexOf(u'\\'), aFileExt.lastIndexOf(u':')});
  return dot > delimiter ? aFileExt.mid(dot) : u'.' + aFileExt;
}

// The numbers that names "<eight upper-case hexadecimal digits><aExtension>"
// in aFolder take already, ascending: one listing of the folder instead of
// one creation attempt per taken number. Empty when the extension puts the
// files in folders of their own, or the folder cannot be listed; the
// exclusive creation decides in any case.
std::vector<quint32> TakenNumbers(const QString &aFolder, const QString &aExtension) {
  std::vector<quint32> taken;
  if (aExtension.contains(u'/'))
    return taken;
  const QStringList names =
      QDir(aFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QString &name : names) {
    if (name.size() != 8 + aExtension.size() || !name.endsWith(aExtension))
      continue;
    quint32 number = 0;
    bool digits = true;
    for (qsizetype i = 0; i < 8 && digits; ++i) {
      const char16_t c = name[i].unicode();
      const int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      digits = digit >= 0;
      number = number << 4 | static_cast<quint32>(digit & 0xF);
    }
    if (digits)
      taken.push_back(number);
  }
  std::sort(taken.begin(), taken.end());
  return taken;
}

// Raises the file-creation error, naming the folder, unless every level of
// aPathBelowTemp below aTempFolder is a folder that only the user can change.
// Levels that are missing or no folder pass here: creating the file in them
// fails on its own, with the usual error.
void RefuseForeignFolders(const QString &aTempFolder, const QString &aPathBelowTemp) {
  QString level = aTempFolder;
  for (const QString &name : aPathBelowTemp.split(u'/', Qt::SkipEmptyParts)) {
    if (name == u".")
      continue;
    if (!level.endsWith(u'/'))
      level += u'/';
    level += name;
    const char16_t *ident = nullptr;
    switch (platform::CheckFolderPrivacy(level)) {
    case platform::FolderPrivacy::Private:
    case platform::FolderPrivacy::NotAFolder:
      continue;
    case platform::FolderPrivacy::SymbolicLink:
      ident = u"TResourceHelper.GetTempFile-FolderIsSymbolicLink-%s(Folder)";
      break;
    case platform::FolderPrivacy::NotOwnedByUser:
      ident = u"TResourceHelper.GetTempFile-FolderNotOwnedByUser-%s(Folder)";
      break;
    case platform::FolderPrivacy::WritableByOthers:
      ident = u"TResourceHelper.GetTempFile-FolderWritableByOthers-%s(Folder)";
      break;
    }
    throw rtl::EFCreateError(rtl::Format(TTranslationFile::ClassGetString(QString::fromUtf16(ident)), {level}));
  }
}

// True when aText holds nothing but blanks and control characters.
bool IsBlank(const QString &aText) {
  return std::all_of(aText.cbegin(), aText.cend(), [](QChar c) { return c.unicode() <= u' '; });
}

// aBase, a delimiter, and the cleansed company name, created (one level)
// when missing; without a trailing delimiter.
QString StorageFolder(QString aBase, const QString &aCompanyName) {
  if (!aBase.endsWith(u'/'))
    aBase += u'/';
  QString folder = aBase + TResourceHelper::CleanseFileName(aCompanyName);
  if (!platform::DirectoryExists(folder))
    platform::CreateFolder(folder);
  while (folder.size() > 1 && folder.endsWith(u'/'))
    folder.chop(1);
  return folder;
}

} // namespace

bool TResourceHelper::isLocal(const QString &fileName) {
  const QString folder = platform::FileExists(fileName) ? FolderOf(fileName) : fileName;
  return platform::DirectoryExists(folder) && !platform::IsNetworkPath(folder);
}

qint64 TResourceHelper::getFileSize(const QString &FileName) {
  const std::optional<platform::FoundEntry> entry = platform::FindFirstEntry(FileName);
  return entry ? entry->Size : -1;
}

QString TResourceHelper::GetTempFile() {
  QString reason;
  const QString path = platform::CreateUniqueFile(platform::TempFolder(), QStringLiteral("tmp"), reason);
  if (path.isEmpty())
    throw rtl::EInOutError(reason);
  return path;
}

QString TResourceHelper::GetTempFile(const QString &aPathBelowTemp, const QString &aFileExt) {
  const QString extension = TempFileExtension(aFileExt);
  const QString tempFolder = platform::TempFolder();
  QString folder = tempFolder + u'/' + aPathBelowTemp;
  while (folder.contains(QLatin1String("//")))
    folder.replace(QLatin1String("//"), QLatin1String("/"));
  if (folder.endsWith(u'/'))
    folder.chop(1);
  // One level, and only when nothing has that name: a failure shows when the
  // first file cannot be made. Whatever stood there already is judged next;
  // once judged private, nobody else can swap it (the temporary folder
  // itself is sticky or the user's).
  if (folder != tempFolder)
    platform::CreatePrivateFolder(folder);
  RefuseForeignFolders(tempFolder, aPathBelowTemp);
  folder += u'/';

  // The first number that the folder's listing shows free is tried; the
  // exclusive creation decides between racing callers, and whoever loses a
  // number moves on to the next free one.
  const std::vector<quint32> taken = TakenNumbers(folder, extension);
  auto nextTaken = taken.cbegin();
  quint32 counter = 0;
  const auto nameOf = [&](quint32 aNumber) { return folder + rtl::Format(QStringLiteral("%.8x"), {aNumber}) + extension; };
  const auto moveOn = [&] {
    if (counter == 0xFFFFFFFFu)
      throw rtl::EFCreateError(
          rtl::Format(QStringLiteral("Cannot create file \"%s\". Every numbered name is taken."), {nameOf(counter)}));
    ++counter;
  };
  for (;;) {
    for (; nextTaken != taken.cend() && *nextTaken <= counter; ++nextTaken)
      if (*nextTaken == counter)
        moveOn();
    const QString candidate = nameOf(counter);
    switch (platform::CreateNewFile(candidate)) {
    case platform::NewFileResult::Created:
      return candidate;
    case platform::NewFileResult::Exists:
      moveOn();
      break;
    case platform::NewFileResult::Failed:
      // The file stream names the file and the system's reason. Should it
      // succeed after all, the next round finds the file and moves on.
      {
        const rtl::TFileStream created(candidate, rtl::fmCreateNew | rtl::fmShareExclusive);
      }
      break;
    }
  }
}

QString TResourceHelper::GetCompanyName() {
  const QString company = GetModuleInfo(miCompanyName);
  return IsBlank(company) ? DefaultCompanyName : company;
}

QString TResourceHelper::GetCommonPath() { return StorageFolder(platform::CommonAppDataFolder(), GetCompanyName()); }

QString TResourceHelper::GetUserStorePath() { return StorageFolder(platform::UserAppDataFolder(), GetCompanyName()); }
