// TResourceHelper's JSON builders: compact JSON objects and arrays from
// lists of variants, with texts that are themselves JSON embedded unchanged.
#include "ResourceHelper.h"

#include "JsonControlRuns_p.h"
#include "TextReplacement_p.h"
#include "platform/VectorPaths.h"
#include "rtl/DateTimeFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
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
// Entries of eight units, so that each is written with one store.
constexpr textreplace::TTable<8> escapes = [] {
  textreplace::TTable<8> t;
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

bool isSurrogate(char16_t c) { return (c & 0xF800) == 0xD800; }
bool isHigh(char16_t c) { return (c & 0xFC00) == 0xD800; }
bool isLow(char16_t c) { return (c & 0xFC00) == 0xDC00; }

// Whether the surrogate at aIn[i] is one half of a pair.
bool isPaired(const char16_t *aIn, qsizetype aLength, qsizetype i) {
  return isHigh(aIn[i]) ? i + 1 < aLength && isLow(aIn[i + 1]) : i > 0 && isHigh(aIn[i - 1]);
}

// The number of surrogates in aIn that are not half of a pair; such a unit
// has no UTF-8 form, so it is written as an escape.
qsizetype loneSurrogates(const char16_t *aIn, qsizetype aLength) {
  qsizetype lone = 0;
  const auto countAt = [&](qsizetype i) { lone += isSurrogate(aIn[i]) && !isPaired(aIn, aLength, i); };
  qsizetype i = 0;
#ifdef __SSE2__
  // Eight units at a time, each beside its neighbours (the blocks one unit
  // before and one after): a high half not followed by a low one, or a low
  // half not preceded by a high one, is lone.
  if (aLength >= 10 && platform::MayUseVectorSet(platform::TVectorSet::Sse2)) {
    countAt(0);
    const __m128i halfMask = _mm_set1_epi16(static_cast<short>(0xFC00));
    const auto halves = [&](const char16_t *aAt, short aHalf) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(aAt));
      return _mm_cmpeq_epi16(_mm_and_si128(v, halfMask), _mm_set1_epi16(aHalf));
    };
    // The lone lanes (all ones) summed as 32-bit values, negated.
    __m128i sum = _mm_setzero_si128();
    for (i = 1; aLength - i >= 9; i += 8) {
      const short high = static_cast<short>(0xD800);
      const short low = static_cast<short>(0xDC00);
      const __m128i lones = _mm_or_si128(_mm_andnot_si128(halves(aIn + i + 1, low), halves(aIn + i, high)),
                                         _mm_andnot_si128(halves(aIn + i - 1, high), halves(aIn + i, low)));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(lones, _mm_set1_epi16(1)));
    }
    alignas(16) qint32 lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes), sum);
    lone -= qsizetype(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
  }
#endif
  for (; i < aLength; ++i)
    countAt(i);
  return lone;
}

// The escaped text of a text with lone surrogates: the rare case, unit by
// unit.
QString escapeWithLoneSurrogates(const char16_t *aIn, qsizetype aLength, qsizetype aSize) {
  constexpr char hex[] = "0123456789abcdef";
  QString result(aSize + escapes.StoreSlack, Qt::Uninitialized);
  char16_t *out = reinterpret_cast<char16_t *>(result.data());
  for (qsizetype i = 0; i < aLength; ++i) {
    const char16_t c = aIn[i];
    if (isSurrogate(c) && !isPaired(aIn, aLength, i)) {
      const char16_t escape[] = {u'\\', u'u', static_cast<char16_t>(hex[c >> 12]), static_cast<char16_t>(hex[(c >> 8) & 15]),
                                 static_cast<char16_t>(hex[(c >> 4) & 15]), static_cast<char16_t>(hex[c & 15])};
      std::memcpy(out, escape, sizeof escape);
      out += 6;
    } else {
      out = textreplace::WriteOne(c, out, escapes);
    }
  }
  result.truncate(aSize);
  return result;
}

// How many units longer the escaped text of aIn is (one more for each of
// the seven short escapes, five more for the other controls), and whether
// it holds any surrogate.
struct TGrowth {
  qsizetype Units = 0;
  bool Surrogates = false;
};

TGrowth growthOf(const char16_t *aIn, qsizetype aLength) {
  TGrowth growth;
  qsizetype i = 0;
#ifdef __SSE2__
  // Eight units at a time, the growth summed in 16-bit lanes (at most 5 a
  // unit, so 4096 blocks fit) and added up after each stretch.
  const __m128i zero = _mm_setzero_si128();
  __m128i surrogates = zero;
  const bool sse2 = platform::MayUseVectorSet(platform::TVectorSet::Sse2);
  while (sse2 && aLength - i >= 8) {
    const qsizetype stretchEnd = i + std::min<qsizetype>((aLength - i) & ~qsizetype(7), 8 * 4096);
    __m128i sum = zero;
    for (; i < stretchEnd; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(aIn + i));
      const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x1F)), zero);
      // \b \t \n \f \r: 8 to 13 but 11.
      const __m128i shortEscape =
          _mm_andnot_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(11)),
                           _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(8)), _mm_set1_epi16(5)), zero));
      const __m128i quoteOrBackslash =
          _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')), _mm_cmpeq_epi16(v, _mm_set1_epi16('\\')));
      // The lanes sum the growth negated: control 5, short escape -4,
      // quotation mark and backslash 1.
      sum = _mm_sub_epi16(sum, _mm_and_si128(control, _mm_set1_epi16(5)));
      sum = _mm_add_epi16(sum, _mm_and_si128(shortEscape, _mm_set1_epi16(4)));
      sum = _mm_add_epi16(sum, quoteOrBackslash);
      surrogates = _mm_or_si128(
          surrogates, _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800))),
                                      _mm_set1_epi16(static_cast<short>(0xD800))));
    }
    // The negated growth of each lane, summed as 32-bit values.
    const __m128i pairs = _mm_madd_epi16(sum, _mm_set1_epi16(-1));
    alignas(16) qint32 lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes), pairs);
    growth.Units += qsizetype(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
  }
  growth.Surrogates = _mm_movemask_epi8(surrogates) != 0;
#endif
  for (; i < aLength; ++i) {
    const char16_t c = aIn[i];
    growth.Units += (c < 0x20) * 5 - (c == u'\b' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r') * 4 +
                    (c == u'"' || c == u'\\');
    growth.Surrogates = growth.Surrogates || isSurrogate(c);
  }
  return growth;
}

} // namespace

QString TResourceHelper::JSON::EscapeText(const QString &text) {
  const char16_t *in = reinterpret_cast<const char16_t *>(text.utf16());
  const qsizetype length = text.size();
  const TGrowth counted = growthOf(in, length);
  const qsizetype growth = counted.Units;
  if (counted.Surrogates) {
    if (const qsizetype lone = loneSurrogates(in, length); lone > 0)
      return escapeWithLoneSurrogates(in, length, length + growth + lone * 5);
  }
  if (growth == 0)
    return text; // shares the text: nothing to allocate

  // One allocation, of the exact size plus the room of the last store.
  QString result(length + growth + std::max(escapes.StoreSlack, jsonruns::StoreSlack), Qt::Uninitialized);
  textreplace::WriteReplaced<JsonEscaped>(in, length, reinterpret_cast<char16_t *>(result.data()), escapes,
                                          jsonruns::Writer());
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
