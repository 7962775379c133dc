// Translation records in a stream: the worked example byte for byte, the
// end-of-file rule, normalised codes, repeated languages, damaged and odd
// records, the scan by ident, and the stream position kept throughout.
#include "TranslationFiles.h"

#include "TranslationBytes.h"

#include "rtl/ErrorBox.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using rtl::TMemoryStream;

// Checks how single records are read from and written to a memory stream, byte by byte. A record
// is an ident length, the ident in UTF-16, the size of the whole entry and then slots of a
// two-letter code, a text length, the text and two filler bytes. Read and Write take an offset and
// return the offset of the next record, so calls can be chained, and they put the stream position
// back. Damage raises and leaves the entry untouched, while a repeated language is skipped with an
// error box, which ErrorBoxes collects.
QStringList typedTranslations(const TTranslationEntry &aEntry) {
  QStringList lines;
  for (quint32 i = 0; i < aEntry.TranslationsCount(); ++i)
    lines << aEntry.GetTypedTranslation(i);
  return lines;
}

// Captures the error boxes shown while it lives.
class ErrorBoxes {
public:
  ErrorBoxes() : FPrevious(rtl::SetErrorBoxHook([this](const QString &aText) { texts << aText; })) {}
  // Puts back the hook found at construction, so nested objects must end in reverse order, as
  // scopes do.
  ~ErrorBoxes() { rtl::SetErrorBoxHook(FPrevious); }
  QStringList texts;

private:
  // Declared after texts, so that texts exists before the hook that fills it is installed.
  rtl::ErrorBoxHook FPrevious;
};

TEST(TranslationFormat, WorkedExampleReadsBack) {
  TMemoryStream stream(trn::WorkedExample());
  // An arbitrary position other than the offset read, to show that Read goes by its argument and
  // restores the position afterwards.
  stream.SetPosition(5);
  // The braces matter: with round brackets this line would declare a function.
  TTranslationEntry entry(QString{});
  // 4 + 4 for the ident, 4 for the entry size, then a slot of 2 + 4 + 8 + 2 makes 28. The stream
  // has 27 bytes, as the last filler byte may be absent.
  EXPECT_EQ(entry.Read(stream, 0), 28);
  EXPECT_EQ(stream.Position(), 5);
  EXPECT_EQ(entry.Ident(), "Ok");
  EXPECT_EQ(typedTranslations(entry), QStringList({"EN=Okay"}));
  EXPECT_EQ(entry.Size(), 28u);
}

TEST(TranslationFormat, WorkedExampleIsWrittenByteForByte) {
  TMemoryStream stream;
  TTranslationEntry entry(QStringLiteral("Ok"), TLangString("en"), QStringLiteral("Okay"));
  // The result counts the last filler byte although it is not in the stream, so a following record
  // would start at 28.
  EXPECT_EQ(entry.Write(stream, 0), 28);
  EXPECT_EQ(stream.Bytes(), trn::WorkedExample());
  EXPECT_EQ(stream.Position(), 0);
}

struct ReadCase {
  const char *name;
  QByteArray bytes;
  QString ident;
  QStringList translations;
  // The offset Read returns; it counts the last filler byte even where the bytes leave it out.
  qint64 end;
};

// In SlotsInKeyOrder the lengths and ident take 10 bytes and the slots 16 and 14, so the end is 40
// with 39 bytes present. In OddIdentBytes the ident has 5 bytes: 8 + 5 + 12 = 25, and the slot is
// found because the reader steps over the stray byte.
const ReadCase readCases[] = {
    {"EmptyIdentWithoutTranslations", trn::U32(0) + trn::U32(8), "", {}, 8},
    {"EntryWithoutTranslations", trn::Entry("Ab"), "Ab", {}, 12},
    {"EmptyText", trn::Entry("X", {{"EN", ""}}).chopped(1), "X", {"EN="}, 18},
    {"LowerCaseCodeReadsUpperCase", trn::Entry("X", {{"de", "eins"}}), "X", {"DE=eins"}, 26},
    {"LastFillerByteStored", trn::WorkedExample() + '\0', "Ok", {"EN=Okay"}, 28},
    {"SlotsInKeyOrder", trn::Entry("X", {{"EN", "one"}, {"DE", "eins"}}).chopped(1), "X", {"DE=eins", "EN=one"}, 40},
    // Odd byte counts: the characters before the odd byte are kept, and the
    // next field is read where the stored count says.
    {"OddIdentBytes", trn::U32(5) + trn::Utf16("Ok") + 'z' + trn::U32(8 + 5 + 12) + trn::Slot("EN", "Hi"), "Ok", {"EN=Hi"}, 25},
    {"OddTextBytes",
     trn::U32(2) + trn::Utf16("X") + trn::U32(10 + 13 + 12) + "EN" + trn::U32(5) + trn::Utf16("Hi") + 'z' +
         QByteArray(2, '\0') + trn::Slot("DE", "Ja"),
     "X", {"DE=Ja", "EN=Hi"}, 35},
};

class TranslationRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TranslationRead, ReadsTheRecord) {
  const ReadCase &c = GetParam();
  ErrorBoxes boxes;
  TMemoryStream stream(c.bytes);
  TTranslationEntry entry(stream, 0);
  EXPECT_EQ(entry.Ident(), c.ident);
  EXPECT_EQ(typedTranslations(entry), c.translations);
  // A second read into the filled entry replaces its content: the languages already there are not
  // taken for repeated ones, or a box would show.
  EXPECT_EQ(entry.Read(stream, 0), c.end);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_TRUE(boxes.texts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Records, TranslationRead, ::testing::ValuesIn(readCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Records cut short or contradicting themselves: rejected whole, before
// anything as large as a length field claims is made, without dialogs.
struct DamageCase {
  const char *name;
  QByteArray bytes;
};

// An entry size of 18 leaves 8 bytes for slots while the "Hi" slot needs 12. A rest of 3 is below
// the 8 that an empty slot takes. The last row has 26 bytes and so lacks both filler bytes; being
// short by the very last one alone is allowed.
const DamageCase damageCases[] = {
    {"TooShortForTheLengths", trn::U32(0) + QByteArray(3, '\0')},
    {"IdentPastTheEnd", trn::U32(0xFFFFFFF0u) + trn::U32(8)},
    {"EntrySizeBelowTheIdent", trn::U32(4) + trn::Utf16("Ok") + trn::U32(4)},
    // An EntrySize reaching far past the end would otherwise make the reader
    // invent slots of two spaces, each after the first a dialog.
    {"EntrySizePastTheEnd", trn::U32(4) + trn::Utf16("Ok") + trn::U32(0xFFFFFFFFu) + trn::Slot("EN", "Okay")},
    {"TextPastTheEnd", trn::U32(4) + trn::Utf16("Ok") + trn::U32(28) + "EN" + trn::U32(0x7FFFFFF0u) + "abcdefg"},
    {"SlotCrossesTheEntryEnd", trn::U32(2) + trn::Utf16("X") + trn::U32(10 + 8) + trn::Slot("EN", "Hi")},
    {"RestTooShortForASlot", trn::U32(2) + trn::Utf16("X") + trn::U32(10 + 3) + "abc"},
    {"CutInsideTheText", trn::WorkedExample().left(22)},
    {"CutBeforeTheFirstFiller", trn::WorkedExample().chopped(1)},
};

class TranslationDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(TranslationDamage, IsRejectedAndLeavesTheEntryAsItWas) {
  ErrorBoxes boxes;
  TMemoryStream stream(GetParam().bytes);
  stream.SetPosition(1);
  // Filled beforehand, so that a partial overwrite by the failing read would show.
  TTranslationEntry entry(QStringLiteral("Before"), TLangString("DE"), QStringLiteral("vorher"));
  try {
    entry.Read(stream, 0);
    FAIL() << "damage not found";
  } catch (const ETranslationFileDamaged &e) {
    // The offset names the start of the record, not the place inside it where the contradiction
    // was found.
    EXPECT_EQ(e.message(), "TTranslationEntry.Read-FileFormatDamaged-0(Offset)");
  }
  EXPECT_EQ(entry.Ident(), "Before");
  EXPECT_EQ(typedTranslations(entry), QStringList({"DE=vorher"}));
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_TRUE(boxes.texts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Records, TranslationDamage, ::testing::ValuesIn(damageCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(TranslationFormat, DamagedSlotReadAlone) {
  TMemoryStream stream(QByteArray("EN") + trn::U32(100) + "short");
  EXPECT_THROW(TTranslatedString(stream, 0), ETranslationFileDamaged);
  // A slot read by itself may lack its last filler byte as well.
  TMemoryStream good(trn::Slot("en", "Hi").chopped(1));
  TTranslatedString slot(good, 0);
  EXPECT_EQ(slot.Language(), TLangString("EN"));
  EXPECT_EQ(slot.Translation(), "Hi");
}

TEST(TranslationFormat, RepeatedLanguageKeepsTheFirstAndShowsOneDialog) {
  ErrorBoxes boxes;
  const QByteArray bytes = trn::Entry("Id", {{"DE", "eins"}, {"de", "zwei"}, {"EN", "one"}}) +
                           trn::Entry("Next", {{"EN", "next"}}).chopped(1);
  TMemoryStream stream(bytes);
  TTranslationEntry first(stream, 0);
  EXPECT_EQ(typedTranslations(first), QStringList({"DE=eins", "EN=one"}));
  EXPECT_EQ(boxes.texts, QStringList({"TTranslationEntry.Read-FileFormatDoubledTranslationSkipped-Id(Ident)-DE(Language)"}));
  // Read again just for the offset of the next record, which is 58 and includes the skipped slot.
  // The boxes are compared before this, since the read meets the repeated language once more.
  const qint64 next = first.Read(stream, 0);
  TTranslationEntry second(stream, next);
  EXPECT_EQ(second.Ident(), "Next");
  EXPECT_EQ(typedTranslations(second), QStringList({"EN=next"}));
}

TEST(TranslationFormat, WriterLeavesTheStreamOneByteShortOfTheLastSlot) {
  TMemoryStream stream;
  TTranslationEntry bare(QStringLiteral("Bare"));
  TTranslationEntry full(QStringLiteral("Full"), TLangString("DE"), QStringLiteral("Voll"));
  // An entry without translations at the end: exactly the bytes written.
  qint64 offset = bare.Write(stream, 0);
  // Two lengths of 4 and four characters of 2 bytes; without slots there is no filler to leave
  // out.
  EXPECT_EQ(offset, 16);
  EXPECT_EQ(stream.Size(), 16);
  offset = full.Write(stream, offset);
  EXPECT_EQ(offset, 16 + 32);
  EXPECT_EQ(stream.Bytes(), trn::Entry("Bare") + trn::Entry("Full", {{"DE", "Voll"}}).chopped(1));
  // Rewriting the first record inside a longer stream keeps its length.
  bare.Write(stream, 0);
  // 16 + 32 - 1: the second record stays in place behind the rewritten one.
  EXPECT_EQ(stream.Size(), 47);
}

TEST(TranslationFormat, CodesAreNormalised) {
  // A code is made upper case and padded with spaces to two characters; an empty one becomes two
  // spaces.
  const std::pair<TLangString, QByteArray> cases[] = {
      {TLangString("de"), "DE"}, {TLangString("d"), "D "}, {TLangString(), "  "}, {TLangString("x1"), "X1"}};
  for (const auto &[given, stored] : cases) {
    TTranslatedString translation(given, QStringLiteral("t"));
    EXPECT_EQ(translation.Language(), TLangString(QString::fromLatin1(stored)));
    TMemoryStream stream;
    // 2 for the code, 4 for the length, 2 for "t" and 2 of filler.
    EXPECT_EQ(translation.Write(stream, 0), 10);
    EXPECT_EQ(stream.Bytes().left(2), stored);
  }
}

TEST(TranslationFormat, ScanByIdentComparesExactly) {
  const QByteArray bytes = trn::Entry("Alpha", {{"EN", "a"}}) + trn::Entry("Beta", {{"EN", "b"}}).chopped(1);
  TMemoryStream stream(bytes);
  stream.SetPosition(3);
  // The scan starts at the beginning of the stream, not at position 3, and passes over Alpha to
  // reach Beta.
  TTranslationEntry beta(stream, QStringLiteral("Beta"));
  EXPECT_EQ(typedTranslations(beta), QStringList({"EN=b"}));
  // Letter case counts here, unlike in the catalogue's lookups. Without a match the entry takes
  // the ident asked for and has no translations; nothing is raised, not even for the empty stream
  // below.
  TTranslationEntry other(stream, QStringLiteral("beta"));
  EXPECT_EQ(other.Ident(), "beta");
  EXPECT_EQ(other.TranslationsCount(), 0u);
  EXPECT_EQ(stream.Position(), 3);

  TMemoryStream empty;
  TTranslationEntry none(empty, QStringLiteral("x"));
  EXPECT_EQ(none.Ident(), "x");
  EXPECT_EQ(none.TranslationsCount(), 0u);
}

} // namespace
