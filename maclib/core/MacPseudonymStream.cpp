// Pseudonymising a text that arrives in pieces.
#include "MacPseudonymStream.h"

#include "MacChars_p.h"
#include "MacExtract.h"
#include "MacExtract_p.h"
#include "MacPseudonymScan_p.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace mac {

namespace {

// Text held back while no line break comes, and how much of it stays
// unread at its end, where a place may still go on.
constexpr std::size_t MaxHeldBytes = 64 * 1024;
constexpr std::size_t Lookahead = 64;
// Bytes before the first unwritten one that stay for the finder to read a
// label before an address.
constexpr std::size_t ContextBytes = 256;

std::uint64_t ValueOf(const MacAddress &aAddress) {
  std::uint64_t value = 0;
  for (const std::uint8_t byte : aAddress)
    value = value << 8 | byte;
  return value;
}

std::size_t SlotOf(std::uint64_t aTag, std::size_t aSlots) {
  return static_cast<std::size_t>((aTag * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(aSlots)));
}

} // namespace

KnownAddresses::KnownAddresses(std::size_t aMaxAddresses) : FMaxAddresses(std::max<std::size_t>(aMaxAddresses, 1)) {}

bool KnownAddresses::Contains(const MacAddress &aAddress) const {
  if (FSlots.empty())
    return false;
  const std::uint64_t tag = ValueOf(aAddress) + 1;
  const std::size_t mask = FSlots.size() - 1;
  for (std::size_t i = SlotOf(tag, FSlots.size()); FSlots[i] != 0; i = (i + 1) & mask)
    if (FSlots[i] == tag)
      return true;
  return false;
}

bool KnownAddresses::Add(const MacAddress &aAddress) {
  if ((FUsed + 1) * 2 > FSlots.size())
    Grow();
  const std::uint64_t tag = ValueOf(aAddress) + 1;
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = SlotOf(tag, FSlots.size());
  for (; FSlots[i] != 0; i = (i + 1) & mask)
    if (FSlots[i] == tag)
      return true;
  if (FUsed >= FMaxAddresses) {
    FFull = true;
    return false;
  }
  FSlots[i] = tag;
  ++FUsed;
  return true;
}

bool KnownAddresses::AddAll(const KnownAddresses &aOther) {
  for (const std::uint64_t tag : aOther.FSlots) {
    if (tag == 0)
      continue;
    MacAddress address{};
    for (std::size_t i = 0; i < address.size(); ++i)
      address[i] = static_cast<std::uint8_t>((tag - 1) >> (8 * (address.size() - 1 - i)));
    if (!Add(address))
      return false;
  }
  return true;
}

void KnownAddresses::Grow() {
  // At most twice the room asked for, so the table is never more than half full.
  const std::size_t most = 2 * std::bit_ceil(FMaxAddresses);
  const std::size_t size = FSlots.empty() ? std::min<std::size_t>(1024, most) : 2 * FSlots.size();
  if (size > most)
    return;
  std::vector<std::uint64_t> slots(size, 0);
  for (const std::uint64_t tag : FSlots) {
    if (tag == 0)
      continue;
    std::size_t i = SlotOf(tag, size);
    while (slots[i] != 0)
      i = (i + 1) & (size - 1);
    slots[i] = tag;
  }
  FSlots.swap(slots);
}

struct PseudonymStreamReader::Places {
  std::vector<scan::Place> list;
  std::vector<MacAddress> unkept; // recognised in this piece, not kept in a full table
};

PseudonymStreamReader::PseudonymStreamReader(KnownAddresses &aKnown, Pseudonymiser *aPseudonymiser)
    : FKnown(aKnown), FPseudonymiser(aPseudonymiser), FPlaces(std::make_unique<Places>()) {}

PseudonymStreamReader::~PseudonymStreamReader() = default;

void PseudonymStreamReader::Settle(std::size_t aUpTo, bool aTextEnds, std::string *aOut) {
  const std::string_view text = FPending;
  // What the finder takes as an address, the context before included (a
  // label may stand there).
  // When the known addresses fill their table, what this piece recognises
  // is still replaced here: it is kept aside for the piece.
  std::vector<MacAddress> &unkept = FPlaces->unkept;
  unkept.clear();
  const auto learn = [&](const MacAddress &aAddress) {
    if (!FKnown.Add(aAddress))
      unkept.push_back(aAddress);
  };
  MacAddressFinder finder(text.substr(0, aUpTo), FindMode::MacOrSlaacAddresses);
  while (const std::optional<MacMatch> match = finder.Next())
    learn(match->address);
  std::vector<scan::Place> &places = FPlaces->list;
  places.clear();
  scan::FindPlaces(text, FDone, aUpTo, aTextEnds, places);
  for (const scan::Place &place : places)
    if (place.sighting)
      learn(place.address);
  std::sort(unkept.begin(), unkept.end());
  const auto known = [&](const MacAddress &aAddress) {
    return FKnown.Contains(aAddress) || std::binary_search(unkept.begin(), unkept.end(), aAddress);
  };
  if (!aOut) {
    FDone = aUpTo;
    return;
  }
  std::size_t written = FDone;
  for (const scan::Place &place : places) {
    if (place.offset < written || !known(place.address) || StandsAsMask(text, place.offset))
      continue;
    const MacAddress pseudonym = FPseudonymiser->Pseudonym(place.address);
    if (pseudonym == place.address)
      continue; // broadcast, all zeros, a reserved group
    aOut->append(text.substr(written, place.offset - written));
    AppendPseudonymPlace(text.substr(place.offset, place.length), place.notation, pseudonym, *aOut);
    written = place.offset + place.length;
    ++FReplaced;
  }
  const std::size_t end = std::max(aUpTo, written);
  aOut->append(text.substr(written, end - written));
  FDone = end;
}

void PseudonymStreamReader::DropWritten(bool aAtLineBreak) {
  const std::size_t drop = aAtLineBreak ? FDone : FDone - std::min(FDone, ContextBytes);
  FPending.erase(0, drop);
  FDone -= drop;
}

void PseudonymStreamReader::Write(std::string_view aPiece, std::string *aOut) {
  FPending.append(aPiece);
  const std::size_t size = FPending.size();
  if (const void *found = size > FDone ? ::memrchr(FPending.data() + FDone, '\n', size - FDone) : nullptr) {
    Settle(static_cast<std::size_t>(static_cast<const char *>(found) - FPending.data()) + 1, false, aOut);
    DropWritten(true);
  }
  while (FPending.size() - FDone > MaxHeldBytes) {
    Settle(FPending.size() - Lookahead, false, aOut);
    DropWritten(false);
  }
}

void PseudonymStreamReader::Flush(std::string *aOut) {
  std::size_t upTo = FPending.size();
  while (upTo > FDone && FPending.size() - upTo < Lookahead &&
         chars::ClassOf(FPending[upTo - 1]) & (chars::Hex | chars::Separator | chars::Blank))
    --upTo;
  if (upTo > FDone) {
    Settle(upTo, false, aOut);
    DropWritten(false);
  }
}

void PseudonymStreamReader::Finish(std::string *aOut) {
  Settle(FPending.size(), true, aOut);
  FPending.clear();
  FDone = 0;
}

PseudonymStream::PseudonymStream(const PseudonymKey &aKey, bool aKeepVendor, KnownAddresses &aKnown)
    : FKnown(aKnown), FPseudonymiser(aKey, aKeepVendor), FReader(aKnown, &FPseudonymiser) {}

} // namespace mac
