// The one switch over mac_core's vector paths. Every function with a vector
// path asks here, once per call, whether it may take it: the build must
// have the instruction set, the processor too where that is asked, and the
// process must not have turned vector paths off. Each vector path gives the
// same result as the plain path beside it, which every build compiles; the
// tests run both through this switch. (The support library has its own,
// platform/VectorPaths.h: mac_core depends on nothing of this project.)
#pragma once

#include <atomic>

namespace mac {

// The instruction sets that mac_core has vector paths for.
enum class VectorSet {
  Sse2, // 16-byte compares: x86-64, and WebAssembly built with SIMD
  Sha,  // the SHA-256 instructions with SSE4.1: x86-64 processors that have them
};

namespace vectorpaths {
extern std::atomic<bool> on;
bool ProcessorHasSha();
} // namespace vectorpaths

// Whether a vector path for aSet may run now: false on a build or a
// processor without it, and while UseVectorPaths(false) holds. Inline, as
// the finder asks it for every run of text it reads.
inline bool MayUseVectorSet(VectorSet aSet) {
  if (!vectorpaths::on.load(std::memory_order_relaxed))
    return false;
  switch (aSet) {
  case VectorSet::Sse2:
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
  case VectorSet::Sha:
    return vectorpaths::ProcessorHasSha();
  }
  return false;
}

// Turns every vector path of mac_core on (as it starts) or off, for the whole
// process; off, every function takes its plain path. For tests and
// measurements; calls made meanwhile on other threads take either path.
void UseVectorPaths(bool aUse);

} // namespace mac
