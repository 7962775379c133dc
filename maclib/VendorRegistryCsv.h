// Reading the IEEE registry CSV files ("Registry,Assignment,Organization
// Name,Organization Address") into vendor entries.
#pragma once

#include "VendorRegistry.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// An entry as the index keeps it: the block's prefix bits, aligned to the
// left of a 48-bit address, shifted up by 8 with the prefix length in the low
// byte. Sorting by key sorts by address, shorter prefixes first.
struct VendorEntry {
  std::uint64_t key;
  VendorRegistryKind registry;
  QByteArray organisation; // UTF-8, at most VendorOrganisationMaxBytes bytes
};

inline constexpr int VendorOrganisationMaxBytes = 255;

inline std::uint64_t VendorKey(std::uint64_t aAddress48, int aPrefixBits) {
  const std::uint64_t mask = ~((std::uint64_t{1} << (48 - aPrefixBits)) - 1) & 0xFFFFFFFFFFFFull;
  return ((aAddress48 & mask) << 8) | static_cast<std::uint64_t>(aPrefixBits);
}

// One CSV record: its fields and the line it starts on (1-based).
struct CsvRecord {
  std::vector<std::string_view> fields; // views into the text or into the reader's scratch
  qint64 line = 0;
};

// An RFC 4180 reader: fields separated by commas, records by LF or CR LF (a
// lone CR counts as a line break too), fields in double quotes may hold
// commas, quotes (doubled) and line breaks. A UTF-8 byte order mark at the
// start is skipped. Text after a closing quote is kept as part of the field.
class CsvReader {
public:
  explicit CsvReader(std::string_view aText);
  // The next record, false at the end. A record whose quote is still open at
  // the end of the text, or whose last line has no line break, is returned
  // with cutOff() true.
  bool next(CsvRecord &aRecord);
  bool cutOff() const { return FCutOff; }

private:
  std::string_view FText;
  std::size_t FPos = 0;
  qint64 FLine = 1;
  bool FCutOff = false;
  // Unquoted copies of fields that held doubled quotes; a deque, so that the
  // record's views into earlier copies stay valid as it grows.
  std::deque<std::string> FScratch;
};

// What one registry file gave.
struct VendorFileContent {
  std::vector<VendorEntry> entries;
  // Empty when the file is sound; otherwise what is wrong with it, without
  // the file name, e.g. "cut off in line 17".
  QString problem;
};

// Reads the rows of a registry file. Rows that are no registry entry are
// skipped and counted; a last row cut off in its name is dropped. Files of
// all four registries have the same columns; each row names its registry.
VendorFileContent ParseVendorCsv(std::string_view aText);
