// TResourceHelper: the support library's helper class. Its class (static)
// functions are grouped by concern below and implemented in one
// ResourceHelper<Concern>.cpp file each.
#pragma once

#include "rtl/Exception.h"

#include <QString>
#include <QStringList>

class TResourceHelper {
public:
  // --- Pattern matching (ResourceHelperRegEx.cpp) --------------------------

  // Tells whether sRegEx (PCRE syntax, Unicode mode, any Unicode line break
  // counts as a line break, empty matches never accepted) matches anywhere in
  // sTest. With Matches, the list is emptied, then every non-overlapping match
  // from left to right is appended as its whole text followed by its groups
  // up to the highest group that took part (a lower group that did not take
  // part is the empty text); the result is then whether the list is non-empty.
  // An invalid pattern raises rtl::ERegExError naming the offset and PCRE's
  // reason. A text that is not valid UTF-16 (a lone surrogate) matches nothing.
  static bool IsRegExMatch(const QString &sRegEx, const QString &sTest, QStringList *Matches = nullptr);

  // --- Text encoders and cleansing (ResourceHelperEncoders.cpp) ------------

  // FileName without the characters a Windows path cannot hold: U+0000 to
  // U+001F, the quotation mark, "<", ">" and "|". Everything else (":", "*",
  // "?", both slashes included) stays, in its order.
  static QString CleanseFileName(const QString &FileName);
  // aString with only its ASCII letters and digits, in their order.
  static QString CleanseString(const QString &aString);
};
