// A list of strings, each with an optional object: unsorted in the order of
// adding, or sorted by key without regard to letter case under the user's
// locale (QCollator), rejecting, ignoring or accepting duplicate keys, and
// optionally owning (freeing) its objects.
#pragma once

#include "SupportExport.h"
#include "rtl/Exception.h"
#include "rtl/Object.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

namespace rtl {

// A key with its object, for adding many at once.
struct TStringItem {
  QString Key;
  TObject *Object = nullptr;
};

enum class TDuplicates {
  dupIgnore, // adding a present key changes nothing and yields its position
  dupAccept, // the key is added again
  dupError   // adding a present key raises EListError
};

class TARNWICK_SUPPORT_EXPORT TStringList {
public:
  TStringList() = default;
  // A sorted list with the given duplicate rule and ownership.
  TStringList(TDuplicates aDuplicates, bool aOwnsObjects);
  TStringList(const TStringList &) = delete;
  TStringList &operator=(const TStringList &) = delete;
  // Frees the objects when the list owns them.
  ~TStringList();

  bool Sorted() const { return FSorted; }
  // Switching sorting on sorts the items (a stable sort: equal keys keep their order).
  void SetSorted(bool aSorted);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates aDuplicates);
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool aOwnsObjects) { FOwnsObjects = aOwnsObjects; }

  qsizetype Count() const { return static_cast<qsizetype>(FItems.size()); }
  // Index errors raise EListError.
  const QString &Strings(qsizetype aIndex) const;
  TObject *Objects(qsizetype aIndex) const;
  // Replaces the object at aIndex; an owning list frees the one it replaces.
  void SetObject(qsizetype aIndex, TObject *aObject);

  // Adds aString: at its sorted place, or at the end of an unsorted list.
  // Returns its position; for an ignored duplicate the present key's.
  qsizetype Add(const QString &aString) { return AddObject(aString, nullptr); }
  // As Add, with aObject. An owning list takes aObject in every case: when
  // the key is ignored or rejected as a duplicate, aObject is freed.
  qsizetype AddObject(const QString &aString, TObject *aObject);
  // Adds aItems as AddObject would add them one after the other, but in
  // O(n log n) comparisons, and O(n) when they come in order (a sorted file),
  // with one merge instead of an insertion each. Under dupIgnore and
  // dupError an item whose key the list or an earlier item holds is not
  // added: it goes to aRejected (when given), in the order of aItems, and an
  // owning list then frees its object. Nothing is raised for it.
  void AddObjects(std::vector<TStringItem> aItems,
                  const std::function<void(const TStringItem &)> &aRejected = {});
  // Removes the item at aIndex, freeing its object when the list owns it.
  void Delete(qsizetype aIndex);
  // Removes every item, freeing the objects when the list owns them.
  void Clear();

  // Sorted lists: True when a key equal to aString (letter case aside) is
  // present, with aIndex its position; otherwise False with aIndex the
  // position where it would go. Unsorted lists search from the start.
  bool Find(const QString &aString, qsizetype &aIndex) const;
  // The position of aString, or -1.
  qsizetype IndexOf(const QString &aString) const;
  // The object filed under aString, or null. A key given exactly as stored
  // is answered by a hash look-up (or, in a short list, a scan), others by
  // the collation search of Find. Allocates nothing.
  TObject *FindObject(QStringView aString) const;

  // Changes the key at aIndex. A sorted list moves that one item to its new
  // place (no sort of the whole list) and applies its duplicate rule against
  // the other items: dupError raises EListError, dupIgnore changes nothing.
  // Returns the item's position afterwards.
  qsizetype SetKey(qsizetype aIndex, const QString &aString);

  // Every string followed by CR LF.
  QString Text() const;

  // Compares two keys as a sorted list does: without regard to letter case,
  // by the collation of the user's locale.
  static int CompareKeys(QStringView a, QStringView b);

private:
  using Item = TStringItem;

  void CheckIndex(qsizetype aIndex) const;
  // Sorted lists: the first position whose key is not below aString.
  qsizetype LowerBound(QStringView aString) const;
  void FreeObject(TObject *aObject) const;
  bool UsesExactIndex() const;
  void RebuildExactIndex();

  std::vector<Item> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = TDuplicates::dupIgnore;
  bool FOwnsObjects = false;
  // Exact key to object, kept for sorted lists without duplicates once they
  // grow past a few items: a look-up in the stored letter case then costs a
  // hash instead of a collation search. Keys equal under collation are
  // unique in such a list, so the hash and the search find the same item.
  QHash<QString, TObject *> FExactIndex;
};

} // namespace rtl
