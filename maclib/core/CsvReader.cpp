// The RFC 4180 reader.
#include "CsvReader.h"

namespace mac {
namespace {

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

} // namespace

CsvReader::CsvReader(std::string_view aText) : FText(aText) {
  if (FText.substr(0, utf8Bom.size()) == utf8Bom)
    FPos = utf8Bom.size();
}

bool CsvReader::next(CsvRecord &aRecord) {
  aRecord.fields.clear();
  FScratch.clear();
  if (FPos >= FText.size())
    return false;
  aRecord.line = FLine;

  const auto endLine = [&](std::size_t aBreakAt) {
    // Consume one line break at aBreakAt: LF, CR LF or a lone CR.
    FPos = aBreakAt + 1;
    if (FText[aBreakAt] == '\r' && FPos < FText.size() && FText[FPos] == '\n')
      ++FPos;
    ++FLine;
  };

  while (true) {
    if (FPos < FText.size() && FText[FPos] == '"') {
      // Quoted field: up to the quote that is not doubled.
      std::size_t pos = FPos + 1;
      std::string copy;
      bool hasDoubled = false;
      std::size_t start = pos;
      bool closed = false;
      while (pos < FText.size()) {
        const char c = FText[pos];
        if (c == '"') {
          if (pos + 1 < FText.size() && FText[pos + 1] == '"') {
            copy.append(FText.substr(start, pos + 1 - start));
            pos += 2;
            start = pos;
            hasDoubled = true;
            continue;
          }
          closed = true;
          break;
        }
        if (c == '\n' || (c == '\r' && (pos + 1 >= FText.size() || FText[pos + 1] != '\n')))
          ++FLine;
        ++pos;
      }
      if (!closed) {
        FCutOff = true;
        FPos = FText.size();
        return true; // the fields so far; the open one is lost
      }
      std::size_t end = pos; // at the closing quote
      // Text between the closing quote and the next comma or line break
      // stays part of the field, as lenient readers keep it.
      std::size_t after = end + 1;
      while (after < FText.size() && FText[after] != ',' && FText[after] != '\n' && FText[after] != '\r')
        ++after;
      if (hasDoubled || after > end + 1) {
        copy.append(FText.substr(start, end - start));
        copy.append(FText.substr(end + 1, after - end - 1));
        FScratch.push_back(std::move(copy));
        aRecord.fields.push_back(FScratch.back());
      } else {
        aRecord.fields.push_back(FText.substr(start, end - start));
      }
      FPos = after;
    } else {
      std::size_t end = FPos;
      while (end < FText.size() && FText[end] != ',' && FText[end] != '\n' && FText[end] != '\r')
        ++end;
      aRecord.fields.push_back(FText.substr(FPos, end - FPos));
      FPos = end;
    }

    if (FPos >= FText.size()) {
      FCutOff = true; // no line break after the last record
      break;
    }
    if (FText[FPos] == ',') {
      ++FPos;
      continue;
    }
    endLine(FPos);
    break;
  }

  return true;
}

} // namespace mac
