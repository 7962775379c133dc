// Reading the IEEE registry CSV files ("Registry,Assignment,Organization
// Name,Organization Address") into vendor entries. Standard C++ only;
// internal to mac_core.
#pragma once

#include "VendorRegistryKind.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mac {

// An entry as the index keeps it: the block's prefix bits, aligned to the
// left of a 48-bit address, shifted up by 8 with the prefix length in the low
// byte. Sorting by key sorts by address, shorter prefixes first.
struct VendorEntry {
  std::uint64_t key;
  VendorRegistryKind registry;
  std::string organisation; // UTF-8, at most VendorOrganisationMaxBytes bytes
};

inline constexpr int VendorOrganisationMaxBytes = 255;
inline constexpr std::size_t VendorCsvMaxRowBytes = 1 << 20;

inline std::uint64_t VendorKey(std::uint64_t aAddress48, int aPrefixBits) {
  const std::uint64_t mask = ~((std::uint64_t{1} << (48 - aPrefixBits)) - 1) & 0xFFFFFFFFFFFFull;
  return ((aAddress48 & mask) << 8) | static_cast<std::uint64_t>(aPrefixBits);
}

// What one registry file gave.
struct VendorFileContent {
  std::vector<VendorEntry> entries;
  // Empty when the file is sound; otherwise what is wrong with it, without
  // the file name, e.g. "cut off in line 17".
  std::string problem;
};

// Reads the rows of a registry file. Rows that are no registry entry are
// skipped and counted; a last row cut off in its name is dropped. Files of
// all four registries have the same columns; each row names its registry.
VendorFileContent ParseVendorCsv(std::string_view aText);

// The same reading over a file given in pieces, so that a large file need
// not be held whole: each entry goes to the sink as it is read (the name is
// valid during the call only). So that no piece need hold more than a few
// MiB, a row longer than VendorCsvMaxRowBytes (no registry has rows of more
// than a few hundred bytes) is passed over, counted as no registry entry.
class VendorCsvParser {
public:
  using EntrySink = std::function<void(std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName)>;
  explicit VendorCsvParser(EntrySink aSink) : FSink(std::move(aSink)) {}

  // Reads the records at the start of aText, which follows what earlier
  // calls took, and returns how many bytes it took: a record that may go on
  // past aText is left, to be passed again with the text that follows it.
  // With aLast (the end of the file) everything is taken.
  std::size_t parse(std::string_view aText, bool aLast);

  std::int64_t entries() const { return FEntries; }
  // After the last piece: empty when the file is sound; otherwise what is
  // wrong with it, as VendorFileContent::problem says it.
  std::string problem() const;

private:
  // Where a row being passed over stands in the CSV grammar.
  enum class Skip { FieldStart, Unquoted, Quoted, QuoteInQuoted, CarriageReturn };
  std::size_t skipRow(std::string_view aText, std::size_t aFrom);
  void endSkippedRow();

  EntrySink FSink;
  bool FSkipping = false;
  Skip FSkip = Skip::FieldStart;
  bool FQuotedCr = false; // a CR inside quotes, its line counted once the next byte shows it is no CR LF
  std::int64_t FSkipLine = 0;
  bool FStarted = false; // a byte order mark is looked for only at the start
  bool FFirst = true;    // the next record is the file's first
  bool FDone = false;    // a cut-off last row ended the reading
  std::int64_t FLine = 1;
  std::int64_t FEntries = 0;
  std::int64_t FSkipped = 0;
  std::int64_t FFirstSkippedLine = 0;
  std::int64_t FCutOffLine = 0;
};

} // namespace mac
