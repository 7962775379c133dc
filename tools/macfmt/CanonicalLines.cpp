// Clean lists rewritten by mapping characters, sixteen bytes at a time.
#include "CanonicalLines.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace macfmt {

using mac::MacFormat;

namespace {

constexpr std::size_t LineBytes = 18; // "0a:1b:2c:3d:4e:5f\n"

// How the characters of a line are mapped.
struct Mapping {
  bool upper;      // letters upper-cased, else lower-cased
  char separator;  // the separator written; 0: none (bare)
};

bool MappingOf(MacFormat aFormat, Mapping &aMapping) {
  switch (aFormat) {
  case MacFormat::Dash: aMapping = {false, '-'}; return true;
  case MacFormat::DashUpper: aMapping = {true, '-'}; return true;
  case MacFormat::Colon: aMapping = {false, ':'}; return true;
  case MacFormat::ColonUpper: aMapping = {true, ':'}; return true;
  case MacFormat::Bare: aMapping = {false, 0}; return true;
  case MacFormat::BareUpper: aMapping = {true, 0}; return true;
  default: return false;
  }
}

bool IsHexDigit(unsigned char aByte) {
  const unsigned char folded = aByte | 0x20;
  return (aByte >= '0' && aByte <= '9') || (folded >= 'a' && folded <= 'f');
}

// The line at aLine (18 bytes readable): a canonical address and its break?
// Written mapped to aOut (18 bytes, or 13 without separators).
bool ScalarLine(const unsigned char *aLine, const Mapping &aMapping, char *aOut, std::size_t &aWritten) {
  const unsigned char separator = aLine[2];
  if ((separator != ':' && separator != '-') || aLine[17] != '\n')
    return false;
  for (std::size_t i = 0; i < 17; ++i) {
    if (i % 3 == 2 ? aLine[i] != separator : !IsHexDigit(aLine[i]))
      return false;
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < 17; ++i) {
    const unsigned char c = aLine[i];
    if (i % 3 == 2) {
      if (aMapping.separator)
        aOut[out++] = aMapping.separator;
    } else if (c >= 'A') {
      aOut[out++] = static_cast<char>(aMapping.upper ? c & ~0x20 : c | 0x20);
    } else {
      aOut[out++] = static_cast<char>(c);
    }
  }
  aOut[out++] = '\n';
  aWritten = out;
  return true;
}

#if defined(__SSE2__)
// The same for the first sixteen bytes with SSE2; the last two by hand.
bool VectorLine(const unsigned char *aLine, const Mapping &aMapping, char *aOut, std::size_t &aWritten) {
  const unsigned char separator = aLine[2];
  if ((separator != ':' && separator != '-') || aLine[17] != '\n' || !IsHexDigit(aLine[16]))
    return false;
  // Bytes 2, 5, 8, 11 and 14 are the separators, the others digits.
  constexpr int separatorBits = (1 << 2) | (1 << 5) | (1 << 8) | (1 << 11) | (1 << 14);
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(aLine));
  const __m128i isSeparator = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(separator)));
  const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  // Signed compares: bytes from 0x80 on are negative and fail both ranges.
  const __m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
  const __m128i isLetter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(folded, _mm_set1_epi8('f' + 1)));
  if (_mm_movemask_epi8(isSeparator) != separatorBits ||
      _mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != (0xFFFF & ~separatorBits))
    return false;
  // Digits and both separators have the 0x20 bit set already: or-ing it
  // lower-cases the letters alone; and-ing it away from letters upper-cases.
  __m128i mapped = aMapping.upper ? _mm_andnot_si128(_mm_and_si128(isLetter, _mm_set1_epi8(0x20)), bytes)
                                  : folded;
  const auto last = static_cast<unsigned char>(aMapping.upper && aLine[16] >= 'A' ? aLine[16] & ~0x20
                                               : aLine[16] >= 'A'                ? aLine[16] | 0x20
                                                                                 : aLine[16]);
  if (aMapping.separator) {
    mapped = _mm_or_si128(_mm_andnot_si128(isSeparator, mapped),
                          _mm_and_si128(isSeparator, _mm_set1_epi8(aMapping.separator)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(aOut), mapped);
    aOut[16] = static_cast<char>(last);
    aOut[17] = '\n';
    aWritten = LineBytes;
    return true;
  }
  alignas(16) char lane[16];
  _mm_store_si128(reinterpret_cast<__m128i *>(lane), mapped);
  static constexpr int digits[11] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15};
  for (int i = 0; i < 11; ++i)
    aOut[i] = lane[digits[i]];
  aOut[11] = static_cast<char>(last);
  aOut[12] = '\n';
  aWritten = 13;
  return true;
}
#endif

} // namespace

bool WritesCanonicalLines(const MacfmtSettings &aSettings) {
  Mapping mapping{};
  return aSettings.mode == MacfmtSettings::Mode::Convert && aSettings.output == MacfmtSettings::Output::Text &&
         !aSettings.allFormats && !aSettings.info && MappingOf(aSettings.format, mapping);
}

std::size_t ConvertCanonicalLines(std::string_view aText, const MacfmtSettings &aSettings, OutputBuffer &aOut,
                                  std::size_t &aLines, bool aVector) {
  Mapping mapping{};
  if (!MappingOf(aSettings.format, mapping))
    return 0;
  const auto *bytes = reinterpret_cast<const unsigned char *>(aText.data());
  std::size_t used = 0;
  while (aText.size() - used >= LineBytes) {
    // Room for one line at a time: the buffer may be small (never below a line).
    char *out = aOut.Reserve(LineBytes);
    std::size_t length;
    const unsigned char *line = bytes + used;
#if defined(__SSE2__)
    const bool converted = aVector ? VectorLine(line, mapping, out, length) : ScalarLine(line, mapping, out, length);
#else
    (void)aVector;
    const bool converted = ScalarLine(line, mapping, out, length);
#endif
    if (!converted)
      break;
    aOut.Commit(length);
    used += LineBytes;
    ++aLines;
  }
  return used;
}

} // namespace macfmt
