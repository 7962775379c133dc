// The compact catalogue store: a loaded file's records in one block, a
// sorted list of 8-byte items and a hash of ASCII idents over them.
#include "TranslationStore_p.h"

#include "CollationKeys_p.h"
#include "CollationSort_p.h"
#include "TranslationMessages_p.h"
#include "TranslationRecordFormat_p.h"
#include "TranslationRecords_p.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using trnfmt::DecodeU32;
using trnfmt::EntryOverhead;
using trnfmt::MaxRecordBytes;
using trnfmt::SlotHeadBytes;
using trnfmt::SlotOverhead;
using trnfmt::UInt32Bytes;
using trnfmt::UpperAscii;

// Zero bytes after the block's content: the last record may lack its final
// filler byte, and reading a record whole must not step past the block.
constexpr qint64 BlockPadding = 2;
// The piece read from a stream at a time: small enough that its records are
// still in the processor's cache when they are checked and hashed.
constexpr qint64 ReadPiece = qint64(256) << 10;
// The most that a load reserves ahead of reading (address space only: memory
// is taken as the file's bytes come in).
constexpr qint64 MaxBlockReservation = qint64(1) << 30;
// How much of a record a look-up fetches ahead: its ident, the heads of its
// slots and their texts, for the records of a typical catalogue.
constexpr qint64 PrefetchBytes = 256;
constexpr qint64 CacheLine = 64;

constexpr quint64 EmptySlot = ~quint64(0);
constexpr int TagShift = 48;
constexpr quint64 RefMask = (quint64(1) << TagShift) - 1;

bool IsPrintableAscii(char16_t c) { return c >= 0x20 && c <= 0x7E; }

// Four UTF-16 units in one 64-bit word: aWord with each unit upper-cased,
// or False when a unit is not printable ASCII (0x20 to 0x7E). Each 16-bit
// lane is worked on at once, with its top bit as the lane's flag.
bool FoldAsciiUnits(quint64 &aWord) {
  constexpr quint64 Ones = 0x0001000100010001ull;
  constexpr quint64 High = Ones * 0x8000;
  const quint64 low15 = aWord & ~High;
  const quint64 belowSpace = ~((low15 | High) - Ones * 0x20) & High;
  const quint64 aboveTilde = (low15 + Ones * (0x8000 - 0x7F)) & High;
  if (((aWord & High) | belowSpace | aboveTilde) != 0)
    return false;
  const quint64 lowerCase = (low15 + Ones * (0x8000 - 'a')) & ~(low15 + Ones * (0x8000 - 'z' - 1)) & High;
  aWord ^= lowerCase >> 10; // 0x8000 >> 10 is 0x20, the case bit
  return true;
}

// A hash of an ident made only of printable ASCII characters, letter case
// folded, never 0; False for any other ident. For these idents, equal under
// the key comparison (collation, letter case aside) means equal after folding.
bool AsciiKeyHash(QStringView aKey, quint64 &aHash) {
  quint64 h = 0x9E3779B97F4A7C15ull ^ static_cast<quint64>(aKey.size());
  const char16_t *p = aKey.utf16();
  const qsizetype n = aKey.size();
  qsizetype i = 0;
  quint64 chunk;
  for (; i + 4 <= n; i += 4) {
    std::memcpy(&chunk, p + i, sizeof chunk);
    if (!FoldAsciiUnits(chunk))
      return false;
    h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  // The last units, padded with a printable character (the length is in
  // the hash already).
  char16_t tail[4] = {u'A', u'A', u'A', u'A'};
  std::copy(p + i, p + n, tail);
  std::memcpy(&chunk, tail, sizeof chunk);
  if (!FoldAsciiUnits(chunk))
    return false;
  h = (h ^ chunk) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  aHash = h != 0 ? h : 1;
  return true;
}

bool AsciiKeysEqual(QStringView a, QStringView b) {
  if (a.size() != b.size())
    return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (UpperAscii(a.utf16()[i]) != UpperAscii(b.utf16()[i]))
      return false;
  }
  return true;
}

// A slot of a record in the block: its code (upper-cased) and text.
struct BlockSlot {
  char16_t Code[2];
  QStringView Text;
  QStringView Key() const { return QStringView(Code, 2); }
};

// Walks the slots of a record of the block, which was checked on loading.
class SlotWalker {
public:
  explicit SlotWalker(const char *aRecord) {
    const quint32 identBytes = DecodeU32(aRecord);
    FAt = aRecord + EntryOverhead + identBytes;
    FEnd = aRecord + DecodeU32(aRecord + UInt32Bytes + identBytes);
  }
  bool Next(BlockSlot &aSlot) {
    if (FAt >= FEnd)
      return false;
    aSlot.Code[0] = trnfmt::DecodeCodeUnit(FAt[0]);
    aSlot.Code[1] = trnfmt::DecodeCodeUnit(FAt[1]);
    const quint32 textBytes = DecodeU32(FAt + trnfmt::CodeBytes);
    aSlot.Text = QStringView(reinterpret_cast<const char16_t *>(FAt + SlotHeadBytes), textBytes / 2);
    FAt += SlotOverhead + textBytes;
    return true;
  }

private:
  const char *FAt;
  const char *FEnd;
};

// Whether the record's layout is sound, given the stream's size (which the
// last record may pass by one byte, its final filler byte not stored).
enum class RecordCheck { Intact, Damaged, NeedMore };

struct RecordShape {
  qint64 End = 0;
  // The record can be used from the block as it is: even lengths, codes of
  // printable ASCII, languages in ascending key order without repeats.
  bool Compact = true;
};

} // namespace

struct TTranslationStore::Owned {
  QString Key;
  std::unique_ptr<TTranslationEntry> Entry;
};

namespace {

// Compares two language keys as the lists do, remembering the last answer:
// the records of a catalogue mostly hold the same languages.
class KeyOrder {
public:
  int Compare(QStringView a, QStringView b) {
    const quint64 pair = quint64(a[0].unicode()) | quint64(a[1].unicode()) << 16 |
                         quint64(b[0].unicode()) << 32 | quint64(b[1].unicode()) << 48;
    if (pair != FLastPair) {
      FLastPair = pair;
      FLast = rtl::TStringList::CompareKeys(a, b);
    }
    return FLast;
  }

private:
  quint64 FLastPair = ~quint64(0);
  int FLast = 0;
};

// Checks the record at aOffset of aData (aAvailable bytes read of a stream of
// aStreamSize bytes) by the record format's check, the one the entry reader
// uses, and whether the block can serve the record as it is.
RecordCheck CheckRecord(const char *aData, qint64 aAvailable, qint64 aStreamSize, qint64 aOffset,
                        KeyOrder &aOrder, RecordShape &aShape) {
  bool compact = Q_BYTE_ORDER == Q_LITTLE_ENDIAN && aOffset % 2 == 0;
  char16_t previous[2] = {};
  bool first = true;
  trnfmt::RecordFields fields;
  const trnfmt::RecordFault fault = trnfmt::CheckRecord(
      aData + aOffset, aAvailable - aOffset, aStreamSize - aOffset, fields, [&](const char *aSlot, quint32 aTextBytes) {
        if (!compact)
          return;
        const char16_t code[2] = {trnfmt::DecodeCodeUnit(aSlot[0]), trnfmt::DecodeCodeUnit(aSlot[1])};
        compact = aTextBytes % 2 == 0 && IsPrintableAscii(code[0]) && IsPrintableAscii(code[1]) &&
                  (first || aOrder.Compare(QStringView(previous, 2), QStringView(code, 2)) < 0);
        previous[0] = code[0];
        previous[1] = code[1];
        first = false;
      });
  if (fault == trnfmt::RecordFault::NeedMore)
    return RecordCheck::NeedMore;
  if (fault != trnfmt::RecordFault::None)
    return RecordCheck::Damaged;
  aShape.End = aOffset + fields.End;
  aShape.Compact = compact && fields.IdentBytes % 2 == 0;
  return RecordCheck::Intact;
}

} // namespace

TTranslationStore::TTranslationStore() = default;

TTranslationStore::~TTranslationStore() { Clear(); }

void TTranslationStore::FreeItem(Ref aRef) {
  if (IsOwned(aRef))
    delete OwnedOf(aRef);
}

void TTranslationStore::Clear() {
  std::vector<Ref> items;
  items.swap(FItems);
  for (const Ref ref : items)
    FreeItem(ref);
  FHash.clear();
  FHashed = 0;
  FOtherKeys = 0;
  FBlock.Clear();
}

QStringView TTranslationStore::KeyOf(Ref aRef) const {
  if (IsOwned(aRef))
    return OwnedOf(aRef)->Key;
  const char *record = RecordOf(aRef);
  return QStringView(reinterpret_cast<const char16_t *>(record + UInt32Bytes), DecodeU32(record) / 2);
}

// --- The hash ---------------------------------------------------------------

qsizetype TTranslationStore::HashSlotOf(Ref aRef) const {
  quint64 hash;
  if (FHash.empty() || !AsciiKeyHash(KeyOf(aRef), hash))
    return -1;
  const quint64 mask = FHash.size() - 1;
  for (quint64 i = hash & mask;; i = (i + 1) & mask) {
    if (FHash[i] == EmptySlot)
      return -1;
    if ((FHash[i] & RefMask) == aRef)
      return static_cast<qsizetype>(i);
  }
}

void TTranslationStore::HashInsert(Ref aRef) {
  quint64 hash;
  if (aRef > RefMask || !AsciiKeyHash(KeyOf(aRef), hash)) {
    ++FOtherKeys;
    return;
  }
  if (20 * (FHashed + 1) > 17 * static_cast<qsizetype>(FHash.size())) { // past a load of 0.85
    ++FHashed;
    HashRebuild(); // takes aRef in with the others: it is in FItems already
    return;
  }
  const quint64 mask = FHash.size() - 1;
  quint64 i = hash & mask;
  while (FHash[i] != EmptySlot)
    i = (i + 1) & mask;
  FHash[i] = (hash >> TagShift) << TagShift | aRef;
  ++FHashed;
}

void TTranslationStore::HashRemove(Ref aRef) {
  const qsizetype at = HashSlotOf(aRef);
  if (at < 0) {
    --FOtherKeys;
    return;
  }
  // Backward-shift deletion keeps every probe sequence unbroken.
  const quint64 mask = FHash.size() - 1;
  quint64 hole = static_cast<quint64>(at);
  for (quint64 i = (hole + 1) & mask; FHash[i] != EmptySlot; i = (i + 1) & mask) {
    quint64 hash;
    AsciiKeyHash(KeyOf(FHash[i] & RefMask), hash);
    const quint64 home = hash & mask;
    // The entry at i may move to the hole when its home does not lie
    // cyclically within (hole, i].
    if (((i - home) & mask) >= ((i - hole) & mask)) {
      FHash[hole] = FHash[i];
      hole = i;
    }
  }
  FHash[hole] = EmptySlot;
  --FHashed;
}

void TTranslationStore::HashReplace(Ref aOld, Ref aNew) {
  const qsizetype at = HashSlotOf(aOld);
  if (at >= 0 && aNew <= RefMask) {
    FHash[static_cast<std::size_t>(at)] = (FHash[static_cast<std::size_t>(at)] & ~RefMask) | aNew;
  } else if (at >= 0) { // an address the tag cannot sit above: found by collation
    HashRemove(aOld);
    ++FOtherKeys;
  }
}

void TTranslationStore::HashRebuild(const std::vector<quint64> *aHashes) {
  std::size_t capacity = 16;
  while (capacity < FItems.size() + FItems.size() / 4 + 2) // a load of 0.8 at most
    capacity *= 2;
  FHash.assign(capacity, EmptySlot);
  FHashed = 0;
  FOtherKeys = 0;
  const quint64 mask = capacity - 1;
  for (std::size_t at = 0; at < FItems.size(); ++at) {
    const Ref ref = FItems[at];
    quint64 hash = aHashes ? (*aHashes)[at] : 0;
    if (ref > RefMask || (aHashes ? hash == 0 : !AsciiKeyHash(KeyOf(ref), hash))) {
      ++FOtherKeys;
      continue;
    }
    quint64 i = hash & mask;
    while (FHash[i] != EmptySlot)
      i = (i + 1) & mask;
    FHash[i] = (hash >> TagShift) << TagShift | ref;
    ++FHashed;
  }
}

// --- Look-ups ---------------------------------------------------------------

bool TTranslationStore::Find(QStringView aIdent, qsizetype &aPos) const {
  const auto it = std::lower_bound(FItems.begin(), FItems.end(), aIdent, [this](Ref aRef, QStringView aKey) {
    return rtl::TStringList::CompareKeys(KeyOf(aRef), aKey) < 0;
  });
  aPos = it - FItems.begin();
  return it != FItems.end() && rtl::TStringList::CompareKeys(KeyOf(*it), aIdent) == 0;
}

TTranslationStore::Handle TTranslationStore::Lookup(QStringView aIdent) const {
  quint64 hash;
  if (!FHash.empty() && AsciiKeyHash(aIdent, hash)) {
    const quint64 mask = FHash.size() - 1;
    const quint64 tag = hash >> TagShift;
    for (quint64 i = hash & mask; FHash[i] != EmptySlot; i = (i + 1) & mask) {
      if ((FHash[i] >> TagShift) != tag)
        continue;
      const Ref ref = FHash[i] & RefMask;
      PrefetchRecord(ref); // the tag matched: almost surely the entry sought
      if (AsciiKeysEqual(KeyOf(ref), aIdent))
        return ref;
    }
    // An ASCII ident can equal, letter case aside, only another ASCII ident
    // or one of the few others (through an expansion such as a sharp s).
    if (FOtherKeys == 0)
      return NoEntry;
  }
  qsizetype pos;
  return Find(aIdent, pos) ? At(pos) : NoEntry;
}

void TTranslationStore::PrefetchRecord(Ref aRef) const {
  if (IsOwned(aRef))
    return;
  const char *record = RecordOf(aRef);
  const char *end = qMin(record + PrefetchBytes, FBlock.Data() + FBlock.Size());
  for (const char *line = record; line < end; line += CacheLine)
    __builtin_prefetch(line);
}

QString TTranslationStore::Ident(Handle aEntry) const {
  return IsOwned(aEntry) ? OwnedOf(aEntry)->Entry->Ident() : KeyOf(aEntry).toString();
}

QString TTranslationStore::Ident(Handle aEntry, const QString &aSame) const {
  if (!IsOwned(aEntry) && KeyOf(aEntry) == aSame)
    return aSame;
  return Ident(aEntry);
}

quint32 TTranslationStore::TranslationsCount(Handle aEntry) const {
  if (IsOwned(aEntry))
    return OwnedOf(aEntry)->Entry->TranslationsCount();
  quint32 count = 0;
  SlotWalker walker(RecordOf(aEntry));
  for (BlockSlot slot; walker.Next(slot);)
    ++count;
  return count;
}

bool TTranslationStore::FindTranslation(Handle aEntry, const TLangString &aLanguage, QStringView &aText) const {
  if (IsOwned(aEntry)) {
    const TTranslatedString *translation = OwnedOf(aEntry)->Entry->Find(aLanguage);
    if (translation)
      aText = translation->Translation();
    return translation != nullptr;
  }
  // The block's codes are two printable ASCII characters: a code of two
  // such characters matches letter case aside, any other by collation.
  const bool ascii = aLanguage.length() == 2 && IsPrintableAscii(static_cast<uchar>(aLanguage.at(0))) &&
                     IsPrintableAscii(static_cast<uchar>(aLanguage.at(1)));
  const char16_t wanted[2] = {trnfmt::DecodeCodeUnit(aLanguage.at(0)),
                              aLanguage.length() > 1 ? trnfmt::DecodeCodeUnit(aLanguage.at(1)) : char16_t(0)};
  const QString otherKey = ascii ? QString() : trnrec::LanguageKey(aLanguage);
  SlotWalker walker(RecordOf(aEntry));
  for (BlockSlot slot; walker.Next(slot);) {
    const bool match = ascii ? slot.Code[0] == wanted[0] && slot.Code[1] == wanted[1]
                             : rtl::TStringList::CompareKeys(slot.Key(), otherKey) == 0;
    if (match) {
      aText = slot.Text;
      return true;
    }
  }
  return false;
}

void TTranslationStore::ForEachTranslation(Handle aEntry,
                                           const std::function<void(QStringView, QStringView)> &aVisit) const {
  if (IsOwned(aEntry)) {
    const TTranslationEntry &entry = *OwnedOf(aEntry)->Entry;
    for (quint32 i = 0; i < entry.TranslationsCount(); ++i)
      aVisit(entry.FTranslations.Strings(i), entry.At(i)->Translation());
    return;
  }
  SlotWalker walker(RecordOf(aEntry));
  for (BlockSlot slot; walker.Next(slot);)
    aVisit(slot.Key(), slot.Text);
}

// --- Editing ----------------------------------------------------------------

TTranslationEntry *TTranslationStore::Materialize(qsizetype aPos) {
  const Ref ref = FItems[static_cast<std::size_t>(aPos)];
  if (IsOwned(ref))
    return OwnedOf(ref)->Entry.get();
  auto owned = std::make_unique<Owned>();
  owned->Key = KeyOf(ref).toString();
  owned->Entry = std::make_unique<TTranslationEntry>(owned->Key);
  std::vector<rtl::TStringItem> translations;
  try {
    SlotWalker walker(RecordOf(ref));
    for (BlockSlot slot; walker.Next(slot);) {
      auto *translation = new TTranslatedString();
      translations.push_back({QString(), translation});
      translation->FLanguage.set(0, static_cast<char>(slot.Code[0]));
      translation->FLanguage.set(1, static_cast<char>(slot.Code[1]));
      translation->FTranslation = slot.Text.toString();
      translations.back().Key = trnrec::LanguageKey(translation->FLanguage);
    }
  } catch (...) {
    for (const rtl::TStringItem &item : translations)
      delete item.Object;
    throw;
  }
  owned->Entry->FTranslations.AddObjects(std::move(translations));
  const Ref newRef = reinterpret_cast<Ref>(owned.release()) | 1;
  HashReplace(ref, newRef);
  FItems[static_cast<std::size_t>(aPos)] = newRef;
  return OwnedOf(newRef)->Entry.get();
}

void TTranslationStore::Insert(qsizetype aPos, const QString &aKey, std::unique_ptr<TTranslationEntry> aEntry) {
  auto owned = std::make_unique<Owned>();
  owned->Key = aKey;
  owned->Entry = std::move(aEntry);
  const Ref ref = reinterpret_cast<Ref>(owned.get()) | 1;
  FItems.insert(FItems.begin() + aPos, ref);
  owned.release();
  HashInsert(ref);
}

qsizetype TTranslationStore::Rename(qsizetype aPos, const QString &aKey) {
  TTranslationEntry *entry = Materialize(aPos);
  const Ref ref = FItems[static_cast<std::size_t>(aPos)];
  HashRemove(ref);
  FItems.erase(FItems.begin() + aPos);
  OwnedOf(ref)->Key = aKey;
  entry->SetIdent(aKey);
  qsizetype target;
  Find(aKey, target);
  FItems.insert(FItems.begin() + target, ref);
  HashInsert(ref);
  return target;
}

void TTranslationStore::Delete(qsizetype aPos) {
  const Ref ref = FItems[static_cast<std::size_t>(aPos)];
  HashRemove(ref);
  FItems.erase(FItems.begin() + aPos);
  FreeItem(ref);
}

qsizetype TTranslationStore::LowerBoundFrom(qsizetype aFrom, QStringView aKey) const {
  const auto below = [&](qsizetype aPos) {
    return rtl::TStringList::CompareKeys(KeyOf(FItems[static_cast<std::size_t>(aPos)]), aKey) < 0;
  };
  const qsizetype count = Count();
  qsizetype low = aFrom; // every position before low is below aKey
  qsizetype step = 1;
  while (low + step - 1 < count && below(low + step - 1)) {
    low += step;
    step *= 2;
  }
  qsizetype high = qMin(low + step - 1, count); // the position high - 1 (when there is one) is not below
  while (low < high) {
    const qsizetype middle = low + (high - low) / 2;
    if (below(middle))
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

void TTranslationStore::SetTranslations(const TLangString &aLanguage,
                                        const std::vector<std::pair<QString, QString>> &aTexts) {
  // Texts go into records of the block, which hold codes of two printable
  // ASCII characters; an entry with another code is an object.
  const bool blockCode = aLanguage.length() == 2 && IsPrintableAscii(static_cast<uchar>(aLanguage.at(0))) &&
                         IsPrintableAscii(static_cast<uchar>(aLanguage.at(1)));
  const char16_t code[2] = {trnfmt::DecodeCodeUnit(aLanguage.at(0)),
                            aLanguage.length() > 1 ? trnfmt::DecodeCodeUnit(aLanguage.at(1)) : char16_t(0)};

  // The entries present, by look-up; their positions from one walk.
  std::vector<std::pair<Ref, std::size_t>> present;
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < aTexts.size(); ++i) {
    const Handle entry = Lookup(aTexts[i].first);
    if (entry == NoEntry)
      added.push_back(i);
    else
      present.emplace_back(entry, i);
  }
  if (!present.empty()) {
    // Items of a file read as it was saved stand in the order of their
    // offsets: then each is found by halving, without a walk over them all.
    std::vector<qsizetype> positions(present.size());
    if (std::is_sorted(FItems.begin(), FItems.end())) {
      for (std::size_t n = 0; n < present.size(); ++n)
        positions[n] = std::lower_bound(FItems.begin(), FItems.end(), present[n].first) - FItems.begin();
    } else {
      QHash<Ref, qsizetype> at;
      at.reserve(static_cast<qsizetype>(present.size()));
      for (const auto &item : present)
        at.insert(item.first, -1);
      for (qsizetype pos = 0; pos < Count(); ++pos) {
        const auto it = at.find(FItems[static_cast<std::size_t>(pos)]);
        if (it != at.end())
          *it = pos;
      }
      for (std::size_t n = 0; n < present.size(); ++n)
        positions[n] = at.value(present[n].first);
    }
    // A record of the block gets a new record at the block's end; an
    // entry that is an object already is edited as one.
    for (std::size_t n = 0; n < present.size(); ++n) {
      const auto &[ref, i] = present[n];
      const qsizetype pos = positions[n];
      const Ref current = FItems[static_cast<std::size_t>(pos)];
      const Ref rewritten = IsOwned(current) || !blockCode ? NoRecord
                                                           : AppendRecord(current, {}, code, aTexts[i].second);
      if (rewritten == NoRecord) {
        Materialize(pos)->SetTranslation(aLanguage, aTexts[i].second);
        continue;
      }
      HashReplace(current, rewritten);
      FItems[static_cast<std::size_t>(pos)] = rewritten;
    }
  }
  if (added.empty())
    return;

  // The idents added in the store's order; of equal ones the first in
  // aTexts comes first.
  std::vector<bool> startsGroup;
  added = SortIdents(TCollationKeys::ForIdents(), aTexts, added, startsGroup);

  // One entry per group, filed under its first ident with the group's last
  // text (each later text replaces the one before): a record of the block,
  // or an object where the block cannot hold it.
  std::vector<Ref> entries; // in the store's order
  std::vector<std::unique_ptr<Owned>> objects;
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (i + 1 < added.size() && !startsGroup[i + 1])
      continue; // not the group's last text
    std::size_t first = i;
    while (!startsGroup[first])
      --first;
    const QString &ident = aTexts[added[first]].first;
    const QString &text = aTexts[added[i]].second;
    const Ref record = blockCode ? AppendRecord(NoRecord, ident, code, text) : NoRecord;
    if (record != NoRecord) {
      entries.push_back(record);
      continue;
    }
    auto owned = std::make_unique<Owned>();
    owned->Key = ident;
    owned->Entry = std::make_unique<TTranslationEntry>(ident, aLanguage, text);
    entries.push_back(reinterpret_cast<Ref>(owned.get()) | 1);
    objects.push_back(std::move(owned));
  }

  // Merged into the items: each new entry's place searched from the last
  // one's. The block no longer grows, so the keys' views stay valid.
  std::vector<Ref> merged;
  merged.reserve(FItems.size() + entries.size());
  qsizetype from = 0;
  for (const Ref entry : entries) {
    const qsizetype at = LowerBoundFrom(from, KeyOf(entry));
    merged.insert(merged.end(), FItems.begin() + from, FItems.begin() + at);
    merged.push_back(entry);
    from = at;
  }
  merged.insert(merged.end(), FItems.begin() + from, FItems.end());
  FItems = std::move(merged);
  for (auto &owned : objects)
    owned.release();
  // One rebuild when the new entries would take the hash past its load
  // (HashInsert would rebuild it with all of them in and go on inserting).
  const bool rebuild =
      20 * (FHashed + static_cast<qsizetype>(entries.size())) > 17 * static_cast<qsizetype>(FHash.size());
  if (rebuild) {
    HashRebuild();
    return;
  }
  for (const Ref entry : entries)
    HashInsert(entry);
}

TTranslationStore::Ref TTranslationStore::AppendRecord(Ref aOld, QStringView aIdent, const char16_t aCode[2],
                                                       QStringView aText) {
  // The new record: the old one's head and slots (none without one) with
  // the slot of aCode replaced, or added in key order. A replaced slot keeps
  // its code, as an entry's translation does.
  char16_t code[2] = {aCode[0], aCode[1]};
  qint64 headBytes = EntryOverhead + 2 * qint64(aIdent.size());
  qint64 splitAt = headBytes, resumeAt = headBytes, oldEnd = headBytes;
  if (aOld != NoRecord) {
    const char *record = RecordOf(aOld);
    headBytes = EntryOverhead + DecodeU32(record);
    oldEnd = DecodeU32(record + headBytes - UInt32Bytes);
    splitAt = resumeAt = oldEnd;
    KeyOrder order;
    qint64 at = headBytes;
    SlotWalker walker(record);
    for (BlockSlot slot; walker.Next(slot);) {
      const qint64 next = at + SlotOverhead + 2 * slot.Text.size();
      const int compared = order.Compare(slot.Key(), QStringView(code, 2));
      if (compared >= 0) {
        splitAt = at;
        resumeAt = compared == 0 ? next : at;
        if (compared == 0) {
          code[0] = slot.Code[0];
          code[1] = slot.Code[1];
        }
        break;
      }
      at = next;
    }
  }
  const qint64 size = splitAt + trnfmt::SlotBytes(aText.size()) + (oldEnd - resumeAt);
  if (size > MaxRecordBytes)
    return NoRecord; // an object, which a save refuses with its message
  // Records start at even offsets, as a Ref of the block needs.
  if (FBlock.Size() % 2 != 0)
    *FBlock.Extend(1) = 0;
  const qint64 offset = FBlock.Size();
  char *to = FBlock.Extend(size);
  if (aOld != NoRecord) {
    const char *record = RecordOf(aOld); // the block may have moved
    std::memcpy(to, record, static_cast<std::size_t>(splitAt));
    trnfmt::EncodeU32(to + headBytes - UInt32Bytes, static_cast<quint32>(size));
  } else {
    trnfmt::EncodeHead(to, aIdent, static_cast<quint32>(size));
  }
  char *slot = to + splitAt;
  slot[0] = static_cast<char>(code[0]);
  slot[1] = static_cast<char>(code[1]);
  trnfmt::EncodeU32(slot + trnfmt::CodeBytes, static_cast<quint32>(2 * aText.size()));
  trnfmt::EncodeText(slot + SlotHeadBytes, aText);
  slot[SlotHeadBytes + 2 * aText.size()] = 0;
  slot[SlotHeadBytes + 2 * aText.size() + 1] = 0;
  if (aOld != NoRecord)
    std::memcpy(slot + trnfmt::SlotBytes(aText.size()), RecordOf(aOld) + resumeAt,
                static_cast<std::size_t>(oldEnd - resumeAt));
  return static_cast<Ref>(offset) << 1;
}

// --- Loading ----------------------------------------------------------------

TTranslationLoadResult TTranslationStore::LoadFromStream(rtl::TStream &aStream) {
  Clear();
  TTranslationLoadResult result;
  const qint64 streamSize = aStream.Size();
  aStream.SetPosition(0);

  // The block grows piece by piece as records prove intact, so a file that
  // claims much and holds little (a sparse one, a damaged length) costs
  // only what was read before the damage showed. Each record is checked,
  // hashed and compared with the one before while its piece is still in
  // the cache.
  qint64 available = 0;
  FBlock.Reserve(qMin(streamSize, MaxBlockReservation) + BlockPadding);
  // Items of the file's records in file order with the hashes of their keys
  // (0: not hashed), and the offsets of those kept as objects (a block
  // record's offset is its Ref).
  std::vector<Ref> fileOrder;
  std::vector<quint64> hashes;
  std::vector<std::pair<Ref, qint64>> ownedOffsets;
  // A file written by a catalogue is sorted already; then the items stand
  // as they were read.
  bool sorted = true;
  bool allCompact = true;
  KeyOrder keyOrder;
  try {
    qint64 offset = 0;
    bool streamEnded = false;
    qint64 knownSize = streamSize;
    while (offset < knownSize) {
      RecordShape shape;
      const RecordCheck check = CheckRecord(FBlock.Data(), available, knownSize, offset, keyOrder, shape);
      if (check == RecordCheck::Damaged) {
        result.DamagedAt = offset;
        break;
      }
      if (check == RecordCheck::NeedMore) {
        if (streamEnded) { // the stream held less than it said
          knownSize = available;
          continue;
        }
        // A long record is read in pieces as long as what it has shown so
        // far, so that it is checked a few times, not once per piece.
        const qint64 want = qMin(qMax(ReadPiece, available - offset), streamSize - available);
        const qint64 read = want > 0 ? aStream.Read(FBlock.Extend(want), want) : 0;
        FBlock.Truncate(available + qMax<qint64>(read, 0));
        if (read <= 0)
          streamEnded = true;
        else
          available += read;
        continue;
      }
      Ref ref;
      if (shape.Compact) {
        ref = static_cast<Ref>(offset) << 1;
      } else {
        allCompact = false;
        // Read as an entry reads itself, from the record's own bytes.
        const qint64 recordEnd = qMin(shape.End, knownSize);
        rtl::TMemoryStream record(QByteArray::fromRawData(FBlock.Data() + offset, recordEnd - offset));
        auto owned = std::make_unique<Owned>();
        owned->Entry = std::make_unique<TTranslationEntry>(QString());
        const QString *ident = &owned->Entry->FIdent;
        owned->Entry->ReadRecord(record, 0, [&](const QString &aLanguage) {
          result.Events.push_back({TTranslationLoadEvent::DoubledLanguage, offset, *ident, aLanguage});
        });
        owned->Key = owned->Entry->Ident();
        ref = reinterpret_cast<Ref>(owned.release()) | 1;
        ownedOffsets.emplace_back(ref, offset);
      }
      fileOrder.push_back(ref);
      const QStringView key = KeyOf(ref);
      if (sorted && fileOrder.size() > 1)
        sorted = rtl::TStringList::CompareKeys(KeyOf(fileOrder[fileOrder.size() - 2]), key) < 0;
      quint64 hash;
      hashes.push_back(AsciiKeyHash(key, hash) ? hash : 0);
      offset = shape.End;
    }
    // Zero bytes after the content, then what was reserved but not filled
    // given back.
    std::memset(FBlock.Extend(BlockPadding), 0, BlockPadding);
    FBlock.ShrinkToFit();
  } catch (...) {
    for (const Ref ref : fileOrder)
      FreeItem(ref);
    FBlock.Clear();
    throw;
  }

  if (sorted) {
    FItems = std::move(fileOrder);
    HashRebuild(&hashes);
    result.AsWritten = allCompact && result.DamagedAt < 0 && result.Events.empty();
    return result; // its events came in file order
  }

  // Sorted by key; of equal keys the first in the file stays.
  hashes = {};
  std::sort(ownedOffsets.begin(), ownedOffsets.end());
  const auto offsetOf = [&](Ref aRef) -> qint64 {
    if (!IsOwned(aRef))
      return static_cast<qint64>(aRef >> 1);
    const auto it = std::lower_bound(ownedOffsets.begin(), ownedOffsets.end(), std::make_pair(aRef, qint64(-1)));
    return it != ownedOffsets.end() && it->first == aRef ? it->second : -1;
  };
  std::vector<Ref> items = std::move(fileOrder);
  std::stable_sort(items.begin(), items.end(), [this](Ref a, Ref b) {
    return rtl::TStringList::CompareKeys(KeyOf(a), KeyOf(b)) < 0;
  });
  FItems.reserve(items.size());
  for (const Ref ref : items) {
    if (!FItems.empty() && rtl::TStringList::CompareKeys(KeyOf(FItems.back()), KeyOf(ref)) == 0) {
      result.Events.push_back({TTranslationLoadEvent::DoubledIdent, offsetOf(ref), KeyOf(ref).toString(), {}});
      FreeItem(ref);
    } else {
      FItems.push_back(ref);
    }
  }
  std::stable_sort(result.Events.begin(), result.Events.end(),
                   [](const TTranslationLoadEvent &a, const TTranslationLoadEvent &b) {
                     return a.Offset != b.Offset ? a.Offset < b.Offset : a.What < b.What;
                   });
  HashRebuild();
  return result;
}

// --- Writing ----------------------------------------------------------------

namespace {

// Collects bytes into pieces of about PieceBytes and writes each to a stream,
// the first aTotal bytes of them only (a catalogue whose last record has
// translations is written without its final filler byte). The piece is small enough to come from
// memory the process already has and to stay in the cache until written.
class PieceWriter {
public:
  static constexpr qsizetype PieceBytes = qsizetype(64) << 10;

  PieceWriter(rtl::TStream &aOut, qint64 aTotal) : FOut(aOut), FLeft(aTotal) {}
  char *Room(qsizetype aCount) {
    if (FUsed + aCount > static_cast<qsizetype>(FPiece.size())) {
      Flush();
      // A small catalogue takes only what it needs; a record longer than a
      // piece takes a piece of its own length.
      if (aCount > static_cast<qsizetype>(FPiece.size()))
        FPiece.resize(static_cast<std::size_t>(qMax<qint64>(aCount, qMin<qint64>(PieceBytes, FLeft + 1))));
    }
    char *at = FPiece.data() + FUsed;
    FUsed += aCount;
    return at;
  }
  void Flush() {
    const qint64 count = qMin<qint64>(FUsed, FLeft);
    if (count > 0)
      FOut.WriteBuffer(FPiece.data(), count);
    FLeft -= count;
    FUsed = 0;
  }

private:
  rtl::TStream &FOut;
  qint64 FLeft;
  std::vector<char> FPiece;
  qsizetype FUsed = 0;
};

} // namespace

// The length of an entry's record, as TTranslationEntry::Write counts it.
qint64 TTranslationStore::RecordBytesOf(const TTranslationEntry &aEntry) {
  return trnfmt::RecordBytes(aEntry.Ident().size(), aEntry.TranslationsCount(),
                             [&aEntry](qsizetype i) { return aEntry.At(i)->Translation().size(); });
}

void TTranslationStore::WriteRecords(rtl::TStream &aOut) const {
  // The sizes first: a record too long for its 32-bit EntrySize stops the
  // save before anything is written.
  qint64 total = 0;
  bool lastHasTranslations = false;
  for (const Ref ref : FItems) {
    qint64 size;
    if (IsOwned(ref)) {
      const TTranslationEntry &entry = *OwnedOf(ref)->Entry;
      size = RecordBytesOf(entry);
      if (size > MaxRecordBytes)
        throw rtl::EWriteError(trnmsg::Message(trnmsg::EntryTooLong, {entry.Ident().left(80)}));
      lastHasTranslations = entry.TranslationsCount() > 0;
    } else {
      const char *record = RecordOf(ref);
      const quint32 identBytes = DecodeU32(record);
      size = DecodeU32(record + UInt32Bytes + identBytes);
      lastHasTranslations = size > EntryOverhead + identBytes;
    }
    total += size;
  }

  PieceWriter out(aOut, lastHasTranslations ? total - 1 : total);
  for (const Ref ref : FItems) {
    if (IsOwned(ref)) {
      // As TTranslationEntry::Write lays it out; codes upper-cased, filler zero.
      const TTranslationEntry &entry = *OwnedOf(ref)->Entry;
      const QString &ident = entry.Ident();
      trnfmt::EncodeHead(out.Room(EntryOverhead + 2 * ident.size()), ident,
                         static_cast<quint32>(RecordBytesOf(entry)));
      for (quint32 i = 0; i < entry.TranslationsCount(); ++i) {
        const TTranslatedString &translation = *entry.At(i);
        const QString &text = translation.Translation();
        trnfmt::EncodeSlot(out.Room(trnfmt::SlotBytes(text.size())), translation.FLanguage, text);
      }
      continue;
    }
    // A record of the block: its bytes, with the codes upper-cased and the
    // filler bytes zero, as the writer leaves them.
    const char *record = RecordOf(ref);
    const quint32 identBytes = DecodeU32(record);
    char *at = out.Room(EntryOverhead + identBytes);
    std::memcpy(at, record, EntryOverhead + identBytes);
    SlotWalker walker(record);
    for (BlockSlot slot; walker.Next(slot);)
      trnfmt::EncodeStoredSlot(out.Room(trnfmt::SlotBytes(slot.Text.size())), slot.Code,
                               reinterpret_cast<const char *>(slot.Text.utf16()),
                               static_cast<quint32>(2 * slot.Text.size()));
  }
  out.Flush();
}
