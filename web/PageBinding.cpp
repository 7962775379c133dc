// What the web page calls in the MAC library, compiled to WebAssembly: the
// window's reading and notations, the vendor table, finding addresses in a
// text and keyed pseudonyms. Large texts travel through one byte buffer that
// the page fills (inputBuffer) rather than as strings, which would be copied
// twice on the way.
#include "MacExtract.h"
#include "MacKinds.h"
#include "MacPseudonym.h"
#include "MacWindowReading.h"
#include "MacWriting.h"
#include "VendorTable.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <vector>

using emscripten::val;

namespace {

std::string input;                    // the page's text, as UTF-8 bytes
std::string output;                   // the last pseudonymised text, until the next call
std::optional<mac::VendorTable> vendors;
std::optional<mac::PseudonymKey> pseudonymKey;

// A view of the input buffer with room for aSize bytes, for the page to
// write into; valid until the memory grows, so the page uses it at once.
val inputBuffer(std::size_t aSize) {
  input.resize(aSize);
  return val(emscripten::typed_memory_view(input.size(), reinterpret_cast<unsigned char *>(input.data())));
}

std::string_view inputText(std::size_t aLength) { return std::string_view(input).substr(0, aLength); }

// The window's five notations of aText, in notation number order, or null
// when aText is no complete address.
val windowNotations(const std::u16string &aText) {
  const std::optional<mac::MacAddress> address = mac::ReadWindowAddress(aText);
  if (!address)
    return val::null();
  val notations = val::array();
  for (int n = mac::mnDashUpper; n <= mac::mnPlainLower; ++n)
    notations.call<void>("push", mac::WriteWindowNotation(*address, static_cast<mac::MacNotation>(n)));
  return notations;
}

// Appends "unicast, universally administered" and the reserved use, if any.
void appendKind(std::string &aOut, const mac::MacAddress &aAddress) {
  aOut += mac::CastName(aAddress);
  aOut += ", ";
  aOut += mac::AdministrationName(aAddress);
  if (const std::optional<mac::WellKnownAddress> known = mac::FindWellKnownAddress(aAddress)) {
    aOut += "; ";
    aOut += known->description;
  }
}

// Appends the vendor as one line: organisation, registry, block and its
// length; nothing when it has none.
void appendVendor(std::string &aOut, const mac::MacAddress &aAddress) {
  if (!vendors)
    return;
  const std::optional<mac::VendorTableBlock> block = vendors->lookup(aAddress);
  if (!block)
    return;
  aOut += block->organisation;
  aOut += " (";
  aOut += block->registry;
  aOut += ' ';
  aOut += block->assignment();
  aOut += '/';
  aOut += std::to_string(block->prefixBits);
  aOut += ')';
}

// What the page shows below the fields for the address in aText: vendor,
// why there is none, kind. Null when aText is no complete address.
val describe(const std::u16string &aText) {
  const std::optional<mac::MacAddress> address = mac::ReadWindowAddress(aText);
  if (!address)
    return val::null();
  val result = val::object();
  std::string vendor;
  appendVendor(vendor, *address);
  result.set("vendor", vendor);
  const std::optional<std::string_view> reason = mac::NoVendorReason(*address);
  result.set("noVendorReason", reason ? std::string(*reason) : std::string());
  std::string kind;
  appendKind(kind, *address);
  result.set("kind", kind);
  return result;
}

// Loads the vendor table from the first aLength bytes of the input buffer.
bool loadVendors(std::size_t aLength) {
  vendors = mac::VendorTable::FromBytes(inputText(aLength));
  return vendors.has_value();
}

std::string vendorDate() { return vendors ? vendors->date() : std::string(); }
std::size_t vendorBlocks() { return vendors ? vendors->size() : 0; }

std::uint64_t addressKey(const mac::MacAddress &aAddress) {
  std::uint64_t value = 0;
  for (std::uint8_t byte : aAddress)
    value = value << 8 | byte;
  return value;
}

// Every address in the first aLength bytes of the input buffer, once each in
// the order it first appears, as lines of tab-separated fields: the address
// in the format numbered aFormat (MacFormat), how often it appears, its
// vendor, its kind. The first line holds the number of addresses found.
std::string findAddresses(std::size_t aLength, int aFormat) {
  const auto format = static_cast<mac::MacFormat>(aFormat);
  struct Seen {
    mac::MacAddress address;
    std::size_t count;
  };
  std::vector<Seen> seen;
  // Open addressing over the 48-bit values (a value of all ones marks a free
  // slot: no 48-bit value is that), grown at half full; several times
  // quicker than std::unordered_map here, which allocates a node each.
  constexpr std::uint64_t freeSlot = ~std::uint64_t{0};
  std::vector<std::uint64_t> keys(1024, freeSlot);
  std::vector<std::uint32_t> slots(keys.size());
  const auto place = [&](std::uint64_t aKey) {
    std::size_t at = static_cast<std::size_t>((aKey * 0x9E3779B97F4A7C15ull) >> 20) & (keys.size() - 1);
    while (keys[at] != freeSlot && keys[at] != aKey)
      at = (at + 1) & (keys.size() - 1);
    return at;
  };
  std::size_t found = 0;
  mac::MacAddressFinder finder(inputText(aLength));
  while (const std::optional<mac::MacMatch> match = finder.Next()) {
    ++found;
    const std::uint64_t key = addressKey(match->address);
    std::size_t at = place(key);
    if (keys[at] == freeSlot) {
      if (2 * (seen.size() + 1) > keys.size()) {
        keys.assign(keys.size() * 2, freeSlot);
        slots.resize(keys.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
          const std::size_t to = place(addressKey(seen[i].address));
          keys[to] = addressKey(seen[i].address);
          slots[to] = static_cast<std::uint32_t>(i);
        }
        at = place(key);
      }
      keys[at] = key;
      slots[at] = static_cast<std::uint32_t>(seen.size());
      seen.push_back(Seen{match->address, 0});
    }
    ++seen[slots[at]].count;
  }
  std::string lines = std::to_string(found) + "\n";
  char notation[mac::MacFormatMaxLength];
  lines.reserve(lines.size() + seen.size() * 80);
  for (const Seen &s : seen) {
    lines.append(notation, mac::WriteMacFormat(s.address, format, notation));
    lines += '\t';
    lines += std::to_string(s.count);
    lines += '\t';
    appendVendor(lines, s.address);
    lines += '\t';
    appendKind(lines, s.address);
    lines += '\n';
  }
  return lines;
}

// The names of the formats, in MacFormat order, for the page's choice.
val formatNames() {
  val names = val::array();
  for (mac::MacFormat format : mac::AllMacFormats)
    names.call<void>("push", std::string(mac::MacFormatName(format)));
  return names;
}

// Uses the key that a key file's text holds; false when it holds none.
bool useKeyFile(const std::string &aText) {
  std::optional<mac::PseudonymKey> read = mac::ReadPseudonymKey(aText);
  if (read)
    pseudonymKey = read;
  return read.has_value();
}

std::string keyFileText() { return pseudonymKey ? mac::WritePseudonymKey(*pseudonymKey) : std::string(); }

// The first aLength bytes of the input buffer with every address replaced by
// its pseudonym under the key in use, as a view that holds until the next call.
val pseudonymise(std::size_t aLength, bool aKeepVendor) {
  if (!pseudonymKey)
    return val::null();
  output = mac::PseudonymiseText(inputText(aLength), *pseudonymKey, aKeepVendor);
  return val(emscripten::typed_memory_view(output.size(), reinterpret_cast<unsigned char *>(output.data())));
}

} // namespace

EMSCRIPTEN_BINDINGS(macformatter) {
  emscripten::function("inputBuffer", &inputBuffer);
  emscripten::function("windowNotations", &windowNotations);
  emscripten::function("describe", &describe);
  emscripten::function("loadVendors", &loadVendors);
  emscripten::function("vendorDate", &vendorDate);
  emscripten::function("vendorBlocks", &vendorBlocks);
  emscripten::function("findAddresses", &findAddresses);
  emscripten::function("formatNames", &formatNames);
  emscripten::function("useKeyFile", &useKeyFile);
  emscripten::function("keyFileText", &keyFileText);
  emscripten::function("pseudonymise", &pseudonymise);
}
