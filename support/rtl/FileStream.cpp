// File stream: decodes the mode, raises the stream error classes with the
// file name and the system's reason.
#include "rtl/FileStream.h"

#include "platform/FileHandle.h"
#include "rtl/Format.h"

namespace rtl {

namespace {

// The decoded form of a TFileMode in the terms platform::OpenFile takes. DecodeMode may have
// filled in only some fields when it returns false, so the result counts only after true.
struct DecodedMode {
  platform::FileAccess Access = platform::FileAccess::Read;
  platform::FileCreation Creation = platform::FileCreation::OpenExisting;
  platform::FileShare Share = platform::FileShare::Exclusive;
};

constexpr TFileMode AccessBits = 0x000F;
constexpr TFileMode ShareBits = 0x00F0;
constexpr TFileMode CreateBits = 0xF000;

// False for a mode that names no valid combination.
bool DecodeMode(TFileMode aMode, DecodedMode &aOut) {
  if (aMode & ~(AccessBits | ShareBits | CreateBits))
    return false;
  // The share bits are compared as one field, not tested flag by flag: fmShareExclusive |
  // fmShareDenyWrite is 0x0030, matches no case and is refused.
  switch (aMode & ShareBits) {
  case 0:
  case fmShareExclusive:
    aOut.Share = platform::FileShare::Exclusive;
    break;
  case fmShareDenyWrite:
    aOut.Share = platform::FileShare::DenyWrite;
    break;
  case fmShareDenyNone:
    aOut.Share = platform::FileShare::DenyNone;
    break;
  default:
    return false;
  }
  switch (aMode & CreateBits) {
  case 0:
    aOut.Creation = platform::FileCreation::OpenExisting;
    break;
  case fmCreate:
    aOut.Creation = platform::FileCreation::CreateAlways;
    break;
  case fmCreateNew:
    aOut.Creation = platform::FileCreation::CreateNew;
    break;
  default:
    return false;
  }
  // This returns before the access bits are looked at, so fmCreate | fmOpenWrite (0x1001) still
  // opens for reading and writing.
  if (aOut.Creation != platform::FileCreation::OpenExisting) {
    // A created file is always open for reading and writing.
    aOut.Access = platform::FileAccess::ReadWrite;
    return true;
  }
  switch (aMode & AccessBits) {
  case fmOpenRead:
    aOut.Access = platform::FileAccess::Read;
    return true;
  case fmOpenWrite:
    aOut.Access = platform::FileAccess::Write;
    return true;
  case fmOpenReadWrite:
    aOut.Access = platform::FileAccess::ReadWrite;
    return true;
  // Values from 0x0003 to 0x000F name no access mode. They are refused only here, when an existing
  // file is to be opened.
  default:
    return false;
  }
}

} // namespace

TFileStream::TFileStream(const QString &aFileName, TFileMode aMode) : FFileName(aFileName) {
  DecodedMode mode;
  // Taken from the raw bits before decoding, so that an invalid mode with any create bit, such as
  // 0x3000, still raises EFCreateError and not EFOpenError.
  const bool creating = (aMode & CreateBits) != 0;
  QString reason;
  if (!DecodeMode(aMode, mode))
    reason = Format(QStringLiteral("Invalid file mode $%x."), {aMode});
  else
    FHandle = platform::OpenFile(aFileName, mode.Access, mode.Creation, mode.Share, reason);
  // An undecodable mode and a refused open both arrive here, with the cause in reason. Throwing
  // from the constructor means the destructor does not run, so nothing is closed for a file that
  // was never opened.
  if (FHandle == platform::InvalidFileHandle) {
    if (creating)
      throw EFCreateError(Format(QStringLiteral("Cannot create file \"%s\". %s"), {aFileName, reason}));
    throw EFOpenError(Format(QStringLiteral("Cannot open file \"%s\". %s"), {aFileName, reason}));
  }
}

// The handle is taken unchecked. From here on the destructor closes it, so the caller must not
// close it as well.
TFileStream::TFileStream(const QString &aFileName, TAdoptedFileHandle aHandle)
    : FFileName(aFileName), FHandle(aHandle.Handle) {}

TFileStream::~TFileStream() { platform::CloseFile(FHandle); }

qint64 TFileStream::Read(void *aBuffer, qint64 aCount) {
  if (aCount <= 0)
    return 0;
  QString reason;
  // One call, with no loop to fill the buffer: callers must go by the returned count, not by
  // aCount.
  const qint64 n = platform::ReadFile(FHandle, aBuffer, aCount, reason);
  if (n < 0)
    throw EReadError(Format(QStringLiteral("Cannot read from file \"%s\". %s"), {FFileName, reason}));
  return n;
}

qint64 TFileStream::Write(const void *aBuffer, qint64 aCount) {
  if (aCount <= 0)
    return 0;
  QString reason;
  // As in Read, the platform's count is passed on unchanged and only a negative one raises an
  // error.
  const qint64 n = platform::WriteFile(FHandle, aBuffer, aCount, reason);
  if (n < 0)
    throw EWriteError(Format(QStringLiteral("Cannot write to file \"%s\". %s"), {FFileName, reason}));
  return n;
}

qint64 TFileStream::Seek(qint64 aOffset, TSeekOrigin aOrigin) {
  QString reason;
  // The origin travels as its plain number, so the values of TSeekOrigin must stay in step with
  // those platform::SeekFile expects.
  const qint64 n = platform::SeekFile(FHandle, aOffset, static_cast<int>(aOrigin), reason);
  if (n < 0)
    throw EStreamError(Format(QStringLiteral("Cannot seek in file \"%s\" to %d. %s"), {FFileName, aOffset, reason}));
  return n;
}

qint64 TFileStream::Size() const {
  QString reason;
  const qint64 n = platform::FileSize(FHandle, reason);
  if (n < 0)
    throw EStreamError(Format(QStringLiteral("Cannot read the size of file \"%s\". %s"), {FFileName, reason}));
  return n;
}

void TFileStream::SetSize(qint64 aSize) {
  QString reason;
  // The test order keeps a negative size from reaching ResizeFile. As no system reason exists
  // then, one is made up below: -5 ends in "to -5. Invalid size -5."
  if (aSize < 0 || !platform::ResizeFile(FHandle, aSize, reason)) {
    if (aSize < 0)
      reason = Format(QStringLiteral("Invalid size %d."), {aSize});
    throw EWriteError(Format(QStringLiteral("Cannot set the size of file \"%s\" to %d. %s"), {FFileName, aSize, reason}));
  }
}

} // namespace rtl
