// A stream over a file, opened with an access mode and a share mode. Share
// modes hold between every handle of this and of other processes: they are
// advisory whole-file locks taken at open, so they bind every opener that
// uses this class (or locks the same way), not a program that ignores them.
// TFileStream is the one stream over a file handle: the crash-safe writer
// (SafeFileWriter.h) is one too, and the catalogues read and write their
// files through it.
#pragma once

#include "SupportExport.h"
#include "rtl/Stream.h"

#include <QString>

namespace rtl {

// The mode of a TFileStream: one open mode or one create mode, combined with
// one share mode, e.g. fmOpenRead | fmShareDenyWrite.
using TFileMode = quint32;

// Open an existing file for reading, writing, or both.
inline constexpr TFileMode fmOpenRead = 0x0000;
inline constexpr TFileMode fmOpenWrite = 0x0001;
inline constexpr TFileMode fmOpenReadWrite = 0x0002;
// Create the file, or empty an existing one, for reading and writing. An
// existing file is emptied only once the share mode has been granted, so a
// refused create leaves another holder's data alone.
inline constexpr TFileMode fmCreate = 0x1000;
// Create a new file for reading and writing; fails with EFCreateError when a
// file of that name exists by then (atomic, no race between test and create).
inline constexpr TFileMode fmCreateNew = 0x2000;

// No one else may open the file while this stream holds it: an exclusive
// lock, taken without waiting. A mode without any share flag means this too,
// as opening without naming a share mode shares nothing on the system the
// callers were written for.
inline constexpr TFileMode fmShareExclusive = 0x0010;
// Others may open the file to read it, not to write it: a shared lock. Other
// holders of this mode may join; an exclusive holder may not.
inline constexpr TFileMode fmShareDenyWrite = 0x0020;
// No lock: the open never conflicts with anyone.
inline constexpr TFileMode fmShareDenyNone = 0x0040;

// An open file handle (a descriptor of platform/FileHandle.h) that a
// TFileStream takes over, with whatever share lock it holds.
struct TAdoptedFileHandle {
  int Handle;
};

class TARNWICK_SUPPORT_EXPORT TFileStream : public TStream {
public:
  // Opens or creates aFileName in aMode. A refused open (missing file, no
  // permission, a folder, a holder whose share mode excludes this one)
  // raises EFOpenError; a refused create raises EFCreateError. Either message
  // names the file and gives the system's reason.
  TFileStream(const QString &aFileName, TFileMode aMode);
  // Takes over an open handle (TSafeFileWriter hands over the file it
  // wrote this way); aFileName is the name the stream reports and its
  // errors give.
  TFileStream(const QString &aFileName, TAdoptedFileHandle aHandle);
  // Closes the file, which releases its share lock.
  ~TFileStream() override;

  qint64 Read(void *aBuffer, qint64 aCount) override;
  qint64 Write(const void *aBuffer, qint64 aCount) override;
  qint64 Seek(qint64 aOffset, TSeekOrigin aOrigin) override;
  qint64 Size() const override;
  void SetSize(qint64 aSize) override;

  const QString &FileName() const { return FFileName; }

private:
  QString FFileName;

protected:
  // The descriptor of platform/FileHandle.h that the five stream operations
  // use and the destructor closes; -1 for none. A derived stream that hands
  // its file to another owner sets it to -1.
  int FHandle = -1;
};

} // namespace rtl
