// Choosing the fields' font by measuring the widest address of each notation.
#include "NotationFont.h"

#include "MacWindowNotation.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// QLineEdit's own space between the contents rectangle and the text.
constexpr int LineEditHorizontalMargin = 2;
// The caret stands after the last character and must be seen too.
constexpr int CaretWidth = 1;

// Whether aFont, asked for aFamily, is served by that family rather than by
// the font system's fallback.
bool Installed(const QFont &aFont, const QString &aFamily) {
  return QFontInfo(aFont).family().compare(aFamily, Qt::CaseInsensitive) == 0;
}

QFont WithFamily(const QFont &aFont, const QString &aFamily) {
  QFont font = aFont;
  font.setFamilies({aFamily});
  return font;
}

} // namespace

QStringList NotationFallbackFamilies() {
  return {QStringLiteral("Roboto Condensed"), QStringLiteral("Liberation Sans Narrow"),
          QStringLiteral("DejaVu Sans Condensed")};
}

QString WidestNotation(mac::MacNotation aNotation, const QFontMetricsF &aMetrics) {
  QString widest;
  qreal widestAdvance = -1;
  for (std::uint8_t digit = 0; digit < 16; ++digit) {
    const auto byte = static_cast<std::uint8_t>(digit * 0x11);
    const QString text = mac::FormatMacAddress({byte, byte, byte, byte, byte, byte}, aNotation);
    const qreal advance = aMetrics.horizontalAdvance(text);
    if (advance > widestAdvance) {
      widestAdvance = advance;
      widest = text;
    }
  }
  return widest;
}

QRect NotationTextRect(const QLineEdit &aField) {
  QStyleOptionFrame option;
  option.initFrom(&aField);
  option.rect = aField.contentsRect();
  option.lineWidth = aField.hasFrame() ? aField.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &aField) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  QRect rect = aField.style()->subElementRect(QStyle::SE_LineEditContents, &option, &aField);
  rect = rect.marginsRemoved(aField.textMargins());
  return rect.adjusted(LineEditHorizontalMargin, 0, -LineEditHorizontalMargin, 0);
}

bool NotationFits(const QLineEdit &aField, const QFont &aFont, const QString &aText) {
  const qreal advance = QFontMetricsF(aFont).horizontalAdvance(aText);
  return std::ceil(advance) + CaretWidth <= NotationTextRect(aField).width();
}

void ChooseNotationFont(const QList<std::pair<QLineEdit *, mac::MacNotation>> &aFields) {
  if (aFields.isEmpty())
    return;
  // The fields share one font and one size: a font fits when the widest
  // address of each field's notation fits that field.
  const QFont requested = aFields.first().first->font();
  auto fitsAll = [&aFields](const QFont &aFont) {
    const QFontMetricsF metrics(aFont);
    return std::all_of(aFields.begin(), aFields.end(), [&](const auto &aField) {
      return NotationFits(*aField.first, aFont, WidestNotation(aField.second, metrics));
    });
  };
  // The window's own font, where it is installed and shows every address whole.
  if (QFontInfo(requested).family().compare(requested.family(), Qt::CaseInsensitive) == 0 && fitsAll(requested))
    return;
  std::optional<QFont> chosen;
  qreal narrowest = 0;
  for (const QString &family : NotationFallbackFamilies()) {
    const QFont candidate = WithFamily(requested, family);
    if (!Installed(candidate, family))
      continue;
    if (fitsAll(candidate)) {
      chosen = candidate;
      break;
    }
    // None fits: the one whose widest address is narrowest.
    const QFontMetricsF metrics(candidate);
    const qreal advance = metrics.horizontalAdvance(WidestNotation(mac::mnDashUpper, metrics));
    if (!chosen || advance < narrowest) {
      chosen = candidate;
      narrowest = advance;
    }
  }
  if (chosen) {
    for (const auto &[field, notation] : aFields)
      field->setFont(*chosen);
  }
}
