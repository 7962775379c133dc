// A growable byte buffer for large texts built or read in memory: it grows
// without copying what it holds, and asks the system for large pages, so
// that filling tens of megabytes costs few page faults.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <type_traits>

namespace platform {

// Asks that the whole huge pages within aSize bytes at aData be backed by
// huge pages as they are first written, so that a large result that is
// about to be filled costs few page faults. A hint: where the system
// declines, nothing changes.
void AdviseHugePages(void *aData, qsizetype aSize);

class TLargeBuffer {
public:
  TLargeBuffer() = default;
  TLargeBuffer(const TLargeBuffer &) = delete;
  TLargeBuffer &operator=(const TLargeBuffer &) = delete;
  ~TLargeBuffer();

  // Room for aCount more bytes at the end: the size grows by aCount and the
  // returned pointer is where they go (valid until the next Extend). Raises
  // std::bad_alloc when the memory cannot be had.
  char *Extend(qsizetype aCount) {
    if (aCount >= 0 && aCount <= FCapacity - FSize) {
      char *at = FData + FSize;
      FSize += aCount;
      return at;
    }
    return Grow(aCount);
  }
  // Makes room for aCapacity bytes in all, so that the buffer does not move
  // until it holds more; memory is taken only as bytes are written. Does
  // nothing once the buffer holds memory, or when the room cannot be had.
  void Reserve(qsizetype aCapacity);
  // Cuts the buffer to aSize bytes (no more than it holds).
  void Truncate(qsizetype aSize) { FSize = qMin(aSize, FSize); }
  // Gives back the memory reserved beyond the size (to whole pages).
  void ShrinkToFit();
  // Empties the buffer and gives back all its memory.
  void Clear();

  const char *Data() const { return FData; }
  char *Data() { return FData; }
  qsizetype Size() const { return FSize; }

private:
  // Extend when the room left does not suffice.
  char *Grow(qsizetype aCount);

  char *FData = nullptr;
  qsizetype FSize = 0;
  qsizetype FCapacity = 0;
};

// A fixed-length array of plain items in a large buffer of its own, for
// tables that are read at random: large pages spare the look-ups most of
// their address translation misses.
template <typename T> class TLargeArray {
  static_assert(std::is_trivially_copyable_v<T>);

public:
  bool empty() const { return FCount == 0; }
  std::size_t size() const { return FCount; }
  T &operator[](std::size_t aIndex) { return FItems[aIndex]; }
  const T &operator[](std::size_t aIndex) const { return FItems[aIndex]; }

  // Makes the array aCount items of aValue.
  void assign(std::size_t aCount, const T &aValue) {
    clear();
    FItems = reinterpret_cast<T *>(FBuffer.Extend(static_cast<qsizetype>(aCount * sizeof(T))));
    std::fill_n(FItems, aCount, aValue);
    FCount = aCount;
  }
  void clear() {
    FBuffer.Clear();
    FItems = nullptr;
    FCount = 0;
  }

private:
  TLargeBuffer FBuffer;
  T *FItems = nullptr;
  std::size_t FCount = 0;
};

} // namespace platform
