// Collation keys: their byte order is the collation's order, under several
// locales and the C locale, for texts that collations treat specially.
#include "translation/CollationKeys_p.h"

#include "rtl/StringList.h"

#include <QCollator>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

int Sign(int aValue) { return (aValue > 0) - (aValue < 0); }

// Random short texts over characters where collation and plain comparison
// part ways; a third of the pairs differ in one character only.
std::vector<std::pair<QString, QString>> RandomPairs(int aCount) {
  std::u16string alphabet = u"aAbBzZ_.-1 \u0001\u007f\t\u00df\u00e4\u00c4\u00ad\u200b\u0130i\u0131I\u00e9e\u0301sS"
                            u"\u01c4\u01c5\u1e9e\uff21\u0391\u03b1\u03c2\u03c3\u0428\uac00\u1100\u1161\u4e00\u00f8"
                            u"\u00e5\u00e6chCH\ufb00\u212b\u00c5\U00010400\U00010428\U0001F600";
  alphabet += {char16_t(0xDC00), char16_t(0xD800), char16_t(0xD801)}; // lone surrogates
  std::mt19937 random(7);
  const auto text = [&] {
    QString t;
    for (int n = static_cast<int>(random() % 6); n > 0; --n)
      t += QChar(alphabet[random() % alphabet.size()]);
    return t;
  };
  std::vector<std::pair<QString, QString>> pairs;
  for (int i = 0; i < aCount; ++i) {
    QString a = text();
    QString b = text();
    if (i % 3 == 0 && !a.isEmpty()) {
      b = a;
      b[random() % b.size()] = QChar(alphabet[random() % alphabet.size()]);
    }
    pairs.emplace_back(a, b);
  }
  return pairs;
}

QByteArray KeyOf(const TCollationKeys &aKeys, const QString &aText) {
  QByteArray key = "prefix"; // appended after what is there
  aKeys.Append(aText, key);
  return key.mid(6);
}

} // namespace

class CollationKeysOfLocale : public ::testing::TestWithParam<const char *> {};

TEST_P(CollationKeysOfLocale, OrderTextsAsTheCollatorComparesThem) {
  const QLocale locale(QString::fromLatin1(GetParam()));
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const TCollationKeys keys(locale, [&](QStringView a, QStringView b) { return collator.compare(a, b); });
  ASSERT_TRUE(keys.Available());
  int mismatches = 0;
  for (const auto &[a, b] : RandomPairs(20000)) {
    if (Sign(TCollationKeys::Compare(KeyOf(keys, a), KeyOf(keys, b))) != Sign(collator.compare(a, b)) &&
        ++mismatches <= 5)
      ADD_FAILURE() << "keys and collator disagree on \"" << a.toStdString() << "\" and \"" << b.toStdString() << '"';
  }
  EXPECT_EQ(mismatches, 0);
}

// The C locale compares by case-folded code units; the others through ICU,
// with the tailorings of Swedish, Danish, Turkish, Czech and Japanese.
INSTANTIATE_TEST_SUITE_P(Locales, CollationKeysOfLocale,
                         ::testing::Values("C", "en_US", "de_DE", "sv_SE", "da_DK", "tr_TR", "cs_CZ", "ja_JP"));

// Keys of printable ASCII texts, a byte per character: offered where the
// collation orders such texts character by character, and then in its order.
struct AsciiCase {
  const char *Locale;
  bool Offered; // Czech "ch" and Danish "aa" are contractions
};

class AsciiKeysOfLocale : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiKeysOfLocale, OrderPrintableAsciiAsTheCollatorDoes) {
  const QLocale locale(QString::fromLatin1(GetParam().Locale));
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const TCollationKeys keys(locale, [&](QStringView a, QStringView b) { return collator.compare(a, b); });
  ASSERT_TRUE(keys.Available());
  QByteArray probe;
  ASSERT_EQ(keys.AppendAscii(u"Ab", probe), GetParam().Offered);
  if (!GetParam().Offered)
    return;
  EXPECT_FALSE(keys.AppendAscii(u"Aä", probe));
  EXPECT_FALSE(keys.AppendAscii(u"a	b", probe));
  EXPECT_EQ(probe.size(), 2); // nothing appended for a text it refuses
  // Letters of both cases, digits, every kind of punctuation, and texts
  // that differ in one character or in their length.
  const std::u16string alphabet = u"aAbBchCHiIzZsS09 _-.,;:!?'\"()[]{}@*/\\&#%`^+<=>|~$";
  std::mt19937 random(11);
  int mismatches = 0;
  for (int i = 0; i < 20000; ++i) {
    QString a;
    for (int n = static_cast<int>(random() % 5); n > 0; --n)
      a += QChar(alphabet[random() % alphabet.size()]);
    QString b = a;
    if (i % 3 == 0 && !b.isEmpty())
      b[random() % b.size()] = QChar(alphabet[random() % alphabet.size()]);
    else
      b += QChar(alphabet[random() % alphabet.size()]);
    if (i % 2 == 0)
      std::swap(a, b);
    QByteArray x;
    QByteArray y;
    ASSERT_TRUE(keys.AppendAscii(a, x) && keys.AppendAscii(b, y));
    if (Sign(TCollationKeys::Compare(x, y)) != Sign(collator.compare(a, b)) && ++mismatches <= 5)
      ADD_FAILURE() << "ASCII keys and collator disagree on \"" << a.toStdString() << "\" and \"" << b.toStdString()
                    << '"';
  }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, AsciiKeysOfLocale,
                         ::testing::Values(AsciiCase{"C", true}, AsciiCase{"en_US", true}, AsciiCase{"de_DE", true},
                                           AsciiCase{"tr_TR", true}, AsciiCase{"cs_CZ", false},
                                           AsciiCase{"da_DK", false}));

TEST(CollationKeys, IdentKeysOrderAsSortedListsCompare) {
  const TCollationKeys &keys = TCollationKeys::ForIdents();
  ASSERT_TRUE(keys.Available());
  for (const auto &[a, b] : RandomPairs(5000))
    ASSERT_EQ(Sign(TCollationKeys::Compare(KeyOf(keys, a), KeyOf(keys, b))), Sign(rtl::TStringList::CompareKeys(a, b)))
        << a.toStdString() << " / " << b.toStdString();
}

TEST(CollationKeys, KeysThatDisagreeWithTheComparisonAreNotOffered) {
  // Case-sensitive and reversed orders: no kind of key matches them.
  QCollator sensitive(QLocale(QStringLiteral("en_US")));
  sensitive.setCaseSensitivity(Qt::CaseSensitive);
  EXPECT_FALSE(TCollationKeys(QLocale(QStringLiteral("en_US")), [&](QStringView a, QStringView b) {
                 return sensitive.compare(a, b);
               }).Available());
  EXPECT_FALSE(
      TCollationKeys(QLocale::c(), [](QStringView a, QStringView b) { return -a.compare(b, Qt::CaseInsensitive); })
          .Available());
}
