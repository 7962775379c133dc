// The one switch over the support library's vector paths. Every function
// with a vector path asks here, once per call, whether it may take it: the
// processor must have the instruction set and the process must not have
// turned vector paths off. Each vector path gives the same result as the
// plain path beside it, which every build compiles; the tests run both
// through this switch.
#pragma once

namespace platform {

// The instruction sets that the library has vector paths for.
enum class TVectorSet {
  Sse2,  // x86-64: always there
  Ssse3, // x86-64: the byte shuffle
  Avx2,  // x86-64: 256-bit integer vectors
};

// Whether a vector path for aSet may run now: false on a processor (or a
// build for one) without it, and while UseVectorPaths(false) holds.
bool MayUseVectorSet(TVectorSet aSet);

// Turns every vector path of the library on (as it starts) or off, for the
// whole process; off, every function takes its plain path. For tests and
// measurements; calls made meanwhile on other threads take either path.
void UseVectorPaths(bool aUse);

} // namespace platform
