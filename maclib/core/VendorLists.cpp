// Reading the vendor lists of other packages.
#include "VendorLists_p.h"

#include "RegistryRow_p.h"

#include <cstring>

namespace mac {

using namespace registryrow;

namespace {

// The value 0 to 15 of one hexadecimal digit in either case, or -1, which both readers below take
// as a reason to refuse the whole address.
int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  const char l = asciiLower(c);
  return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// A manuf address: "00:1B:C5" or "00:1B:C5:00:10:00/36"; its value in 48
// bits and the prefix length (24 when none is written). Dashes and dots as
// separators are read too.
bool readManufAddress(std::string_view aText, std::uint64_t &aAddress, int &aBits) {
  // -1 means that no length was written; an explicit "/0" stays distinct from it.
  int bits = -1;
  if (const std::size_t slash = aText.find('/'); slash != std::string_view::npos) {
    const std::string_view length = aText.substr(slash + 1);
    // Two digits at most keep the length below 100, so the sum below cannot overflow.
    if (length.empty() || length.size() > 2)
      return false;
    bits = 0;
    for (char c : length) {
      if (c < '0' || c > '9')
        return false;
      bits = bits * 10 + (c - '0');
    }
    aText = aText.substr(0, slash);
  }
  std::uint64_t value = 0;
  int digits = 0;
  for (std::size_t i = 0; i < aText.size(); ++i) {
    const char c = aText[i];
    if (c == ':' || c == '-' || c == '.')
      continue;
    const int digit = hexDigit(c);
    // A thirteenth digit is refused, so the value never outgrows 48 bits.
    if (digit < 0 || digits == 12)
      return false;
    value = value << 4 | static_cast<std::uint64_t>(digit);
    ++digits;
  }
  // The address must be whole bytes, three at least: "00:1B:C" has five digits and fails.
  if (digits < 6 || digits % 2 != 0)
    return false;
  // Moves the digits to the top of the 48 bits: "00:1B:C5" reads as 0x001BC5, is shifted by 24 and
  // gives 0x001BC5000000. The outputs are set only here, on success.
  aAddress = value << (48 - 4 * digits);
  // Without a slash the length follows from the digits written: 6 give 24 bits, 12 give 48, which
  // line() then passes over as no block.
  aBits = bits < 0 ? 4 * digits : bits;
  return true;
}

// A prefix of hexadecimal digits alone: "00000C", "0050C2F58".
bool readDigits(std::string_view aText, std::uint64_t &aAddress, int &aBits) {
  if (aText.size() != 6 && aText.size() != 7 && aText.size() != 9)
    return false;
  std::uint64_t value = 0;
  for (char c : aText) {
    const int digit = hexDigit(c);
    if (digit < 0)
      return false;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  // Nine digits leave a shift of 12, so "0050C2F58" becomes 0x0050C2F58000 with 36 bits; seven
  // digits leave a shift of 20 and 28 bits.
  aAddress = value << (48 - 4 * aText.size());
  aBits = static_cast<int>(4 * aText.size());
  return true;
}

} // namespace

VendorRegistryKind RegistryOfBlock(std::uint64_t aAddress48, int aPrefixBits) {
  if (aPrefixBits == 24)
    return VendorRegistryKind::MaL;
  if (aPrefixBits == 28)
    return VendorRegistryKind::MaM;
  // The first three bytes decide for the longer blocks: 0x0050C2F58000 >> 24 is 0x0050C2, hence
  // the IAB. Any length other than 24 and 28 gets this far, so line() checks the length before it
  // calls.
  const std::uint64_t oui = aAddress48 >> 24;
  return oui == 0x0050C2 || oui == 0x40D855 ? VendorRegistryKind::Iab : VendorRegistryKind::MaS;
}

// A static answer from format and path alone; the file is not opened. For arp-scan two yes-or-no
// answers are compared: the path ends in "ieee-iab.txt", and the IAB is asked for. Both or neither
// must hold, and the size test keeps the subtraction from wrapping on a short path.
bool FormatHoldsRegistry(VendorSourceFormat aFormat, const std::string &aPath, VendorRegistryKind aRegistry) {
  switch (aFormat) {
  case VendorSourceFormat::IeeeCsv:
  case VendorSourceFormat::Manuf:
    return true;
  case VendorSourceFormat::OuiText:
    // arp-scan keeps the IAB in a file of its own.
    return (aPath.size() >= 12 && aPath.compare(aPath.size() - 12, 12, "ieee-iab.txt") == 0) ==
           (aRegistry == VendorRegistryKind::Iab);
  case VendorSourceFormat::PrefixList:
    return aRegistry == VendorRegistryKind::MaL;
  }
  return false;
}

void VendorListParser::line(std::string_view aLine) {
  // Counted before anything is passed over, so that reported line numbers agree with the file,
  // blank and comment lines included.
  ++FLine;
  if (!aLine.empty() && aLine.back() == '\r')
    aLine.remove_suffix(1);
  const std::string_view text = trimmed(aLine);
  if (text.empty() || text.front() == '#')
    return;
  // The address, then the name after a tab (manuf, arp-scan) or a blank (nmap).
  const std::size_t end = text.find_first_of(FFormat == VendorSourceFormat::PrefixList ? " \t" : "\t ");
  const std::string_view address = text.substr(0, end);
  // With no separator the name stays empty, and the line is counted below as no entry.
  std::string_view name = end == std::string_view::npos ? std::string_view() : trimmed(text.substr(end + 1));
  if (FFormat == VendorSourceFormat::Manuf) {
    // "short<TAB>long name": the long name where there is one; a comment
    // after '#' is no part of either.
    if (const std::size_t hash = name.find('#'); hash != std::string_view::npos)
      name = trimmed(name.substr(0, hash));
    if (const std::size_t tab = name.find('\t'); tab != std::string_view::npos) {
      const std::string_view longName = trimmed(name.substr(tab + 1));
      // "Cisco<TAB>Cisco Systems, Inc" gives "Cisco Systems, Inc"; when nothing follows the tab,
      // the short name serves.
      name = longName.empty() ? trimmed(name.substr(0, tab)) : longName;
    }
  }
  std::uint64_t value = 0;
  int bits = 0;
  const bool read = FFormat == VendorSourceFormat::Manuf ? readManufAddress(address, value, bits)
                                                         : readDigits(address, value, bits);
  if (!read || name.empty()) {
    // Only the first such line leaves its number; later ones just raise the count.
    if (FSkipped++ == 0)
      FFirstSkippedLine = FLine;
    return;
  }
  // The lists' well-known addresses (group addresses, other lengths) are
  // no registry blocks; nor is a prefix with bits set past its length.
  if ((bits != 24 && bits != 28 && bits != 36) || (value >> 40 & 0x01) != 0 || VendorKey(value, bits) >> 8 != value)
    return;
  // Counted before the registry is compared, so a sound list that merely has no block of FOnly is
  // not reported by problem() as holding no entries.
  ++FBlocks;
  const VendorRegistryKind registry = RegistryOfBlock(value, bits);
  if (registry != FOnly)
    return;
  ++FEntries;
  FSink(VendorKey(value, bits), registry, limitedName(name, VendorOrganisationMaxBytes));
}

// The caller must give the bytes not taken again, at the front of the next piece. For "A\nB"
// without aLast the result is 2: "A" is read and "B" waits for its break.
std::size_t VendorListParser::parse(std::string_view aText, bool aLast) {
  std::size_t pos = 0;
  while (pos < aText.size()) {
    const void *found = std::memchr(aText.data() + pos, '\n', aText.size() - pos);
    if (!found) {
      // An unfinished line past the limit is taken and dropped piece by piece, so the caller need
      // not gather it. FSkipping carries this state to the next call.
      if (FSkipping || aText.size() - pos > VendorCsvMaxRowBytes) {
        FSkipping = !aLast;
        return aText.size();
      }
      if (!aLast)
        return pos;
      line(aText.substr(pos));
      return aText.size();
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char *>(found) - aText.data());
    // The break that ends the overlong line is found. line() never saw that line, so it is counted
    // here, once, as a line and as no entry.
    if (FSkipping) {
      FSkipping = false;
      ++FLine;
      if (FSkipped++ == 0)
        FFirstSkippedLine = FLine;
    } else {
      line(aText.substr(pos, end - pos));
    }
    pos = end + 1;
  }
  return pos;
}

std::string VendorListParser::problem() const {
  std::string problem;
  if (FBlocks == 0)
    problem = "no registry entries found";
  if (FSkipped > 0)
    problem += (problem.empty() ? "" : "; ") +
               (FSkipped == 1 ? "line " + std::to_string(FFirstSkippedLine) + " is no registry entry"
                              : std::to_string(FSkipped) + " lines are no registry entries, the first is line " +
                                    std::to_string(FFirstSkippedLine));
  return problem;
}

} // namespace mac
