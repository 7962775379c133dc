// Record walker for checking and mending translation files: the readers of
// TTranslationEntry decide what reads; the layout pass below says why a
// record does not and finds the next one after damage.
#include "TranslationScan.h"

#include "TranslationRecordFormat_p.h"

#include "rtl/CodePage.h"
#include "rtl/ErrorBox.h"

#include <QHash>
#include <QtEndian>
#include <array>

namespace {

using trnfmt::EntryOverhead;
using trnfmt::RecordFault;

quint32 UInt32At(const QByteArray &aBytes, qint64 aOffset) { return trnfmt::DecodeU32(aBytes.constData() + aOffset); }

// The fields of the record at an offset, checked as the readers check them.
struct RecordLayout {
  QString Damage; // why the record does not read; empty when it reads
  qint64 End = 0; // the offset after its last slot
  quint32 IdentBytes = 0;
  std::vector<std::array<char, 2>> Codes;
  bool OddLength = false;
};

// The record format's check, with the reason in words.
RecordLayout LayoutAt(const QByteArray &aBytes, qint64 aOffset) {
  RecordLayout layout;
  const qint64 left = aBytes.size() - aOffset;
  trnfmt::RecordFields fields;
  const RecordFault fault =
      trnfmt::CheckRecord(aBytes.constData() + aOffset, left, left, fields, [&](const char *aSlot, quint32 aTextBytes) {
        layout.Codes.push_back({aSlot[0], aSlot[1]});
        layout.OddLength = layout.OddLength || aTextBytes % 2 != 0;
      });
  layout.IdentBytes = fields.IdentBytes;
  layout.OddLength = layout.OddLength || fields.IdentBytes % 2 != 0;
  const qint64 slotAt = aOffset + fields.FaultAt;
  switch (fault) {
  case RecordFault::None:
  case RecordFault::NeedMore: // all bytes are at hand
    layout.End = aOffset + fields.End;
    break;
  case RecordFault::CutOff:
    layout.Damage = QStringLiteral("the record is cut off: %1 bytes left, a record needs at least 8").arg(left);
    break;
  case RecordFault::IdentPastEnd:
    layout.Damage = QStringLiteral("the ident length %1 reaches past the end of the file").arg(fields.IdentBytes);
    break;
  case RecordFault::SizeBelowHead:
    layout.Damage = QStringLiteral("the entry size %1 is less than its header and ident (%2 bytes)")
                        .arg(fields.EntrySize)
                        .arg(EntryOverhead + fields.IdentBytes);
    break;
  case RecordFault::SizePastEnd:
    layout.Damage = QStringLiteral("the entry size %1 reaches past the end of the file").arg(fields.EntrySize);
    break;
  case RecordFault::TailTooShort:
    layout.Damage = QStringLiteral("the entry size %1 leaves %2 bytes at its end, too few for a translation")
                        .arg(fields.EntrySize)
                        .arg(fields.EntrySize - fields.FaultAt);
    break;
  case RecordFault::SlotCutOff:
    layout.Damage = QStringLiteral("the translation at offset %1 is cut off").arg(slotAt);
    break;
  case RecordFault::TextPastEnd:
    layout.Damage = QStringLiteral("the text length %1 of the translation at offset %2 reaches past the end of the file")
                        .arg(fields.TextBytes)
                        .arg(slotAt);
    break;
  case RecordFault::SlotPastEntry:
    layout.Damage = QStringLiteral("the translation at offset %1 reaches past the end of its entry").arg(slotAt);
    break;
  }
  return layout;
}

bool IsCodeCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' '; }

// A record this library could have written: it reads, its ident is not
// empty and holds no control character, its lengths are even and its
// codes are letters or spaces. Damage seldom looks like that by chance.
bool IsPlausibleRecord(const QByteArray &aBytes, qint64 aOffset, const RecordLayout &aLayout) {
  if (!aLayout.Damage.isEmpty() || aLayout.IdentBytes == 0 || aLayout.OddLength)
    return false;
  for (qint64 i = 0; i < aLayout.IdentBytes; i += 2) {
    if (qFromLittleEndian<quint16>(aBytes.constData() + aOffset + trnfmt::IdentStart + i) < 0x20)
      return false;
  }
  for (const auto &code : aLayout.Codes) {
    if (!IsCodeCharacter(code[0]) || !IsCodeCharacter(code[1]))
      return false;
  }
  return true;
}

// The offset after aDamagedAt where a plausible record starts that is
// followed by the end of the file or by another plausible record; the size
// of the file when there is none.
qint64 NextRecordAfter(const QByteArray &aBytes, qint64 aDamagedAt) {
  const qint64 size = aBytes.size();
  for (qint64 candidate = aDamagedAt + 1; candidate < size; ++candidate) {
    // The ident length comes first; most offsets (zero bytes among them)
    // fail on it at once.
    if (candidate > size - EntryOverhead)
      break;
    const quint32 identBytes = UInt32At(aBytes, candidate);
    if (identBytes == 0 || identBytes % 2 != 0 || identBytes > size - candidate - EntryOverhead)
      continue;
    const RecordLayout layout = LayoutAt(aBytes, candidate);
    if (!IsPlausibleRecord(aBytes, candidate, layout))
      continue;
    if (layout.End >= size)
      return candidate;
    if (IsPlausibleRecord(aBytes, layout.End, LayoutAt(aBytes, layout.End)))
      return candidate;
  }
  return size;
}

// The list key of a stored code, as the entry files it.
QString LanguageKeyOf(const std::array<char, 2> &aCode) {
  QByteArray code(aCode.data(), 2);
  for (char &c : code)
    c = trnfmt::UpperAscii(c);
  return rtl::CodePageToUnicode(code, rtl::AnsiCodePage());
}

QStringList RepeatedLanguagesOf(const RecordLayout &aLayout) {
  QStringList seen, repeated;
  for (const auto &code : aLayout.Codes) {
    const QString key = LanguageKeyOf(code);
    if (seen.contains(key, Qt::CaseInsensitive))
      repeated << key;
    else
      seen << key;
  }
  return repeated;
}

// Swallows the error boxes shown while it lives: the scan reports repeated
// languages itself instead of showing a box for each.
class QuietErrorBoxes {
public:
  QuietErrorBoxes() : FPrevious(rtl::SetErrorBoxHook([](const QString &) {})) {}
  ~QuietErrorBoxes() { rtl::SetErrorBoxHook(std::move(FPrevious)); }
  QuietErrorBoxes(const QuietErrorBoxes &) = delete;
  QuietErrorBoxes &operator=(const QuietErrorBoxes &) = delete;

private:
  rtl::ErrorBoxHook FPrevious;
};

} // namespace

qsizetype TTranslationScan::ProblemCount() const {
  qsizetype count = static_cast<qsizetype>(Damaged.size());
  for (const TScannedRecord &record : Records)
    count += record.RepeatedLanguages.size() + (record.FirstOffset >= 0 ? 1 : 0) + (record.OddLength ? 1 : 0);
  return count;
}

TTranslationScan ScanTranslationRecords(const QByteArray &aBytes) {
  QuietErrorBoxes quiet;
  TTranslationScan scan;
  rtl::TMemoryStream stream(aBytes); // shares aBytes' data, reads only
  // Idents seen so far, compared as the catalogue compares them, each with
  // its first entry, and the offsets of those entries.
  rtl::TStringList idents(rtl::TDuplicates::dupIgnore, false);
  QHash<const rtl::TObject *, qint64> firstOffsets;
  const qint64 size = aBytes.size();
  qint64 offset = 0;
  while (offset < size) {
    const RecordLayout layout = LayoutAt(aBytes, offset);
    QString damage = layout.Damage;
    std::unique_ptr<TTranslationEntry> entry;
    qint64 next = 0;
    if (damage.isEmpty()) {
      try {
        entry = std::make_unique<TTranslationEntry>(QString());
        next = entry->Read(stream, offset);
      } catch (const rtl::Exception &e) {
        damage = e.message();
      }
    }
    if (!damage.isEmpty()) {
      const qint64 resumeAt = NextRecordAfter(aBytes, offset);
      scan.Damaged.push_back({offset, resumeAt - offset, damage});
      offset = resumeAt;
      continue;
    }
    TScannedRecord record;
    record.Offset = offset;
    record.Bytes = next - offset;
    record.RepeatedLanguages = RepeatedLanguagesOf(layout);
    record.OddLength = layout.OddLength;
    qsizetype present;
    if (idents.Find(entry->Ident(), present)) {
      record.FirstOffset = firstOffsets.value(idents.Objects(present));
    } else {
      idents.AddObject(entry->Ident(), entry.get());
      firstOffsets.insert(entry.get(), offset);
    }
    record.Entry = std::move(entry);
    scan.Records.push_back(std::move(record));
    offset = next;
  }
  return scan;
}
