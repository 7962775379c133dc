// The value types of the MAC library: a MAC address (EUI-48) as six bytes,
// an EUI-64 as eight, with what a program keeps them by: their value as an
// integer, a hash, an order, and the blocks (OUI, /28, /36, any prefix) they
// fall in.
// Standard C++ only, so that every part of the library can use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace mac {

// Six bytes of an address, first group first. A type of its own (not a bare
// std::array) so that std::hash can know it; it is a std::array in every
// other way: brace-initialised, indexed, compared.
//
// Order: byte by byte, unsigned, first byte first, which is the order of the
// address's 48-bit value and the order PostgreSQL gives macaddr (and, for
// the eight bytes, macaddr8).
struct MacAddress : std::array<std::uint8_t, 6> {};
// Eight bytes of an EUI-64 (or of an IPv6 interface identifier).
struct Eui64Address : std::array<std::uint8_t, 8> {};

// Prefix lengths of the IEEE's blocks: MA-L (an OUI), MA-M, MA-S and IAB.
inline constexpr int OuiBits = 24;
inline constexpr int MaMBits = 28;
inline constexpr int MaSBits = 36;

// The bytes as one unsigned value, the first byte highest: 00:1a:2b:3c:4d:5e
// is 0x001a2b3c4d5e.
template <std::size_t N> constexpr std::uint64_t ToUint64(const std::array<std::uint8_t, N> &aBytes) {
  static_assert(N <= 8);
  std::uint64_t value = 0;
  for (const std::uint8_t byte : aBytes)
    value = value << 8 | byte;
  return value;
}

// The address whose value is aValue, or nothing when aValue needs more than
// 48 bits.
constexpr std::optional<MacAddress> MacFromUint64(std::uint64_t aValue) {
  if (aValue >> 48)
    return std::nullopt;
  MacAddress address{};
  for (std::size_t i = address.size(); i-- > 0; aValue >>= 8)
    address[i] = static_cast<std::uint8_t>(aValue);
  return address;
}
constexpr Eui64Address Eui64FromUint64(std::uint64_t aValue) {
  Eui64Address eui64{};
  for (std::size_t i = eui64.size(); i-- > 0; aValue >>= 8)
    eui64[i] = static_cast<std::uint8_t>(aValue);
  return eui64;
}

// aBytes with every bit after the first aPrefixBits cleared (aPrefixBits
// taken between 0 and all bits). MaskPrefix(a, OuiBits) is PostgreSQL's
// trunc(macaddr): the OUI followed by zeros.
template <typename Address> constexpr Address MaskPrefix(const Address &aBytes, int aPrefixBits) {
  Address masked = aBytes;
  for (std::size_t i = 0; i < masked.size(); ++i) {
    const int bitsLeft = aPrefixBits - static_cast<int>(8 * i);
    if (bitsLeft <= 0)
      masked[i] = 0;
    else if (bitsLeft < 8)
      masked[i] &= static_cast<std::uint8_t>(0xff00 >> bitsLeft);
  }
  return masked;
}

// A block of addresses: those whose first prefixBits bits are the prefix's.
// A vendor's MA-L block is 24 bits long (16,777,216 addresses), an MA-M
// block 28 bits, an MA-S or IAB block 36 bits (4,096 addresses).
template <typename Address> struct AddressBlock {
  Address prefix{}; // the block's first address (its bits after the prefix are zero)
  int prefixBits = 0;

  // The block's last address: the prefix with all later bits set.
  constexpr Address last() const {
    Address end = prefix;
    for (std::size_t i = 0; i < end.size(); ++i) {
      const int bitsLeft = prefixBits - static_cast<int>(8 * i);
      if (bitsLeft <= 0)
        end[i] = 0xff;
      else if (bitsLeft < 8)
        end[i] |= static_cast<std::uint8_t>(0xff >> bitsLeft);
    }
    return end;
  }
  constexpr bool contains(const Address &aAddress) const { return MaskPrefix(aAddress, prefixBits) == prefix; }
  // How many addresses it holds; 0 stands for all 2^64 of an EUI-64 block of length 0.
  constexpr std::uint64_t size() const {
    const int hostBits = static_cast<int>(8 * prefix.size()) - prefixBits;
    return hostBits >= 64 ? 0 : std::uint64_t{1} << hostBits;
  }
  constexpr bool operator==(const AddressBlock &) const = default;
};
using MacBlock = AddressBlock<MacAddress>;
using Eui64Block = AddressBlock<Eui64Address>;

// The block of aPrefixBits (0 to 48, or to 64) that aAddress falls in.
constexpr MacBlock BlockOf(const MacAddress &aAddress, int aPrefixBits) {
  const int bits = aPrefixBits < 0 ? 0 : aPrefixBits > 48 ? 48 : aPrefixBits;
  return MacBlock{MaskPrefix(aAddress, bits), bits};
}
constexpr Eui64Block BlockOf(const Eui64Address &aEui64, int aPrefixBits) {
  const int bits = aPrefixBits < 0 ? 0 : aPrefixBits > 64 ? 64 : aPrefixBits;
  return Eui64Block{MaskPrefix(aEui64, bits), bits};
}

} // namespace mac

// Hashes of the 48- and 64-bit values, mixed so that addresses of one vendor
// (equal first bytes, near last bytes) spread over a table's buckets.
template <> struct std::hash<mac::MacAddress> {
  std::size_t operator()(const mac::MacAddress &aAddress) const noexcept {
    return static_cast<std::size_t>(Mix(mac::ToUint64(aAddress)));
  }
  static constexpr std::uint64_t Mix(std::uint64_t aValue) noexcept {
    // The finaliser of SplitMix64: every input bit reaches every output bit.
    aValue = (aValue ^ (aValue >> 30)) * 0xbf58476d1ce4e5b9ull;
    aValue = (aValue ^ (aValue >> 27)) * 0x94d049bb133111ebull;
    return aValue ^ (aValue >> 31);
  }
};
template <> struct std::hash<mac::Eui64Address> {
  std::size_t operator()(const mac::Eui64Address &aEui64) const noexcept {
    return static_cast<std::size_t>(std::hash<mac::MacAddress>::Mix(mac::ToUint64(aEui64)));
  }
};
