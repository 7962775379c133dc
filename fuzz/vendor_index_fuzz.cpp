// The vendor index two ways. Arbitrary bytes taken as an index file, with
// the header's and the pages' checksums refitted first so that the damage
// reaches the reader behind them: opening it and looking keys up must not
// crash, hang, read outside it or allocate far beyond it. And entries made
// from the bytes, built into an index, written and opened again: every
// entry must be found with the name of the first entry of its key first.
#include "VendorIndex_p.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// The layout the index file has (see VendorIndex.cpp).
constexpr std::size_t fixedHeaderSize = 36;
constexpr std::size_t checksumOffset = 24;
constexpr std::size_t pageSize = 4096;

[[noreturn]] void fail(const char *aWhat) {
  std::fprintf(stderr, "vendor_index_fuzz: %s\n", aWhat);
  std::abort();
}

std::uint64_t Checksum(const char *aData, std::size_t aSize) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < aSize; ++i) {
    hash ^= static_cast<unsigned char>(aData[i]);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::uint64_t Number(const std::string &aBytes, std::size_t aAt, std::size_t aWidth) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < aWidth && aAt + i < static_cast<std::size_t>(aBytes.size()); ++i)
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(aBytes[aAt + i])) << (8 * i);
  return value;
}

void SetNumber(std::string &aBytes, std::size_t aAt, std::uint64_t aValue) {
  for (std::size_t i = 0; i < 8; ++i)
    aBytes[aAt + i] = static_cast<char>((aValue >> (8 * i)) & 0xFF);
}

// Makes the checksums of the pages and of the header fit what the bytes hold.
void RefitChecksums(std::string &aBytes) {
  const std::size_t size = aBytes.size();
  if (size < fixedHeaderSize)
    return;
  const std::size_t headerSize = Number(aBytes, 8, 4);
  const std::size_t pageCount = Number(aBytes, 16, 4);
  if (headerSize < fixedHeaderSize || headerSize > size || pageCount > (headerSize - fixedHeaderSize) / 16)
    return;
  const std::size_t table = headerSize - pageCount * 16;
  for (std::size_t i = 0; i < pageCount && headerSize + (i + 1) * pageSize <= size; ++i)
    SetNumber(aBytes, table + i * 16 + 8, Checksum(aBytes.data() + headerSize + i * pageSize, pageSize));
  SetNumber(aBytes, checksumOffset, 0);
  SetNumber(aBytes, checksumOffset, Checksum(aBytes.data(), headerSize));
}

// The sources the header names, as the reader expects them to be, so that
// it goes on to the pages.
std::vector<mac::VendorSourceStamp> SourcesOf(const std::string &aBytes) {
  std::vector<mac::VendorSourceStamp> sources;
  std::size_t at = fixedHeaderSize;
  const std::size_t count = Number(aBytes, at, 4);
  at += 4;
  for (std::size_t i = 0; i < count && i < 16 && at + 35 <= aBytes.size(); ++i) {
    mac::VendorSourceStamp source;
    source.registry = static_cast<mac::VendorRegistryKind>(Number(aBytes, at, 1) % mac::VendorRegistryKindCount);
    source.format = static_cast<mac::VendorSourceFormat>(Number(aBytes, at + 1, 1) % mac::VendorSourceFormatCount);
    source.exists = Number(aBytes, at + 2, 1) != 0;
    source.size = static_cast<std::int64_t>(Number(aBytes, at + 3, 8));
    source.modifiedMs = static_cast<std::int64_t>(Number(aBytes, at + 11, 8));
    at += 35;
    const std::size_t pathLength = Number(aBytes, at, 2);
    source.path = aBytes.substr(std::min(at + 2, aBytes.size()), pathLength);
    at += 2 + pathLength;
    at += 2 + Number(aBytes, at, 2); // the problem text
    sources.push_back(source);
  }
  return sources;
}

std::string TempPath() {
  const char *folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/vendor_index_fuzz_" + std::to_string(::getpid()) +
         ".idx";
}

void WriteFile(const std::string &aPath, const std::string &aBytes) {
  std::FILE *file = std::fopen(aPath.c_str(), "wb");
  if (!file || std::fwrite(aBytes.data(), 1, aBytes.size(), file) != aBytes.size() || std::fclose(file) != 0)
    fail("cannot write the index file");
}

void FuzzFile(const std::string &aInput) {
  std::string bytes = aInput;
  RefitChecksums(bytes);
  const std::string path = TempPath();
  WriteFile(path, bytes);
  mac::VendorIndex index;
  if (index.openFile(path, SourcesOf(bytes)).empty()) {
    const std::size_t headerSize = Number(bytes, 8, 4);
    const std::size_t pageCount = Number(bytes, 16, 4);
    mac::VendorIndex::Hit hit{};
    for (std::size_t i = 0; i < pageCount && i < 64; ++i) {
      const std::uint64_t firstKey = Number(bytes, headerSize - pageCount * 16 + i * 16, 8);
      for (const std::uint64_t key : {firstKey, firstKey + 1, firstKey - 1})
        if (index.find(key, hit) == mac::VendorIndex::Find::Found)
          for (const std::string_view name : hit.organisations)
            if (name.size() > mac::VendorOrganisationMaxBytes)
              fail("a name longer than a record can hold");
    }
    index.forEach([](std::uint64_t, const mac::VendorIndex::Hit &aHit) {
      if (aHit.organisations.empty())
        fail("a record without a name");
    });
  }
  ::unlink(path.c_str());
}

// Entries of 8 input bytes each: a 48-bit address, the block length, a
// name length.
void FuzzBuilt(const std::string &aInput) {
  static const int lengths[] = {24, 28, 36};
  static const mac::VendorRegistryKind kinds[] = {mac::VendorRegistryKind::MaL, mac::VendorRegistryKind::MaM,
                                                  mac::VendorRegistryKind::MaS};
  std::vector<mac::VendorEntry> entries;
  std::map<std::uint64_t, std::string> expected;
  for (std::size_t at = 0; at + 8 <= aInput.size(); at += 8) {
    const int choice = static_cast<unsigned char>(aInput[at + 6]) % 3;
    const std::uint64_t key = mac::VendorKey(Number(aInput, at, 6), lengths[choice]);
    std::string name;
    for (int i = 0; i <= static_cast<unsigned char>(aInput[at + 7]) % 40; ++i)
      name += std::to_string(at);
    name.resize(std::min<std::size_t>(name.size(), mac::VendorOrganisationMaxBytes));
    entries.push_back({key, kinds[choice], name});
    expected.emplace(key, name);
  }
  const std::string built = mac::BuildVendorIndex({}, entries);
  const std::string path = TempPath();
  WriteFile(path, built);
  mac::VendorIndex index;
  if (!index.openFile(path, {}).empty())
    fail("an index just built is not taken");
  mac::VendorIndex::Hit hit{};
  for (const auto &[key, name] : expected) {
    if (index.find(key, hit) != mac::VendorIndex::Find::Found || hit.organisations.front() != name ||
        hit.organisations.size() > mac::VendorMaxNamesPerBlock)
      fail("a built entry is not found with its name first");
    if (index.find(key ^ (1ull << 47), hit) == mac::VendorIndex::Find::Damaged)
      fail("a sound index reported damaged");
  }
  ::unlink(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *aData, std::size_t aSize) {
  const std::string input(reinterpret_cast<const char *>(aData), aSize);
  FuzzFile(input);
  if (aSize <= 64 * 1024)
    FuzzBuilt(input);
  return 0;
}
