// Text formatting with %s / %d / %u / %x placeholders.
#include "rtl/Format.h"

namespace rtl {
namespace {

// Callers carry on as if their check had passed, for instance by dereferencing a pointer just
// tested for null, so this must never return.
[[noreturn]] void invalidFormat(const QString &aFormat) {
  throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(aFormat));
}

// Reads a run of decimal digits at i; -1 when there is none.
qsizetype readNumber(const QString &s, qsizetype &i) {
  // Starting at -1 keeps a missing number apart from a written 0.
  qsizetype value = -1;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
    value = (value < 0 ? 0 : value) * 10 + (s[i].unicode() - u'0');
    // Clamping at every digit also keeps the multiplication from overflowing, while the remaining
    // digits are still consumed.
    if (value > 1'000'000)
      value = 1'000'000; // widths beyond this are nonsense; keep memory bounded
    ++i;
  }
  return value;
}

// For integers the precision is a minimum: longer digit runs are not cut. The sign is added
// afterwards, so -5 with "%.3d" gives "-005".
QString padDigits(QString digits, qsizetype precision) {
  if (precision > digits.size())
    digits.prepend(QString(precision - digits.size(), u'0'));
  return digits;
}

} // namespace

QString Format(const QString &aFormat, std::initializer_list<FormatArg> aArgs) {
  return Format(aFormat, aArgs.begin(), static_cast<qsizetype>(aArgs.size()));
}

QString Format(const QString &aFormat, const FormatArg *aArgs, qsizetype aCount) {
  QString result;
  result.reserve(aFormat.size() + 16 * aCount);
  qsizetype nextArg = 0;
  qsizetype i = 0;
  const qsizetype n = aFormat.size();
  while (i < n) {
    const QChar c = aFormat[i];
    if (c != u'%') {
      result += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= n)
      invalidFormat(aFormat);
    if (aFormat[i] == u'%') {
      result += u'%';
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." precision] type
    qsizetype number = readNumber(aFormat, i);
    // Only a following colon tells an index from a width. In "%1:8d" the 1 becomes the index and
    // number returns to -1, so 8 is read as the width; in "%8d" the 8 is kept as the width.
    if (i < n && aFormat[i] == u':') {
      if (number < 0)
        number = 0;
      // An index moves the running position for later placeholders too: "%1:s %s" uses arguments 1
      // and 2, counted from 0.
      nextArg = number;
      ++i;
      number = -1;
    }
    bool leftJustify = false;
    // The flag counts only before the width. In "%8-d" the "-" is taken as the type and the format
    // is refused.
    if (number < 0 && i < n && aFormat[i] == u'-') {
      leftJustify = true;
      ++i;
    }
    qsizetype width = number >= 0 ? number : readNumber(aFormat, i);
    qsizetype precision = -1;
    if (i < n && aFormat[i] == u'.') {
      ++i;
      precision = readNumber(aFormat, i);
      if (precision < 0)
        precision = 0;
    }
    if (i >= n)
      invalidFormat(aFormat);
    // Lower-casing makes "%S" and "%D" valid; "%X" and "%x" give the same upper-case digits.
    const char16_t type = QChar(aFormat[i]).toLower().unicode();
    ++i;
    if (nextArg >= aCount)
      throw EConvertError(QStringLiteral("No argument for format '%1'").arg(aFormat));
    const auto &arg = aArgs[nextArg++].value();

    QString piece;
    switch (type) {
    case u's': {
      const QString *s = std::get_if<QString>(&arg);
      if (!s)
        invalidFormat(aFormat);
      // For text the precision is a maximum: "%.2s" of "abc" gives "ab", and "%.s" gives nothing.
      piece = precision >= 0 ? s->left(precision) : *s;
      break;
    }
    case u'd':
    case u'u':
    case u'x': {
      if (std::holds_alternative<QString>(arg))
        invalidFormat(aFormat);
      const int base = type == u'x' ? 16 : 10;
      bool negative = false;
      quint64 magnitude = 0;
      if (const qint64 *v = std::get_if<qint64>(&arg)) {
        if (type == u'd') {
          negative = *v < 0;
          // Negating after the cast to unsigned avoids signed overflow for the lowest qint64,
          // whose magnitude 2^63 does not fit the signed type.
          magnitude = negative ? 0 - static_cast<quint64>(*v) : static_cast<quint64>(*v);
        } else {
          // %u and %x show a negative 32-bit value as its two's complement.
          magnitude = (*v >= INT32_MIN && *v < 0) ? static_cast<quint32>(*v) : static_cast<quint64>(*v);
        }
      } else {
        magnitude = std::get<quint64>(arg);
      }
      piece = padDigits(QString::number(magnitude, base).toUpper(), precision);
      if (negative)
        piece.prepend(u'-');
      break;
    }
    default:
      invalidFormat(aFormat);
    }
    // The width counts the sign and zero padding and never shortens: -5 with "%6.3d" becomes two
    // spaces and "-005".
    if (width > piece.size()) {
      const QString fill(width - piece.size(), u' ');
      piece = leftJustify ? piece + fill : fill + piece;
    }
    result += piece;
  }
  return result;
}

} // namespace rtl
