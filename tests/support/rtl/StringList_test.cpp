// TStringList: sorted keys without regard to letter case, duplicate rules,
// owned objects, renames that move one item.
#include "rtl/StringList.h"

#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using rtl::TDuplicates;
using rtl::TStringList;

// Counts how many of its kind are alive, to see what a list frees.
struct Counted : rtl::TObject {
  explicit Counted(int &aAlive) : alive(aAlive) { ++alive; }
  ~Counted() override { --alive; }
  // Held by reference, so the counter must outlive each Counted. Tests with an owning list
  // therefore declare the counter first, as the list's destructor still decrements it.
  int &alive;
};

// QStringList compares with regard to letter case, so expectations built on this check the stored
// spelling as well as the order.
QStringList keysOf(const TStringList &aList) {
  QStringList keys;
  for (qsizetype i = 0; i < aList.Count(); ++i)
    keys << aList.Strings(i);
  return keys;
}

TEST(StringList, SortedListFindsKeysWhateverTheirLetterCase) {
  // A list built with a duplicate rule is sorted from the start; the second argument says whether
  // it owns its objects.
  TStringList list(TDuplicates::dupError, false);
  for (const char *key : {"delta", "Bravo", "alpha", "Charlie"})
    list.Add(QString::fromLatin1(key));
  EXPECT_EQ(keysOf(list), QStringList({"alpha", "Bravo", "Charlie", "delta"}));
  qsizetype index = -1;
  EXPECT_TRUE(list.Find(QStringLiteral("CHARLIE"), index));
  EXPECT_EQ(index, 2);
  // "bz" sorts between "Bravo" and "Charlie", so index becomes 2 although nothing was found.
  EXPECT_FALSE(list.Find(QStringLiteral("bz"), index));
  EXPECT_EQ(index, 2); // where it would go
  EXPECT_EQ(list.IndexOf(QStringLiteral("ALPHA")), 0);
  EXPECT_EQ(list.IndexOf(QStringLiteral("echo")), -1);
  EXPECT_EQ(list.Text(), QStringLiteral("alpha\r\nBravo\r\nCharlie\r\ndelta\r\n"));
}

TEST(StringList, DuplicateRules) {
  int alive = 0;
  {
    TStringList ignoring(TDuplicates::dupIgnore, true);
    ignoring.AddObject(QStringLiteral("b"), new Counted(alive));
    ignoring.AddObject(QStringLiteral("a"), new Counted(alive));
    // The present item stays; the owning list frees the object it does not take.
    auto *later = new Counted(alive);
    // "a" has moved "b" to index 1, and the return value is the index of that present item. The
    // object behind later is gone after this call, so the pointer must not be used again.
    EXPECT_EQ(ignoring.AddObject(QStringLiteral("B"), later), 1);
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(keysOf(ignoring), QStringList({"a", "b"}));

    TStringList rejecting(TDuplicates::dupError, true);
    rejecting.AddObject(QStringLiteral("a"), new Counted(alive));
    EXPECT_THROW(rejecting.AddObject(QStringLiteral("A"), new Counted(alive)), rtl::EListError);
    EXPECT_EQ(rejecting.Count(), 1);
    // Two objects in the first list and one here: the object passed to the raising call was freed
    // too.
    EXPECT_EQ(alive, 3);

    TStringList accepting(TDuplicates::dupAccept, false);
    accepting.Add(QStringLiteral("a"));
    accepting.Add(QStringLiteral("A"));
    EXPECT_EQ(accepting.Count(), 2);
  }
  EXPECT_EQ(alive, 0); // destroying owning lists freed the rest
}

TEST(StringList, OwningListFreesOnDeleteAndClearButAPlainListDoesNot) {
  int alive = 0;
  // Lives on the stack, so a list that deleted it would corrupt memory; it also accounts for 1 in
  // the counts below.
  Counted kept(alive);
  {
    TStringList plain;
    plain.AddObject(QStringLiteral("x"), &kept);
    plain.Delete(0);
  }
  EXPECT_EQ(alive, 1);

  TStringList owning(TDuplicates::dupError, true);
  owning.AddObject(QStringLiteral("a"), new Counted(alive));
  owning.AddObject(QStringLiteral("b"), new Counted(alive));
  owning.Delete(0);
  EXPECT_EQ(alive, 2);
  // The count goes from 2 to 3 with the new object and back to 2 as the replaced one is freed.
  owning.SetObject(0, new Counted(alive));
  EXPECT_EQ(alive, 2);
  owning.Clear();
  EXPECT_EQ(alive, 1);
}

TEST(StringList, UnsortedListKeepsTheOrderOfAdding) {
  TStringList list;
  list.Add(QStringLiteral("b"));
  list.Add(QStringLiteral("a"));
  list.Add(QStringLiteral("b"));
  EXPECT_EQ(keysOf(list), QStringList({"b", "a", "b"}));
  EXPECT_EQ(list.IndexOf(QStringLiteral("A")), 1);
  // Sorting later reorders the items already there and keeps both "b" entries.
  list.SetSorted(true);
  EXPECT_EQ(keysOf(list), QStringList({"a", "b", "b"}));
}

TEST(StringList, IndexErrors) {
  TStringList list;
  list.Add(QStringLiteral("a"));
  EXPECT_THROW(list.Strings(1), rtl::EListError);
  EXPECT_THROW(list.Objects(-1), rtl::EListError);
  EXPECT_THROW(list.Delete(1), rtl::EListError);
  EXPECT_THROW(list.SetKey(2, QStringLiteral("b")), rtl::EListError);
}

// Renames move one item to where a full sort would put it; the exact-key
// hash (kept once a list grows) follows every change.
TEST(StringList, SetKeyMovesTheItemAsASortWould) {
  int alive = 0;
  TStringList list(TDuplicates::dupError, true);
  QStringList model;
  // A fixed seed makes a failure repeatable.
  QRandomGenerator random(42);
  for (int i = 0; i < 200; ++i) {
    // 7 and 200 share no factor, so the 200 keys are distinct yet arrive out of order: 000, 007,
    // 014, and at i = 29, 203 % 200 = 003.
    const QString key = QStringLiteral("key%1").arg(i * 7 % 200, 3, 10, QChar(u'0'));
    list.AddObject(key, new Counted(alive));
    model << key;
  }
  for (int round = 0; round < 300; ++round) {
    const qsizetype from = random.bounded(static_cast<int>(list.Count()));
    const QString newKey = QStringLiteral("K%1").arg(random.bounded(100000));
    // A key already in use would make SetKey raise under dupError, so such rounds are skipped.
    if (model.contains(newKey, Qt::CaseInsensitive))
      continue;
    rtl::TObject *object = list.Objects(from);
    // Must run before SetKey, while the list still gives the old key at this index. The model
    // stays unsorted until the end.
    model.replace(model.indexOf(list.Strings(from)), newKey);
    const qsizetype to = list.SetKey(from, newKey);
    EXPECT_EQ(list.Strings(to), newKey);
    EXPECT_EQ(list.Objects(to), object);
    EXPECT_EQ(list.FindObject(newKey), object);
    // The lower-case form differs from the stored "K" spelling, so an exact match alone would miss
    // it.
    EXPECT_EQ(list.FindObject(newKey.toLower()), object);
  }
  QStringList sorted = model;
  // Needs the list's own comparison, as the default order of QString puts "K" before "k". No two
  // keys are equal under it, so only one result is possible.
  std::sort(sorted.begin(), sorted.end(),
            [](const QString &a, const QString &b) { return TStringList::CompareKeys(a, b) < 0; });
  EXPECT_EQ(keysOf(list), sorted);
  EXPECT_EQ(alive, 200);
}

TEST(StringList, SetKeyAppliesTheDuplicateRule) {
  TStringList rejecting(TDuplicates::dupError, false);
  rejecting.Add(QStringLiteral("a"));
  rejecting.Add(QStringLiteral("b"));
  // "B" equals the key of the other item. The failed rename must leave the list as it was, since
  // the next call renames the same index.
  EXPECT_THROW(rejecting.SetKey(0, QStringLiteral("B")), rtl::EListError);
  EXPECT_EQ(rejecting.SetKey(0, QStringLiteral("A")), 0); // its own key in other letter case
  EXPECT_EQ(keysOf(rejecting), QStringList({"A", "b"}));

  TStringList ignoring(TDuplicates::dupIgnore, false);
  ignoring.Add(QStringLiteral("a"));
  ignoring.Add(QStringLiteral("b"));
  // The rename is dropped, and the result is the unchanged index of the item itself, not 1, where
  // "b" stands.
  EXPECT_EQ(ignoring.SetKey(0, QStringLiteral("b")), 0);
  EXPECT_EQ(keysOf(ignoring), QStringList({"a", "b"}));
}

// Many items at once: the same result as adding them one by one, the first
// of equal keys kept, the others reported in the order given and freed.
TEST(StringList, AddObjectsKeepsTheFirstOfEqualKeys) {
  int alive = 0;
  TStringList list(TDuplicates::dupError, true);
  list.AddObject(QStringLiteral("m"), new Counted(alive));
  std::vector<rtl::TStringItem> items;
  for (const char *key : {"z", "b", "M", "a", "B", "c", "Z"})
    items.push_back({QString::fromLatin1(key), new Counted(alive)});
  // Remembered before the call, to tell by address whether "b" or the later "B" was kept.
  rtl::TObject *firstB = items[1].Object;
  QStringList rejected;
  list.AddObjects(items, [&](const rtl::TStringItem &aItem) { rejected << aItem.Key; });
  EXPECT_EQ(keysOf(list), QStringList({"a", "b", "c", "m", "z"}));
  // "M" loses to the "m" already in the list, "B" and "Z" to earlier items of the batch. That
  // leaves 1 + 7 - 3 = 5 objects.
  EXPECT_EQ(rejected, QStringList({"M", "B", "Z"}));
  EXPECT_EQ(list.FindObject(QStringLiteral("B")), firstB);
  EXPECT_EQ(alive, 5);

  // Items in order take the quick path; a raising handler still frees the rest.
  std::vector<rtl::TStringItem> more;
  for (const char *key : {"d", "e", "e", "f", "f"})
    more.push_back({QString::fromLatin1(key), new Counted(alive)});
  // The handler raises at the second "e", with the repeated "f" still to be dropped. New keys go
  // in all the same: 5 + 5 - 2 = 8 objects.
  EXPECT_THROW(list.AddObjects(more, [](const rtl::TStringItem &) { throw rtl::EListError(QStringLiteral("stop")); }),
               rtl::EListError);
  EXPECT_EQ(keysOf(list), QStringList({"a", "b", "c", "d", "e", "f", "m", "z"}));
  EXPECT_EQ(alive, 8);
}

TEST(StringList, FindObjectAfterDeletesInALargeList) {
  TStringList list(TDuplicates::dupError, false);
  std::vector<Counted *> objects;
  int alive = 0;
  std::vector<std::unique_ptr<Counted>> owned;
  for (int i = 0; i < 20; ++i) {
    owned.push_back(std::make_unique<Counted>(alive));
    // Two-digit numbers make key order match the order of adding, so item i starts at index i. The
    // list does not own the objects; the vector does.
    list.AddObject(QStringLiteral("item%1").arg(i, 2, 10, QChar(u'0')), owned.back().get());
  }
  list.Delete(list.IndexOf(QStringLiteral("item05")));
  EXPECT_EQ(list.FindObject(QStringLiteral("item05")), nullptr);
  // The delete moved this item from index 6 to 5; the look-up must follow the shift and not return
  // a neighbour.
  EXPECT_EQ(list.FindObject(QStringLiteral("ITEM06")), owned[6].get());
  list.Clear();
  // This key was present until Clear, so a leftover look-up entry would show here.
  EXPECT_EQ(list.FindObject(QStringLiteral("item06")), nullptr);
}

} // namespace
