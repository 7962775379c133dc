// Translation files by platform handle, with the errors of file streams.
#include "TranslationFileStream_p.h"

#include "platform/RegularFile.h"
#include "rtl/Format.h"

#include <memory>

// Wraps a platform file handle as an rtl stream and turns failed platform calls into rtl
// exceptions. The two open functions obtain a handle, check it and pass it to a new object, which
// owns it from then on and closes it here. The other methods each hand that handle to one platform
// call, whose reason text goes into the exception together with the file name.
TTranslationFileStream::~TTranslationFileStream() { platform::CloseFile(FHandle); }

std::unique_ptr<TTranslationFileStream> TTranslationFileStream::OpenForReading(const QString &aFileName) {
  QString reason;
  const platform::FileHandle handle = platform::OpenRegularFileForReading(aFileName, reason);
  if (handle == platform::InvalidFileHandle)
    throw rtl::EFOpenError(rtl::Format(QStringLiteral("Cannot open file \"%s\". %s"), {aFileName, reason}));
  return std::make_unique<TTranslationFileStream>(handle, aFileName);
}

std::unique_ptr<TTranslationFileStream> TTranslationFileStream::OpenExclusive(const QString &aFileName, bool aCreate) {
  QString reason;
  const platform::FileHandle handle =
      platform::OpenFile(aFileName, platform::FileAccess::ReadWrite,
                         aCreate ? platform::FileCreation::CreateNew : platform::FileCreation::OpenExisting,
                         platform::FileShare::Exclusive, reason);
  if (handle == platform::InvalidFileHandle) {
    // The exception class follows the request, so a caller can tell a failed creation from a
    // failed open.
    if (aCreate)
      throw rtl::EFCreateError(rtl::Format(QStringLiteral("Cannot create file \"%s\". %s"), {aFileName, reason}));
    throw rtl::EFOpenError(rtl::Format(QStringLiteral("Cannot open file \"%s\". %s"), {aFileName, reason}));
  }
  return std::make_unique<TTranslationFileStream>(handle, aFileName);
}

qint64 TTranslationFileStream::Read(void *aBuffer, qint64 aCount) {
  QString reason;
  const qint64 read = platform::ReadFile(FHandle, aBuffer, aCount, reason);
  // Only a negative result raises. Zero or fewer bytes than aCount are returned as they are, so
  // the caller must look at the count.
  if (read < 0)
    throw rtl::EReadError(rtl::Format(QStringLiteral("Cannot read from file \"%s\". %s"), {FFileName, reason}));
  return read;
}

qint64 TTranslationFileStream::Write(const void *aBuffer, qint64 aCount) {
  QString reason;
  const qint64 written = platform::WriteFile(FHandle, aBuffer, aCount, reason);
  if (written < 0)
    throw rtl::EWriteError(rtl::Format(QStringLiteral("Cannot write to file \"%s\". %s"), {FFileName, reason}));
  return written;
}

qint64 TTranslationFileStream::Seek(qint64 aOffset, rtl::TSeekOrigin aOrigin) {
  QString reason;
  // The origin crosses as a plain integer, so the values of rtl::TSeekOrigin must agree with what
  // platform::SeekFile expects.
  const qint64 position = platform::SeekFile(FHandle, aOffset, static_cast<int>(aOrigin), reason);
  if (position < 0)
    throw rtl::EStreamError(
        rtl::Format(QStringLiteral("Cannot seek in file \"%s\" to %d. %s"), {FFileName, aOffset, reason}));
  return position;
}

qint64 TTranslationFileStream::Size() const {
  QString reason;
  // Asked of the handle on each call and not cached, so there is no stored size for Write or
  // SetSize to keep up to date.
  const qint64 size = platform::FileSize(FHandle, reason);
  if (size < 0)
    throw rtl::EStreamError(rtl::Format(QStringLiteral("Cannot read the size of file \"%s\". %s"), {FFileName, reason}));
  return size;
}

void TTranslationFileStream::SetSize(qint64 aSize) {
  QString reason;
  if (!platform::ResizeFile(FHandle, aSize, reason))
    throw rtl::EWriteError(
        rtl::Format(QStringLiteral("Cannot set the size of file \"%s\" to %d. %s"), {FFileName, aSize, reason}));
}
