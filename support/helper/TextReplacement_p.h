// Replacing some ASCII characters of a UTF-16 text with texts from a table,
// for the HTML and JSON encoders: each character's replacement is written
// with one fixed-size store and the output moves on by its real length, so
// the loop has no branch per replaced character; with SSE2 (while vector
// paths are on, platform/VectorPaths.h), blocks of eight units without a
// replaced one are copied whole, stretches of ASCII dense with replaced
// characters are built as bytes first, and blocks in which every unit is
// replaced may go to a writer of such runs that the caller hands in.
#pragma once

#include "platform/VectorPaths.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace textreplace {

// The replacement of each ASCII character, XORed with the character in its
// first unit, so that "first unit XOR character" gives the replacement's
// first unit for a replaced character and the character itself for every
// other one (whose units are all 0); entry 128 stands for every non-ASCII
// character, which is never replaced.
template <std::size_t Width> struct TTable {
  static_assert(Width <= 8);
  std::array<std::array<char16_t, Width>, 129> units{};
  std::array<quint8, 129> lengths{};
  // The output of each ASCII character as up to eight bytes (first in the
  // low byte): its replacement, or the character itself.
  std::array<quint64, 128> bytes{};

  // The room past the end of the output that the last store may reach: a
  // whole entry, or the sixteen units that a stretch built as bytes is
  // widened by at a time.
  static constexpr qsizetype StoreSlack = 16;

  constexpr TTable() {
    lengths.fill(1);
    for (unsigned c = 0; c < 128; ++c)
      bytes[c] = c;
  }

  // aText: one to Width ASCII characters, not beginning with aCharacter.
  constexpr void Replace(unsigned char aCharacter, const char *aText) {
    quint8 n = 0;
    for (; aText[n]; ++n)
      units[aCharacter][n] = static_cast<char16_t>(aText[n]);
    units[aCharacter][0] = static_cast<char16_t>(units[aCharacter][0] ^ aCharacter);
    lengths[aCharacter] = n;
    bytes[aCharacter] = 0;
    for (quint8 k = 0; k < n; ++k)
      bytes[aCharacter] |= quint64(static_cast<unsigned char>(aText[k])) << (8 * k);
  }

  constexpr bool Replaces(unsigned aIndex) const { return lengths[aIndex] != 1 || units[aIndex][0] != 0; }
};

// The units that have a replacement: every unit below Below, and the units
// Equal (ASCII). Given as constants, so that the eight-unit test is a few
// vector comparisons.
template <char16_t Below, char16_t... Equal> struct TReplaced {
  static_assert(Below <= 0x80 && ((Equal < 0x80) && ...));

  static constexpr bool Contains(unsigned aUnit) { return aUnit < Below || ((aUnit == Equal) || ...); }

  // True when aTable replaces exactly these units.
  template <std::size_t Width> static constexpr bool Matches(const TTable<Width> &aTable) {
    for (unsigned i = 0; i < 129; ++i) {
      if (Contains(i) != aTable.Replaces(i))
        return false;
    }
    return true;
  }

#ifdef __SSE2__
  // All ones in the 16-bit lanes of aUnits that are to be replaced.
  static __m128i Lanes(__m128i aUnits) {
    __m128i lanes = _mm_setzero_si128();
    // A unit below Below is one that saturates to 0 when Below - 1 is taken off.
    if constexpr (Below > 0)
      lanes = _mm_cmpeq_epi16(_mm_subs_epu16(aUnits, _mm_set1_epi16(Below - 1)), _mm_setzero_si128());
    ((lanes = _mm_or_si128(lanes, _mm_cmpeq_epi16(aUnits, _mm_set1_epi16(static_cast<short>(Equal))))), ...);
    return lanes;
  }
#endif
};

// Writes one unit through aTable (plain units, non-ASCII ones included, come
// out as themselves) with one store of a whole entry; returns the output's
// new end.
template <std::size_t Width, bool Ascii = false>
inline char16_t *WriteOne(char16_t aUnit, char16_t *aOut, const TTable<Width> &aTable) {
  const unsigned index = Ascii || aUnit < 128 ? aUnit : 128;
  std::memcpy(aOut, aTable.units[index].data(), sizeof aTable.units[index]);
  aOut[0] = static_cast<char16_t>(aTable.units[index][0] ^ aUnit);
  return aOut + aTable.lengths[index];
}

#ifdef __SSE2__
// The aCount units at aIn (at most Stretch, a multiple of eight), all
// ASCII, through the byte entries of aTable: each unit's entry goes to a
// stage in bytes with one 8-byte store, then the stage is widened to UTF-16
// sixteen units at a time. Many short overlapping stores into the output
// itself are far slower where the output is larger than the caches; the
// stage stays in the first-level cache. The units are read from a copy
// beside the stage: read from the text itself, they would now and then
// share the low address bits of a store just made to the stage, and wait
// for it. Returns the end of the output (which has room for StoreSlack
// units more).
template <qsizetype Stretch, std::size_t Width>
char16_t *WriteStaged(const char16_t *aIn, qsizetype aCount, char16_t *aOut, const TTable<Width> &aTable) {
  struct {
    alignas(16) char16_t units[Stretch];
    alignas(16) unsigned char bytes[Stretch * Width + 16];
  } stage;
  for (qsizetype k = 0; k < aCount; k += 8)
    _mm_store_si128(reinterpret_cast<__m128i *>(stage.units + k),
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(aIn + k)));
  unsigned char *s = stage.bytes;
  for (qsizetype k = 0; k < aCount; ++k) {
    const char16_t unit = stage.units[k];
    std::memcpy(s, &aTable.bytes[unit], 8);
    s += aTable.lengths[unit];
  }
  const qsizetype length = s - stage.bytes;
  const __m128i zero = _mm_setzero_si128();
  for (qsizetype k = 0; k < length; k += 16) {
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i *>(stage.bytes + k));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(aOut + k), _mm_unpacklo_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(aOut + k + 8), _mm_unpackhi_epi8(b, zero));
  }
  return aOut + length;
}
#endif

// A writer of runs of replaced units that does better than the table for
// some of them: it writes the leading blocks of eight units of aIn (aCount
// units) that it takes, moves aOut on and returns the units done (a
// multiple of eight, 0 when it takes the first block).
using TRunWriter = qsizetype (*)(const char16_t *aIn, qsizetype aCount, char16_t *&aOut);

// Writes the aLength units of aIn to aOut with each unit of Replaced
// replaced by its entry of aTable (which must match Replaced); returns the
// end of the output. aOut has room for the output and StoreSlack units more
// (and the room aRuns's stores take). A block of eight units that are all
// replaced is offered to aRuns first, when there is one.
template <typename Replaced, std::size_t Width>
char16_t *WriteReplaced(const char16_t *aIn, qsizetype aLength, char16_t *aOut, const TTable<Width> &aTable,
                        TRunWriter aRuns = nullptr) {
  qsizetype i = 0;
#ifdef __SSE2__
  // Stretches of 256 units: one of ASCII alone in which at least one unit
  // in eight is replaced is built as bytes (WriteStaged); any other goes
  // block by block. Blocks of eight units are copied whole while none is
  // replaced. In a block that holds some, the units from its first replaced
  // one to its last go through the table one after the other, without a
  // test each.
  constexpr qsizetype stretch = 256;
  const bool sse2 = platform::MayUseVectorSet(platform::TVectorSet::Sse2);
  while (sse2 && aLength - i >= 8) {
    if (aRuns != nullptr &&
        _mm_movemask_epi8(Replaced::Lanes(_mm_loadu_si128(reinterpret_cast<const __m128i *>(aIn + i)))) == 0xFFFF) {
      // Through a copy, so that aOut itself can stay in a register.
      char16_t *out = aOut;
      if (const qsizetype done = aRuns(aIn + i, aLength - i, out); done > 0) {
        aOut = out;
        i += done;
        continue;
      }
    }
    const qsizetype stretchStart = i;
    const qsizetype stretchEnd = i + std::min<qsizetype>(stretch, (aLength - i) & ~qsizetype(7));
    // The replaced units, summed from the eight lanes (each at most 32).
    const auto sumOf = [](__m128i aLanes) {
      const __m128i sum4 = _mm_madd_epi16(aLanes, _mm_set1_epi16(1));
      const __m128i sum2 = _mm_add_epi32(sum4, _mm_shuffle_epi32(sum4, 0x4E));
      return _mm_cvtsi128_si32(_mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, 0xB1)));
    };
    // The first unit from U+0080 up ends the look (text of other scripts
    // meets one within a block or two), and so do fewer than eight
    // replaced units among the first 64.
    bool dense = true;
    __m128i replaced = _mm_setzero_si128();
    for (qsizetype j = i; j < stretchEnd; j += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(aIn + j));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7F)), _mm_setzero_si128())) !=
          0xFFFF) {
        dense = false;
        break;
      }
      replaced = _mm_sub_epi16(replaced, Replaced::Lanes(v)); // lanes of all ones count -1
      if (j == i + 56 && sumOf(replaced) < 8) {
        dense = false;
        break;
      }
    }
    if (dense && sumOf(replaced) * 8 >= stretchEnd - i) {
      aOut = WriteStaged<stretch>(aIn + i, stretchEnd - i, aOut, aTable);
      i = stretchEnd;
      continue;
    }
    while (i < stretchEnd && aLength - i >= 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(aIn + i));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(aOut), v);
      const int mask = _mm_movemask_epi8(Replaced::Lanes(v));
      if (mask == 0) {
        aOut += 8;
        i += 8;
        continue;
      }
      // A block all replaced begins a new stretch, whose start offers it
      // to aRuns (the call stays out of this loop).
      if (mask == 0xFFFF && aRuns != nullptr && i != stretchStart)
        break;
      // With a block more to read: each replaced unit (ASCII) through the
      // table, and behind its entry the eight units after it copied whole,
      // which reach the next replaced one or the block's end. One pass per
      // replaced unit, none per other unit.
      if (aLength - i >= 16) {
        // Where unit 0 would be written with the growth so far.
        char16_t *base = aOut;
        unsigned units = static_cast<unsigned>(mask) & 0x5555;
        do {
          const unsigned p = static_cast<unsigned>(__builtin_ctz(units)) / 2;
          char16_t *const next = WriteOne<Width, true>(aIn[i + p], base + p, aTable);
          _mm_storeu_si128(reinterpret_cast<__m128i *>(next),
                           _mm_loadu_si128(reinterpret_cast<const __m128i *>(aIn + i + p + 1)));
          base = next - (p + 1);
          units &= units - 1;
        } while (units != 0);
        aOut = base + 8;
        i += 8;
        continue;
      }
      // The units from the first replaced one to the last go through the
      // table; the next block begins right after the last.
      const qsizetype first = __builtin_ctz(static_cast<unsigned>(mask)) / 2;
      const qsizetype last = (31 - __builtin_clz(static_cast<unsigned>(mask))) / 2;
      aOut += first;
      // Blocks of ASCII only (every unit below U+0080) index the table as
      // they stand.
      const __m128i nonAscii = _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7F)), _mm_setzero_si128());
      if (_mm_movemask_epi8(nonAscii) == 0xFFFF) {
        for (qsizetype j = i + first; j <= i + last; ++j)
          aOut = WriteOne<Width, true>(aIn[j], aOut, aTable);
      } else {
        for (qsizetype j = i + first; j <= i + last; ++j)
          aOut = WriteOne(aIn[j], aOut, aTable);
      }
      i += last + 1;
    }
  }
#endif
  for (; i < aLength; ++i)
    aOut = WriteOne(aIn[i], aOut, aTable);
  return aOut;
}

} // namespace textreplace
