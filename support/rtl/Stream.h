// Seekable byte streams with 64-bit size and position: the abstract TStream,
// the in-memory TMemoryStream, and the error classes of all streams.
#pragma once

#include "SupportExport.h"
#include "rtl/Exception.h"

#include <QByteArray>
#include <QtGlobal>

namespace rtl {

// Any stream failure; the more specific classes below derive from it.
RTL_DECLARE_SUPPORT_EXCEPTION(EStreamError, Exception);
// A file could not be created (the message names the file and the system's reason).
RTL_DECLARE_SUPPORT_EXCEPTION(EFCreateError, EStreamError);
// A file could not be opened, or a share mode refused the open.
RTL_DECLARE_SUPPORT_EXCEPTION(EFOpenError, EStreamError);
// Reading failed, or fewer bytes than demanded were there (ReadBuffer).
RTL_DECLARE_SUPPORT_EXCEPTION(EReadError, EStreamError);
// Writing or resizing failed, or fewer bytes than given were written.
RTL_DECLARE_SUPPORT_EXCEPTION(EWriteError, EStreamError);

enum class TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TARNWICK_SUPPORT_EXPORT TStream {
public:
  TStream() = default;
  TStream(const TStream &) = delete;
  TStream &operator=(const TStream &) = delete;
  virtual ~TStream();

  // Reads up to aCount bytes at the position and advances it; returns the
  // number read, less than aCount only at the end of the stream (0 for a
  // count of 0 or less). A device error raises EReadError.
  virtual qint64 Read(void *aBuffer, qint64 aCount) = 0;
  // Writes aCount bytes at the position, extending the stream as needed, and
  // advances the position; returns the number written. Anything short of
  // aCount (full disk, read-only stream) raises EWriteError instead.
  virtual qint64 Write(const void *aBuffer, qint64 aCount) = 0;
  // Moves the position and returns the new one. A position past the end is
  // allowed (a later write fills the gap with zero bytes); a negative one
  // raises EStreamError.
  virtual qint64 Seek(qint64 aOffset, TSeekOrigin aOrigin) = 0;
  // The number of bytes in the stream.
  virtual qint64 Size() const = 0;
  // Cuts the stream short or extends it with zero bytes; the position stays
  // where it was, as a file descriptor's does. Failure raises EWriteError.
  virtual void SetSize(qint64 aSize) = 0;

  qint64 Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(qint64 aPosition) { Seek(aPosition, TSeekOrigin::soBeginning); }

  // Reads exactly aCount bytes or raises EReadError (nothing partial is
  // reported as success).
  void ReadBuffer(void *aBuffer, qint64 aCount);
  // Writes exactly aCount bytes or raises EWriteError.
  void WriteBuffer(const void *aBuffer, qint64 aCount);
};

// A stream held in memory.
class TARNWICK_SUPPORT_EXPORT TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  // A stream holding a copy of aBytes, positioned at 0.
  explicit TMemoryStream(QByteArray aBytes) : FBytes(std::move(aBytes)) {}

  qint64 Read(void *aBuffer, qint64 aCount) override;
  qint64 Write(const void *aBuffer, qint64 aCount) override;
  qint64 Seek(qint64 aOffset, TSeekOrigin aOrigin) override;
  qint64 Size() const override { return FBytes.size(); }
  // Raises EWriteError when the memory cannot be had.
  void SetSize(qint64 aSize) override;

  // Makes room for aBytes in all, so that writing up to that size moves
  // nothing; the size stays. Raises EWriteError when the memory cannot be had.
  void Reserve(qint64 aBytes);
  // The stream's bytes.
  const QByteArray &Bytes() const { return FBytes; }
  void Clear();

private:
  QByteArray FBytes;
  qint64 FPosition = 0;
};

} // namespace rtl
