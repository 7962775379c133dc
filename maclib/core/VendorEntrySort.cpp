// Vendor entries in key order, in bounded memory.
#include "VendorEntrySort_p.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>

namespace mac {

namespace {

constexpr std::size_t recordFixedSize = 8 + 1 + 1;
constexpr std::size_t maxName = 255;
constexpr std::size_t maxRecord = recordFixedSize + maxName;

std::uint64_t keyOf(const char *aRecord) {
  std::uint64_t key;
  std::memcpy(&key, aRecord, sizeof key);
  return key;
}

std::size_t recordSize(const char *aRecord) { return recordFixedSize + static_cast<unsigned char>(aRecord[9]); }

VendorRegistryKind registryOf(const char *aRecord) {
  return static_cast<VendorRegistryKind>(static_cast<unsigned char>(aRecord[8]));
}

std::string_view nameOf(const char *aRecord) {
  return {aRecord + recordFixedSize, static_cast<std::size_t>(static_cast<unsigned char>(aRecord[9]))};
}

// One run read back from the temporary file through a small buffer of its own.
class RunReader {
public:
  RunReader(const registryfiles::ScratchFile &aFile, std::int64_t aStart, std::int64_t aEnd, std::size_t aBufferSize)
      : FFile(aFile), FNext(aStart), FEnd(aEnd), FBuffer(std::max(aBufferSize, 2 * maxRecord)) {}

  // The record at the front, or nullptr when the run is done or cannot be read.
  const char *front() {
    if (FAvailable - FPos < recordFixedSize || FAvailable - FPos < recordSize(FBuffer.data() + FPos))
      refill();
    if (FAvailable - FPos < recordFixedSize || FAvailable - FPos < recordSize(FBuffer.data() + FPos))
      return nullptr;
    return FBuffer.data() + FPos;
  }
  void pop() { FPos += recordSize(FBuffer.data() + FPos); }

private:
  void refill() {
    std::memmove(FBuffer.data(), FBuffer.data() + FPos, FAvailable - FPos);
    FAvailable -= FPos;
    FPos = 0;
    while (FNext < FEnd && FAvailable < FBuffer.size()) {
      const std::size_t want =
          std::min<std::size_t>(FBuffer.size() - FAvailable, static_cast<std::size_t>(FEnd - FNext));
      const std::int64_t got = FFile.ReadAt(FNext, FBuffer.data() + FAvailable, want);
      if (got <= 0) {
        FNext = FEnd; // a run that cannot be read ends here
        break;
      }
      FAvailable += static_cast<std::size_t>(got);
      FNext += got;
    }
  }

  const registryfiles::ScratchFile &FFile;
  std::int64_t FNext;
  std::int64_t FEnd;
  std::vector<char> FBuffer;
  std::size_t FPos = 0;
  std::size_t FAvailable = 0;
};

} // namespace

VendorEntrySorter::VendorEntrySorter(std::string aSpillFolder, std::size_t aBudget)
    : FSpillFolder(std::move(aSpillFolder)), FBudget(aBudget) {}

VendorEntrySorter::~VendorEntrySorter() = default;

void VendorEntrySorter::add(std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName) {
  aName = aName.substr(0, maxName);
  // Two thirds of the budget for the records, one third for their order.
  const std::size_t arenaLimit = FBudget / 3 * 2;
  const std::size_t refLimit = FBudget / 3 / sizeof(Ref);
  const bool spilling = !FSpillFolder.empty() && !FSpillFailed;
  if (spilling && (FArena.size() + recordFixedSize + aName.size() > arenaLimit || FRefs.size() >= refLimit))
    spill();
  if (spilling && FArena.capacity() < arenaLimit) {
    // Taken from the system as it is written, not at once.
    FArena.reserve(arenaLimit);
    FRefs.reserve(refLimit);
  }
  const std::size_t offset = FArena.size();
  FArena.resize(offset + recordFixedSize + aName.size());
  char *record = FArena.data() + offset;
  std::memcpy(record, &aKey, sizeof aKey);
  record[8] = static_cast<char>(aRegistry);
  record[9] = static_cast<char>(aName.size());
  std::memcpy(record + recordFixedSize, aName.data(), aName.size());
  FRefs.push_back(Ref{aKey, static_cast<std::uint32_t>(offset)});
}

// Sorted by key; of equal keys the one added first comes first.
void VendorEntrySorter::visitSorted(const Visit &aVisit) {
  std::sort(FRefs.begin(), FRefs.end(),
            [](const Ref &a, const Ref &b) { return a.key != b.key ? a.key < b.key : a.offset < b.offset; });
  for (std::size_t i = 0; i < FRefs.size(); ++i) {
    const char *record = FArena.data() + FRefs[i].offset;
    aVisit(FRefs[i].key, registryOf(record), nameOf(record));
  }
}

bool VendorEntrySorter::writeSorted() {
  if (!FSpill) {
    FSpill = std::make_unique<registryfiles::ScratchFile>();
    if (!FSpill->Create(FSpillFolder)) {
      FSpill.reset();
      return false;
    }
  }
  const std::int64_t start = FSpill->size();
  std::vector<char> block;
  block.reserve(1 << 18);
  bool sound = true;
  visitSorted([&](std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName) {
    char record[maxRecord];
    std::memcpy(record, &aKey, sizeof aKey);
    record[8] = static_cast<char>(aRegistry);
    record[9] = static_cast<char>(aName.size());
    std::memcpy(record + recordFixedSize, aName.data(), aName.size());
    block.insert(block.end(), record, record + recordFixedSize + aName.size());
    if (block.size() >= (1 << 18) - maxRecord) {
      sound = sound && FSpill->Append(block.data(), block.size());
      block.clear();
    }
  });
  sound = sound && FSpill->Append(block.data(), block.size());
  if (!sound) {
    FSpill->Truncate(start); // the runs before stay sound
    return false;
  }
  FRuns.push_back(Run{start, FSpill->size()});
  return true;
}

void VendorEntrySorter::spill() {
  if (FRefs.empty())
    return;
  if (!writeSorted()) {
    // Without room on disk the rest stays in memory: right answers first.
    // The runs written so far are still merged with it.
    FSpillFailed = true;
    return;
  }
  FArena.clear();
  FRefs.clear();
}

void VendorEntrySorter::finish(const Visit &aVisit) {
  if (FRuns.empty()) {
    visitSorted(aVisit); // everything is in memory
    return;
  }
  if (!FSpillFailed)
    spill();
  if (!FSpillFailed) {
    // All runs are on disk: the batch's memory goes back before the merge.
    FArena = {};
    FRefs = {};
  }
  merge(aVisit);
  FArena = {};
  FRefs = {};
}

void VendorEntrySorter::merge(const Visit &aVisit) {
  const std::size_t bufferSize = std::clamp<std::size_t>(FBudget / 4 / FRuns.size(), 4096, 1 << 18);
  std::vector<RunReader> readers;
  readers.reserve(FRuns.size());
  for (const Run &run : FRuns)
    readers.emplace_back(*FSpill, run.start, run.end, bufferSize);
  // What a failed spill left in memory is the last run.
  std::sort(FRefs.begin(), FRefs.end(),
            [](const Ref &a, const Ref &b) { return a.key != b.key ? a.key < b.key : a.offset < b.offset; });
  std::size_t inMemory = 0;
  const std::size_t memoryRun = readers.size();
  const auto front = [&](std::size_t aRun) -> const char * {
    if (aRun < memoryRun)
      return readers[aRun].front();
    return inMemory < FRefs.size() ? FArena.data() + FRefs[inMemory].offset : nullptr;
  };
  const auto pop = [&](std::size_t aRun) {
    if (aRun < memoryRun)
      readers[aRun].pop();
    else
      ++inMemory;
  };

  // The smallest key first; of equal keys the earlier run, which holds the
  // entries added earlier.
  using Head = std::pair<std::uint64_t, std::size_t>;
  std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
  for (std::size_t i = 0; i <= memoryRun; ++i)
    if (const char *record = front(i))
      heads.emplace(keyOf(record), i);
  while (!heads.empty()) {
    const std::size_t run = heads.top().second;
    heads.pop();
    const char *record = front(run);
    aVisit(keyOf(record), registryOf(record), nameOf(record));
    pop(run);
    if (const char *next = front(run))
      heads.emplace(keyOf(next), run);
  }
}

} // namespace mac
