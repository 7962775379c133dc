// A stream over a translation file opened by name through the platform layer
// (platform/RegularFile.h), which makes sure the name still names the file
// once its share lock is held.
#pragma once

#include "platform/FileHandle.h"
#include "rtl/Stream.h"

#include <QString>
#include <memory>

class TTranslationFileStream : public rtl::TStream {
public:
  // Takes aHandle, an open file named aFileName; closes it at the end.
  TTranslationFileStream(platform::FileHandle aHandle, const QString &aFileName)
      : FFileName(aFileName), FHandle(aHandle) {}
  ~TTranslationFileStream() override;

  // The catalogue file beside a program: a regular file only, opened for
  // reading (others may read it, not write it) without waiting. Raises
  // EFOpenError saying why otherwise.
  static std::unique_ptr<TTranslationFileStream> OpenForReading(const QString &aFileName);
  // A file a catalogue attaches: opened (aCreate: created, failing when it
  // exists by then) for reading and writing without sharing. Raises
  // EFOpenError or EFCreateError.
  static std::unique_ptr<TTranslationFileStream> OpenExclusive(const QString &aFileName, bool aCreate);

  qint64 Read(void *aBuffer, qint64 aCount) override;
  qint64 Write(const void *aBuffer, qint64 aCount) override;
  qint64 Seek(qint64 aOffset, rtl::TSeekOrigin aOrigin) override;
  qint64 Size() const override;
  void SetSize(qint64 aSize) override;

private:
  QString FFileName;
  platform::FileHandle FHandle;
};
