// Vendor entries put in key order in bounded memory: entries are gathered
// in memory up to a budget, each full batch is sorted and written to a
// temporary file as a run, and the runs are merged as they are read back.
// Internal to maclib.
#pragma once

#include "VendorRegistryKind.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QTemporaryFile;

namespace mac {

class VendorEntrySorter {
public:
  using Visit = std::function<void(std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName)>;

  // Runs go to an unnamed temporary file in aSpillFolder; with an empty
  // folder, or when no such file can be made or written, everything stays
  // in memory. aBudget is the memory the gathered entries may take.
  explicit VendorEntrySorter(QString aSpillFolder, std::size_t aBudget = 24u << 20);
  ~VendorEntrySorter();
  VendorEntrySorter(const VendorEntrySorter &) = delete;
  VendorEntrySorter &operator=(const VendorEntrySorter &) = delete;

  // Names longer than 255 bytes are cut.
  void add(std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName);

  // Calls aVisit for every key in order, with the entry added first of
  // those with that key. Once only.
  void finish(const Visit &aVisit);

private:
  struct Ref {
    std::uint64_t key;
    std::uint32_t offset; // of the record in FArena; grows with the order of adding
  };
  struct Run {
    qint64 start;
    qint64 end;
  };
  void spill();
  void visitSorted(const Visit &aVisit);
  bool writeSorted();
  void merge(const Visit &aVisit);

  QString FSpillFolder;
  std::size_t FBudget;
  // Records of u64 key, u8 registry, u8 name length, name bytes.
  std::vector<char> FArena;
  std::vector<Ref> FRefs;
  std::unique_ptr<QTemporaryFile> FSpill;
  std::vector<Run> FRuns;
  bool FSpillFailed = false;
};

} // namespace mac
