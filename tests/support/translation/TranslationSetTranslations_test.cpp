// TTranslationFile::SetTranslations, many texts at once, against AddOrSet
// one text after the other; LoadedAsSaved, which spares editors a scan; and
// ReadFromStream, the load of a program that only looks things up.
#include "TranslationFiles.h"

#include "FileBytes.h"
#include "TempDir.h"
#include "TranslationBytes.h"

#include "rtl/ErrorBox.h"
#include "rtl/Stream.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace {

// Records the catalogue keeps as they were read and records it keeps as
// objects (a repeated language, a code beyond ASCII, an odd length), out of
// order, with idents that equal others under a collation.
QByteArray MixedCatalogue() {
  const QByteArray odd =
      trn::U32(6) + trn::Utf16("Odd") + trn::U32(25) + "EN" + trn::U32(3) + QByteArray("a\0b\0\0", 5);
  return trn::Entry("Zero") + trn::Entry("Alpha", {{"DE", "a"}, {"EN", "b"}}) + trn::Entry("beta", {{"de", "lower"}}) +
         trn::Entry("Gamma", {{"EN", "g"}, {"en", "again"}}) +
         trn::Entry(QStringLiteral("Gr\u00f6\u00dfe"), {{"\xc9S", "beyond ASCII"}}) + odd +
         trn::Entry("STRASSE", {{"FR", "f"}}) + trn::Entry("ab", {{"DE", "x"}});
}

using Texts = std::vector<std::pair<QString, QString>>;

// The bytes that a catalogue loaded from aFile saves after aTexts, set in
// one call or one by one.
QByteArray SavedAfter(const QString &aFile, const TLangString &aLanguage, const Texts &aTexts, bool aAtOnce) {
  TTranslationFile catalogue(aFile);
  if (aAtOnce) {
    catalogue.SetTranslations(aLanguage, aTexts);
  } else {
    for (const auto &[ident, text] : aTexts)
      catalogue.AddOrSet(ident, aLanguage, text);
  }
  catalogue.Save();
  return FileBytesOrMissing(aFile);
}

class QuietBoxes {
public:
  QuietBoxes() : FPrevious(rtl::SetErrorBoxHook([](const QString &) {})) {}
  ~QuietBoxes() { rtl::SetErrorBoxHook(FPrevious); }

private:
  rtl::ErrorBoxHook FPrevious;
};

} // namespace

class SetTranslationsInLanguage : public ::testing::TestWithParam<const char *> {};

TEST_P(SetTranslationsInLanguage, GivesWhatAddOrSetGivesTextByText) {
  QuietBoxes quiet;
  TempDir dir;
  const Texts texts = {{"alpha", "A1"},     {"Beta", "B1"},       {"gamma", "G"},          {"zero", "Z"},
                       {"odd", "O"},        {"New2", "n2"},       {"new1", "n1"},          {"a\u0001b", "x"},
                       {"ab", "y"},         {"NEW1", "n1 again"}, {"", "empty ident"},     {"\u00d6lung", "\u00f6"},
                       {"alpha", "A2"},     {"x", ""},            {"Stra\u00dfe", "sharp"}, {"Gr\u00d6SSE", "g"},
                       {"a\u00adb", "soft"}, {"zz\nzz", "line\nbreak"}};
  const TLangString language(QString::fromLatin1(GetParam()));
  for (const QByteArray &start : {MixedCatalogue(), QByteArray()}) {
    WriteFileBytes(dir.file("once.trn"), start);
    WriteFileBytes(dir.file("each.trn"), start);
    const QByteArray once = SavedAfter(dir.file("once.trn"), language, texts, true);
    EXPECT_EQ(once, SavedAfter(dir.file("each.trn"), language, texts, false)) << "from " << start.size() << " bytes";
    EXPECT_GT(once.size(), start.size());
  }
}

// Codes that a record of the file holds as they are, in another letter
// case, one character, and one beyond ASCII.
INSTANTIATE_TEST_SUITE_P(Languages, SetTranslationsInLanguage, ::testing::Values("DE", "EN", "FR", "de", "D", "\xc9S"));

TEST(SetTranslations, ManyRandomIdentsGiveWhatAddOrSetGives) {
  QuietBoxes quiet;
  TempDir dir;
  std::mt19937 random(11);
  const std::u16string letters = u"aAbBcCxyZ0._- \u00e4\u00c4\u00df\u0001\u00ad\u0130\u0131";
  const auto ident = [&] {
    QString text;
    for (int n = 1 + static_cast<int>(random() % 5); n > 0; --n)
      text += QChar(letters[random() % letters.size()]);
    return text;
  };
  {
    TTranslationFile present(dir.file("once.trn"));
    for (int i = 0; i < 1500; ++i)
      present.AddOrSet(ident(), TLangString(i % 2 ? "DE" : "EN"), QStringLiteral("old %1").arg(i));
    present.Save();
  }
  QFile::copy(dir.file("once.trn"), dir.file("each.trn"));
  Texts texts;
  for (int i = 0; i < 4000; ++i)
    texts.emplace_back(ident(), QStringLiteral("new %1").arg(i));
  EXPECT_EQ(SavedAfter(dir.file("once.trn"), TLangString("DE"), texts, true),
            SavedAfter(dir.file("each.trn"), TLangString("DE"), texts, false));
}

TEST(SetTranslations, NothingToSetLeavesTheCatalogueUnchanged) {
  TempDir dir;
  TTranslationFile catalogue(dir.file("t.trn"));
  catalogue.SetTranslations(TLangString("DE"), {});
  EXPECT_FALSE(catalogue.Changed());
  catalogue.SetTranslations(TLangString("DE"), {{"a", "b"}});
  EXPECT_TRUE(catalogue.Changed());
  EXPECT_EQ(catalogue.FindIdent("A"), std::optional<QString>("a"));
  EXPECT_EQ(catalogue.FindIdent("b"), std::nullopt);
}

TEST(LoadedAsSaved, OnlyAFileAsASaveWritesItCountsAsSaved) {
  QuietBoxes quiet;
  TempDir dir;
  const QByteArray alpha = trn::Entry("Alpha", {{"DE", "a"}, {"EN", "b"}});
  const QByteArray beta = trn::Entry("Beta", {{"DE", "c"}});
  const struct {
    const char *What;
    QByteArray Bytes;
    bool Saved;
  } cases[] = {
      {"sorted records", alpha + beta + trn::Entry("Gamma"), true},
      {"the last filler byte left out", (alpha + beta).chopped(1), true},
      {"no records", QByteArray(), true},
      {"records out of order", beta + alpha, false},
      {"a repeated ident", alpha + trn::Entry("ALPHA"), false},
      {"a repeated language", trn::Entry("Alpha", {{"DE", "a"}, {"de", "b"}}), false},
      {"languages out of order", trn::Entry("Alpha", {{"EN", "a"}, {"DE", "b"}}), false},
      {"a code beyond ASCII", trn::Entry("Alpha", {{"\xc9S", "a"}}), false},
      {"an odd length", trn::U32(6) + trn::Utf16("Odd") + trn::U32(25) + "EN" + trn::U32(3) + QByteArray("a\0b\0\0", 5),
       false},
      {"damage after a record", alpha + "\xff\xff\xff\xffgarbage", false},
  };
  for (const auto &c : cases) {
    WriteFileBytes(dir.file("t.trn"), c.Bytes);
    EXPECT_EQ(TTranslationFile(dir.file("t.trn")).LoadedAsSaved(), c.Saved) << c.What;
    rtl::TMemoryStream stream(c.Bytes);
    TTranslationFile read;
    EXPECT_EQ(read.ReadFromStream(stream), c.Saved) << c.What;
    EXPECT_EQ(read.LoadedAsSaved(), c.Saved) << c.What;
  }
  EXPECT_TRUE(TTranslationFile(dir.file("missing.trn")).LoadedAsSaved()) << "a missing file, created empty";
  EXPECT_FALSE(TTranslationFile().LoadedAsSaved()) << "no file";
}

TEST(ReadFromStream, ReadsAsALoadDoesWithoutBoxesOrFile) {
  int boxes = 0;
  const rtl::ErrorBoxHook previous = rtl::SetErrorBoxHook([&boxes](const QString &) { ++boxes; });
  TempDir dir;
  // A repeated language, a repeated ident, then damage: what comes before
  // the damage is read, the first of each repeat kept.
  const QByteArray bytes = trn::Entry("Alpha", {{"DE", "a"}, {"de", "again"}}) + trn::Entry("Beta", {{"EN", "b"}}) +
                           trn::Entry("ALPHA", {{"EN", "later"}}) + "\xff\xff\xff\xffgarbage" +
                           trn::Entry("Gamma", {{"EN", "g"}});
  rtl::TMemoryStream stream(bytes);
  TTranslationFile catalogue(dir.file("attached.trn"));
  EXPECT_FALSE(catalogue.ReadFromStream(stream));
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(catalogue.Count(), 2);
  EXPECT_EQ(catalogue.GetTranslation("alpha", TLangString("DE")), "a");
  EXPECT_EQ(catalogue.GetTranslation("alpha", TLangString("EN")), "Alpha") << "the later Alpha record is not read";
  EXPECT_EQ(catalogue.GetTranslation("Beta", TLangString("EN")), "b");
  EXPECT_FALSE(catalogue.FindIdent("Gamma"));
  // The file attached before is let go: a change cannot be saved to it.
  catalogue.Add("Delta");
  EXPECT_THROW(catalogue.Save(), rtl::Exception);
  EXPECT_EQ(FileBytesOrMissing(dir.file("attached.trn")), QByteArray());
  rtl::SetErrorBoxHook(previous);
}
