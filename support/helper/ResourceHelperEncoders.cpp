// TResourceHelper's text encoders (HTML, URL form encoding, Base64), the
// repair of Central European 8-bit text, random texts and identifiers, and
// the cleansing filters.
#include "ResourceHelper.h"

#include "TextReplacement_p.h"
#include "platform/LargeBuffer.h"
#include "rtl/Base64.h"
#include "rtl/CodePage.h"
#include "rtl/FormEncoding.h"
#include "rtl/Random.h"

#include <array>

namespace {

constexpr bool isAsciiLetterOrDigit(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Keeps the characters for which keep(c) holds, in their order.
template <typename Keep> QString filtered(const QString &text, Keep keep) {
  QString result(text.size(), Qt::Uninitialized);
  QChar *out = result.data();
  for (const QChar c : text) {
    if (keep(c.unicode()))
      *out++ = c;
  }
  result.truncate(out - result.constData());
  return result;
}

// --- HTML ----------------------------------------------------------------

// The entity of each character that HTML escapes.
constexpr textreplace::TTable<8> html = [] {
  textreplace::TTable<8> t;
  t.Replace('"', "&quot;");
  t.Replace('&', "&amp;");
  t.Replace('<', "&lt;");
  t.Replace('>', "&gt;");
  return t;
}();

using HtmlEscaped = textreplace::TReplaced<0, u'"', u'&', u'<', u'>'>;
static_assert(HtmlEscaped::Matches(html));

// --- MakeName ------------------------------------------------------------

// Character by character in UTF-16 code units, as the repair below works: a
// surrogate is no letter, so a text with a character outside the Basic
// Multilingual Plane is not an identifier.
bool isUnicodeIdentifier(const QString &text) {
  if (text.isEmpty())
    return false;
  bool first = true;
  for (const QChar c : text) {
    const bool ok = c == u'_' || c.isLetter() || (!first && c.category() == QChar::Number_DecimalDigit);
    if (!ok)
      return false;
    first = false;
  }
  return true;
}

QString randomIdentifier() {
  static constexpr char16_t firstChars[] = u"_ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static constexpr char16_t otherChars[] = u"_ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr int length = 15;
  rtl::Randomize();
  QString name(length, Qt::Uninitialized);
  name[0] = QChar(firstChars[rtl::Random(std::size(firstChars) - 1)]);
  for (int i = 1; i < length; ++i)
    name[i] = QChar(otherChars[rtl::Random(std::size(otherChars) - 1)]);
  return name;
}

} // namespace

QString TResourceHelper::HTMLEncode(const QString &aString) {
  const char16_t *in = reinterpret_cast<const char16_t *>(aString.utf16());
  const qsizetype length = aString.size();
  // Comparisons rather than a table, so that the compiler can vectorise.
  qsizetype growth = 0;
  for (qsizetype i = 0; i < length; ++i) {
    const char16_t c = in[i];
    growth += (c == u'"') * 5 + (c == u'&') * 4 + (c == u'<' || c == u'>') * 3;
  }
  if (growth == 0)
    return aString; // shares the text: nothing to allocate

  // One allocation, of the exact size plus the room of the last store.
  QString result(length + growth + html.StoreSlack, Qt::Uninitialized);
  textreplace::WriteReplaced<HtmlEscaped>(in, length, reinterpret_cast<char16_t *>(result.data()), html);
  result.truncate(length + growth);
  return result;
}

QString TResourceHelper::URLEncode(const QString &aString) {
  const char16_t *in = reinterpret_cast<const char16_t *>(aString.utf16());
  qsizetype length = aString.indexOf(QChar(0));
  if (length < 0)
    length = aString.size();
  // Counted first, so that the text is allocated once.
  const qint64 outLength = rtl::FormEncodedLength(in, length);
  QString result(outLength + rtl::FormEncodeSlack, Qt::Uninitialized);
  rtl::FormEncode(in, length, reinterpret_cast<char16_t *>(result.data()));
  result.truncate(outLength);
  return result;
}

QString TResourceHelper::EncodeBase64(const void *Data, quint32 Size) {
  if (Size == 0)
    return {};
  QString result(rtl::Base64EncodedLength(Size), Qt::Uninitialized);
  // A large text is written into pages not yet touched: huge ones fault in
  // 512 times fewer.
  platform::AdviseHugePages(result.data(), result.size() * qsizetype(sizeof(QChar)));
  rtl::Base64Encode(static_cast<const uchar *>(Data), Size, reinterpret_cast<char16_t *>(result.data()));
  return result;
}

QByteArray TResourceHelper::DecodeBase64(const QString &Data) {
  QByteArray bytes(rtl::Base64DecodeBufferSize(Data.size()), Qt::Uninitialized);
  platform::AdviseHugePages(bytes.data(), bytes.size());
  const qint64 length = rtl::Base64Decode(reinterpret_cast<const char16_t *>(Data.utf16()), Data.size(),
                                          reinterpret_cast<uchar *>(bytes.data()));
  bytes.truncate(length);
  return bytes;
}

QString TResourceHelper::ConvertAnsiToUTF(const QString &aString, const QString &iso6391) {
  const QByteArray bytes = rtl::UnicodeToCodePage(aString, rtl::AnsiCodePage());
  const QString language = iso6391.toUpper(); // only ASCII letters can match below
  const bool centralEuropean = language == u"PL" || language == u"RO";
  return rtl::CodePageToUnicode(bytes, centralEuropean ? 1250 : rtl::AnsiCodePage());
}

QString TResourceHelper::makeRandomString(quint8 minLen, quint8 maxlen) {
  rtl::Randomize();
  const int length = minLen >= maxlen ? minLen : minLen + static_cast<int>(rtl::Random(maxlen - minLen));
  QString text(length, Qt::Uninitialized);
  // The 93 characters from "!" to "}".
  for (QChar &c : text)
    c = QChar(static_cast<char16_t>(u'!' + rtl::Random(93)));
  return text;
}

QString TResourceHelper::MakeName(const QString &aString) {
  if (isUnicodeIdentifier(aString))
    return aString;
  if (aString.isEmpty())
    return randomIdentifier();

  // The repair is ASCII-only: a digit first gets "_" in front, a capital
  // first stays, any other first character becomes "_"; after it, all but
  // ASCII letters, digits and "_" become "_".
  QString name = aString;
  const char16_t first = name.front().unicode();
  if (first >= u'0' && first <= u'9')
    name.prepend(u'_');
  else if (first < u'A' || first > u'Z')
    name[0] = u'_';
  for (qsizetype i = 1; i < name.size(); ++i) {
    if (!isAsciiLetterOrDigit(name[i].unicode()) && name[i] != u'_')
      name[i] = u'_';
  }
  return name;
}

QString TResourceHelper::CleanseFileName(const QString &FileName) {
  return filtered(FileName, [](char16_t c) { return c >= 0x20 && c != u'"' && c != u'<' && c != u'>' && c != u'|'; });
}

QString TResourceHelper::CleanseString(const QString &aString) { return filtered(aString, isAsciiLetterOrDigit); }
