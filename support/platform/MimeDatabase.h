// The operating system's MIME database: which content types name which file
// extensions, in the database's own order.
#pragma once

#include <QList>
#include <QString>

namespace platform {

struct MimeDatabaseEntry {
  QString ContentType; // "image/jpeg"
  QString Extension;   // with its leading dot, as the database spells it: ".jpg"
};

// Where the database is read from unless a caller says otherwise: "/etc/mime.types".
QString DefaultMimeDatabasePath();

// Every (content type, extension) pair of the database at aPath, in file
// order; a content type with several extensions gives one pair each, a
// content type without any gives none. A missing or unreadable file gives
// an empty list; overlong lines are cut. Never raises.
QList<MimeDatabaseEntry> ReadMimeDatabase(const QString &aPath);

} // namespace platform
