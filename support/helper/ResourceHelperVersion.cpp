// TResourceHelper's version strings of the form major.minor.
#include "ResourceHelper.h"

#include <optional>

namespace {

// Only ASCII digits and full stops; the empty text passes.
bool hasOnlyDigitsAndDots(const QString &text) {
  for (const QChar c : text) {
    if (c != u'.' && (c < u'0' || c > u'9'))
      return false;
  }
  return true;
}

// One version number: a non-empty run of ASCII digits whose value is a field
// of a version resource (0 to 65535). Larger numbers are refused rather than
// cut to their low 16 bits, which would make 1.65536 equal to 1.0.
std::optional<quint16> versionNumber(QStringView text) {
  if (text.isEmpty())
    return std::nullopt;
  quint32 value = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9')
      return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
    if (value > 0xFFFF)
      return std::nullopt;
  }
  return static_cast<quint16>(value);
}

struct MajorMinor {
  quint16 major;
  quint16 minor;
};

// The two numbers of a text that already passed the character test; the
// major text ends at the first full stop, and without one it is empty.
std::optional<MajorMinor> majorMinor(const QString &text) {
  const qsizetype dot = text.indexOf(u'.');
  const QStringView view(text);
  const auto major = versionNumber(dot < 0 ? QStringView() : view.first(dot));
  const auto minor = versionNumber(view.sliced(dot + 1));
  if (!major || !minor)
    return std::nullopt;
  return MajorMinor{*major, *minor};
}

} // namespace

bool TResourceHelper::IsValidVersionString(const QString &VersionString) {
  if (!hasOnlyDigitsAndDots(VersionString))
    return false;
  // 1-based position of the first full stop, 0 when there is none.
  const qsizetype p = VersionString.indexOf(u'.') + 1;
  if (p == 1 || p == VersionString.size())
    return false;
  return !QStringView(VersionString).sliced(p).contains(u'.');
}

int TResourceHelper::CompareVersion(const QString &VersionString1, const QString &VersionString2) {
  if (!hasOnlyDigitsAndDots(VersionString1) || !hasOnlyDigitsAndDots(VersionString2))
    return VersionCompareError;
  const auto first = majorMinor(VersionString1);
  const auto second = majorMinor(VersionString2);
  if (!first || !second)
    return VersionCompareError;
  if (first->major != second->major)
    return first->major < second->major ? -1 : 1;
  if (first->minor != second->minor)
    return first->minor < second->minor ? -1 : 1;
  return 0;
}
