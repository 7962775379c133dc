// Replacing a whole file so that a crash leaves the old file or the new one,
// never a mixture: a new file beside the target, flushed, then renamed over
// it. Targets that cannot be replaced that way are written in place. The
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
  FileHandle Data = InvalidFileHandle; // open for reading and writing (in place: as the target allows)
  bool InPlace = false;                // written in place: not a regular file, or its folder refuses new files
  bool InPlaceRegular = false;         // in place on a regular file, emptied at the start
  FileHandle Folder = InvalidFileHandle;
  FileHandle Old = InvalidFileHandle; // the old file, holding the share lock demanded of other openers
  QByteArray TargetName;              // the name of the (resolved) target in Folder
  QByteArray TempName;                // the new file's name in Folder until it is renamed
};

// Begins replacing aPath, a symbolic link resolved to the file it points to.
// A regular file (or none yet) gets a new hidden file beside it, created
// exclusively with the old file's permissions and owner, locked with aShare
// (Exclusive when aShare is DenyNone) for as long as it stays open. When
// aLockOld, the old file is locked with aShare too (not waited for) and kept
// locked until the end. Leftovers of writers of the same target that died
// are removed first. A FIFO, a device or a regular file in a folder that
// refuses new files is opened in place (a FIFO without waiting for a reader).
// False with aError set to the system's reason when none of this can be done;
// nothing is left behind then.
bool BeginReplacement(const QString &aPath, FileShare aShare, bool aLockOld, FileReplacement &aOut,
                      QString &aError);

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
// it over the target and flushes the folder. In place, flushes what the
// target allows. Data stays open (with its lock) for the caller to close or
// keep. False with aError when the new file could not be flushed or renamed;
// the target is untouched then and the caller abandons the replacement.
bool CommitReplacement(FileReplacement &aReplacement, QString &aError);

// Ends a replacement that was not committed: the new file is removed (a
// regular file written in place is emptied, so that no cut-off content is
// taken for whole). Closes every handle, Data included.
void AbandonReplacement(FileReplacement &aReplacement);

// Closes the handles a committed replacement still holds, except Data when
// aKeepData (the caller has taken it over).
void CloseReplacement(FileReplacement &aReplacement, bool aKeepData);

} // namespace platform
