// Which vector instruction sets the processor has, asked once.
#include "platform/VectorPaths.h"

#include <atomic>

namespace platform {

namespace {

// Read on each MayUseVectorSet call and independent of other data, so relaxed ordering is enough.
std::atomic<bool> vectorPathsOn{true};

struct TProcessorSets {
  bool Sse2 = false;
  bool Ssse3 = false;
  bool Avx2 = false;
};

const TProcessorSets &processorSets() {
  // Initialised on the first call, thread-safely; on builds for other processors all three stay
  // false.
  static const TProcessorSets sets = [] {
    TProcessorSets s;
#if defined(__x86_64__)
    // Must come before the queries below, which could otherwise run too early during static
    // initialisation.
    __builtin_cpu_init();
    s.Sse2 = true;
    s.Ssse3 = __builtin_cpu_supports("ssse3");
    s.Avx2 = __builtin_cpu_supports("avx2");
#endif
    return s;
  }();
  return sets;
}

} // namespace

bool MayUseVectorSet(TVectorSet aSet) {
  if (!vectorPathsOn.load(std::memory_order_relaxed))
    return false;
  const TProcessorSets &sets = processorSets();
  switch (aSet) {
  case TVectorSet::Sse2:
    return sets.Sse2;
  case TVectorSet::Ssse3:
    return sets.Ssse3;
  case TVectorSet::Avx2:
    return sets.Avx2;
  }
  // Reached only by a value outside the enumeration, which gets the plain path.
  return false;
}

void UseVectorPaths(bool aUse) { vectorPathsOn.store(aUse, std::memory_order_relaxed); }

} // namespace platform
