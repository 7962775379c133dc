// Crash-safe replacement of a whole file: the new content goes to a new file
// beside the old one and takes the old one's place only when it is complete
// and on the disk, so that a kill, a full disk or a write error at any moment
// leaves either the whole old file or the whole new one.
#pragma once

#include "SupportExport.h"
#include "rtl/FileStream.h"

#include <memory>

namespace platform {
struct FileReplacement;
}

namespace rtl {

// Writes a whole file in pieces of any size, in memory bounded by the
// caller's pieces:
//
//   TSafeFileWriter out(fileName);      // EFCreateError when it cannot begin
//   out.WriteBuffer(piece, size);       // as often as needed; EWriteError
//   out.Commit();                       // EWriteError; the old file stays
//
// A regular file (or a name not yet taken) is replaced: the new file is
// created beside it (same folder, a hidden name ".<name>.<random>.tmp",
// exclusive create, the old file's permissions and, as far as the user may,
// its owner), and Commit flushes it to the disk, renames it over the target
// and flushes the folder. A symbolic link is followed (the file it points
// to is replaced, the link stays) only where the kernel would follow it:
// another user's link in a sticky folder that everyone may write (/tmp) is
// refused, unless it belongs to the folder's owner. Until Commit, the
// target is untouched; destroying the writer without Commit (an error, an
// exception) removes the new file. A writer killed outright leaves its
// hidden file behind; the next writer of the same target removes it (each
// living writer holds a lock on its own, so only leftovers of dead ones are
// removed). The extended attributes (ACLs among them) go to the new file.
//
// Written in place instead, and never replaced: a target that is not a
// regular file (a FIFO, a character device such as /dev/stdout or
// /dev/null), as a stream (a FIFO that nobody reads is refused at once);
// and a regular file whose folder does not take new files though the file
// itself may be written, or that has several hard links (so that every
// name keeps sharing the new content). Such a file is written over only at
// Commit, and safely: the new content waits in a nameless file in the
// user's state folder ($XDG_STATE_HOME, else ~/.local/state), a copy of the
// old content is put there and flushed, the new size is reserved so that a
// full disk fails before a byte changes, and the copy goes once the new
// content is on the disk; on an error the old bytes are put back. A writer
// killed in that moment leaves the copy, and the file may be cut off only
// while the copy exists: InterruptedSaveCopy names it, and
// RestoreInterruptedSave puts it back; a writer refuses to begin on such a
// file meanwhile.
//
// The writer is a TFileStream over the new content: Read, Seek, Size and
// SetSize work on what has been written so far (in place on a stream they
// raise as that stream does), with the errors of a file stream.
class TARNWICK_SUPPORT_EXPORT TSafeFileWriter : public TFileStream {
public:
  struct TOptions {
    // The share mode (fmShareExclusive, fmShareDenyWrite, fmShareDenyNone)
    // asked of the target as TFileStream asks it at open: the old file is
    // held with it while the new content is written (an open of another
    // holder that it excludes makes the writer fail to begin), and the new
    // file carries the same lock from its creation on, so a file kept open
    // by CommitAndKeepOpen is held from the first moment it has the
    // target's name.
    TFileMode Share = fmShareExclusive;
    // The caller holds the target open with a share lock of its own (a file
    // object saving the file it keeps): the old file is not locked again,
    // which would conflict with the caller's own lock.
    bool TargetHeldByCaller = false;
    // False: a symbolic link at the name is not followed but replaced by
    // the new file (for files of the program's own, such as caches).
    bool FollowLinks = true;
  };

  // Begins writing aFileName with the default options. Raises EFCreateError
  // (naming the file and the system's reason) when the target's folder is
  // missing, the target is a folder, a file the user may not write, held by
  // another open that Share excludes, or a FIFO that nobody reads (opened
  // without waiting), or the new file cannot be created.
  explicit TSafeFileWriter(const QString &aFileName);
  TSafeFileWriter(const QString &aFileName, const TOptions &aOptions);
  // Without a successful Commit: removes the new file (in place: see above).
  ~TSafeFileWriter() override;

  // The TStream operations on the new content. Write raises EWriteError on
  // any failure (full disk, file size limit, I/O error, a pipe whose reader
  // went away: no SIGPIPE ends the process); the writer is then spoilt and
  // Commit raises too.
  qint64 Read(void *aBuffer, qint64 aCount) override;
  qint64 Write(const void *aBuffer, qint64 aCount) override;
  qint64 Seek(qint64 aOffset, TSeekOrigin aOrigin) override;
  qint64 Size() const override;
  void SetSize(qint64 aSize) override;

  // Puts the new content in the target's place (flushed to the disk, the
  // folder too) and closes it. Raises EWriteError when a write failed
  // before, or the content cannot be flushed or renamed; the old file is
  // then untouched and the new one removed. Raises EStreamError when called
  // again after it succeeded.
  void Commit();
  // Commit, then hands the new file over still open, for reading and
  // writing, positioned at its end and holding the Share lock it had from
  // its creation; its FileName is the name given here. Written in place,
  // the stream is the in-place handle, locked with Share unless the caller
  // holds the target (then the caller's own handle is as good).
  std::unique_ptr<TFileStream> CommitAndKeepOpen();

  // False when the target is written in place (not replaced).
  bool ReplacesTarget() const;

  // The copy of aFileName's old content left by a writer killed while it
  // wrote the file over in place, or the empty text when there is none.
  static QString InterruptedSaveCopy(const QString &aFileName);
  // Puts that copy back into aFileName and removes it. Raises EWriteError
  // when there is none or it cannot be put back (the copy stays then).
  static void RestoreInterruptedSave(const QString &aFileName);

private:
  void RequireOpen(const char *aWhat) const;
  void CommitOrThrow();

  std::unique_ptr<platform::FileReplacement> FReplacement;
  bool FSpoilt = false;
  bool FDone = false;
};

} // namespace rtl
