// Reading the files that trntool takes whole beside the catalogue (its
// FILE.sources, a PO file) with the catalogue's own checks: a FIFO or a
// device under the name is refused before anything waits on it or reads it
// without end, and a file larger than a limit is named, not read.
#pragma once

#include <QByteArray>
#include <QString>

namespace trntool {

// The most that a PO file or a sources file may hold.
inline constexpr qint64 WholeFileLimit = qint64(1) << 31; // 2 GiB

// The bytes of the regular file aName. Raises EToolFailure, naming aName,
// for a missing file ("no such file"), one that is no regular file, one
// larger than aLimit, and any failure to open or read it.
QByteArray ReadRegularFile(const QString &aName, qint64 aLimit = WholeFileLimit);

// Standard input to its end, at most aLimit bytes: more raises EToolFailure
// naming aShownName, so that "< /dev/zero" ends with a message.
QByteArray ReadStandardInput(const QString &aShownName, qint64 aLimit = WholeFileLimit);

} // namespace trntool
