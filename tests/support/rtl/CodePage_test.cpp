// Code-page conversion: the ANSI setting, exact and best-fit writing, reading.
#include "rtl/CodePage.h"

#include <gtest/gtest.h>

namespace {

// Checks conversion between UTF-16 text and code-page bytes in both directions. A table covers
// writing with best fit, and separate tests cover writing with the default character, reading,
// unknown code pages and the ANSI setting. The conversions get their code page as an argument, so
// only the last test touches the ANSI setting.
struct EncodeCase {
  const char *name;
  QString text;
  int codePage;
  QByteArray bytes;
};

// Literals such as "\xB3" "d" are split because d is a hex digit and would otherwise be read as
// part of the escape. A surrogate pair gives one question mark, not two.
const EncodeCase encodeCases[] = {
    {"Ascii", "Hello, 1-2!", 1252, "Hello, 1-2!"},
    {"LatinOneBytes", QString::fromUtf8("\xC3\xA4\xC2\xB3\xC2\xB9"), 1252, "\xE4\xB3\xB9"},
    {"EuroAndDashIn1252", QString::fromUtf8("\xE2\x82\xAC\xE2\x80\x93"), 1252, "\x80\x96"},
    {"AccentDroppedWhereMissing", QString::fromUtf8("\xC4\x80\xC5\x9B"), 1252, "As"}, // Ā ś
    {"StrokeLetterBestFit", QString::fromUtf8("\xC5\x81\xC3\xB3" "d\xC5\xBA"), 1252, "L\xF3" "dz"}, // Łódź
    {"FullWidthToAscii", QString::fromUtf8("\xEF\xBC\xA1\xEF\xBC\x81"), 1252, "A!"},
    {"NoFitBecomesQuestionMark", QString::fromUtf8("\xE4\xB8\xAD\xCE\xA9"), 1252, "??"}, // 中 Ω
    {"SurrogatePairIsOneCharacter", QString::fromUtf8("\xF0\x9F\x98\x80"), 1252, "?"},
    {"LoneSurrogate", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), 1252, "a?b"},
    {"PolishIn1250", QString::fromUtf8("\xC5\x82\xC4\x85"), 1250, "\xB3\xB9"},
    {"Utf8", QString::fromUtf8("\xC3\xBC\xF0\x9F\x98\x80"), 65001, "\xC3\xBC\xF0\x9F\x98\x80"},
    {"Utf8LoneSurrogate", QString(QChar(0xDC00)), 65001, "\xEF\xBF\xBD"},
    {"Empty", "", 1252, ""},
};

class UnicodeToCodePageTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(UnicodeToCodePageTest, Bytes) {
  const EncodeCase &c = GetParam();
  // With no third argument, a character the code page lacks is written as its best fit, so Ł
  // becomes L in 1252.
  EXPECT_EQ(rtl::UnicodeToCodePage(c.text, c.codePage), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, UnicodeToCodePageTest, ::testing::ValuesIn(encodeCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Asked for the default character, no look-alike stands in for a character
// the code page lacks; what it holds is written as ever.
TEST(UnicodeToCodePage, DefaultCharacterInsteadOfBestFit) {
  // In 1252 only Ł and ź of the first text are missing, so ó keeps its byte F3 and d stays as it
  // is.
  const struct {
    const char *utf8;
    int codePage;
    QByteArray bytes;
  } cases[] = {
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", 1252, "?\xF3" "d?"},      // Łódź
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", 1250, "\xA3\xF3" "d\x9F"}, // all held in 1250
      {"\xEF\xBC\xA1\xE2\x80\x90\xC4\x80", 1252, "???"},          // full-width A, hyphen, Ā
      {"\xE2\x82\xAC", 1252, "\x80"},                               // €
  };
  for (const auto &c : cases)
    EXPECT_EQ(rtl::UnicodeToCodePage(QString::fromUtf8(c.utf8), c.codePage, rtl::TUnmappable::DefaultChar), c.bytes)
        << c.utf8 << " in " << c.codePage;
  // UTF-8 has no missing characters, so the default-character mode changes nothing here: a lone
  // surrogate still becomes U+FFFD, not a question mark.
  EXPECT_EQ(rtl::UnicodeToCodePage(QString(QChar(0xDC00)), 65001, rtl::TUnmappable::DefaultChar), "\xEF\xBF\xBD");
}

TEST(CodePageToUnicode, ReadsEveryByteOf1252And1250) {
  QByteArray all;
  // Starts at 1, so the zero byte is not covered.
  for (int b = 1; b < 256; ++b)
    all.append(static_cast<char>(b));
  for (int codePage : {1252, 1250}) {
    const QString text = rtl::CodePageToUnicode(all, codePage);
    ASSERT_EQ(text.size(), all.size()) << codePage;
    // Every byte reads as one character and writes back as the same byte.
    EXPECT_EQ(rtl::UnicodeToCodePage(text, codePage), all) << codePage;
  }
  // 1252 assigns no character to 0x81. It reads as the control character U+0081, which lets the
  // round trip above work for that byte too.
  EXPECT_EQ(rtl::CodePageToUnicode("\x81\x80", 1252), QString::fromUtf8("\xC2\x81\xE2\x82\xAC"));
  // The same two bytes stand for ³ and ¹ in 1252, as the table above has them.
  EXPECT_EQ(rtl::CodePageToUnicode("\xB3\xB9", 1250), QString::fromUtf8("\xC5\x82\xC4\x85"));
  // 0xFF can't occur in UTF-8; it reads as the replacement character and raises nothing.
  EXPECT_EQ(rtl::CodePageToUnicode("\xFF", 65001), QString(QChar(0xFFFD)));
}

TEST(CodePage, UnknownCodePageRaises) {
  EXPECT_THROW(rtl::UnicodeToCodePage(QStringLiteral("a"), 12345), rtl::EConvertError);
  EXPECT_THROW(rtl::CodePageToUnicode("a", -1), rtl::EConvertError);
}

TEST(CodePage, AnsiCodePageIs1252UnlessSet) {
  EXPECT_EQ(rtl::AnsiCodePage(), 1252);
  rtl::SetAnsiCodePage(1250);
  EXPECT_EQ(rtl::AnsiCodePage(), 1250);
  // The setting outlives this test, so it is put back for whatever runs later in the process. The
  // EXPECT checks above don't return on failure, so this line is still reached.
  rtl::SetAnsiCodePage(1252);
}

} // namespace
