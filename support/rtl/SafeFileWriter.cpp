// TSafeFileWriter: the stream face and the error classes over the
// platform's file replacement.
#include "rtl/SafeFileWriter.h"

#include "platform/FileReplacement.h"
#include "rtl/Format.h"

namespace rtl {

namespace {

// Turns the platform's failure results into stream exceptions and holds each writer to one life
// cycle: begin in the constructor, write, commit, finish. FReplacement carries the open data
// handle and the in-place flags through the platform calls. FSpoilt, set by a failed write or
// resize, makes a later commit fail. FDone, set by CommitOrThrow whichever way it ends, bars
// further stream calls and tells the destructor not to abandon. Both public commits go through
// CommitOrThrow and differ in whether the handle is closed or passed on.
platform::FileShare ShareOf(TFileMode aShare) {
  switch (aShare) {
  case fmShareDenyWrite:
    return platform::FileShare::DenyWrite;
  case fmShareDenyNone:
    return platform::FileShare::DenyNone;
  default:
    return platform::FileShare::Exclusive;
  }
}

} // namespace

TSafeFileWriter::TSafeFileWriter(const QString &aFileName) : TSafeFileWriter(aFileName, TOptions{}) {}

// When this raises, the destructor does not run, so a failed begin gets neither AbandonReplacement
// nor CloseReplacement from this class.
TSafeFileWriter::TSafeFileWriter(const QString &aFileName, const TOptions &aOptions)
    : FFileName(aFileName), FReplacement(std::make_unique<platform::FileReplacement>()) {
  QString reason;
  // Stray bits are refused here because the default branch of ShareOf would quietly turn them into
  // Exclusive.
  if (aOptions.Share & ~(fmShareExclusive | fmShareDenyWrite | fmShareDenyNone))
    reason = Format(QStringLiteral("Invalid share mode $%x."), {aOptions.Share});
  else if (platform::BeginReplacement(aFileName, ShareOf(aOptions.Share), !aOptions.TargetHeldByCaller,
                                      *FReplacement, reason))
    return;
  throw EFCreateError(Format(QStringLiteral("Cannot create file \"%s\". %s"), {aFileName, reason}));
}

TSafeFileWriter::~TSafeFileWriter() {
  // After a commit CloseReplacement has already run once, so it has to bear this repeated call.
  if (FDone)
    platform::CloseReplacement(*FReplacement, false);
  else
    platform::AbandonReplacement(*FReplacement);
}

bool TSafeFileWriter::ReplacesTarget() const { return !FReplacement->InPlace; }

void TSafeFileWriter::RequireOpen(const char *aWhat) const {
  if (FDone)
    throw EStreamError(Format(QStringLiteral("Cannot %s file \"%s\": it has been committed already."),
                              {QString::fromLatin1(aWhat), FFileName}));
}

qint64 TSafeFileWriter::Read(void *aBuffer, qint64 aCount) {
  RequireOpen("read");
  // Tested after RequireOpen, so even an empty read raises once the writer is done.
  if (aCount <= 0)
    return 0;
  QString reason;
  const qint64 n = platform::ReadFile(FReplacement->Data, aBuffer, aCount, reason);
  if (n < 0)
    throw EReadError(Format(QStringLiteral("Cannot read from file \"%s\". %s"), {FFileName, reason}));
  return n;
}

qint64 TSafeFileWriter::Write(const void *aBuffer, qint64 aCount) {
  RequireOpen("write");
  if (aCount <= 0)
    return 0;
  QString reason;
  const qint64 n = platform::WriteReplacement(*FReplacement, aBuffer, aCount, reason);
  if (n < 0) {
    // Nothing resets this: later writes may succeed, yet the content may have a hole, so
    // CommitOrThrow refuses it.
    FSpoilt = true;
    throw EWriteError(Format(QStringLiteral("Cannot write to file \"%s\". %s"), {FFileName, reason}));
  }
  return n;
}

qint64 TSafeFileWriter::Seek(qint64 aOffset, TSeekOrigin aOrigin) {
  RequireOpen("seek in");
  QString reason;
  const qint64 n = platform::SeekFile(FReplacement->Data, aOffset, static_cast<int>(aOrigin), reason);
  if (n < 0)
    throw EStreamError(Format(QStringLiteral("Cannot seek in file \"%s\" to %d. %s"), {FFileName, aOffset, reason}));
  return n;
}

qint64 TSafeFileWriter::Size() const {
  RequireOpen("read the size of");
  QString reason;
  const qint64 n = platform::FileSize(FReplacement->Data, reason);
  if (n < 0)
    throw EStreamError(Format(QStringLiteral("Cannot read the size of file \"%s\". %s"), {FFileName, reason}));
  return n;
}

void TSafeFileWriter::SetSize(qint64 aSize) {
  RequireOpen("resize");
  QString reason;
  // A negative size is refused before the platform is asked, so the content is unchanged and the
  // writer can still commit; only a failed ResizeFile spoils it.
  if (aSize < 0 || !platform::ResizeFile(FReplacement->Data, aSize, reason)) {
    if (aSize < 0)
      reason = Format(QStringLiteral("Invalid size %d."), {aSize});
    else
      FSpoilt = true;
    throw EWriteError(
        Format(QStringLiteral("Cannot set the size of file \"%s\" to %d. %s"), {FFileName, aSize, reason}));
  }
}

void TSafeFileWriter::CommitOrThrow() {
  RequireOpen("commit");
  QString reason;
  if (FSpoilt)
    reason = QStringLiteral("An earlier write failed; the file is left as it was.");
  else if (platform::CommitReplacement(*FReplacement, reason)) {
    FDone = true;
    return;
  }
  // Set on failure too, so that the destructor does not abandon the same replacement a second
  // time.
  FDone = true;
  platform::AbandonReplacement(*FReplacement);
  throw EWriteError(Format(QStringLiteral("Cannot write to file \"%s\". %s"), {FFileName, reason}));
}

void TSafeFileWriter::Commit() {
  CommitOrThrow();
  platform::CloseReplacement(*FReplacement, false);
}

std::unique_ptr<TFileStream> TSafeFileWriter::CommitAndKeepOpen() {
  CommitOrThrow();
  // The handle and the flags are read before CloseReplacement ends the replacement's use of them.
  const int handle = FReplacement->Data;
  const bool seekable = !FReplacement->InPlace || FReplacement->InPlaceRegular;
  platform::CloseReplacement(*FReplacement, true);
  auto stream = std::make_unique<TFileStream>(FFileName, TAdoptedFileHandle{handle});
  // A FIFO or device written in place has no end to seek to, so its stream is handed over as it
  // is.
  if (seekable)
    stream->Seek(0, TSeekOrigin::soEnd);
  return stream;
}

} // namespace rtl
