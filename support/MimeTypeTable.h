// TMimeTypeTable: file extensions to content types, filled from the system's
// MIME database by fixed rules and then only read.
#pragma once

#include "SupportExport.h"

#include <QHash>
#include <QString>

class TARNWICK_SUPPORT_EXPORT TMimeTypeTable {
public:
  // Files aContentType under aExtension. Skipped when the content type's
  // first "/" is its first character or missing, or fewer than two
  // characters follow it ("x/y" counts not); when the extension is empty or
  // only blanks; and when the extension is filed already (the first content
  // type keeps it). The key is the extension with a to z in upper case and
  // otherwise exactly as given, surrounding spaces included.
  void Add(const QString &aContentType, const QString &aExtension);
  // Adds every pair of the MIME database file at aPath in its order.
  void AddFromDatabase(const QString &aPath);

  // The content type filed under the extension of aFileName (upper-cased),
  // or "application/octet-stream".
  QString ContentTypeOf(const QString &aFileName) const;
  // The extension of aFileName with its dot: from the last "." of the part
  // after the last "/", "\" or ":"; empty when that part has no dot.
  static QString ExtensionOf(const QString &aFileName);

  qsizetype Count() const { return FTable.size(); }
  // The content type filed under aKey, empty when there is none.
  QString Value(const QString &aKey) const { return FTable.value(aKey); }

private:
  QHash<QString, QString> FTable;
};
