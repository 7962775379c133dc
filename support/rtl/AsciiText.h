// Text operations that the system defines on ASCII only: upper case that
// changes just the letters a to z, and trimming of blanks and control
// characters (everything up to U+0020), whatever the locale says.
#pragma once

#include <QString>

namespace rtl {

inline QString AsciiUpperCase(QString aText) {
  for (QChar &c : aText) {
    if (c >= u'a' && c <= u'z')
      c = QChar(c.unicode() - (u'a' - u'A'));
  }
  return aText;
}

inline QString TrimBlanksAndControls(const QString &aText) {
  qsizetype first = 0;
  qsizetype last = aText.size();
  while (first < last && aText[first].unicode() <= 0x20)
    ++first;
  while (last > first && aText[last - 1].unicode() <= 0x20)
    --last;
  return aText.mid(first, last - first);
}

} // namespace rtl
