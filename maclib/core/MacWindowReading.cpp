// The window's reading and notations without Qt.
#include "MacWindowReading.h"

#include "MacChars_p.h"

namespace mac {

namespace {

// The line breaks that may end an address text, CR LF taken as one.
bool isLineBreak(char16_t c) {
  switch (c) {
  case u'\n':
  case u'\v':
  case u'\f':
  case u'\r':
  case u'\u0085':
  case u'\u2028':
  case u'\u2029':
    return true;
  default:
    return false;
  }
}

int hexValue(char16_t c) { return c < 0x80 ? chars::HexValue(static_cast<char>(c)) : -1; }

// Six groups of one or two digits, each two separated by ':' or '-'.
std::optional<MacAddress> readSeparated(std::u16string_view aText) {
  MacAddress address{};
  std::size_t at = 0;
  for (std::size_t group = 0; group < address.size(); ++group) {
    if (group > 0) {
      if (at >= aText.size() || (aText[at] != u':' && aText[at] != u'-'))
        return std::nullopt;
      ++at;
    }
    int value = 0;
    std::size_t digits = 0;
    for (; digits < 2 && at < aText.size(); ++digits, ++at) {
      const int digit = hexValue(aText[at]);
      if (digit < 0)
        break;
      value = value * 16 + digit;
    }
    if (digits == 0)
      return std::nullopt;
    address[group] = static_cast<std::uint8_t>(value);
  }
  if (at != aText.size())
    return std::nullopt;
  return address;
}

// Twelve digits read as six pairs.
std::optional<MacAddress> readPlain(std::u16string_view aText) {
  if (aText.size() != 12)
    return std::nullopt;
  MacAddress address{};
  for (std::size_t i = 0; i < address.size(); ++i) {
    const int high = hexValue(aText[2 * i]);
    const int low = hexValue(aText[2 * i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    address[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return address;
}

} // namespace

std::optional<MacAddress> ReadWindowAddress(std::u16string_view aText) {
  // "$" of the window's patterns also stands before one line break that
  // ends the text. A surrogate can never be part of an address, so a text
  // that is not valid UTF-16 is no address without a check of its own.
  if (aText.size() >= 2 && aText.substr(aText.size() - 2) == u"\r\n")
    aText.remove_suffix(2);
  else if (!aText.empty() && isLineBreak(aText.back()))
    aText.remove_suffix(1);
  if (std::optional<MacAddress> address = readSeparated(aText))
    return address;
  return readPlain(aText);
}

std::string WriteWindowNotation(const MacAddress &aAddress, MacNotation aNotation) {
  char separator = 0;
  const char *digits = chars::LowerDigits;
  switch (aNotation) {
  case mnDashUpper:
    separator = '-';
    digits = chars::UpperDigits;
    break;
  case mnDashLower:
    separator = '-';
    break;
  case mnColonUpper:
    separator = ':';
    digits = chars::UpperDigits;
    break;
  case mnColonLower:
    separator = ':';
    break;
  case mnPlainLower:
    break;
  }
  std::string text;
  text.reserve(17);
  for (std::size_t i = 0; i < aAddress.size(); ++i) {
    if (i > 0 && separator != 0)
      text += separator;
    text += digits[aAddress[i] >> 4];
    text += digits[aAddress[i] & 0x0f];
  }
  return text;
}

} // namespace mac
