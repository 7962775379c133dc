// The compact in-memory form of a catalogue: the records of a loaded file
// kept in one block, entries pointing into it, sorted by ident, with a hash
// of the idents for look-ups; entries made or edited in memory are objects.
#pragma once

#include "TranslationRecords.h"
#include "platform/LargeBuffer.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// What the reader met in a file besides its entries, in file order.
struct TTranslationLoadEvent {
  enum Kind {
    DoubledLanguage, // a later slot of a language that the record already holds
    DoubledIdent     // a record whose ident an earlier record holds (letter case aside)
  };
  Kind What;
  qint64 Offset; // the record's offset in the file
  QString Ident;
  QString Language; // DoubledLanguage only
};

// What LoadFromStream found.
struct TTranslationLoadResult {
  std::vector<TTranslationLoadEvent> Events; // in file order
  qint64 DamagedAt = -1;                      // the offset of the first damaged record, or -1
  // Every record intact and as a save writes it: sorted by ident without
  // repeats, its languages in order without repeats, even lengths. Such a
  // file has nothing for a check to report.
  bool AsWritten = false;
};

class TTranslationStore {
public:
  TTranslationStore();
  ~TTranslationStore();
  TTranslationStore(const TTranslationStore &) = delete;
  TTranslationStore &operator=(const TTranslationStore &) = delete;

  // Replaces the content with the entries of aStream, read from its start in
  // pieces as far as its records are intact. A repeated ident keeps its first
  // entry, a repeated language its first slot; both are reported in the
  // result, not shown. Errors of the stream reach the caller (the store is
  // then empty).
  TTranslationLoadResult LoadFromStream(rtl::TStream &aStream);
  void Clear();

  qsizetype Count() const { return static_cast<qsizetype>(FItems.size()); }

  // An entry of the store, valid until the store changes.
  using Handle = quint64;
  static constexpr Handle NoEntry = ~Handle(0);

  // The entry of aIdent (letter case aside), or NoEntry. Printable ASCII
  // idents are found by hash, hits and misses alike; others by collation.
  Handle Lookup(QStringView aIdent) const;
  // True with aPos the position of aIdent; otherwise False with aPos where it would go.
  bool Find(QStringView aIdent, qsizetype &aPos) const;
  Handle At(qsizetype aPos) const { return FItems[static_cast<std::size_t>(aPos)]; }

  // The key of an entry (its ident as filed).
  QString Key(Handle aEntry) const { return KeyOf(aEntry).toString(); }
  // The ident of an entry.
  QString Ident(Handle aEntry) const;
  // The same; aSame itself, shared rather than copied, when it is that ident.
  QString Ident(Handle aEntry, const QString &aSame) const;
  quint32 TranslationsCount(Handle aEntry) const;
  // True with aText the text filed under aLanguage (letter case aside).
  // aText stays valid until the store changes.
  bool FindTranslation(Handle aEntry, const TLangString &aLanguage, QStringView &aText) const;
  // Calls aVisit with the key and the text of each translation, in key order.
  void ForEachTranslation(Handle aEntry, const std::function<void(QStringView, QStringView)> &aVisit) const;

  // The entry at aPos as an object that may be edited (made from the block on
  // first use); it stays the store's.
  TTranslationEntry *Materialize(qsizetype aPos);
  // Files aEntry under aKey at aPos (a position that Find gave for aKey).
  void Insert(qsizetype aPos, const QString &aKey, std::unique_ptr<TTranslationEntry> aEntry);
  // Changes the key of the entry at aPos to aKey, which no other entry holds,
  // and moves it to its sorted place; also sets the entry's ident. Returns
  // the new position.
  qsizetype Rename(qsizetype aPos, const QString &aKey);
  void Delete(qsizetype aPos);
  // As Find, then Materialize and SetTranslation, or Insert, for each pair
  // in turn (the ident first, the text second), with the same result; in
  // time linear in the entries and the pairs, the idents added sorted by
  // their collation keys. Of several idents added that are equal under the
  // comparison, the first is filed and the texts apply in order.
  void SetTranslations(const TLangString &aLanguage, const std::vector<std::pair<QString, QString>> &aTexts);

  // Writes the records of every entry in order to aOut, in pieces, exactly
  // as TTranslationEntry::Write lays them out back to back from offset 0
  // (the last entry's final filler byte left out when it holds a
  // translation). Raises EWriteError for a record too long for the format,
  // before anything is written, and the stream's errors.
  void WriteRecords(rtl::TStream &aOut) const;

private:
  struct Owned;
  // An item: a record of the block (its offset shifted left by one) or an
  // owned entry (its address with the lowest bit set).
  using Ref = quint64;

  static bool IsOwned(Ref aRef) { return (aRef & 1) != 0; }
  static qint64 RecordBytesOf(const TTranslationEntry &aEntry);
  static Owned *OwnedOf(Ref aRef) { return reinterpret_cast<Owned *>(aRef & ~Ref(1)); }
  const char *RecordOf(Ref aRef) const { return FBlock.Data() + (aRef >> 1); }
  // Starts fetching the first bytes of a block record into the cache, so
  // that its ident, slot heads and texts arrive together, not one by one.
  void PrefetchRecord(Ref aRef) const;
  QStringView KeyOf(Ref aRef) const;
  void FreeItem(Ref aRef);

  // The hash of idents made only of printable ASCII characters, letter case
  // folded; other idents are counted in FOtherKeys and found by collation.
  void HashInsert(Ref aRef);
  void HashRemove(Ref aRef);
  void HashReplace(Ref aOld, Ref aNew);
  // Makes the hash anew from FItems; aHashes, when given, holds each item's
  // key hash as the loader computed it, or 0 for a key that is not hashed.
  void HashRebuild(const std::vector<quint64> *aHashes = nullptr);
  qsizetype HashSlotOf(Ref aRef) const;
  static constexpr Ref NoRecord = ~Ref(0);
  // Appends to the block a record that holds aText under aCode (two
  // printable ASCII characters, upper-cased) and returns its Ref: the
  // record aOld of the block with that translation set, or, when aOld is
  // NoRecord, a record of aIdent with that translation alone. NoRecord when
  // the record would be too long for the format.
  Ref AppendRecord(Ref aOld, QStringView aIdent, const char16_t aCode[2], QStringView aText);
  // The first position from aFrom on whose key is not below aKey, found by
  // steps that double from aFrom and then halving: few comparisons when it
  // is near aFrom.
  qsizetype LowerBoundFrom(qsizetype aFrom, QStringView aKey) const;

  platform::TLargeBuffer FBlock; // the records read, then a few zero bytes
  std::vector<Ref> FItems; // sorted by key, letter case aside, under the user's collation
  // Open addressing: each slot holds a Ref with a 16-bit tag of the hash in
  // its top bits, or all bits set when empty.
  platform::TLargeArray<quint64> FHash;
  qsizetype FHashed = 0;
  qsizetype FOtherKeys = 0;
};
