// The in-memory vendor table: built from the registry CSV files, looked up,
// written to its byte form and read back.
#include "VendorTable.h"

#include <QFile>
#include <gtest/gtest.h>

#include <string>

using namespace mac;

namespace {

// The open check is not fatal, because ASSERT_TRUE cannot be used in a function that returns a
// value; a missing file therefore gives an empty string, and the tests fail later on their counts
// and lookups.
std::string fixture(const char *aName) {
  QFile file(qEnvironmentVariable("MACFORMATTER_TEST_DATA") + QStringLiteral("/vendors/") + QString::fromLatin1(aName));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aName;
  return file.readAll().toStdString();
}

// All four fixture files, MA-L first.
VendorTable fixtureTable() {
  VendorTable table;
  for (const char *name : {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"})
    table.AddCsv(fixture(name));
  // The tests set the date by hand, so the byte form has a known value to carry.
  table.setDate("2026-12-01");
  return table;
}

// The name becomes part of the test's name, so it must be unique and consist of letters, digits
// and underscores. Registry and assignment are null together with the organisation and are not
// looked at then.
struct LookupCase {
  const char *name;
  MacAddress address;
  const char *organisation; // nullptr: no vendor
  const char *registry;
  const char *assignment;
};

// Several rows sit on either side of a block's edge: 74:1A:E0:90 lies in the 28-bit block 741AE09,
// while 74:1A:E0:B0 falls back to the 24-bit 741AE0 around it. Likewise 70:B3:D5:F2:FF:FF is the
// last address of 70B3D5F2F, and the next address belongs to 70B3D5. A first byte of 01 is looked
// up as 00, but 02 keeps its bit and finds nothing.
const LookupCase lookupCases[] = {
    {"MaL", {0x00, 0xD0, 0xEF, 0x12, 0x34, 0x56}, "Fernwald Instruments", "MA-L", "00D0EF"},
    {"MaMWinsOverItsMaL", {0x74, 0x1A, 0xE0, 0x90, 0x00, 0x01}, "Tern Avionics GmbH", "MA-M", "741AE09"},
    {"MaLAroundAnMaM", {0x74, 0x1A, 0xE0, 0xB0, 0x00, 0x01}, "IEEE Registration Authority", "MA-L", "741AE0"},
    {"MaSWinsOverItsMaL", {0x70, 0xB3, 0xD5, 0xF2, 0xFF, 0xFF}, "Marlin Telemetry s.r.o.", "MA-S", "70B3D5F2F"},
    {"NextMaSBlockIsTheMaL", {0x70, 0xB3, 0xD5, 0xF3, 0x00, 0x00}, "IEEE Registration Authority", "MA-L", "70B3D5"},
    {"Iab", {0x00, 0x50, 0xC2, 0x7D, 0x50, 0x00}, "Brightwater Signal GmbH", "IAB", "0050C27D5"},
    {"QuotedNameWithQuotes", {0xA0, 0x47, 0xD7, 0, 0, 1}, "Quill, Ink & Co. \"Stationers\"", "MA-L", "A047D7"},
    {"BlanksAroundNameRemoved", {0x3C, 0x2E, 0xF9, 0, 0, 1}, "Padded Name Industries", "MA-L", "3C2EF9"},
    {"GroupBitCleared", {0x01, 0xD0, 0xEF, 0x00, 0x00, 0x01}, "Fernwald Instruments", "MA-L", "00D0EF"},
    {"UnlistedLocalBitsHaveNone", {0x02, 0xD0, 0xEF, 0x00, 0x00, 0x01}, nullptr, nullptr, nullptr},
    {"BroadcastHasNone", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, nullptr, nullptr, nullptr},
    {"UnassignedHasNone", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, nullptr, nullptr, nullptr},
};

class VendorTableLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(VendorTableLookup, LongestPrefixWins) {
  const LookupCase &c = GetParam();
  const VendorTable built = fixtureTable();
  const std::optional<VendorTable> read = VendorTable::FromBytes(built.bytes());
  ASSERT_TRUE(read);
  // Both tables answer the same case, so a block lost or altered by the byte form shows up as a
  // failure in the second round only.
  for (const VendorTable *table : {&built, &*read}) {
    SCOPED_TRACE(table == &built ? "built" : "read back");
    const std::optional<VendorTableBlock> block = table->lookup(c.address);
    if (!c.organisation) {
      // The organisation is evaluated only when the expectation fails, which is just when the
      // block holds a value.
      EXPECT_FALSE(block) << block->organisation;
      continue;
    }
    ASSERT_TRUE(block);
    EXPECT_EQ(block->organisation, c.organisation);
    EXPECT_EQ(block->registry, c.registry);
    EXPECT_EQ(block->assignment(), c.assignment);
    // Each hex digit of the assignment stands for four bits: "00D0EF" gives 24, "741AE09" 28 and
    // "70B3D5F2F" 36.
    EXPECT_EQ(block->prefixBits, static_cast<int>(std::string_view(c.assignment).size()) * 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, VendorTableLookup, ::testing::ValuesIn(lookupCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(VendorTable, ByteFormKeepsDateAndEveryBlock) {
  const VendorTable built = fixtureTable();
  EXPECT_EQ(built.size(), 12u);
  const std::string bytes = built.bytes();
  const std::optional<VendorTable> read = VendorTable::FromBytes(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->date(), "2026-12-01");
  EXPECT_EQ(read->size(), built.size());
  // Writing the table read back must give identical bytes, so the form depends on the content
  // alone and not on how the table came about.
  EXPECT_EQ(read->bytes(), bytes);
  // "IEEE Registration Authority" stands three times in the file, once in the bytes.
  EXPECT_EQ(bytes.find("IEEE Registration Authority"), bytes.rfind("IEEE Registration Authority"));
}

TEST(VendorTable, RowsThatAreNoEntryAreSkipped) {
  VendorTable table;
  const VendorCsvTally tally = table.AddCsv("Registry,Assignment,Organization Name,Organization Address\n"
                                            "MA-L,00D0EF,Fernwald Instruments,Road 1\n"
                                            "\n"
                                            "MA-X,00D0F0,Unknown registry,\n"
                                            "MA-L,00D0F,Too short,\n"
                                            "MA-M,00D0F01,Short for MA-L but right for MA-M,\n"
                                            "MA-L,00D0G1,Not hex,\n"
                                            "MA-L,00D0F2,   ,\n"
                                            "ma-l,00d0f3,Lower-case registry and digits,\n"
                                            "MA-L,00D0F4,Cut off in its na");
  // Taken are 00D0EF, 00D0F01 and the lower-case 00d0f3. The header and the empty line count as
  // neither taken nor skipped, which leaves five skipped rows.
  EXPECT_EQ(tally.taken, 3u);
  EXPECT_EQ(tally.skipped, 5u);
  EXPECT_TRUE(table.lookup({0x00, 0xD0, 0xF3, 0, 0, 0}));
  // The text ends inside the name column, so nothing shows that the name is complete, and a
  // shortened name must not enter the table.
  EXPECT_FALSE(table.lookup({0x00, 0xD0, 0xF4, 0, 0, 0}));
  // A last row whose address column follows its name was not cut in the name.
  VendorTable whole;
  // The comma after the name proves it whole even without a final line break. The text also has no
  // header row, so its first line is read as data.
  EXPECT_EQ(whole.AddCsv("MA-L,00D0F4,Complete,Street").taken, 1u);
}

TEST(VendorTable, ABlockListedForSeveralOrganisationsNamesEach) {
  VendorTable table;
  table.AddCsv("MA-L,00D0EF,First,\n");
  table.AddCsv("MA-L,00D0EF,Second,\nMA-L,00D0EE,Other,\n");
  // The same rows again name no one twice.
  table.AddCsv("MA-L,00D0EF,Second,\nMA-L,00D0EF,First,\n");
  // Five rows were added, but size() counts blocks: 00D0EF and 00D0EE.
  EXPECT_EQ(table.size(), 2u);
  // Names are joined in the order they were first added, across separate AddCsv calls.
  EXPECT_EQ(table.lookup({0x00, 0xD0, 0xEF, 0, 0, 0})->organisation, "First / Second");
  const std::optional<VendorTable> read = VendorTable::FromBytes(table.bytes());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->lookup({0x00, 0xD0, 0xEF, 0, 0, 0})->organisation, "First / Second");
  // Names that would not fit the byte form's length are left out whole.
  VendorTable crowded;
  // Joined, the names would take 200 + 3 + 60 = 263 bytes, over the limit of 255, so the second is
  // dropped and not cut.
  crowded.AddCsv("MA-L,00D0EF," + std::string(200, 'a') + ",\nMA-L,00D0EF," + std::string(60, 'b') + ",\n");
  EXPECT_EQ(crowded.lookup({0x00, 0xD0, 0xEF, 0, 0, 0})->organisation, std::string(200, 'a'));
}

TEST(VendorTable, LongNamesAreCutOnACharacterBoundary) {
  // 254 ASCII bytes, then a two-byte character across the 255-byte limit.
  const std::string name = std::string(254, 'n') + "\xC3\xA9" + "tail";
  VendorTable table;
  table.AddCsv("MA-L,00D0EF," + name + ",\n");
  // The name is checked after a trip through the bytes, since the limit belongs to that form.
  // Cutting at 255 would keep the first byte of the two-byte character alone and leave invalid
  // UTF-8, so the name ends at 254.
  const std::optional<VendorTable> read = VendorTable::FromBytes(table.bytes());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->lookup({0x00, 0xD0, 0xEF, 0, 0, 0})->organisation, std::string(254, 'n'));
}

TEST(VendorTable, DamagedBytesAreRefused) {
  const std::string bytes = fixtureTable().bytes();
  // The undamaged bytes must be accepted first; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(VendorTable::FromBytes(bytes));
  // The blocks stand at the end, 12 of them with 10 bytes each. The offsets below count from here,
  // so a change to the fixtures' block count or to the record's layout has to be followed in this
  // test.
  const std::size_t blocksAt = bytes.size() - 12 * 10;
  struct Damage {
    const char *name;
    std::string bytes;
  };
  std::string wrongMagic = bytes;
  wrongMagic[0] = 'X';
  std::string tooManyBlocks = bytes;
  // One more than the 12 blocks present, so the count no longer agrees with the length.
  tooManyBlocks[8] = static_cast<char>(13);
  std::string badRegistry = bytes;
  badRegistry[blocksAt + 6] = 4;
  std::string badName = bytes;
  badName[blocksAt + 9] = 0x7F;
  std::string outOfOrder = bytes; // the first two blocks swapped
  // Whole records change places, so the length and each single block stay valid and only the
  // ascending order is broken.
  outOfOrder.replace(blocksAt, 20, bytes.substr(blocksAt + 10, 10) + bytes.substr(blocksAt, 10));
  std::string bitsPastPrefix = bytes; // an MA-L block with a fourth byte
  // An MA-L prefix fills three bytes, so the fourth has to be zero.
  bitsPastPrefix[blocksAt + 3] = 1;
  const Damage damages[] = {
      {"Empty", ""},
      {"WrongMagic", wrongMagic},
      {"CutOff", bytes.substr(0, bytes.size() - 1)},
      {"TrailingBytes", bytes + "x"},
      {"MoreBlocksThanBytes", tooManyBlocks},
      {"UnknownRegistry", badRegistry},
      {"NameNumberOutOfRange", badName},
      {"BlocksOutOfOrder", outOfOrder},
      {"BitsPastThePrefix", bitsPastPrefix},
  };
  // Each copy carries one kind of damage, so the name printed on failure points to the check that
  // let it through.
  for (const Damage &d : damages)
    EXPECT_FALSE(VendorTable::FromBytes(d.bytes)) << d.name;
}

} // namespace
