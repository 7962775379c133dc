// Keyed pseudonyms of MAC addresses, for logs that must not show the real
// ones: the same address always gives the same pseudonym under the same key,
// two addresses never give the same one, and without the key a pseudonym
// tells nothing of its address.
//
// All 48 bits of the address enter a keyed permutation: a Feistel network of
// 8 rounds (as format-preserving encryption uses for small domains) whose
// round function is HMAC-SHA-256 under the key, over the 46 bits beside the
// group and the locally administered bit, with those two bits as its tweak.
// The pseudonym keeps the group bit and inverts the local bit: a universal
// address gets a locally administered pseudonym (never a vendor's address),
// a locally administered one, whose 46 bits the pseudonyms of the universal
// addresses already use up, a universal-looking one. Being a permutation,
// it never gives two addresses one pseudonym, however many there are (a hash
// cut to 46 bits would, once in two runs over ten million addresses).
// Broadcast, the all-zero address and the group addresses that MacKinds
// names as reserved (01:80:c2:00:00:0x, 01:00:5e:..., 33:33:..., ...) are
// their own pseudonyms; the permutation is walked on past them (cycle
// walking), so no other address gets one of them.
//
// With aKeepVendor the first three bytes (the OUI, all its bits included)
// are kept and the last three go through a permutation of their own for
// each OUI: vendors can still be counted, the local bit is not changed (the
// pseudonym may be the address of another device of that vendor), and two
// addresses still never share a pseudonym.
#pragma once

#include "MacAddress.h"
#include "MacExport.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mac {

struct PseudonymKey {
  std::array<std::uint8_t, 32> bytes;
};

// The key file's text: one line of 64 hexadecimal digits. Reading takes
// either case and an optional line break at the end; anything else (a
// damaged or foreign file) gives nothing.
MAC_EXPORT std::optional<PseudonymKey> ReadPseudonymKey(std::string_view aKeyFileText);
MAC_EXPORT std::string WritePseudonymKey(const PseudonymKey &aKey);

// The pseudonym of one address.
MAC_EXPORT MacAddress Pseudonymise(const MacAddress &aAddress, const PseudonymKey &aKey, bool aKeepVendor);

// aText with every notation of every address recognised anywhere in it
// replaced by its pseudonym, written in that notation, the rest byte for
// byte: the two passes of MacPseudonymStream.h over one text.
MAC_EXPORT std::string PseudonymiseText(std::string_view aText, const PseudonymKey &aKey, bool aKeepVendor);

// aNew written the way aWritten (an address as -x finds it) is written:
// the same separators at the same places, groups of four or six digits
// kept, groups without leading zeros when aWritten has a group of one digit,
// upper case when aWritten has upper-case letters and no lower-case ones.
// Writes at most 17 bytes to aOut and returns how many.
MAC_EXPORT std::size_t WriteLikeNotation(std::string_view aWritten, const MacAddress &aNew, char *aOut);

// Pseudonyms under one key, the key's HMAC states worked out once and the
// answers for recent addresses remembered (MacAddressMemo: a fixed table, so
// memory stays flat), for streams of text.
class MAC_EXPORT Pseudonymiser {
public:
  Pseudonymiser(const PseudonymKey &aKey, bool aKeepVendor);
  ~Pseudonymiser();
  Pseudonymiser(const Pseudonymiser &) = delete;
  Pseudonymiser &operator=(const Pseudonymiser &) = delete;

  MacAddress Pseudonym(const MacAddress &aAddress);

  // Appends aText to aOut with every notation of every address recognised
  // in it or in the texts given to Rewrite before replaced by its pseudonym
  // (MacPseudonymStream.h, WriteLikeNotation). An IPv6 address formed from a
  // MAC address (ff:fe in its interface identifier, as -x --reverse finds
  // them) carries that address: its interface identifier is replaced by the
  // one formed from the pseudonym, its first 64 bits kept, and it is written
  // as RFC 5952 says (upper case when it was). Returns the number replaced.
  // aText is read as a whole: a stream is cut where FindLastAddressBreak
  // says, or better read through PseudonymStream.
  std::size_t Rewrite(std::string_view aText, std::string &aOut);

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

} // namespace mac
