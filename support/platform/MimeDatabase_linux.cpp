// The MIME database of Debian's media-types package, /etc/mime.types: one
// content type per line followed by its extensions (without dots), separated
// by blanks; "#" begins a comment line.
#include "platform/MimeDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

QString DefaultMimeDatabasePath() { return QStringLiteral("/etc/mime.types"); }

QList<MimeDatabaseEntry> ReadMimeDatabase(const QString &aPath) {
  QList<MimeDatabaseEntry> entries;
  // Only a regular file: a device such as /dev/zero would never end.
  QFile file(aPath);
  if (!QFileInfo(aPath).isFile() || !file.open(QIODevice::ReadOnly))
    return entries;
  // A line longer than this is cut and its rest skipped, so a damaged file
  // cannot make one line eat the memory.
  constexpr qint64 lineLimit = 64 * 1024;
  bool continuation = false;
  while (!file.atEnd()) {
    const QByteArray raw = file.readLine(lineLimit);
    if (raw.isEmpty() && !file.atEnd())
      break; // read error
    const bool wasContinuation = continuation;
    continuation = !raw.endsWith('\n') && !file.atEnd();
    if (wasContinuation)
      continue;
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(u'#'))
      continue;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < fields.size(); ++i)
      entries.append({fields.first(), u'.' + fields[i]});
  }
  return entries;
}

} // namespace platform
