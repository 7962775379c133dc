// The RFC 4180 reader.
#include "CsvReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mac;

namespace {

// Copies the fields into separate strings, so rows collected earlier stay intact when the same
// record is filled again.
std::vector<std::string> fieldsOf(const CsvRecord &aRecord) {
  return {aRecord.fields.begin(), aRecord.fields.end()};
}

struct CsvCase {
  const char *name;
  std::string_view text;
  std::vector<std::vector<std::string>> records;
  // Whether the text ends without a line break or inside an open quote.
  bool cutOff;
};

// In the last two rows the text stops early. An unfinished record is still delivered, but a field
// whose quote never closes is left out, so "c,\"d, e" yields only "c".
const CsvCase csvCases[] = {
    {"PlainLf", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, false},
    {"CrLf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, false},
    {"LoneCr", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}, false},
    {"Bom", "\xEF\xBB\xBFRegistry,x\n", {{"Registry", "x"}}, false},
    {"QuotedComma", "\"a, b\",c\n", {{"a, b", "c"}}, false},
    {"DoubledQuotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}, false},
    {"QuotedLineBreaks", "\"one\r\ntwo\",x\r\nnext\r\n", {{"one\r\ntwo", "x"}, {"next"}}, false},
    {"EmptyFields", ",,\n\"\",x\n", {{"", "", ""}, {"", "x"}}, false},
    {"TextAfterClosingQuote", "\"a\"b,c\n", {{"ab", "c"}}, false},
    {"NoLastLineBreak", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, true},
    {"QuoteOpenAtEnd", "a,b\nc,\"d, e", {{"a", "b"}, {"c"}}, true},
};

class CsvReaderTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvReaderTest, Records) {
  const CsvCase &c = GetParam();
  CsvReader reader(c.text);
  std::vector<std::vector<std::string>> records;
  CsvRecord record;
  // Reads to the end first, because cutOff() is compared for the whole text.
  while (reader.next(record))
    records.push_back(fieldsOf(record));
  EXPECT_EQ(records, c.records);
  EXPECT_EQ(reader.cutOff(), c.cutOff);
}

INSTANTIATE_TEST_SUITE_P(Table, CsvReaderTest, ::testing::ValuesIn(csvCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(CsvReader, CountsLinesInsideQuotedFields) {
  CsvReader reader("h\n\"a\nb\nc\",x\nlast\n");
  CsvRecord record;
  ASSERT_TRUE(reader.next(record));
  ASSERT_TRUE(reader.next(record));
  EXPECT_EQ(record.line, 2);
  ASSERT_TRUE(reader.next(record));
  EXPECT_EQ(record.line, 5);
}

} // namespace
