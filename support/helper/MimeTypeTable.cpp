// Content types by extension.
#include "MimeTypeTable.h"

#include "platform/MimeDatabase.h"
#include "rtl/AsciiText.h"

#include <algorithm>

void TMimeTypeTable::Add(const QString &aContentType, const QString &aExtension) {
  const qsizetype slash = aContentType.indexOf(u'/');
  if (slash < 1 || aContentType.size() - slash - 1 < 2)
    return;
  if (rtl::TrimBlanksAndControls(aExtension).isEmpty())
    return;
  const QString key = rtl::AsciiUpperCase(aExtension);
  if (!FTable.contains(key))
    FTable.insert(key, aContentType);
}

void TMimeTypeTable::AddFromDatabase(const QString &aPath) {
  for (const platform::MimeDatabaseEntry &entry : platform::ReadMimeDatabase(aPath))
    Add(entry.ContentType, entry.Extension);
}

QString TMimeTypeTable::ExtensionOf(const QString &aFileName) {
  const qsizetype nameStart = std::max({aFileName.lastIndexOf(u'/'), aFileName.lastIndexOf(u'\\'),
                                        aFileName.lastIndexOf(u':')}) + 1;
  const qsizetype dot = aFileName.lastIndexOf(u'.');
  return dot >= nameStart ? aFileName.mid(dot) : QString();
}

QString TMimeTypeTable::ContentTypeOf(const QString &aFileName) const {
  const auto found = FTable.constFind(rtl::AsciiUpperCase(ExtensionOf(aFileName)));
  return found != FTable.constEnd() ? *found : QStringLiteral("application/octet-stream");
}
