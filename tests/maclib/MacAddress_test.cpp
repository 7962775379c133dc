// The address types' values: integers, hashes, order, prefixes and blocks,
// and the EUI-64 with its 7th bit set beside the modified EUI-64.
#include "MacAddress.h"
#include "MacEui64.h"
#include "MacLenientReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

using namespace mac;

namespace {

MacAddress Mac(const char *aText) { return ParseMacAddressLenient(aText).value(); }

TEST(MacAddressValue, IntegersBothWays) {
  EXPECT_EQ(ToUint64(Mac("00:1a:2b:3c:4d:5e")), 0x001a2b3c4d5eu);
  EXPECT_EQ(ToUint64(Mac("ff:ff:ff:ff:ff:ff")), 0xffffffffffffu);
  EXPECT_EQ(MacFromUint64(0x001a2b3c4d5e), Mac("00:1a:2b:3c:4d:5e"));
  EXPECT_EQ(MacFromUint64(0), MacAddress{});
  EXPECT_EQ(MacFromUint64(0xffffffffffff), Mac("ff:ff:ff:ff:ff:ff"));
  EXPECT_EQ(MacFromUint64(0x1000000000000), std::nullopt); // 49 bits
  const Eui64Address eui64 = MacToEui64(Mac("00:1a:2b:3c:4d:5e"));
  EXPECT_EQ(ToUint64(eui64), 0x001a2bfffe3c4d5eu);
  EXPECT_EQ(Eui64FromUint64(0x001a2bfffe3c4d5e), eui64);
  EXPECT_EQ(Eui64FromUint64(~0ull), (Eui64Address{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
}

TEST(MacAddressValue, OrderIsTheUnsignedValuesAsPostgresOrdersMacaddr) {
  // Sorted by value; a byte above 0x7f must not sort as negative, and the
  // first byte decides before the last.
  std::vector<MacAddress> sorted = {Mac("ff:00:00:00:00:00"), Mac("00:00:00:00:00:ff"), Mac("80:00:00:00:00:00"),
                                    Mac("7f:ff:ff:ff:ff:ff"), Mac("00:00:00:00:01:00"), Mac("00:00:00:00:00:00")};
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LT(ToUint64(sorted[i - 1]), ToUint64(sorted[i]));
  EXPECT_TRUE(Mac("08:00:2b:01:02:03") < Mac("08:00:2b:01:02:04"));
  EXPECT_TRUE((Mac("08:00:2b:01:02:03") <=> Mac("08:00:2b:01:02:03")) == 0);
}

TEST(MacAddressValue, HashesSpreadOneVendorsAddresses) {
  // 65,536 consecutive addresses of one OUI: distinct hashes, and their low
  // bits (what a table's buckets use) spread over all 4,096 values of 12 bits.
  std::unordered_set<std::size_t> hashes;
  std::vector<int> buckets(4096);
  for (std::uint64_t i = 0; i < 65536; ++i) {
    const std::size_t hash = std::hash<MacAddress>{}(*MacFromUint64(0x000c29000000 + i));
    hashes.insert(hash);
    ++buckets[hash & 4095];
  }
  EXPECT_EQ(hashes.size(), 65536u);
  EXPECT_GT(*std::min_element(buckets.begin(), buckets.end()), 0);
  EXPECT_LT(*std::max_element(buckets.begin(), buckets.end()), 48); // 16 expected in each
  const std::unordered_set<Eui64Address> eui64s = {MacToEui64(Mac("00:1a:2b:3c:4d:5e")),
                                                   MacToModifiedEui64(Mac("00:1a:2b:3c:4d:5e"))};
  EXPECT_EQ(eui64s.size(), 2u);
}

TEST(MacAddressValue, PrefixesAndBlocks) {
  const MacAddress address = Mac("70:b3:d5:f2:f7:89");
  const struct {
    int bits;
    const char *first;
    const char *last;
    std::uint64_t size;
  } cases[] = {
      {OuiBits, "70:b3:d5:00:00:00", "70:b3:d5:ff:ff:ff", 1u << 24},
      {MaMBits, "70:b3:d5:f0:00:00", "70:b3:d5:ff:ff:ff", 1u << 20},
      {MaSBits, "70:b3:d5:f2:f0:00", "70:b3:d5:f2:ff:ff", 1u << 12},
      {0, "00:00:00:00:00:00", "ff:ff:ff:ff:ff:ff", 1ull << 48},
      {1, "00:00:00:00:00:00", "7f:ff:ff:ff:ff:ff", 1ull << 47},
      {45, "70:b3:d5:f2:f7:88", "70:b3:d5:f2:f7:8f", 8},
      {48, "70:b3:d5:f2:f7:89", "70:b3:d5:f2:f7:89", 1},
      {60, "70:b3:d5:f2:f7:89", "70:b3:d5:f2:f7:89", 1}, // beyond 48: the address alone
  };
  for (const auto &c : cases) {
    const MacBlock block = BlockOf(address, c.bits);
    EXPECT_EQ(block.prefix, Mac(c.first)) << c.bits;
    EXPECT_EQ(block.last(), Mac(c.last)) << c.bits;
    EXPECT_EQ(block.size(), c.size) << c.bits;
    EXPECT_TRUE(block.contains(address) && block.contains(block.last())) << c.bits;
    if (c.bits > 0 && c.bits <= 48) {
      EXPECT_FALSE(block.contains(*MacFromUint64((ToUint64(block.last()) + 1) & 0xffffffffffff))) << c.bits;
    }
  }
  EXPECT_EQ(MaskPrefix(address, OuiBits), Mac("70:b3:d5:00:00:00")); // PostgreSQL's trunc()
  const Eui64Block eui64 = BlockOf(MacToEui64(address), 64);
  EXPECT_EQ(eui64.size(), 1u);
  EXPECT_EQ(BlockOf(MacToEui64(address), 0).size(), 0u); // all 2^64
  EXPECT_EQ(BlockOf(MacToEui64(address), 28).last(),
            (Eui64Address{0x70, 0xb3, 0xd5, 0xff, 0xff, 0xff, 0xff, 0xff}));
}

TEST(MacAddressValue, Bit7SetBesideTheModifiedEui64) {
  // Universally administered: setting the bit is inverting it.
  const MacAddress universal = Mac("00:1a:2b:3c:4d:5e");
  EXPECT_EQ(MacToEui64WithBit7Set(universal), MacToModifiedEui64(universal));
  EXPECT_EQ(MacToEui64WithBit7Set(universal), (Eui64Address{0x02, 0x1a, 0x2b, 0xff, 0xfe, 0x3c, 0x4d, 0x5e}));
  // Locally administered: the bit stays set, where the modified EUI-64 clears it.
  const MacAddress local = Mac("02:42:ac:11:00:02");
  EXPECT_EQ(MacToEui64WithBit7Set(local), MacToEui64(local));
  EXPECT_EQ(MacToModifiedEui64(local)[0], 0x00);
  EXPECT_EQ(Eui64WithBit7Set(Eui64Address{0x08, 0, 0x2b, 1, 2, 3, 4, 5}),
            (Eui64Address{0x0a, 0, 0x2b, 1, 2, 3, 4, 5}));
}

} // namespace
