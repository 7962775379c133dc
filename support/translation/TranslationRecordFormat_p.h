// The bytes of a catalogue record, written down once: sizes and limits, the
// check that says whether the bytes at an offset are a record (and why not),
// and the encoding and decoding of its fields. The entry reader and writer,
// the store's bulk loader and writer and the scanner all use it.
//
// A file is its records one after another; every integer is little-endian:
//
//   IdentBytes  u32                  length of the ident in bytes
//   Ident       IdentBytes bytes     UTF-16LE (an odd last byte is no character)
//   EntrySize   u32                  length of the whole record in bytes
//   then slots up to EntrySize, each:
//     Code      2 bytes              language code, 8-bit characters
//     TextBytes u32
//     Text      TextBytes bytes      UTF-16LE
//     Filler    2 bytes              zero
//
// The last filler byte of a file may be missing: a record may end one byte
// past the end of the file.
#pragma once

#include "TranslationRecords.h"

#include <QString>
#include <QStringView>
#include <QtEndian>

#include <cstring>

namespace trnfmt {

inline constexpr qint64 UInt32Bytes = 4;
inline constexpr qint64 CodeBytes = 2;
// IdentBytes and EntrySize.
inline constexpr qint64 EntryOverhead = 2 * UInt32Bytes;
// Where the ident starts in a record: after IdentBytes.
inline constexpr qint64 IdentStart = UInt32Bytes;
// Code and TextBytes: what comes before a slot's text.
inline constexpr qint64 SlotHeadBytes = CodeBytes + UInt32Bytes;
// Code, TextBytes and the two filler bytes.
inline constexpr qint64 SlotOverhead = SlotHeadBytes + 2;
// The longest record whose length the 32-bit EntrySize can hold.
inline constexpr qint64 MaxRecordBytes = 0xFFFFFFFFll;

// Upper-cases a to z only; every other character stays. Codes are stored
// and compared this way.
constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// --- Fields -------------------------------------------------------------------

inline quint32 DecodeU32(const char *aAt) { return qFromLittleEndian<quint32>(aAt); }
inline void EncodeU32(char *aAt, quint32 aValue) { qToLittleEndian(aValue, aAt); }

// A character of a stored code as the lists key it: upper-cased, 8-bit.
inline char16_t DecodeCodeUnit(char aStored) { return static_cast<uchar>(UpperAscii(aStored)); }

// aBytes div 2 UTF-16LE characters at aAt; an odd last byte is not read.
inline QString DecodeText(const char *aAt, quint32 aBytes) {
  QString text(static_cast<qsizetype>(aBytes / 2), Qt::Uninitialized);
  if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
    qFromLittleEndian<char16_t>(aAt, text.size(), text.data());
  else
    std::memcpy(text.data(), aAt, static_cast<std::size_t>(text.size()) * 2);
  return text;
}

// aText as 2 * size UTF-16LE bytes at aAt.
inline void EncodeText(char *aAt, QStringView aText) {
  if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
    qToLittleEndian<char16_t>(aText.utf16(), aText.size(), aAt);
  else
    std::memcpy(aAt, aText.utf16(), static_cast<std::size_t>(aText.size()) * 2);
}

// --- Sizes ----------------------------------------------------------------------

inline qint64 SlotBytes(qsizetype aTextChars) { return SlotOverhead + 2 * qint64(aTextChars); }

// The length of a record of an ident of aIdentChars characters and aSlots
// slots, slot i with aTextChars(i) characters; past MaxRecordBytes (and no
// longer counted exactly) when EntrySize cannot hold it, which writers refuse.
template <typename TextChars> qint64 RecordBytes(qsizetype aIdentChars, qsizetype aSlots, TextChars &&aTextChars) {
  qint64 size = EntryOverhead + 2 * qint64(aIdentChars);
  for (qsizetype i = 0; i < aSlots && size <= MaxRecordBytes; ++i)
    size += SlotBytes(aTextChars(i));
  return size;
}

// --- Encoding ---------------------------------------------------------------------

// IdentBytes, the ident and EntrySize: EntryOverhead + 2 * size bytes at aAt.
inline void EncodeHead(char *aAt, QStringView aIdent, quint32 aEntrySize) {
  EncodeU32(aAt, static_cast<quint32>(2 * aIdent.size()));
  EncodeText(aAt + UInt32Bytes, aIdent);
  EncodeU32(aAt + UInt32Bytes + 2 * aIdent.size(), aEntrySize);
}

// A slot's code (upper-cased, blank-padded to two characters) and TextBytes:
// SlotHeadBytes at aAt.
inline void EncodeSlotHead(char *aAt, const TLangString &aCode, quint32 aTextBytes) {
  for (int i = 0; i < 2; ++i)
    aAt[i] = UpperAscii(i < aCode.length() ? aCode.at(i) : ' ');
  EncodeU32(aAt + CodeBytes, aTextBytes);
}

// A whole slot, the filler zero: SlotBytes(size) bytes at aAt.
inline void EncodeSlot(char *aAt, const TLangString &aCode, QStringView aText) {
  const qint64 textBytes = 2 * qint64(aText.size());
  EncodeSlotHead(aAt, aCode, static_cast<quint32>(textBytes));
  EncodeText(aAt + SlotHeadBytes, aText);
  aAt[SlotHeadBytes + textBytes] = 0;
  aAt[SlotHeadBytes + textBytes + 1] = 0;
}

// A slot of a stored record written again as a writer leaves it: aCode its
// two code characters as DecodeCodeUnit gives them, aText its aTextBytes
// bytes of UTF-16LE as they stand, the filler zero. SlotOverhead +
// aTextBytes bytes at aAt.
inline void EncodeStoredSlot(char *aAt, const char16_t aCode[2], const char *aText, quint32 aTextBytes) {
  aAt[0] = static_cast<char>(aCode[0]);
  aAt[1] = static_cast<char>(aCode[1]);
  EncodeU32(aAt + CodeBytes, aTextBytes);
  std::memcpy(aAt + SlotHeadBytes, aText, aTextBytes);
  aAt[SlotHeadBytes + aTextBytes] = 0;
  aAt[SlotHeadBytes + aTextBytes + 1] = 0;
}

// --- The check --------------------------------------------------------------------

// Why the bytes at an offset are not a record; NeedMore when the check needs
// bytes beyond those at hand.
enum class RecordFault {
  None,
  NeedMore,
  CutOff,          // fewer than EntryOverhead bytes are left
  IdentPastEnd,    // IdentBytes reaches past the end of the file
  SizeBelowHead,   // EntrySize is less than the head and the ident
  SizePastEnd,     // EntrySize reaches past the end of the file
  TailTooShort,    // the bytes left in the record are too few for a slot
  SlotCutOff,      // a slot's head reaches past the end of the file
  TextPastEnd,     // a slot's text reaches past the end of the file
  SlotPastEntry    // a slot reaches past the end of its record
};

// What the check read, offsets from the record's start.
struct RecordFields {
  quint32 IdentBytes = 0;
  quint32 EntrySize = 0;
  qint64 End = 0;       // None: the record's length (EntrySize)
  qint64 Needed = 0;    // NeedMore: the bytes the check needs at hand
  qint64 FaultAt = 0;   // a slot's fault: the slot's offset
  quint32 TextBytes = 0; // TextPastEnd, SlotPastEntry: the slot's TextBytes
};

// A slot's head at aPosition fits in aLeft bytes.
inline bool SlotHeadFits(qint64 aPosition, qint64 aLeft) { return aPosition <= aLeft - SlotHeadBytes; }
// A slot at aPosition with aTextBytes of text fits in aLeft bytes (its last
// filler byte may be missing).
inline bool SlotFits(qint64 aPosition, quint32 aTextBytes, qint64 aLeft) {
  return qint64(aTextBytes) + SlotOverhead <= aLeft + 1 - aPosition;
}

// Checks the record at aRecord, of a file that holds aLeft bytes from the
// record on, of which aAvailable are at hand. Every length is checked
// against aLeft before anything of that length is needed, so damage never
// asks for more bytes than the file holds. aOnSlot(head, textBytes) is
// called for each sound slot, in order, before the next is checked.
template <typename OnSlot>
RecordFault CheckRecord(const char *aRecord, qint64 aAvailable, qint64 aLeft, RecordFields &aFields, OnSlot &&aOnSlot) {
  const auto needMore = [&aFields](qint64 aNeeded) {
    aFields.Needed = aNeeded;
    return RecordFault::NeedMore;
  };
  if (aLeft < EntryOverhead)
    return RecordFault::CutOff;
  if (aAvailable < UInt32Bytes)
    return needMore(UInt32Bytes);
  aFields.IdentBytes = DecodeU32(aRecord);
  if (aFields.IdentBytes > aLeft - EntryOverhead)
    return RecordFault::IdentPastEnd;
  qint64 position = EntryOverhead + aFields.IdentBytes;
  if (aAvailable < position)
    return needMore(position);
  aFields.EntrySize = DecodeU32(aRecord + UInt32Bytes + aFields.IdentBytes);
  const qint64 end = aFields.EntrySize;
  if (end < position)
    return RecordFault::SizeBelowHead;
  if (end > aLeft + 1)
    return RecordFault::SizePastEnd;
  if (aAvailable < qMin(end, aLeft))
    return needMore(qMin(end, aLeft));
  while (position < end) {
    aFields.FaultAt = position;
    if (end - position < SlotOverhead)
      return RecordFault::TailTooShort;
    if (!SlotHeadFits(position, aLeft))
      return RecordFault::SlotCutOff;
    aFields.TextBytes = DecodeU32(aRecord + position + CodeBytes);
    if (!SlotFits(position, aFields.TextBytes, aLeft))
      return RecordFault::TextPastEnd;
    if (qint64(aFields.TextBytes) + SlotOverhead > end - position)
      return RecordFault::SlotPastEntry;
    aOnSlot(aRecord + position, aFields.TextBytes);
    position += qint64(aFields.TextBytes) + SlotOverhead;
  }
  aFields.End = end;
  return RecordFault::None;
}

} // namespace trnfmt
