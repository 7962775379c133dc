// TResourceHelper's text encoders and cleansing filters.
#include "ResourceHelper.h"

namespace {

// Keeps the characters for which keep(c) holds, in their order.
template <typename Keep> QString filtered(const QString &text, Keep keep) {
  QString result(text.size(), Qt::Uninitialized);
  QChar *out = result.data();
  for (const QChar c : text) {
    if (keep(c.unicode()))
      *out++ = c;
  }
  result.truncate(out - result.constData());
  return result;
}

bool isAsciiLetterOrDigit(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

} // namespace

QString TResourceHelper::CleanseFileName(const QString &FileName) {
  return filtered(FileName, [](char16_t c) { return c >= 0x20 && c != u'"' && c != u'<' && c != u'>' && c != u'|'; });
}

QString TResourceHelper::CleanseString(const QString &aString) { return filtered(aString, isAsciiLetterOrDigit); }
