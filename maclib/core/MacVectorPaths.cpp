// Which vector instruction sets the processor has, asked once.
#include "MacVectorPaths_p.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#include <cpuid.h>
#define MAC_VECTOR_PATHS_CPUID 1
#endif

namespace mac {

namespace vectorpaths {

std::atomic<bool> on{true};

bool ProcessorHasSha() {
#if MAC_VECTOR_PATHS_CPUID
  static const bool sha = [] {
    unsigned a, b, c, d;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & (1u << 29)))
      return false;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 19)) != 0; // SSE4.1
  }();
  return sha;
#else
  return false;
#endif
}

} // namespace vectorpaths

void UseVectorPaths(bool aUse) { vectorpaths::on.store(aUse, std::memory_order_relaxed); }

} // namespace mac
