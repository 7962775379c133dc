// A list of strings, each with an optional object: unsorted in the order of
// adding, or sorted by key without regard to letter case under the user's
// locale (QCollator), rejecting, ignoring or accepting duplicate keys, and
// optionally owning (freeing) its objects.
#pragma once

#include "rtl/Exception.h"
#include "rtl/Object.h"

#include <QHash>
#include <QString>
#include <vector>

namespace rtl {

enum class TDuplicates {
  dupIgnore, // adding a present key changes nothing and yields its position
  dupAccept, // the key is added again
  dupError   // adding a present key raises EListError
};

class TStringList {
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
  // The object filed under aString, or null. Answers a key given in its
  // stored letter case with a hash look-up, others with Find.
  TObject *FindObject(const QString &aString) const;

  // Changes the key at aIndex. A sorted list moves that one item to its new
  // place (no sort of the whole list) and applies its duplicate rule against
  // the other items: dupError raises EListError, dupIgnore changes nothing.
  // Returns the item's position afterwards.
  qsizetype SetKey(qsizetype aIndex, const QString &aString);

  // Every string followed by CR LF.
  QString Text() const;

  // Compares two keys as a sorted list does: without regard to letter case,
  // by the collation of the user's locale.
  static int CompareKeys(const QString &a, const QString &b);

private:
  struct Item {
    QString Key;
    TObject *Object = nullptr;
  };

  void CheckIndex(qsizetype aIndex) const;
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
