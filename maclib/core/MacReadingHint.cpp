// Why a text is, or is not, an address for the main window.
#include "MacReadingHint.h"

#include "MacKinds.h"
#include "MacLenientReading.h"
#include "MacWindowReading.h"

#include <array>
#include <vector>

namespace mac {

namespace {

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool IsWindowSeparator(char16_t c) { return c == u':' || c == u'-'; }

// The line breaks that the window's end anchor allows once at the end.
bool IsLineBreak(char16_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool IsSpace(char16_t c) {
  return c == u' ' || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters that show nothing: controls, soft hyphen, zero-width and
// direction marks, the byte order mark.
bool IsInvisible(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

// Dashes and colons that word processors and other scripts write in place
// of the ASCII ones.
bool IsLookalikeSeparator(char16_t c) {
  return (c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == 0xFE63 || c == 0xFF0D || c == 0xFF1A || c == 0xFE55 ||
         c == 0x02D0 || c == 0x2236;
}

bool IsAsciiPunctuation(char16_t c) {
  return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`') || (c >= u'{' && c <= u'~');
}

void AppendUtf8(std::string &aOut, char32_t aCode) {
  if (aCode < 0x80) {
    aOut += static_cast<char>(aCode);
  } else if (aCode < 0x800) {
    aOut += static_cast<char>(0xC0 | aCode >> 6);
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  } else if (aCode < 0x10000) {
    aOut += static_cast<char>(0xE0 | aCode >> 12);
    aOut += static_cast<char>(0x80 | (aCode >> 6 & 0x3F));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  } else {
    aOut += static_cast<char>(0xF0 | aCode >> 18);
    aOut += static_cast<char>(0x80 | (aCode >> 12 & 0x3F));
    aOut += static_cast<char>(0x80 | (aCode >> 6 & 0x3F));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// aText as UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view aText) {
  std::string out;
  out.reserve(aText.size());
  for (std::size_t i = 0; i < aText.size(); ++i) {
    const char16_t c = aText[i];
    if (IsHighSurrogate(c) && i + 1 < aText.size() && IsLowSurrogate(aText[i + 1])) {
      AppendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (aText[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, IsHighSurrogate(c) || IsLowSurrogate(c) ? char32_t{0xFFFD} : char32_t{c});
    }
  }
  return out;
}

std::string CodePointName(char32_t aCode) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string name = "U+";
  const int width = aCode > 0xFFFF ? 6 : 4;
  for (int shift = 4 * (width - 1); shift >= 0; shift -= 4)
    name += digits[aCode >> shift & 0xF];
  return name;
}

// Small counts in words, as a sentence writes them.
std::string CountWord(std::size_t aCount) {
  static constexpr std::array<const char *, 21> words = {
      "no",       "one",     "two",     "three",     "four",     "five",     "six",
      "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
      "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  return aCount < words.size() ? words[aCount] : std::to_string(aCount);
}

std::string Counted(std::size_t aCount, const char *aThing) {
  return CountWord(aCount) + ' ' + aThing + (aCount == 1 ? "" : "s");
}

// Why the character at aText[aAt] is not read, or nothing when it is a
// hexadecimal digit or a window separator.
std::optional<std::string> CharacterReason(std::u16string_view aText, std::size_t aAt) {
  const char16_t c = aText[aAt];
  if (IsHexDigit(c) || IsWindowSeparator(c))
    return std::nullopt;
  if (c == u'.')
    return "dots are not read here: separate the groups with colons or dashes";
  char32_t code = c;
  if (IsHighSurrogate(c) && aAt + 1 < aText.size() && IsLowSurrogate(aText[aAt + 1]))
    code = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (aText[aAt + 1] - 0xDC00);
  else if (IsHighSurrogate(c) || IsLowSurrogate(c))
    return "the text holds a broken character (" + CodePointName(code) + ")";
  if (IsInvisible(c))
    return "an invisible character (" + CodePointName(code) + ") is not read here";
  std::string quoted = "\u201C";
  AppendUtf8(quoted, code);
  quoted += "\u201D";
  if (IsLookalikeSeparator(c))
    return quoted + " is not read here: use the ASCII colon or dash";
  if (IsAsciiPunctuation(c))
    return quoted + " is not read here: separate the groups with colons or dashes";
  if (code < 0x80)
    return quoted + " is no hexadecimal digit";
  return quoted + " is not read here: only the ASCII digits 0-9 and a-f are";
}

// Why aBody (the text without its one allowed line break) is no address, or
// nothing when its shape is one.
std::optional<std::string> StructureReason(std::u16string_view aBody) {
  // What surrounds or splits the address comes first: it is what a paste
  // most often carries.
  for (std::size_t i = 0; i < aBody.size(); ++i) {
    if (!IsLineBreak(aBody[i]))
      continue;
    std::size_t end = i;
    while (end < aBody.size() && IsLineBreak(aBody[end]))
      ++end;
    return end == aBody.size() ? std::string("more than one line break at the end; one is allowed")
                               : std::string("more than one line: paste the address alone");
  }
  for (const char16_t c : aBody) {
    if (IsSpace(c))
      return std::string("spaces are not read here: paste the address alone");
    if (c == u'\t')
      return std::string("tabs are not read here: paste the address alone");
  }
  for (std::size_t i = 0; i < aBody.size(); ++i)
    if (auto reason = CharacterReason(aBody, i))
      return reason;

  // Only digits and separators are left: the groups between the separators.
  std::vector<std::u16string_view> groups;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= aBody.size(); ++i)
    if (i == aBody.size() || IsWindowSeparator(aBody[i])) {
      groups.push_back(aBody.substr(start, i - start));
      start = i + 1;
    }

  if (groups.size() == 1) {
    if (aBody.size() != 12)
      return Counted(aBody.size(), "digit") + "; without separators an address has twelve";
    return std::nullopt;
  }
  if (groups.front().empty())
    return std::string("starts with a separator");
  for (std::size_t g = 1; g + 1 < groups.size(); ++g)
    if (groups[g].empty())
      return std::string("two separators in a row");
  for (const std::u16string_view group : groups)
    if (group.size() > 2)
      return "a group of " + Counted(group.size(), "digit") + "; each group has one or two";
  if (groups.back().empty()) {
    // While typing, the sixth group is still to come.
    const std::size_t complete = groups.size() - 1;
    if (complete < 6)
      return Counted(complete, "group") + "; an address has six";
    return std::string("ends with a separator");
  }
  if (groups.size() != 6)
    return Counted(groups.size(), "group") + "; an address has six";
  return std::nullopt;
}

// aText without the one line break that may end it (CR LF counts as one).
std::u16string_view WithoutFinalLineBreak(std::u16string_view aText) {
  if (aText.ends_with(u"\r\n"))
    return aText.substr(0, aText.size() - 2);
  if (!aText.empty() && IsLineBreak(aText.back()))
    return aText.substr(0, aText.size() - 1);
  return aText;
}

} // namespace

WindowReadingHint ExplainWindowReading(std::u16string_view aText) {
  WindowReadingHint hint;
  if (aText.empty())
    return hint;
  hint.address = ReadWindowAddress(aText);
  if (!hint.address) {
    // The reading decides; the shape only says why it read nothing.
    hint.reason = StructureReason(WithoutFinalLineBreak(aText)).value_or("not read as an address");
    hint.lenient = ParseMacAddressLenient(ToUtf8(aText));
    return hint;
  }
  const MacAddress &address = *hint.address;
  hint.kind = IsBroadcast(address)
                  ? std::string("broadcast")
                  : std::string(CastName(address)) + ", " + std::string(AdministrationName(address));
  // Broadcast is named by its kind already.
  if (const std::optional<WellKnownAddress> known = FindWellKnownAddress(address); known && !IsBroadcast(address))
    hint.use = known->description;
  if (const std::optional<std::string_view> noVendor = NoVendorReason(address))
    hint.noVendor = *noVendor;
  return hint;
}

std::string WriteBlockPrefix(const MacAddress &aPrefix, int aPrefixBits) {
  static constexpr char digits[] = "0123456789ABCDEF";
  const std::size_t bytes = aPrefixBits == 24 ? 3 : aPrefix.size();
  std::string text;
  for (std::size_t i = 0; i < bytes; ++i) {
    if (i > 0)
      text += ':';
    text += digits[aPrefix[i] >> 4];
    text += digits[aPrefix[i] & 0xF];
  }
  if (aPrefixBits != 24)
    text += '/' + std::to_string(aPrefixBits);
  return text;
}

} // namespace mac
