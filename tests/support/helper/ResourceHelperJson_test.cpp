// TResourceHelper's JSON builders and their steps.
#include "ResourceHelper.h"
#include "VectorPathTest.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using rtl::TVariant;
using rtl::TVariantList;

// 1 March 2024 12:30:00 as days since 30 December 1899.
const TDateTime march1st2024HalfPastTwelve = 45352.0 + 12.5 / 24.0;

// Judged by Qt's own parser, independent of the builders under test, and by its error code alone:
// the parsed content is not looked at.
bool isValidJson(const QString &text) {
  QJsonParseError error;
  QJsonDocument::fromJson(text.toUtf8(), &error);
  return error.error == QJsonParseError::NoError;
}

TEST(JSONString, WorkedExampleOne) {
  // JSONArray returns plain text. Passed on as a value, it is recognised by its brackets and
  // embedded as it is, so "tags" becomes an array and not a quoted string.
  const QString tags = TResourceHelper::JSONArray({"a", "b"});
  const QString json = TResourceHelper::JSONString(
      {"id", 7, "name", "Ann \"the\" Admin", "active", true, "score", 2.5, "tags", tags});
  EXPECT_EQ(json, R"({"id":7,"name":"Ann \"the\" Admin","active":true,"score":2.5,"tags":["a","b"]})");
  EXPECT_TRUE(isValidJson(json));
}

TEST(JSONArray, WorkedExampleTwo) {
  // The nested object is embedded by its braces in the same way, an unassigned variant becomes
  // null, and the half day plus half an hour in the date gives 12:30.
  const QString json = TResourceHelper::JSONArray({1, -2, 0.125, "a\\b", "line1\nline2", TVariant(),
                                                   TResourceHelper::JSONString({"k", 1}),
                                                   TVariant::Date(march1st2024HalfPastTwelve)});
  EXPECT_EQ(json, R"([1,-2,0.125,"a\\b","line1\nline2",null,{"k":1},"2024-03-01T12:30:00.000Z"])");
  EXPECT_TRUE(isValidJson(json));
}

// An empty list is fine here, unlike in JSONString, which raises an error for it.
TEST(JSONArray, EmptyListGivesEmptyArray) { EXPECT_EQ(TResourceHelper::JSONArray({}), "[]"); }

TEST(JSONString, KeepsPairOrderAndRepeatedNames) {
  // The pairs are written in the order given and are not merged: "b" appears twice, first with 1
  // and then with 3.
  EXPECT_EQ(TResourceHelper::JSONString({"b", 1, "a", 2, "b", 3}), R"({"b":1,"a":2,"b":3})");
  EXPECT_EQ(TResourceHelper::JSONString({"a", ""}), R"({"a":""})");
}

// One row for JSONStringErrorTest: the values that are passed and the exact message expected.
struct ErrorCase {
  const char *name;
  TVariantList values;
  const char *message;
};

const char *const emptyMessage = "Cannot create JSON from empty source array.";
const char *const oddMessage = "Source array for JSON must contain even number of elements.";
const char *const nameMessage = "Source array for JSON must contain value pairs with first of each being a string "
                                "value and a valid JSON variable name.";

// The checks run in a fixed order: empty list, odd count, then names. The single 7 breaks both
// later rules and gets the message about the count. A name must be a string of an accepted kind,
// so an OLE string fails even with valid text. The names ending in line breaks guard against a
// pattern whose end anchor also matches before a final line feed.
const ErrorCase errorCases[] = {
    {"Empty", {}, emptyMessage},
    {"OddCount", {"a", 1, "b"}, oddMessage},
    {"OddCountCheckedBeforeNames", {7}, oddMessage},
    {"NameWithDigitFirst", {"1st", 1}, nameMessage},
    {"NameWithHyphen", {"a-b", 1}, nameMessage},
    {"NameWithSpace", {"a b", 1}, nameMessage},
    {"EmptyName", {"", 1}, nameMessage},
    {"IntegerName", {7, 1}, nameMessage},
    {"OleStringName", {TVariant::OleStr("x"), 1}, nameMessage},
    {"NonAsciiLetterName", {QString::fromUtf8("\xC3\xA4"), 1}, nameMessage},
    {"NameEndingInLineFeed", {"abc\n", 1}, nameMessage},
    {"NameEndingInCrLf", {"abc\r\n", 1}, nameMessage},
    {"LaterNameChecked", {"ok", 1, "not ok", 2}, nameMessage},
};

class JSONStringErrorTest : public ::testing::TestWithParam<ErrorCase> {};
TEST_P(JSONStringErrorTest, RaisesWithFixedMessage) {
  try {
    TResourceHelper::JSONString(GetParam().values);
    // Reached only when JSONString returned. An exception of another type is not caught here and
    // is reported by the framework.
    FAIL() << "no error";
  } catch (const TResourceHelper::EJSONTransformError &e) {
    EXPECT_EQ(e.message(), QString::fromLatin1(GetParam().message));
    EXPECT_EQ(e.className(), "EJSONTransformError");
  }
}
INSTANTIATE_TEST_SUITE_P(Table, JSONStringErrorTest, ::testing::ValuesIn(errorCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A name may begin with a dollar sign, an underscore or a letter, and digits may follow. An ANSI
// string is accepted as a name.
TEST(JSONString, ValidNames) {
  EXPECT_EQ(TResourceHelper::JSONString({"$x", 1, "_x", 2, "x1", 3}), R"({"$x":1,"_x":2,"x1":3})");
  EXPECT_EQ(TResourceHelper::JSONString({TVariant::AnsiString("ansi"), 1}), R"({"ansi":1})");
  EXPECT_TRUE(TResourceHelper::JSON::CheckNames({"a", 1, "b"})); // odd positions are not names
  // Positions 0 and 2 are names. Here position 2 holds the number 2, so the list is refused, while
  // in the line above the odd position 1 may hold a number.
  EXPECT_FALSE(TResourceHelper::JSON::CheckNames({"a", 1, 2, 3}));
}

// One row for ValueToTextTest: a value and the whole text it must become, quotation marks
// included.
struct ValueCase {
  const char *name;
  TVariant value;
  QString text;
};

// Currency counts ten-thousandths, so 15000 is 1.5. Floats keep 15 significant digits, which turns
// 0.1 + 0.2 into 0.3, and what JSON cannot express, such as NaN or a date out of range, becomes
// null. In a negative date the fraction still counts forward from midnight: -1.25 is one day
// before 30 December 1899, at 06:00. Dates are rounded to milliseconds, so 45351.99999999999,
// under a microsecond before midnight, shows the next day.
const ValueCase valueCases[] = {
    {"Empty", TVariant(), "null"},
    {"Null", TVariant::Null(), "null"},
    {"False", false, "false"},
    {"True", true, "true"},
    {"Zero", 0, "0"},
    {"Smallint", TVariant::Integer(rtl::varSmallint, -32768), "-32768"},
    {"ShortInt", TVariant::Integer(rtl::varShortInt, -5), "-5"},
    {"Byte", TVariant::Integer(rtl::varByte, 255), "255"},
    {"Word", TVariant::Integer(rtl::varWord, 65535), "65535"},
    {"LongWord", 4294967295u, "4294967295"},
    {"Int64Minimum", std::numeric_limits<qint64>::min(), "-9223372036854775808"},
    {"UInt64AboveSignedMaximum", std::numeric_limits<quint64>::max(), "18446744073709551615"},
    {"Double", 2.5, "2.5"},
    {"FifteenSignificantDigits", 1.0 / 3.0, "0.333333333333333"},
    {"DoubleRoundedToFifteen", 0.1 + 0.2, "0.3"},
    {"Single", 0.5f, "0.5"},
    {"NegativeZero", -0.0, "-0"},
    {"Currency", TVariant::Currency(15000), "1.5"},
    {"NegativeCurrency", TVariant::Currency(-1), "-0.0001"},
    {"LargeFloatExponent", 1e20, "1E20"},
    {"LargeFloatWithDigits", 1.25e300, "1.25E300"},
    {"SmallFloatExponent", 2.5e-7, "2.5E-7"},
    {"FixedUpToFifteenDigits", 123456789012345.0, "123456789012345"},
    {"NaN", std::nan(""), "null"},
    {"Infinity", std::numeric_limits<double>::infinity(), "null"},
    {"MinusInfinity", -std::numeric_limits<double>::infinity(), "null"},
    {"Date", TVariant::Date(march1st2024HalfPastTwelve), "\"2024-03-01T12:30:00.000Z\""},
    {"DateMilliseconds", TVariant::Date(45352.0 + 0.5 / 86400.0 + 0.0000000001), "\"2024-03-01T00:00:00.500Z\""},
    {"DateZero", TVariant::Date(0.0), "\"1899-12-30T00:00:00.000Z\""},
    {"DateNegativeWithTime", TVariant::Date(-1.25), "\"1899-12-29T06:00:00.000Z\""},
    {"DateFirstDay", TVariant::Date(-693593.0), "\"0001-01-01T00:00:00.000Z\""},
    {"DateLastMillisecond", TVariant::Date(2958465.0 + 86399999.0 / 86400000.0), "\"9999-12-31T23:59:59.999Z\""},
    {"DateRoundsIntoNextDay", TVariant::Date(45351.99999999999), "\"2024-03-01T00:00:00.000Z\""},
    {"DateLeapDay", TVariant::Date(45351.0), "\"2024-02-29T00:00:00.000Z\""},
    {"DateOutOfRange", TVariant::Date(3e6), "null"},
    {"DateNaN", TVariant::Date(std::nan("")), "null"},
    {"TabAndCarriageReturn", "a\tb\rc", R"("a\tb\rc")"},
    {"SlashStays", "a/b", R"("a/b")"},
    {"BackspaceAndFormFeed", "\b\f", R"("\b\f")"},
    {"OtherControlCharacters", QStringLiteral("\x01") + QChar(0) + QStringLiteral("\x1f"), R"("\u0001\u0000\u001f")"},
    {"NonAsciiUnchanged", QString::fromUtf8("\xC3\xBC\xE2\x80\xA8"), QString::fromUtf8("\"\xC3\xBC\xE2\x80\xA8\"")},
    {"EmbeddedEmptyArray", "[]", "[]"},
    {"EmbeddedBracketedText", "[note]", "[note]"},
    {"SingleBracketQuoted", "[", R"("[")"},
    {"EmbeddedObject", R"({"k":1})", R"({"k":1})"},
    {"ObjectWithTrailingSpaceQuoted", R"({"k":1} )", R"("{\"k\":1} ")"},
    {"MismatchedBracketsQuoted", "[}", R"("[}")"},
    {"AnsiStringReadInAnsiCodePage", TVariant::AnsiString("\xE4"), QString::fromUtf8("\"\xC3\xA4\"")},
    {"OleStringNotSupported", TVariant::OleStr("x"), R"("not supported")"},
    {"DispatchNotSupported", TVariant::OfType(rtl::varDispatch), R"("not supported")"},
    {"ArrayNotSupported", TVariant::OfType(rtl::varArray | rtl::varInteger), R"("not supported")"},
    {"ByRefNotSupported", TVariant::OfType(rtl::varByRef | rtl::varUString), R"("not supported")"},
};

class ValueToTextTest : public ::testing::TestWithParam<ValueCase> {};
TEST_P(ValueToTextTest, Text) {
  const ValueCase &c = GetParam();
  // A string is embedded raw when its first and last characters are a matching pair of brackets or
  // braces, whatever stands between them, as "[note]" shows. A single "[", the mixed "[}" and an
  // object followed by a space do not qualify and are escaped and quoted.
  EXPECT_EQ(TResourceHelper::JSON::ValueToText(c.value), c.text);
}
INSTANTIATE_TEST_SUITE_P(Table, ValueToTextTest, ::testing::ValuesIn(valueCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(JSON, EscapeAndQuoteText) {
  // EscapeText adds no quotation marks around the text and QuoteText escapes nothing inside it. A
  // JSON string therefore takes both, the escape first; the other way round the outer marks would
  // be escaped too.
  EXPECT_EQ(TResourceHelper::JSON::EscapeText("say \"hi\"\\"), R"(say \"hi\"\\)");
  EXPECT_EQ(TResourceHelper::JSON::QuoteText("a\"b"), "\"a\"b\""); // nothing escaped inside
  EXPECT_EQ(TResourceHelper::JSON::QuoteText(""), "\"\"");
}

// The escape of a text unit by unit, the plain way.
QString escapedOneByOne(const std::u16string &text) {
  const auto isHigh = [](char16_t c) { return c >= 0xD800 && c < 0xDC00; };
  const auto isLow = [](char16_t c) { return c >= 0xDC00 && c < 0xE000; };
  QString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A high surrogate looks at the unit after it and a low one at the unit before it. In D83D
    // D83D DE00 the first unit is followed by another high one and is lone, while the other two
    // form a pair.
    const bool paired =
        (isHigh(c) && i + 1 < text.size() && isLow(text[i + 1])) || (isLow(c) && i > 0 && isHigh(text[i - 1]));
    switch (c) {
    case u'\b': out += QStringLiteral("\\b"); break;
    case u'\t': out += QStringLiteral("\\t"); break;
    case u'\n': out += QStringLiteral("\\n"); break;
    case u'\f': out += QStringLiteral("\\f"); break;
    case u'\r': out += QStringLiteral("\\r"); break;
    case u'"': out += QStringLiteral("\\\""); break;
    case u'\\': out += QStringLiteral("\\\\"); break;
    default:
      // Control characters without a short form and lone surrogates become a backslash, u and four
      // lower-case hexadecimal digits. Everything else is copied.
      if (c < 0x20 || ((isHigh(c) || isLow(c)) && !paired))
        out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QChar(u'0'));
      else
        out += QChar(c);
    }
  }
  return out;
}

// Characters to escape in front of, inside and behind the eight-unit blocks
// that are copied whole, runs of them, and surrogates paired and lone,
// against a plain one-by-one escape.
// On the vector paths (the growth counted and the text written eight units
// at a time, runs of controls with SSSE3) and on the plain paths.
class JSONEscapePaths : public VectorPathTest {};
INSTANTIATE_VECTOR_PATH_TEST(JSONEscapePaths);

TEST_P(JSONEscapePaths, EscapeTextEqualsEscapingEachCharacterOnRandomText) {
  // The fixed seed gives the same texts in each run, so the round number printed by a failure is
  // enough to find the text again.
  std::mt19937 random(16);
  for (int round = 0; round < 4000; ++round) {
    std::u16string text;
    // The first rounds long, past the stretches in which the growth is
    // counted eight units at a time and those written as bytes.
    const int length = round < 4 ? 100000 : static_cast<int>(random() % 40);
    // Rounds go in fives by their remainder: 0 gives control characters, 1 ASCII, 2 mostly
    // controls, 3 and 4 the mixed pieces. The four long rounds at the start, 0 to 3, thus cover
    // each kind once.
    const bool controls = round % 5 == 0; // runs of escapes, block after block
    const bool ascii = round % 5 == 1;    // ASCII alone, about one unit in four escaped
    const bool broken = round % 5 == 2;   // controls, now and then another unit
    for (int i = 0; i < length; ++i) {
      // Every ASCII character, the units around them, non-ASCII ones whose
      // low byte looks like a control character or a quotation mark, and
      // the two halves of a surrogate pair.
      const char16_t pieces[] = {static_cast<char16_t>(random() % 0x80), u'a', 0x0122, 0x0109, 0x225C, 0xFF1F, 0xD83D, 0xDE00};
      // In a broken round 15 of 16 units are controls, and the remaining one comes from the
      // pieces. It breaks a run at an unforeseen place.
      text += controls || (broken && random() % 16 != 0) ? static_cast<char16_t>(random() % 0x20)
              : ascii                                    ? static_cast<char16_t>(random() % 0x80)
                                                         : pieces[random() % std::size(pieces)];
    }
    const QString input = QString::fromStdU16String(text);
    const QString escaped = TResourceHelper::JSON::EscapeText(input);
    // ASSERT stops at the first difference, which spares thousands of follow-up messages with
    // texts of up to 100000 units.
    ASSERT_EQ(escaped, escapedOneByOne(text)) << round;
    // Whatever the input, the result survives UTF-8 unchanged.
    ASSERT_EQ(QString::fromUtf8(escaped.toUtf8()), escaped) << round;
  }
}

// Runs of control characters of every length up to a few blocks, after
// every offset from a block's start, each ended by a unit of another kind
// (one whose low byte is a control's among them) and followed by a short
// run that reaches the text's end.
TEST_P(JSONEscapePaths, EscapeTextWritesRunsOfControlsAtEveryOffset) {
  // The high surrogate is always lone here, because either a control character or the end of the
  // text follows it. It must be written as an escape itself.
  const char16_t enders[] = {u'x', u'"', u'\\', 0x0109, 0xD83D};
  // Offsets up to 16 cover each position in a block of eight and two whole blocks in front. Runs
  // up to 50 reach past six blocks.
  for (int offset = 0; offset <= 16; ++offset) {
    for (int run = 0; run <= 50; ++run) {
      for (const char16_t ender : enders) {
        std::u16string text(static_cast<std::size_t>(offset), u'a');
        for (int k = 0; k < run; ++k)
          text += static_cast<char16_t>((offset * 7 + run + k) % 0x20);
        text += ender;
        // The closing run has 0 to 10 units, so the text ends right at the ender, inside a block
        // or shortly after a full one.
        for (int k = 0; k < run % 11; ++k)
          text += static_cast<char16_t>((run * 5 + k) % 0x20);
        ASSERT_EQ(TResourceHelper::JSON::EscapeText(QString::fromStdU16String(text)), escapedOneByOne(text))
            << offset << " " << run << " " << unsigned(ender);
      }
    }
  }
}

TEST(JSON, EscapeTextWritesLoneSurrogatesAsEscapes) {
  // The texts are read up to their terminating zero, so a row cannot contain U+0000.
  const struct {
    const char16_t *text;
    const char16_t *escaped;
  } cases[] = {
      {u"a\xD83D\xDE00z", u"a\xD83D\xDE00z"}, // a pair stays
      {u"\xD83D", u"\\ud83d"},
      {u"x\xDE00", u"x\\ude00"},
      {u"\xDE00\xD83D", u"\\ude00\\ud83d"},     // the wrong order pairs nothing
      {u"\xD83D\xD83D\xDE00\"", u"\\ud83d\xD83D\xDE00\\\""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TResourceHelper::JSON::EscapeText(QString::fromUtf16(c.text)), QString::fromUtf16(c.escaped));
}

// Random values of every kind, texts with every character below U+0080 and
// beyond, but none that embeds raw JSON: the output must always parse.
TVariant randomValue(std::mt19937 &random) {
  // One character in four lies between 0x80 and 0xD07F, which stays below the surrogates; the
  // others are ASCII, control characters included.
  const auto text = [&random] {
    QString s;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i)
      s.append(QChar(static_cast<char16_t>(random() % 4 == 0 ? 0x80 + random() % 0xD000 : random() % 0x80)));
    // A text that starts with a bracket or brace could also end with the matching one and would
    // then be embedded raw, as JSON that need not parse. The x in front rules that out.
    if (!s.isEmpty() && (s.front() == u'[' || s.front() == u'{'))
      s.prepend(u'x');
    return s;
  };
  // Joins two 32-bit draws into one 64-bit pattern, so that integers and floats are drawn from
  // their full range.
  const auto bits = [&random] { return static_cast<quint64>(random()) << 32 | random(); };
  switch (random() % 12) {
  case 0: return TVariant();
  case 1: return TVariant::Null();
  case 2: return static_cast<int>(random());
  case 3: return static_cast<qint64>(bits());
  case 4: return bits();
  case 5: return std::bit_cast<double>(bits()); // NaN and infinities included
  case 6: return static_cast<float>(std::bit_cast<double>(bits()));
  case 7: return TVariant::Currency(static_cast<qint64>(bits()));
  // The days run from about -4000000 to 4000000 and so go beyond both ends of the range that can
  // be written, year 1 to year 9999. Dates outside it have to become null.
  case 8: return TVariant::Date(static_cast<double>(static_cast<qint64>(bits() % 8000000)) - 4000000 + 0.3);
  case 9: return random() % 2 == 0;
  // Takes an arbitrary type code, so that codes with no JSON form are tried as well; their output
  // has to parse too.
  case 10: return TVariant::OfType(static_cast<rtl::TVarType>(random()));
  default: return text();
  }
}

TEST(JSON, OutputParsesWithAJsonParser) {
  std::mt19937 random(8259);
  for (int round = 0; round < 300; ++round) {
    TVariantList array;
    TVariantList object;
    const int count = static_cast<int>(random() % 10);
    for (int i = 0; i < count; ++i) {
      array.append(randomValue(random));
      // The names n0, n1 and so on satisfy the name rule, so JSONString has no reason to raise.
      object.append(QStringLiteral("n%1").arg(i));
      object.append(randomValue(random));
    }
    const QString arrayText = TResourceHelper::JSONArray(array);
    ASSERT_TRUE(isValidJson(arrayText)) << qPrintable(arrayText);
    // The count may be 0. JSONArray then gives an empty array, but JSONString would raise its
    // error for an empty list.
    if (!object.isEmpty()) {
      const QString objectText = TResourceHelper::JSONString(object);
      ASSERT_TRUE(isValidJson(objectText)) << qPrintable(objectText);
      // Nested results are embedded and still parse.
      ASSERT_TRUE(isValidJson(TResourceHelper::JSONArray({objectText, arrayText})));
    }
  }
}

} // namespace
