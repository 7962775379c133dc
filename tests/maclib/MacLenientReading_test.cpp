// Lenient reading of one MAC address.
#include "MacLenientReading.h"
#include "MacWindowNotation.h"

#include <gtest/gtest.h>

using namespace mac;

namespace {

constexpr MacAddress example{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};

TEST(MacReading, AcceptsWhatPeoplePaste) {
  const struct {
    const char *text;
    MacAddress address;
  } cases[] = {
      {"0a:1b:2c:3d:4e:5f", example},
      {"0A-1B-2C-3D-4E-5F", example},
      {"0a:1B-2c:3D-4e:5F", example},
      {"a:1b:2c:3d:4e:5f", example},
      {"1:2:3:4:5:6", {1, 2, 3, 4, 5, 6}},
      {"0a1b2c3d4e5f", example},
      {"0a1b.2c3d.4e5f", example},
      {"0A1B.2C3D.4E5F", example},
      {"0a 1b 2c 3d 4e 5f", example},
      {"  \t0a:1b:2c:3d:4e:5f \t", example},
      {"0a:1b:2c:3d:4e:5f\n", example},
      {"0a:1b:2c:3d:4e:5f\r\n", example},
      {" 0a1b.2c3d.4e5f \r\n", example},
      {"0a:1b:2c:3d:4e:5f\xE2\x80\xA8", example}, // LS
      {"0a1b2c:3d4e5f", example},
      {"0a1b2c-3d4e5f", example},
      {"0a1b-2c3d-4e5f", example},
      {"0a1b:2c3d:4e5f", example}, // three groups cannot be IPv6
  };
  for (const auto &c : cases) {
    const auto address = ParseMacAddressLenient(c.text);
    ASSERT_TRUE(address.has_value()) << c.text;
    EXPECT_EQ(*address, c.address) << c.text;
  }
}

TEST(MacReading, RefusesWhatWouldNeedPaddingOrGuessing) {
  const char *const cases[] = {
      "",
      "   ",
      "0a1b2c3d4e5",           // 11 digits
      "0a1b2c3d4e5f6",         // 13 digits
      "0a:1b:2c:3d:4e:5f:",    // trailing separator
      ":0a:1b:2c:3d:4e:5f",    // leading separator
      "0a:1b:2c:3d:4e",        // five groups
      "0a:1b:2c:3d:4e:5f:60",  // seven groups
      "0a::1b:2c:3d:4e:5f",    // empty group
      "0aa:1b:2c:3d:4e:5f",    // three digits
      "0a1.b2c3.d4e5f",        // dots in the wrong places
      "0a1b.2c3d.4e5",         // short dotted group
      "0a1b:2c3d.4e5f",        // colon and dot mixed
      "0a  1b 2c 3d 4e 5f",    // two spaces
      "a 1b 2c 3d 4e 5f",      // one digit between spaces
      "0a 1b:2c 3d 4e 5f",     // spaces mixed with colons
      "0g:1b:2c:3d:4e:5f",     // no hex digit
      "0a:1b:2c:3d:4e:5f\n\n", // two line breaks
      "\n0a:1b:2c:3d:4e:5f",   // line break in front
      "0a:1b:2c:3d:4e:5f x",   // text after it
      "\xEF\xBC\x90" "a:1b:2c:3d:4e:5f", // full-width digit
      "0a:1b:2c:3d:4e:5f\xff",
      "0a1b-2c3d.4e5f",        // dash and dot mixed
      "0a1b2:c3d4e5f",         // 5+7 digits
      "0a1b2c3:d4e5f",         // 7+5 digits
      "0a1b2c:3d4e5f:",        // trailing separator
      "0a:1b:2c:3d:4e:5f:60:71", // eight groups are an EUI-64, no MAC address
  };
  for (const char *text : cases)
    EXPECT_FALSE(ParseMacAddressLenient(text).has_value()) << '"' << text << '"';
  EXPECT_FALSE(ParseMacAddressLenient(std::string_view("0a:1b:2c\0:3d:4e:5f", 18)).has_value());
}

TEST(MacReading, ReadsEui64Forms) {
  const Eui64Address eui{0x08, 0x00, 0x2b, 0x01, 0x02, 0x03, 0x04, 0x05};
  for (const char *text : {"08:00:2b:01:02:03:04:05", "08-00-2b-01-02-03-04-05", "08:00-2b:01-02:03-04:05",
                           "0800.2b01.0203.0405", "0800-2b01-0203-0405", "08002b0102030405", " 08002b0102030405\n"}) {
    const auto read = ParseIdentifierLenient(text);
    ASSERT_TRUE(read.has_value()) << text;
    ASSERT_TRUE(std::holds_alternative<Eui64Address>(*read)) << text;
    EXPECT_EQ(std::get<Eui64Address>(*read), eui) << text;
  }
  for (const char *text : {"08:00:2b:01:02:03:04", "08:00:2b:01:02:03:04:05:06", "8:0:2b:1:2:3:4:5", "08002b010203040",
                           "08002b01020304050", "0800.2b01-0203.0405"})
    EXPECT_FALSE(ParseIdentifierLenient(text).has_value()) << text;
  const auto mac = ParseIdentifierLenient("0a1b-2c3d-4e5f");
  ASSERT_TRUE(mac.has_value() && std::holds_alternative<MacAddress>(*mac));
  EXPECT_EQ(std::get<MacAddress>(*mac), example);
}

TEST(MacReading, AcceptsEverythingTheWindowAccepts) {
  for (const char *text : {"1:2:3:4:5:6", "AA:bb-Cc:dd-EE:ff", "AABBCCDDEEFF", "aa-bb-cc-dd-ee-ff\n"}) {
    const auto strict = ParseMacAddress(QString::fromUtf8(text));
    ASSERT_TRUE(strict.has_value()) << text;
    EXPECT_EQ(ParseMacAddressLenient(text), strict) << text;
  }
}

} // namespace
