// Opening catalogues for trntool: locks, problems and their messages.
#include "CatalogueAccess.h"

#include "rtl/ErrorBox.h"
#include "rtl/FileStream.h"
#include "rtl/SafeFileWriter.h"

#include <QFileInfo>

#include <new>

namespace trntool {

namespace {

// True when another open of aFileName holds a lock on it: the file can be
// opened without a lock but not with one.
bool HeldByAnother(const QString &aFileName) {
  if (!QFileInfo(aFileName).isFile())
    return false; // only files are locked; opening a FIFO to probe it would wait for a writer
  try {
    rtl::TFileStream probe(aFileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  } catch (const rtl::Exception &) {
    return false;
  }
  try {
    rtl::TFileStream probe(aFileName, rtl::fmOpenRead | rtl::fmShareExclusive);
  } catch (const rtl::EFOpenError &) {
    return true;
  }
  return false;
}

// The support library's reason when another open's lock excludes an open.
const char LockedMessage[] = "The file is in use: another open of it does not share it.";

[[noreturn]] void FailInUse(const QString &aFileName) {
  throw EToolFailure(QStringLiteral("%1 is in use by another program").arg(aFileName));
}

// A file whose save in place was cut off may be incomplete while the copy
// of its old content exists: it is neither read nor edited then.
void FailIfCutOff(const QString &aFileName) {
  const QString copy = rtl::TSafeFileWriter::InterruptedSaveCopy(aFileName);
  if (!copy.isEmpty())
    throw EToolFailure(QStringLiteral("%1 may be incomplete: a save of it was cut off; its content from before "
                                      "that save is kept in %2, and 'trntool repair %1' puts it back")
                           .arg(aFileName, copy));
}

// The catalogue names a failed open by its message ident, with the file,
// the error's class and the error's own text as its arguments; that text
// alone is shown. Any other message is shown as it is.
QString PlainReason(const QString &aMessage, const QString &aFileName) {
  const QString fileEnd = aFileName + QStringLiteral("(FileName)-");
  const qsizetype file = aMessage.indexOf(fileEnd);
  const qsizetype exception = file < 0 ? -1 : aMessage.indexOf(QStringLiteral("(Exception)-"), file + fileEnd.size());
  if (exception < 0 || !aMessage.endsWith(QStringLiteral("(Message)")))
    return aMessage;
  const qsizetype start = exception + 12;
  return aMessage.mid(start, aMessage.size() - 9 - start);
}

// A catalogue is a regular file: a FIFO or a device under its name is
// refused before it is opened, so that no command waits on it or reads it
// as if it were one.
void FailIfNotRegular(const QString &aFileName) {
  const QFileInfo info(aFileName);
  if (info.exists() && !info.isFile())
    throw EToolFailure(QStringLiteral("%1 is not a regular file, so it holds no catalogue").arg(aFileName));
}

// The whole stream; a file too large for the memory at hand (a sparse file
// of many gigabytes) is named, not an abort.
QByteArray ReadAll(rtl::TStream &aStream, const QString &aFileName) {
  const qint64 size = aStream.Size();
  QByteArray bytes;
  try {
    bytes = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
  } catch (const std::bad_alloc &) {
    throw EToolFailure(
        QStringLiteral("%1 is too large to be read: %2 bytes do not fit in memory").arg(aFileName).arg(size));
  }
  aStream.SetPosition(0);
  aStream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// Collects the error boxes shown while it lives instead of showing them.
class CollectedErrorBoxes {
public:
  CollectedErrorBoxes() : FPrevious(rtl::SetErrorBoxHook([this](const QString &aText) { Texts << aText; })) {}
  ~CollectedErrorBoxes() { rtl::SetErrorBoxHook(std::move(FPrevious)); }
  CollectedErrorBoxes(const CollectedErrorBoxes &) = delete;
  CollectedErrorBoxes &operator=(const CollectedErrorBoxes &) = delete;
  QStringList Texts;

private:
  rtl::ErrorBoxHook FPrevious;
};

} // namespace

std::vector<std::pair<QString, QString>> TranslationsOf(const TTranslationEntry &aEntry) {
  // The entry gives "key=text" by position and its keys joined by CR LF; a
  // key is at most two characters, so the text starts after the key's own
  // length plus the equals sign.
  const QStringList keys = aEntry.GetLanguages().split(QStringLiteral("\r\n"));
  std::vector<std::pair<QString, QString>> translations;
  for (quint32 i = 0; i < aEntry.TranslationsCount(); ++i) {
    const QString typed = aEntry.GetTypedTranslation(i);
    const QString key = keys.size() == static_cast<qsizetype>(aEntry.TranslationsCount()) ? keys[i] : typed.left(2);
    translations.emplace_back(key, typed.mid(key.size() + 1));
  }
  return translations;
}

std::optional<QString> TextOf(const TTranslationEntry &aEntry, const TLangString &aLanguage) {
  const QString key = aLanguage.toString();
  for (const auto &[language, text] : TranslationsOf(aEntry)) {
    if (language.compare(key, Qt::CaseInsensitive) == 0)
      return text;
  }
  return std::nullopt;
}

namespace {

// aRead(stream) on aFileName opened for reading under a shared lock; its
// failures and the open's become EToolFailure.
template <class Reader> auto ReadShared(const QString &aFileName, Reader aRead) {
  if (!QFileInfo::exists(aFileName))
    throw EToolFailure(QStringLiteral("%1: no such file").arg(aFileName));
  FailIfNotRegular(aFileName);
  FailIfCutOff(aFileName);
  try {
    rtl::TFileStream file(aFileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    return aRead(file);
  } catch (const rtl::EFOpenError &e) {
    if (e.message().contains(QLatin1String(LockedMessage)) || HeldByAnother(aFileName))
      FailInUse(aFileName);
    throw EToolFailure(e.message());
  } catch (const rtl::Exception &e) {
    throw EToolFailure(e.message());
  }
}

} // namespace

QByteArray ReadCatalogueBytes(const QString &aFileName) {
  return ReadShared(aFileName, [&aFileName](rtl::TStream &aFile) { return ReadAll(aFile, aFileName); });
}

std::unique_ptr<TTranslationFile> ReadForLookup(const QString &aFileName, qsizetype &aProblems) {
  return ReadShared(aFileName, [&](rtl::TStream &aFile) {
    aProblems = 0;
    auto catalogue = std::make_unique<TTranslationFile>();
    if (catalogue->ReadFromStream(aFile))
      return catalogue;
    // The load stops at damage and keeps repeats silently; the scan reads
    // past damage and counts what it met. Still under the same lock.
    catalogue.reset();
    const TTranslationScan scan = ScanTranslationRecords(ReadAll(aFile, aFileName));
    aProblems = scan.ProblemCount();
    return CatalogueOf(scan);
  });
}

std::unique_ptr<TTranslationFile> CatalogueOf(const TTranslationScan &aScan) {
  auto catalogue = std::make_unique<TTranslationFile>();
  for (const TScannedRecord &record : aScan.Records) {
    if (record.FirstOffset >= 0)
      continue;
    const quint32 index = catalogue->Add(record.Entry->Ident());
    for (const auto &[language, text] : TranslationsOf(*record.Entry))
      catalogue->SetTranslation(index, TLangString(language), text);
  }
  return catalogue;
}

std::unique_ptr<TTranslationFile> OpenForEditing(const QString &aFileName, bool aMayCreate) {
  const bool exists = QFileInfo::exists(aFileName);
  if (!exists && !aMayCreate)
    throw EToolFailure(QStringLiteral("%1: no such file").arg(aFileName));
  if (exists) {
    FailIfNotRegular(aFileName);
    FailIfCutOff(aFileName);
  }
  auto catalogue = std::make_unique<TTranslationFile>();
  CollectedErrorBoxes boxes; // damage is reported below, from the scan
  try {
    catalogue->LoadFromFile(aFileName);
  } catch (const rtl::Exception &e) {
    // Made meanwhile by another command: opened as it is now.
    if (!exists && QFileInfo::exists(aFileName))
      return OpenForEditing(aFileName, aMayCreate);
    // The library says so when another open's lock excludes this one; the
    // probe catches a holder that the library's message does not name.
    if (exists && (e.message().contains(QLatin1String(LockedMessage)) || HeldByAnother(aFileName)))
      FailInUse(aFileName);
    // The catalogue's message names the failure by its idents; the stream's
    // own message says it plainly. Where the stream opens now (a holder gone
    // meanwhile, or a failure after the open), the catalogue's error's own
    // text is shown.
    try {
      rtl::TFileStream(aFileName, (exists ? rtl::fmOpenReadWrite : rtl::fmCreateNew) | rtl::fmShareExclusive);
    } catch (const rtl::Exception &plain) {
      throw EToolFailure(plain.message());
    }
    throw EToolFailure(QStringLiteral("%1 could not be opened: %2").arg(aFileName, PlainReason(e.message(), aFileName)));
  }
  // A file as a save writes it has nothing for the scan to find.
  if (catalogue->LoadedAsSaved() && boxes.Texts.isEmpty())
    return catalogue;
  // The catalogue holds the file now, so its bytes stay as they are while
  // they are read once more, without a lock, for the scan.
  TTranslationScan scan;
  try {
    rtl::TFileStream file(aFileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
    scan = ScanTranslationRecords(ReadAll(file, aFileName));
  } catch (const rtl::Exception &e) {
    throw EToolFailure(e.message());
  }
  if (!scan.IsClean() || !boxes.Texts.isEmpty()) {
    const qsizetype problems = std::max<qsizetype>(scan.ProblemCount(), 1);
    throw EToolFailure(QStringLiteral("%1 has %2 problem%3 and is left as it is; 'trntool check %1' lists them, "
                                      "'trntool repair %1 -o NEW' writes a mended copy")
                           .arg(aFileName)
                           .arg(problems)
                           .arg(problems == 1 ? "" : "s"));
  }
  return catalogue;
}

void SaveEdited(TTranslationFile &aCatalogue, const QString &aFileName) {
  try {
    aCatalogue.Save();
  } catch (const rtl::Exception &e) {
    throw EToolFailure(QStringLiteral("%1 could not be saved: %2").arg(aFileName, PlainReason(e.message(), aFileName)));
  }
}

void SaveCopy(TTranslationFile &aCatalogue, const QString &aFileName) {
  try {
    aCatalogue.SaveToFile(aFileName);
  } catch (const rtl::Exception &e) {
    if (QFileInfo::exists(aFileName) && HeldByAnother(aFileName))
      FailInUse(aFileName);
    throw EToolFailure(
        QStringLiteral("%1 could not be written: %2").arg(aFileName, PlainReason(e.message(), aFileName)));
  }
}

} // namespace trntool
