// Lenient reading of one MAC address.
#include "MacLenientReading.h"

#include "MacChars_p.h"
#include "MacGrammar_p.h"

namespace mac {

namespace {

// aText without one line break at its end: the same breaks that the
// window's reading allows before its end anchor.
std::string_view WithoutLineBreak(std::string_view aText) {
  // Tested before the single characters: the next test would match the LF alone and leave the CR
  // at the end of the text.
  if (aText.ends_with("\r\n"))
    return aText.substr(0, aText.size() - 2);
  if (aText.ends_with('\n') || aText.ends_with('\r') || aText.ends_with('\v') || aText.ends_with('\f'))
    return aText.substr(0, aText.size() - 1);
  if (aText.ends_with("\xC2\x85")) // NEL
    return aText.substr(0, aText.size() - 2);
  if (aText.ends_with("\xE2\x80\xA8") || aText.ends_with("\xE2\x80\xA9")) // LS, PS
    return aText.substr(0, aText.size() - 3);
  return aText;
}

} // namespace

// The break goes first, so blanks before it are trimmed too: "0a1b.2c3d.4e5f \r\n" loses CR LF,
// then the space. A blank after the break hides it from the first step, and the break then stays
// in the result. The view points into aText's own characters.
std::string_view TrimAddressText(std::string_view aText) {
  std::string_view text = WithoutLineBreak(aText);
  // The empty test comes first because a text of blanks alone shrinks to nothing, where front()
  // and back() are undefined.
  while (!text.empty() && chars::ClassOf(text.front()) & chars::Blank)
    text.remove_prefix(1);
  while (!text.empty() && chars::ClassOf(text.back()) & chars::Blank)
    text.remove_suffix(1);
  return text;
}

std::optional<MacAddress> ParseMacAddressLenient(std::string_view aText) {
  return grammar::ReadForm(TrimAddressText(aText),
                            grammar::SeparatedForms | grammar::SpacedForm | grammar::BareForm);
}

} // namespace mac

namespace mac {

std::optional<std::variant<MacAddress, Eui64Address>> ParseIdentifierLenient(std::string_view aText) {
  const auto identifier =
      grammar::ReadIdentifier(TrimAddressText(aText), grammar::SeparatedForms | grammar::SpacedForm |
                                                          grammar::BareForm | grammar::Eui64Forms);
  if (!identifier)
    return std::nullopt;
  // Six bytes mean a MAC address, held in the first six of bytes; any other size is returned as an
  // EUI-64, with the whole array.
  if (identifier->size == 6) {
    MacAddress address;
    std::copy(identifier->bytes.begin(), identifier->bytes.begin() + 6, address.begin());
    return address;
  }
  return identifier->bytes;
}

} // namespace mac
