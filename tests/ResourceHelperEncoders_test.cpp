// TResourceHelper's text encoders and cleansing filters.
#include "ResourceHelper.h"

#include <gtest/gtest.h>

namespace {

// Each row becomes one parameterized test. The suites pass name to gtest as the test's suffix, so
// it must be unique within its table and hold only letters, digits and underscores.
struct TextCase {
  const char *name;
  QString input;
  QString expected;
};

// --- CleanseFileName, CleanseString -----------------------------------------

QString allControlCharacters() {
  QString s;
  // The loop starts at U+0000, which QString can hold because it stores its length. The result has
  // 32 characters.
  for (char16_t c = 0; c < 0x20; ++c)
    s.append(QChar(c));
  return s;
}

// The 32 control characters and the four signs make the 36 of the second row. In the umlaut row
// the literal is split before "e", which would otherwise be read as part of the hex escape.
const TextCase cleanseFileNameCases[] = {
    {"TabAndLessThanDroppedColonKept", "a\tb<c:d", "abc:d"},
    {"AllThirtySixDropped", allControlCharacters() + "\"<>|", ""},
    {"PathSignsKept", "C:\\dir/*?.txt", "C:\\dir/*?.txt"},
    {"NonAsciiKept", QString::fromUtf8("Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x98\x80"),
     QString::fromUtf8("Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x98\x80")},
    {"Empty", "", ""},
};

class CleanseFileNameTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(CleanseFileNameTest, Result) {
  EXPECT_EQ(TResourceHelper::CleanseFileName(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, CleanseFileNameTest, ::testing::ValuesIn(cleanseFileNameCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The second row puts the direct neighbours of each range beside its ends: '@' precedes 'A' and
// '[' follows 'Z'.
const TextCase cleanseStringCases[] = {
    {"LettersAndDigitsOnly", QString::fromUtf8("ab-12 \xC3\x84\xC3\x96"), "ab12"},
    {"BoundariesOfEachRange", "@AZ[`az{/09:", "AZaz09"},
    {"Empty", "", ""},
};

class CleanseStringTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(CleanseStringTest, Result) { EXPECT_EQ(TResourceHelper::CleanseString(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, CleanseStringTest, ::testing::ValuesIn(cleanseStringCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
