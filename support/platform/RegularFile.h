// Opening a file for reading only when it is a regular file, without ever
// waiting on the open (a FIFO without a writer, a device).
#pragma once

#include "platform/FileHandle.h"

#include <QString>

namespace platform {

// Opens aPath for reading with a shared lock (others may read, not write),
// not waited for. A path that is not a regular file (a FIFO, a socket, a
// device, a folder) is refused with aError saying what it is, as is any
// other failure: InvalidFileHandle then. Read, size and close the handle
// with the functions of FileHandle.h.
FileHandle OpenRegularFileForReading(const QString &aPath, QString &aError);

} // namespace platform
