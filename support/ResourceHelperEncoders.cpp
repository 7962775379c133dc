// TResourceHelper's text encoders (HTML, URL form encoding, Base64), the
// repair of Central European 8-bit text, random texts and identifiers, and
// the cleansing filters.
#include "ResourceHelper.h"

#include "rtl/Base64.h"
#include "rtl/CodePage.h"
#include "rtl/Random.h"

#include <array>
#include <cstring>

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

// Writes an ASCII text and returns the position after it.
template <std::size_t N> char16_t *put(char16_t *out, const char (&ascii)[N]) {
  for (std::size_t i = 0; i + 1 < N; ++i)
    *out++ = static_cast<char16_t>(ascii[i]);
  return out;
}

// --- HTML ----------------------------------------------------------------

// How many characters HTMLEncode adds for an ASCII character.
constexpr std::array<quint8, 128> htmlGrowth = [] {
  std::array<quint8, 128> t{};
  t['"'] = 5; // &quot;
  t['&'] = 4; // &amp;
  t['<'] = 3; // &lt;
  t['>'] = 3; // &gt;
  return t;
}();

// --- URL -----------------------------------------------------------------

// Output length of each ASCII character: 1 for the 72 kept characters and
// the space, 3 for every other one.
constexpr std::array<quint8, 128> urlAsciiLength = [] {
  std::array<quint8, 128> t{};
  t.fill(3);
  for (char16_t c = 0; c < 128; ++c) {
    if (isAsciiLetterOrDigit(c))
      t[c] = 1;
  }
  for (const char c : {'!', '$', '\'', '(', ')', '*', '-', '.', '_', '@', ' '})
    t[static_cast<unsigned char>(c)] = 1;
  return t;
}();

constexpr char16_t upperHex[] = u"0123456789ABCDEF";

char16_t *putPercentByte(char16_t *out, unsigned byte) {
  out[0] = u'%';
  out[1] = upperHex[byte >> 4];
  out[2] = upperHex[byte & 15];
  return out + 3;
}

// --- MakeName ------------------------------------------------------------

bool isUnicodeIdentifier(const QString &text) {
  if (text.isEmpty())
    return false;
  bool first = true;
  for (const char32_t c : text.toUcs4()) {
    const bool ok = c == U'_' || QChar::isLetter(c) ||
                    (!first && QChar::category(c) == QChar::Number_DecimalDigit);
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
  qsizetype growth = 0;
  for (qsizetype i = 0; i < length; ++i)
    growth += in[i] < 128 ? htmlGrowth[in[i]] : 0;
  if (growth == 0)
    return aString; // shares the text: nothing to allocate

  // One allocation of the exact size.
  QString result(length + growth, Qt::Uninitialized);
  char16_t *out = reinterpret_cast<char16_t *>(result.data());
  for (qsizetype i = 0; i < length; ++i) {
    const char16_t c = in[i];
    switch (c) {
    case u'"': out = put(out, "&quot;"); break;
    case u'&': out = put(out, "&amp;"); break;
    case u'<': out = put(out, "&lt;"); break;
    case u'>': out = put(out, "&gt;"); break;
    default: *out++ = c; break;
    }
  }
  return result;
}

QString TResourceHelper::URLEncode(const QString &aString) {
  const char16_t *in = reinterpret_cast<const char16_t *>(aString.utf16());
  qsizetype length = aString.indexOf(QChar(0));
  if (length < 0)
    length = aString.size();

  // First pass: the exact output length, so that the text is allocated once.
  qsizetype outLength = 0;
  for (qsizetype i = 0; i < length; ++i) {
    const char16_t c = in[i];
    if (c < 0x80) {
      outLength += urlAsciiLength[c];
    } else if (c < 0x800) {
      outLength += 6;
    } else if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(in[i + 1])) {
      outLength += 12;
      ++i;
    } else {
      outLength += 9; // lone surrogates included: they become U+FFFD
    }
  }

  QString result(outLength, Qt::Uninitialized);
  char16_t *out = reinterpret_cast<char16_t *>(result.data());
  for (qsizetype i = 0; i < length; ++i) {
    char32_t c = in[i];
    if (c < 0x80) {
      if (c == u' ')
        *out++ = u'+';
      else if (urlAsciiLength[c] == 1)
        *out++ = static_cast<char16_t>(c);
      else
        out = putPercentByte(out, c);
      continue;
    }
    if (c < 0x800) {
      out = putPercentByte(out, 0xC0 | c >> 6);
      out = putPercentByte(out, 0x80 | (c & 0x3F));
      continue;
    }
    if (QChar::isSurrogate(c)) {
      if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(in[i + 1])) {
        c = QChar::surrogateToUcs4(static_cast<char16_t>(c), in[++i]);
        out = putPercentByte(out, 0xF0 | c >> 18);
        out = putPercentByte(out, 0x80 | (c >> 12 & 0x3F));
        out = putPercentByte(out, 0x80 | (c >> 6 & 0x3F));
        out = putPercentByte(out, 0x80 | (c & 0x3F));
        continue;
      }
      c = 0xFFFD; // a surrogate outside a pair has no UTF-8 form
    }
    out = putPercentByte(out, 0xE0 | c >> 12);
    out = putPercentByte(out, 0x80 | (c >> 6 & 0x3F));
    out = putPercentByte(out, 0x80 | (c & 0x3F));
  }
  return result;
}

QString TResourceHelper::EncodeBase64(const void *Data, quint32 Size) {
  if (Size == 0)
    return {};
  QString result(rtl::Base64EncodedLength(Size), Qt::Uninitialized);
  rtl::Base64Encode(static_cast<const uchar *>(Data), Size, reinterpret_cast<char16_t *>(result.data()));
  return result;
}

QByteArray TResourceHelper::DecodeBase64(const QString &Data) {
  QByteArray bytes(rtl::Base64DecodeBufferSize(Data.size()), Qt::Uninitialized);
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
