// TResourceHelper's version strings: the validity check and the comparison.
#include "ResourceHelper.h"

#include <gtest/gtest.h>

namespace {

// Two tables drive two parameterised tests: one checks which texts pass as a version, the other
// how two versions compare. Each row runs as a test of its own, under the row's name. The
// comparison test calls CompareVersion in both orders, so a row covers the swapped pair too.
struct ValidCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char *name;
  QString text;
  bool valid;
};

// Valid means one or two runs of ASCII digits with a single dot between them. QChar::isDigit would
// let the Arabic-Indic digit through.
const ValidCase validCases[] = {
    {"OnePart", "5", true},
    {"TwoParts", "1.2", true},
    {"LeadingZeroMinor", "10.05", true},
    {"Zeros", "0.0", true},
    {"Empty", "", false},
    {"DotFirst", ".1", false},
    {"DotLast", "1.", false},
    {"ThreeParts", "1.2.3", false},
    {"TwoDots", "1..2", false},
    {"Letter", "1.a", false},
    {"Comma", "1,2", false},
    {"LeadingSpace", " 1.2", false},
    {"OnlyDot", ".", false},
    {"NonAsciiDigit", QString::fromUtf8("1.\xD9\xA3"), false}, // Arabic-Indic three
};

class IsValidVersionStringTest : public ::testing::TestWithParam<ValidCase> {};
TEST_P(IsValidVersionStringTest, Result) {
  EXPECT_EQ(TResourceHelper::IsValidVersionString(GetParam().text), GetParam().valid);
}
INSTANTIATE_TEST_SUITE_P(Table, IsValidVersionStringTest, ::testing::ValuesIn(validCases),
                         [](const auto &row) { return std::string(row.param.name); });

// CompareVersionTest tells error rows by this value, so it must differ from -1, 0 and 1.
constexpr int error = TResourceHelper::VersionCompareError;

struct CompareCase {
  const char *name;
  QString first;
  QString second;
  int result;
};

// Stricter than the validity check: "5" is a valid version, yet comparing it gives an error
// because both parts are needed. The last row shows why large numbers are refused: 70000 cut to 16
// bits is 70000 - 65536 = 4464, which would make "1.70000" equal to "1.4464".
const CompareCase compareCases[] = {
    {"MinorNumericNotTextual", "1.2", "1.10", -1},
    {"MajorNumericNotTextual", "2.0", "10.0", -1},
    {"MinorLower", "1.8", "1.9", -1},
    {"MajorHigherWins", "3.0", "2.99", 1},
    {"MinorHigher", "1.10", "1.9", 1},
    {"LeadingZerosIgnored", "1.01", "1.1", 0},
    {"LeadingZerosInMajor", "007.3", "7.3", 0},
    {"Equal", "2.14", "2.14", 0},
    {"LargestField", "65535.65535", "65535.65534", 1},
    {"OnePartIsNoComparison", "5", "5.0", error},
    {"ThirdPart", "1.2.3", "1.2", error},
    {"EmptyText", "", "1.0", error},
    {"LetterInFront", "1.0", "v1.0", error},
    {"ElevenDigitMajor", "12345678901.0", "1.0", error},
    {"EmptyMinor", "1.", "1.0", error},
    {"EmptyMajor", ".1", "0.1", error},
    {"SecondTextChecked", "1.0", "1.0.", error},
    // A version field has 16 bits: larger numbers are refused, not cut.
    {"MajorAboveSixteenBits", "65536.0", "0.0", error},
    {"MinorAboveSixteenBits", "1.70000", "1.4464", error},
};

class CompareVersionTest : public ::testing::TestWithParam<CompareCase> {};
TEST_P(CompareVersionTest, Result) {
  const CompareCase &c = GetParam();
  EXPECT_EQ(TResourceHelper::CompareVersion(c.first, c.second), c.result);
  // Swapping the texts turns the order round; an error stays an error.
  EXPECT_EQ(TResourceHelper::CompareVersion(c.second, c.first), c.result == error ? error : -c.result);
}
INSTANTIATE_TEST_SUITE_P(Table, CompareVersionTest, ::testing::ValuesIn(compareCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
