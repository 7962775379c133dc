// Vendor entries put in key order in bounded memory: entries are gathered
// in memory up to a budget, each full batch is sorted and written to a
// temporary file as a run, and the runs are merged as they are read back.
// Standard C++ only; internal to mac_core.
#pragma once

#include "RegistryFiles_p.h"
#include "VendorRegistryKind.h"

#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

namespace mac {

class VendorEntrySorter {
public:
  using Visit = std::function<void(std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName)>;

  // Runs go to an unnamed temporary file in aSpillFolder; with an empty
  // folder, or when no such file can be made or written, everything stays
  // in memory. aBudget is the memory the gathered entries may take.
  explicit VendorEntrySorter(std::string aSpillFolder, std::size_t aBudget = 24u << 20);
  ~VendorEntrySorter();
  VendorEntrySorter(const VendorEntrySorter &) = delete;
  VendorEntrySorter &operator=(const VendorEntrySorter &) = delete;

  // Names longer than 255 bytes are cut.
  void add(std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName);

  // Calls aVisit for every entry in key order; entries with one key in the
  // order they were added. Once only.
  void finish(const Visit &aVisit);

private:
  struct Ref {
    std::uint64_t key;
    std::uint32_t offset; // of the record in FArena; grows with the order of adding
  };
  struct Run {
    std::int64_t start;
    std::int64_t end;
  };
  void spill();
  void visitSorted(const Visit &aVisit);
  bool writeSorted();
  void merge(const Visit &aVisit);

  std::string FSpillFolder;
  std::size_t FBudget;
  // Records of u64 key, u8 registry, u8 name length, name bytes.
  std::vector<char> FArena;
  std::vector<Ref> FRefs;
  std::unique_ptr<registryfiles::ScratchFile> FSpill;
  std::vector<Run> FRuns;
  bool FSpillFailed = false;
};

} // namespace mac
