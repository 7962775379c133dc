// The notations the command-line tools write: the window's five and what
// network administrators use beside them. Written straight into a byte
// buffer, since a tool writes millions of them.
#pragma once

#include "MacAddress.h"
#include "MacExport.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mac {

enum class MacFormat : std::uint8_t {
  Dash,          // 0a-1b-2c-3d-4e-5f
  DashUpper,     // 0A-1B-2C-3D-4E-5F
  Colon,         // 0a:1b:2c:3d:4e:5f
  ColonUpper,    // 0A:1B:2C:3D:4E:5F
  Bare,          // 0a1b2c3d4e5f
  BareUpper,     // 0A1B2C3D4E5F
  Cisco,         // 0a1b.2c3d.4e5f
  Eui64,         // 0a:1b:2c:ff:fe:3d:4e:5f
  ModifiedEui64, // 081b:2cff:fe3d:4e5f (the IPv6 interface identifier)
  LinkLocal,     // fe80::81b:2cff:fe3d:4e5f
};
inline constexpr std::size_t MacFormatCount = 10;

// Every notation, in the order above.
extern MAC_EXPORT const std::array<MacFormat, MacFormatCount> AllMacFormats;

// The notation's name: dash, DASH, colon, COLON, bare, BARE, cisco, eui64,
// modified-eui64, link-local.
MAC_EXPORT std::string_view MacFormatName(MacFormat aFormat);
// The notation of a name (exactly as MacFormatName writes it), or nothing.
MAC_EXPORT std::optional<MacFormat> MacFormatFromName(std::string_view aName);

// The most bytes WriteMacFormat writes (a link-local address).
inline constexpr std::size_t MacFormatMaxLength = 25;

// Writes aAddress in aFormat to aOut, which has room for MacFormatMaxLength
// bytes, and returns the number written. The link-local address is written
// as RFC 5952 says: lower case, no leading zeros, the zeros after fe80
// shortened to "::".
MAC_EXPORT std::size_t WriteMacFormat(const MacAddress &aAddress, MacFormat aFormat, char *aOut);

// Writes an EUI-64 in aFormat the same way: dash and colon give eight
// groups, bare sixteen digits, cisco four dotted groups of four, eui64 the
// identifier as it is (colon), modified-eui64 and link-local the identifier
// with its universal/local bit inverted, as for a MAC address.
MAC_EXPORT std::size_t WriteEui64Format(const Eui64Address &aEui64, MacFormat aFormat, char *aOut);

// aAddress in aFormat as a text.
MAC_EXPORT std::string FormatMac(const MacAddress &aAddress, MacFormat aFormat);
MAC_EXPORT std::string FormatEui64(const Eui64Address &aEui64, MacFormat aFormat);

} // namespace mac
