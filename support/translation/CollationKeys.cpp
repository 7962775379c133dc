// Sort keys through ICU (the collator that QCollator opens for a locale,
// with the same settings) or, for the C locale, case-folded code units;
// either is offered only when it orders the probe texts as the comparison does.
#include "CollationKeys_p.h"

#include "rtl/StringList.h"

#include <QCollator>

#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Texts on which collations and plain comparisons disagree: letter case,
// accents and combining marks, ignorable characters (controls, soft hyphen,
// zero-width space), expansions and contractions (sharp s, ligatures, ch,
// aa), the Turkish i's, full-width and other scripts, digits and
// punctuation, lone and paired surrogates, and the empty text.
const std::vector<QString> &ProbeTexts() {
  static const std::vector<QString> probes = [] {
    std::vector<QString> texts;
    for (const char16_t *text :
         {u"", u"a", u"A", u"b", u"B", u"z", u"ab", u"aB", u"Ab", u"a\u0001b", u"a\u00adb", u"a\u200bb", u"a b",
          u"a-b", u"a_b", u"a.b", u"a1", u"a10", u"a2", u"_a", u"-a", u".a", u"~", u"{", u"0", u"9", u"\u00e4",
          u"\u00c4", u"a\u0308", u"ae", u"af", u"\u00e5", u"aa", u"\u00e6", u"\u00f8", u"o", u"\u00df", u"ss", u"SS",
          u"st", u"\u1e9e", u"\ufb00", u"ff", u"ch", u"cz", u"h", u"d", u"i", u"I", u"\u0131", u"\u0130", u"\u00e9",
          u"e\u0301", u"e", u"f", u"\uff21", u"\u0391", u"\u03b1", u"\u03c2", u"\u03c3", u"\u0436", u"\uac00",
          u"\u4e00", u"\U00010400", u"\U00010428", u"\U0001F600", u"\u0001", u"\u00ad"})
      texts.push_back(QString::fromUtf16(text));
    for (const char16_t unit : {char16_t(0xD801), char16_t(0xDC00), char16_t(0xFB00)}) {
      texts.push_back(QString(QChar(unit)));
      texts.push_back(QString(QChar(0xD801)) + QChar(unit));
    }
    return texts;
  }();
  return probes;
}

int Sign(int aValue) { return (aValue > 0) - (aValue < 0); }

constexpr char16_t FirstPrintable = 0x20;
constexpr char16_t LastPrintable = 0x7E;

bool IsPrintableAscii(char32_t aCode) { return aCode >= FirstPrintable && aCode <= LastPrintable; }

// Whether a set of the collator holds a code point or a string made only of
// printable ASCII characters.
bool HoldsAscii(const USet *aSet) {
  const int32_t items = uset_getItemCount(aSet);
  for (int32_t i = 0; i < items; ++i) {
    UChar32 start = 0;
    UChar32 end = 0;
    UChar text[64];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uset_getItem(aSet, i, &start, &end, text, 64, &status);
    if (U_FAILURE(status))
      return true; // a string too long to look at: taken as one
    if (length == 0) {
      if (start <= LastPrintable && end >= FirstPrintable)
        return true;
      continue;
    }
    if (std::all_of(text, text + length, [](UChar c) { return IsPrintableAscii(c); }))
      return true;
  }
  return false;
}

// Whether the collator maps some printable ASCII text other than one
// character at a time: a contraction or context of such characters, or an
// expansion of one.
bool CollatesAsciiOtherwise(const UCollator *aCollator) {
  UErrorCode status = U_ZERO_ERROR;
  USet *contractions = uset_openEmpty();
  USet *expansions = uset_openEmpty();
  ucol_getContractionsAndExpansions(aCollator, contractions, expansions, true, &status);
  const bool otherwise = U_FAILURE(status) || HoldsAscii(contractions) || HoldsAscii(expansions);
  uset_close(contractions);
  uset_close(expansions);
  return otherwise;
}

} // namespace

TCollationKeys::TCollationKeys(const QLocale &aLocale, const Comparison &aCompare) {
  // QCollator opens ICU's collator by the locale's BCP 47 name with
  // underscores, normalising, at secondary strength when letter case is
  // ignored, without numeric order, punctuation not ignored.
  const QByteArray name = aLocale.bcp47Name().toLatin1().replace('-', '_');
  UErrorCode status = U_ZERO_ERROR;
  FCollator = ucol_open(name.constData(), &status);
  if (U_FAILURE(status)) {
    if (FCollator)
      ucol_close(FCollator);
    FCollator = nullptr;
  }
  if (FCollator) {
    ucol_setAttribute(FCollator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(FCollator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(FCollator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(FCollator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_SUCCESS(status) && AgreesOnProbes(Kind::Collator, aCompare)) {
      FKind = Kind::Collator;
      if (!CollatesAsciiOtherwise(FCollator))
        RankAsciiCharacters(aCompare);
      return;
    }
    ucol_close(FCollator);
    FCollator = nullptr;
  }
  // The C locale compares without a collator.
  if (AgreesOnProbes(Kind::Folded, aCompare)) {
    FKind = Kind::Folded;
    RankAsciiCharacters(aCompare);
  }
}

void TCollationKeys::RankAsciiCharacters(const Comparison &aCompare) {
  std::vector<QChar> characters;
  for (char16_t c = FirstPrintable; c <= LastPrintable; ++c)
    characters.push_back(QChar(c));
  const auto compare = [&](QChar a, QChar b) { return aCompare(QStringView(&a, 1), QStringView(&b, 1)); };
  std::stable_sort(characters.begin(), characters.end(), [&](QChar a, QChar b) { return compare(a, b) < 0; });
  std::array<unsigned char, 95> ranks{};
  unsigned char rank = 1;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (i > 0) {
      const int order = compare(characters[i - 1], characters[i]);
      if (order > 0)
        return; // no order of single characters
      if (order < 0) {
        // Characters that differ must differ at the first level: the text
        // of the lower one and the highest character orders below that of
        // the higher one and the lowest.
        const QString low = QString(characters[i - 1]) + characters.back();
        const QString high = QString(characters[i]) + characters.front();
        if (aCompare(low, high) >= 0)
          return;
        ++rank;
      }
    }
    ranks[characters[i].unicode() - FirstPrintable] = rank;
  }
  FAsciiRanks = ranks;
}

bool TCollationKeys::AppendAscii(QStringView aText, QByteArray &aKeys) const {
  if (FAsciiRanks[0] == 0)
    return false;
  const qsizetype start = aKeys.size();
  aKeys.resize(start + aText.size());
  auto *to = reinterpret_cast<unsigned char *>(aKeys.data() + start);
  for (const QChar c : aText) {
    const char16_t u = c.unicode();
    if (!IsPrintableAscii(u)) {
      aKeys.truncate(start);
      return false;
    }
    *to++ = FAsciiRanks[u - FirstPrintable];
  }
  return true;
}

TCollationKeys::~TCollationKeys() {
  if (FCollator)
    ucol_close(FCollator);
}

const TCollationKeys &TCollationKeys::ForIdents() {
  // The lists' collator is a default QCollator: the locale it collates by is its own.
  static const TCollationKeys keys(QCollator().locale(), &rtl::TStringList::CompareKeys);
  return keys;
}

void TCollationKeys::Append(QStringView aText, QByteArray &aKeys) const { AppendAs(FKind, aText, aKeys); }

void TCollationKeys::AppendAs(Kind aKind, QStringView aText, QByteArray &aKeys) const {
  const qsizetype start = aKeys.size();
  if (aKind == Kind::Folded) {
    // The plain comparison folds each unit; a low surrogate after a high
    // one stands for the folded code point of the pair.
    aKeys.resize(start + 3 * aText.size());
    char *to = aKeys.data() + start;
    char32_t last = 0;
    for (const QChar unit : aText) {
      char32_t code = unit.unicode();
      if (QChar::isLowSurrogate(code) && QChar::isHighSurrogate(last))
        code = QChar::surrogateToUcs4(static_cast<char16_t>(last), unit.unicode());
      last = unit.unicode();
      code = QChar::toCaseFolded(code);
      *to++ = static_cast<char>(code >> 16);
      *to++ = static_cast<char>(code >> 8);
      *to++ = static_cast<char>(code);
    }
    return;
  }
  // QCollator puts an empty text before every other without asking the
  // collator, which gives a text of ignorable characters the empty text's
  // key: every other text's key starts with a byte of 1.
  if (aText.isEmpty())
    return;
  const auto *units = reinterpret_cast<const UChar *>(aText.utf16());
  const auto length = static_cast<int32_t>(std::min<qsizetype>(aText.size(), std::numeric_limits<int32_t>::max()));
  qsizetype room = std::min<qsizetype>(16 + 2 * aText.size(), std::numeric_limits<int32_t>::max());
  aKeys.resize(start + 1 + room);
  aKeys[start] = 1;
  // The collator's length counts the key's final zero byte, which is dropped.
  qsizetype size = ucol_getSortKey(FCollator, units, length, reinterpret_cast<uint8_t *>(aKeys.data() + start + 1),
                                   static_cast<int32_t>(room));
  if (size > room) {
    room = size;
    aKeys.resize(start + 1 + room);
    size = ucol_getSortKey(FCollator, units, length, reinterpret_cast<uint8_t *>(aKeys.data() + start + 1),
                           static_cast<int32_t>(room));
  }
  aKeys.resize(start + std::max<qsizetype>(size, 1));
}

int TCollationKeys::Compare(QByteArrayView aA, QByteArrayView aB) {
  // An empty key may have no bytes at all, and memcmp wants real pointers.
  const qsizetype shorter = std::min(aA.size(), aB.size());
  if (shorter > 0) {
    const int common = std::memcmp(aA.data(), aB.data(), static_cast<std::size_t>(shorter));
    if (common != 0)
      return common;
  }
  return aA.size() < aB.size() ? -1 : (aA.size() > aB.size() ? 1 : 0);
}

bool TCollationKeys::AgreesOnProbes(Kind aKind, const Comparison &aCompare) const {
  const std::vector<QString> &probes = ProbeTexts();
  std::vector<QByteArray> keys(probes.size());
  for (std::size_t i = 0; i < probes.size(); ++i)
    AppendAs(aKind, probes[i], keys[i]);
  for (std::size_t i = 0; i < probes.size(); ++i) {
    for (std::size_t j = i; j < probes.size(); ++j) {
      if (Sign(Compare(keys[i], keys[j])) != Sign(aCompare(probes[i], probes[j])))
        return false;
    }
  }
  return true;
}
