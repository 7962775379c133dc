// Searching the registry's blocks by organisation: words without case and
// accents, whole words only, patterns, over the registry fixtures.
#include "VendorSearch.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace mac;

namespace {

// The rows pair a hit with a near miss: "co ltd" is found in "CO.,LTD" because the full stop and
// comma separate words, while "tech" is refused although "TECHNOLOGIES" begins with it.
TEST(VendorSearch, WordsMatchWholeWordsWithoutCaseOrAccents) {
  const struct {
    const char *query;
    const char *organisation;
    bool matches;
  } cases[] = {
      {"vmware", "VMware, Inc.", true},
      {"INC VMWARE", "VMware, Inc.", true},            // any order
      {"nat", "Nordvik N\u00e4t AB", true},            // accents aside
      {"N\u00c4T nordvik", "Nordvik Nat AB", true},    // in the query too
      {"societe", "Soci\u00e9t\u00e9 de Transport de Montr\u00e9al", true},
      {"soci\u00e9t\u00e9", "SOCIETE EVIRA", true},
      {"STRASSE", "Stra\u00dfe AG", false},            // no guessing beyond folding
      {"tech", "HUAWEI TECHNOLOGIES CO.,LTD", false},  // whole words only
      {"co ltd", "HUAWEI TECHNOLOGIES CO.,LTD", true}, // punctuation splits words
      {"vmware dell", "VMware, Inc.", false},          // every word
      {"ink", "Quill, Ink & Co. \"Stationers\"", true},
  };
  // The narrow literals hold the accented letters as UTF-8, hence fromUtf8 on both sides; the
  // streamed pair tells which row failed.
  for (const auto &c : cases)
    EXPECT_EQ(VendorQuery::Words(QString::fromUtf8(c.query)).matches(QString::fromUtf8(c.organisation)), c.matches)
        << c.query << " / " << c.organisation;
  // Blanks, a comma and a dash leave no word to look for, which must be reported as an error.
  EXPECT_FALSE(VendorQuery::Words(QStringLiteral(" ,- ")).error().isEmpty());
}

TEST(VendorSearch, PatternsMatchTheNameAsRegistered) {
  EXPECT_TRUE(VendorQuery::Pattern(QStringLiteral("^vm")).matches(QStringLiteral("VMware, Inc.")));
  // The anchor stands for the start of the whole name, not of a word, so "Inc." further along does
  // not count.
  EXPECT_FALSE(VendorQuery::Pattern(QStringLiteral("^inc")).matches(QStringLiteral("VMware, Inc.")));
  // \w has to take the accented letter as a word character, since a pattern sees the name
  // unfolded.
  EXPECT_TRUE(VendorQuery::Pattern(QStringLiteral("n\\w+t ab$")).matches(QString::fromUtf8("Nordvik N\u00e4t AB")));
  const VendorQuery invalid = VendorQuery::Pattern(QStringLiteral("(vm"));
  EXPECT_TRUE(invalid.error().startsWith(QStringLiteral("not a valid regular expression"))) << invalid.error().toStdString();
  // A broken pattern matches nothing, not even a text equal to itself: there is no falling back to
  // a literal search.
  EXPECT_FALSE(invalid.matches(QStringLiteral("(vm")));
}

// Every registry's blocks, in prefix order.
TEST(VendorSearch, FindsBlocksOfEveryRegistry) {
  // Declared before the registry, so the folder outlives it.
  TempDir cache;
  VendorRegistryOptions options;
  options.registryFolder = qEnvironmentVariable("MACFORMATTER_TEST_DATA") + QStringLiteral("/vendors");
  options.cacheFolder = cache.path();
  VendorRegistry registry(options);
  const std::vector<VendorBlock> ieee =
      SearchVendorBlocks(registry.blocks(), VendorQuery::Words(QStringLiteral("registration authority")));
  QStringList found;
  for (const VendorBlock &block : ieee)
    found << VendorRegistryName(block.registry) + " " + block.assignment();
  // The list is compared in order, so both a missing block and a changed sequence fail.
  EXPECT_EQ(found, QStringList({"MA-L 0050C2", "MA-L 70B3D5", "MA-L 741AE0"}));
  const std::vector<VendorBlock> small = SearchVendorBlocks(
      registry.blocks(), VendorQuery::Pattern(QStringLiteral("gmbh|s\\.r\\.o\\.|robotics")));
  found.clear();
  for (const VendorBlock &block : small)
    found << VendorRegistryName(block.registry) + " " + block.assignment() + " " + QString::number(block.prefixBits);
  // Prefix order runs across the registries: the IAB block comes first and the MA-M block last
  // because 0050C2 < 70B3D5 < 741AE0.
  EXPECT_EQ(found, QStringList({"IAB 0050C27D5 36", "MA-S 70B3D5719 36", "MA-S 70B3D5F2F 36", "MA-M 741AE09 28"}));
}

} // namespace
