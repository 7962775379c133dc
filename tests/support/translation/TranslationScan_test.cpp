// The record walker: intact files, each kind of damage with its reason and
// the records found again after it, repeated idents and languages (found,
// not shown), odd lengths, and arbitrary bytes fully accounted for.
#include "TranslationScan.h"

#include "TranslationBytes.h"

#include "rtl/ErrorBox.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using trn::Entry;
using trn::U32;

QStringList identsOf(const TTranslationScan &aScan) {
  QStringList idents;
  for (const TScannedRecord &record : aScan.Records)
    idents << record.Entry->Ident();
  return idents;
}

// Every byte of the file is either in a record or in a damaged stretch,
// in order, without overlap (the last record may end one byte past the end).
void expectAccountedFor(const TTranslationScan &aScan, qint64 aSize) {
  std::vector<std::pair<qint64, qint64>> pieces;
  for (const TScannedRecord &record : aScan.Records)
    pieces.emplace_back(record.Offset, record.Bytes);
  for (const TDamagedStretch &damage : aScan.Damaged)
    pieces.emplace_back(damage.Offset, damage.Bytes);
  std::sort(pieces.begin(), pieces.end());
  qint64 offset = 0;
  for (const auto &[start, bytes] : pieces) {
    EXPECT_EQ(start, offset);
    EXPECT_GT(bytes, 0);
    offset = start + bytes;
  }
  EXPECT_TRUE(offset == aSize || (aSize > 0 && offset == aSize + 1)) << offset << " of " << aSize;
}

TEST(TranslationScan, IntactFileAsTheWriterLeavesIt) {
  const QByteArray a = Entry("Alpha", {{"DE", "Eins"}, {"EN", "One"}});
  const QByteArray b = Entry("Beta");
  QByteArray c = Entry("Gamma", {{"EN", "Three"}});
  c.chop(1); // the last filler byte is not stored
  const TTranslationScan scan = ScanTranslationRecords(a + b + c);
  EXPECT_TRUE(scan.IsClean());
  EXPECT_EQ(identsOf(scan), QStringList({"Alpha", "Beta", "Gamma"}));
  ASSERT_EQ(scan.Records.size(), 3u);
  EXPECT_EQ(scan.Records[1].Offset, a.size());
  EXPECT_EQ(scan.Records[2].Offset, a.size() + b.size());
  EXPECT_EQ(scan.Records[0].Entry->GetTypedTranslation(1), "EN=One");
  expectAccountedFor(scan, a.size() + b.size() + c.size());

  EXPECT_TRUE(ScanTranslationRecords({}).IsClean());
  EXPECT_TRUE(ScanTranslationRecords({}).Records.empty());
}

struct DamageCase {
  const char *name;
  QByteArray damaged; // replaces the middle record
  const char *reason; // a part of the reason
};

// A record between two intact ones is damaged; the scan reports it with
// its reason and reads the record after it.
TEST(TranslationScan, DamagedRecordIsReportedAndTheNextOneFound) {
  const QByteArray ident = trn::Utf16("Middle");
  const QByteArray slot = trn::Slot("DE", "Mitte");
  const DamageCase cases[] = {
      {"IdentPastEnd", U32(100000) + ident + U32(8 + 12 + 18) + slot, "ident length 100000 reaches past the end"},
      {"EntrySizeBelowHeader", U32(12) + ident + U32(10) + slot, "entry size 10 is less than its header and ident (20"},
      {"EntrySizePastEnd", U32(12) + ident + U32(900000) + slot, "entry size 900000 reaches past the end"},
      {"SlotPastEntry", U32(12) + ident + U32(8 + 12 + 10) + slot, "translation at offset"},
      {"TextPastEnd", U32(12) + ident + U32(8 + 12 + 18) + "DE" + U32(700000) + trn::Utf16("Mitte") + QByteArray(2, '\0'),
       "text length 700000"},
      {"RemnantTooShort", U32(12) + ident + U32(8 + 12 + 18 + 4) + slot + QByteArray(4, '\0'), "leaves 4 bytes"},
      {"Garbage", QByteArray("\x01\x02\x03", 3), "ident length"},
  };
  const QByteArray before = Entry("Before", {{"EN", "First"}});
  const QByteArray after = Entry("After", {{"EN", "Last"}});
  for (const DamageCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray file = before + c.damaged + after;
    const TTranslationScan scan = ScanTranslationRecords(file);
    EXPECT_EQ(identsOf(scan), QStringList({"Before", "After"}));
    ASSERT_EQ(scan.Damaged.size(), 1u);
    EXPECT_EQ(scan.Damaged[0].Offset, before.size());
    EXPECT_EQ(scan.Damaged[0].Bytes, c.damaged.size());
    EXPECT_TRUE(scan.Damaged[0].Reason.contains(QLatin1String(c.reason))) << scan.Damaged[0].Reason.toStdString();
    EXPECT_EQ(scan.Records[1].Entry->GetTypedTranslation(0), "EN=Last");
    EXPECT_EQ(scan.ProblemCount(), 1);
    expectAccountedFor(scan, file.size());
  }
}

TEST(TranslationScan, DamageWithoutAFollowingRecordReachesTheEnd) {
  const QByteArray first = Entry("First", {{"EN", "One"}});
  const QByteArray second = Entry("Second", {{"EN", "Two"}});
  const QByteArray cut = first + second.left(second.size() - 5);
  TTranslationScan scan = ScanTranslationRecords(cut);
  EXPECT_EQ(identsOf(scan), QStringList({"First"}));
  ASSERT_EQ(scan.Damaged.size(), 1u);
  EXPECT_EQ(scan.Damaged[0].Offset, first.size());
  EXPECT_EQ(scan.Damaged[0].Bytes, second.size() - 5);

  // Zero bytes do not make a record: a zero-filled file is one stretch.
  scan = ScanTranslationRecords(QByteArray(64, '\0'));
  EXPECT_TRUE(scan.Records.empty());
  ASSERT_EQ(scan.Damaged.size(), 1u);
  EXPECT_EQ(scan.Damaged[0].Bytes, 64);
}

TEST(TranslationScan, RepeatedIdentsAndLanguagesAreFoundNotShown) {
  QStringList boxes;
  const rtl::ErrorBoxHook previous = rtl::SetErrorBoxHook([&boxes](const QString &aText) { boxes << aText; });
  const QByteArray start = Entry("Start", {{"DE", "Los"}, {"de", "Nochmal"}, {"EN", "Go"}, {"EN", "Again"}});
  const QByteArray other = Entry("Other");
  const QByteArray again = Entry("START", {{"EN", "Later"}});
  const TTranslationScan scan = ScanTranslationRecords(start + other + again);
  rtl::SetErrorBoxHook(previous);

  EXPECT_TRUE(boxes.isEmpty());
  ASSERT_EQ(scan.Records.size(), 3u);
  EXPECT_EQ(scan.Records[0].RepeatedLanguages, QStringList({"DE", "EN"}));
  EXPECT_EQ(scan.Records[0].Entry->GetTypedTranslation(0), "DE=Los");
  EXPECT_EQ(scan.Records[0].FirstOffset, -1);
  EXPECT_EQ(scan.Records[2].FirstOffset, 0);
  EXPECT_EQ(scan.Records[2].Offset, start.size() + other.size());
  EXPECT_EQ(scan.ProblemCount(), 3);
}

TEST(TranslationScan, OddLengthIsAProblem) {
  // TextBytes 3: one character and a stray byte.
  const QByteArray slot = QByteArray("EN") + U32(3) + QByteArray("A\0B", 3) + QByteArray(2, '\0');
  const QByteArray record = U32(4) + trn::Utf16("Ok") + U32(8 + 4 + slot.size()) + slot;
  const TTranslationScan scan = ScanTranslationRecords(record);
  ASSERT_EQ(scan.Records.size(), 1u);
  EXPECT_TRUE(scan.Records[0].OddLength);
  EXPECT_EQ(scan.Records[0].Entry->GetTypedTranslation(0), "EN=A");
  EXPECT_EQ(scan.ProblemCount(), 1);
}

// Arbitrary bytes, and a real file with random bytes written over parts of
// it: the scan ends, and every byte is accounted for.
TEST(TranslationScan, ArbitraryBytesAreAccountedFor) {
  QRandomGenerator random(20261216);
  QByteArray noise(256 * 1024, Qt::Uninitialized);
  random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
  expectAccountedFor(ScanTranslationRecords(noise), noise.size());

  QByteArray file;
  for (int i = 0; i < 2000; ++i)
    file += Entry(QStringLiteral("Ident%1").arg(i), {{"DE", QStringLiteral("Text %1").arg(i)}, {"EN", "Text"}});
  for (int hit = 0; hit < 20; ++hit) {
    const qsizetype at = random.bounded(file.size() - 16);
    for (int i = 0; i < 16; ++i)
      file[at + i] = static_cast<char>(random.bounded(256));
  }
  const TTranslationScan scan = ScanTranslationRecords(file);
  expectAccountedFor(scan, file.size());
  EXPECT_GT(scan.Records.size(), 1900u); // a hit costs a record or two, not the rest of the file
}

} // namespace
