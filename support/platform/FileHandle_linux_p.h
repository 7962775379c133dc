// The pieces of opening a file by name that the Linux openers share: the
// open itself, the share lock and the check that the name still names the
// locked file.
#pragma once

#include "platform/FileHandle.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace platform::linux_detail {

// Opens aPath with the open(2) flags aFlags (mode 0666 when it creates),
// with aInfo what the handle is; a folder is refused. InvalidFileHandle with
// aError set (the system's text) on failure.
FileHandle OpenExamined(const QByteArray &aPath, int aFlags, struct stat &aInfo, QString &aError);

// Takes aShare's flock() lock on aHandle without waiting (DenyNone takes
// none). False with aError set when another open holds a lock it excludes
// (a sharing message) or the lock fails otherwise.
bool TakeShareLock(FileHandle aHandle, FileShare aShare, QString &aError);

// True when aPath names the file open as aHandle (same device and inode).
// A save of another holder may rename a new file over the name between an
// open and its lock; the opener then opens the name again, at most
// ReplacedRetries times, so that it does not hold a file that no longer has
// the name.
bool NamesOpenFile(const QByteArray &aPath, FileHandle aHandle);
inline constexpr int ReplacedRetries = 100;

} // namespace platform::linux_detail
