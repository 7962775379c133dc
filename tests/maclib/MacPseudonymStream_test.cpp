// Pseudonymising in pieces: the known addresses in bounded memory, and a
// large text of every notation, read in pieces cut anywhere with pauses
// between them, in which an independent search finds no address left.
#include "MacExtract.h"
#include "MacPseudonym.h"
#include "MacPseudonymStream.h"
#include "PseudonymLeakCheck.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace mac;

namespace {

PseudonymKey TestKey() {
  PseudonymKey key;
  for (std::size_t i = 0; i < key.bytes.size(); ++i)
    key.bytes[i] = static_cast<std::uint8_t>(0x3C ^ (7 * i));
  return key;
}

// The project's corpus of real output formats and the addresses in it.
leakcheck::Generated CorpusTexts() {
  const QString folder = qEnvironmentVariable("MACFORMATTER_TEST_DATA") + QStringLiteral("/corpus/");
  QFile corpus(folder + QStringLiteral("corpus.txt")), expected(folder + QStringLiteral("expected.txt"));
  if (!corpus.open(QIODevice::ReadOnly) || !expected.open(QIODevice::ReadOnly))
    return {};
  return leakcheck::FromCorpus(corpus.readAll().toStdString(), expected.readAll().toStdString());
}

TEST(KnownAddresses, KeepsWhatWasAddedUpToItsLimit) {
  KnownAddresses known(3000);
  for (std::uint32_t i = 0; i < 3000; ++i)
    ASSERT_TRUE(known.Add(MacAddress{0, 1, 2, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 7}));
  EXPECT_TRUE(known.Add(MacAddress{0, 1, 2, 0, 5, 7})); // there already
  EXPECT_EQ(known.Size(), 3000u);
  EXPECT_FALSE(known.Full());
  EXPECT_TRUE(known.Contains(MacAddress{0, 1, 2, 11, 183, 7}));
  EXPECT_FALSE(known.Contains(MacAddress{0, 1, 2, 11, 184, 7}));
  EXPECT_FALSE(known.Add(MacAddress{9, 9, 9, 9, 9, 9}));
  EXPECT_TRUE(known.Full());
  EXPECT_FALSE(known.Contains(MacAddress{9, 9, 9, 9, 9, 9}));
  // The all-zero address is an address like any other.
  KnownAddresses zero;
  EXPECT_FALSE(zero.Contains(MacAddress{}));
  zero.Add(MacAddress{});
  EXPECT_TRUE(zero.Contains(MacAddress{}));
}

// With the table full, what is recognised is still replaced.
TEST(KnownAddresses, AFullTableStillLetsWhatIsRecognisedBeReplaced) {
  KnownAddresses known(1);
  PseudonymStream stream(TestKey(), false, known);
  std::string out;
  stream.Write("lladdr 00:0c:29:0c:47:d5 and 3c:b0:ed:9a:10:ee as 3cb0ed9a10ee\n", out);
  stream.Write("then 3cb0ed9a10ee\n", out);
  stream.Finish(out);
  EXPECT_TRUE(stream.Full());
  EXPECT_EQ(out.find("00:0c:29:0c:47:d5"), std::string::npos) << out;
  EXPECT_EQ(out.find("3c:b0:ed:9a:10:ee"), std::string::npos) << out;
  // In the same piece its other notations go too; in a later one they stay:
  // the price of a full table.
  EXPECT_EQ(out.find("3cb0ed9a10ee"), out.find("then ") + 5) << out;
}

// The text through a collector (first pass) and a stream (second pass),
// handed in pieces of random sizes with pauses (Flush) between some.
std::string TwoPasses(const std::string &aText, std::uint64_t aSeed, bool aKeepVendor) {
  std::mt19937_64 random(aSeed);
  const auto pieces = [&](auto &&aTake) {
    for (std::size_t pos = 0; pos < aText.size();) {
      const std::size_t size = std::min<std::size_t>(aText.size() - pos, 1 + random() % (random() % 4 ? 100 : 70000));
      aTake(std::string_view(aText).substr(pos, size), random() % 3 == 0);
      pos += size;
    }
  };
  KnownAddresses known;
  AddressCollector collector(known);
  pieces([&](std::string_view aPiece, bool) { collector.Collect(aPiece); });
  collector.Finish();
  PseudonymStream stream(TestKey(), aKeepVendor, known);
  std::string out;
  std::size_t linesIn = 0, linesOut = 0, counted = 0;
  pieces([&](std::string_view aPiece, bool aPause) {
    stream.Write(aPiece, out);
    // Every complete line goes out at once.
    linesIn += static_cast<std::size_t>(std::count(aPiece.begin(), aPiece.end(), '\n'));
    linesOut += static_cast<std::size_t>(std::count(out.begin() + static_cast<std::ptrdiff_t>(counted), out.end(), '\n'));
    counted = out.size();
    EXPECT_EQ(linesOut, linesIn);
    if (aPause)
      stream.Flush(out);
  });
  stream.Finish(out);
  EXPECT_FALSE(stream.Full());
  return out;
}

TEST(PseudonymStream, NoAddressOfALargeTextIsLeftInAnyNotation) {
  leakcheck::Generated generated = leakcheck::Generate(26, 4000, true);
  const leakcheck::Generated corpus = CorpusTexts();
  ASSERT_GT(corpus.addresses.size(), 1000u);
  generated.text += corpus.text;
  generated.addresses.insert(generated.addresses.end(), corpus.addresses.begin(), corpus.addresses.end());
  ASSERT_GT(generated.text.size(), std::size_t{2} << 20);

  // The search finds every address in the text as it was.
  ASSERT_GT(leakcheck::Leaks(generated.text, generated.addresses).size(), generated.addresses.size());

  const std::string out = TwoPasses(generated.text, 1, false);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(generated.text.begin(), generated.text.end(), '\n'));
  const std::vector<std::string> leaks = leakcheck::Leaks(out, generated.addresses);
  EXPECT_TRUE(leaks.empty()) << leaks.size() << " left, the first: " << leaks.front();
  // Broadcast, all zeros and reserved groups stay.
  for (const MacAddress &kept : generated.keptAsItIs)
    EXPECT_NE(out.find(leakcheck::Groups(kept, ":")), std::string::npos) << leakcheck::Groups(kept, ":");
  // Pieces and pauses change nothing.
  EXPECT_TRUE(TwoPasses(generated.text, 2, false) == out);
  EXPECT_TRUE(PseudonymiseText(generated.text, TestKey(), false) == out);

  // With the vendors kept, the last three bytes of each address go; the
  // search looks for the whole addresses.
  const std::string vendors = TwoPasses(generated.text, 3, true);
  const std::vector<std::string> vendorLeaks = leakcheck::Leaks(vendors, generated.addresses);
  EXPECT_TRUE(vendorLeaks.empty()) << vendorLeaks.size() << " left, the first: " << vendorLeaks.front();
}

// Every notation of a known address is written again in that notation;
// what the text says is no address stays.
TEST(PseudonymStream, EachNotationIsWrittenAsItWas) {
  const MacAddress address{0x3c, 0xb0, 0xed, 0x9a, 0x10, 0xee};
  Pseudonymiser pseudonymiser(TestKey(), false);
  const MacAddress p = pseudonymiser.Pseudonym(address);
  const std::string bare = leakcheck::Bare(p);
  const std::string in = "cli 3C-B0-ED-9A-10-EE [3cb0ed9a10ee] 8000.3cb0ed9a10ee 80003cb0ed9a10ee 3cb0ed-9a10ee "
                         "3c b0 ed 9a 10 ee 3cb0:ed9a:10ee 3CB0.ED9A.10EE fe80::3eb0:edff:fe9a:10ee. "
                         "3c:b0:ed:ff:fe:9a:10:ee 3eb0:edff:fe9a:10ee 3cb0edfffe9a10ee 3cb0.edff.fe9a.10ee "
                         "dl_src=3c:b0:ed:9a:10:ee/3c:b0:ed:9a:10:ee mask 3c:b0:ed:9a:10:ee\n";
  const std::string out = PseudonymiseText(in, TestKey(), false);
  const std::string upperBare = leakcheck::Upper(bare);
  const std::string expected =
      "cli " + leakcheck::Upper(leakcheck::Groups(p, "-")) + " [" + bare + "] 8000." + bare + " 8000" + bare + " " +
      bare.substr(0, 6) + "-" + bare.substr(6) + " " + leakcheck::Groups(p, " ") + " " + bare.substr(0, 4) + ":" +
      bare.substr(4, 4) + ":" + bare.substr(8) + " " + upperBare.substr(0, 4) + "." + upperBare.substr(4, 4) + "." +
      upperBare.substr(8) + " fe80::" + leakcheck::InterfaceIdentifier(p) + ". " +
      leakcheck::Groups(p, ":").substr(0, 8) + ":ff:fe" + leakcheck::Groups(p, ":").substr(8) + " " +
      leakcheck::InterfaceIdentifier(p, true) + " " + bare.substr(0, 6) + "fffe" + bare.substr(6) + " " +
      bare.substr(0, 4) + "." + bare.substr(4, 2) + "ff.fe" + bare.substr(6, 2) + "." + bare.substr(8) + " dl_src=" +
      leakcheck::Groups(p, ":") + "/3c:b0:ed:9a:10:ee mask 3c:b0:ed:9a:10:ee\n";
  EXPECT_EQ(out, expected);
  // Twelve digits that nothing names an address stay.
  EXPECT_EQ(PseudonymiseText("serial 3cb0ed9a10ee\n", TestKey(), false), "serial 3cb0ed9a10ee\n");
}

// A stream holds back no more than a line, and in a line without end no
// more than 64 KiB; a pause lets out all but what may still grow into an
// address.
TEST(PseudonymStream, HoldsBackLittle) {
  KnownAddresses known;
  PseudonymStream stream(TestKey(), false, known);
  std::string out;
  stream.Write("Chassis Id: ", out);
  EXPECT_EQ(out, "");
  stream.Flush(out);
  EXPECT_EQ(out, "Chassis I"); // "d: " may begin an address
  stream.Write("9C7A03A10D60 seen on port ", out);
  stream.Flush(out);
  EXPECT_EQ(out.find("9C7A03A10D60"), std::string::npos) << out; // the label was read all the same
  EXPECT_TRUE(out.ends_with("seen on port")) << out;
  stream.Write("1 ", out);
  stream.Write("and 9c:7a:03", out);
  stream.Flush(out);
  EXPECT_TRUE(out.ends_with("port 1 an")) << out;
  stream.Write(":a1:0d:60\n", out);
  EXPECT_TRUE(out.ends_with("\n"));
  EXPECT_EQ(out.find("9c:7a:03:a1:0d:60"), std::string::npos) << out;
  stream.Finish(out);

  std::string endless;
  while (endless.size() < (std::size_t{1} << 20))
    endless += "00:11:22:33:44:55 ";
  out.clear();
  for (std::size_t pos = 0; pos < endless.size(); pos += 4096) {
    stream.Write(std::string_view(endless).substr(pos, 4096), out);
    EXPECT_LE(pos + 4096 - out.size(), std::size_t{70} * 1024);
  }
  stream.Finish(out);
  EXPECT_EQ(out.size(), endless.size());
  EXPECT_EQ(out.find("00:11:22:33:44:55"), std::string::npos);
}

} // namespace
