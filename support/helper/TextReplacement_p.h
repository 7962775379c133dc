// Replacing some ASCII characters of a UTF-16 text with texts from a table,
// for the HTML and JSON encoders: each character's replacement is written
// with one fixed-size store and the output moves on by its real length, so
// the loop has no branch per replaced character; with SSE2, blocks of eight
// units without a replaced one are copied whole.
#pragma once

#include <QtGlobal>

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
  std::array<std::array<char16_t, Width>, 129> units{};
  std::array<quint8, 129> lengths{};

  // The room past the end of the output that the last store may reach (an
  // entry less the one unit the position moves on at least), with a unit
  // to spare.
  static constexpr qsizetype StoreSlack = Width;

  constexpr TTable() { lengths.fill(1); }

  // aText: one to Width ASCII characters, not beginning with aCharacter.
  constexpr void Replace(unsigned char aCharacter, const char *aText) {
    quint8 n = 0;
    for (; aText[n]; ++n)
      units[aCharacter][n] = static_cast<char16_t>(aText[n]);
    units[aCharacter][0] = static_cast<char16_t>(units[aCharacter][0] ^ aCharacter);
    lengths[aCharacter] = n;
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
#ifdef __SSE2__
  if constexpr (Width == 8) {
    const __m128i entry = _mm_loadu_si128(reinterpret_cast<const __m128i *>(aTable.units[index].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(aOut), _mm_xor_si128(entry, _mm_cvtsi32_si128(aUnit)));
    return aOut + aTable.lengths[index];
  }
#endif
  std::memcpy(aOut, aTable.units[index].data(), sizeof aTable.units[index]);
  aOut[0] = static_cast<char16_t>(aTable.units[index][0] ^ aUnit);
  return aOut + aTable.lengths[index];
}

// Writes the aLength units of aIn to aOut with each unit of Replaced
// replaced by its entry of aTable (which must match Replaced); returns the
// end of the output. aOut has room for the output and StoreSlack units more.
template <typename Replaced, std::size_t Width>
char16_t *WriteReplaced(const char16_t *aIn, qsizetype aLength, char16_t *aOut, const TTable<Width> &aTable) {
  qsizetype i = 0;
#ifdef __SSE2__
  // Blocks of eight units are copied whole while none is replaced. In a
  // block that holds some, the units from its first replaced one to its
  // last go through the table one after the other, without a test each, so
  // that a run of replaced units costs one store per unit.
  while (aLength - i >= 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(aIn + i));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(aOut), v);
    const int mask = _mm_movemask_epi8(Replaced::Lanes(v));
    if (mask == 0) {
      aOut += 8;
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
#endif
  for (; i < aLength; ++i)
    aOut = WriteOne(aIn[i], aOut, aTable);
  return aOut;
}

} // namespace textreplace
