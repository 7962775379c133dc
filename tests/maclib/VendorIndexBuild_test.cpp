// Building the vendor index in pieces: a registry file read in pieces of any
// size gives what it gives read whole, and entries sorted through runs on
// disk give the very index bytes that sorting them in memory gives.
#include "VendorCsv_p.h"
#include "VendorEntrySort_p.h"
#include "VendorIndex_p.h"

#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <random>

using namespace mac;

namespace {

QByteArray readAll(const QString &aPath) {
  QFile file(aPath);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aPath.toStdString();
  return file.readAll();
}

struct Parsed {
  std::vector<std::tuple<std::uint64_t, VendorRegistryKind, std::string>> entries;
  std::string problem;
  bool operator==(const Parsed &) const = default;
};

// The text given to the parser aPiece bytes at a time, what it leaves
// passed again in front of the next piece.
Parsed parseInPieces(const QByteArray &aText, std::size_t aPiece) {
  Parsed result;
  VendorCsvParser parser([&result](std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName) {
    result.entries.emplace_back(aKey, aRegistry, std::string(aName));
  });
  std::string pending;
  std::size_t next = 0;
  while (true) {
    const std::size_t count = std::min(aPiece, static_cast<std::size_t>(aText.size()) - next);
    pending.append(aText.constData() + next, count);
    next += count;
    const bool last = next == static_cast<std::size_t>(aText.size());
    pending.erase(0, parser.parse(pending, last));
    if (last)
      break;
  }
  result.problem = parser.problem();
  return result;
}

Parsed parseWhole(const QByteArray &aText) {
  const VendorFileContent content = ParseVendorCsv(std::string_view(aText.constData(), aText.size()));
  Parsed result;
  for (const VendorEntry &entry : content.entries)
    result.entries.emplace_back(entry.key, entry.registry, entry.organisation);
  result.problem = content.problem;
  return result;
}

TEST(VendorCsvParser, PiecesOfAnySizeGiveWhatTheWholeTextGives) {
  const QString data = qEnvironmentVariable("MACFORMATTER_TEST_DATA") + QStringLiteral("/vendors/");
  const QByteArray texts[] = {
      readAll(data + "oui.csv"),
      readAll(data + "oui36.csv"),
      // A byte order mark, CR LF, a quoted name over lines with doubled
      // quotes, a blank line and rows that are no entries, in the middle.
      "\xEF\xBB\xBFRegistry,Assignment,Organization Name,Organization Address\r\n"
      "MA-L,00D0EF,\"Fern\r\nwald \"\"Instruments\"\"\",\"1 Quarry\r\nRoad\"\r\n\r\n"
      "MA-L,00D0E,Short,x\r\nMA-L,A047D7,\"Quill\"tail,x\r\nMA-S,70B3D5F2F,Marlin,x\r",
      // A record whose name is cut off by the end of the file.
      "MA-L,00D0EF,Fernwald,x\nMA-L,A047D7,\"Quill, In",
      // A last row without its line break, the name whole.
      "MA-L,00D0EF,Fernwald,x\nMA-L,A047D7,Quill,12 Harb",
      // A byte order mark, then nothing; then only a header.
      "\xEF\xBB\xBF",
      "Registry,Assignment,Organization Name,Organization Address\n",
  };
  for (const QByteArray &text : texts) {
    const Parsed whole = parseWhole(text);
    for (std::size_t piece : {1, 2, 3, 5, 17, 64, 1000}) {
      EXPECT_EQ(parseInPieces(text, piece), whole) << "pieces of " << piece << " of " << text.left(60).toStdString();
    }
  }
}

// A row far longer than any registry's is passed over in pieces and counted
// as no entry; the lines after it keep their numbers.
TEST(VendorCsvParser, OverlongRowIsPassedOver) {
  QByteArray inside;
  while (inside.size() < 3 << 20)
    inside += "ab\r\ncd\"\",\rx\n";
  // Rows after it, enough to span several pieces.
  QByteArray after;
  for (int i = 0; i < 30000; ++i)
    after += QStringLiteral("MA-L,%1,Vendor %2,x\n").arg(i * 7, 6, 16, QLatin1Char('0')).arg(i).toUtf8();
  after += "MA-L,F4A4E0,\"Cut";
  const QByteArray before = "MA-L,00D0EF,Fernwald,x\n";
  const QByteArray text = before + "MA-L,A047D7,\"" + inside + "\"tail,x\r\n" + after;
  // What it gives: what a short row that is no entry, over as many lines, gives.
  const qsizetype lines = inside.count('\n') + inside.count("\rx");
  const Parsed expected = parseWhole(before + "MA-X,A047D7,\"" + QByteArray(lines, '\n') + "\",x\r\n" + after);
  ASSERT_EQ(expected.entries.size(), 30001u);
  for (std::size_t piece : {std::size_t{1} << 20, std::size_t{100000}, std::size_t{4093}})
    EXPECT_EQ(parseInPieces(text, piece), expected) << "pieces of " << piece;
}

// Entries with many repeated keys, so that the names of each key must keep
// the order they were added in across runs.
std::vector<VendorEntry> randomEntries(std::size_t aCount) {
  std::mt19937_64 random(7);
  std::vector<VendorEntry> entries;
  for (std::size_t i = 0; i < aCount; ++i) {
    const int bits = std::array{24, 28, 36}[random() % 3];
    const std::uint64_t address = random() % 4096 << 36;
    const QByteArray name = QByteArray::number(static_cast<qulonglong>(i)).repeated(1 + random() % 30);
    entries.push_back(VendorEntry{VendorKey(address | (random() % 16) << 32, bits),
                                  static_cast<VendorRegistryKind>(random() % 4), name.left(255).toStdString()});
  }
  return entries;
}

std::string sortedIndex(const std::vector<VendorEntry> &aEntries, const QString &aSpillFolder, std::size_t aBudget) {
  std::string pages;
  VendorIndexWriter writer([&pages](const char *aPage, std::size_t aSize) {
    pages.append(aPage, aSize);
    return true;
  });
  VendorEntrySorter sorter(aSpillFolder.toStdString(), aBudget);
  for (const VendorEntry &entry : aEntries)
    sorter.add(entry.key, entry.registry, entry.organisation);
  sorter.finish([&writer](std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName) {
    writer.add(aKey, aRegistry, aName);
  });
  EXPECT_TRUE(writer.finishPages());
  return writer.header({}) + pages;
}

TEST(VendorEntrySorter, RunsOnDiskGiveTheIndexThatMemoryGives) {
  const std::vector<VendorEntry> entries = randomEntries(20000);
  const std::string expected = BuildVendorIndex({}, entries);
  TempDir spill;
  struct Case {
    const char *name;
    QString folder;
    std::size_t budget;
  };
  const Case cases[] = {
      {"in memory", QString(), 1 << 20},
      {"dozens of runs", spill.path(), 16 << 10},
      {"a thousand runs", spill.path(), 1 << 10},
      // No temporary file can be made there: everything stays in memory.
      {"folder missing", spill.file("missing"), 16 << 10},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sortedIndex(entries, c.folder, c.budget), expected) << c.name;
  EXPECT_EQ(sortedIndex({}, spill.path(), 64), BuildVendorIndex({}, {}));
}

} // namespace
