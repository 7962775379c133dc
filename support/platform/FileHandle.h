// Files by descriptor: open with an access, creation and share mode, read,
// write, seek, resize, close. Failures come back as the system's reason.
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

using FileHandle = int;
inline constexpr FileHandle InvalidFileHandle = -1;

enum class FileAccess { Read, Write, ReadWrite };
enum class FileCreation {
  OpenExisting, // fails when the file is missing
  CreateAlways, // creates, or empties an existing file once the share lock is held
  CreateNew     // fails when the file exists
};
enum class FileShare {
  Exclusive, // exclusive whole-file lock, not waited for
  DenyWrite, // shared whole-file lock, not waited for
  DenyNone   // no lock
};

// Opens aPath; InvalidFileHandle with aError set when it cannot. A folder is
// refused. A lock held by another open of the file gives a sharing message.
FileHandle OpenFile(const QString &aPath, FileAccess aAccess, FileCreation aCreation, FileShare aShare,
                    QString &aError);
// Reads up to aCount bytes (fewer only at the end of the file); -1 on error.
qint64 ReadFile(FileHandle aHandle, void *aBuffer, qint64 aCount, QString &aError);
// Writes all aCount bytes; -1 on error (full disk, not open for writing ...).
qint64 WriteFile(FileHandle aHandle, const void *aBuffer, qint64 aCount, QString &aError);
// Origin 0 = start, 1 = position, 2 = end. The new position, or -1 on error.
qint64 SeekFile(FileHandle aHandle, qint64 aOffset, int aOrigin, QString &aError);
// The file's size, or -1 on error.
qint64 FileSize(FileHandle aHandle, QString &aError);
// Cuts or extends (zero bytes) the file to aSize.
bool ResizeFile(FileHandle aHandle, qint64 aSize, QString &aError);
void CloseFile(FileHandle aHandle);

} // namespace platform
