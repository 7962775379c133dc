// Byte classes for reading MAC addresses out of ASCII or UTF-8 text: one
// table look-up per byte, no locale and no regular expression. Bytes from
// 0x80 up belong to no class, so UTF-8 sequences around an address count as
// its surroundings and never as part of it. Internal to maclib.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace mac::chars {

enum : std::uint8_t {
  Hex = 1,       // 0-9 a-f A-F
  Separator = 2, // : - .
  Word = 4,      // A-Z a-z 0-9 _ (what may not touch an address)
  Blank = 8,     // space, tab
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = '0'; c <= '9'; ++c)
    classes[c] = Hex | Word;
  for (int c = 'a'; c <= 'z'; ++c)
    classes[c] = Word | (c <= 'f' ? Hex : 0);
  for (int c = 'A'; c <= 'Z'; ++c)
    classes[c] = Word | (c <= 'F' ? Hex : 0);
  classes['_'] = Word;
  classes[':'] = classes['-'] = classes['.'] = Separator;
  classes[' '] = classes['\t'] = Blank;
  return classes;
}

constexpr std::array<std::int8_t, 256> MakeHexValues() {
  std::array<std::int8_t, 256> values{};
  for (auto &v : values)
    v = -1;
  for (int c = '0'; c <= '9'; ++c)
    values[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c)
    values[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c)
    values[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return values;
}

inline constexpr std::array<std::uint8_t, 256> Classes = MakeClasses();
inline constexpr std::array<std::int8_t, 256> HexValues = MakeHexValues();

inline std::uint8_t ClassOf(char c) { return Classes[static_cast<unsigned char>(c)]; }
inline int HexValue(char c) { return HexValues[static_cast<unsigned char>(c)]; }

// Two lines of sixteen digits each, for writing bytes without a format call.
inline constexpr char LowerDigits[] = "0123456789abcdef";
inline constexpr char UpperDigits[] = "0123456789ABCDEF";

} // namespace mac::chars
