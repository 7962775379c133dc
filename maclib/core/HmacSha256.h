// HMAC-SHA-256 (RFC 2104 over FIPS 180-4) in standard C++, for the keyed
// pseudonyms of MAC addresses; the library also runs where no crypto library
// is at hand (WebAssembly).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace mac {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The digest of aData.
Sha256Digest Sha256(std::span<const std::uint8_t> aData);

// HMAC-SHA-256 under one key: the key's inner and outer states are worked
// out once, so each message then costs two compressions when it is shorter
// than 56 bytes.
class HmacSha256 {
public:
  explicit HmacSha256(std::span<const std::uint8_t> aKey);
  Sha256Digest operator()(std::span<const std::uint8_t> aMessage) const;

private:
  std::array<std::uint32_t, 8> FInner{}, FOuter{};
};

} // namespace mac
