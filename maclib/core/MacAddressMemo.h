// A bounded memo of answers by MAC address, for work done once per address
// in streams of text where the same addresses come again and again (keyed
// pseudonyms, vendor annotations). Open addressing with linear probing over
// a fixed table: a look-up is one or two cache lines; when the table is
// three quarters full it starts afresh, so its memory never grows.
#pragma once

#include "MacAddress.h"

#include <cstdint>
#include <vector>

namespace mac {

template <typename Value, int SlotBits = 17> class MacAddressMemo {
public:
  // The answer for aAddress, made by aMake(aAddress) when it is not known.
  template <typename Make> const Value &Get(const MacAddress &aAddress, Make &&aMake) {
    if (FSlots.empty())
      FSlots.resize(std::size_t{1} << SlotBits);
    const std::uint64_t tag = TagOf(aAddress);
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = SlotOf(tag);
    for (; FSlots[i].tag != 0; i = (i + 1) & mask)
      if (FSlots[i].tag == tag)
        return FSlots[i].value;
    if (FUsed >= FSlots.size() / 4 * 3) {
      FSlots.assign(FSlots.size(), Slot{});
      FUsed = 0;
      return Get(aAddress, aMake);
    }
    ++FUsed;
    FSlots[i] = Slot{tag, aMake(aAddress)};
    return FSlots[i].value;
  }

  // Asks the processor to fetch aAddress's slot, for a Get soon after: the
  // table is larger than the caches, so a look-up mostly waits for memory.
  void Prefetch(const MacAddress &aAddress) const {
#if defined(__GNUC__)
    if (!FSlots.empty())
      __builtin_prefetch(&FSlots[SlotOf(TagOf(aAddress))]);
#else
    (void)aAddress;
#endif
  }

  // Forgets every answer.
  void Clear() {
    FSlots.assign(FSlots.size(), Slot{});
    FUsed = 0;
  }

private:
  static std::uint64_t TagOf(const MacAddress &aAddress) {
    std::uint64_t number = 0;
    for (const std::uint8_t byte : aAddress)
      number = number << 8 | byte;
    return number | std::uint64_t{1} << 63; // 0 marks an empty slot
  }
  static std::size_t SlotOf(std::uint64_t aTag) {
    return static_cast<std::size_t>((aTag * 0x9E3779B97F4A7C15ull) >> (64 - SlotBits));
  }

  struct Slot {
    std::uint64_t tag = 0;
    Value value{};
  };
  std::vector<Slot> FSlots;
  std::size_t FUsed = 0;
};

} // namespace mac
