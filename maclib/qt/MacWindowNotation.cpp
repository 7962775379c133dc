// MAC address notations.
#include "MacWindowNotation.h"

#include "ResourceHelper.h"
#include "rtl/Format.h"

namespace mac {

namespace {

// Six groups of one or two digits, each two separated by a colon or a dash.
const QString separatedPattern = QStringLiteral(
    "^([0-9a-fA-F]{1,2})(?>:|-)([0-9a-fA-F]{1,2})(?>:|-)([0-9a-fA-F]{1,2})(?>:|-)([0-9a-fA-F]{1,2})(?>:|-)"
    "([0-9a-fA-F]{1,2})(?>:|-)([0-9a-fA-F]{1,2})$");
// Twelve digits read as six pairs.
const QString plainPattern = QStringLiteral(
    "^([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})$");

} // namespace

std::optional<MacAddress> ParseMacAddress(const QString &aText) {
  QStringList groups;
  if (!TResourceHelper::IsRegExMatch(separatedPattern, aText, &groups) &&
      !TResourceHelper::IsRegExMatch(plainPattern, aText, &groups))
    return std::nullopt;

  // The patterns admit only one or two ASCII hexadecimal digits per group,
  // so each group converts to 0..255.
  MacAddress address{};
  for (std::size_t i = 0; i < address.size(); ++i)
    address[i] = static_cast<std::uint8_t>(groups.at(static_cast<qsizetype>(i) + 1).toUInt(nullptr, 16));
  return address;
}

QString FormatMacAddress(const MacAddress &aAddress, MacNotation aNotation) {
  static const QString dashFormat = QStringLiteral("%.2x-%.2x-%.2x-%.2x-%.2x-%.2x");
  static const QString colonFormat = QStringLiteral("%.2x:%.2x:%.2x:%.2x:%.2x:%.2x");
  static const QString plainFormat = QStringLiteral("%.2x%.2x%.2x%.2x%.2x%.2x");

  const QString *format = &plainFormat;
  bool upper = false;
  switch (aNotation) {
  case mnDashUpper:
    format = &dashFormat;
    upper = true;
    break;
  case mnDashLower:
    format = &dashFormat;
    break;
  case mnColonUpper:
    format = &colonFormat;
    upper = true;
    break;
  case mnColonLower:
    format = &colonFormat;
    break;
  case mnPlainLower:
    break;
  }
  const QString text = rtl::Format(*format, {aAddress[0], aAddress[1], aAddress[2], aAddress[3], aAddress[4],
                                             aAddress[5]});
  return upper ? text.toUpper() : text.toLower();
}

} // namespace mac
