// Every place in a text where an address may be written.
#include "MacPseudonymScan_p.h"

#include "Ipv6Text_p.h"
#include "MacChars_p.h"

#include <algorithm>

namespace mac::scan {

namespace {

bool IsHex(char c) { return chars::ClassOf(c) & chars::Hex; }
bool IsDashOrColon(char c) { return c == ':' || c == '-'; }

// The end of the run of hexadecimal digits that starts at aFrom.
std::size_t HexRunEnd(std::string_view aText, std::size_t aFrom) {
  while (aFrom < aText.size() && IsHex(aText[aFrom]))
    ++aFrom;
  return aFrom;
}

// aCount digits at aText read as a number.
std::uint64_t DigitsValue(const char *aText, std::size_t aCount) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < aCount; ++i)
    value = value << 4 | static_cast<unsigned>(chars::HexValue(aText[i]));
  return value;
}

MacAddress FromNumber(std::uint64_t aValue) {
  MacAddress address;
  for (int i = 5; i >= 0; --i, aValue >>= 8)
    address[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(aValue);
  return address;
}

// Words joined by single separators or blanks, from one word on.
struct Chain {
  static constexpr std::size_t MaxWords = 8;
  std::size_t count = 0;
  std::size_t start[MaxWords]{}, end[MaxWords]{};
  char gap[MaxWords]{}; // after each word but the last
  std::size_t Length(std::size_t i) const { return end[i] - start[i]; }
  bool Lengths(std::size_t aCount, std::size_t aMin, std::size_t aMax) const {
    if (count < aCount)
      return false;
    for (std::size_t i = 0; i < aCount; ++i)
      if (Length(i) < aMin || Length(i) > aMax)
        return false;
    return true;
  }
  template <typename Fits> bool Gaps(std::size_t aCount, Fits &&aFits) const {
    for (std::size_t i = 0; i + 1 < aCount; ++i)
      if (!aFits(gap[i]))
        return false;
    return true;
  }
};

// The words of the chain from the word [aStart, aEnd): each next one
// behind one ":", "-", "." or blank, of at most six digits, and ended
// before the text's end unless aTextEnds.
Chain ReadChain(std::string_view aText, std::size_t aStart, std::size_t aEnd, bool aTextEnds) {
  Chain chain;
  chain.start[0] = aStart;
  chain.end[0] = aEnd;
  chain.count = 1;
  while (chain.count < Chain::MaxWords) {
    const std::size_t after = chain.end[chain.count - 1];
    if (after + 1 >= aText.size())
      break;
    const char gap = aText[after];
    if (gap != ':' && gap != '-' && gap != '.' && gap != ' ')
      break;
    const std::size_t next = after + 1;
    const std::size_t end = HexRunEnd(aText, next);
    if (end == next || end - next > 6 || (end == aText.size() && !aTextEnds))
      break;
    chain.gap[chain.count - 1] = gap;
    chain.start[chain.count] = next;
    chain.end[chain.count] = end;
    ++chain.count;
  }
  return chain;
}

// The address whose groups are words [aFirst, aFirst + aCount) of aChain,
// their digits read in order (12 in all).
MacAddress ChainValue(std::string_view aText, const Chain &aChain, std::size_t aFirst, std::size_t aCount) {
  std::uint64_t value = 0;
  for (std::size_t i = aFirst; i < aFirst + aCount; ++i) {
    const std::size_t length = aChain.Length(i);
    // One-digit groups (BSD's 0:c:29:...) stand for two.
    value = value << (4 * (length == 1 ? 2 : length)) | DigitsValue(aText.data() + aChain.start[i], length);
  }
  return FromNumber(value);
}

bool WordIs(std::string_view aText, const Chain &aChain, std::size_t aIndex, std::string_view aLower) {
  if (aChain.Length(aIndex) != aLower.size())
    return false;
  for (std::size_t i = 0; i < aLower.size(); ++i)
    if ((aText[aChain.start[aIndex] + i] | 0x20) != aLower[i])
      return false;
  return true;
}

// "client" (any case) within the 40 bytes before aPos on the same line.
bool ClientLabelBefore(std::string_view aText, std::size_t aPos) {
  const std::size_t from = aPos > 40 ? aPos - 40 : 0;
  for (std::size_t i = aPos; i >= from + 6; --i) {
    const char c = aText[i - 1];
    if (c == '\n' || c == '\r')
      return false;
    if (i - 6 >= from) {
      bool same = true;
      for (std::size_t k = 0; k < 6 && same; ++k)
        same = (aText[i - 6 + k] | 0x20) == "client"[k];
      if (same)
        return true;
    }
  }
  return false;
}

// The IPv6 address formed from a MAC address that starts at aStart (a
// word, or the "::" before it), if there is one: the stretch of digits and
// colons from there.
bool ReadIpv6Place(std::string_view aText, std::size_t aStart, bool aTextEnds, Place &aPlace) {
  std::size_t end = aStart;
  while (end < aText.size() && end - aStart <= 45 && (IsHex(aText[end]) || aText[end] == ':'))
    ++end;
  if (end - aStart > 45 || (end == aText.size() && !aTextEnds))
    return false;
  if (end - aStart >= 2 && aText[end - 1] == ':' && aText[end - 2] != ':')
    --end; // a colon after it is punctuation
  const std::string_view written = aText.substr(aStart, end - aStart);
  if (written.size() < 2 || written.size() > 39 || !HasIpv6Shape(written))
    return false;
  std::uint8_t bytes[16];
  if (!ReadIpv6(written, bytes) || bytes[11] != 0xff || bytes[12] != 0xfe)
    return false;
  aPlace = Place{aStart,
                 static_cast<std::uint16_t>(written.size()),
                 Notation::Ipv6,
                 true,
                 MacAddress{static_cast<std::uint8_t>(bytes[8] ^ 0x02), bytes[9], bytes[10], bytes[13], bytes[14],
                            bytes[15]}};
  return true;
}

} // namespace

void FindPlaces(std::string_view aText, std::size_t aFrom, std::size_t aTo, bool aTextEnds,
                std::vector<Place> &aPlaces) {
  const char *data = aText.data();
  const auto add = [&](std::size_t aStart, std::size_t aEnd, Notation aNotation, const MacAddress &aAddress,
                       bool aSighting = false) {
    aPlaces.push_back(Place{aStart, static_cast<std::uint16_t>(aEnd - aStart), aNotation, aSighting, aAddress});
  };
  std::size_t pos = aFrom;
  aTo = std::min(aTo, aText.size());
  while (pos < aTo) {
    while (pos < aTo && !IsHex(data[pos]))
      ++pos;
    if (pos >= aTo)
      break;
    const std::size_t start = pos;
    const std::size_t end = HexRunEnd(aText, start);
    const bool open = end == aText.size() && !aTextEnds;
    pos = end;

    // An IPv6 address that begins here: at this word when no colon stands
    // before it, or at the "::" before it.
    {
      std::size_t from = start;
      while (from > 0 && start - from < 2 && data[from - 1] == ':')
        --from;
      const bool begins = from == 0 || !(IsHex(data[from - 1]) || data[from - 1] == ':');
      if (begins && (from == start || start - from == 2 || from + 1 == start)) {
        Place place;
        if (ReadIpv6Place(aText, start - from == 1 ? start : from, aTextEnds, place))
          aPlaces.push_back(place);
      }
    }

    const std::size_t length = end - start;
    if (length <= 6 && !open) {
      const Chain chain = ReadChain(aText, start, end, aTextEnds);
      const auto dashOrColon = [](char c) { return IsDashOrColon(c); };
      if (chain.Lengths(8, 2, 2) && chain.Gaps(8, dashOrColon) && WordIs(aText, chain, 3, "ff") &&
          WordIs(aText, chain, 4, "fe")) {
        const MacAddress head = ChainValue(aText, chain, 0, 3 + 3); // groups 0-5; 3 and 4 are ff fe
        const MacAddress tail = ChainValue(aText, chain, 2, 6);
        add(start, chain.end[7], Notation::Eui64Groups, MacAddress{head[0], head[1], head[2], tail[3], tail[4], tail[5]});
      }
      if (chain.Lengths(6, 1, 2) && chain.Gaps(6, dashOrColon))
        add(start, chain.end[5], Notation::Digits, ChainValue(aText, chain, 0, 6));
      if (chain.Lengths(6, 2, 2) && chain.Gaps(6, [](char c) { return c == ' '; }))
        add(start, chain.end[5], Notation::Digits, ChainValue(aText, chain, 0, 6));
      if (chain.Lengths(4, 1, 4) && chain.Gaps(4, [](char c) { return c == ':'; })) {
        std::uint64_t groups[4];
        for (std::size_t i = 0; i < 4; ++i)
          groups[i] = DigitsValue(data + chain.start[i], chain.Length(i));
        if ((groups[1] & 0xff) == 0xff && (groups[2] >> 8) == 0xfe)
          add(start, chain.end[3], Notation::ModifiedEui64,
              FromNumber((groups[0] << 32 | (groups[1] >> 8) << 24 | (groups[2] & 0xff) << 16 | groups[3]) ^
                         0x020000000000));
      }
      // An EUI-64 in four dotted or dashed groups: 000c.29ff.fe0c.47d5.
      if (chain.Lengths(4, 4, 4) && chain.gap[0] == chain.gap[1] && chain.gap[1] == chain.gap[2] &&
          (chain.gap[0] == '.' || chain.gap[0] == '-') && (DigitsValue(data + chain.start[1], 4) & 0xff) == 0xff &&
          (DigitsValue(data + chain.start[2], 4) >> 8) == 0xfe)
        add(start, chain.end[3], Notation::Eui64Groups,
            FromNumber(DigitsValue(data + chain.start[0], 4) << 32 | DigitsValue(data + chain.start[1], 2) << 24 |
                       DigitsValue(data + chain.start[2] + 2, 2) << 16 | DigitsValue(data + chain.start[3], 4)));
      if (chain.Lengths(3, 4, 4) && chain.gap[0] == chain.gap[1] &&
          (chain.gap[0] == '.' || chain.gap[0] == '-' || chain.gap[0] == ':'))
        add(start, chain.end[2], Notation::Digits, ChainValue(aText, chain, 0, 3));
      if (chain.Lengths(2, 6, 6) && IsDashOrColon(chain.gap[0]))
        add(start, chain.end[1], Notation::Digits, ChainValue(aText, chain, 0, 2));
      // A DHCP client id: type 1 (Ethernet) before the address, the seven
      // groups the whole run.
      const bool wholeRun = start < 2 || !IsDashOrColon(data[start - 1]) || !IsHex(data[start - 2]);
      if (wholeRun && (WordIs(aText, chain, 0, "1") || WordIs(aText, chain, 0, "01")) && chain.Lengths(7, 1, 2) &&
          chain.Gaps(7, dashOrColon) && (chain.count == 7 || !IsDashOrColon(chain.gap[6])))
        add(chain.start[1], chain.end[6], Notation::Digits, ChainValue(aText, chain, 1, 6), true);
    }
    if (length == 16 && !open && (data[start + 6] | 0x20) == 'f' && (data[start + 7] | 0x20) == 'f' &&
        (data[start + 8] | 0x20) == 'f' && (data[start + 9] | 0x20) == 'e') // an EUI-64 of sixteen digits
      add(start, end, Notation::Eui64Groups,
          FromNumber(DigitsValue(data + start, 6) << 24 | DigitsValue(data + start + 10, 6)));
    if (length >= 12) {
      add(start, start + 12, Notation::Digits, FromNumber(DigitsValue(data + start, 12)));
      // DHCP's client id "01" and the address, after a label that says so.
      if (length == 14 && data[start] == '0' && data[start + 1] == '1' && !open && ClientLabelBefore(aText, start))
        add(start + 2, end, Notation::Digits, FromNumber(DigitsValue(data + start + 2, 12)), true);
      else if (length > 12 && !open)
        add(end - 12, end, Notation::Digits, FromNumber(DigitsValue(data + end - 12, 12)));
    }
  }
}

} // namespace mac::scan
