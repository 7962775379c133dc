// ParseMacAddress and FormatMacAddress, without any window.
#include "MacWindowNotation.h"

#include <gtest/gtest.h>

using namespace mac;

namespace {

struct ParseCase {
  const char *name;
  QString text;
  // std::nullopt means that the text must be refused.
  std::optional<MacAddress> expected;
};

const MacAddress aabbcc{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Groups may have one digit and separators may be mixed, but only a single line break at the end
// is forgiven. CR LF counts as one break, and CR, U+2028 and U+0085 are accepted like LF; a second
// break, or one in front, is refused. The row ArabicIndicDigits holds exactly twelve digits, so
// only their not being ASCII can make it fail.
const ParseCase parseCases[] = {
    {"SingleDigitGroups", "1:2:3:4:5:6", MacAddress{1, 2, 3, 4, 5, 6}},
    {"MixedSeparatorsAndCase", "AA:bb-Cc:dd-EE:ff", aabbcc},
    {"DashesLower", "0a-1b-2c-3d-4e-5f", MacAddress{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}},
    {"TwelveDigits", "AABBCCDDEEFF", aabbcc},
    {"ElevenDigits", "AABBCCDDEEF", std::nullopt},
    {"ThirteenDigits", "AABBCCDDEEFF0", std::nullopt},
    {"ThreeDigitGroup", "aaa-bb-cc-dd-ee-ff", std::nullopt},
    {"FiveGroups", "aa-bb-cc-dd-ee", std::nullopt},
    {"SevenGroups", "aa-bb-cc-dd-ee-ff-00", std::nullopt},
    {"TrailingSeparator", "aa-bb-cc-dd-ee-ff-", std::nullopt},
    {"DoubleSeparator", "aa--bb-cc-dd-ee-ff", std::nullopt},
    {"DotsAsSeparators", "aabb.ccdd.eeff", std::nullopt},
    {"SpacesAsSeparators", "aa bb cc dd ee ff", std::nullopt},
    {"LeadingSpace", " aa-bb-cc-dd-ee-ff", std::nullopt},
    {"TrailingSpace", "aa-bb-cc-dd-ee-ff ", std::nullopt},
    {"TrailingLf", "aa-bb-cc-dd-ee-ff\n", aabbcc},
    {"TrailingCrLf", "aa-bb-cc-dd-ee-ff\r\n", aabbcc},
    {"TrailingCr", "AABBCCDDEEFF\r", aabbcc},
    {"TrailingLineSeparator", QStringLiteral("aa-bb-cc-dd-ee-ff") + QChar(0x2028), aabbcc},
    {"TrailingNextLine", QStringLiteral("aa:bb:cc:dd:ee:ff") + QChar(0x85), aabbcc},
    {"TwoTrailingLf", "aa-bb-cc-dd-ee-ff\n\n", std::nullopt},
    {"TwoTrailingCrLf", "aa-bb-cc-dd-ee-ff\r\n\r\n", std::nullopt},
    {"LeadingLineBreak", "\naa-bb-cc-dd-ee-ff", std::nullopt},
    {"SixthGroupTypedAsOneDigit", "00-11-22-33-44-5", MacAddress{0x00, 0x11, 0x22, 0x33, 0x44, 0x05}},
    {"FifthGroupStillOpen", "00-11-22-33-44-", std::nullopt},
    {"Empty", "", std::nullopt},
    {"FullWidthDigits", QString::fromUtf8("\xEF\xBC\x91:\xEF\xBC\x92:3:4:5:6"), std::nullopt},
    {"ArabicIndicDigits", QString::fromUtf8("\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xA8\xD9"
                                            "\xA9\xD9\xA0\xD9\xA1\xD9\xA2"),
     std::nullopt},
    {"NonHexLetter", "aa-bb-cc-dd-ee-fg", std::nullopt},
    {"TwoAddressesInOneText", "aa-bb-cc-dd-ee-ff aa-bb-cc-dd-ee-ff", std::nullopt},
    // A pasted fragment that is not valid UTF-16 is no address, not an error.
    {"LoneSurrogateAfter", QStringLiteral("aa-bb-cc-dd-ee-ff") + QChar(0xD800), std::nullopt},
    {"LoneSurrogateBefore", QString(QChar(0xDC00)) + QStringLiteral("aabbccddeeff"), std::nullopt},
};

class ParseMacAddressTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseMacAddressTest, Reads) {
  const ParseCase &c = GetParam();
  // Comparing the optionals checks refusal and value at once: an address read from a text that
  // should be refused fails just as a wrong byte does.
  EXPECT_EQ(ParseMacAddress(c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseMacAddressTest, ::testing::ValuesIn(parseCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(FormatMacAddress, FiveNotations) {
  // Each byte has a letter in it and no two are alike, so a wrong case or swapped bytes show up in
  // any group.
  const MacAddress address{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  EXPECT_EQ(FormatMacAddress(address, mnDashUpper), "0A-1B-2C-3D-4E-5F");
  EXPECT_EQ(FormatMacAddress(address, mnDashLower), "0a-1b-2c-3d-4e-5f");
  EXPECT_EQ(FormatMacAddress(address, mnColonUpper), "0A:1B:2C:3D:4E:5F");
  EXPECT_EQ(FormatMacAddress(address, mnColonLower), "0a:1b:2c:3d:4e:5f");
  EXPECT_EQ(FormatMacAddress(address, mnPlainLower), "0a1b2c3d4e5f");
}

TEST(FormatMacAddress, ZeroPaddedAndFixedLength) {
  // The smallest and largest bytes and single-digit ones: a missing leading zero would shorten the
  // first two addresses.
  for (const MacAddress &address : {MacAddress{}, MacAddress{1, 2, 3, 4, 5, 6},
                                    MacAddress{255, 255, 255, 255, 255, 255}}) {
    // Six groups of two digits and five separators make 17 characters; without the separators 12
    // remain.
    for (auto notation : {mnDashUpper, mnDashLower, mnColonUpper, mnColonLower})
      EXPECT_EQ(FormatMacAddress(address, notation).size(), 17);
    EXPECT_EQ(FormatMacAddress(address, mnPlainLower).size(), 12);
  }
  // The length alone would not notice wrong digits, so the padded text is also compared in full.
  EXPECT_EQ(FormatMacAddress(MacAddress{1, 2, 3, 4, 5, 6}, mnDashUpper), "01-02-03-04-05-06");
  EXPECT_EQ(FormatMacAddress(MacAddress{1, 2, 3, 4, 5, 6}, mnPlainLower), "010203040506");
}

TEST(MacNotation, ParsedAddressRoundTripsThroughEveryNotation) {
  // The bytes 0x00 and 0x01 matter most in the plain notation. Written without padding they would
  // give "dead0beef1", ten digits, which ParseMacAddress refuses because it needs twelve when
  // there are no separators.
  const MacAddress address{0xDE, 0xAD, 0x00, 0xBE, 0xEF, 0x01};
  for (auto notation : {mnDashUpper, mnDashLower, mnColonUpper, mnColonLower, mnPlainLower})
    EXPECT_EQ(ParseMacAddress(FormatMacAddress(address, notation)), address) << int(notation);
}

} // namespace
