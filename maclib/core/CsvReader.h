// A general reader of comma-separated values as RFC 4180 writes them, over a
// text held in memory. Standard C++ only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace mac {

// One CSV record: its fields and the line it starts on (1-based).
struct CsvRecord {
  std::vector<std::string_view> fields; // views into the text or into the reader's scratch
  std::int64_t line = 0;
};

// An RFC 4180 reader: fields separated by commas, records by LF or CR LF (a
// lone CR counts as a line break too), fields in double quotes may hold
// commas, quotes (doubled) and line breaks. A UTF-8 byte order mark at the
// start is skipped. Text after a closing quote is kept as part of the field.
class CsvReader {
public:
  // The text is not copied; it must outlive the reader and its records.
  explicit CsvReader(std::string_view aText);
  // A reader over a later piece of a text that starts at a record on line
  // aFirstLine: no byte order mark is looked for.
  CsvReader(std::string_view aText, std::int64_t aFirstLine) : FText(aText), FLine(aFirstLine) {}
  // The next record, false at the end. A record whose quote is still open at
  // the end of the text, or whose last line has no line break, is returned
  // with cutOff() true. The record's views stay valid until the next call.
  bool next(CsvRecord &aRecord);
  bool cutOff() const { return FCutOff; }
  // Where the next record starts in the text, and its line.
  std::size_t position() const { return FPos; }
  std::int64_t line() const { return FLine; }

private:
  std::string_view FText;
  std::size_t FPos = 0;
  std::int64_t FLine = 1;
  bool FCutOff = false;
  // Unquoted copies of fields that held doubled quotes; a deque, so that the
  // record's views into earlier copies stay valid as it grows.
  std::deque<std::string> FScratch;
};

} // namespace mac
