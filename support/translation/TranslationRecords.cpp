// Translation records read and written at explicit offsets, the in-memory
// operations of an entry, and the reading of whole files.
#include "TranslationRecords.h"

#include "TranslationMessages_p.h"
#include "TranslationRecordFormat_p.h"
#include "TranslationRecords_p.h"
#include "rtl/CodePage.h"
#include "rtl/ErrorBox.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>

using trnmsg::Message;

namespace {

// --- Field access -----------------------------------------------------------

using trnfmt::EntryOverhead;
using trnfmt::MaxRecordBytes;
using trnfmt::SlotHeadBytes;
using trnfmt::SlotOverhead;
using trnfmt::UInt32Bytes;
using trnfmt::UpperAscii;

// Keeps the stream position of a read or write: restored by Restore() on
// success (where a failure to seek reaches the caller) and, silently, when
// an error unwinds.
class PositionKeeper {
public:
  explicit PositionKeeper(rtl::TStream &aStream) : FStream(aStream), FPosition(aStream.Position()) {}
  ~PositionKeeper() {
    if (!FRestored) {
      try {
        FStream.SetPosition(FPosition);
      } catch (const rtl::Exception &) { // the error that unwinds matters more
      }
    }
  }
  PositionKeeper(const PositionKeeper &) = delete;
  PositionKeeper &operator=(const PositionKeeper &) = delete;
  void Restore() {
    FRestored = true;
    FStream.SetPosition(FPosition);
  }

private:
  rtl::TStream &FStream;
  qint64 FPosition;
  bool FRestored = false;
};

// Reads a text of aByteCount div 2 UTF-16LE characters; an odd last byte is
// not part of any character and is not read.
QString ReadText(rtl::TStream &aStream, quint32 aByteCount) {
  QString text(static_cast<qsizetype>(aByteCount / 2), Qt::Uninitialized);
  aStream.ReadBuffer(text.data(), text.size() * 2);
  if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
    qFromLittleEndian<char16_t>(text.data(), text.size(), text.data());
  return text;
}

void WriteText(rtl::TStream &aStream, const QString &aText) {
  if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
    QString le(aText.size(), Qt::Uninitialized);
    qToLittleEndian<char16_t>(aText.constData(), aText.size(), le.data());
    aStream.WriteBuffer(le.constData(), le.size() * 2);
  } else {
    aStream.WriteBuffer(aText.constData(), aText.size() * 2);
  }
}

// Extends a stream shorter than aLength to exactly aLength (zero bytes).
void ExtendTo(rtl::TStream &aStream, qint64 aLength) {
  if (aStream.Size() < aLength)
    aStream.SetSize(aLength);
}

} // namespace

// The list key of a language code: its 8-bit characters as text, through the
// ANSI code page (ASCII, the only characters in use, maps to itself). Keys of
// two ASCII characters are shared, so that a catalogue holds one copy of
// "DE" rather than one per entry.
QString trnrec::LanguageKey(const TLangString &aLanguage) {
  char bytes[2] = {};
  bool ascii = true;
  for (int i = 0; i < aLanguage.length(); ++i) {
    bytes[i] = aLanguage.at(i);
    ascii = ascii && static_cast<uchar>(bytes[i]) < 0x80;
  }
  if (!ascii)
    return rtl::CodePageToUnicode(QByteArray(bytes, aLanguage.length()), rtl::AnsiCodePage());
  if (aLanguage.length() != 2)
    return QString::fromLatin1(bytes, aLanguage.length());
  static QHash<quint16, QString> shared; // at most 128 * 128 keys
  const quint16 code = static_cast<quint16>(bytes[0] << 7 | bytes[1]);
  auto it = shared.constFind(code);
  if (it == shared.constEnd())
    it = shared.insert(code, QString::fromLatin1(bytes, 2));
  return it.value();
}

namespace {

using trnrec::LanguageKey;

// Calls aUse with the list key of aLanguage as a view, made on the stack for
// ASCII codes: look-ups then allocate nothing.
template <typename Use> auto WithLanguageKey(const TLangString &aLanguage, Use aUse) {
  char16_t chars[2] = {};
  bool ascii = true;
  for (int i = 0; i < aLanguage.length(); ++i) {
    chars[i] = static_cast<uchar>(aLanguage.at(i));
    ascii = ascii && chars[i] < 0x80;
  }
  if (ascii)
    return aUse(QStringView(chars, aLanguage.length()));
  const QString key = LanguageKey(aLanguage);
  return aUse(QStringView(key));
}

[[noreturn]] void RaiseDamaged(const char16_t *aIdent, qint64 aOffset) {
  throw ETranslationFileDamaged(Message(aIdent, {QString::number(aOffset)}));
}

// A translation slot as stored: the code, the text, and the slot's length in
// the file (TextBytes + 8, which for an odd TextBytes is one more than the
// Size() of the translation made from it).
struct StoredSlot {
  TLangString Code;
  QString Text;
  qint64 Bytes = 0;
};

// Reads the slot at aOffset of a stream of aStreamSize bytes. A slot may end
// one byte past the end of the stream (its last filler byte not stored),
// not further. Raises ETranslationFileDamaged, reading nothing big, when
// the slot does not fit.
StoredSlot ReadSlot(rtl::TStream &aStream, qint64 aOffset, qint64 aStreamSize) {
  if (aOffset < 0 || !trnfmt::SlotHeadFits(aOffset, aStreamSize))
    RaiseDamaged(trnmsg::DamagedSlot, aOffset);
  StoredSlot slot;
  aStream.SetPosition(aOffset);
  char head[SlotHeadBytes];
  aStream.ReadBuffer(head, SlotHeadBytes);
  for (int i = 0; i < 2; ++i)
    slot.Code.set(i, UpperAscii(head[i]));
  const quint32 textBytes = trnfmt::DecodeU32(head + trnfmt::CodeBytes);
  if (!trnfmt::SlotFits(aOffset, textBytes, aStreamSize))
    RaiseDamaged(trnmsg::DamagedSlot, aOffset);
  slot.Bytes = qint64(textBytes) + SlotOverhead;
  slot.Text = ReadText(aStream, textBytes);
  return slot;
}

} // namespace

// --- TTranslatedString ------------------------------------------------------

TTranslatedString::TTranslatedString(rtl::TStream &aStream, qint64 aOffset) {
  PositionKeeper keeper(aStream);
  StoredSlot slot = ReadSlot(aStream, aOffset, aStream.Size());
  FLanguage = slot.Code;
  FTranslation = std::move(slot.Text);
  keeper.Restore();
}

TTranslatedString::TTranslatedString(const TLangString &aLanguage, const QString &aTranslation)
    : FTranslation(aTranslation) {
  for (int i = 0; i < 2; ++i)
    FLanguage.set(i, i < aLanguage.length() ? UpperAscii(aLanguage.at(i)) : ' ');
}

quint32 TTranslatedString::Size() const { return static_cast<quint32>(trnfmt::SlotBytes(FTranslation.size())); }

qint64 TTranslatedString::Write(rtl::TStream &aStream, qint64 aOffset) {
  if (trnfmt::SlotBytes(FTranslation.size()) > MaxRecordBytes)
    throw rtl::EWriteError(Message(trnmsg::SlotTooLong, {FTranslation.left(80)}));
  PositionKeeper keeper(aStream);
  const quint32 size = Size();
  ExtendTo(aStream, aOffset + size - 1);
  aStream.SetPosition(aOffset);
  char head[SlotHeadBytes];
  trnfmt::EncodeSlotHead(head, FLanguage, static_cast<quint32>(2 * FTranslation.size()));
  for (int i = 0; i < 2; ++i)
    FLanguage.set(i, head[i]);
  aStream.WriteBuffer(head, SlotHeadBytes);
  WriteText(aStream, FTranslation);
  keeper.Restore();
  return aOffset + size;
}

// --- TTranslationEntry ------------------------------------------------------

TTranslationEntry::TTranslationEntry(rtl::TStream &aStream, qint64 aOffset) { Read(aStream, aOffset); }

TTranslationEntry::TTranslationEntry(rtl::TStream &aStream, const QString &aIdent) {
  // The scan compares idents exactly, unlike the lists.
  qint64 offset = 0;
  while (offset < aStream.Size() && FIdent != aIdent)
    offset = Read(aStream, offset);
  if (FIdent != aIdent) {
    FIdent = aIdent;
    FTranslations.Clear();
  }
}

TTranslationEntry::TTranslationEntry(const QString &aIdent) : FIdent(aIdent) {}

TTranslationEntry::TTranslationEntry(const QString &aIdent, const TLangString &aLanguage, const QString &aTranslation)
    : FIdent(aIdent) {
  FTranslations.AddObject(LanguageKey(aLanguage), new TTranslatedString(aLanguage, aTranslation));
}

TTranslationEntry::~TTranslationEntry() = default;

qint64 TTranslationEntry::Read(rtl::TStream &aStream, qint64 aOffset) {
  return ReadRecord(aStream, aOffset, [this](const QString &aLanguage) {
    rtl::ShowErrorBox(Message(trnmsg::DoubledTranslation, {FIdent, aLanguage}));
  });
}

qint64 TTranslationEntry::ReadRecord(rtl::TStream &aStream, qint64 aOffset,
                                     const std::function<void(const QString &)> &aRepeatedLanguage) {
  PositionKeeper keeper(aStream);
  const qint64 streamSize = aStream.Size();
  if (aOffset < 0 || aOffset > streamSize)
    RaiseDamaged(trnmsg::DamagedEntry, aOffset);

  // The record's bytes are read as far as the check asks for them, and it
  // checks every length against what the stream still holds first, so
  // damage costs no more memory than the stream's own bytes. A record that
  // is cut off or whose EntrySize disagrees with its slots is rejected whole.
  aStream.SetPosition(aOffset);
  QByteArray bytes;
  trnfmt::RecordFields fields;
  std::vector<qint64> slotOffsets;
  trnfmt::RecordFault fault;
  for (;;) {
    slotOffsets.clear();
    fault = trnfmt::CheckRecord(bytes.constData(), bytes.size(), streamSize - aOffset, fields,
                                [&](const char *aSlot, quint32) { slotOffsets.push_back(aSlot - bytes.constData()); });
    if (fault != trnfmt::RecordFault::NeedMore)
      break;
    const qsizetype had = bytes.size();
    bytes.resize(fields.Needed);
    aStream.ReadBuffer(bytes.data() + had, fields.Needed - had);
  }
  switch (fault) {
  case trnfmt::RecordFault::None:
    break;
  case trnfmt::RecordFault::SlotCutOff:
  case trnfmt::RecordFault::TextPastEnd:
    RaiseDamaged(trnmsg::DamagedSlot, aOffset + fields.FaultAt);
  default:
    RaiseDamaged(trnmsg::DamagedEntry, aOffset);
  }

  QString ident = trnfmt::DecodeText(bytes.constData() + UInt32Bytes, fields.IdentBytes);
  // Odd TextBytes: the characters before the odd byte are kept and the next
  // slot starts where the stored length says, so one stray byte loses
  // nothing else.
  std::vector<StoredSlot> storedSlots;
  storedSlots.reserve(slotOffsets.size());
  for (const qint64 at : slotOffsets) {
    const char *head = bytes.constData() + at;
    StoredSlot slot;
    for (int i = 0; i < 2; ++i)
      slot.Code.set(i, UpperAscii(head[i]));
    const quint32 textBytes = trnfmt::DecodeU32(head + trnfmt::CodeBytes);
    slot.Text = trnfmt::DecodeText(head + SlotHeadBytes, textBytes);
    slot.Bytes = qint64(textBytes) + SlotOverhead;
    storedSlots.push_back(std::move(slot));
  }
  const qint64 position = aOffset + fields.End;

  // The first slot of a repeated language stays; each later one is shown.
  std::vector<rtl::TStringItem> translations;
  translations.reserve(storedSlots.size());
  try {
    for (StoredSlot &slot : storedSlots) {
      const QString key = LanguageKey(slot.Code);
      auto *translation = new TTranslatedString();
      translation->FLanguage = slot.Code;
      translation->FTranslation = std::move(slot.Text);
      translations.push_back({key, translation});
    }
  } catch (...) {
    for (const rtl::TStringItem &item : translations)
      delete item.Object;
    throw;
  }
  FIdent = std::move(ident);
  FTranslations.Clear();
  FTranslations.AddObjects(std::move(translations),
                           [&aRepeatedLanguage](const rtl::TStringItem &aRepeated) { aRepeatedLanguage(aRepeated.Key); });
  keeper.Restore();
  return position;
}

quint32 TTranslationEntry::Size() const {
  qint64 size = EntryOverhead + 2 * FIdent.size();
  for (qsizetype i = 0; i < FTranslations.Count(); ++i)
    size += At(i)->Size();
  return static_cast<quint32>(size);
}

qint64 TTranslationEntry::Write(rtl::TStream &aStream, qint64 aOffset) {
  // A record longer than its 32-bit EntrySize can say would be written with
  // wrapped lengths that no reader could follow.
  const qint64 size = trnfmt::RecordBytes(FIdent.size(), FTranslations.Count(),
                                          [this](qsizetype i) { return At(i)->Translation().size(); });
  if (size > MaxRecordBytes)
    throw rtl::EWriteError(Message(trnmsg::EntryTooLong, {FIdent.left(80)}));

  PositionKeeper keeper(aStream);
  ExtendTo(aStream, aOffset + size - 1);
  aStream.SetPosition(aOffset);
  QByteArray head(EntryOverhead + 2 * FIdent.size(), Qt::Uninitialized);
  trnfmt::EncodeHead(head.data(), FIdent, static_cast<quint32>(size));
  aStream.WriteBuffer(head.constData(), head.size());
  qint64 position = aOffset + head.size();
  for (qsizetype i = 0; i < FTranslations.Count(); ++i)
    position = At(i)->Write(aStream, position);
  keeper.Restore();
  return position;
}

TTranslatedString *TTranslationEntry::At(qsizetype aIndex) const {
  return static_cast<TTranslatedString *>(FTranslations.Objects(aIndex));
}

TTranslatedString *TTranslationEntry::Find(const TLangString &aLanguage) const {
  return static_cast<TTranslatedString *>(
      WithLanguageKey(aLanguage, [this](QStringView aKey) { return FTranslations.FindObject(aKey); }));
}

QString TTranslationEntry::GetTranslation(const TLangString &aLanguage) const {
  const TTranslatedString *translation = Find(aLanguage);
  return translation ? translation->Translation() : FIdent;
}

void TTranslationEntry::SetTranslation(const TLangString &aLanguage, const QString &aTranslation) {
  if (TTranslatedString *translation = Find(aLanguage))
    translation->SetTranslation(aTranslation);
  else
    FTranslations.AddObject(LanguageKey(aLanguage), new TTranslatedString(aLanguage, aTranslation));
}

bool TTranslationEntry::HasTranslation(const TLangString &aLanguage) const {
  const TTranslatedString *translation = Find(aLanguage);
  return translation && !trnrec::IsBlank(translation->Translation());
}

QString TTranslationEntry::GetLanguages() const {
  QString languages;
  for (qsizetype i = 0; i < FTranslations.Count(); ++i) {
    if (i > 0)
      languages += QLatin1String("\r\n");
    languages += FTranslations.Strings(i);
  }
  return languages;
}

QString TTranslationEntry::GetTypedTranslation(quint32 aIndex) const {
  if (aIndex >= TranslationsCount())
    return {};
  return FTranslations.Strings(aIndex) + u'=' + At(aIndex)->Translation();
}

void TTranslationEntry::RemoveTranslation(const TLangString &aLanguage) {
  const qsizetype index = FTranslations.IndexOf(LanguageKey(aLanguage));
  if (index >= 0)
    FTranslations.Delete(index);
}

void trnrec::AssignText(QString &aTo, QStringView aText) {
  aTo.resize(aText.size()); // keeps the capacity of an unshared text
  std::copy(aText.begin(), aText.end(), aTo.begin());
}

bool trnrec::IsBlank(QStringView aText) {
  for (const QChar c : aText) {
    if (c.unicode() > 0x20)
      return false;
  }
  return true;
}
