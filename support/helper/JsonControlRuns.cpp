// Runs of control characters as JSON escapes, eight at a time with SSSE3.
#include "JsonControlRuns_p.h"

#include "platform/VectorPaths.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#define JSON_CONTROL_RUNS_SSSE3 1
#endif

namespace jsonruns {

#ifdef JSON_CONTROL_RUNS_SSSE3

namespace {

// A block's output is put together in bytes from a register with the bytes
// of each unit's escape that depend on it (source bytes 0 to 7: each unit's
// letter of a two-unit escape or its high hexadecimal digit; 8 to 15: its
// low digit), shuffled into place, and the constant bytes '\\', 'u' and
// '0' laid over them.
//
// For each choice of the units of a block that have a two-unit escape (bit k
// for unit k): the shuffle that gives its 16 to 48 bytes (0x80 where a
// constant goes), the constants, and the number of bytes (each one unit of
// the output).
struct TLayout {
  std::array<unsigned char, 48> shuffle;
  std::array<unsigned char, 48> constants;
};

struct TLayouts {
  alignas(16) std::array<TLayout, 256> layout{};
  std::array<unsigned char, 256> units{};
};

constexpr TLayouts layouts = [] {
  TLayouts t;
  for (unsigned pattern = 0; pattern < 256; ++pattern) {
    TLayout &l = t.layout[pattern];
    unsigned n = 0;
    const auto constant = [&](char c) {
      l.shuffle[n] = 0x80;
      l.constants[n++] = static_cast<unsigned char>(c);
    };
    const auto source = [&](unsigned index) {
      l.shuffle[n] = static_cast<unsigned char>(index);
      l.constants[n++] = 0;
    };
    for (unsigned k = 0; k < 8; ++k) {
      constant('\\');
      if (pattern >> k & 1) {
        source(k); // the letter
      } else {
        constant('u');
        constant('0');
        constant('0');
        source(k);     // the high digit, 0 or 1
        source(8 + k); // the low digit
      }
    }
    t.units[pattern] = static_cast<unsigned char>(n);
    while (n < 48)
      constant(0);
  }
  return t;
}();

// How far ahead of the stores (in units) the output's lines are fetched.
constexpr qsizetype prefetchDistance = 2048;

__attribute__((target("ssse3"))) qsizetype writeSsse3(const char16_t *aIn, qsizetype aCount, char16_t *&aOut) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i hexDigits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f');
  // The letter of each control below 16 with one, else the high digit '0'.
  const __m128i letters = _mm_setr_epi8('0', '0', '0', '0', '0', '0', '0', '0', 'b', 't', 'n', '0', 'f', 'r', '0', '0');
  char16_t *out = aOut;
  qsizetype i = 0;
  for (; aCount - i >= 8; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(aIn + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x1F)), zero)) != 0xFFFF)
      break;
    // The output grows five times as fast as the text is read, too fast
    // for the processor to fetch its lines on its own in time.
    _mm_prefetch(reinterpret_cast<const char *>(out + prefetchDistance), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(out + prefetchDistance + 32), _MM_HINT_T0);
    const __m128i c = _mm_packus_epi16(v, v);
    // Controls from 16 up index past the table (bit 7 set) and get 0, then
    // their high digit '1'.
    const __m128i high = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(15)), _mm_set1_epi8('1'));
    const __m128i letterOrHigh = _mm_or_si128(_mm_shuffle_epi8(letters, _mm_adds_epu8(c, _mm_set1_epi8(0x70))), high);
    const __m128i source = _mm_unpacklo_epi64(letterOrHigh, _mm_shuffle_epi8(hexDigits, c));
    // Letters ('b' and up) reach bit 7 when 0x1E is added, digits do not.
    const unsigned pattern =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_add_epi8(letterOrHigh, _mm_set1_epi8(0x1E)))) & 0xFF;
    const TLayout &layout = layouts.layout[pattern];
    for (int part = 0; part < 3; ++part) {
      const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(layout.shuffle.data() + 16 * part));
      const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i *>(layout.constants.data() + 16 * part));
      const __m128i bytes = _mm_or_si128(_mm_shuffle_epi8(source, m), k);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16 * part), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16 * part + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    out += layouts.units[pattern];
  }
  aOut = out;
  return i;
}

} // namespace

TWriter Writer() { return platform::MayUseVectorSet(platform::TVectorSet::Ssse3) ? writeSsse3 : nullptr; }

#else

TWriter Writer() { return nullptr; }

#endif

} // namespace jsonruns
