// TResourceHelper::IsRegExMatch: Unicode mode, any Unicode line break, no
// empty matches.
#include "ResourceHelper.h"

#include "rtl/RegEx.h"

// Compiled anew on every call, on purpose: callers match short patterns
// rarely, and a pattern cache would be state shared between threads.
bool TResourceHelper::IsRegExMatch(const QString &sRegEx, const QString &sTest, QStringList *Matches) {
  if (Matches)
    Matches->clear();
  const rtl::TRegEx regex(sRegEx, rtl::rcoUtf | rtl::rcoAnyNewline);
  rtl::TRegExMatch match(regex);
  bool found = match.Find(sTest, rtl::rmoNotEmpty);
  if (!Matches)
    return found;
  for (; found; found = match.FindNext()) {
    for (int group = 0; group < match.GroupCount(); ++group)
      Matches->append(match.Group(group));
  }
  return !Matches->isEmpty();
}
