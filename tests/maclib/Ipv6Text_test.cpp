// Reading IPv6 addresses without the system's parser agrees with it.
#include "Ipv6Text_p.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <random>
#include <string>

using namespace mac;

namespace {

// What inet_pton makes of aText: whether it is an address, and its bytes.
std::pair<bool, std::array<std::uint8_t, 16>> SystemReading(const std::string &aText) {
  std::array<std::uint8_t, 16> bytes{};
  const bool ok = inet_pton(AF_INET6, aText.c_str(), bytes.data()) == 1;
  return {ok, ok ? bytes : std::array<std::uint8_t, 16>{}};
}

std::pair<bool, std::array<std::uint8_t, 16>> OwnReading(const std::string &aText, bool aPlainOnly) {
  std::array<std::uint8_t, 16> bytes{};
  const bool ok = aPlainOnly ? ReadPlainIpv6(aText, bytes.data()) : ReadIpv6(aText, bytes.data());
  return {ok, ok ? bytes : std::array<std::uint8_t, 16>{}};
}

} // namespace

TEST(Ipv6Text, ReadsAsTheSystemDoesAndTakesTheCommonFormsItself) {
  const char *const common[] = {
      "fe80::20c:29ff:fe0c:47d5", "2001:db8:1:2:021a:2bff:fe3c:4d5e", "::a8bb:ccff:fedd:eeff", "::",
      "FE80:0000:0000:0000:0200:00FF:FE00:0000", "1::", "0:0:0:0:0:ff:fe00:0", "fe80::1:0:ff:fe00:1"};
  for (const char *text : common) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(OwnReading(text, true).first);
    EXPECT_EQ(OwnReading(text, true), SystemReading(text));
  }
  // Forms left to the system's parser, or no address at all.
  const char *const others[] = {
      "",           ":",        ":::",         "1:::2",         "::1::",           ":1:2:3:4:5:6:7",
      "1:2:3:4:5:6:7:", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9", "1:2:3:4::5:6:7", "1:2:3:4:5:6:7::", "::1:2:3:4:5:6:7",
      "12345::1",   "g::1",     "::ffff:1.2.3.4", "fe80::1%eth0", "1:2:3:4:5:6:7:8::", "1::2:3:4:5:6:7:8"};
  for (const char *text : others) {
    SCOPED_TRACE(text);
    EXPECT_EQ(OwnReading(text, false), SystemReading(text));
  }
}

TEST(Ipv6Text, NeverTakesWhatTheSystemReadsOtherwise) {
  // Random runs of digits and colons, where one misplaced colon changes
  // everything: whatever the own reader takes, the system reads the same.
  std::mt19937 random(20261230);
  const std::string alphabet = "0:1:f::A:";
  std::uniform_int_distribution<std::size_t> length(0, 24), pick(0, alphabet.size() - 1);
  int taken = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    for (std::size_t n = length(random); n > 0; --n)
      text += alphabet[pick(random)];
    const auto own = OwnReading(text, true);
    if (!own.first)
      continue;
    ++taken;
    ASSERT_EQ(own, SystemReading(text)) << text;
  }
  EXPECT_GT(taken, 100);
}
