// The JavaScript package's own functions, beside the page's binding
// (web/PageBinding.cpp, compiled into the same module): reading one address
// with the reason when it is none, one notation, the addresses of a text with
// their offsets, and vendors one by one or of many addresses in one call. Texts arrive as
// JavaScript strings (UTF-16) or, for many at once, as UTF-8 bytes in one
// buffer of the package's own.
#include "MacExtract.h"
#include "MacLenientReading.h"
#include "MacReadingHint.h"
#include "MacWriting.h"
#include "VendorTable.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

using emscripten::val;

namespace {

std::string lines; // the package's buffer of texts, one a line
std::optional<mac::VendorTable> vendors;

// A UTF-16 text as UTF-8 (a lone surrogate becomes U+FFFD).
std::string Utf8(const std::u16string &aText) {
  std::string out;
  out.reserve(aText.size());
  for (std::size_t i = 0; i < aText.size(); ++i) {
    char32_t c = aText[i];
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < aText.size() && aText[i + 1] >= 0xdc00 && aText[i + 1] < 0xe000)
      c = 0x10000 + ((c - 0xd800) << 10) + (aText[++i] - 0xdc00);
    else if (c >= 0xd800 && c < 0xe000)
      c = 0xfffd;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// { address, eui64 } for the address the text holds in any notation macfmt
// reads (the address in colon notation), or { error } saying why not.
val parse(const std::u16string &aText) {
  const std::string text = Utf8(aText);
  val result = val::object();
  if (const auto id = mac::ParseIdentifierLenient(text)) {
    if (const auto *address = std::get_if<mac::MacAddress>(&*id)) {
      result.set("address", mac::FormatMac(*address, mac::MacFormat::Colon));
      result.set("eui64", false);
    } else {
      result.set("address", mac::FormatEui64(std::get<mac::Eui64Address>(*id), mac::MacFormat::Colon));
      result.set("eui64", true);
    }
    return result;
  }
  std::string reason = "not a MAC address";
  const std::string_view trimmed = mac::TrimAddressText(text);
  if (trimmed.empty()) {
    reason += " (empty)";
  } else if (trimmed.find('\0') != std::string_view::npos) {
    reason += " (binary data)";
  } else {
    const std::u16string wide(trimmed.begin(), trimmed.end());
    bool ascii = true;
    for (const char c : trimmed)
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const std::string why = ascii ? mac::ExplainWindowReading(wide).reason : std::string();
    if (!why.empty())
      reason += " (" + why + ")";
  }
  result.set("error", reason);
  return result;
}

// The address of aText in the notation named aNotation (macfmt's names);
// null when either is none.
val format(const std::u16string &aText, const std::string &aNotation) {
  const std::optional<mac::MacFormat> notation = mac::MacFormatFromName(aNotation);
  const auto id = notation ? mac::ParseIdentifierLenient(Utf8(aText)) : std::nullopt;
  if (!id)
    return val::null();
  if (const auto *address = std::get_if<mac::MacAddress>(&*id))
    return val(mac::FormatMac(*address, *notation));
  return val(mac::FormatEui64(std::get<mac::Eui64Address>(*id), *notation));
}

// Every address of aText as macfmt -x finds it: a flat array of the address
// in colon notation, its start and its end, in UTF-16 units as JavaScript
// indexes strings. With aSlaac, the IPv6 addresses formed from one.
val find(const std::u16string &aText, bool aSlaac) {
  const std::string text = Utf8(aText);
  val found = val::array();
  mac::MacAddressFinder finder(text, aSlaac ? mac::FindMode::SlaacAddresses : mac::FindMode::MacAddresses);
  std::size_t byte = 0, unit = 0;
  const auto unitAt = [&](std::size_t aByte) {
    for (; byte < aByte; ++byte) {
      const auto c = static_cast<unsigned char>(text[byte]);
      if ((c & 0xc0) != 0x80)
        unit += c >= 0xf0 ? 2 : 1;
    }
    return unit;
  };
  unsigned n = 0;
  while (const auto match = finder.Next()) {
    found.set(n++, mac::FormatMac(match->address, mac::MacFormat::Colon));
    found.set(n++, unitAt(match->offset));
    found.set(n++, unitAt(match->offset + match->length));
  }
  return found;
}

// Room for aSize bytes of texts, one a line, for vendors().
val linesBuffer(std::size_t aSize) {
  lines.resize(aSize);
  return val(emscripten::typed_memory_view(lines.size(), reinterpret_cast<unsigned char *>(lines.data())));
}

// Loads the vendor table for vendors() from the first aLength bytes of the
// lines buffer (the table's byte form).
bool loadPackageVendors(std::size_t aLength) {
  vendors = mac::VendorTable::FromBytes(std::string_view(lines).substr(0, aLength));
  return vendors.has_value();
}

// Organisations are handed out by number: the JavaScript side keeps each
// name once and asks for it by vendorName() the first time it sees its number.
std::vector<std::string_view> names;
std::unordered_map<const char *, int> numbers; // by where the name lies in the table

int NumberOf(std::string_view aLine) {
  if (!vendors)
    return -1;
  const auto address = mac::ParseMacAddressLenient(aLine);
  const auto block = address ? vendors->lookup(*address) : std::nullopt;
  if (!block)
    return -1;
  const auto [at, added] = numbers.try_emplace(block->organisation.data(), static_cast<int>(names.size()));
  if (added)
    names.push_back(block->organisation);
  return at->second;
}

// One address at a time travels through a small buffer of its own, which
// the JavaScript side keeps a view of (fetched again when memory has grown).
std::string one(256, '\0');

val oneBuffer(std::size_t aSize) {
  one.resize(std::max<std::size_t>(aSize, 256));
  return val(emscripten::typed_memory_view(one.size(), reinterpret_cast<unsigned char *>(one.data())));
}

// The number of the organisation of the address in the first aLength bytes
// of the one-address buffer, -1 when it has none (or they are no address).
int vendorNumber(std::size_t aLength) { return NumberOf(std::string_view(one).substr(0, aLength)); }

std::string vendorName(int aNumber) {
  return aNumber >= 0 && static_cast<std::size_t>(aNumber) < names.size() ? std::string(names[aNumber]) : std::string();
}

// vendorNumber() of each line of the first aLength bytes of the lines buffer
// (each ended by a line break), as a view valid until the next call.
val vendorNumbers(std::size_t aLength) {
  static std::vector<std::int32_t> found;
  found.clear();
  const std::string_view text = std::string_view(lines).substr(0, aLength);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    found.push_back(NumberOf(text.substr(start, end - start)));
    start = end + 1;
  }
  return val(emscripten::typed_memory_view(found.size(), found.data()));
}

} // namespace

EMSCRIPTEN_BINDINGS(tarnwick_mac_package) {
  emscripten::function("parse", &parse);
  emscripten::function("format", &format);
  emscripten::function("find", &find);
  emscripten::function("linesBuffer", &linesBuffer);
  emscripten::function("loadPackageVendors", &loadPackageVendors);
  emscripten::function("oneBuffer", &oneBuffer);
  emscripten::function("vendorNumber", &vendorNumber);
  emscripten::function("vendorNumbers", &vendorNumbers);
  emscripten::function("vendorName", &vendorName);
}
