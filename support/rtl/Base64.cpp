// Base64 codec. The scalar code handles every input; on x86-64 processors
// with AVX2 the bulk of each line is done 24 bytes (32 characters) at a time,
// after the vector methods of Muła and Lemire, and falls back to the scalar
// code wherever the text holds anything but alphabet characters.
#include "rtl/Base64.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define RTL_BASE64_AVX2 1
#endif

namespace rtl {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr qint64 lineBytes = 57; // 19 groups of three bytes
constexpr qint64 lineChars = 76; // their 19 groups of four characters

// Two output characters for every 12-bit value, as one 32-bit store
// (first character in the low half, as the little-endian target reads it).
constexpr std::array<quint32, 4096> pairTable = [] {
  std::array<quint32, 4096> t{};
  for (quint32 v = 0; v < 4096; ++v)
    t[v] = static_cast<quint32>(alphabet[v >> 6]) | static_cast<quint32>(alphabet[v & 63]) << 16;
  return t;
}();

// Decoding: the value of an alphabet character already shifted to its place
// in a 24-bit group (one table per place), or the invalid mark.
constexpr quint32 invalidMark = 0x80000000u;
constexpr std::array<std::array<quint32, 256>, 4> placeTables = [] {
  std::array<std::array<quint32, 256>, 4> t{};
  for (auto &table : t)
    table.fill(invalidMark);
  for (quint32 i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(alphabet[i]);
    t[0][c] = i << 18;
    t[1][c] = i << 12;
    t[2][c] = i << 6;
    t[3][c] = i;
  }
  return t;
}();

// The room Base64Decode may write beyond the decoded bytes.
constexpr qint64 decodeStoreSlack = 32;

inline bool isAlphabet(char16_t c) { return c <= 0xFF && !(placeTables[3][c] & invalidMark); }

inline void encodeGroup(const uchar *in, char16_t *out) {
  const quint32 v = quint32(in[0]) << 16 | quint32(in[1]) << 8 | in[2];
  std::memcpy(out, &pairTable[v >> 12], 4);
  std::memcpy(out + 2, &pairTable[v & 0xFFF], 4);
}

inline void encodeGroups(const uchar *in, qint64 groups, char16_t *out) {
  for (qint64 g = 0; g < groups; ++g, in += 3, out += 4)
    encodeGroup(in, out);
}

// Decodes four characters into three bytes; false (nothing written) when one
// of them is outside the alphabet.
inline bool decodeGroup(const char16_t *in, uchar *out) {
  if ((in[0] | in[1] | in[2] | in[3]) > 0xFF)
    return false;
  const quint32 v = placeTables[0][in[0]] | placeTables[1][in[1]] | placeTables[2][in[2]] | placeTables[3][in[3]];
  if (v & invalidMark)
    return false;
  out[0] = static_cast<uchar>(v >> 16);
  out[1] = static_cast<uchar>(v >> 8);
  out[2] = static_cast<uchar>(v);
  return true;
}

#ifdef RTL_BASE64_AVX2

const bool useAvx2 = __builtin_cpu_supports("avx2");

// 24 bytes at in (reading 28) to 32 characters at out.
__attribute__((target("avx2"))) inline void encodeBlockAvx2(const uchar *in, char16_t *out) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 12));
  __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  // Each lane's 12 bytes into four 32-bit words of three bytes each.
  v = _mm256_shuffle_epi8(v, _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, //
                                              1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  // The four 6-bit indices of each word into its four bytes.
  const __m256i t0 = _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi32(0x0FC0FC00)),
                                        _mm256_set1_epi32(0x04000040));
  const __m256i t1 = _mm256_mullo_epi16(_mm256_and_si256(v, _mm256_set1_epi32(0x003F03F0)),
                                        _mm256_set1_epi32(0x01000010));
  const __m256i indices = _mm256_or_si256(t0, t1);
  // Index to character: add the offset of its range (A-Z, a-z, 0-9, +, /).
  __m256i range = _mm256_subs_epu8(indices, _mm256_set1_epi8(51));
  const __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), indices);
  range = _mm256_or_si256(range, _mm256_and_si256(upper, _mm256_set1_epi8(13)));
  const __m256i offsets = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
                                           'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  const __m256i ascii = _mm256_add_epi8(_mm256_shuffle_epi8(offsets, range), indices);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(ascii)));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(ascii, 1)));
}

// One full line: 57 bytes (reading 61) to 76 characters. The third block
// starts at byte 33 and rewrites characters 44 to 63 with the same values.
__attribute__((target("avx2"))) void encodeLineAvx2(const uchar *in, char16_t *out) {
  encodeBlockAvx2(in, out);
  encodeBlockAvx2(in + 24, out + 32);
  encodeBlockAvx2(in + 33, out + 44);
}

// The block decoder stores 32 bytes for its 24: the buffer has room for
// one whole store past the decoded bytes.
static_assert(decodeStoreSlack >= static_cast<qint64>(sizeof(__m256i)));

// 32 characters at in to 24 bytes at out (writing 32). Returns a bit mask of
// the characters outside the alphabet (bit i for character i); only when it
// is 0 are all 24 bytes valid, else the groups before the first set bit are.
__attribute__((target("avx2"))) quint32 decodeBlockAvx2(const char16_t *in, uchar *out) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 16));
  // Narrow to bytes; characters from U+0100 up saturate to 0x00 or 0xFF,
  // which are outside the alphabet like every byte from 0x80 up.
  const __m256i c = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(c, 4), _mm256_set1_epi8(0x0F));
  const __m256i low = _mm256_and_si256(c, _mm256_set1_epi8(0x0F));
  // Validity: for each low nibble, the set of high nibbles (as bits 0 to 7)
  // that make an alphabet character with it; high nibbles 8 to 15 have none.
  const __m256i highNibbleBit = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, //
                                                 1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i validHighNibbles =
      _mm256_setr_epi8(char(0xA8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8),
                       char(0xF8), char(0xF8), char(0xF8), char(0xF0), 0x54, 0x50, 0x50, 0x50, 0x54, //
                       char(0xA8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8),
                       char(0xF8), char(0xF8), char(0xF8), char(0xF0), 0x54, 0x50, 0x50, 0x50, 0x54);
  const __m256i outside = _mm256_cmpeq_epi8(
      _mm256_and_si256(_mm256_shuffle_epi8(validHighNibbles, low), _mm256_shuffle_epi8(highNibbleBit, high)),
      _mm256_setzero_si256());
  // Value: the character plus the offset of its range, chosen by the high
  // nibble ("+" 19, digits 4, capitals -65, small letters -71), "/" apart.
  const __m256i rangeOffset = _mm256_setr_epi8(0, 0, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, //
                                               0, 0, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i shift = _mm256_blendv_epi8(_mm256_shuffle_epi8(rangeOffset, high), _mm256_set1_epi8(16),
                                           _mm256_cmpeq_epi8(c, _mm256_set1_epi8('/')));
  const __m256i values = _mm256_add_epi8(c, shift);
  // Four 6-bit values into one 24-bit word, then the words' bytes in order.
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
  const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m256i bytes = _mm256_shuffle_epi8(words, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1,
                                                                    -1, -1, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12,
                                                                    -1, -1, -1, -1));
  const __m256i packed = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), packed);
  return static_cast<quint32>(_mm256_movemask_epi8(outside));
}

#endif

} // namespace

qint64 Base64EncodedLength(qint64 aSize) {
  const qint64 chars = (aSize + 2) / 3 * 4;
  return chars + chars / lineChars * 2;
}

void Base64Encode(const uchar *aData, qint64 aSize, char16_t *aOut) {
  while (aSize >= lineBytes) {
#ifdef RTL_BASE64_AVX2
    if (useAvx2 && aSize >= lineBytes + 4)
      encodeLineAvx2(aData, aOut);
    else
#endif
      encodeGroups(aData, lineBytes / 3, aOut);
    aOut[lineChars] = u'\r';
    aOut[lineChars + 1] = u'\n';
    aData += lineBytes;
    aSize -= lineBytes;
    aOut += lineChars + 2;
  }
  // Less than one full line of bytes is left; 55 or 56 bytes still fill the
  // 76 characters of a line, padding included, and end with CR LF.
  encodeGroups(aData, aSize / 3, aOut);
  if (aSize > lineBytes - 3) {
    aOut[lineChars] = u'\r';
    aOut[lineChars + 1] = u'\n';
  }
  aData += aSize / 3 * 3;
  aOut += aSize / 3 * 4;
  if (aSize % 3 == 1) {
    aOut[0] = static_cast<char16_t>(alphabet[aData[0] >> 2]);
    aOut[1] = static_cast<char16_t>(alphabet[(aData[0] & 3) << 4]);
    aOut[2] = aOut[3] = u'=';
  } else if (aSize % 3 == 2) {
    aOut[0] = static_cast<char16_t>(alphabet[aData[0] >> 2]);
    aOut[1] = static_cast<char16_t>(alphabet[(aData[0] & 3) << 4 | aData[1] >> 4]);
    aOut[2] = static_cast<char16_t>(alphabet[(aData[1] & 15) << 2]);
    aOut[3] = u'=';
  }
}

qint64 Base64DecodeBufferSize(qint64 aLength) { return aLength / 4 * 3 + 2 + decodeStoreSlack; }

qint64 Base64Decode(const char16_t *aText, qint64 aLength, uchar *aOut) {
  const char16_t *in = aText;
  const char16_t *const end = aText + aLength;
  uchar *out = aOut;
  quint32 group = 0; // alphabet values of the group being collected
  int collected = 0; // how many of them
  while (in < end) {
    if (collected == 0) {
#ifdef RTL_BASE64_AVX2
      if (useAvx2) {
        while (end - in >= 32) {
          const quint32 outside = decodeBlockAvx2(in, out);
          if (outside == 0) {
            in += 32;
            out += 24;
            continue;
          }
          const int wholeGroups = __builtin_ctz(outside) / 4;
          in += wholeGroups * 4;
          out += wholeGroups * 3;
          break;
        }
      }
#endif
      while (end - in >= 4 && decodeGroup(in, out)) {
        in += 4;
        out += 3;
      }
      // Between groups (a line break as a rule): skip to the next alphabet
      // character, then try whole groups again.
      const char16_t *const junk = in;
      while (in < end && !isAlphabet(*in))
        ++in;
      if (in != junk)
        continue;
      if (in == end)
        break;
    }
    // One character at a time across a group that something interrupts.
    const char16_t c = *in++;
    if (!isAlphabet(c))
      continue;
    const quint32 value = placeTables[3][c];
    group = group << 6 | value;
    if (++collected == 4) {
      out[0] = static_cast<uchar>(group >> 16);
      out[1] = static_cast<uchar>(group >> 8);
      out[2] = static_cast<uchar>(group);
      out += 3;
      group = 0;
      collected = 0;
    }
  }
  if (collected == 2) {
    *out++ = static_cast<uchar>(group >> 4);
  } else if (collected == 3) {
    *out++ = static_cast<uchar>(group >> 10);
    *out++ = static_cast<uchar>(group >> 2);
  }
  return out - aOut;
}

} // namespace rtl
