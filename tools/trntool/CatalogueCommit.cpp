// Saving a catalogue and its sources as one, and settling what a cut-off
// save left.
#include "CatalogueCommit.h"

#include "CatalogueAccess.h"
#include "FileChecks.h"
#include "ResourceHelper.h"
#include "rtl/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trntool {

namespace {

// The fingerprint that a side record names while the catalogue is saved.
const QByteArray Unstamped(64, '0');
// Where the catalogue's fingerprint stands in the first line.
constexpr qint64 StampOffset = 42; // "# trntool translation sources 2 catalogue="

QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString SourcesName(const QString &aFileName) { return TTranslationSources::FileNameFor(aFileName); }

// Flushes the folder of aFileName, so that a rename in it is on the disk.
void SyncFolder(const QString &aFileName) {
  const QByteArray folder = QFile::encodeName(QFileInfo(aFileName).absolutePath());
  const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    ::fsync(descriptor);
    ::close(descriptor);
  }
}

// Writes aFingerprint into the side record's first line, on the disk.
void Stamp(const QString &aPending, const QByteArray &aFingerprint) {
  const QByteArray path = QFile::encodeName(aPending);
  const int descriptor = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
  bool done = descriptor >= 0 &&
              ::pwrite(descriptor, aFingerprint.constData(), static_cast<size_t>(aFingerprint.size()), StampOffset) ==
                  aFingerprint.size() &&
              ::fsync(descriptor) == 0;
  const QString reason = done ? QString() : SystemReason();
  if (descriptor >= 0)
    ::close(descriptor);
  if (!done)
    throw EToolFailure(QStringLiteral("%1: %2").arg(aPending, reason));
}

void RemovePending(const QString &aPending) {
  QFile::remove(aPending);
  SyncFolder(aPending);
}

// The side record put in the sources file's place: renamed over it; or,
// for a symbolic link or a file with several names, written through the
// library's writer (which follows the link, and writes a linked file over
// in place so that every name keeps it) and then removed.
void Complete(const QString &aPending, const QString &aSources) {
  struct stat info {};
  const bool linked = ::lstat(QFile::encodeName(aSources).constData(), &info) == 0 &&
                      (S_ISLNK(info.st_mode) || info.st_nlink > 1);
  if (linked) {
    const QByteArray text = ReadRegularFile(aPending);
    try {
      rtl::TSafeFileWriter out(aSources);
      out.WriteBuffer(text.constData(), text.size());
      out.Commit();
    } catch (const rtl::Exception &e) {
      throw EToolFailure(QStringLiteral("%1: %2").arg(aSources, e.message()));
    }
    RemovePending(aPending);
    return;
  }
  if (std::rename(QFile::encodeName(aPending).constData(), QFile::encodeName(aSources).constData()) != 0)
    throw EToolFailure(QStringLiteral("%1: %2").arg(aSources, SystemReason()));
  SyncFolder(aSources);
}


// The text that aCatalogue files under aIdent and aLanguage ("" without one).
QString TextIn(const TTranslationFile &aCatalogue, const QString &aIdent, const QString &aLanguage) {
  std::optional<QString> found;
  aCatalogue.ForEachTranslation(aIdent, [&](QStringView aKey, QStringView aText) {
    if (!found && aKey.compare(aLanguage, Qt::CaseInsensitive) == 0)
      found = aText.toString();
  });
  return found.value_or(QString());
}

} // namespace

QByteArray CatalogueFingerprint(const QString &aFileName) {
  if (!QFileInfo::exists(aFileName))
    return QByteArrayLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  try {
    return TResourceHelper::CalcSHA256(aFileName).toLatin1();
  } catch (const rtl::Exception &e) {
    throw EToolFailure(e.message());
  }
}

QString PendingSourcesName(const QString &aFileName) { return SourcesName(aFileName) + QLatin1String(".pending"); }

TSourcesStep SourcesStepOf(const QString &aFileName) {
  const QString sources = SourcesName(aFileName);
  TSourcesStep step;
  if (QFileInfo::exists(PendingSourcesName(aFileName))) {
    step.Step = TSourcesStep::CutOff;
    step.Text = QStringLiteral("%1: a save of %2 and its sources was cut off (%3 is left); "
                               "'trntool repair %2' completes or undoes it")
                    .arg(sources, aFileName, PendingSourcesName(aFileName));
    return step;
  }
  try {
    step.Sources = TTranslationSources::Load(aFileName);
  } catch (const EToolFailure &e) {
    step.Step = TSourcesStep::Damaged;
    step.Text = e.message();
    return step;
  }
  const QByteArray &named = step.Sources->CatalogueFingerprint();
  if (named.isEmpty()) {
    step.Step = QFileInfo::exists(sources) ? TSourcesStep::FirstFormat : TSourcesStep::InStep;
  } else if (step.Fingerprint = CatalogueFingerprint(aFileName); named != step.Fingerprint) {
    step.Step = TSourcesStep::OutOfStep;
    step.Text = QStringLiteral("%1 is out of step with %2: it was written for another state of the catalogue; "
                               "'trntool repair %2' keeps the records that still hold")
                    .arg(sources, aFileName);
  }
  return step;
}

TEditedSources SourcesForEditing(const QString &aFileName) {
  TSourcesStep step = SourcesStepOf(aFileName);
  if (step.Step != TSourcesStep::InStep && step.Step != TSourcesStep::FirstFormat)
    throw EToolFailure(step.Text);
  const QByteArray before = step.Fingerprint.isEmpty() ? CatalogueFingerprint(aFileName) : step.Fingerprint;
  return {std::move(*step.Sources), before};
}

void CommitEdits(TTranslationFile &aCatalogue, const TEditedSources &aSources, const QString &aFileName) {
  const QString sources = SourcesName(aFileName);
  const bool sourcesFile = QFileInfo::exists(sources);
  if (!aSources.Sources.Changed() && !(aCatalogue.Changed() && sourcesFile)) {
    SaveEdited(aCatalogue, aFileName);
    return;
  }
  // 1. The new records, whole and on the disk, as the side record.
  const QString pending = PendingSourcesName(aFileName);
  try {
    rtl::TSafeFileWriter out(pending);
    const QByteArray text = aSources.Sources.Serialized(Unstamped, aSources.Before);
    out.WriteBuffer(text.constData(), text.size());
    out.Commit();
  } catch (const rtl::Exception &e) {
    throw EToolFailure(QStringLiteral("%1: %2").arg(pending, e.message()));
  }
  // 2. The catalogue; where it fails, the catalogue is as it was, and so is
  // FILE.sources once the side record is gone.
  try {
    SaveEdited(aCatalogue, aFileName);
  } catch (...) {
    if (CatalogueFingerprint(aFileName) == aSources.Before)
      RemovePending(pending);
    throw;
  }
  // 3. Stamped and put in place.
  Stamp(pending, CatalogueFingerprint(aFileName));
  Complete(pending, sources);
}

std::optional<TTranslationSources> CurrentSources(const QString &aFileName, QString &aWarning) {
  TSourcesStep step = SourcesStepOf(aFileName);
  if (step.Step == TSourcesStep::InStep || step.Step == TSourcesStep::FirstFormat)
    return std::move(step.Sources);
  if (step.Step == TSourcesStep::Damaged)
    throw EToolFailure(step.Text);
  aWarning = step.Text + QStringLiteral("; its records are left out");
  return std::nullopt;
}

QStringList RepairSources(const TTranslationFile &aCatalogue, const QString &aFileName) {
  QStringList done;
  const QString sources = SourcesName(aFileName);
  const QString pending = PendingSourcesName(aFileName);
  const QByteArray now = CatalogueFingerprint(aFileName);
  if (QFileInfo::exists(pending)) {
    std::optional<TTranslationSources> record;
    try {
      record = TTranslationSources::LoadFile(pending);
    } catch (const EToolFailure &) {
    }
    if (!record || (record->PreviousFingerprint() == now && record->CatalogueFingerprint() != now)) {
      // The catalogue was not saved: the sources stay as they were.
      RemovePending(pending);
      done << QStringLiteral("%1: the cut-off save had not reached %2; its side record %3 is removed")
                  .arg(sources, aFileName, pending);
    } else {
      Stamp(pending, now);
      Complete(pending, sources);
      done << QStringLiteral("%1: the cut-off save is completed from %2").arg(sources, pending);
    }
  }
  TTranslationSources current = TTranslationSources::Load(aFileName);
  if (!QFileInfo::exists(sources) || current.CatalogueFingerprint().isEmpty() || current.CatalogueFingerprint() == now)
    return done;
  // Out of step: the records whose translation the catalogue still holds.
  qsizetype dropped = 0;
  for (const auto &[ident, language] : current.Keys()) {
    const auto source = current.Find(ident, language);
    if (source && TextIn(aCatalogue, ident, language) != source->Translation) {
      current.Remove(ident, language);
      ++dropped;
    }
  }
  current.SetFingerprints(now, now);
  current.Save(aFileName);
  done << QStringLiteral("%1: brought in step with %2; %3 record%4 dropped, as their translations changed since")
              .arg(sources, aFileName)
              .arg(dropped)
              .arg(dropped == 1 ? "" : "s");
  return done;
}

} // namespace trntool
