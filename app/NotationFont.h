// The font of the window's five fields. The window's font is "Segoe UI" at
// 12 pixels, and its fields are 105 pixels wide; where that font is missing
// (or runs too wide), a narrower stand-in is chosen by measuring, so that
// the widest address of every notation is shown whole, never scrolled.
#pragma once

#include "MacWindowReading.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QFontMetricsF;
class QLineEdit;

// The stand-ins, in the order they are tried. The first one is the font
// that the package depends on.
QStringList NotationFallbackFamilies();

// The widest text that aNotation can give in the font of aMetrics: the
// address whose six bytes repeat the widest hexadecimal digit.
QString WidestNotation(mac::MacNotation aNotation, const QFontMetricsF &aMetrics);

// Where aField draws its text, as QLineEdit lays it out: the contents
// rectangle of the style less the text margins and the two pixels that
// QLineEdit keeps on either side.
QRect NotationTextRect(const QLineEdit &aField);

// Whether aText, with the caret after it, fits aField's text rectangle in aFont.
bool NotationFits(const QLineEdit &aField, const QFont &aFont, const QString &aText);

// Leaves aFields (each with the notation it shows) in the window's font when
// the widest address of each field's notation fits in it; else gives them
// the first stand-in that fits them all, else the narrowest one installed.
// Sizes stay as they are.
void ChooseNotationFont(const QList<std::pair<QLineEdit *, mac::MacNotation>> &aFields);
