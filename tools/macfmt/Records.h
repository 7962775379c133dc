// Records as macfmt writes them: a list of named fields, written as text,
// as CSV with a header line, or as one JSON object a line. The addresses'
// records and the vendor search's go through the same writers, so the two
// formats share their field names and values.
#pragma once

#include "ByteStreams.h"
#include "MacWriting.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace macfmt {

enum class RecordFormat { Text, Csv, Json };

enum class FieldKind {
  Text,   // a string (CSV: quoted where needed; JSON: a string)
  Number, // digits (CSV and JSON as they are)
  Absent, // no value (CSV: empty; JSON: null)
};

struct Field {
  std::string_view name;
  std::string_view value;
  FieldKind kind = FieldKind::Text;
};

class RecordWriter {
public:
  explicit RecordWriter(OutputBuffer &aOut) : FOut(aOut) {}
  virtual ~RecordWriter() = default;
  RecordWriter(const RecordWriter &) = delete;
  RecordWriter &operator=(const RecordWriter &) = delete;
  // Writes one record; every record of a run has the same fields.
  virtual void Write(std::span<const Field> aRecord) = 0;

protected:
  OutputBuffer &FOut;
  std::size_t FRecords = 0;
};

// Text: a record of one field is its value on a line; a longer one is a
// block of "name  value" lines, with a blank line between two blocks.
// Values are written as given: text from outside (a vendor's name) comes
// through EscapedForText.
class TextRecordWriter : public RecordWriter {
public:
  using RecordWriter::RecordWriter;
  void Write(std::span<const Field> aRecord) override;
};

// CSV: the field names as the header line before the first record.
class CsvRecordWriter : public RecordWriter {
public:
  using RecordWriter::RecordWriter;
  void Write(std::span<const Field> aRecord) override;
};

// JSON: one object a line, its members in the fields' order.
class JsonRecordWriter : public RecordWriter {
public:
  using RecordWriter::RecordWriter;
  void Write(std::span<const Field> aRecord) override;
};

std::unique_ptr<RecordWriter> MakeRecordWriter(RecordFormat aFormat, OutputBuffer &aOut);

// The name of a notation's field in CSV and JSON: the name -f takes, with
// "_" for "-" and "_upper" for the upper-case notations, so that no two
// names differ only in case (DASH is dash_upper).
std::string FieldName(mac::MacFormat aFormat);

} // namespace macfmt
