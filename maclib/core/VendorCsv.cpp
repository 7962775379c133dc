// Reading the IEEE registry CSV files.
#include "VendorCsv_p.h"

#include "CsvReader.h"
#include "RegistryRow_p.h"

#include <optional>

namespace mac {

using namespace registryrow;

namespace {

std::optional<VendorRegistryKind> registryOf(std::string_view aName) {
  const auto index = registryIndexOf(aName);
  return index ? std::optional(static_cast<VendorRegistryKind>(*index)) : std::nullopt;
}

} // namespace

// Walks a row that is passed over, from aFrom, as CsvReader would read it:
// where it ends (after its line break), or the end of aText when the row
// goes on. Counts its lines.
std::size_t VendorCsvParser::skipRow(std::string_view aText, std::size_t aFrom) {
  for (std::size_t i = aFrom; i < aText.size(); ++i) {
    const char c = aText[i];
    if (FQuotedCr) {
      FQuotedCr = false;
      if (c != '\n')
        ++FLine;
    }
    switch (FSkip) {
    case Skip::CarriageReturn: // the row ended at a CR; a LF right after it belongs to it
      endSkippedRow();
      return c == '\n' ? i + 1 : i;
    case Skip::Quoted:
      if (c == '"')
        FSkip = Skip::QuoteInQuoted;
      else if (c == '\n')
        ++FLine;
      else if (c == '\r')
        FQuotedCr = true;
      continue;
    case Skip::QuoteInQuoted:
      if (c == '"') {
        FSkip = Skip::Quoted; // a doubled quote
        continue;
      }
      break; // the quote closed the field; what follows is read as unquoted
    case Skip::FieldStart:
      if (c == '"') {
        FSkip = Skip::Quoted;
        continue;
      }
      break;
    case Skip::Unquoted:
      break;
    }
    FSkip = Skip::Unquoted;
    if (c == ',') {
      FSkip = Skip::FieldStart;
    } else if (c == '\n') {
      ++FLine;
      endSkippedRow();
      return i + 1;
    } else if (c == '\r') {
      ++FLine;
      FSkip = Skip::CarriageReturn;
    }
  }
  return aText.size();
}

void VendorCsvParser::endSkippedRow() {
  FSkipping = false;
  if (FSkipped++ == 0)
    FFirstSkippedLine = FSkipLine;
}

std::size_t VendorCsvParser::parse(std::string_view aText, bool aLast) {
  if (FDone)
    return aText.size();
  std::size_t offset = 0;
  if (FSkipping) {
    offset = skipRow(aText, 0);
    if (FSkipping) {
      if (aLast) {
        if (FSkip == Skip::CarriageReturn) {
          endSkippedRow();
        } else {
          FCutOffLine = FSkipLine; // the file ends inside the row
          FDone = true;
        }
      }
      return aText.size();
    }
  }
  const std::string_view rest = aText.substr(offset);
  // A CR at the end of a piece may be the first half of a CR LF.
  std::string_view text = rest;
  if (!aLast && !text.empty() && text.back() == '\r')
    text.remove_suffix(1);
  CsvReader reader = FStarted ? CsvReader(text, FLine) : CsvReader(text);
  CsvRecord record;
  std::size_t taken = 0;

  while (true) {
    const std::size_t start = reader.position();
    const std::int64_t startLine = reader.line();
    if (!reader.next(record)) {
      taken = text.size();
      FLine = reader.line();
      break;
    }
    // A record that reaches the end of a piece may go on in the next one;
    // one that is far too long for a registry row is passed over.
    if (!aLast && reader.cutOff()) {
      FLine = startLine;
      if (text.size() - start <= VendorCsvMaxRowBytes) {
        taken = start;
        break;
      }
      FFirst = false;
      FSkipping = true;
      FSkip = Skip::FieldStart;
      FQuotedCr = false;
      FSkipLine = startLine;
      FStarted = true;
      const std::size_t end = skipRow(rest, start);
      if (FSkipping)
        return aText.size();
      return offset + end + parse(rest.substr(end), aLast);
    }
    const bool isFirst = FFirst;
    FFirst = false;
    if (isFirst && isHeaderRow(record))
      continue;
    if (isBlankRow(record))
      continue;

    std::optional<VendorRegistryKind> kind;
    std::optional<std::uint64_t> address;
    std::string_view name;
    if (record.fields.size() >= 3) {
      kind = registryOf(trimmed(record.fields[0]));
      if (kind)
        address = assignmentAddress(trimmed(record.fields[1]), VendorRegistryPrefixBits(*kind) / 4);
      name = trimmed(record.fields[2]);
    }
    // A last record without its line break keeps its name only when the
    // address column follows it, so the name itself was not cut.
    if (reader.cutOff() && record.fields.size() < 4) {
      FCutOffLine = record.line;
      FDone = true;
      taken = rest.size();
      break;
    }
    if (!kind || !address || name.empty()) {
      if (FSkipped++ == 0)
        FFirstSkippedLine = record.line;
      continue;
    }
    ++FEntries;
    FSink(VendorKey(*address, VendorRegistryPrefixBits(*kind)), *kind, limitedName(name, VendorOrganisationMaxBytes));
  }
  FStarted = FStarted || offset + taken > 0;
  return offset + taken;
}

std::string VendorCsvParser::problem() const {
  std::string problems;
  const auto add = [&problems](const std::string &aProblem) {
    problems += (problems.empty() ? "" : "; ") + aProblem;
  };
  if (FEntries == 0 && (FSkipped > 0 || FCutOffLine > 0 || FFirst))
    add("no registry entries found");
  if (FCutOffLine > 0)
    add("cut off in line " + std::to_string(FCutOffLine));
  if (FSkipped > 0)
    add(FSkipped == 1 ? "line " + std::to_string(FFirstSkippedLine) + " is no registry entry"
                      : std::to_string(FSkipped) + " lines are no registry entries, the first is line " +
                            std::to_string(FFirstSkippedLine));
  return problems;
}

VendorFileContent ParseVendorCsv(std::string_view aText) {
  VendorFileContent content;
  VendorCsvParser parser([&content](std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName) {
    content.entries.push_back(
        VendorEntry{aKey, aRegistry, std::string(aName)});
  });
  parser.parse(aText, true);
  content.problem = parser.problem();
  return content;
}

} // namespace mac
