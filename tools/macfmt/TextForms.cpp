// How macfmt writes text it did not make.
#include "TextForms.h"

#include "MacExtract.h"

#include <optional>

namespace macfmt {

namespace {

void appendHex(std::string &aOut, unsigned char aByte) {
  static constexpr char digits[] = "0123456789abcdef";
  aOut += "\\x";
  aOut += digits[aByte >> 4];
  aOut += digits[aByte & 0x0f];
}

// The code point of a valid sequence of aLength bytes.
char32_t codePoint(std::string_view aSequence) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(aSequence[i]); };
  switch (aSequence.size()) {
  case 1:
    return byte(0);
  case 2:
    return (char32_t{byte(0) & 0x1Fu} << 6) | (byte(1) & 0x3Fu);
  case 3:
    return (char32_t{byte(0) & 0x0Fu} << 12) | (char32_t{byte(1) & 0x3Fu} << 6) | (byte(2) & 0x3Fu);
  default:
    return (char32_t{byte(0) & 0x07u} << 18) | (char32_t{byte(1) & 0x3Fu} << 12) | (char32_t{byte(2) & 0x3Fu} << 6) |
           (byte(3) & 0x3Fu);
  }
}

// Characters a terminal or a text viewer acts on rather than shows.
bool isControl(char32_t aCharacter) {
  return aCharacter < 0x20 || (aCharacter >= 0x7F && aCharacter <= 0x9F) ||
         (aCharacter >= 0x202A && aCharacter <= 0x202E) || (aCharacter >= 0x2066 && aCharacter <= 0x2069);
}

// The first thing in aText that -x or -x --reverse takes for an address.
std::optional<mac::MacMatch> firstAddressLike(std::string_view aText) {
  return mac::MacAddressFinder(aText, mac::FindMode::MacOrSlaacAddresses).Next();
}

// As the support library's JSON steps write a text: \b \t \n \f \r \" \\,
// other controls below U+0020 as \u00xx; a byte that is part of no UTF-8
// sequence becomes U+FFFD, as a UTF-8 decoder reads it. aPut takes each
// piece of the result.
template <typename Put> void writeJsonText(std::string_view aText, Put &&aPut) {
  static constexpr char digits[] = "0123456789abcdef";
  aPut("\"");
  std::size_t plain = 0; // the start of the bytes that go out as they are
  for (std::size_t pos = 0; pos < aText.size();) {
    const std::size_t length = Utf8SequenceLength(aText, pos);
    const auto byte = static_cast<unsigned char>(aText[pos]);
    if (length > 1 || (length == 1 && byte >= 0x20 && byte != '"' && byte != '\\')) {
      pos += length;
      continue;
    }
    aPut(aText.substr(plain, pos - plain));
    ++pos;
    plain = pos;
    if (length == 0) {
      aPut("\xEF\xBF\xBD");
      continue;
    }
    switch (byte) {
    case '"':
      aPut("\\\"");
      break;
    case '\\':
      aPut("\\\\");
      break;
    case '\b':
      aPut("\\b");
      break;
    case '\t':
      aPut("\\t");
      break;
    case '\n':
      aPut("\\n");
      break;
    case '\f':
      aPut("\\f");
      break;
    case '\r':
      aPut("\\r");
      break;
    default: {
      const char escaped[] = {'\\', 'u', '0', '0', digits[byte >> 4], digits[byte & 0x0f]};
      aPut(std::string_view(escaped, sizeof escaped));
    }
    }
  }
  aPut(aText.substr(plain));
  aPut("\"");
}

} // namespace

std::size_t Utf8SequenceLength(std::string_view aText, std::size_t aPos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(aText[i]); };
  const unsigned char lead = byte(aPos);
  if (lead < 0x80)
    return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF; // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      low = 0xA0;
    else if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F;
  } else
    return 0;
  if (aPos + length > aText.size() || byte(aPos + 1) < low || byte(aPos + 1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((byte(aPos + i) & 0xC0) != 0x80)
      return 0;
  return length;
}

bool IsValidUtf8(std::string_view aText) {
  for (std::size_t pos = 0; pos < aText.size();) {
    const std::size_t length = Utf8SequenceLength(aText, pos);
    if (length == 0)
      return false;
    pos += length;
  }
  return true;
}

std::size_t CountCharacters(std::string_view aText, std::size_t &aContinuations) {
  std::size_t count = 0;
  for (const char c : aText) {
    const auto byte = static_cast<unsigned char>(c);
    if (aContinuations > 0 && (byte & 0xC0) == 0x80) {
      --aContinuations;
      continue;
    }
    ++count;
    aContinuations = byte >= 0xF0 && byte <= 0xF4 ? 3 : byte >= 0xE0 && byte <= 0xEF ? 2 : byte >= 0xC2 && byte <= 0xDF ? 1 : 0;
  }
  return count;
}

std::string QuoteForMessage(std::string_view aText, std::size_t aLimit) {
  std::string quoted = "\"";
  std::size_t pos = 0;
  while (pos < aText.size() && pos < aLimit) {
    const auto byte = static_cast<unsigned char>(aText[pos]);
    const std::size_t length = Utf8SequenceLength(aText, pos);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(byte);
    } else if (length > 1 && !isControl(codePoint(aText.substr(pos, length)))) {
      quoted.append(aText.substr(pos, length));
      pos += length;
      continue;
    } else if (byte >= 0x20 && byte < 0x7F)
      quoted += static_cast<char>(byte);
    else {
      // A control character or a byte of no sequence, byte by byte.
      for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i)
        appendHex(quoted, static_cast<unsigned char>(aText[pos + i]));
      pos += std::max<std::size_t>(length, 1);
      continue;
    }
    ++pos;
  }
  quoted += '"';
  if (pos < aText.size())
    quoted += "...";
  return quoted;
}

std::string EscapedForText(std::string_view aText, std::string_view aAlsoEscaped) {
  std::string out;
  for (std::size_t pos = 0; pos < aText.size();) {
    const auto byte = static_cast<unsigned char>(aText[pos]);
    const std::size_t length = Utf8SequenceLength(aText, pos);
    if (length == 0 || isControl(codePoint(aText.substr(pos, length))) || byte == '\\' ||
        (length == 1 && aAlsoEscaped.find(static_cast<char>(byte)) != std::string_view::npos)) {
      for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i)
        appendHex(out, static_cast<unsigned char>(aText[pos + i]));
      pos += std::max<std::size_t>(length, 1);
      continue;
    }
    out.append(aText.substr(pos, length));
    pos += length;
  }
  // Nothing in it may read as an address: the separators of whatever the
  // finder takes are escaped, until it takes nothing.
  while (const std::optional<mac::MacMatch> match = firstAddressLike(out)) {
    std::string escaped;
    for (const char c : out.substr(match->offset, match->length))
      if (c == ':' || c == '-' || c == '.')
        appendHex(escaped, static_cast<unsigned char>(c));
      else
        escaped += c;
    out.replace(match->offset, match->length, escaped);
  }
  return out;
}

std::string JsonText(std::string_view aText) {
  std::string out;
  out.reserve(aText.size() + 2);
  writeJsonText(aText, [&](std::string_view aPiece) { out.append(aPiece); });
  return out;
}

void AppendJsonText(OutputBuffer &aOut, std::string_view aText) {
  writeJsonText(aText, [&](std::string_view aPiece) { aOut.Append(aPiece); });
}

void AppendCsvField(OutputBuffer &aOut, std::string_view aField) {
  // What OWASP's advice on CSV injection lists as a formula's first
  // character. A semicolon is quoted too: spreadsheets of many locales split
  // at it, and the piece after it would start a cell of its own.
  const bool formula = !aField.empty() && std::string_view("=+-@\t\r").find(aField.front()) != std::string_view::npos;
  if (!formula && aField.find_first_of(",;\"\t\r\n") == std::string_view::npos) {
    aOut.Append(aField);
    return;
  }
  aOut.Append('"');
  if (formula)
    aOut.Append('\'');
  for (const char c : aField) {
    if (c == '"')
      aOut.Append('"');
    aOut.Append(c);
  }
  aOut.Append('"');
}

} // namespace macfmt
