// Replacing a whole file so that a crash leaves the old file or the new one,
// never a mixture: a new file beside the target, flushed, then renamed over
// it. A regular file that cannot be replaced that way (its folder takes no
// new file, or it has several hard links that must keep sharing it) is
// overwritten in place at the commit, with a copy of its old content kept
// in the user's state folder until the new content is on the disk. The
// public face is rtl::TSafeFileWriter; this is its operating-system half.
#pragma once

#include "platform/FileHandle.h"

#include <QByteArray>
#include <QString>

#include <signal.h>

namespace platform {

// One replacement under way. The bytes go to Data; the other members are
// the replacement's own business.
struct FileReplacement {
  FileHandle Data = InvalidFileHandle; // open for reading and writing (a stream: as the target allows)
  bool InPlace = false;                // not replaced: not a regular file, or a regular one written over
  bool InPlaceRegular = false;         // a regular file written over at the commit
  FileHandle Target = InvalidFileHandle; // that file until the commit; Data holds the new content till then
  FileHandle Folder = InvalidFileHandle;
  FileHandle Old = InvalidFileHandle; // the old file, holding the share lock demanded of other openers
  QByteArray TargetName;              // the name of the (resolved) target in Folder
  QByteArray TempName;                // the new file's name in Folder until it is renamed
};

// Begins replacing aPath. A symbolic link is resolved to the file it points
// to when aFollowLinks and only where the kernel would follow it for this
// user in a sticky, world-writable folder (the link is the user's or the
// folder owner's); another user's link there is refused. Without
// aFollowLinks a link is itself replaced by the new file.
// A regular file (or none yet) gets a new hidden file beside it, created
// exclusively with the old file's permissions and owner, locked with aShare
// (Exclusive when aShare is DenyNone) for as long as it stays open. When
// aLockOld, the old file is locked with aShare too (not waited for) and kept
// locked until the end. Leftovers of writers of the same target that died
// are removed first. A FIFO or a device is opened in place as a stream (a
// FIFO without waiting for a reader: one nobody reads is refused). A
// regular file in a folder that refuses new files, or with several hard
// links, is opened to be written over at the commit (it must be readable);
// until then the new content goes to a nameless file in the state folder.
// A file whose earlier in-place save was cut off is refused while the copy
// of its old content exists. False with aError set to the reason when none
// of this can be done; nothing is left behind then.
bool BeginReplacement(const QString &aPath, FileShare aShare, bool aLockOld, bool aFollowLinks,
                      FileReplacement &aOut, QString &aError);

// Held around each write to Data: on a stream written in place, a reader
// that has gone away then gives an error (EPIPE) instead of the signal that
// would end the process. Does nothing for a file.
class ReplacementWriteGuard {
public:
  explicit ReplacementWriteGuard(const FileReplacement &aReplacement);
  ~ReplacementWriteGuard();
  ReplacementWriteGuard(const ReplacementWriteGuard &) = delete;
  ReplacementWriteGuard &operator=(const ReplacementWriteGuard &) = delete;

private:
  bool FActive = false;
  bool FPendingBefore = false;
  sigset_t FSaved{};
};

// Puts the new file in the target's place: flushes it to the disk, renames
// it over the target and flushes the folder. On a stream, flushes what the
// target allows. A regular file written over: a copy of the old content is
// made in the state folder and flushed, the new size reserved (so that a
// full disk fails before a byte changes), the new content written, the file
// cut to its size and flushed, and only then the copy removed; on any error
// the old bytes are put back. Data is then the target, open (with its lock)
// for the caller to close or keep. False with aError when it fails; the
// target is as it was then and the caller abandons the replacement.
bool CommitReplacement(FileReplacement &aReplacement, QString &aError);

// Ends a replacement that was not committed: the new file is removed, the
// target untouched. Closes every handle, Data included.
void AbandonReplacement(FileReplacement &aReplacement);

// Closes the handles a committed replacement still holds, except Data when
// aKeepData (the caller has taken it over).
void CloseReplacement(FileReplacement &aReplacement, bool aKeepData);

// The copy of aPath's old content kept from an in-place save that was cut
// off (the process killed between the first change and the last flush), or
// the empty text when there is none. While it exists, aPath may be cut off.
QString InterruptedSaveCopy(const QString &aPath);

// Puts the content kept in InterruptedSaveCopy(aPath) back into aPath (in
// place, flushed) and removes the copy. False with aError when there is no
// copy or it cannot be put back; the copy stays then.
bool RestoreInterruptedSave(const QString &aPath, QString &aError);

} // namespace platform
