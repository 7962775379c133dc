// Finding MAC addresses inside free text: lines of ip link, ip neigh, arp -a
// (Linux and Windows), a switch's MAC address table, DHCP lease files, syslog.
#pragma once

#include "MacAddress.h"
#include "MacExport.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace mac {

// One address found in a text: where it stands (bytes) and its value.
struct MacMatch {
  std::size_t offset = 0;
  std::size_t length = 0;
  MacAddress address{};
  bool operator==(const MacMatch &) const = default;
};

// What a finder looks for.
enum class FindMode {
  MacAddresses,  // MAC addresses written in text, by the rule below
  SlaacAddresses, // IPv6 addresses whose interface identifier was formed from a MAC (ff:fe in its middle)
  MacOrSlaacAddresses // both in one pass: a run's MAC addresses, or when it holds none its IPv6 address
};

// Walks a text (ASCII or UTF-8; any bytes, NUL included) from left to right
// and yields every address in it.
//
// The rule for MAC addresses: a run is a stretch of words (letters, digits,
// "_") joined by single ":", "-" or "."; one separator at either end of it
// is punctuation. A word that is not hexadecimal (src, mac, ID, hwaddr) is
// text between addresses, not a group, so it splits the run into parts. A
// part is taken when it is as a whole
// - six groups of one or two digits split by ":" or "-" (mixed allowed),
// - three groups of four digits split by ".", by "-" or by ":"
//   (0a1b.2c3d.4e5f; three groups cannot be IPv6), three dotted ones with
//   ":" and a VLAN of one to four decimal digits after them
//   (0011.2233.4455:10, port security's address and VLAN),
// - two groups of six digits split by ":" or "-" (0a1b2c-3d4e5f),
// - a range: two colon addresses joined by "-", or two dotted ones (both
//   are taken),
// - right after "MAC=", 14 or 12 two-digit groups split by ":" (a firewall
//   log's destination, source and EtherType): the first two addresses.
// Any other part gives nothing: 7 to 13 or 15 and more groups, a group of
// seven or more digits or of 3 or 5 digits where four are wanted, a doubled
// separator (so no IPv6 address, fd00::10:20:30:40:50:60 included), UUIDs,
// versions, dates. Six groups of two decimal digits split by ":" whose first
// three read as a time of day (00-23, 00-59, 00-59) are a time stamp when a
// date stands right before them with one blank between (2026-12-16,
// 2026/12/16, or a syslog day such as "Dec 16" or "Dec  6"). An address
// right after another one and "/", or after the word "mask" (netmask too)
// and blanks, ":" or "=", is a mask and not taken
// (dl_src=00:0c:29:0c:47:d5/ff:ff:ff:00:00:00).
//
// Twelve bare digits and six two-digit groups split by single blanks are
// in free text as often counters, hashes or hex dumps; they are taken only
// after a label that names an address and its ":", "=", dots or table bar
// (blanks around them allowed): MAC address, MAC, hardware address, HW addr,
// hwaddr, chassis id, port id, device id, BSSID, bridge address, bridge
// MAC, burned-in address, BIA, ethernet, physical or station address,
// client MAC, and so base, system, first or last MAC (address); blanks, "-"
// and "_" in a label count as one blank, letter case does not count
// ("First MAC Address       : 8C5973AE89B0", "Device ID : 5c 0e 8b 11 11
// 11", "Port id: aabbccddeeff:P1"). A table's cell of exactly twelve
// digits, letters and decimal digits among them, is taken too
// ("| ENA|8000|C4836F193CC0|"). The digits must not run on into a word, a
// seventh group or another run.
//
// In SlaacAddresses mode a match is an IPv6 address (what the system's
// parser reads, after any non-hexadecimal word before it) whose bytes 12
// and 13 are ff fe; its value is the MAC address the identifier was formed
// from (universal/local bit inverted back). Only addresses formed from a
// MAC (SLAAC without privacy extensions) carry one.
//
// The text is not copied; it must outlive the finder. The runs are found by
// their separators, sixteen bytes at a time.
class MAC_EXPORT MacAddressFinder {
public:
  explicit MacAddressFinder(std::string_view aText, FindMode aMode = FindMode::MacAddresses)
      : FText(aText), FMode(aMode) {}

  // The next address, or nothing when the text holds no more.
  std::optional<MacMatch> Next();

private:
  void ReadRun(std::size_t aStart, std::size_t aEnd);
  void ReadSlaacRun(std::size_t aStart, std::size_t aEnd);
  std::optional<MacMatch> ReadLabelled(std::size_t aStop) const;
  // The first ":", "-", "." (a run's separator), "=" or "|" (what may end a
  // label) at or after FPos, or the size.
  std::size_t NextStop();

  std::string_view FText;
  FindMode FMode;
  std::size_t FPos = 0; // where the search goes on; nothing before it is looked at again
  std::vector<MacMatch> FPending; // what the last run gave, not yet returned
  std::size_t FPendingNext = 0;
  // The last sixteen bytes that NextStop looked at, and where their stops are.
  std::size_t FStopBlock = static_cast<std::size_t>(-1) / 2;
  unsigned FStopMask = 0;
};

// A byte that is neither a letter, a digit, "_" nor a separator: no run
// goes across it, which lets a stream be read in blocks.
MAC_EXPORT bool IsAddressBreak(char aByte);
// The offset of the first such byte in aText, or npos.
MAC_EXPORT std::size_t FindFirstAddressBreak(std::string_view aText);
// Where a block of a stream may end: the last break where a cut loses no
// address and gains none. The last line break when there is one (a label
// and its address stand on one line); otherwise not the "=" of "MAC=", nor a blank or "/" that
// has a letter or digit before it and a digit or blank after it (it may
// stand in a date that a time stamp's rule reads), nor a blank or "/" at
// the very end. npos when aText holds no such break.
MAC_EXPORT std::size_t FindLastAddressBreak(std::string_view aText);

} // namespace mac
