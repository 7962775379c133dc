// TResourceHelper's JSON builders: compact JSON objects and arrays from
// lists of variants, with texts that are themselves JSON embedded unchanged.
#include "ResourceHelper.h"

#include "TextReplacement_p.h"
#include "rtl/DateTimeFormat.h"

#include <charconv>
#include <cmath>

namespace {

const QString namePattern = QStringLiteral("^([[:alpha:]]|\\$|_)([[:alnum:]]|\\$|_)*$");

bool isStringKind(rtl::TVarType type) { return type == rtl::varString || type == rtl::varUString; }

// A text that begins with "[" and ends with "]", or with "{" and "}", is
// taken to be JSON already and is embedded as it stands.
bool isEmbeddedJson(const QString &text) {
  return !text.isEmpty() &&
         ((text.front() == u'[' && text.back() == u']') || (text.front() == u'{' && text.back() == u'}'));
}

// A float in the general format with up to 15 significant digits and a
// point as decimal separator, whatever the locale: fixed notation from 1e-4
// to below 1e15, else exponent form such as 1E20 or 2.5E-7, which JSON reads
// as a number. NaN and the infinities have no JSON number: null.
QString floatToText(double value) {
  if (!std::isfinite(value))
    return QStringLiteral("null");
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  QString text = QString::fromLatin1(buffer, result.ptr - buffer);
  // "1e+20" and "1e-05" as "1E20" and "1E-5".
  const qsizetype e = text.indexOf(u'e');
  if (e >= 0) {
    qsizetype digits = e + 1;
    const bool negative = text[digits] == u'-';
    if (text[digits] == u'+' || negative)
      ++digits;
    while (digits + 1 < text.size() && text[digits] == u'0')
      ++digits;
    text = text.left(e) + (negative ? QLatin1StringView("E-") : QLatin1StringView("E")) + text.mid(digits);
  }
  return text;
}

// The escape of each ASCII character: JSON allows no control character
// inside a string, those without a short escape are written as \u00xx.
constexpr textreplace::TTable<6> escapes = [] {
  textreplace::TTable<6> t;
  constexpr char hex[] = "0123456789abcdef";
  for (unsigned char c = 0; c < 0x20; ++c) {
    const char text[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15], 0};
    t.Replace(c, text);
  }
  t.Replace('\b', "\\b");
  t.Replace('\t', "\\t");
  t.Replace('\n', "\\n");
  t.Replace('\f', "\\f");
  t.Replace('\r', "\\r");
  t.Replace('"', "\\\"");
  t.Replace('\\', "\\\\");
  return t;
}();

using JsonEscaped = textreplace::TReplaced<0x20, u'"', u'\\'>;
static_assert(JsonEscaped::Matches(escapes));

} // namespace

QString TResourceHelper::JSON::EscapeText(const QString &text) {
  const char16_t *in = reinterpret_cast<const char16_t *>(text.utf16());
  const qsizetype length = text.size();
  // Comparisons rather than a table, so that the compiler can vectorise:
  // one more unit for the seven escapes, five more for other controls.
  qsizetype growth = 0;
  for (qsizetype i = 0; i < length; ++i) {
    const char16_t c = in[i];
    growth += (c < 0x20) * 5 - (c == u'\b' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r') * 4 +
              (c == u'"' || c == u'\\');
  }
  if (growth == 0)
    return text; // shares the text: nothing to allocate

  // One allocation, of the exact size plus the room of the last store.
  QString result(length + growth + escapes.StoreSlack, Qt::Uninitialized);
  textreplace::WriteReplaced<JsonEscaped>(in, length, reinterpret_cast<char16_t *>(result.data()), escapes);
  result.truncate(length + growth);
  return result;
}

QString TResourceHelper::JSON::QuoteText(const QString &text) { return u'"' + text + u'"'; }

bool TResourceHelper::JSON::CheckNames(const rtl::TVariantList &Values) {
  for (qsizetype i = 0; i < Values.size(); i += 2) {
    if (!isStringKind(Values[i].VarType()))
      return false;
    const QString name = Values[i].AsText();
    if (!IsRegExMatch(namePattern, name))
      return false;
    // The pattern's "$" also matches before a line break that ends the
    // text; a name is written unescaped, so such a name is refused.
    const QChar last = name.back();
    if (last != u'$' && last != u'_' && !(last.unicode() < 0x80 && last.isLetterOrNumber()))
      return false;
  }
  return true;
}

QString TResourceHelper::JSON::ValueToText(const rtl::TVariant &value) {
  using namespace rtl;
  switch (value.VarType()) {
  case varEmpty:
  case varNull:
    return QStringLiteral("null");
  case varSmallint:
  case varInteger:
  case varShortInt:
  case varByte:
  case varWord:
  case varLongWord:
  case varInt64:
    return QString::number(value.AsInt64());
  case varUInt64:
    // Exact also above the largest signed 64-bit value.
    return QString::number(value.AsUInt64());
  case varSingle:
  case varDouble:
    return floatToText(value.AsDouble());
  case varCurrency:
    return floatToText(static_cast<double>(value.AsInt64()) / 10000.0);
  case varDate: {
    // A date outside the years 1 to 9999 has no ISO 8601 text here.
    const auto text = DateTimeToISO8601(value.AsDouble());
    return text ? QuoteText(*text) : QStringLiteral("null");
  }
  case varBoolean:
    return value.AsInt64() != 0 ? QStringLiteral("true") : QStringLiteral("false");
  case varString:
  case varUString: {
    const QString text = value.AsText();
    return isEmbeddedJson(text) ? text : QuoteText(EscapeText(text));
  }
  default:
    return QuoteText(QStringLiteral("not supported"));
  }
}

QString TResourceHelper::JSONString(rtl::TVariantList Values) {
  if (Values.isEmpty())
    throw EJSONTransformError(QStringLiteral("Cannot create JSON from empty source array."));
  if (Values.size() % 2 != 0)
    throw EJSONTransformError(QStringLiteral("Source array for JSON must contain even number of elements."));
  if (!JSON::CheckNames(Values))
    throw EJSONTransformError(QStringLiteral("Source array for JSON must contain value pairs with first of each "
                                             "being a string value and a valid JSON variable name."));
  QString result(u'{');
  for (qsizetype i = 0; i < Values.size(); i += 2) {
    if (i > 0)
      result.append(u',');
    result.append(JSON::QuoteText(Values[i].AsText()));
    result.append(u':');
    result.append(JSON::ValueToText(Values[i + 1]));
  }
  result.append(u'}');
  return result;
}

QString TResourceHelper::JSONArray(rtl::TVariantList Values) {
  QString result(u'[');
  for (qsizetype i = 0; i < Values.size(); ++i) {
    if (i > 0)
      result.append(u',');
    result.append(JSON::ValueToText(Values[i]));
  }
  result.append(u']');
  return result;
}
