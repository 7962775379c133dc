// The large buffer on Linux: an anonymous mapping of its own, moved by
// mremap when it grows (page tables move, bytes do not), marked for
// transparent huge pages.
#include "platform/LargeBuffer.h"

#include <limits>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype InitialCapacity = qsizetype(4) << 20;

void AskForHugePages(void *aData, qsizetype aSize) {
#ifdef MADV_HUGEPAGE
  ::madvise(aData, static_cast<size_t>(aSize), MADV_HUGEPAGE); // a hint: refusal changes nothing
#else
  Q_UNUSED(aData);
  Q_UNUSED(aSize);
#endif
}

} // namespace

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
  const qsizetype page = ::sysconf(_SC_PAGESIZE);
  const qsizetype capacity = (FSize + page - 1) / page * page;
  // Shrinking in place never moves the bytes; a refusal keeps the reservation.
  if (capacity < FCapacity &&
      ::mremap(FData, static_cast<size_t>(FCapacity), static_cast<size_t>(capacity), 0) != MAP_FAILED)
    FCapacity = capacity;
}

char *TLargeBuffer::Grow(qsizetype aCount) {
  if (aCount < 0 || aCount > std::numeric_limits<qsizetype>::max() / 2 - FSize)
    throw std::bad_alloc();
  if (FSize + aCount > FCapacity) {
    qsizetype capacity = FCapacity == 0 ? InitialCapacity : FCapacity;
    while (capacity < FSize + aCount)
      capacity *= 2;
    void *data = FData ? ::mremap(FData, static_cast<size_t>(FCapacity), static_cast<size_t>(capacity), MREMAP_MAYMOVE)
                       : ::mmap(nullptr, static_cast<size_t>(capacity), PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
      throw std::bad_alloc();
    FData = static_cast<char *>(data);
    FCapacity = capacity;
    AskForHugePages(FData, FCapacity);
  }
  char *at = FData + FSize;
  FSize += aCount;
  return at;
}

} // namespace platform
