// Code-page conversion through ICU converters, with the best-fit behaviour
// of the system's default conversion added in front of ICU.
#include "rtl/CodePage.h"

#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>

#include <atomic>
#include <memory>
#include <unordered_map>

namespace rtl {

namespace {

std::atomic<int> ansiCodePage{1252};

constexpr int cpUtf8 = 65001;

struct ConverterDeleter {
  void operator()(UConverter *p) const { ucnv_close(p); }
};
struct SetDeleter {
  void operator()(USet *p) const { uset_close(p); }
};

// One code page's converter and the sets of characters it can write: exactly
// (roundTrip), or exactly or through one of ICU's fallback mappings
// (writable: full-width forms too).
struct CodePageConverter {
  std::unique_ptr<UConverter, ConverterDeleter> converter;
  std::unique_ptr<USet, SetDeleter> writable;
  std::unique_ptr<USet, SetDeleter> roundTrip;
  // What a character becomes that the code page cannot hold at all.
  char32_t defaultChar = u'?';
};

// ICU's name for a Windows code page number.
QByteArray icuName(int codePage) {
  switch (codePage) {
  case cpUtf8:
    return "UTF-8";
  case 20127:
    return "US-ASCII";
  case 20866:
    return "KOI8-R";
  case 21866:
    return "KOI8-U";
  case 54936:
    return "GB18030";
  default:
    break;
  }
  if (codePage >= 28591 && codePage <= 28605)
    return "ISO-8859-" + QByteArray::number(codePage - 28590);
  return "cp" + QByteArray::number(codePage);
}

CodePageConverter openConverter(int codePage) {
  UErrorCode error = U_ZERO_ERROR;
  CodePageConverter result;
  if (codePage > 0)
    result.converter.reset(ucnv_open(icuName(codePage).constData(), &error));
  if (!result.converter || U_FAILURE(error))
    throw EConvertError(QStringLiteral("Code page %1 is not supported").arg(codePage));
  ucnv_setFallback(result.converter.get(), true);

  result.writable.reset(uset_openEmpty());
  ucnv_getUnicodeSet(result.converter.get(), result.writable.get(), UCNV_ROUNDTRIP_AND_FALLBACK_SET, &error);
  if (U_FAILURE(error))
    throw EConvertError(QStringLiteral("Code page %1 is not supported").arg(codePage));
  uset_freeze(result.writable.get());
  result.roundTrip.reset(uset_openEmpty());
  ucnv_getUnicodeSet(result.converter.get(), result.roundTrip.get(), UCNV_ROUNDTRIP_SET, &error);
  if (U_FAILURE(error))
    throw EConvertError(QStringLiteral("Code page %1 is not supported").arg(codePage));
  uset_freeze(result.roundTrip.get());

  if (codePage == cpUtf8) {
    // The system writes a lone surrogate as the replacement character.
    result.defaultChar = 0xFFFD;
  }
  return result;
}

// Converters are not thread-safe, so each thread keeps its own, one per code
// page it has used; opening a converter costs far more than a conversion.
CodePageConverter &converterFor(int codePage) {
  thread_local std::unordered_map<int, CodePageConverter> cache;
  auto found = cache.find(codePage);
  if (found == cache.end())
    found = cache.emplace(codePage, openConverter(codePage)).first;
  ucnv_reset(found->second.converter.get());
  return found->second;
}

// Letters and signs without a decomposition whose best fit is still plain:
// letters with a stroke or bar, and typographic forms of ASCII signs.
char32_t plainFormOf(char32_t c) {
  switch (c) {
  case 0x0110: return u'D'; case 0x0111: return u'd';
  case 0x0126: return u'H'; case 0x0127: return u'h';
  case 0x0131: return u'i';
  case 0x0141: return u'L'; case 0x0142: return u'l';
  case 0x0166: return u'T'; case 0x0167: return u't';
  case 0x0180: return u'b'; case 0x0197: return u'I'; case 0x019A: return u'l';
  case 0x01B5: return u'Z'; case 0x01B6: return u'z';
  case 0x01E4: return u'G'; case 0x01E5: return u'g';
  case 0x2010: case 0x2011: case 0x2012: case 0x2212: return u'-';
  case 0x2032: return u'\''; case 0x2033: return u'"'; case 0x2035: return u'`';
  case 0x2215: return u'/'; case 0x2216: return u'\\'; case 0x2217: return u'*';
  case 0x2223: return u'|'; case 0x2236: return u':'; case 0x223C: return u'~';
  default: return 0;
  }
}

// The best-fit character for c, which the code page cannot hold: the single
// base character of its compatibility decomposition without accents (Ā → A,
// ﬀ has two and gets none), or its plain form; 0 when there is none.
char32_t bestFit(char32_t c, const USet *writable) {
  UErrorCode error = U_ZERO_ERROR;
  const UNormalizer2 *nfkd = unorm2_getNFKDInstance(&error);
  UChar decomposition[32];
  const int32_t length =
      U_SUCCESS(error) ? unorm2_getDecomposition(nfkd, static_cast<UChar32>(c), decomposition, 32, &error) : 0;
  char32_t base = 0;
  if (U_SUCCESS(error) && length > 0) {
    for (int32_t i = 0; i < length;) {
      UChar32 part;
      U16_NEXT(decomposition, i, length, part);
      if (u_charType(part) == U_NON_SPACING_MARK)
        continue;
      if (base != 0)
        return 0; // more than one base character: no single best fit
      base = static_cast<char32_t>(part);
    }
  }
  if (base == 0)
    base = plainFormOf(c);
  return base != 0 && uset_contains(writable, static_cast<UChar32>(base)) ? base : 0;
}

// The text with every character the code page cannot hold replaced by its
// best fit (when bestFits) or the default character, so that ICU never has
// to substitute. Returns the text itself (shared, not copied) when nothing
// needs replacing.
QString withBestFits(const QString &text, const CodePageConverter &cp, bool bestFits) {
  const USet *writable = bestFits ? cp.writable.get() : cp.roundTrip.get();
  QString result;
  bool changed = false;
  const qsizetype length = text.size();
  const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
  for (qsizetype i = 0; i < length; ++i) {
    char32_t c = units[i];
    qsizetype width = 1;
    if (c < 0x80 && uset_contains(writable, static_cast<UChar32>(c))) {
      if (changed)
        result.append(QChar(c));
      continue;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(units[i + 1])) {
      c = QChar::surrogateToUcs4(units[i], units[i + 1]);
      width = 2;
    }
    const bool lone = width == 1 && QChar::isSurrogate(c);
    char32_t written = c;
    if (lone || !uset_contains(writable, static_cast<UChar32>(c))) {
      written = lone || !bestFits ? 0 : bestFit(c, writable);
      if (written == 0)
        written = cp.defaultChar;
    }
    if (!changed && written != c) {
      changed = true;
      result.reserve(length);
      result.append(QStringView(text).first(i));
    }
    if (changed)
      result.append(QStringView(QChar::fromUcs4(written)));
    i += width - 1;
  }
  return changed ? result : text;
}

} // namespace

int AnsiCodePage() { return ansiCodePage.load(std::memory_order_relaxed); }

void SetAnsiCodePage(int codePage) { ansiCodePage.store(codePage, std::memory_order_relaxed); }

QByteArray UnicodeToCodePage(const QString &text, int codePage, TUnmappable aUnmappable) {
  CodePageConverter &cp = converterFor(codePage);
  if (text.isEmpty())
    return {};
  const QString fitted = withBestFits(text, cp, aUnmappable == TUnmappable::BestFit);
  UConverter *converter = cp.converter.get();

  QByteArray bytes(fitted.size() * ucnv_getMaxCharSize(converter), Qt::Uninitialized);
  char *target = bytes.data();
  const UChar *source = reinterpret_cast<const UChar *>(fitted.utf16());
  UErrorCode error = U_ZERO_ERROR;
  ucnv_fromUnicode(converter, &target, bytes.data() + bytes.size(), &source, source + fitted.size(), nullptr, true,
                   &error);
  if (U_FAILURE(error))
    throw EConvertError(QStringLiteral("Text cannot be converted to code page %1").arg(codePage));
  bytes.truncate(target - bytes.data());
  return bytes;
}

QString CodePageToUnicode(const QByteArray &bytes, int codePage) {
  CodePageConverter &cp = converterFor(codePage);
  if (bytes.isEmpty())
    return {};
  UConverter *converter = cp.converter.get();

  // No code page gives more than two UTF-16 units per byte.
  QString text(bytes.size() * 2, Qt::Uninitialized);
  UChar *target = reinterpret_cast<UChar *>(text.data());
  const char *source = bytes.constData();
  UErrorCode error = U_ZERO_ERROR;
  ucnv_toUnicode(converter, &target, target + text.size(), &source, source + bytes.size(), nullptr, true, &error);
  if (U_FAILURE(error))
    throw EConvertError(QStringLiteral("Bytes cannot be converted from code page %1").arg(codePage));
  text.truncate(target - reinterpret_cast<UChar *>(text.data()));
  return text;
}

} // namespace rtl
