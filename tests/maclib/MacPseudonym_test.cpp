// Keyed pseudonyms: the HMAC against OpenSSL's, the permutation's bits and
// its lack of collisions, the key file's text, and text rewritten in its
// own notation.
#include "HmacSha256.h"
#include "MacVectorPathTest.h"
#include "MacExtract.h"
#include "MacLenientReading.h"
#include "MacPseudonym.h"
#include "MacWriting.h"

#include <gtest/gtest.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <random>
#include <regex>
#include <thread>
#include <vector>

using namespace mac;

namespace {

PseudonymKey KeyOf(std::uint8_t aSeed) {
  PseudonymKey key;
  for (std::size_t i = 0; i < key.bytes.size(); ++i)
    key.bytes[i] = static_cast<std::uint8_t>(aSeed * 31 + i * 7);
  return key;
}

// Both the portable code and, where the processor has them, its SHA
// instructions.
class HmacSha256Paths : public MacVectorPathTest {};
INSTANTIATE_MAC_VECTOR_PATH_TEST(HmacSha256Paths);

TEST_P(HmacSha256Paths, AgreesWithOpenSslOverRandomKeysAndMessages) {
  std::mt19937 random(20261230);
  // Lengths of 0 to 200 bytes, across the block edges (55, 56, 63, 64, 65).
  std::uniform_int_distribution<int> length(0, 200), byte(0, 255);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> key(static_cast<std::size_t>(length(random)));
    std::vector<std::uint8_t> message(static_cast<std::size_t>(length(random)));
    for (auto &b : key)
      b = static_cast<std::uint8_t>(byte(random));
    for (auto &b : message)
      b = static_cast<std::uint8_t>(byte(random));
    Sha256Digest expected;
    unsigned size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), expected.data(),
         &size);
    ASSERT_EQ(HmacSha256(key)(message), expected) << "key " << key.size() << " message " << message.size();
    SHA256(message.data(), message.size(), expected.data());
    ASSERT_EQ(Sha256(message), expected) << "message " << message.size();
  }
}

TEST(MacPseudonym, InvertsTheLocalBitKeepsTheGroupBitOrTheVendorAndIsStable) {
  const PseudonymKey key = KeyOf(1);
  Pseudonymiser cached(key, false), cachedVendor(key, true);
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t value = random();
    MacAddress address;
    for (int b = 0; b < 6; ++b)
      address[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(value >> (8 * b));
    const MacAddress pseudonym = Pseudonymise(address, key, false);
    if (pseudonym == address)
      continue; // kept as it is (a reserved group address)
    EXPECT_EQ(pseudonym[0] & 0x03, (address[0] & 0x03) ^ 0x02);
    // The local bit is part of the address: its two values, two pseudonyms
    // with nothing else in common.
    MacAddress twin = address;
    twin[0] ^= 0x02;
    const MacAddress twinPseudonym = Pseudonymise(twin, key, false);
    EXPECT_NE(twinPseudonym, pseudonym);
    EXPECT_FALSE(std::equal(pseudonym.begin() + 1, pseudonym.end(), twinPseudonym.begin() + 1));
    EXPECT_EQ(cached.Pseudonym(address), pseudonym);
    EXPECT_EQ(cached.Pseudonym(address), pseudonym); // from the remembered answer
    const MacAddress vendorKept = Pseudonymise(address, key, true);
    EXPECT_TRUE(std::equal(address.begin(), address.begin() + 3, vendorKept.begin()));
    EXPECT_EQ(cachedVendor.Pseudonym(address), vendorKept);
  }
  // The same key gives the same pseudonym in every run and build (a web page
  // and another process must agree; the figures were worked out apart, with
  // Python's hmac), a universal address the same as before the local bit
  // entered the permutation; another key another one.
  const MacAddress address{0x00, 0x0c, 0x29, 0x0c, 0x47, 0xd5};
  EXPECT_EQ(FormatMac(Pseudonymise(address, key, false), MacFormat::Colon), "6e:37:69:a8:b7:ed");
  EXPECT_EQ(FormatMac(Pseudonymise(address, key, true), MacFormat::Colon), "00:0c:29:4b:02:5c");
  EXPECT_NE(Pseudonymise(address, KeyOf(2), false), Pseudonymise(address, key, false));
}

// Ten million addresses (a sweep through the low bytes and a spread over
// the high ones, the local and group bits taking every value) give ten
// million pseudonyms; with the vendor kept, every address of one OUI a
// different one. Worked out on eight threads, to stay quick.
TEST(MacPseudonym, NoTwoAddressesShareAPseudonym) {
  const PseudonymKey key = KeyOf(3);
  constexpr std::uint64_t count = 10'000'000;
  constexpr std::uint64_t threads = 8;
  std::vector<std::uint64_t> seen(count);
  std::vector<std::thread> workers;
  for (std::uint64_t t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      Pseudonymiser pseudonymiser(key, false);
      for (std::uint64_t i = t; i < count; i += threads) {
        const std::uint64_t value = (i * 0x9E3779B97F4Bull) & 0xffffffffffffull; // odd factor: distinct values
        MacAddress address;
        for (int b = 0; b < 6; ++b)
          address[static_cast<std::size_t>(5 - b)] = static_cast<std::uint8_t>(value >> (8 * b));
        const MacAddress pseudonym = pseudonymiser.Pseudonym(address);
        std::uint64_t number = 0;
        for (const std::uint8_t byte : pseudonym)
          number = number << 8 | byte;
        seen[i] = number;
      }
    });
  for (std::thread &worker : workers)
    worker.join();
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());

  Pseudonymiser vendor(key, true);
  std::vector<bool> taken(1 << 24);
  for (std::uint32_t low = 0; low < (1u << 24); low += 1) {
    if (low % 16 != 0)
      continue; // a million of the block's addresses
    const MacAddress pseudonym = vendor.Pseudonym(MacAddress{0x00, 0x0c, 0x29, static_cast<std::uint8_t>(low >> 16),
                                                             static_cast<std::uint8_t>(low >> 8),
                                                             static_cast<std::uint8_t>(low)});
    const std::uint32_t index = std::uint32_t{pseudonym[3]} << 16 | std::uint32_t{pseudonym[4]} << 8 | pseudonym[5];
    ASSERT_FALSE(taken[index]) << low;
    taken[index] = true;
  }
}

TEST(MacPseudonym, KeyTextReadsBackAndDamagedTextIsRefused) {
  const PseudonymKey key = KeyOf(4);
  const std::string text = WritePseudonymKey(key);
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{64}\n")));
  for (const std::string &good : {text, text.substr(0, 64), text.substr(0, 64) + "\r\n"}) {
    const auto read = ReadPseudonymKey(good);
    ASSERT_TRUE(read) << good;
    EXPECT_EQ(read->bytes, key.bytes);
  }
  std::string upper = text;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_TRUE(ReadPseudonymKey(upper));
  for (const std::string &bad : {std::string(), text.substr(0, 63), text.substr(0, 62) + "g0\n", text + "\n",
                                 " " + text, text.substr(0, 64) + "00\n"})
    EXPECT_FALSE(ReadPseudonymKey(bad)) << bad;
}

TEST(MacPseudonym, TextKeepsEachAddressesNotationAndEveryOtherByte) {
  const PseudonymKey key = KeyOf(5);
  const struct {
    std::string written;
    std::string shape; // the pseudonym must be written like this
  } cases[] = {
      {"00:0c:29:0c:47:d5", "([0-9a-f]{2}:){5}[0-9a-f]{2}"},
      {"00-0C-29-0C-47-D5", "([0-9A-F]{2}-){5}[0-9A-F]{2}"},
      {"00:0C-29:0c-47:D5", "[0-9a-f]{2}:[0-9a-f]{2}-[0-9a-f]{2}:[0-9a-f]{2}-[0-9a-f]{2}:[0-9a-f]{2}"},
      {"000c.290c.47d5", "[0-9a-f]{4}\\.[0-9a-f]{4}\\.[0-9a-f]{4}"},
      {"000C-290C-47D5", "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}"},
      {"000c29-0c47d5", "[0-9a-f]{6}-[0-9a-f]{6}"},
      {"0:c:29:c:47:d5", "([1-9a-f]?[0-9a-f]:){5}[1-9a-f]?[0-9a-f]"}, // BSD's groups without leading zeros
  };
  for (const auto &c : cases) {
    const std::string line = "at " + c.written + " [ether] on en0\n";
    const std::string out = PseudonymiseText(line, key, false);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(out, match, std::regex("at (" + c.shape + ") \\[ether\\] on en0\n"))) << out;
    MacAddressFinder original(line), rewritten(out);
    EXPECT_EQ(rewritten.Next()->address, Pseudonymise(original.Next()->address, key, false)) << out;
  }
  // Ranges, a firewall's MAC= field (its EtherType kept), an IPv6 address
  // formed from a MAC; UTF-8, NUL and words around them untouched.
  const std::string text = std::string("range 00:11:22:33:44:55-00:11:22:33:44:99 é\0 ", 46) +
                           "MAC=ff:ff:ff:ff:ff:ff:52:54:00:3a:7b:c1:08:00 SRC=10.0.0.1\n"
                           "from fe80::20c:29ff:fe0c:47d5%eth0 and FE80::20C:29FF:FE0C:47D5/64 and fd00::1\n";
  const std::string out = PseudonymiseText(text, key, false);
  const auto p = [&](const char *aAddress, bool aUpper = false) {
    std::string written = FormatMac(Pseudonymise(*ParseMacAddressLenient(aAddress), key, false), MacFormat::Colon);
    if (aUpper)
      std::transform(written.begin(), written.end(), written.begin(), ::toupper);
    return written;
  };
  const MacAddress ipv6Mac = Pseudonymise(*ParseMacAddressLenient("00:0c:29:0c:47:d5"), key, false);
  std::string linkLocal = FormatMac(ipv6Mac, MacFormat::LinkLocal), upperLinkLocal = linkLocal;
  std::transform(upperLinkLocal.begin(), upperLinkLocal.end(), upperLinkLocal.begin(), ::toupper);
  EXPECT_EQ(out, "range " + p("00:11:22:33:44:55") + "-" + p("00:11:22:33:44:99") + std::string(" é\0 ", 5) +
                     "MAC=" + p("ff:ff:ff:ff:ff:ff") + ":" + p("52:54:00:3a:7b:c1") + ":08:00 SRC=10.0.0.1\n" +
                     "from " + linkLocal + "%eth0 and " + upperLinkLocal + "/64 and fd00::1\n");
  // What -x does not take for an address stays as it is.
  EXPECT_EQ(PseudonymiseText("no address here: 10:02:11, fd00::10:20:30:40:50:60", key, false),
            "no address here: 10:02:11, fd00::10:20:30:40:50:60");
}

} // namespace
