// The tables behind comparing organisation names without case and accents
// (VendorNameFolding.cpp, written by make-name-folding). Internal to
// mac_core.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mac::namefolding {

// A code point above ASCII whose folded form differs from it: the folded
// form is foldPool[offset, offset + length), UTF-8 (empty for a mark).
struct FoldEntry {
  std::uint32_t codePoint;
  std::uint16_t offset;
  std::uint8_t length;
};
// Sorted by code point.
extern const FoldEntry foldEntries[];
extern const std::size_t foldEntryCount;
extern const char foldPool[];

// The code points above ASCII that are letters or digits (Unicode
// categories L and N), as sorted, disjoint, inclusive ranges.
struct WordRange {
  std::uint32_t first;
  std::uint32_t last;
};
extern const WordRange wordRanges[];
extern const std::size_t wordRangeCount;

} // namespace mac::namefolding
