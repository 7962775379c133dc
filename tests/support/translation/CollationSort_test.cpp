// The bulk import's sort of idents: by collation keys where the collation
// gives them, by the comparison where not; both in the catalogue's order of
// idents, equal idents in the order given, with the runs of equal ones.
#include "translation/CollationSort_p.h"

#include "translation/CollationKeys_p.h"
#include "rtl/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

// Idents where the orders part ways: printable ASCII alone (most), letter
// case and accents, ignorable and non-ASCII characters, repeats in another
// case, so that runs of equal idents mix both kinds of keys.
std::vector<std::pair<QString, QString>> RandomIdents(int aCount, unsigned aSeed) {
  const std::u16string ascii = u"aAbBzZ_.-1 ~";
  const std::u16string other = u"\u00e4\u00c4\u00df\u00ad\u0130\u0131\u00e9e\u0301\u4e00\U0001F600";
  std::mt19937 random(aSeed);
  std::vector<std::pair<QString, QString>> texts;
  for (int i = 0; i < aCount; ++i) {
    QString ident;
    const bool plain = random() % 3 != 0;
    for (int n = static_cast<int>(random() % 5); n > 0; --n)
      ident += QChar(plain || random() % 2 ? ascii[random() % ascii.size()] : other[random() % other.size()]);
    if (i > 0 && random() % 4 == 0) // an ident given before, in another letter case
      ident = random() % 2 ? texts[random() % texts.size()].first.toUpper() : texts[random() % texts.size()].first;
    texts.emplace_back(ident, QString::number(i));
  }
  return texts;
}

// Keys that agree with no comparison of texts, so that the sort compares
// the texts themselves.
const TCollationKeys &UnavailableKeys() {
  static const TCollationKeys keys(QLocale::c(), [](QStringView, QStringView) { return 0; });
  return keys;
}

} // namespace

TEST(CollationSort, KeysAndComparisonGiveTheStableOrderAndItsRuns) {
  ASSERT_TRUE(TCollationKeys::ForIdents().Available());
  ASSERT_FALSE(UnavailableKeys().Available());
  for (const unsigned seed : {1u, 2u, 3u}) {
    const auto texts = RandomIdents(3000, seed);
    std::vector<std::size_t> picked;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i % 7 != 3) // not every text: the positions, not the count, lead
        picked.push_back(i);
    }
    // The oracle: a stable sort by the comparison, runs where it says unequal.
    std::vector<std::size_t> expected = picked;
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
      return rtl::TStringList::CompareKeys(texts[a].first, texts[b].first) < 0;
    });
    std::vector<bool> expectedStarts;
    for (std::size_t i = 0; i < expected.size(); ++i)
      expectedStarts.push_back(i == 0 ||
                               rtl::TStringList::CompareKeys(texts[expected[i - 1]].first, texts[expected[i]].first) != 0);

    for (const TCollationKeys *keys : {&TCollationKeys::ForIdents(), &UnavailableKeys()}) {
      SCOPED_TRACE(keys->Available() ? "by keys" : "by the comparison");
      std::vector<bool> starts;
      EXPECT_EQ(SortIdents(*keys, texts, picked, starts), expected) << seed;
      EXPECT_EQ(starts, expectedStarts) << seed;
    }
  }
}

TEST(CollationSort, NothingPickedGivesNothing) {
  std::vector<bool> starts{true};
  EXPECT_TRUE(SortIdents(TCollationKeys::ForIdents(), {{"a", "1"}}, {}, starts).empty());
  EXPECT_TRUE(starts.empty());
}
