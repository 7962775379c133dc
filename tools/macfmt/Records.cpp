// Records as macfmt writes them.
#include "Records.h"

#include "TextForms.h"

#include <algorithm>
#include <cctype>

namespace macfmt {

void TextRecordWriter::Write(std::span<const Field> aRecord) {
  // A single field is a bare line whatever its kind; it is counted as a record but gets no name
  // and no blank line.
  if (aRecord.size() == 1) {
    FOut.Append(aRecord.front().value);
    FOut.Append('\n');
    ++FRecords;
    return;
  }
  // The blank line goes before a block, not after it, so the first block has none above it and the
  // last none below.
  if (FRecords++ > 0)
    FOut.Append('\n');
  constexpr std::size_t nameWidth = 16;
  for (const Field &field : aRecord) {
    if (field.kind == FieldKind::Absent)
      continue;
    FOut.Append(field.name);
    // Pads the name to 16 columns: "vendor" gets 10 spaces. A name of 16 characters or more still
    // gets one, so name and value never run together.
    FOut.Append(std::string(field.name.size() < nameWidth ? nameWidth - field.name.size() : 1, ' '));
    FOut.Append(field.value);
    FOut.Append('\n');
  }
}

void CsvRecordWriter::Write(std::span<const Field> aRecord) {
  // The header takes its names from the first record alone, so later records must bring the same
  // fields in the same order.
  if (FRecords++ == 0) {
    for (std::size_t i = 0; i < aRecord.size(); ++i) {
      if (i > 0)
        FOut.Append(',');
      FOut.Append(aRecord[i].name);
    }
    FOut.Append('\n');
  }
  for (std::size_t i = 0; i < aRecord.size(); ++i) {
    if (i > 0)
      FOut.Append(',');
    switch (aRecord[i].kind) {
    case FieldKind::Text:
      AppendCsvField(FOut, aRecord[i].value);
      break;
    case FieldKind::Number:
      FOut.Append(aRecord[i].value);
      break;
    case FieldKind::Absent:
      break;
    }
  }
  FOut.Append('\n');
}

void JsonRecordWriter::Write(std::span<const Field> aRecord) {
  ++FRecords;
  FOut.Append('{');
  for (std::size_t i = 0; i < aRecord.size(); ++i) {
    if (i > 0)
      FOut.Append(',');
    FOut.Append('"');
    FOut.Append(aRecord[i].name); // names are letters, digits and "_"
    FOut.Append("\":");
    switch (aRecord[i].kind) {
    case FieldKind::Text:
      AppendJsonText(FOut, aRecord[i].value);
      break;
    case FieldKind::Number:
      FOut.Append(aRecord[i].value);
      break;
    case FieldKind::Absent:
      // The member stays, with null, so the object keeps its shape when a value is missing.
      FOut.Append("null");
      break;
    }
  }
  FOut.Append("}\n");
}

std::unique_ptr<RecordWriter> MakeRecordWriter(RecordFormat aFormat, OutputBuffer &aOut) {
  switch (aFormat) {
  case RecordFormat::Csv:
    return std::make_unique<CsvRecordWriter>(aOut);
  case RecordFormat::Json:
    return std::make_unique<JsonRecordWriter>(aOut);
  case RecordFormat::Text:
    break;
  }
  // Text leaves the switch and ends here. The writer keeps a reference to aOut, which must outlive
  // it.
  return std::make_unique<TextRecordWriter>(aOut);
}

std::string FieldName(mac::MacFormat aFormat) {
  std::string name(mac::MacFormatName(aFormat));
  // Looked for before the transform, which wipes out the case: "Ab-c" becomes "ab_c_upper", "ab-c"
  // becomes "ab_c".
  const bool upper = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return upper ? name + "_upper" : name;
}

} // namespace macfmt
