// The vendor table.
#include "VendorTable.h"

#include "CsvReader.h"
#include "RegistryRow_p.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace mac {

using namespace registryrow;

namespace {

constexpr std::string_view magic = "MACVEND1";
constexpr std::size_t blockBytes = 10;
constexpr std::size_t nameMaxBytes = 255; // a name's length is one byte in the byte form
constexpr std::string_view nameSeparator = " / "; // between the organisations of one block

// Whether NAMES, organisations joined by the separator, holds NAME as one of them.
bool listsName(std::string_view aNames, std::string_view aName) {
  for (std::size_t start = 0;;) {
    const std::size_t end = aNames.find(nameSeparator, start);
    if (aNames.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == aName)
      return true;
    if (end == std::string_view::npos)
      return false;
    start = end + nameSeparator.size();
  }
}

std::uint64_t blockKey(std::uint64_t aAddress48, int aPrefixBits) {
  const std::uint64_t mask = ~((std::uint64_t{1} << (48 - aPrefixBits)) - 1) & 0xFFFFFFFFFFFFull;
  return ((aAddress48 & mask) << 8) | static_cast<std::uint64_t>(aPrefixBits);
}

std::uint64_t addressValue(const MacAddress &aAddress) {
  std::uint64_t value = 0;
  for (std::uint8_t byte : aAddress)
    value = value << 8 | byte;
  return value;
}

void putLittle(std::string &aOut, std::uint32_t aValue, int aBytes) {
  for (int i = 0; i < aBytes; ++i)
    aOut.push_back(static_cast<char>((aValue >> (8 * i)) & 0xFF));
}

// Reads the byte form front to back; every read checks that the bytes are there.
class ByteCursor {
public:
  explicit ByteCursor(std::string_view aBytes) : FBytes(aBytes) {}
  bool has(std::size_t aCount) const { return FBytes.size() - FPos >= aCount; }
  std::uint8_t byte() { return static_cast<std::uint8_t>(FBytes[FPos++]); }
  std::uint32_t little(int aBytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < aBytes; ++i)
      value |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return value;
  }
  std::string_view text(std::size_t aCount) {
    const std::string_view part = FBytes.substr(FPos, aCount);
    FPos += aCount;
    return part;
  }
  bool atEnd() const { return FPos == FBytes.size(); }

private:
  std::string_view FBytes;
  std::size_t FPos = 0;
};

} // namespace

std::string VendorTableBlock::assignment() const {
  return registryrow::assignmentText(prefix, prefixBits);
}

std::uint32_t VendorTable::nameNumber(std::string_view aName) {
  if (FNameNumbers.empty())
    for (std::size_t i = 0; i < FNames.size(); ++i)
      FNameNumbers.emplace(FNames[i], static_cast<std::uint32_t>(i));
  const auto [at, added] = FNameNumbers.emplace(std::string(aName), static_cast<std::uint32_t>(FNames.size()));
  if (added)
    FNames.emplace_back(aName);
  return at->second;
}

void VendorTable::sortBlocks() {
  // Stable, so that of several blocks with one key the first added comes
  // first; a block that the registry lists for several organisations keeps
  // one entry that names each, in the order listed, as macfmt writes them.
  std::stable_sort(FBlocks.begin(), FBlocks.end(), [](const Block &a, const Block &b) { return a.key < b.key; });
  std::vector<Block> merged;
  merged.reserve(FBlocks.size());
  for (const Block &block : FBlocks) {
    if (merged.empty() || merged.back().key != block.key) {
      merged.push_back(block);
      continue;
    }
    Block &kept = merged.back();
    const std::string &name = FNames[block.name];
    const std::string &names = FNames[kept.name];
    if (listsName(names, name) || names.size() + nameSeparator.size() + name.size() > nameMaxBytes)
      continue;
    kept.name = nameNumber(names + std::string(nameSeparator) + name);
  }
  FBlocks = std::move(merged);
}

VendorCsvTally VendorTable::AddCsv(std::string_view aCsvText) {
  VendorCsvTally tally;
  CsvReader reader(aCsvText);
  CsvRecord record;
  bool first = true;
  while (reader.next(record)) {
    const bool isFirst = first;
    first = false;
    if ((isFirst && isHeaderRow(record)) || isBlankRow(record))
      continue;
    // A last row without its line break keeps its name only when the
    // address column follows it, so the name itself was not cut.
    if (reader.cutOff() && record.fields.size() < 4) {
      ++tally.skipped;
      break;
    }
    std::optional<std::uint8_t> registry;
    std::optional<std::uint64_t> address;
    std::string_view name;
    if (record.fields.size() >= 3) {
      registry = registryIndexOf(trimmed(record.fields[0]));
      if (registry)
        address = assignmentAddress(trimmed(record.fields[1]), registryPrefixBits[*registry] / 4);
      name = limitedName(trimmed(record.fields[2]), nameMaxBytes);
    }
    if (!registry || !address || name.empty()) {
      ++tally.skipped;
      continue;
    }
    FBlocks.push_back(Block{blockKey(*address, registryPrefixBits[*registry]), *registry, nameNumber(name)});
    ++tally.taken;
  }
  sortBlocks();
  return tally;
}

std::optional<VendorTableBlock> VendorTable::lookup(const MacAddress &aAddress) const {
  // The longest prefix wins; at one length the block listed for the
  // address's own bits before its unicast twin's.
  const std::uint64_t address = addressValue(aAddress);
  const std::uint64_t values[] = {address, address & ~(std::uint64_t{1} << 40)};
  const std::size_t tries = values[1] == address ? 1 : 2;
  for (int bits : {36, 28, 24}) {
    for (std::size_t t = 0; t < tries; ++t) {
      const std::uint64_t key = blockKey(values[t], bits);
      const auto found = std::lower_bound(FBlocks.begin(), FBlocks.end(), key,
                                          [](const Block &block, std::uint64_t k) { return block.key < k; });
      if (found == FBlocks.end() || found->key != key)
        continue;
      VendorTableBlock block;
      block.organisation = FNames[found->name];
      block.registry = registryNames[found->registry];
      block.prefixBits = bits;
      const std::uint64_t first = key >> 8;
      for (std::size_t i = 0; i < 6; ++i)
        block.prefix[i] = static_cast<std::uint8_t>(first >> (8 * (5 - i)));
      return block;
    }
  }
  return std::nullopt;
}

std::string VendorTable::bytes() const {
  std::string out(magic);
  putLittle(out, static_cast<std::uint32_t>(FBlocks.size()), 4);
  putLittle(out, static_cast<std::uint32_t>(FNames.size()), 4);
  const std::string_view date = std::string_view(FDate).substr(0, 255);
  out.push_back(static_cast<char>(date.size()));
  out += date;
  for (const std::string &name : FNames) {
    out.push_back(static_cast<char>(name.size()));
    out += name;
  }
  for (const Block &block : FBlocks) {
    const std::uint64_t prefix = block.key >> 8;
    for (int i = 5; i >= 0; --i)
      out.push_back(static_cast<char>((prefix >> (8 * i)) & 0xFF));
    out.push_back(static_cast<char>(block.registry));
    putLittle(out, block.name, 3);
  }
  return out;
}

std::optional<VendorTable> VendorTable::FromBytes(std::string_view aBytes) {
  ByteCursor in(aBytes);
  if (!in.has(magic.size() + 9) || in.text(magic.size()) != magic)
    return std::nullopt;
  const std::uint32_t blockCount = in.little(4);
  const std::uint32_t nameCount = in.little(4);
  VendorTable table;
  const std::size_t dateLength = in.byte();
  if (!in.has(dateLength))
    return std::nullopt;
  table.FDate = in.text(dateLength);

  // Counts are checked against what the bytes can hold before anything is reserved.
  if (nameCount > aBytes.size())
    return std::nullopt;
  table.FNames.reserve(nameCount);
  for (std::uint32_t i = 0; i < nameCount; ++i) {
    if (!in.has(1))
      return std::nullopt;
    const std::size_t length = in.byte();
    if (!in.has(length))
      return std::nullopt;
    table.FNames.emplace_back(in.text(length));
  }
  if (!in.has(std::size_t{blockCount} * blockBytes))
    return std::nullopt;
  table.FBlocks.reserve(blockCount);
  for (std::uint32_t i = 0; i < blockCount; ++i) {
    std::uint64_t prefix = 0;
    for (int b = 0; b < 6; ++b)
      prefix = prefix << 8 | in.byte();
    const std::uint8_t registry = in.byte();
    const std::uint32_t name = in.little(3);
    if (registry >= registryNames.size() || name >= nameCount)
      return std::nullopt;
    const std::uint64_t key = blockKey(prefix, registryPrefixBits[registry]);
    // A prefix with bits set past its length, or blocks out of order, are no
    // table this class wrote.
    if (key >> 8 != prefix || (!table.FBlocks.empty() && table.FBlocks.back().key >= key))
      return std::nullopt;
    table.FBlocks.push_back(Block{key, registry, name});
  }
  if (!in.atEnd())
    return std::nullopt;
  return table;
}

} // namespace mac
