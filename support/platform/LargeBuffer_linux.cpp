// The large buffer on Linux: an anonymous mapping of its own, moved by
// mremap when it grows (page tables move, bytes do not), marked for
// transparent huge pages once it is large.
#include "platform/LargeBuffer.h"

#include <cstdint>
#include <limits>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype InitialCapacity = qsizetype(64) << 10;
constexpr std::uintptr_t HugePageBytes = std::uintptr_t(2) << 20;
// From this capacity on the buffer asks for huge pages, where a small buffer
// would take a whole one for a few bytes.
constexpr qsizetype HugePagesFrom = qsizetype(2) << 20;

// A new mapping that starts on a huge page boundary, so that huge pages can
// back it from its first byte: more is mapped, and the slack either side
// given back.
void *MapAligned(qsizetype aCapacity) {
  const std::size_t length = static_cast<std::size_t>(aCapacity) + HugePageBytes;
  void *mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    return mapped;
  char *start = static_cast<char *>(mapped);
  char *aligned = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(start) + HugePageBytes - 1) & ~(HugePageBytes - 1));
  if (aligned > start)
    ::munmap(start, static_cast<std::size_t>(aligned - start));
  char *end = aligned + aCapacity;
  if (start + length > end)
    ::munmap(end, static_cast<std::size_t>(start + length - end));
  return aligned;
}

qsizetype WholePages(qsizetype aBytes) {
  const qsizetype page = ::sysconf(_SC_PAGESIZE);
  return (aBytes + page - 1) / page * page;
}

// A new mapping of aCapacity bytes, large ones on a huge page boundary.
void *Map(qsizetype aCapacity) {
  return aCapacity >= HugePagesFrom
             ? MapAligned(aCapacity)
             : ::mmap(nullptr, static_cast<size_t>(aCapacity), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

void AskForHugePages(void *aData, qsizetype aSize) {
#ifdef MADV_HUGEPAGE
  ::madvise(aData, static_cast<size_t>(aSize), MADV_HUGEPAGE); // a hint: refusal changes nothing
#else
  Q_UNUSED(aData);
  Q_UNUSED(aSize);
#endif
}

} // namespace

void AdviseHugePages(void *aData, qsizetype aSize) {
  const auto start = reinterpret_cast<std::uintptr_t>(aData);
  const std::uintptr_t first = (start + HugePageBytes - 1) & ~(HugePageBytes - 1);
  const std::uintptr_t end = (start + static_cast<std::uintptr_t>(aSize)) & ~(HugePageBytes - 1);
  if (aSize > 0 && end > first)
    AskForHugePages(reinterpret_cast<void *>(first), static_cast<qsizetype>(end - first));
}

TLargeBuffer::~TLargeBuffer() { Clear(); }

void TLargeBuffer::Clear() {
  if (FData)
    ::munmap(FData, static_cast<size_t>(FCapacity));
  FData = nullptr;
  FSize = 0;
  FCapacity = 0;
}

void TLargeBuffer::ShrinkToFit() {
  if (FSize == 0) {
    Clear();
    return;
  }
  const qsizetype capacity = WholePages(FSize);
  // Shrinking in place never moves the bytes; a refusal keeps the reservation.
  if (capacity < FCapacity &&
      ::mremap(FData, static_cast<size_t>(FCapacity), static_cast<size_t>(capacity), 0) != MAP_FAILED)
    FCapacity = capacity;
}

void TLargeBuffer::Reserve(qsizetype aCapacity) {
  if (FData || aCapacity <= 0 || aCapacity > std::numeric_limits<qsizetype>::max() / 2)
    return;
  const qsizetype capacity = WholePages(aCapacity);
  void *data = Map(capacity);
  if (data == MAP_FAILED)
    return; // growing later asks again, piece by piece
  FData = static_cast<char *>(data);
  FCapacity = capacity;
  if (FCapacity >= HugePagesFrom)
    AskForHugePages(FData, FCapacity);
}

char *TLargeBuffer::Grow(qsizetype aCount) {
  if (aCount < 0 || aCount > std::numeric_limits<qsizetype>::max() / 2 - FSize)
    throw std::bad_alloc();
  if (FSize + aCount > FCapacity) {
    qsizetype capacity = FCapacity == 0 ? InitialCapacity : FCapacity;
    while (capacity < FSize + aCount)
      capacity *= 2;
    void *data = FData ? ::mremap(FData, static_cast<size_t>(FCapacity), static_cast<size_t>(capacity), MREMAP_MAYMOVE)
                       : Map(capacity);
    if (data == MAP_FAILED)
      throw std::bad_alloc();
    FData = static_cast<char *>(data);
    FCapacity = capacity;
    if (FCapacity >= HugePagesFrom)
      AskForHugePages(FData, FCapacity);
  }
  char *at = FData + FSize;
  FSize += aCount;
  return at;
}

} // namespace platform
