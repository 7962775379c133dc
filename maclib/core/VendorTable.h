// The vendor blocks of the four IEEE registries (MA-L, MA-M, MA-S, IAB)
// held in memory, with a compact byte form that a program can carry inside
// itself (the web page loads it with its code). Built from the registries'
// CSV files; standard C++ only.
#pragma once

#include "MacAddress.h"
#include "MacExport.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mac {

// One block of the table, as a lookup returns it. The views point into the
// table and stay valid as long as it does.
struct MAC_EXPORT VendorTableBlock {
  std::string_view organisation; // UTF-8, as registered, blanks around it removed
  std::string_view registry;     // "MA-L", "MA-M", "MA-S" or "IAB"
  int prefixBits = 0;            // 24, 28 or 36
  MacAddress prefix{};           // the block's first address

  // The assignment as the registry writes it: prefixBits / 4 upper-case
  // hexadecimal digits, e.g. "70B3D5F2F".
  std::string assignment() const;
};

// What adding one CSV file gave.
struct VendorCsvTally {
  std::size_t taken = 0;   // rows that became blocks
  std::size_t skipped = 0; // rows that are no registry entry (a cut-off last row included)
};

class MAC_EXPORT VendorTable {
public:
  // Adds the rows of one registry CSV file ("Registry,Assignment,Organization
  // Name,Organization Address"; each row names its registry, so the four
  // files may come in any order). A header row and blank lines are passed
  // over; a row with an unknown registry, an assignment of the wrong length
  // or no name is skipped, and so is a last row cut off before its address
  // column. A block listed for several organisations keeps one entry that
  // names each in the order added, joined by " / ", as far as the byte
  // form's 255 bytes of a name allow.
  VendorCsvTally AddCsv(std::string_view aCsvText);

  // The date of the registry files, as the build found it (YYYY-MM-DD), or
  // the empty text.
  const std::string &date() const { return FDate; }
  void setDate(std::string aDate) { FDate = std::move(aDate); }

  std::size_t size() const { return FBlocks.size(); }

  // The block with the longest prefix that holds aAddress: a 36- or 28-bit
  // block wins over the 24-bit block it lies in. A block is named whatever
  // its bits (the registry lists a few with the local or group bit set); a
  // group address that no block lists is its unicast twin's.
  std::optional<VendorTableBlock> lookup(const MacAddress &aAddress) const;

  // The compact byte form: a header with the date and the counts, every
  // distinct organisation name once, then the blocks in prefix order (ten
  // bytes each: prefix, registry, name number).
  std::string bytes() const;
  // The table held by aBytes, or nothing when they are no such form (wrong
  // magic, cut off, counts or name numbers out of range, blocks out of order).
  static std::optional<VendorTable> FromBytes(std::string_view aBytes);

private:
  struct Block {
    std::uint64_t key;     // prefix bits left-aligned in 48 bits, shifted up 8, prefix length below
    std::uint8_t registry; // 0 MA-L, 1 MA-M, 2 MA-S, 3 IAB
    std::uint32_t name;    // index into FNames
  };
  std::uint32_t nameNumber(std::string_view aName);
  void sortBlocks();

  std::string FDate;
  std::vector<std::string> FNames;
  std::unordered_map<std::string, std::uint32_t> FNameNumbers; // filled on the first AddCsv
  std::vector<Block> FBlocks; // sorted by key, keys distinct
};

} // namespace mac
