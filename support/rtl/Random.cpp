// The process-wide pseudo-random generator: SplitMix64 over one atomic
// state, so that threads drawing at once only disturb each other's sequence,
// never the memory.
#include "rtl/Random.h"

#include <atomic>
#include <chrono>

namespace rtl {

namespace {

constexpr quint64 goldenGamma = 0x9E3779B97F4A7C15ULL;

std::atomic<quint64> state{goldenGamma};

quint64 mix(quint64 z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

quint64 next() { return mix(state.fetch_add(goldenGamma, std::memory_order_relaxed) + goldenGamma); }

} // namespace

void Randomize() {
  const auto ticks = static_cast<quint64>(std::chrono::steady_clock::now().time_since_epoch().count());
  state.store(mix(ticks ^ next()), std::memory_order_relaxed);
}

quint32 Random(quint32 aRange) {
  // Lemire's multiply-and-reject: uniform without the bias of a remainder.
  if (aRange == 0)
    return 0;
  quint64 product = (next() >> 32) * aRange;
  auto low = static_cast<quint32>(product);
  if (low < aRange) {
    const quint32 threshold = static_cast<quint32>(-aRange) % aRange;
    while (low < threshold) {
      product = (next() >> 32) * aRange;
      low = static_cast<quint32>(product);
    }
  }
  return static_cast<quint32>(product >> 32);
}

} // namespace rtl
