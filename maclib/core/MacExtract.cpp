// Finding MAC addresses inside free text.
#include "MacExtract.h"

#include "Ipv6Text_p.h"
#include "MacChars_p.h"
#include "MacEui64.h"
#include "MacExtract_p.h"
#include "MacGrammar_p.h"
#include "MacVectorPaths_p.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mac {

namespace {

using chars::ClassOf;

constexpr auto runBytes = chars::Word | chars::Separator;

#if defined(__SSE2__)
// A bit for each of the sixteen bytes at aData that may stand in a run:
// letters, digits, "_", ":", "-" and "." (what ClassOf calls Word or
// Separator). Bytes from 0x80 up compare as negative and are none.
unsigned RunByteMask(const char *aData) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(aData));
  // "-" (0x2d) to ":" (0x3a) holds ".", the digits and "/", which is none.
  const __m128i dashToColon = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(0x2c)),
                                            _mm_cmplt_epi8(block, _mm_set1_epi8(0x3b)));
  const __m128i lower = _mm_or_si128(block, _mm_set1_epi8(0x20));
  const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8(0x60)),
                                       _mm_cmplt_epi8(lower, _mm_set1_epi8(0x7b)));
  const __m128i run = _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('/')), dashToColon),
                                   _mm_or_si128(letter, _mm_cmpeq_epi8(block, _mm_set1_epi8('_'))));
  return static_cast<unsigned>(_mm_movemask_epi8(run));
}
#endif

// The end of the run that goes on at aFrom: the first byte at or after it
// that no run holds, or the size.
std::size_t RunEnd(std::string_view aText, std::size_t aFrom) {
  const char *data = aText.data();
  const std::size_t size = aText.size();
#if defined(__SSE2__)
  while (MayUseVectorSet(VectorSet::Sse2) && aFrom + 16 <= size) {
    const unsigned others = ~RunByteMask(data + aFrom) & 0xffff;
    if (others != 0)
      return aFrom + static_cast<std::size_t>(__builtin_ctz(others));
    aFrom += 16;
  }
#endif
  while (aFrom < size && ClassOf(data[aFrom]) & runBytes)
    ++aFrom;
  return aFrom;
}

// The start of the run that ends right before aTo, not before aFloor.
std::size_t RunStart(std::string_view aText, std::size_t aFloor, std::size_t aTo) {
  const char *data = aText.data();
#if defined(__SSE2__)
  // The bytes before aFloor are in the text too; they count as a run's end.
  while (MayUseVectorSet(VectorSet::Sse2) && aTo > aFloor && aTo >= 16) {
    const std::size_t from = aTo - 16;
    unsigned others = ~RunByteMask(data + from) & 0xffff;
    if (from < aFloor)
      others |= (1u << (aFloor - from)) - 1;
    if (others != 0)
      return from + static_cast<std::size_t>(31 - __builtin_clz(others)) + 1;
    aTo = from;
  }
#endif
  while (aTo > aFloor && ClassOf(data[aTo - 1]) & runBytes)
    --aTo;
  return aTo;
}

// The first byte in [aFrom, aEnd) that is a letter after "f" or "_" (a
// word's byte that is no hexadecimal digit), or aEnd.
std::size_t FindNonHexWordByte(std::string_view aText, std::size_t aFrom, std::size_t aEnd) {
  const char *data = aText.data();
#if defined(__SSE2__)
  while (MayUseVectorSet(VectorSet::Sse2) && aFrom < aEnd && aFrom + 16 <= aText.size()) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + aFrom));
    const __m128i lower = _mm_or_si128(block, _mm_set1_epi8(0x20));
    const __m128i found = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('f')),
                                                     _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1))),
                                       _mm_cmpeq_epi8(block, _mm_set1_epi8('_')));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0)
      return std::min(aEnd, aFrom + static_cast<std::size_t>(__builtin_ctz(mask)));
    aFrom += 16;
  }
#endif
  while (aFrom < aEnd && (ClassOf(data[aFrom]) & (chars::Word | chars::Hex)) != chars::Word)
    ++aFrom;
  return std::min(aFrom, aEnd);
}

// Six two-digit groups split by ":" or "-" at aText (17 bytes) that are not
// all decimal (a clock is left to the general walk): the common form, read
// in one go.
bool ReadCommonForm(const char *aText, MacAddress &aAddress) {
  const int last = chars::HexValue(aText[16]);
#if defined(__SSE2__)
  if (MayUseVectorSet(VectorSet::Sse2)) {
    // The first sixteen bytes at once: digits at 0, 1, 3, 4, ... 15, a
    // separator at 2, 5, 8, 11 and 14.
    constexpr unsigned digitPlaces = 0xB6DB, separatorPlaces = 0x4924;
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(aText));
    const __m128i decimal = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('0' - 1)),
                                          _mm_cmplt_epi8(block, _mm_set1_epi8('9' + 1)));
    const __m128i lower = _mm_or_si128(block, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    const __m128i separator = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(':')),
                                           _mm_cmpeq_epi8(block, _mm_set1_epi8('-')));
    const auto decimals = static_cast<unsigned>(_mm_movemask_epi8(decimal));
    const auto letters = static_cast<unsigned>(_mm_movemask_epi8(letter));
    const auto separators = static_cast<unsigned>(_mm_movemask_epi8(separator));
    if (last < 0 || ((decimals | letters) & digitPlaces) != digitPlaces ||
        (separators & separatorPlaces) != separatorPlaces || ((letters & digitPlaces) == 0 && last <= 9))
      return false;
    // A digit's value is its low four bits, and 9 more for a letter.
    alignas(16) std::uint8_t values[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(values),
                    _mm_add_epi8(_mm_and_si128(block, _mm_set1_epi8(0x0f)), _mm_and_si128(letter, _mm_set1_epi8(9))));
    for (std::size_t i = 0; i < 5; ++i)
      aAddress[i] = static_cast<std::uint8_t>(values[3 * i] << 4 | values[3 * i + 1]);
    aAddress[5] = static_cast<std::uint8_t>(values[15] << 4 | last);
    return true;
  }
#endif
  // Byte by byte.
  int bad = last, letter = last > 9;
  for (std::size_t i = 0; i < 6; ++i) {
    const int high = chars::HexValue(aText[3 * i]), low = i < 5 ? chars::HexValue(aText[3 * i + 1]) : last;
    bad |= high | low; // negative for a byte that is no digit
    letter |= (high > 9) | (low > 9);
    aAddress[i] = static_cast<std::uint8_t>(static_cast<unsigned>(high) << 4 | static_cast<unsigned>(low));
  }
  for (std::size_t i = 1; i < 6; ++i)
    bad |= -static_cast<int>(aText[3 * i - 1] != ':' && aText[3 * i - 1] != '-');
  return bad >= 0 && letter;
}

#if defined(__SSE2__)
// A bit for each of the sixteen bytes at aData that is ":", "-", "." (a
// run's separator), "=" or "|" (what may end a label).
unsigned StopMask(const char *aData) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(aData));
  const __m128i hits = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(':')), _mm_cmpeq_epi8(block, _mm_set1_epi8('-'))),
                   _mm_cmpeq_epi8(block, _mm_set1_epi8('.'))),
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('=')), _mm_cmpeq_epi8(block, _mm_set1_epi8('|'))));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

bool IsHexByte(char c) { return ClassOf(c) & chars::Hex; }
bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

// Whether twelve digits or two-digit groups split by blanks may stand after
// the label's end at aStop (":", "=", "|" or the first of its dots): the
// first bytes of the value looked at, blanks (and dots) before it skipped.
inline bool LabelledValueMayFollow(std::string_view aText, std::size_t aStop) {
  const char *data = aText.data();
  const std::size_t size = aText.size();
  std::size_t value = aStop + 1;
  if (value >= size)
    return false;
  if (data[aStop] == ':' && !IsBlankByte(data[value]))
    return false; // "aa:bb", "10:02": a label is followed by a blank
  if (data[aStop] == '.')
    while (value < size && (data[value] == '.' || data[value] == ':' || data[value] == '='))
      ++value;
  for (std::size_t blanks = 0; value < size && blanks < 40 && IsBlankByte(data[value]); ++blanks)
    ++value;
  if (value + 12 > size || !IsHexByte(data[value]) || !IsHexByte(data[value + 1]))
    return false;
  if (data[value + 2] == ' ')
    return IsHexByte(data[value + 3]) && IsHexByte(data[value + 4]) && data[value + 5] == ' ';
  for (std::size_t i = 2; i < 12; ++i)
    if (!IsHexByte(data[value + i]))
      return false;
  return true;
}

// The words before a label's end that name an address, lower case, blanks,
// "-" and "_" read as one blank.
constexpr std::string_view addressLabels[] = {
    "mac address", "mac addr", "macaddress", "macaddr", "mac", "hardware address", "hardware addr", "hw address",
    "hw addr", "hwaddr", "chassis id", "chassisid", "port id", "portid", "device id", "deviceid", "bssid",
    "bridge address", "bridge mac", "burned in address", "bia", "ethernet address", "physical address",
    "station address", "client mac"};

// Whether the words that end at aEnd (blanks before it skipped) are a label
// of addressLabels, from a word's start.
bool LabelEndsAt(std::string_view aText, std::size_t aEnd) {
  std::size_t end = aEnd;
  while (end > 0 && aEnd - end < 32 && IsBlankByte(aText[end - 1]))
    --end;
  char label[24];
  std::size_t n = 0; // written backwards from label[sizeof label]
  bool blank = false;
  std::size_t i = end;
  for (; i > 0 && n < sizeof label; --i) {
    const char c = aText[i - 1];
    if (c == ' ' || c == '\t' || c == '-' || c == '_') {
      if (!blank && n > 0)
        label[sizeof label - ++n] = ' ';
      blank = true;
      continue;
    }
    if (!((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
      break;
    label[sizeof label - ++n] = static_cast<char>(c | 0x20);
    blank = false;
  }
  const std::string_view words(label + sizeof label - n, n);
  const bool wholeWords = i == 0 || n == sizeof label || !(ClassOf(aText[i - 1]) & chars::Word);
  for (const std::string_view known : addressLabels) {
    if (!words.ends_with(known))
      continue;
    const std::size_t before = words.size() - known.size();
    if (before > 0 ? words[before - 1] == ' ' : wholeWords)
      return true;
  }
  return false;
}

// Twelve digits at aText[aPos] that no word byte follows, nor a separator
// and a digit (they would be part of a longer run).
bool ReadTwelveDigits(std::string_view aText, std::size_t aPos, MacAddress &aAddress) {
  if (aPos + 12 > aText.size())
    return false;
  for (std::size_t i = 0; i < 12; ++i)
    if (!IsHexByte(aText[aPos + i]))
      return false;
  const std::size_t after = aPos + 12;
  if (after < aText.size() && (ClassOf(aText[after]) & chars::Word ||
                               (ClassOf(aText[after]) & chars::Separator && after + 1 < aText.size() &&
                                IsHexByte(aText[after + 1]))))
    return false;
  for (std::size_t i = 0; i < 6; ++i)
    aAddress[i] = static_cast<std::uint8_t>(chars::HexValue(aText[aPos + 2 * i]) << 4 |
                                            chars::HexValue(aText[aPos + 2 * i + 1]));
  return true;
}

// Six groups of two digits split by single blanks at aText[aPos], neither
// run on by a seventh group nor by a word byte.
bool ReadSpacedGroups(std::string_view aText, std::size_t aPos, MacAddress &aAddress) {
  if (aPos + 17 > aText.size())
    return false;
  for (std::size_t i = 0; i < 6; ++i) {
    const char *group = aText.data() + aPos + 3 * i;
    if (!IsHexByte(group[0]) || !IsHexByte(group[1]) || (i < 5 && group[2] != ' '))
      return false;
    aAddress[i] = static_cast<std::uint8_t>(chars::HexValue(group[0]) << 4 | chars::HexValue(group[1]));
  }
  const std::size_t after = aPos + 17;
  if (after < aText.size() && ClassOf(aText[after]) & (chars::Word | chars::Separator))
    return false;
  return !(after + 2 < aText.size() && aText[after] == ' ' && IsHexByte(aText[after + 1]) &&
           IsHexByte(aText[after + 2]) && (after + 3 == aText.size() || !(ClassOf(aText[after + 3]) & chars::Word)));
}

// The groups of one part of a run, as the grammar reads them.
struct Part {
  std::size_t base = 0; // offset of the first group in the text
  grammar::Groups groups;
  bool spoilt = false; // an empty or too long group, or too many groups
  void Reset() {
    groups.count = 0;
    spoilt = false;
  }
};

bool IsDecimalPair(const char *aText) { return aText[0] >= '0' && aText[0] <= '9' && aText[1] >= '0' && aText[1] <= '9'; }
int PairValue(const char *aText) { return (aText[0] - '0') * 10 + (aText[1] - '0'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A date and one blank end right before aPos: YYYY-MM-DD, YYYY/MM/DD or a
// syslog month and day ("Dec 16", "Dec  6"), not preceded by a word byte.
bool DateBefore(std::string_view aText, std::size_t aPos) {
  if (aPos < 7 || (aText[aPos - 1] != ' ' && aText[aPos - 1] != '\t'))
    return false;
  const std::size_t end = aPos - 1; // the date ends here
  const auto wordBefore = [&](std::size_t aFrom) { return aFrom > 0 && ClassOf(aText[aFrom - 1]) & chars::Word; };
  if (end >= 10) {
    const char *d = aText.data() + end - 10;
    const bool iso = IsDigit(d[0]) && IsDigit(d[1]) && IsDigit(d[2]) && IsDigit(d[3]) && (d[4] == '-' || d[4] == '/') &&
                     d[7] == d[4] && IsDigit(d[5]) && IsDigit(d[6]) && IsDigit(d[8]) && IsDigit(d[9]);
    if (iso && !wordBefore(end - 10))
      return true;
  }
  const char *d = aText.data() + end - 6;
  const bool day = (IsDigit(d[4]) || d[4] == ' ') && IsDigit(d[5]) && d[3] == ' ';
  if (!day || wordBefore(end - 6))
    return false;
  static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  for (std::size_t m = 0; m < months.size(); m += 3)
    if (std::memcmp(d, months.data() + m, 3) == 0)
      return true;
  return false;
}

} // namespace

void MacAddressFinder::ReadRun(std::size_t aStart, std::size_t aEnd) {
  const char *data = FText.data();
  // One separator at either end is punctuation.
  if (aEnd - aStart >= 2 && ClassOf(data[aEnd - 1]) & chars::Separator && !(ClassOf(data[aEnd - 2]) & chars::Separator))
    --aEnd;
  if (aEnd - aStart >= 2 && ClassOf(data[aStart]) & chars::Separator && !(ClassOf(data[aStart + 1]) & chars::Separator))
    ++aStart;
  const std::size_t runStart = aStart;
  if (aEnd - aStart < 11) // shorter than 1:2:3:4:5:6, the shortest form
    return;

  // The common case first, read without the general walk.
  if (MacAddress address; aEnd - aStart == 17 && ReadCommonForm(data + aStart, address)) {
    if (!StandsAsMask(FText, aStart))
      FPending.push_back(MacMatch{aStart, 17, address});
    return;
  }

  Part part;
  const auto flush = [&] {
    const std::size_t n = part.groups.count;
    if (n == 0 || part.spoilt)
      return;
    const std::string_view text = FText.substr(part.base);
    const grammar::Groups &g = part.groups;
    const auto add = [&](std::size_t aFirst, std::size_t aLast, const MacAddress &aAddress) {
      const std::size_t begin = g.start[aFirst];
      if (!StandsAsMask(FText, part.base + begin))
        FPending.push_back(MacMatch{part.base + begin, g.start[aLast] + g.length[aLast] - begin, aAddress});
    };
    const auto separators = [&](std::size_t aFirst, std::size_t aCount, char aWanted) {
      for (std::size_t i = aFirst; i + 1 < aFirst + aCount; ++i)
        if (g.separator[i] != aWanted)
          return false;
      return true;
    };
    MacAddress a, b;
    if (grammar::ReadMacGroups(text, g, 0, n, a)) {
      if (n == 6 && part.base == runStart && separators(0, 6, ':')) {
        // A clock right after a date is a time stamp.
        bool clock = true;
        for (std::size_t i = 0; i < 6 && clock; ++i)
          clock = g.length[i] == 2 && IsDecimalPair(text.data() + g.start[i]);
        if (clock && PairValue(text.data() + g.start[0]) <= 23 && PairValue(text.data() + g.start[1]) <= 59 &&
            PairValue(text.data() + g.start[2]) <= 59 && DateBefore(FText, part.base))
          return;
      }
      add(0, n - 1, a);
      return;
    }
    if (n == 12 && g.separator[5] == '-' && separators(0, 6, ':') && separators(6, 6, ':') &&
        grammar::ReadMacGroups(text, g, 0, 6, a) && grammar::ReadMacGroups(text, g, 6, 6, b)) {
      add(0, 5, a);
      add(6, 11, b);
      return;
    }
    if (n == 6 && g.separator[2] == '-' && separators(0, 3, '.') && separators(3, 3, '.') &&
        grammar::ReadMacGroups(text, g, 0, 3, a) && grammar::ReadMacGroups(text, g, 3, 3, b)) {
      add(0, 2, a);
      add(3, 5, b);
      return;
    }
    // Port security's address and VLAN: 0011.2233.4455:10.
    if (n == 4 && separators(0, 3, '.') && g.separator[2] == ':' && g.length[3] <= 4 &&
        std::all_of(text.data() + g.start[3], text.data() + g.start[3] + g.length[3], IsDigit) &&
        grammar::ReadMacGroups(text, g, 0, 3, a)) {
      add(0, 2, a);
      return;
    }
    if ((n == 14 || n == 12) && part.base == runStart && part.base >= 4 &&
        std::memcmp(FText.data() + part.base - 4, "MAC=", 4) == 0 &&
        (part.base == 4 || !(ClassOf(FText[part.base - 5]) & chars::Word)) && separators(0, n, ':')) {
      bool pairs = true;
      for (std::size_t i = 0; i < n; ++i)
        pairs = pairs && g.length[i] == 2;
      if (pairs && grammar::ReadMacGroups(text, g, 0, 6, a) && grammar::ReadMacGroups(text, g, 6, 6, b)) {
        add(0, 5, a);
        add(6, 11, b);
      }
    }
  };

  std::size_t pos = aStart;
  while (true) {
    std::size_t wordEnd = pos;
    bool hex = true;
    while (wordEnd < aEnd && !(ClassOf(data[wordEnd]) & chars::Separator)) {
      hex = hex && (ClassOf(data[wordEnd]) & chars::Hex);
      ++wordEnd;
    }
    const std::size_t length = wordEnd - pos;
    if (length > 0 && !hex) {
      flush();
      part.Reset();
    } else {
      if (part.groups.count == 0)
        part.base = pos;
      // Every form has groups of 1, 2, 4 or 6 digits.
      // A VLAN of three digits may follow three dotted groups after ":".
      const bool vlan = length == 3 && part.groups.count == 3 && data[pos - 1] == ':' &&
                        std::all_of(data + pos, data + wordEnd, IsDigit);
      if (part.groups.count == grammar::Groups::MaxGroups || length == 0 || (length == 3 && !vlan) || length == 5 ||
          length > 6) {
        part.spoilt = true;
        // Nothing of this part is taken: on to the next word that is not
        // hexadecimal, which ends it (IPv4 and IPv6 addresses hold none).
        std::size_t next = FindNonHexWordByte(FText, wordEnd, aEnd);
        if (next == aEnd)
          return;
        while (!(ClassOf(data[next - 1]) & chars::Separator))
          --next;
        pos = next;
        continue;
      }
      const std::size_t i = part.groups.count++;
      part.groups.start[i] = static_cast<std::uint16_t>(pos - part.base);
      part.groups.length[i] = static_cast<std::uint8_t>(length);
      part.groups.separator[i] = wordEnd < aEnd ? data[wordEnd] : 0;
    }
    if (wordEnd >= aEnd)
      break;
    pos = wordEnd + 1;
    if (pos == aEnd) { // a separator at the very end: an empty group
      part.spoilt = true;
      break;
    }
  }
  flush();
}

std::size_t MacAddressFinder::NextStop() {
  const char *data = FText.data();
  const std::size_t size = FText.size();
  std::size_t from = FPos;
#if defined(__SSE2__)
  // The rest of the last block looked at first: stops come close together.
  if (from >= FStopBlock && from < FStopBlock + 16) {
    if (const unsigned rest = FStopMask & ~((1u << (from - FStopBlock)) - 1); rest != 0)
      return FStopBlock + static_cast<std::size_t>(__builtin_ctz(rest));
    from = FStopBlock + 16;
  }
  while (from + 16 <= size) {
    const unsigned mask = StopMask(data + from);
    if (mask != 0) {
      FStopBlock = from;
      FStopMask = mask;
      return from + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    from += 16;
  }
#endif
  for (; from < size; ++from)
    if (ClassOf(data[from]) & chars::Separator || data[from] == '=' || data[from] == '|')
      return from;
  return size;
}

std::optional<MacMatch> MacAddressFinder::ReadLabelled(std::size_t aStop) const {
  const std::string_view text = FText;
  const std::size_t size = text.size();
  const char stop = text[aStop];
  std::size_t value = aStop + 1;
  if (stop == '.') { // a label led out with dots: "Base MAC Address........ "
    while (value < size && text[value] == '.')
      ++value;
    while (value < size && IsBlankByte(text[value]))
      ++value;
    if (value < size && (text[value] == ':' || text[value] == '='))
      ++value;
  }
  while (value < size && value - aStop < 40 && IsBlankByte(text[value]))
    ++value;
  if (value + 12 > size || !IsHexByte(text[value]))
    return std::nullopt;
  MacAddress address;
  std::size_t length = 0;
  if (ReadTwelveDigits(text, value, address))
    length = 12;
  else if (ReadSpacedGroups(text, value, address))
    length = 17;
  else
    return std::nullopt;
  if (stop == '|' && length == 12) {
    // A table's cell of twelve digits, letters and decimal digits among
    // them (no counter, no word): a bridge or address table's column.
    std::size_t after = value + 12;
    while (after < size && IsBlankByte(text[after]))
      ++after;
    const auto digits = std::count_if(text.data() + value, text.data() + value + 12, IsDigit);
    if (after < size && text[after] == '|' && digits > 0 && digits < 12)
      return MacMatch{value, 12, address};
  }
  if (!LabelEndsAt(text, aStop))
    return std::nullopt;
  return MacMatch{value, length, address};
}

void MacAddressFinder::ReadSlaacRun(std::size_t aStart, std::size_t aEnd) {
  const char *data = FText.data();
  // The address starts after the last byte that no IPv6 address holds.
  for (std::size_t i = aEnd; i > aStart; --i) {
    const char c = data[i - 1];
    if (!(ClassOf(c) & chars::Hex) && c != ':') {
      aStart = i;
      break;
    }
  }
  if (aEnd - aStart >= 2 && data[aStart] == ':' && data[aStart + 1] != ':')
    ++aStart;
  if (aEnd - aStart >= 2 && data[aEnd - 1] == ':' && data[aEnd - 2] != ':')
    --aEnd;
  if (aEnd - aStart < 2 || aEnd - aStart > 39)
    return;
  // Without "::" an IPv6 address has eight groups: most runs (MAC
  // addresses, times) are told apart before the system's parser is asked.
  const std::string_view run(data + aStart, aEnd - aStart);
  if (!HasIpv6Shape(run))
    return;
  std::uint8_t address[16];
  if (!ReadIpv6(run, address) || address[11] != 0xff || address[12] != 0xfe)
    return;
  const MacAddress mac{static_cast<std::uint8_t>(address[8] ^ 0x02), address[9], address[10],
                       address[13], address[14], address[15]};
  FPending.push_back(MacMatch{aStart, aEnd - aStart, mac});
}

std::optional<MacMatch> MacAddressFinder::Next() {
  if (FPendingNext < FPending.size())
    return FPending[FPendingNext++];
  FPending.clear();
  FPendingNext = 0;
  const std::size_t size = FText.size();
  const char *data = FText.data();
  while (FPos < size) {
    const std::size_t separator = NextStop();
    if (separator >= size) {
      FPos = size;
      break;
    }
    // Most stops have no labelled value after them: a look at the bytes
    // after the stop tells so before the label is read.
    if (data[separator] != '-' && LabelledValueMayFollow(FText, separator)) {
      if (const std::optional<MacMatch> labelled = ReadLabelled(separator)) {
        FPos = labelled->offset + labelled->length;
        return labelled;
      }
    }
    if (data[separator] == '=' || data[separator] == '|') {
      FPos = separator + 1;
      continue;
    }
    // The run around the separator; the bytes before it down to FPos hold
    // no separator, and a run never reaches back past FPos (a run that ended
    // there was followed by a byte outside runs).
    const std::size_t start = RunStart(FText, FPos, separator);
    // The common form alone in its run, as ReadRun would take it, without
    // walking the run.
    if (MacAddress address; FMode != FindMode::SlaacAddresses && separator == start + 2 && start + 17 <= size &&
                            (start + 17 == size || !(ClassOf(data[start + 17]) & runBytes)) &&
                            ReadCommonForm(data + start, address)) {
      FPos = start + 17;
      if (StandsAsMask(FText, start))
        continue;
      return MacMatch{start, 17, address};
    }
    const std::size_t end = RunEnd(FText, separator + 1);
    FPos = end;
    if (FMode != FindMode::SlaacAddresses)
      ReadRun(start, end);
    if (FMode == FindMode::SlaacAddresses || (FMode == FindMode::MacOrSlaacAddresses && FPending.empty()))
      ReadSlaacRun(start, end);
    if (!FPending.empty())
      return FPending[FPendingNext++];
  }
  return std::nullopt;
}

bool IsAddressBreak(char aByte) { return !(ClassOf(aByte) & (chars::Word | chars::Separator)); }

std::size_t FindFirstAddressBreak(std::string_view aText) {
  for (std::size_t i = 0; i < aText.size(); ++i)
    if (IsAddressBreak(aText[i]))
      return i;
  return std::string_view::npos;
}

std::size_t FindLastAddressBreak(std::string_view aText) {
  // A cut must not part a run from what is read before it: the "=" of
  // "MAC=", and a blank or "/" between the digits or letters of a date and
  // what follows it (conservatively: any blank or "/" with a letter or digit
  // before it and a digit or blank after it).
  // A line break first: no address, label or date goes across one.
  if (const void *line = ::memrchr(aText.data(), '\n', aText.size()); line && line != aText.data())
    return static_cast<std::size_t>(static_cast<const char *>(line) - aText.data());
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = aText.size(); i > 0; --i) {
    const std::size_t p = i - 1;
    const char c = aText[p];
    if (!IsAddressBreak(c))
      continue;
    if (c == '=' && p >= 3 && aText.substr(p - 3, 3) == "MAC")
      continue;
    if ((c == ' ' || c == '\t' || c == '/') && p > 0 && ClassOf(aText[p - 1]) & chars::Word && p + 1 < aText.size() &&
        (isDigit(aText[p + 1]) || aText[p + 1] == ' ' || aText[p + 1] == '\t'))
      continue;
    if ((c == ' ' || c == '\t' || c == '/') && p + 1 == aText.size())
      continue; // what follows is not known yet
    return p;
  }
  return std::string_view::npos;
}

} // namespace mac
