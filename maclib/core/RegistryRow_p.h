// The rows of the IEEE registry CSV files, field by field: the one reading
// of the registry names, assignments and organisation names that the vendor
// table and the vendor index share. Standard C++ only.
#pragma once

#include "CsvReader.h"
#include "MacAddress.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mac::registryrow {

// In the order of VendorRegistryKind: MA-L, MA-M, MA-S, IAB.
inline constexpr std::array<std::string_view, 4> registryNames{"MA-L", "MA-M",
                                                               "MA-S", "IAB"};
inline constexpr std::array<int, 4> registryPrefixBits{24, 28, 36, 36};

inline std::string_view trimmed(std::string_view aText) {
  const auto isBlank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  };
  while (!aText.empty() && isBlank(aText.front()))
    aText.remove_prefix(1);
  while (!aText.empty() && isBlank(aText.back()))
    aText.remove_suffix(1);
  return aText;
}

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i]))
      return false;
  return true;
}

// The registry's place in registryNames, letter case ignored.
inline std::optional<std::uint8_t> registryIndexOf(std::string_view aName) {
  for (std::size_t i = 0; i < registryNames.size(); ++i)
    if (equalsIgnoringCase(aName, registryNames[i]))
      return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

// The assignment's digits as the high bits of a 48-bit address, when it has
// exactly aDigits hexadecimal digits.
inline std::optional<std::uint64_t> assignmentAddress(std::string_view aText,
                                                      int aDigits) {
  if (aText.size() != static_cast<std::size_t>(aDigits))
    return std::nullopt;
  std::uint64_t value = 0;
  for (char c : aText) {
    const char l = asciiLower(c);
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (l >= 'a' && l <= 'f')
      digit = l - 'a' + 10;
    else
      return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value << (48 - 4 * aDigits);
}

// The assignment as the registry writes it: the first aPrefixBits / 4
// hexadecimal digits of aPrefix, in upper case.
inline std::string assignmentText(const MacAddress &aPrefix, int aPrefixBits) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < aPrefixBits / 4; ++i) {
    const std::uint8_t byte = aPrefix[static_cast<std::size_t>(i / 2)];
    text.push_back(digits[i % 2 == 0 ? byte >> 4 : byte & 0x0F]);
  }
  return text;
}

// The name cut to at most aMaxBytes bytes, never inside a UTF-8 sequence,
// and trimmed again after a cut.
inline std::string_view limitedName(std::string_view aName,
                                    std::size_t aMaxBytes) {
  if (aName.size() <= aMaxBytes)
    return aName;
  std::size_t cut = aMaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(aName[cut]) & 0xC0) == 0x80)
    --cut;
  return trimmed(aName.substr(0, cut));
}

// The files' first row: "Registry,Assignment,Organization Name,...".
inline bool isHeaderRow(const CsvRecord &aRecord) {
  return aRecord.fields.size() >= 3 &&
         equalsIgnoringCase(trimmed(aRecord.fields[0]), "Registry") &&
         equalsIgnoringCase(trimmed(aRecord.fields[1]), "Assignment");
}

// A line with nothing on it but blanks.
inline bool isBlankRow(const CsvRecord &aRecord) {
  return aRecord.fields.size() == 1 && trimmed(aRecord.fields[0]).empty();
}

} // namespace mac::registryrow
