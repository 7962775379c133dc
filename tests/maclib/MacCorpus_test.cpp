// Extraction measured on the corpus of real output formats in
// tests/data/corpus (written by generate.py there): every line's addresses
// are found, and nothing else, per line and over the whole text at once.
#include "MacExtract.h"
#include "MacVectorPathTest.h"
#include "MacWriting.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mac;

namespace {

std::vector<std::string> ReadLines(const char *aName) {
  QFile file(qEnvironmentVariable("MACFORMATTER_TEST_DATA") + QStringLiteral("/corpus/") + QLatin1String(aName));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aName;
  std::vector<std::string> lines;
  for (const QByteArray &line : file.readAll().split('\n'))
    lines.push_back(line.toStdString());
  if (!lines.empty() && lines.back().empty())
    lines.pop_back();
  return lines;
}

std::string FoundIn(std::string_view aText) {
  std::string found;
  MacAddressFinder finder(aText);
  while (const auto match = finder.Next()) {
    if (!found.empty())
      found += ' ';
    found += FormatMac(match->address, MacFormat::Colon);
  }
  return found;
}

// On the finder's vector paths and on its plain paths.
class MacCorpusPaths : public MacVectorPathTest {};
INSTANTIATE_MAC_VECTOR_PATH_TEST(MacCorpusPaths);

TEST_P(MacCorpusPaths, PrecisionAndRecallAreComplete) {
  const std::vector<std::string> corpus = ReadLines("corpus.txt");
  const std::vector<std::string> expected = ReadLines("expected.txt");
  ASSERT_GE(corpus.size(), 1000u);
  ASSERT_EQ(corpus.size(), expected.size());
  std::string whole, allExpected;
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    EXPECT_EQ(FoundIn(corpus[i]), expected[i]) << "line " << i + 1 << ": " << corpus[i];
    whole += corpus[i] + '\n';
    if (!expected[i].empty() && !allExpected.empty())
      allExpected += ' ';
    allExpected += expected[i];
  }
  EXPECT_EQ(FoundIn(whole), allExpected);
}

} // namespace
