// URL form encoding. Each character's output is written with one fixed-size
// store from a table and the position then advanced by its real length, so
// the writing loop has no branch per special character; the exact output
// length is counted first, on x86-64 with AVX2 sixteen units at a time.
#include "rtl/FormEncoding.h"

#include "platform/VectorPaths.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define RTL_FORM_ENCODING_AVX2 1
#endif

namespace rtl {

namespace {

// Up to four UTF-16 units written at once, and how many of them count.
struct Replacement {
  std::array<char16_t, 4> units;
  quint8 length;
};

constexpr char upperHex[] = "0123456789ABCDEF";

constexpr Replacement percentByte(unsigned byte) {
  return {{u'%', static_cast<char16_t>(upperHex[byte >> 4]), static_cast<char16_t>(upperHex[byte & 15]), 0}, 3};
}

constexpr bool isKept(unsigned c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '$' ||
         c == '\'' || c == '(' || c == ')' || c == '*' || c == '-' || c == '.' || c == '_' || c == '@';
}

// Kept ASCII characters as themselves, the space as "+", the rest as "%XX".
constexpr std::array<Replacement, 128> asciiTable = [] {
  std::array<Replacement, 128> t{};
  for (unsigned c = 0; c < 128; ++c)
    t[c] = isKept(c) ? Replacement{{static_cast<char16_t>(c), 0, 0, 0}, 1} : percentByte(c);
  t[' '] = {{u'+', 0, 0, 0}, 1};
  return t;
}();

// "%XX" of every byte value, for the bytes of UTF-8 sequences.
constexpr std::array<Replacement, 256> byteTable = [] {
  std::array<Replacement, 256> t{};
  for (unsigned b = 0; b < 256; ++b)
    t[b] = percentByte(b);
  return t;
}();

// put() writes a whole entry; the closing store of a two-byte sequence
// writes one more at the end without moving on.
static_assert(FormEncodeSlack >= static_cast<qint64>(std::tuple_size_v<decltype(Replacement::units)>));

inline char16_t *put(char16_t *out, const Replacement &r) {
  std::memcpy(out, r.units.data(), sizeof r.units);
  return out + r.length;
}

inline bool isHighSurrogate(char16_t c) { return (c & 0xFC00) == 0xD800; }
inline bool isLowSurrogate(char16_t c) { return (c & 0xFC00) == 0xDC00; }

// Output length of units [from, to) of a text of aLength units. Each unit
// counts on its own: ASCII 1 or 3, below U+0800 6, every other 9, except a
// high surrogate followed by a low one, which counts 3 (the pair: 12).
qint64 countScalar(const char16_t *text, qint64 from, qint64 to, qint64 length) {
  qint64 total = 0;
  for (qint64 i = from; i < to; ++i) {
    const char16_t c = text[i];
    if (c < 0x80)
      total += asciiTable[c].length;
    else if (c < 0x800)
      total += 6;
    else if (isHighSurrogate(c) && i + 1 < length && isLowSurrogate(text[i + 1]))
      total += 3;
    else
      total += 9;
  }
  return total;
}

#ifdef RTL_FORM_ENCODING_AVX2

// 0xFFFF in each 16-bit lane of x that is below limit (unsigned), else 0.
__attribute__((target("avx2"))) inline __m256i below(__m256i x, short limit) {
  return _mm256_cmpeq_epi16(_mm256_min_epu16(x, _mm256_set1_epi16(static_cast<short>(limit - 1))), x);
}

__attribute__((target("avx2"))) inline __m256i within(__m256i x, short first, short count) {
  return below(_mm256_sub_epi16(x, _mm256_set1_epi16(first)), count);
}

__attribute__((target("avx2"))) inline __m256i equal(__m256i x, short c) {
  return _mm256_cmpeq_epi16(x, _mm256_set1_epi16(c));
}

// Counts as countScalar does, sixteen units at a time, as far as a full
// block and the unit after it can be read; returns the units done.
__attribute__((target("avx2"))) qint64 countAvx2(const char16_t *text, qint64 length, qint64 &total) {
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i sum32 = _mm256_setzero_si256();
  __m256i sum16 = _mm256_setzero_si256();
  int blocksInSum16 = 0;
  qint64 i = 0;
  for (; i + 17 <= length; i += 16) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + i));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + i + 1));
    const __m256i kept = _mm256_or_si256(
        _mm256_or_si256(_mm256_or_si256(within(c, 'A', 26), within(c, 'a', 26)),
                        _mm256_or_si256(within(c, '0', 10), within(c, ' ', 2))),
        _mm256_or_si256(_mm256_or_si256(within(c, '\'', 4), within(c, '-', 2)),
                        _mm256_or_si256(_mm256_or_si256(equal(c, '$'), equal(c, '_')), equal(c, '@'))));
    // kept is -1 where kept: 3 + 2 * kept gives 1 or 3.
    const __m256i asciiLength = _mm256_add_epi16(_mm256_set1_epi16(3), _mm256_add_epi16(kept, kept));
    const __m256i wideLength = _mm256_add_epi16(_mm256_set1_epi16(9), _mm256_and_si256(below(c, 0x800),
                                                                                        _mm256_set1_epi16(-3)));
    __m256i unitLength = _mm256_blendv_epi8(wideLength, asciiLength, below(c, 0x80));
    const __m256i pair = _mm256_and_si256(within(c, static_cast<short>(0xD800), 0x400),
                                          within(next, static_cast<short>(0xDC00), 0x400));
    unitLength = _mm256_add_epi16(unitLength, _mm256_and_si256(pair, _mm256_set1_epi16(-6)));
    sum16 = _mm256_add_epi16(sum16, unitLength);
    // At most 9 per lane and block: empty the 16-bit sums in good time.
    if (++blocksInSum16 == 2048) {
      sum32 = _mm256_add_epi32(sum32, _mm256_madd_epi16(sum16, ones));
      sum16 = _mm256_setzero_si256();
      blocksInSum16 = 0;
    }
  }
  sum32 = _mm256_add_epi32(sum32, _mm256_madd_epi16(sum16, ones));
  alignas(32) qint32 lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), sum32);
  // A 32-bit lane holds two units of each block, at most 18: a slice of
  // FormEncodedLength (2^22 blocks) stays far below 2^31.
  for (const qint32 lane : lanes)
    total += static_cast<quint32>(lane);
  return i;
}

#endif

} // namespace

qint64 FormEncodedLength(const char16_t *aText, qint64 aLength) {
  qint64 total = 0;
  qint64 done = 0;
#ifdef RTL_FORM_ENCODING_AVX2
  // Large texts in slices, so that no 32-bit lane sum can overflow.
  constexpr qint64 slice = qint64(1) << 26;
  if (platform::MayUseVectorSet(platform::TVectorSet::Avx2)) {
    while (aLength - done >= 17) {
      const qint64 end = aLength - done > slice + 1 ? done + slice + 1 : aLength;
      done += countAvx2(aText + done, end - done, total);
    }
  }
#endif
  return total + countScalar(aText, done, aLength, aLength);
}

void FormEncode(const char16_t *aText, qint64 aLength, char16_t *aOut) {
  char16_t *out = aOut;
  for (qint64 i = 0; i < aLength; ++i) {
    char32_t c = aText[i];
    if (c < 0x80) {
      out = put(out, asciiTable[c]);
      continue;
    }
    if ((c & 0xF800) == 0xD800) {
      if (isHighSurrogate(static_cast<char16_t>(c)) && i + 1 < aLength && isLowSurrogate(aText[i + 1])) {
        c = 0x10000 + ((c - 0xD800) << 10) + (aText[++i] - 0xDC00u);
        out = put(out, byteTable[0xF0 | c >> 18]);
        out = put(out, byteTable[0x80 | (c >> 12 & 0x3F)]);
        out = put(out, byteTable[0x80 | (c >> 6 & 0x3F)]);
        out = put(out, byteTable[0x80 | (c & 0x3F)]);
        continue;
      }
      c = 0xFFFD; // a surrogate outside a pair has no UTF-8 form
    }
    // Two or three UTF-8 bytes, chosen without a branch: the third is
    // written in either case and counts only for three.
    const bool three = c >= 0x800;
    out = put(out, byteTable[three ? 0xE0 | c >> 12 : 0xC0 | c >> 6]);
    out = put(out, byteTable[0x80 | ((three ? c >> 6 : c) & 0x3F)]);
    std::memcpy(out, byteTable[0x80 | (c & 0x3F)].units.data(), sizeof(Replacement::units));
    out += three ? 3 : 0;
  }
}

} // namespace rtl
