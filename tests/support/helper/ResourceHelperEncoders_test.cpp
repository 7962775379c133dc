// TResourceHelper's text encoders, random texts, identifiers and cleansing.
#include "ResourceHelper.h"

#include "VectorPathTest.h"
#include "rtl/CodePage.h"

#include <QSet>

#include <gtest/gtest.h>

#include <random>

namespace {

// Row type shared by the tables for HTMLEncode, URLEncode, MakeName and the two cleansing methods.
struct TextCase {
  const char *name;
  QString input;
  QString expected;
};

// Spells non-ASCII text as UTF-8 bytes. Where a letter from a to f follows such a byte, the
// literal is split, as in "\xC3\x9F" "e"; otherwise the hex escape would swallow the letter.
QString u8(const char *utf8) { return QString::fromUtf8(utf8); }

// --- HTMLEncode --------------------------------------------------------------

const TextCase htmlCases[] = {
    {"Operators", "5 > 3 & 2 < 4", "5 &gt; 3 &amp; 2 &lt; 4"},
    {"QuotationMarks", "\"x\"", "&quot;x&quot;"},
    {"ApostropheUntouched", "it's", "it's"},
    {"EntityNotReread", "&lt;", "&amp;lt;"},
    {"NonAsciiAndControlsUntouched", u8("\xC3\xBC\t\x01\xE2\x82\xAC"), u8("\xC3\xBC\t\x01\xE2\x82\xAC")},
    {"OnlySpecials", "\"&<>", "&quot;&amp;&lt;&gt;"},
    {"Empty", "", ""},
};

class HTMLEncodeTest : public ::testing::TestWithParam<TextCase> {};
// Only the four characters " & < > change. An existing entity is not recognised: the ampersand of
// "&lt;" is escaped again and gives "&amp;lt;".
TEST_P(HTMLEncodeTest, Result) { EXPECT_EQ(TResourceHelper::HTMLEncode(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, HTMLEncodeTest, ::testing::ValuesIn(htmlCases),
                         [](const auto &row) { return std::string(row.param.name); });

class HTMLEncodePaths : public VectorPathTest {};
INSTANTIATE_VECTOR_PATH_TEST(HTMLEncodePaths);

TEST_P(HTMLEncodePaths, EqualsReplacingEachSpecialCharacterOnRandomText) {
  // Specials in front of, inside and behind the eight-unit blocks; every
  // other round ASCII alone and longer, across the stretches that are
  // written as bytes where specials are dense.
  const char16_t pieces[] = {u'"', u'&', u'<', u'>', u'a', u' ', u';', 0xFC, 0x20AC, 0xD83D, 0};
  std::mt19937 random(6);
  for (int round = 0; round < 400; ++round) {
    QString text;
    // Even rounds draw from the first seven pieces only, four of which are specials, so more than
    // half of the text needs escaping. Odd rounds use all eleven, with U+0000 and a lone high
    // surrogate among them.
    const bool ascii = round % 2 == 0;
    const int length = static_cast<int>(random() % (ascii ? 700 : 70));
    for (int i = 0; i < length; ++i)
      text.append(QChar(pieces[random() % (ascii ? 7 : std::size(pieces))]));
    // The ampersand must be replaced first. Done last, it would also hit the entities just
    // written: "<" would become "&lt;" and then "&amp;lt;".
    QString expected = text;
    expected.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"));
    ASSERT_EQ(TResourceHelper::HTMLEncode(text), expected) << round;
  }
}

// --- URLEncode ---------------------------------------------------------------

const TextCase urlCases[] = {
    {"FormEncoding", u8("a b&c=\xC3\xBC~"), "a+b%26c%3D%C3%BC%7E"},
    {"KeptMarks", "A-Z_0.9!*'()$", "A-Z_0.9!*'()$"},
    {"CommercialAtKept", "a@b", "a@b"},
    {"ReservedSigns", "/+%?#", "%2F%2B%25%3F%23"},
    {"ControlCharacters", "\x01\x7F", "%01%7F"},
    {"ThreeByteUtf8", u8("\xE2\x82\xAC"), "%E2%82%AC"},
    {"SurrogatePairIsFourBytes", u8("\xF0\x9F\x98\x80"), "%F0%9F%98%80"},
    {"LoneHighSurrogate", QString(QChar(0xD83D)) + "x", "%EF%BF%BDx"},
    {"LoneLowSurrogate", QString(QChar(0xDE00)), "%EF%BF%BD"},
    {"StopsAtNul", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), "ab"},
    {"Empty", "", ""},
};

class URLEncodeTest : public ::testing::TestWithParam<TextCase> {};
// A space becomes "+", and other characters outside the kept set become %XX for each UTF-8 byte,
// in upper-case hex. The euro sign thus gives three groups, "%E2%82%AC". The tilde is escaped too,
// a lone surrogate is encoded as U+FFFD, and the text ends at the first U+0000.
TEST_P(URLEncodeTest, Result) { EXPECT_EQ(TResourceHelper::URLEncode(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, URLEncodeTest, ::testing::ValuesIn(urlCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Random well-formed text from every UTF-8 length class, U+0000 included
// where withNul is set.
QString randomText(std::mt19937 &random, int length, bool withNul) {
  // Holds both sides of each change in UTF-8 length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
  // 0x10000. U+0000 must stay first, because the lower bound of pick leaves it out by its index.
  static const char32_t samples[] = {0, 1, u' ', u'+', u'%', u'&', u'~', u'a', u'Z', u'7', u'@', 0x7F,
                                     0x80, 0xFC, 0x7FF, 0x800, 0x20AC, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
  QString text;
  std::uniform_int_distribution<int> pick(withNul ? 0 : 1, std::size(samples) - 1);
  // Starting at 1 keeps U+0000 out when it is not wanted, and stopping at 0xD7FF stays below the
  // surrogates. A lone surrogate would decode to U+FFFD and break the round trip.
  std::uniform_int_distribution<int> any(1, 0xD7FF);
  // The length counts UTF-16 units, so a surrogate pair added last can make the text one unit
  // longer than asked.
  while (text.size() < length) {
    const char32_t c = random() % 4 == 0 ? static_cast<char32_t>(any(random)) : samples[pick(random)];
    text.append(QStringView(QChar::fromUcs4(c)));
  }
  return text;
}

class URLEncodePaths : public VectorPathTest {};
INSTANTIATE_VECTOR_PATH_TEST(URLEncodePaths);

// Checks the encoder by decoding its output with Qt. Every third round uses its own number as the
// length, up to 498; the others stay below 40 units, apart from a pair at the end.
TEST_P(URLEncodePaths, StandardFormDecoderGivesBackTheTextUpToNul) {
  std::mt19937 random(5);
  for (int round = 0; round < 500; ++round) {
    // Long texts without U+0000 take the vector count.
    const QString text = round % 3 == 0 ? randomText(random, round, false) : randomText(random, round % 40, true);
    QByteArray encoded = TResourceHelper::URLEncode(text).toLatin1();
    // Must come before the percent decoding. A real plus sign travels as %2B, and once decoded it
    // would be turned into a space as well.
    encoded.replace('+', ' ');
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
    // The index is -1 when there is no U+0000, and then the whole text must come back.
    const qsizetype nul = text.indexOf(QChar(0));
    EXPECT_EQ(decoded, nul < 0 ? text : text.left(nul)) << round;
  }
}

// --- EncodeBase64, DecodeBase64 ----------------------------------------------

QByteArray pattern(int size) {
  // Fixed bytes that need no random source. The step of 37 alone would repeat after 256 bytes; the
  // slowly growing i / 7 shifts each later run, so swapped or repeated blocks show up.
  QByteArray bytes(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i * 37 + i / 7);
  return bytes;
}

QString encode(const QByteArray &bytes) {
  return TResourceHelper::EncodeBase64(bytes.constData(), static_cast<quint32>(bytes.size()));
}

TEST(EncodeBase64, Padding) {
  EXPECT_EQ(encode("abc"), "YWJj");
  EXPECT_EQ(encode("ab"), "YWI=");
  EXPECT_EQ(encode("a"), "YQ==");
  EXPECT_EQ(encode(QByteArray()), "");
  // A null pointer is accepted together with a size of zero.
  EXPECT_EQ(TResourceHelper::EncodeBase64(nullptr, 0), "");
}

// The line lengths leave out the CR LF. endsWithBreak tells whether a break also follows the last
// line, which happens when that line is full.
struct LineCase {
  const char *name;
  int size;
  QList<int> lineLengths; // characters of each line; a line ends with CR LF except the last one
  bool endsWithBreak;
};

const LineCase lineCases[] = {
    {"FiftyFourBytes", 54, {72}, false},
    {"FiftyFiveBytesFillALineWithPadding", 55, {76}, true},
    {"FiftySixBytesFillALineWithPadding", 56, {76}, true},
    {"FiftySevenBytesEndWithBreak", 57, {76}, true},
    {"FiftyEightBytes", 58, {76, 4}, false},
    {"HundredFourteenBytesTwoFullLines", 114, {76, 76}, true},
    {"ManyLines", 57 * 40 + 2, QList<int>(40, 76) << 4, false},
};

class EncodeBase64LinesTest : public ::testing::TestWithParam<LineCase> {};
// A line holds 19 groups of four characters, 76 in all, for 57 bytes. 55 bytes already need 19
// groups with padding and so fill the line, while 58 bytes need a twentieth group, which starts a
// second line of four characters.
TEST_P(EncodeBase64LinesTest, BreakRightAfterNineteenthGroup) {
  const LineCase &c = GetParam();
  const QByteArray bytes = pattern(c.size);
  const QString text = encode(bytes);
  // A break at the very end leaves an empty last piece. It is checked and removed, so that the
  // lengths cover real lines only.
  QStringList lines = text.split(QStringLiteral("\r\n"));
  if (c.endsWithBreak) {
    ASSERT_EQ(lines.last(), QString());
    lines.removeLast();
  }
  QList<int> lengths;
  for (const QString &line : lines)
    lengths.append(static_cast<int>(line.size()));
  EXPECT_EQ(lengths, c.lineLengths);
  // Apart from the breaks the text is standard Base64.
  EXPECT_EQ(lines.join(QString()).toLatin1(), bytes.toBase64());
}
INSTANTIATE_TEST_SUITE_P(Table, EncodeBase64LinesTest, ::testing::ValuesIn(lineCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The bytes are the expected result, which may be shorter than the characters suggest, since
// leftover bits are dropped.
struct DecodeCase {
  const char *name;
  QString text;
  QByteArray bytes;
};

const DecodeCase decodeCases[] = {
    {"Group", "YWJj", "abc"},
    {"SpaceSkipped", "YW Jj", "abc"},
    {"LineBreakSkipped", "YW\r\nJj", "abc"},
    {"TwoCharactersOneByte", "YQ", "a"},
    {"ThreeCharactersTwoBytes", "YWI", "ab"},
    {"OneCharacterNothing", "Y", ""},
    {"PaddingEndsNothing", "YQ==YWJj", "a\x06\x16\x26"},
    {"NonAsciiSkipped", u8("Y\xC3\xBCW\xC5\x81Jj"), "abc"}, // ü, and Ł whose low byte is "A"
    {"OnlyJunk", "=\r\n ?", ""},
    {"Empty", "", ""},
};

class DecodeBase64Test : public ::testing::TestWithParam<DecodeCase> {};
// Characters outside the alphabet, "=" included, are skipped and do not end a group. "YQ==YWJj" is
// therefore read as "YQYWJj": YQYW gives 61 06 16, and Jj gives 26 with four bits left over. A
// single character holds only six bits and gives no byte.
TEST_P(DecodeBase64Test, Result) { EXPECT_EQ(TResourceHelper::DecodeBase64(GetParam().text), GetParam().bytes); }
INSTANTIATE_TEST_SUITE_P(Table, DecodeBase64Test, ::testing::ValuesIn(decodeCases),
                         [](const auto &row) { return std::string(row.param.name); });

class Base64Paths : public VectorPathTest {};
INSTANTIATE_VECTOR_PATH_TEST(Base64Paths);

// Checks encoder and decoder together. Comparing with Qt's Base64 as well keeps two matching
// errors, one in each direction, from cancelling out.
TEST_P(Base64Paths, DecodeOfEncodeGivesBackEveryByteString) {
  std::mt19937 random(64);
  // Sizes around the line length and long ones that take the vector paths.
  QList<int> sizes;
  // Every size up to 300 covers all three padding cases at the end of a line and beyond several
  // 57-byte lines.
  for (int size = 0; size <= 300; ++size)
    sizes.append(size);
  for (int round = 0; round < 40; ++round)
    sizes.append(static_cast<int>(random() % 100000));
  for (const int size : sizes) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
      b = static_cast<char>(random());
    const QString text = encode(bytes);
    ASSERT_EQ(QString(text).remove(QStringLiteral("\r\n")), QString::fromLatin1(bytes.toBase64())) << size;
    // The text still holds its line breaks, so the decoder has to step over them.
    ASSERT_EQ(TResourceHelper::DecodeBase64(text), bytes) << size;
  }
}

// 0x0141 and 0xFF41 become "A" when cut to a byte, 0x2B2B becomes "+", and 0x00C1 differs from "A"
// only in its top bit. Code that narrows or masks before it tests the character would take them
// for data.
TEST_P(Base64Paths, DecodeSkipsCharactersOutsideTheAlphabetAnywhere) {
  // Non-ASCII characters whose low byte is an alphabet character, and ASCII
  // junk, strewn into long texts so that the vector path meets them too.
  const QChar junk[] = {QChar(0x0141), QChar(0xFF41), QChar(0x2B2B), QChar(0x00C1), QChar(u'='),
                        QChar(u' '),   QChar(u'\t'),  QChar(u'-'),   QChar(u'.'),   QChar(0)};
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    QByteArray bytes(static_cast<int>(random() % 3000), Qt::Uninitialized);
    for (char &b : bytes)
      b = static_cast<char>(random());
    QString text = encode(bytes);
    // Up to 19 characters are inserted one by one, at positions that include the start and the
    // end. None may change the decoded bytes.
    const int strewn = static_cast<int>(random() % 20);
    for (int i = 0; i < strewn; ++i)
      text.insert(random() % (text.size() + 1), junk[random() % std::size(junk)]);
    ASSERT_EQ(TResourceHelper::DecodeBase64(text), bytes) << round;
  }
}

TEST_P(Base64Paths, EveryCharacterCodeIsDecodedOrSkipped) {
  // Each code unit in front of, inside and behind the vector blocks.
  const QByteArray bytes = pattern(96);
  // 96 bytes give 128 characters and one line break, 130 units in all, so each position tried
  // below lies inside the text.
  const QString text = encode(bytes);
  const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
  // Every code below 0x400 is tried, and later ones in steps of 63. That step is odd, so the
  // sampled codes still run through all low bytes. The counter is wider than 16 bits because a
  // char16_t would wrap after 0xFFFF and the loop would not end.
  for (char32_t code = 0; code <= 0xFFFF; code += code < 0x400 ? 1 : 0x3F) {
    const QChar c(static_cast<char16_t>(code));
    // An inserted alphabet character would count as data and shift all bits behind it, so these
    // codes are left out.
    if (alphabet.contains(c))
      continue;
    for (const int position : {0, 5, 31, 33, 64, 100}) {
      QString strewn = text;
      strewn.insert(position, c);
      ASSERT_EQ(TResourceHelper::DecodeBase64(strewn), bytes) << int(code) << " at " << position;
    }
  }
}

// --- ConvertAnsiToUTF --------------------------------------------------------

struct AnsiCase {
  const char *name;
  QString text;
  QString language;
  QString expected;
};

const AnsiCase ansiCases[] = {
    {"SuperscriptThreeBecomesLWithStroke", u8("\xC2\xB3"), "pl", u8("\xC5\x82")},
    {"SuperscriptOneBecomesAWithOgonek", u8("\xC2\xB9"), "pl", u8("\xC4\x85")},
    {"Romanian", u8("\xC2\xBA"), "RO", u8("\xC5\x9F")},
    {"MixedCaseLanguage", u8("\xC2\xB3"), "Pl", u8("\xC5\x82")},
    {"OtherLanguageGivesAnsiText", u8("\xC2\xB3"), "de", u8("\xC2\xB3")},
    {"LongerTagIsOtherLanguage", u8("\xC2\xB3"), "PL-PL", u8("\xC2\xB3")},
    {"EmptyLanguage", u8("\xC2\xB3"), "", u8("\xC2\xB3")},
    {"MissingCharacterBestFit", u8("\xC5\x82\xC3\xB3"), "de", u8("l\xC3\xB3")},
    {"NoFitIsQuestionMark", u8("\xE4\xB8\xAD"), "pl", "?"},
    {"AsciiUnchanged", "plain", "pl", "plain"},
};

class ConvertAnsiToUTFTest : public ::testing::TestWithParam<AnsiCase> {};
// The text is turned into bytes of the ANSI code page, and for "pl" and "ro", in either case,
// these are read as code page 1250. Superscript three is byte B3 under 1252, and B3 is the l with
// stroke in 1250. Other languages read the bytes back as 1252, where a character without a byte of
// its own has already become its best fit or a question mark.
TEST_P(ConvertAnsiToUTFTest, UnderCodePage1252) {
  const AnsiCase &c = GetParam();
  // The expected texts hold for 1252 only. The setting is global, so a test that changes it must
  // put it back, or every row stops here.
  ASSERT_EQ(rtl::AnsiCodePage(), 1252);
  EXPECT_EQ(TResourceHelper::ConvertAnsiToUTF(c.text, c.language), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Table, ConvertAnsiToUTFTest, ::testing::ValuesIn(ansiCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(ConvertAnsiToUTF, FollowsTheAnsiCodePageSetting) {
  rtl::SetAnsiCodePage(1251); // Cyrillic: byte B3 is U+0456
  // U+0456 is byte B3 under 1251, and "pl" reads that byte as the l with stroke, just as it does
  // for superscript three under 1252.
  EXPECT_EQ(TResourceHelper::ConvertAnsiToUTF(u8("\xD1\x96"), "pl"), u8("\xC5\x82"));
  EXPECT_EQ(TResourceHelper::ConvertAnsiToUTF(u8("\xD1\x96"), "ru"), u8("\xD1\x96"));
  // Restores the value that the table test above demands. The checks before it are EXPECTs, which
  // go on after a failure, so this line is still reached.
  rtl::SetAnsiCodePage(1252);
}

// --- makeRandomString --------------------------------------------------------

TEST(makeRandomString, Lengths) {
  EXPECT_EQ(TResourceHelper::makeRandomString(8, 8).size(), 8);
  EXPECT_EQ(TResourceHelper::makeRandomString(0, 0), QString());
  // A maximum below the minimum is no error; the minimum is then the length.
  EXPECT_EQ(TResourceHelper::makeRandomString(10, 5).size(), 10);
  EXPECT_EQ(TResourceHelper::makeRandomString(255, 255).size(), 255);
  QSet<qsizetype> seen;
  for (int i = 0; i < 500; ++i)
    seen.insert(TResourceHelper::makeRandomString(5, 10).size());
  // With different bounds the upper one is excluded: 5 and 10 give lengths 5 to 9. Equal bounds
  // give exactly that length. 500 calls make it practically certain that each of the five turns
  // up.
  EXPECT_EQ(seen, (QSet<qsizetype>{5, 6, 7, 8, 9}));
}

TEST(makeRandomString, DrawsFromExclamationMarkToClosingBrace) {
  QSet<QChar> seen;
  for (int i = 0; i < 200; ++i) {
    for (const QChar c : TResourceHelper::makeRandomString(50, 50)) {
      ASSERT_GE(c, u'!');
      ASSERT_LE(c, u'}');
      seen.insert(c);
    }
  }
  // The codes run from 33 to 125, both included, which makes 93 characters.
  EXPECT_EQ(seen.size(), 93); // 10 000 draws reach every one of them
}

// --- MakeName ----------------------------------------------------------------

const TextCase makeNameCases[] = {
    {"IdentifierUnchanged", "Total", "Total"},
    {"LeadingDigitGetsUnderscore", "2nd value", "_2nd_value"},
    {"LowerCaseFirstReplaced", "my-name", "_y_name"},
    {"UnicodeLettersAreAnIdentifier", u8("Gr\xC3\xB6\xC3\x9F" "e"), u8("Gr\xC3\xB6\xC3\x9F" "e")},
    {"RepairIsAsciiOnly", u8("Gr\xC3\xB6\xC3\x9F" "e 2"), "Gr__e_2"},
    {"UnderscoreFirstIsAnIdentifier", "_x1", "_x1"},
    {"DotIsNoIdentifierCharacter", "a.b", "__b"},
    {"DigitsOfOtherScriptsCount", u8("x\xD9\xA3"), u8("x\xD9\xA3")},
    // Mathematical italic x, a letter outside the Basic Multilingual Plane:
    // its two surrogate units are no letters.
    {"SupplementaryLetterIsNoIdentifierCharacter", u8("A\xF0\x9D\x91\xA5"), "A__"},
    {"SupplementaryLetterFirstIsReplaced", u8("\xF0\x9D\x91\xA5"), "__"},
    {"SurrogatePairRepairedPerUnit", u8("A \xF0\x9D\x91\xA5"), "A___"},
    {"SingleDigit", "7", "_7"},
};

class MakeNameTest : public ::testing::TestWithParam<TextCase> {};
// A text that is already an identifier stays as it is, even with non-ASCII letters. Otherwise it
// is repaired unit by unit: "my-name" fails because of the hyphen, and then its lower-case first
// letter is replaced too, giving "_y_name". A leading digit is kept behind an added underscore, so
// "7" becomes "_7" and grows by one.
TEST_P(MakeNameTest, Result) { EXPECT_EQ(TResourceHelper::MakeName(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, MakeNameTest, ::testing::ValuesIn(makeNameCases),
                         [](const auto &row) { return std::string(row.param.name); });

// An empty text has nothing to repair, so a random name is made up instead.
TEST(MakeName, EmptyTextGivesRandomIdentifierOfFifteen) {
  QSet<QString> names;
  for (int i = 0; i < 50; ++i) {
    const QString name = TResourceHelper::MakeName(QString());
    ASSERT_EQ(name.size(), 15);
    EXPECT_TRUE(name[0] == u'_' || (name[0] >= u'A' && name[0] <= u'Z')) << qPrintable(name);
    for (const QChar c : name)
      EXPECT_TRUE(c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) << qPrintable(name);
    // The made-up name must itself pass as an identifier, so a second call returns it unchanged.
    EXPECT_EQ(TResourceHelper::MakeName(name), name);
    names.insert(name);
  }
  // Fifteen random characters leave practically no chance of a repeat among 50 names, so a
  // duplicate points to a poor random source.
  EXPECT_EQ(names.size(), 50);
}

// --- CleanseFileName, CleanseString ------------------------------------------

QString allControlCharacters() {
  // Built unit by unit because U+0000 would end a text made from a plain literal.
  QString s;
  for (char16_t c = 0; c < 0x20; ++c)
    s.append(QChar(c));
  return s;
}

const TextCase cleanseFileNameCases[] = {
    {"TabAndLessThanDroppedColonKept", "a\tb<c:d", "abc:d"},
    {"AllThirtySixDropped", allControlCharacters() + "\"<>|", ""},
    {"PathSignsKept", "C:\\dir/*?.txt", "C:\\dir/*?.txt"},
    {"NonAsciiKept", u8("Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x98\x80"), u8("Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x98\x80")},
    {"Empty", "", ""},
};

class CleanseFileNameTest : public ::testing::TestWithParam<TextCase> {};
// The 32 control characters and the four signs " < > | are dropped, not replaced, so "a" and "b"
// around a tab move together. Colon, slashes, "*" and "?" stay, which lets a whole path pass
// through.
TEST_P(CleanseFileNameTest, Result) {
  EXPECT_EQ(TResourceHelper::CleanseFileName(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, CleanseFileNameTest, ::testing::ValuesIn(cleanseFileNameCases),
                         [](const auto &row) { return std::string(row.param.name); });

const TextCase cleanseStringCases[] = {
    {"LettersAndDigitsOnly", u8("ab-12 \xC3\x84\xC3\x96"), "ab12"},
    {"BoundariesOfEachRange", "@AZ[`az{/09:", "AZaz09"},
    {"Empty", "", ""},
};

class CleanseStringTest : public ::testing::TestWithParam<TextCase> {};
// Only ASCII letters and digits remain; umlauts are dropped, not rewritten. The boundary row sets
// the direct neighbours of each range beside its ends, such as "@" before "A" and "[" after "Z",
// to catch a comparison that is off by one.
TEST_P(CleanseStringTest, Result) { EXPECT_EQ(TResourceHelper::CleanseString(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, CleanseStringTest, ::testing::ValuesIn(cleanseStringCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
