// Choosing the fields' font by measuring the widest address of each notation.
#include "NotationFont.h"

#include "MacWindowNotation.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>
#include <optional>

namespace {

// QLineEdit's own space between the contents rectangle and the text.
constexpr int LineEditHorizontalMargin = 2;
// The caret stands after the last character and must be seen too.
constexpr int CaretWidth = 1;

bool Installed(const QString &aFamily) {
  return QFontDatabase::families().contains(aFamily, Qt::CaseInsensitive);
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
  for (const auto &[field, notation] : aFields) {
    const QFont requested = field->font();
    auto fits = [&, field = field, notation = notation](const QFont &aFont) {
      return NotationFits(*field, aFont, WidestNotation(notation, QFontMetricsF(aFont)));
    };
    // The window's own font, where it is installed and shows every address whole.
    if (QFontInfo(requested).family().compare(requested.family(), Qt::CaseInsensitive) == 0 && fits(requested))
      continue;
    std::optional<QFont> narrowest;
    qreal narrowestAdvance = 0;
    bool chosen = false;
    for (const QString &family : NotationFallbackFamilies()) {
      if (!Installed(family))
        continue;
      const QFont candidate = WithFamily(requested, family);
      if (fits(candidate)) {
        field->setFont(candidate);
        chosen = true;
        break;
      }
      const QFontMetricsF metrics(candidate);
      const qreal advance = metrics.horizontalAdvance(WidestNotation(notation, metrics));
      if (!narrowest || advance < narrowestAdvance) {
        narrowest = candidate;
        narrowestAdvance = advance;
      }
    }
    if (!chosen && narrowest)
      field->setFont(*narrowest);
  }
}
