// String list with objects: sorted insertion, binary search, moving one
// item on a rename, and a hash of exact keys for fast look-ups.
#include "rtl/StringList.h"

#include "rtl/Format.h"

#include <QCollator>
#include <algorithm>
#include <iterator>

namespace rtl {

namespace {

// Lists only compare keys; one collator serves them all, as making one
// (opening the locale's collation) costs far more than a comparison.
const QCollator &KeyCollator() {
  // Built on the first call and kept until the program ends, so the order cannot change under
  // lists that are already sorted.
  static const QCollator collator = [] {
    QCollator c; // the user's collation locale
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator;
}

// Sorted lists start keeping FExactIndex from this many items on; below it a
// binary search is as quick as hashing.
constexpr qsizetype ExactIndexThreshold = 8;

} // namespace

// The one ordering behind sorting, binary search and duplicate checks; they must agree, or a
// search would miss items that are present. FExactIndex stands apart: it hashes the exact
// characters, so a miss there does not prove that a key is absent.
int TStringList::CompareKeys(QStringView a, QStringView b) { return KeyCollator().compare(a, b); }

TStringList::TStringList(TDuplicates aDuplicates, bool aOwnsObjects)
    : FSorted(true), FDuplicates(aDuplicates), FOwnsObjects(aOwnsObjects) {}

TStringList::~TStringList() { Clear(); }

void TStringList::CheckIndex(qsizetype aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
}

void TStringList::FreeObject(TObject *aObject) const {
  if (FOwnsObjects)
    delete aObject;
}

// The hash holds one object per key, so it cannot represent a list that accepts duplicates.
bool TStringList::UsesExactIndex() const { return FSorted && FDuplicates != TDuplicates::dupAccept; }

void TStringList::RebuildExactIndex() {
  // Cleared before the test, so switching to an unsorted or duplicate-accepting list also drops
  // the old entries. An empty hash tells the other methods that no index is being kept.
  FExactIndex.clear();
  if (!UsesExactIndex() || Count() <= ExactIndexThreshold)
    return;
  FExactIndex.reserve(Count());
  for (const Item &item : FItems)
    FExactIndex.insert(item.Key, item.Object);
}

void TStringList::SetSorted(bool aSorted) {
  if (aSorted == FSorted)
    return;
  FSorted = aSorted;
  // Stable, so items whose keys compare equal keep their relative order. Turning sorting off
  // leaves the items where they are.
  if (FSorted)
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const Item &a, const Item &b) { return CompareKeys(a.Key, b.Key) < 0; });
  RebuildExactIndex();
}

void TStringList::SetDuplicates(TDuplicates aDuplicates) {
  FDuplicates = aDuplicates;
  RebuildExactIndex();
}

const QString &TStringList::Strings(qsizetype aIndex) const {
  CheckIndex(aIndex);
  return FItems[static_cast<std::size_t>(aIndex)].Key;
}

TObject *TStringList::Objects(qsizetype aIndex) const {
  CheckIndex(aIndex);
  return FItems[static_cast<std::size_t>(aIndex)].Object;
}

void TStringList::SetObject(qsizetype aIndex, TObject *aObject) {
  CheckIndex(aIndex);
  Item &item = FItems[static_cast<std::size_t>(aIndex)];
  // Without this test, setting the same object again would free it and then store a dangling
  // pointer.
  if (item.Object == aObject)
    return;
  FreeObject(item.Object);
  item.Object = aObject;
  // The hash has its own copy of the object pointer, which would otherwise still name the freed
  // object.
  if (!FExactIndex.isEmpty())
    FExactIndex.insert(item.Key, aObject);
}

// Returns the item's index, or that of the item already there when a duplicate is ignored. An
// owning list takes charge of aObject in either case and frees it when the key is refused. An
// unsorted list appends without looking for duplicates.
qsizetype TStringList::AddObject(const QString &aString, TObject *aObject) {
  qsizetype index = Count();
  if (FSorted) {
    // Items that arrive in order (a file written sorted) go to the end after
    // one comparison with the last item.
    const bool afterLast = FItems.empty() || CompareKeys(FItems.back().Key, aString) < 0;
    // Find also sets index to the insertion place when it returns false, so it must run before the
    // insert; when afterLast holds, index stays at Count().
    if (!afterLast && Find(aString, index) && FDuplicates != TDuplicates::dupAccept) {
      FreeObject(aObject);
      if (FDuplicates == TDuplicates::dupIgnore)
        return index;
      throw EListError(Format(QStringLiteral("String list does not allow duplicates (%s)"), {aString}));
    }
  }
  FItems.insert(FItems.begin() + index, Item{aString, aObject});
  // An index in use gets just the new entry. Otherwise the ninth item, the first above the
  // threshold, triggers a full build.
  if (!FExactIndex.isEmpty())
    FExactIndex.insert(aString, aObject);
  else if (UsesExactIndex() && Count() > ExactIndexThreshold)
    RebuildExactIndex();
  return index;
}

// Adds a batch with one merge instead of shifting the tail for each item. With dupError a
// duplicate does not raise here: under both duplicate-refusing modes it goes to aRejected and is
// then freed if the list owns its objects.
void TStringList::AddObjects(std::vector<TStringItem> aItems,
                             const std::function<void(const TStringItem &)> &aRejected) {
  // Nothing can be rejected in these modes, so aRejected is not called.
  if (!FSorted || FDuplicates == TDuplicates::dupAccept) {
    for (TStringItem &item : aItems)
      AddObject(item.Key, item.Object);
    return;
  }
  const auto below = [](const Item &a, const Item &b) { return CompareKeys(a.Key, b.Key) < 0; };
  // Positions of aItems in key order; a stable sort keeps the first of
  // equal keys first. Items that come in order are only checked.
  std::vector<std::size_t> order(aItems.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  bool inOrder = true;
  // Strictly ascending is required, so equal neighbours also lead to the sort.
  for (std::size_t i = 1; i < aItems.size() && inOrder; ++i)
    inOrder = CompareKeys(aItems[i - 1].Key, aItems[i].Key) < 0;
  if (!inOrder)
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return below(aItems[a], aItems[b]); });

  std::vector<Item> added;
  std::vector<std::size_t> rejected;
  added.reserve(aItems.size());
  for (const std::size_t i : order) {
    const Item &item = aItems[i];
    qsizetype present;
    // Items are visited in key order, so an equal key within the batch can only be the last one
    // added. For incoming b, a, b the order is 1, 0, 2, and the second b is rejected.
    if ((!added.empty() && CompareKeys(added.back().Key, item.Key) == 0) ||
        (!FItems.empty() && Find(item.Key, present)))
      rejected.push_back(i);
    else
      added.push_back(item);
  }

  std::vector<Item> merged;
  merged.reserve(FItems.size() + added.size());
  // Both inputs are sorted by the same comparison, as std::merge requires.
  std::merge(FItems.begin(), FItems.end(), added.begin(), added.end(), std::back_inserter(merged), below);
  FItems.swap(merged);
  if (!FExactIndex.isEmpty()) {
    for (const Item &item : added)
      FExactIndex.insert(item.Key, item.Object);
  } else {
    RebuildExactIndex();
  }

  // Rejected objects are freed even when aRejected raises.
  std::sort(rejected.begin(), rejected.end());
  std::size_t done = 0;
  try {
    for (; done < rejected.size(); ++done) {
      if (aRejected)
        aRejected(aItems[rejected[done]]);
      FreeObject(aItems[rejected[done]].Object);
    }
  } catch (...) {
    // Starts at the item whose callback raised, as it is not freed yet. If rejected holds 2, 5, 7
    // and the call for 5 raises, 2 is already freed, and 5 and 7 are freed here.
    for (; done < rejected.size(); ++done)
      FreeObject(aItems[rejected[done]].Object);
    throw;
  }
}

void TStringList::Delete(qsizetype aIndex) {
  CheckIndex(aIndex);
  const auto it = FItems.begin() + aIndex;
  TObject *object = it->Object;
  // Must precede the erase, which invalidates the iterator the key is read through.
  if (!FExactIndex.isEmpty())
    FExactIndex.remove(it->Key);
  FItems.erase(it);
  // Freed last, when the list no longer refers to the object its destructor is tearing down.
  FreeObject(object);
}

void TStringList::Clear() {
  std::vector<Item> items;
  // The list is empty before the first object is freed, so a destructor that looks at it finds no
  // half-freed items.
  items.swap(FItems);
  FExactIndex.clear();
  for (const Item &item : items)
    FreeObject(item.Object);
}

// The first position whose key is not below aString, or Count() if there is none; valid only while
// the items are sorted.
qsizetype TStringList::LowerBound(QStringView aString) const {
  const auto it = std::lower_bound(FItems.begin(), FItems.end(), aString,
                                   [](const Item &item, QStringView key) { return CompareKeys(item.Key, key) < 0; });
  return it - FItems.begin();
}

// When false, aIndex is where the key would be inserted: its sorted place, or Count() in an
// unsorted list.
bool TStringList::Find(const QString &aString, qsizetype &aIndex) const {
  if (!FSorted) {
    aIndex = IndexOf(aString);
    if (aIndex >= 0)
      return true;
    aIndex = Count();
    return false;
  }
  aIndex = LowerBound(aString);
  return aIndex < Count() && CompareKeys(FItems[static_cast<std::size_t>(aIndex)].Key, aString) == 0;
}

qsizetype TStringList::IndexOf(const QString &aString) const {
  if (FSorted) {
    qsizetype index;
    return Find(aString, index) ? index : -1;
  }
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    if (CompareKeys(FItems[i].Key, aString) == 0)
      return static_cast<qsizetype>(i);
  }
  return -1;
}

// Tries cheap exact matches first, then falls back to the collator, so a key that differs only in
// ways the collator ignores is still found. A null result means either no such key or an item
// without an object.
TObject *TStringList::FindObject(QStringView aString) const {
  if (!FExactIndex.isEmpty()) {
    // fromRawData: a look-up key without copying the characters.
    const auto it = FExactIndex.constFind(QString::fromRawData(aString.data(), aString.size()));
    if (it != FExactIndex.constEnd())
      return it.value();
  } else if (Count() <= ExactIndexThreshold) {
    for (const Item &item : FItems) {
      if (item.Key == aString)
        return item.Object;
    }
  }
  if (FSorted) {
    const qsizetype index = LowerBound(aString);
    if (index < Count() && CompareKeys(FItems[static_cast<std::size_t>(index)].Key, aString) == 0)
      return FItems[static_cast<std::size_t>(index)].Object;
    return nullptr;
  }
  for (const Item &item : FItems) {
    if (CompareKeys(item.Key, aString) == 0)
      return item.Object;
  }
  return nullptr;
}

// Renames an item and returns its new index, moving only the items between the old and new places.
// Under dupIgnore a clash leaves the old key and returns aIndex.
qsizetype TStringList::SetKey(qsizetype aIndex, const QString &aString) {
  CheckIndex(aIndex);
  const auto at = FItems.begin() + aIndex;
  qsizetype target = aIndex;
  if (FSorted) {
    // The other items are sorted: search the part before aIndex and the part
    // after it for the new key's place.
    const auto below = [](const Item &item, const QString &key) { return CompareKeys(item.Key, key) < 0; };
    // The item itself is left out of both searches, so changing only the case of its key is not
    // taken for a duplicate.
    const auto left = std::lower_bound(FItems.begin(), at, aString, below);
    const auto right = std::lower_bound(at + 1, FItems.end(), aString, below);
    const bool present = (left != at && CompareKeys(left->Key, aString) == 0) ||
                         (right != FItems.end() && CompareKeys(right->Key, aString) == 0);
    if (present && FDuplicates == TDuplicates::dupIgnore)
      return aIndex;
    if (present && FDuplicates == TDuplicates::dupError)
      throw EListError(Format(QStringLiteral("String list does not allow duplicates (%s)"), {aString}));
    // Moving left: in a, c, e, g, renaming g to b finds left at 1; the rotation gives a, g, c, e
    // and target 1.
    if (left != at) {
      std::rotate(left, at, at + 1);
      target = left - FItems.begin();
    } else if (right != at + 1) {
      // Moving right: renaming a to f finds right at g, index 3; the rotation gives c, e, a, g,
      // and target is 3 - 1 = 2 because the item's old slot has closed up.
      std::rotate(at, at + 1, right);
      target = (right - FItems.begin()) - 1;
    }
  }
  Item &item = FItems[static_cast<std::size_t>(target)];
  if (!FExactIndex.isEmpty()) {
    // The item still has its old key here. Removing comes first, since with an unchanged key the
    // reverse order would delete the new entry.
    FExactIndex.remove(item.Key);
    FExactIndex.insert(aString, item.Object);
  }
  item.Key = aString;
  return target;
}

QString TStringList::Text() const {
  QString text;
  for (const Item &item : FItems) {
    text += item.Key;
    // Each item is terminated, the last one too; an empty list gives an empty text.
    text += QLatin1String("\r\n");
  }
  return text;
}

} // namespace rtl
