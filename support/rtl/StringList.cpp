// String list with objects: sorted insertion, binary search, moving one
// item on a rename, and a hash of exact keys for fast look-ups.
#include "rtl/StringList.h"

#include "rtl/Format.h"

#include <QCollator>
#include <algorithm>

namespace rtl {

namespace {

// Lists only compare keys; one collator serves them all, as making one
// (opening the locale's collation) costs far more than a comparison.
const QCollator &KeyCollator() {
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

int TStringList::CompareKeys(const QString &a, const QString &b) { return KeyCollator().compare(a, b); }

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

bool TStringList::UsesExactIndex() const { return FSorted && FDuplicates != TDuplicates::dupAccept; }

void TStringList::RebuildExactIndex() {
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
  if (item.Object == aObject)
    return;
  FreeObject(item.Object);
  item.Object = aObject;
  if (!FExactIndex.isEmpty())
    FExactIndex.insert(item.Key, aObject);
}

qsizetype TStringList::AddObject(const QString &aString, TObject *aObject) {
  qsizetype index = Count();
  if (FSorted) {
    // Items that arrive in order (a file written sorted) go to the end after
    // one comparison with the last item.
    const bool afterLast = FItems.empty() || CompareKeys(FItems.back().Key, aString) < 0;
    if (!afterLast && Find(aString, index) && FDuplicates != TDuplicates::dupAccept) {
      FreeObject(aObject);
      if (FDuplicates == TDuplicates::dupIgnore)
        return index;
      throw EListError(Format(QStringLiteral("String list does not allow duplicates (%s)"), {aString}));
    }
  }
  FItems.insert(FItems.begin() + index, Item{aString, aObject});
  if (!FExactIndex.isEmpty())
    FExactIndex.insert(aString, aObject);
  else if (UsesExactIndex() && Count() > ExactIndexThreshold)
    RebuildExactIndex();
  return index;
}

void TStringList::Delete(qsizetype aIndex) {
  CheckIndex(aIndex);
  const auto it = FItems.begin() + aIndex;
  TObject *object = it->Object;
  if (!FExactIndex.isEmpty())
    FExactIndex.remove(it->Key);
  FItems.erase(it);
  FreeObject(object);
}

void TStringList::Clear() {
  std::vector<Item> items;
  items.swap(FItems);
  FExactIndex.clear();
  for (const Item &item : items)
    FreeObject(item.Object);
}

bool TStringList::Find(const QString &aString, qsizetype &aIndex) const {
  if (!FSorted) {
    aIndex = IndexOf(aString);
    if (aIndex >= 0)
      return true;
    aIndex = Count();
    return false;
  }
  // The first item not below aString.
  const auto it = std::lower_bound(FItems.begin(), FItems.end(), aString,
                                   [](const Item &item, const QString &key) { return CompareKeys(item.Key, key) < 0; });
  aIndex = it - FItems.begin();
  return it != FItems.end() && CompareKeys(it->Key, aString) == 0;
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

TObject *TStringList::FindObject(const QString &aString) const {
  if (!FExactIndex.isEmpty()) {
    const auto it = FExactIndex.constFind(aString);
    if (it != FExactIndex.constEnd())
      return it.value();
  }
  const qsizetype index = IndexOf(aString);
  return index >= 0 ? FItems[static_cast<std::size_t>(index)].Object : nullptr;
}

qsizetype TStringList::SetKey(qsizetype aIndex, const QString &aString) {
  CheckIndex(aIndex);
  const auto at = FItems.begin() + aIndex;
  qsizetype target = aIndex;
  if (FSorted) {
    // The other items are sorted: search the part before aIndex and the part
    // after it for the new key's place.
    const auto below = [](const Item &item, const QString &key) { return CompareKeys(item.Key, key) < 0; };
    const auto left = std::lower_bound(FItems.begin(), at, aString, below);
    const auto right = std::lower_bound(at + 1, FItems.end(), aString, below);
    const bool present = (left != at && CompareKeys(left->Key, aString) == 0) ||
                         (right != FItems.end() && CompareKeys(right->Key, aString) == 0);
    if (present && FDuplicates == TDuplicates::dupIgnore)
      return aIndex;
    if (present && FDuplicates == TDuplicates::dupError)
      throw EListError(Format(QStringLiteral("String list does not allow duplicates (%s)"), {aString}));
    if (left != at) {
      std::rotate(left, at, at + 1);
      target = left - FItems.begin();
    } else if (right != at + 1) {
      std::rotate(at, at + 1, right);
      target = (right - FItems.begin()) - 1;
    }
  }
  Item &item = FItems[static_cast<std::size_t>(target)];
  if (!FExactIndex.isEmpty()) {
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
    text += QLatin1String("\r\n");
  }
  return text;
}

} // namespace rtl
