// Base64 codec. The scalar code handles every input; on x86-64 processors
// with AVX2 (while vector paths are on, platform/VectorPaths.h) the bulk of
// each line is done 24 bytes (32 characters) at a time, after the vector
// methods of Muła and Lemire, and falls back to the scalar code wherever the
// text holds anything but alphabet characters.
#include "rtl/Base64.h"

#include "platform/VectorPaths.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#define RTL_BASE64_AVX2 1
#endif

namespace rtl {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr qint64 lineBytes = 57; // 19 groups of three bytes
constexpr qint64 lineChars = 76; // their 19 groups of four characters

// Two output characters for every 12-bit value, as one store (first
// character in the low half, as the little-endian target reads it): 16-bit
// characters in a 32-bit store, 8-bit ones in a 16-bit store.
template <typename Pair, int Shift> constexpr std::array<Pair, 4096> makePairTable() {
  std::array<Pair, 4096> t{};
  for (quint32 v = 0; v < 4096; ++v)
    t[v] = static_cast<Pair>(static_cast<Pair>(alphabet[v >> 6]) | static_cast<Pair>(alphabet[v & 63]) << Shift);
  return t;
}
constexpr std::array<quint32, 4096> pairTable = makePairTable<quint32, 16>();
constexpr std::array<quint16, 4096> bytePairTable = makePairTable<quint16, 8>();

template <typename Char> inline void storePair(quint32 aValue, Char *aOut) {
  if constexpr (sizeof(Char) == 2)
    std::memcpy(aOut, &pairTable[aValue], 4);
  else
    std::memcpy(aOut, &bytePairTable[aValue], 2);
}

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

// The value of a character: 8-bit ones as they stand, 16-bit ones from
// U+0100 up outside the alphabet.
template <typename Char> inline unsigned unitOf(Char c) { return static_cast<std::make_unsigned_t<Char>>(c); }

template <typename Char> inline bool isAlphabet(Char c) {
  const unsigned u = unitOf(c);
  return u <= 0xFF && !(placeTables[3][u] & invalidMark);
}

template <typename Char> inline void encodeGroup(const uchar *in, Char *out) {
  const quint32 v = quint32(in[0]) << 16 | quint32(in[1]) << 8 | in[2];
  storePair(v >> 12, out);
  storePair(v & 0xFFF, out + 2);
}

template <typename Char> inline void encodeGroups(const uchar *in, qint64 groups, Char *out) {
  for (qint64 g = 0; g < groups; ++g, in += 3, out += 4)
    encodeGroup(in, out);
}

// The last one or two bytes of a text as a group padded with "=".
template <typename Char> inline void encodeTail(const uchar *in, qint64 count, Char *out) {
  if (count == 1) {
    out[0] = static_cast<Char>(alphabet[in[0] >> 2]);
    out[1] = static_cast<Char>(alphabet[(in[0] & 3) << 4]);
    out[2] = out[3] = static_cast<Char>('=');
  } else if (count == 2) {
    out[0] = static_cast<Char>(alphabet[in[0] >> 2]);
    out[1] = static_cast<Char>(alphabet[(in[0] & 3) << 4 | in[1] >> 4]);
    out[2] = static_cast<Char>(alphabet[(in[1] & 15) << 2]);
    out[3] = static_cast<Char>('=');
  }
}

// Decodes four characters into three bytes; false (nothing written) when one
// of them is outside the alphabet.
template <typename Char> inline bool decodeGroup(const Char *in, uchar *out) {
  if constexpr (sizeof(Char) == 2) {
    if ((in[0] | in[1] | in[2] | in[3]) > 0xFF)
      return false;
  }
  const quint32 v = placeTables[0][unitOf(in[0])] | placeTables[1][unitOf(in[1])] | placeTables[2][unitOf(in[2])] |
                    placeTables[3][unitOf(in[3])];
  if (v & invalidMark)
    return false;
  out[0] = static_cast<uchar>(v >> 16);
  out[1] = static_cast<uchar>(v >> 8);
  out[2] = static_cast<uchar>(v);
  return true;
}

#ifdef RTL_BASE64_AVX2

// 24 bytes at in (reading 28) to 32 characters at out.
template <typename Char> __attribute__((target("avx2"))) inline void encodeBlockAvx2(const uchar *in, Char *out) {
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
  if constexpr (sizeof(Char) == 2) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(ascii)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 16),
                        _mm256_cvtepu8_epi16(_mm256_extracti128_si256(ascii, 1)));
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), ascii);
  }
}

// One full line: 57 bytes (reading 61) to 76 characters. The third block
// starts at byte 33 and rewrites characters 44 to 63 with the same values.
template <typename Char> __attribute__((target("avx2"))) void encodeLineAvx2(const uchar *in, Char *out) {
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
template <typename Char> __attribute__((target("avx2"))) quint32 decodeBlockAvx2(const Char *in, uchar *out) {
  __m256i c;
  if constexpr (sizeof(Char) == 2) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 16));
    // Narrow to bytes; characters from U+0100 up saturate to 0x00 or 0xFF,
    // which are outside the alphabet like every byte from 0x80 up.
    c = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
  } else {
    c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
  }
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

// Whole lines of 57 bytes: while aSize holds one, writes its 76 characters
// and the line break (aBreak, aBreakLength characters) and moves on.
template <typename Char>
inline void encodeLines(const uchar *&aData, qint64 &aSize, Char *&aOut, const Char *aBreak, int aBreakLength) {
#ifdef RTL_BASE64_AVX2
  const bool avx2 = platform::MayUseVectorSet(platform::TVectorSet::Avx2);
#endif
  while (aSize >= lineBytes) {
#ifdef RTL_BASE64_AVX2
    if (avx2 && aSize >= lineBytes + 4)
      encodeLineAvx2(aData, aOut);
    else
#endif
      encodeGroups(aData, lineBytes / 3, aOut);
    for (int i = 0; i < aBreakLength; ++i)
      aOut[lineChars + i] = aBreak[i];
    aData += lineBytes;
    aSize -= lineBytes;
    aOut += lineChars + aBreakLength;
  }
}

// The whole text of aSize bytes with CR LF after every 76th character.
template <typename Char> void encodeText(const uchar *aData, qint64 aSize, Char *aOut) {
  const Char crLf[] = {Char('\r'), Char('\n')};
  encodeLines(aData, aSize, aOut, crLf, 2);
  // Less than one full line of bytes is left; 55 or 56 bytes still fill the
  // 76 characters of a line, padding included, and end with CR LF.
  encodeGroups(aData, aSize / 3, aOut);
  if (aSize > lineBytes - 3) {
    aOut[lineChars] = Char('\r');
    aOut[lineChars + 1] = Char('\n');
  }
  encodeTail(aData + aSize / 3 * 3, aSize % 3, aOut + aSize / 3 * 4);
}

// Decodes aText to aEnd into aOut, carrying a group that the text ends
// inside in aGroup (its values) and aCollected (how many); returns the end
// of the output.
template <typename Char>
uchar *decodeText(const Char *aText, const Char *aEnd, uchar *aOut, quint32 &aGroup, int &aCollected) {
  const Char *in = aText;
  const Char *const end = aEnd;
  uchar *out = aOut;
  quint32 group = aGroup;
  int collected = aCollected;
#ifdef RTL_BASE64_AVX2
  const bool avx2 = platform::MayUseVectorSet(platform::TVectorSet::Avx2);
#endif
  while (in < end) {
    if (collected == 0) {
#ifdef RTL_BASE64_AVX2
      if (avx2) {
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
      const Char *const junk = in;
      while (in < end && !isAlphabet(*in))
        ++in;
      if (in != junk)
        continue;
      if (in == end)
        break;
    }
    // One character at a time across a group that something interrupts.
    const Char c = *in++;
    if (!isAlphabet(c))
      continue;
    group = group << 6 | placeTables[3][unitOf(c)];
    if (++collected == 4) {
      out[0] = static_cast<uchar>(group >> 16);
      out[1] = static_cast<uchar>(group >> 8);
      out[2] = static_cast<uchar>(group);
      out += 3;
      group = 0;
      collected = 0;
    }
  }
  aGroup = group;
  aCollected = collected;
  return out;
}

// The bytes of a group that the text ended inside: of three characters two
// bytes, of two one byte, of one nothing.
uchar *decodeRest(quint32 aGroup, int aCollected, uchar *aOut) {
  if (aCollected == 2) {
    *aOut++ = static_cast<uchar>(aGroup >> 4);
  } else if (aCollected == 3) {
    *aOut++ = static_cast<uchar>(aGroup >> 10);
    *aOut++ = static_cast<uchar>(aGroup >> 2);
  }
  return aOut;
}

} // namespace

qint64 Base64EncodedLength(qint64 aSize) {
  const qint64 chars = (aSize + 2) / 3 * 4;
  return chars + chars / lineChars * 2;
}

void Base64Encode(const uchar *aData, qint64 aSize, char16_t *aOut) { encodeText(aData, aSize, aOut); }

void Base64Encode(const uchar *aData, qint64 aSize, char *aOut) { encodeText(aData, aSize, aOut); }

qint64 Base64DecodeBufferSize(qint64 aLength) { return aLength / 4 * 3 + 2 + decodeStoreSlack; }

qint64 Base64Decode(const char16_t *aText, qint64 aLength, uchar *aOut) {
  quint32 group = 0;
  int collected = 0;
  uchar *out = decodeText(aText, aText + aLength, aOut, group, collected);
  return decodeRest(group, collected, out) - aOut;
}

qint64 Base64Decode(const char *aText, qint64 aLength, uchar *aOut) {
  quint32 group = 0;
  int collected = 0;
  uchar *out = decodeText(aText, aText + aLength, aOut, group, collected);
  return decodeRest(group, collected, out) - aOut;
}

// ---------------------------------------------------------------------------
// Streaming.

TBase64Encoder::TBase64Encoder(TBase64LineBreak aLineBreak) : FLineBreak(aLineBreak) {}

qint64 TBase64Encoder::MaxEncodedSize(qint64 aSize) {
  // The carried bytes complete at most one more group; every line may end
  // with a break of up to two characters.
  const qint64 chars = (aSize + 2 + 2) / 3 * 4;
  return chars + (chars / lineChars + 1) * 2 + 4;
}

qint64 TBase64Encoder::Encode(const uchar *aData, qint64 aSize, char *aOut) {
  char *out = aOut;
  const char crLf[] = {'\r', '\n'};
  const char *lineBreak = FLineBreak == TBase64LineBreak::CrLf ? crLf : crLf + 1;
  const int breakLength = FLineBreak == TBase64LineBreak::CrLf ? 2 : 1;
  const auto endGroup = [&] {
    out += 4;
    FColumn += 4;
    if (FColumn == lineChars) {
      std::memcpy(out, lineBreak, static_cast<std::size_t>(breakLength));
      out += breakLength;
      FColumn = 0;
    }
  };
  // A group begun by the bytes carried from the last call.
  if (FCarried > 0) {
    const qint64 taken = std::min<qint64>(3 - FCarried, aSize);
    std::memcpy(FCarry + FCarried, aData, static_cast<std::size_t>(taken));
    FCarried += static_cast<int>(taken);
    aData += taken;
    aSize -= taken;
    if (FCarried < 3)
      return 0;
    encodeGroup(FCarry, out);
    endGroup();
    FCarried = 0;
  }
  // The rest of a line begun.
  while (FColumn > 0 && aSize >= 3) {
    encodeGroup(aData, out);
    endGroup();
    aData += 3;
    aSize -= 3;
  }
  if (FColumn == 0)
    encodeLines(aData, aSize, out, lineBreak, breakLength);
  // Whole groups of a last, shorter line; then the bytes left are carried.
  while (aSize >= 3) {
    encodeGroup(aData, out);
    endGroup();
    aData += 3;
    aSize -= 3;
  }
  std::memcpy(FCarry, aData, static_cast<std::size_t>(aSize)); // fewer than three
  FCarried = static_cast<int>(aSize);
  return out - aOut;
}

qint64 TBase64Encoder::Finish(char *aOut) {
  char *out = aOut;
  if (FCarried > 0) {
    encodeTail(FCarry, FCarried, out);
    out += 4;
    FColumn += 4;
    if (FColumn == lineChars) { // the padded group ends a line
      if (FLineBreak == TBase64LineBreak::CrLf)
        *out++ = '\r';
      *out++ = '\n';
      FColumn = 0;
    }
  }
  // A last line shorter than the others ends with a break too where the
  // line break is LF alone, as text files end.
  if (FColumn > 0 && FLineBreak == TBase64LineBreak::Lf)
    *out++ = '\n';
  FCarried = 0;
  FColumn = 0;
  return out - aOut;
}

qint64 TBase64Decoder::BufferSize(qint64 aLength) { return aLength / 4 * 3 + 3 + decodeStoreSlack; }

qint64 TBase64Decoder::Decode(const char *aText, qint64 aLength, uchar *aOut) {
  return decodeText(aText, aText + aLength, aOut, FGroup, FCollected) - aOut;
}

qint64 TBase64Decoder::Finish(uchar *aOut) {
  const qint64 count = decodeRest(FGroup, FCollected, aOut) - aOut;
  FGroup = 0;
  FCollected = 0;
  return count;
}

} // namespace rtl
