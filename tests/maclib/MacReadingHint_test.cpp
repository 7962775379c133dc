// What the window's hint says about a text: the reason for each shape that is
// no address, what the lenient reading finds there, and the kind of an
// address; and that it never contradicts the window's own reading.
#include "MacReadingHint.h"
#include "MacWindowNotation.h"

#include <QString>
#include <gtest/gtest.h>

#include <random>

using namespace mac;

namespace {

// Hands the UTF-16 code units over as they are. A lone surrogate has to reach ExplainWindowReading
// unchanged, and a detour through UTF-8 would replace it.
std::u16string u16(const QString &aText) { return aText.toStdU16String(); }

// Stands above the table because the rows copy it while the table is being initialised.
const MacAddress aabbcc{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

struct ReasonCase {
  const char *name;
  QString text;
  // Compared as a whole string, so wording, punctuation and curly quotes must match the hint
  // exactly.
  std::string reason;               // empty: an address, or the empty text
  // std::nullopt therefore stands for two outcomes: the window read the text itself, as in the row
  // Address, or the lenient reading found nothing either.
  std::optional<MacAddress> lenient; // what the lenient reading finds when the window reads nothing
};

// Several rows fix which reason wins when more than one applies. "00-11-22-33-44-" ends with a
// separator but is reported as five groups; only after six groups does the trailing separator
// become the reason. "MAC: aa-..." holds an M and a space, and the space is named. "aabbcc-ddeeff"
// is faulted for its six-digit group, not for having two groups. In the row EnDash the literal is
// split before "bb" because a hex escape would otherwise swallow those letters as further digits.
const ReasonCase reasonCases[] = {
    {"Empty", "", "", std::nullopt},
    {"Address", "AA:bb-Cc:dd-EE:ff", "", std::nullopt},
    {"AddressWithOneLineBreak", "aabbccddeeff\r\n", "", std::nullopt},
    {"FiveGroups", "aa-bb-cc-dd-ee", "five groups; an address has six", std::nullopt},
    {"SevenGroups", "aa-bb-cc-dd-ee-ff-00", "seven groups; an address has six", std::nullopt},
    {"FifthGroupStillOpen", "00-11-22-33-44-", "five groups; an address has six", std::nullopt},
    {"TrailingSeparator", "aa-bb-cc-dd-ee-ff-", "ends with a separator", std::nullopt},
    {"LeadingSeparator", ":aa-bb-cc-dd-ee-ff", "starts with a separator", std::nullopt},
    {"DoubleSeparator", "aa--bb-cc-dd-ee-ff", "two separators in a row", std::nullopt},
    {"ThreeDigitGroup", "aaa-bb-cc-dd-ee-ff", "a group of three digits; each group has one or two", std::nullopt},
    {"TypedOnAfterTheRewrite", "00-11-22-33-44-055", "a group of three digits; each group has one or two",
     std::nullopt},
    {"TwoGroupsOfSix", "aabbcc-ddeeff", "a group of six digits; each group has one or two", aabbcc},
    {"ElevenDigits", "AABBCCDDEEF", "eleven digits; without separators an address has twelve", std::nullopt},
    {"ThirteenDigits", "AABBCCDDEEFF0", "thirteen digits; without separators an address has twelve", std::nullopt},
    {"OneDigit", "a", "one digit; without separators an address has twelve", std::nullopt},
    {"Dots", "aabb.ccdd.eeff", "dots are not read here: separate the groups with colons or dashes", aabbcc},
    {"Spaces", "aa bb cc dd ee ff", "spaces are not read here: paste the address alone", aabbcc},
    {"LeadingSpace", " aa-bb-cc-dd-ee-ff", "spaces are not read here: paste the address alone", aabbcc},
    {"NoBreakSpace", QString::fromUtf8("aa-bb-cc-dd-ee-ff\xC2\xA0"),
     "spaces are not read here: paste the address alone", std::nullopt},
    {"Tab", "aa-bb-cc-dd-ee-ff\t", "tabs are not read here: paste the address alone", aabbcc},
    {"WordsAround", "MAC: aa-bb-cc-dd-ee-ff", "spaces are not read here: paste the address alone", std::nullopt},
    {"TwoTrailingLineBreaks", "aa-bb-cc-dd-ee-ff\r\n\r\n", "more than one line break at the end; one is allowed",
     std::nullopt},
    {"LeadingLineBreak", "\naa-bb-cc-dd-ee-ff", "more than one line: paste the address alone", std::nullopt},
    {"TwoLines", "aa-bb-cc-dd-ee-ff\naa-bb-cc-dd-ee-ff", "more than one line: paste the address alone", std::nullopt},
    {"NonHexLetter", "aa-bb-cc-dd-ee-fg", "\u201Cg\u201D is no hexadecimal digit", std::nullopt},
    {"OtherSeparator", "aa_bb_cc_dd_ee_ff", "\u201C_\u201D is not read here: separate the groups with colons or dashes",
     std::nullopt},
    {"EnDash", QString::fromUtf8("aa\xE2\x80\x93""bb-cc-dd-ee-ff"),
     "\u201C\u2013\u201D is not read here: use the ASCII colon or dash", std::nullopt},
    {"FullWidthDigit", QString::fromUtf8("\xEF\xBC\x91:2:3:4:5:6"),
     "\u201C\uFF11\u201D is not read here: only the ASCII digits 0-9 and a-f are", std::nullopt},
    {"ZeroWidthSpace", QString::fromUtf8("aa-bb-cc\xE2\x80\x8B-dd-ee-ff"),
     "an invisible character (U+200B) is not read here", std::nullopt},
    {"ByteOrderMark", QChar(0xFEFF) + QStringLiteral("aabbccddeeff"),
     "an invisible character (U+FEFF) is not read here", std::nullopt},
    {"Emoji", QString::fromUtf8("aa-bb-cc-dd-ee-\xF0\x9F\x98\x80"),
     "\u201C\U0001F600\u201D is not read here: only the ASCII digits 0-9 and a-f are", std::nullopt},
    {"LoneSurrogate", QStringLiteral("aa-bb-cc-dd-ee-f") + QChar(0xD800), "the text holds a broken character (U+D800)",
     std::nullopt},
};

class WindowReadingHintReason : public ::testing::TestWithParam<ReasonCase> {};

// The table has no column for the address: the window's own ParseMacAddress supplies the expected
// value, so a row cannot drift away from what the window does.
TEST_P(WindowReadingHintReason, SaysWhy) {
  const ReasonCase &c = GetParam();
  const WindowReadingHint hint = ExplainWindowReading(u16(c.text));
  EXPECT_EQ(hint.reason, c.reason);
  EXPECT_EQ(hint.lenient, c.lenient);
  // The window's pattern helper refuses a text that is no valid UTF-16.
  if (c.text.isValidUtf16())
    EXPECT_EQ(hint.address, ParseMacAddress(c.text));
  else
    EXPECT_EQ(hint.address, std::nullopt);
}

// The row's name becomes the end of the test's name, as in SaysWhy/EnDash. GoogleTest needs these
// names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, WindowReadingHintReason, ::testing::ValuesIn(reasonCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Texts one edit away from an address (a character inserted, removed or
// replaced, from an alphabet of what pastes carry): the hint reads exactly
// what the window reads, and gives a reason whenever that is nothing.
TEST(WindowReadingHint, AgreesWithTheWindowNearAddresses) {
  // The window reads all of these but the last, whose dots it refuses. The fourth already ends in
  // a line break, so a single edit can give it a second one.
  const QString seeds[] = {"0a-1b-2c-3d-4e-5f", "1:2:3:4:5:6", "AABBCCDDEEFF", "aa:bb-cc:dd-ee:ff\n",
                           "00-11-22-33-44-5", "0a1b.2c3d.4e5f"};
  // Beyond ASCII this holds U+0085, U+2028, the full-width digit one and the en dash. Each is a
  // single UTF-16 unit, so picking by index never yields half a character and the edited text
  // stays valid UTF-16, which ParseMacAddress is given here without a check.
  const QString alphabet = QString::fromUtf8("0a9FgG:-. \t\n\r\xC2\x85\xE2\x80\xA8\xEF\xBC\x91\xE2\x80\x93");
  // A fixed seed, with plain remainders instead of a distribution, gives the same texts with every
  // standard library, so a failure can be repeated.
  std::mt19937 random(20261230);
  int addresses = 0;
  for (int round = 0; round < 20000; ++round) {
    QString text = seeds[random() % std::size(seeds)];
    for (int edits = 1 + static_cast<int>(random() % 2); edits > 0; --edits) {
      // The position may equal the size, which lets an insertion append. Removal and replacement
      // skip that position, so some rounds make fewer edits than they drew.
      const qsizetype at = static_cast<qsizetype>(random() % static_cast<unsigned>(text.size() + 1));
      const QChar c = alphabet[static_cast<qsizetype>(random() % static_cast<unsigned>(alphabet.size()))];
      switch (random() % 3) {
      case 0: text.insert(at, c); break;
      case 1: if (at < text.size()) text.remove(at, 1); break;
      default: if (at < text.size()) text[at] = c; break;
      }
    }
    const WindowReadingHint hint = ExplainWindowReading(u16(text));
    const std::optional<MacAddress> window = ParseMacAddress(text);
    ASSERT_EQ(hint.address, window) << text.toStdString();
    // A reason must be there exactly when a text that is not empty gives no address. The empty
    // text is the one case with neither.
    ASSERT_EQ(hint.reason.empty(), window.has_value() || text.isEmpty()) << text.toStdString();
    // This wording is the hint's general answer, for when no particular shape fits. Meeting it
    // here means that a kind of text lacks its own reason.
    ASSERT_NE(hint.reason, "not read as an address") << "no shape explains " << text.toStdString();
    addresses += window.has_value();
  }
  // Without this floor the comparisons above would also pass if both readings refused every text.
  // It asks for more than 1000 of the 20000 rounds.
  EXPECT_GT(addresses, 1000) << "the edits should leave many addresses";
}

struct KindCase {
  const char *name;
  MacAddress address;
  std::string kind;
  // Empty when no particular use is expected, as for broadcast, which the kind already names.
  std::string use;
  // Why no vendor is to be shown; empty where nothing rules one out.
  std::string noVendor;
};

// The two low bits of the first byte decide most kinds: 0x01 marks a group, 0x02 a local address.
// 0x33 has both set, so it is multicast and locally administered; 0x01 has only the first, so the
// STP address is universally administered and gets no noVendor text although it is multicast. 0xFF
// has both too, but the full broadcast address has a kind and a noVendor text of its own. In the
// VRRP row the last byte, 0x07, is the VRID.
const KindCase kindCases[] = {
    {"VendorAddress", {0x00, 0x0C, 0x29, 0x0C, 0x47, 0xD5}, "unicast, universally administered", "", ""},
    {"LocallyAdministered", {0x02, 0x42, 0xAC, 0x11, 0x00, 0x02}, "unicast, locally administered", "",
     "none (locally administered)"},
    {"IPv6Multicast", {0x33, 0x33, 0x00, 0x00, 0x00, 0x01}, "multicast, locally administered",
     "IPv6 multicast: all nodes (ff02::1)", "none (locally administered)"},
    {"Stp", {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00}, "multicast, universally administered",
     "Spanning Tree Protocol (STP, RSTP, MSTP): IEEE 802.1D bridge group address", ""},
    {"Broadcast", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "broadcast", "",
     "none (broadcast: every station on the link, assigned to no vendor)"},
    {"Vrrp", {0x00, 0x00, 0x5E, 0x00, 0x01, 0x07}, "unicast, universally administered",
     "VRRP virtual router for IPv4 (RFC 5798), VRID 7", ""},
};

class WindowReadingHintKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(WindowReadingHintKind, NamesKindAndUse) {
  const KindCase &c = GetParam();
  const WindowReadingHint hint = ExplainWindowReading(u16(FormatMacAddress(c.address, mnColonLower)));
  // Stops here if the address was read wrongly, since kind and use would then describe another
  // one.
  ASSERT_EQ(hint.address, c.address);
  EXPECT_EQ(hint.kind, c.kind);
  EXPECT_EQ(hint.use, c.use);
  EXPECT_EQ(hint.noVendor, c.noVendor);
  EXPECT_EQ(hint.reason, "");
}

INSTANTIATE_TEST_SUITE_P(Table, WindowReadingHintKind, ::testing::ValuesIn(kindCases),
                         [](const auto &row) { return std::string(row.param.name); });

// At 24 bits the three bytes say everything, so no length is written. Longer prefixes end inside a
// byte: 28 bits are 74:1A:E0 and the digit 9 of 0x90, 36 bits reach the F of 0xF0. The address is
// then written in full, and only the length tells where the prefix stops.
TEST(WriteBlockPrefix, ThreeBytesOrTheFirstAddressWithItsLength) {
  EXPECT_EQ(WriteBlockPrefix({0x00, 0x0C, 0x29, 0, 0, 0}, 24), "00:0C:29");
  EXPECT_EQ(WriteBlockPrefix({0x74, 0x1A, 0xE0, 0x90, 0, 0}, 28), "74:1A:E0:90:00:00/28");
  EXPECT_EQ(WriteBlockPrefix({0x70, 0xB3, 0xD5, 0xF2, 0xF0, 0}, 36), "70:B3:D5:F2:F0:00/36");
}

} // namespace
