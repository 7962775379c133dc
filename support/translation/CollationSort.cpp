// Sorting many idents at once: by collation keys, bytes made once per ident
// and compared, where the collation gives them; by the comparison where not.
#include "CollationSort_p.h"

#include "CollationKeys_p.h"
#include "rtl/StringList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The idents of aTexts at aAdded in the order of the collation, of equal
// ones the first in aTexts first; aStartsGroup tells where each run of
// equal idents starts. Idents of printable ASCII are ordered by their own
// keys where the collation has them, the others by collation keys, and the
// two runs merged by the comparison itself.
std::vector<std::size_t> sortedByKeys(const TCollationKeys &aCollation,
                                      const std::vector<std::pair<QString, QString>> &aTexts,
                                      const std::vector<std::size_t> &aAdded, std::vector<bool> &aStartsGroup) {
  struct Keyed {
    std::size_t Text;
    qsizetype End; // of its key in the keys of its kind
  };
  QByteArray asciiKeys;
  QByteArray otherKeys;
  std::vector<Keyed> ascii;
  std::vector<Keyed> other;
  asciiKeys.reserve(32 * static_cast<qsizetype>(aAdded.size()));
  for (const std::size_t i : aAdded) {
    if (aCollation.AppendAscii(aTexts[i].first, asciiKeys)) {
      ascii.push_back({i, asciiKeys.size()});
    } else {
      aCollation.Append(aTexts[i].first, otherKeys);
      other.push_back({i, otherKeys.size()});
    }
  }
  // Each sorted with the first bytes of its key beside it, so that most
  // comparisons need not reach the keys; ties by position in aTexts.
  struct Item {
    std::array<quint64, 3> Prefix;
    QByteArrayView Key;
    std::size_t Text;
  };
  const auto sorted = [](const QByteArray &aKeys, const std::vector<Keyed> &aKeyed) {
    std::vector<Item> items;
    items.reserve(aKeyed.size());
    qsizetype start = 0;
    for (const Keyed &keyed : aKeyed) {
      const QByteArrayView key(aKeys.constData() + start, keyed.End - start);
      std::array<uchar, 24> bytes{};
      std::memcpy(bytes.data(), key.data(), static_cast<std::size_t>(std::min<qsizetype>(key.size(), 24)));
      Item item{{}, key, keyed.Text};
      for (std::size_t w = 0; w < item.Prefix.size(); ++w)
        item.Prefix[w] = qFromBigEndian<quint64>(bytes.data() + 8 * w);
      items.push_back(item);
      start = keyed.End;
    }
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
      if (a.Prefix != b.Prefix)
        return a.Prefix < b.Prefix;
      const int order = TCollationKeys::Compare(a.Key, b.Key);
      return order != 0 ? order < 0 : a.Text < b.Text;
    });
    return items;
  };
  const std::vector<Item> asciiSorted = sorted(asciiKeys, ascii);
  const std::vector<Item> otherSorted = sorted(otherKeys, other);

  std::vector<std::size_t> order;
  order.reserve(aAdded.size());
  const Item *previous = nullptr;
  bool previousAscii = false;
  std::size_t a = 0;
  std::size_t o = 0;
  while (a < asciiSorted.size() || o < otherSorted.size()) {
    bool takeAscii = o == otherSorted.size();
    if (a < asciiSorted.size() && o < otherSorted.size()) {
      const int compared =
          rtl::TStringList::CompareKeys(aTexts[asciiSorted[a].Text].first, aTexts[otherSorted[o].Text].first);
      takeAscii = compared != 0 ? compared < 0 : asciiSorted[a].Text < otherSorted[o].Text;
    }
    const Item &item = takeAscii ? asciiSorted[a++] : otherSorted[o++];
    // Keys of one kind tell equal idents apart; across the kinds, the comparison does.
    if (!previous)
      aStartsGroup[order.size()] = true;
    else if (previousAscii == takeAscii)
      aStartsGroup[order.size()] = TCollationKeys::Compare(previous->Key, item.Key) != 0;
    else
      aStartsGroup[order.size()] =
          rtl::TStringList::CompareKeys(aTexts[previous->Text].first, aTexts[item.Text].first) != 0;
    order.push_back(item.Text);
    previous = &item;
    previousAscii = takeAscii;
  }
  return order;
}

} // namespace

std::vector<std::size_t> SortIdents(const TCollationKeys &aKeys, const std::vector<std::pair<QString, QString>> &aTexts,
                                    const std::vector<std::size_t> &aPicked, std::vector<bool> &aStartsGroup) {
  aStartsGroup.assign(aPicked.size(), false);
  if (aKeys.Available())
    return sortedByKeys(aKeys, aTexts, aPicked, aStartsGroup);
  std::vector<std::size_t> order = aPicked;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return rtl::TStringList::CompareKeys(aTexts[a].first, aTexts[b].first) < 0;
  });
  for (std::size_t i = 0; i < order.size(); ++i)
    aStartsGroup[i] = i == 0 || rtl::TStringList::CompareKeys(aTexts[order[i - 1]].first, aTexts[order[i]].first) != 0;
  return order;
}
