// HMAC-SHA-256 in standard C++.
#include "HmacSha256.h"

#include "MacVectorPaths_p.h"

#include <cstring>

// On x86-64 the processor's SHA instructions are used when it has them
// (MacVectorPaths_p.h).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define MAC_SHA256_X86 1
#include <immintrin.h>
#endif

namespace mac {

namespace {

using State = std::array<std::uint32_t, 8>;

constexpr State initialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Four bytes, most significant first (one byte-swapped store where the
// compiler sees it).
inline void storeBigEndian(std::uint8_t *aOut, std::uint32_t aValue) {
  aOut[0] = static_cast<std::uint8_t>(aValue >> 24);
  aOut[1] = static_cast<std::uint8_t>(aValue >> 16);
  aOut[2] = static_cast<std::uint8_t>(aValue >> 8);
  aOut[3] = static_cast<std::uint8_t>(aValue);
}

constexpr std::uint32_t rotr(std::uint32_t x, int n) { return x >> n | x << (32 - n); }

// One compression of a 64-byte block into aState.
void compressPortable(State &aState, const std::uint8_t *aBlock) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = std::uint32_t{aBlock[4 * i]} << 24 | std::uint32_t{aBlock[4 * i + 1]} << 16 |
           std::uint32_t{aBlock[4 * i + 2]} << 8 | aBlock[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = aState[0], b = aState[1], c = aState[2], d = aState[3];
  std::uint32_t e = aState[4], f = aState[5], g = aState[6], h = aState[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + roundConstants[i] + w[i];
    const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  aState[0] += a, aState[1] += b, aState[2] += c, aState[3] += d;
  aState[4] += e, aState[5] += f, aState[6] += g, aState[7] += h;
}

#if MAC_SHA256_X86
#define MAC_SHA_TARGET __attribute__((target("sha,sse4.1")))

// The 64 rounds over the state as the SHA instructions hold it (ABEF and
// CDGH) and a block's sixteen words, four to a vector, in order.
MAC_SHA_TARGET inline void roundsSha(__m128i &aState0, __m128i &aState1, const __m128i (&aWords)[4]) {
  __m128i state0 = aState0, state1 = aState1;
  __m128i w[4] = {aWords[0], aWords[1], aWords[2], aWords[3]};
#pragma GCC unroll 16
  for (int q = 0; q < 16; ++q) {
    __m128i &current = w[q % 4], &previous = w[(q + 3) % 4], &next = w[(q + 1) % 4];
    __m128i message =
        _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<const __m128i *>(&roundConstants[4 * q])));
    state1 = _mm_sha256rnds2_epu32(state1, state0, message);
    if (q >= 3 && q <= 14) {
      next = _mm_add_epi32(next, _mm_alignr_epi8(current, previous, 4));
      next = _mm_sha256msg2_epu32(next, current);
    }
    message = _mm_shuffle_epi32(message, 0x0E);
    state0 = _mm_sha256rnds2_epu32(state0, state1, message);
    if (q >= 1 && q <= 12)
      previous = _mm_sha256msg1_epu32(previous, current);
  }
  aState0 = _mm_add_epi32(state0, aState0);
  aState1 = _mm_add_epi32(state1, aState1);
}

// A state in memory order (A..H) as ABEF and CDGH, and back.
MAC_SHA_TARGET inline void loadStateSha(const State &aState, __m128i &aState0, __m128i &aState1) {
  const __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&aState[0])), 0xB1);
  const __m128i high = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&aState[4])), 0x1B);
  aState0 = _mm_alignr_epi8(tmp, high, 8);  // ABEF
  aState1 = _mm_blend_epi16(high, tmp, 0xF0); // CDGH
}

// ABEF and CDGH as two vectors of the words A..D and E..H, in order.
MAC_SHA_TARGET inline void unpackStateSha(__m128i aState0, __m128i aState1, __m128i &aLow, __m128i &aHigh) {
  const __m128i tmp = _mm_shuffle_epi32(aState0, 0x1B); // FEBA
  const __m128i dchg = _mm_shuffle_epi32(aState1, 0xB1); // DCHG
  aLow = _mm_blend_epi16(tmp, dchg, 0xF0);
  aHigh = _mm_alignr_epi8(dchg, tmp, 8);
}

// Swaps the bytes of each 32-bit word: the block's words and the digest are
// big-endian.
MAC_SHA_TARGET inline __m128i bigEndianWords() {
  return _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
}

// aState (in memory order) compressed with a 64-byte block, the result as
// ABEF and CDGH.
MAC_SHA_TARGET inline void compressBlockSha(const State &aState, const std::uint8_t *aBlock, __m128i &aState0,
                                            __m128i &aState1) {
  loadStateSha(aState, aState0, aState1);
  __m128i words[4];
  for (int q = 0; q < 4; ++q)
    words[q] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(aBlock + 16 * q)), bigEndianWords());
  roundsSha(aState0, aState1, words);
}

MAC_SHA_TARGET void compressSha(State &aState, const std::uint8_t *aBlock) {
  __m128i state0, state1;
  compressBlockSha(aState, aBlock, state0, state1);
  __m128i low, high;
  unpackStateSha(state0, state1, low, high);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(&aState[0]), low);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(&aState[4]), high);
}

// HMAC of a message shorter than 56 bytes from the key's inner and outer
// states, the outer block made from the inner digest in registers (no trip
// through memory between the two compressions).
MAC_SHA_TARGET Sha256Digest hmacShortSha(const State &aInner, const State &aOuter, const std::uint8_t *aBlock) {
  __m128i state0, state1;
  compressBlockSha(aInner, aBlock, state0, state1);
  __m128i words[4];
  unpackStateSha(state0, state1, words[0], words[1]);
  words[2] = _mm_set_epi32(0, 0, 0, static_cast<int>(0x80000000u));
  words[3] = _mm_set_epi32((64 + 32) * 8, 0, 0, 0);
  loadStateSha(aOuter, state0, state1);
  roundsSha(state0, state1, words);
  __m128i low, high;
  unpackStateSha(state0, state1, low, high);
  Sha256Digest digest;
  _mm_storeu_si128(reinterpret_cast<__m128i *>(digest.data()), _mm_shuffle_epi8(low, bigEndianWords()));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(digest.data() + 16), _mm_shuffle_epi8(high, bigEndianWords()));
  return digest;
}

#endif

using Compression = void (*)(State &, const std::uint8_t *);

// The compression for this call: with the SHA instructions where they may
// be used, else the portable code.
Compression compression() {
#if MAC_SHA256_X86
  if (MayUseVectorSet(VectorSet::Sha))
    return compressSha;
#endif
  return compressPortable;
}

// Hashes aData into aState, aAlready bytes having gone before it (whole
// blocks), and writes the digest.
Sha256Digest finish(State aState, std::size_t aAlready, std::span<const std::uint8_t> aData) {
  const Compression compress = compression();
  std::size_t pos = 0;
  for (; pos + 64 <= aData.size(); pos += 64)
    compress(aState, aData.data() + pos);
  std::uint8_t block[128] = {};
  const std::size_t rest = aData.size() - pos;
  if (rest > 0)
    std::memcpy(block, aData.data() + pos, rest);
  block[rest] = 0x80;
  const std::size_t blocks = rest < 56 ? 1 : 2;
  const std::uint64_t bits = (aAlready + aData.size()) * 8;
  for (int i = 0; i < 8; ++i)
    block[64 * blocks - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  for (std::size_t i = 0; i < blocks; ++i)
    compress(aState, block + 64 * i);
  Sha256Digest digest;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<std::uint8_t>(aState[i] >> (24 - 8 * j));
  return digest;
}

} // namespace

Sha256Digest Sha256(std::span<const std::uint8_t> aData) { return finish(initialState, 0, aData); }

HmacSha256::HmacSha256(std::span<const std::uint8_t> aKey) {
  std::uint8_t block[64] = {};
  if (aKey.size() > 64) {
    const Sha256Digest hashed = Sha256(aKey);
    std::memcpy(block, hashed.data(), hashed.size());
  } else if (!aKey.empty()) {
    std::memcpy(block, aKey.data(), aKey.size());
  }
  const Compression compress = compression();
  std::uint8_t pad[64];
  for (int i = 0; i < 64; ++i)
    pad[i] = block[i] ^ 0x36;
  FInner = initialState;
  compress(FInner, pad);
  for (int i = 0; i < 64; ++i)
    pad[i] = block[i] ^ 0x5c;
  FOuter = initialState;
  compress(FOuter, pad);
}

Sha256Digest HmacSha256::operator()(std::span<const std::uint8_t> aMessage) const {
  if (aMessage.size() >= 56)
    return finish(FOuter, 64, finish(FInner, 64, aMessage));
  const Compression compress = compression();
  // One block each for the inner and the outer hash, padded in place.
  alignas(16) std::uint8_t block[64] = {};
  if (!aMessage.empty())
    std::memcpy(block, aMessage.data(), aMessage.size());
  block[aMessage.size()] = 0x80;
  const std::uint32_t innerBits = static_cast<std::uint32_t>((64 + aMessage.size()) * 8);
  block[62] = static_cast<std::uint8_t>(innerBits >> 8);
  block[63] = static_cast<std::uint8_t>(innerBits);
#if MAC_SHA256_X86
  if (compress == compressSha)
    return hmacShortSha(FInner, FOuter, block);
#endif
  State state = FInner;
  compress(state, block);
  alignas(16) std::uint8_t outer[64] = {};
  for (int i = 0; i < 8; ++i)
    storeBigEndian(outer + 4 * i, state[i]);
  outer[32] = 0x80;
  outer[62] = 0x03; // (64 + 32) * 8 bits
  state = FOuter;
  compress(state, outer);
  Sha256Digest digest;
  for (int i = 0; i < 8; ++i)
    storeBigEndian(digest.data() + 4 * i, state[i]);
  return digest;
}

} // namespace mac
