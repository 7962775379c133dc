// TSafeFileWriter: a file stream over the new content of the platform's
// file replacement, which begins, commits and abandons it.
#include "rtl/SafeFileWriter.h"

#include "platform/FileReplacement.h"
#include "rtl/Format.h"

namespace rtl {

namespace {

// Any value other than the two named modes ends in the strictest one, Exclusive.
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

// The base class starts on an invalid handle, because the real one exists only once
// BeginReplacement has succeeded.
TSafeFileWriter::TSafeFileWriter(const QString &aFileName, const TOptions &aOptions)
    : TFileStream(aFileName, TAdoptedFileHandle{platform::InvalidFileHandle}),
      FReplacement(std::make_unique<platform::FileReplacement>()) {
  QString reason;
  // A bad share mode is refused before the platform is called, so the target is not touched for
  // it.
  if (aOptions.Share & ~(fmShareExclusive | fmShareDenyWrite | fmShareDenyNone))
    reason = Format(QStringLiteral("Invalid share mode $%x."), {aOptions.Share});
  else if (platform::BeginReplacement(aFileName, ShareOf(aOptions.Share), !aOptions.TargetHeldByCaller,
                                      aOptions.FollowLinks, *FReplacement, reason)) {
    // The inherited stream methods work on this handle, but FReplacement stays its owner: whatever
    // closes or abandons the replacement must also reset FHandle.
    FHandle = FReplacement->Data;
    return;
  }
  // A throw from here means the destructor does not run, so AbandonReplacement is not called for a
  // failed begin.
  throw EFCreateError(Format(QStringLiteral("Cannot create file \"%s\". %s"), {aFileName, reason}));
}

// The replacement closes the new content's handle (or hands it on), not the
// file stream.
TSafeFileWriter::~TSafeFileWriter() {
  // FDone is also set by a failed commit, so this may be a second call on a replacement already
  // closed or abandoned.
  if (FDone)
    platform::CloseReplacement(*FReplacement, false);
  else
    platform::AbandonReplacement(*FReplacement);
  // The base destructor runs after this body and must not find a handle that the replacement has
  // already dealt with.
  FHandle = platform::InvalidFileHandle;
}

bool TSafeFileWriter::ReplacesTarget() const { return !FReplacement->InPlace; }

// aWhat is a verb phrase put into the message: "seek in" gives: Cannot seek in file "a.txt": it
// has been committed already.
void TSafeFileWriter::RequireOpen(const char *aWhat) const {
  if (FDone)
    throw EStreamError(Format(QStringLiteral("Cannot %s file \"%s\": it has been committed already."),
                              {QString::fromLatin1(aWhat), FileName()}));
}

qint64 TSafeFileWriter::Read(void *aBuffer, qint64 aCount) {
  RequireOpen("read");
  return TFileStream::Read(aBuffer, aCount);
}

// A failed write spoils the writer: Commit must not put a cut-off file in
// the target's place.
qint64 TSafeFileWriter::Write(const void *aBuffer, qint64 aCount) {
  RequireOpen("write");
  // Declared outside the try block, so it lasts through the inherited write and the handler below.
  const platform::ReplacementWriteGuard guard(*FReplacement);
  try {
    return TFileStream::Write(aBuffer, aCount);
  } catch (const EWriteError &) {
    FSpoilt = true;
    throw;
  }
}

qint64 TSafeFileWriter::Seek(qint64 aOffset, TSeekOrigin aOrigin) {
  RequireOpen("seek in");
  return TFileStream::Seek(aOffset, aOrigin);
}

qint64 TSafeFileWriter::Size() const {
  RequireOpen("read the size of");
  return TFileStream::Size();
}

// A refused size (a negative one) changes nothing; a failed resize spoils.
void TSafeFileWriter::SetSize(qint64 aSize) {
  RequireOpen("resize");
  try {
    TFileStream::SetSize(aSize);
  } catch (const EWriteError &) {
    if (aSize >= 0)
      FSpoilt = true;
    throw;
  }
}

// The half that both commits share. On return the new content is in place and its handle still
// open, for the caller to close or hand on; on a throw the replacement has been abandoned.
void TSafeFileWriter::CommitOrThrow() {
  RequireOpen("commit");
  QString reason;
  if (FSpoilt)
    reason = QStringLiteral("An earlier write failed; the file is left as it was.");
  else if (platform::CommitReplacement(*FReplacement, reason)) {
    FDone = true;
    return;
  }
  // Set on failure too, so a failed commit cannot be retried and the destructor does not abandon
  // twice.
  FDone = true;
  platform::AbandonReplacement(*FReplacement);
  FHandle = platform::InvalidFileHandle;
  throw EWriteError(Format(QStringLiteral("Cannot write to file \"%s\". %s"), {FileName(), reason}));
}

void TSafeFileWriter::Commit() {
  CommitOrThrow();
  platform::CloseReplacement(*FReplacement, false);
  FHandle = platform::InvalidFileHandle;
}

std::unique_ptr<TFileStream> TSafeFileWriter::CommitAndKeepOpen() {
  CommitOrThrow();
  // The handle and the seekable flag are read before CloseReplacement ends the replacement's hold
  // on the file.
  const int handle = FReplacement->Data;
  // A replaced file and a regular file written in place can seek; a FIFO written in place cannot,
  // and moving to its end would raise after a successful commit.
  const bool seekable = !FReplacement->InPlace || FReplacement->InPlaceRegular;
  platform::CloseReplacement(*FReplacement, true);
  FHandle = platform::InvalidFileHandle;
  auto stream = std::make_unique<TFileStream>(FileName(), TAdoptedFileHandle{handle});
  if (seekable)
    stream->Seek(0, TSeekOrigin::soEnd);
  return stream;
}

QString TSafeFileWriter::InterruptedSaveCopy(const QString &aFileName) {
  return platform::InterruptedSaveCopy(aFileName);
}

void TSafeFileWriter::RestoreInterruptedSave(const QString &aFileName) {
  QString reason;
  if (!platform::RestoreInterruptedSave(aFileName, reason))
    throw EWriteError(Format(QStringLiteral("Cannot restore file \"%s\". %s"), {aFileName, reason}));
}

} // namespace rtl
