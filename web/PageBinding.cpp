// What the web page calls in the MAC library, compiled to WebAssembly: the
// window's reading and notations with the words its tooltip has, the vendor
// tables (the page's own and registry files the user opened), finding
// addresses in a text and keyed pseudonyms, both also over a text handed in
// piece by piece, as a file is read.
//
// Large texts travel through one byte buffer that the page fills
// (inputBuffer) rather than as strings, which would be copied twice on the
// way. An address travels as a number: its 48 bits as a JavaScript number,
// the first byte highest (exact, since a double holds 53 bits).
#include "CsvReader.h"
#include "MacExtract.h"
#include "MacKinds.h"
#include "MacPseudonym.h"
#include "MacReadingHint.h"
#include "MacWindowReading.h"
#include "MacWriting.h"
#include "VendorTable.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

using emscripten::val;

namespace {

std::string input; // the page's text, as UTF-8 bytes
std::string output; // the last pseudonymised text, until the next call
std::optional<mac::PseudonymKey> pseudonymKey;

// A view of the input buffer with room for aSize bytes, for the page to
// write into; valid until the memory grows, so the page uses it at once.
val inputBuffer(std::size_t aSize) {
  input.resize(aSize);
  return val(emscripten::typed_memory_view(input.size(), reinterpret_cast<unsigned char *>(input.data())));
}

std::string_view inputText(std::size_t aLength) { return std::string_view(input).substr(0, aLength); }

template <typename T> val copiedArray(const std::vector<T> &aValues) {
  // A view into the memory, copied at once: the page keeps it past the next call.
  return val(emscripten::typed_memory_view(aValues.size(), aValues.data())).call<val>("slice");
}

std::uint64_t addressValue(const mac::MacAddress &aAddress) {
  std::uint64_t value = 0;
  for (std::uint8_t byte : aAddress)
    value = value << 8 | byte;
  return value;
}

mac::MacAddress addressOf(double aValue) {
  auto value = static_cast<std::uint64_t>(aValue);
  mac::MacAddress address{};
  for (int i = 5; i >= 0; --i) {
    address[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xFF);
    value >>= 8;
  }
  return address;
}

// ---- Vendor tables

constexpr std::array<std::string_view, 4> registryNames{"MA-L", "MA-M", "MA-S", "IAB"};

// One source of vendor blocks: the table that came with the page, or one
// that the user opened from a registry CSV file. Per registry the source
// with the newest date is used (an opened file wins a tie).
struct VendorSource {
  std::string name; // "" for the page's own table, else the file's name
  mac::VendorTable table;
  std::array<bool, 4> holds{};  // the registries it has rows of
  std::array<bool, 4> serves{}; // those it answers for
};

std::vector<VendorSource> vendorSources; // the page's own first, when it came with one

std::optional<std::size_t> registryIndex(std::string_view aName) {
  for (std::size_t i = 0; i < registryNames.size(); ++i)
    if (aName == registryNames[i])
      return i;
  return std::nullopt;
}

void chooseServingSources() {
  for (std::size_t r = 0; r < registryNames.size(); ++r) {
    VendorSource *newest = nullptr;
    for (VendorSource &source : vendorSources) {
      source.serves[r] = false;
      if (source.holds[r] && (!newest || source.table.date() >= newest->table.date()))
        newest = &source;
    }
    if (newest)
      newest->serves[r] = true;
  }
}

// The block that holds aAddress in the registries' data in use: the longest
// prefix of the sources that serve its registry.
std::optional<mac::VendorTableBlock> lookupVendor(const mac::MacAddress &aAddress) {
  std::optional<mac::VendorTableBlock> best;
  for (const VendorSource &source : vendorSources) {
    const std::optional<mac::VendorTableBlock> block = source.table.lookup(aAddress);
    if (!block)
      continue;
    const std::optional<std::size_t> registry = registryIndex(block->registry);
    if (registry && source.serves[*registry] && (!best || block->prefixBits > best->prefixBits))
      best = block;
  }
  return best;
}

// The registries a CSV file has rows of.
std::array<bool, 4> registriesInCsv(std::string_view aCsv) {
  std::array<bool, 4> holds{};
  mac::CsvReader reader(aCsv);
  mac::CsvRecord record;
  while (reader.next(record))
    if (!record.fields.empty())
      if (const std::optional<std::size_t> r = registryIndex(record.fields[0]))
        holds[*r] = true;
  return holds;
}

// Loads the page's own vendor table from the first aLength bytes of the
// input buffer (VendorTable's byte form, as make-vendor-data writes it).
// False when they are no such table; the page then has no vendors of its own.
bool loadVendors(std::size_t aLength) {
  std::erase_if(vendorSources, [](const VendorSource &s) { return s.name.empty(); });
  std::optional<mac::VendorTable> table = mac::VendorTable::FromBytes(inputText(aLength));
  if (table) {
    VendorSource own{"", std::move(*table), {}, {}};
    own.holds.fill(true);
    vendorSources.insert(vendorSources.begin(), std::move(own));
  }
  chooseServingSources();
  return table.has_value();
}

// Reads a registry CSV file ("Registry,Assignment,Organization Name,...";
// oui.csv, mam.csv, oui36.csv or iab.csv) from the first aLength bytes of
// the input buffer, dated aDate (YYYY-MM-DD). Changes nothing in use: gives
// { bytes: the table's byte form, to keep and to hand to addOpenedRegistry,
// blocks, skipped: rows that are no registry entry, registries: the names
// of the registries it has rows of }, or null when no row is a registry entry.
val readRegistryCsv(std::size_t aLength, const std::string &aDate) {
  mac::VendorTable table;
  const mac::VendorCsvTally tally = table.AddCsv(inputText(aLength));
  if (tally.taken == 0)
    return val::null();
  table.setDate(aDate);
  const std::string bytes = table.bytes();
  val result = val::object();
  result.set("bytes", val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char *>(
                                                                           bytes.data())))
                          .call<val>("slice"));
  result.set("blocks", table.size());
  result.set("skipped", tally.skipped);
  val registries = val::array();
  const std::array<bool, 4> holds = registriesInCsv(inputText(aLength));
  for (std::size_t r = 0; r < holds.size(); ++r)
    if (holds[r])
      registries.call<void>("push", std::string(registryNames[r]));
  result.set("registries", registries);
  return result;
}

// Adds a table that readRegistryCsv gave (its byte form in the first
// aLength bytes of the input buffer) under the file's name aName, holding
// the registries named in aRegistries ("MA-L,MA-S"). Replaces an opened
// table of that name. False when the bytes are no table.
bool addOpenedRegistry(std::size_t aLength, const std::string &aName, const std::string &aRegistries) {
  std::optional<mac::VendorTable> table = mac::VendorTable::FromBytes(inputText(aLength));
  if (!table || aName.empty())
    return false;
  std::erase_if(vendorSources, [&](const VendorSource &s) { return s.name == aName; });
  VendorSource opened{aName, std::move(*table), {}, {}};
  for (std::size_t r = 0; r < registryNames.size(); ++r)
    opened.holds[r] = aRegistries.find(registryNames[r]) != std::string::npos;
  vendorSources.push_back(std::move(opened));
  chooseServingSources();
  return true;
}

// Drops every opened table: the page's own serves all registries again.
void clearOpenedRegistries() {
  std::erase_if(vendorSources, [](const VendorSource &s) { return !s.name.empty(); });
  chooseServingSources();
}

// What each source is, for the page to show which data it uses:
// [{ name ("" for the page's own), date, blocks, serves: ["MA-L", ...] }].
val vendorSourceList() {
  val list = val::array();
  for (const VendorSource &source : vendorSources) {
    val entry = val::object();
    entry.set("name", source.name);
    entry.set("date", source.table.date());
    entry.set("blocks", source.table.size());
    val serves = val::array();
    for (std::size_t r = 0; r < registryNames.size(); ++r)
      if (source.serves[r])
        serves.call<void>("push", std::string(registryNames[r]));
    entry.set("serves", serves);
    list.call<void>("push", entry);
  }
  return list;
}

// The date of the MA-L data in use (the registry that nearly every vendor
// comes from), "" when there is none.
std::string vendorDate() {
  for (const VendorSource &source : vendorSources)
    if (source.serves[0])
      return source.table.date();
  return {};
}

std::size_t vendorBlocks() {
  std::size_t blocks = 0;
  for (const VendorSource &source : vendorSources)
    blocks += source.table.size();
  return blocks;
}

// ---- One address in words

// "unicast, universally administered" and the reserved use, if any.
std::string kindText(const mac::MacAddress &aAddress) {
  std::string kind(mac::CastName(aAddress));
  kind += ", ";
  kind += mac::AdministrationName(aAddress);
  if (const std::optional<mac::WellKnownAddress> known = mac::FindWellKnownAddress(aAddress)) {
    kind += "; ";
    kind += known->description;
  }
  return kind;
}

// "MA-L 001B21/24": the block's registry, assignment and length.
std::string blockText(const mac::VendorTableBlock &aBlock) {
  return std::string(aBlock.registry) + ' ' + aBlock.assignment() + '/' + std::to_string(aBlock.prefixBits);
}

// Appends the vendor as one line: organisation, registry, block and its
// length; nothing when it has none.
void appendVendor(std::string &aOut, const mac::MacAddress &aAddress) {
  const std::optional<mac::VendorTableBlock> block = lookupVendor(aAddress);
  if (!block)
    return;
  aOut += block->organisation;
  aOut += " (";
  aOut += blockText(*block);
  aOut += ')';
}

// An address's vendor and kind as separate fields: { organisation, block
// ("MA-L 001B21/24"), noVendor (why no block can hold it), kind }; the
// first two empty when no block holds it.
val addressFacts(const mac::MacAddress &aAddress) {
  val result = val::object();
  const std::optional<mac::VendorTableBlock> block = lookupVendor(aAddress);
  result.set("organisation", block ? std::string(block->organisation) : std::string());
  result.set("block", block ? blockText(*block) : std::string());
  const std::optional<std::string_view> reason = mac::NoVendorReason(aAddress);
  result.set("noVendor", reason ? std::string(*reason) : std::string());
  result.set("kind", kindText(aAddress));
  return result;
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
  result.set("kind", kindText(*address));
  return result;
}

// What the window's reading makes of aText, in the words of the window's
// tooltip (MacReadingHint.h): for an address, addressFacts plus use (its
// reserved use, "" when none); for no address, { reason (empty for the
// empty text), lenient: what macfmt reads there in lower case with dashes,
// or "" }.
val explain(const std::u16string &aText) {
  const mac::WindowReadingHint hint = mac::ExplainWindowReading(aText);
  if (hint.address) {
    val result = addressFacts(*hint.address);
    result.set("address", true);
    result.set("kind", hint.kind);
    result.set("use", hint.use);
    return result;
  }
  val result = val::object();
  result.set("address", false);
  result.set("reason", hint.reason);
  result.set("lenient", hint.lenient ? mac::WriteWindowNotation(*hint.lenient, mac::mnDashLower) : std::string());
  return result;
}

// addressFacts for an address given as its number.
val describeValue(double aValue) { return addressFacts(addressOf(aValue)); }

// The address given as its number in the format numbered aFormat (MacFormat).
std::string formatValue(double aValue, int aFormat) {
  return mac::FormatMac(addressOf(aValue), static_cast<mac::MacFormat>(aFormat));
}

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

// The names of the formats, in MacFormat order, for the page's choice.
val formatNames() {
  val names = val::array();
  for (mac::MacFormat format : mac::AllMacFormats)
    names.call<void>("push", std::string(mac::MacFormatName(format)));
  return names;
}

// ---- A text in pieces

// Cuts a text handed in piece by piece where the finder may stop and go on
// without losing or gaining an address (FindLastAddressBreak); what follows
// the cut waits for the next piece. A run without such a place grows up to
// maxRun bytes; past that it is cut at any byte outside a run, and when it
// has none it is passed on as plain text up to its end, not searched (as
// macfmt does), so that memory stays bounded whatever the text.
class TextPieces {
public:
  static constexpr std::size_t maxRun = std::size_t{1} << 20;

  // Hands aPiece, after what waited, to aSearch (text to search) and aPlain
  // (text passed on unsearched), both taking a string_view; aLast: no piece follows.
  template <typename Search, typename Plain>
  void feed(std::string_view aPiece, bool aLast, Search &&aSearch, Plain &&aPlain) {
    if (FSkipping) {
      const std::size_t end = mac::FindFirstAddressBreak(aPiece);
      aPlain(aPiece.substr(0, std::min(end, aPiece.size())));
      if (end == std::string_view::npos)
        return;
      FSkipping = false;
      aPiece.remove_prefix(end);
    }
    std::string_view text = aPiece;
    if (!FWaiting.empty()) {
      FWaiting += aPiece;
      text = FWaiting;
    }
    std::size_t cut = text.size();
    if (!aLast) {
      cut = mac::FindLastAddressBreak(text);
      if (cut == std::string_view::npos || cut == 0) {
        cut = 0;
        if (text.size() > maxRun) {
          cut = lastBreakOutsideMacField(text);
          if (cut == std::string_view::npos || cut == 0) {
            aPlain(text);
            FWaiting.clear();
            FSkipping = true;
            return;
          }
        }
      }
    }
    aSearch(text.substr(0, cut));
    std::string rest(text.substr(cut));
    FWaiting = std::move(rest);
  }

private:
  static std::size_t lastBreakOutsideMacField(std::string_view aText) {
    for (std::size_t i = aText.size(); i > 1; --i)
      if (mac::IsAddressBreak(aText[i - 1]) && !(aText[i - 1] == '=' && aText.substr(0, i - 1).ends_with("MAC")))
        return i - 1;
    return std::string_view::npos;
  }

  std::string FWaiting;
  bool FSkipping = false;
};

// The distinct addresses of a text handed in piece by piece (each piece the
// first bytes of the input buffer), with how often each stands there, in
// the order of their first appearance. Memory grows with the distinct
// addresses, not with the text.
class AddressTally {
public:
  AddressTally() : FKeys(1024, freeSlot), FSlots(FKeys.size()) {}

  // Takes the next aLength bytes of the input buffer; aLast: the text ends with them.
  void feed(std::size_t aLength, bool aLast) { feedText(inputText(aLength), aLast); }
  void feedText(std::string_view aText, bool aLast) {
    FPieces.feed(aText, aLast, [this](std::string_view aSearched) { search(aSearched); }, [](std::string_view) {});
  }

  double found() const { return static_cast<double>(FFound); }
  std::size_t distinct() const { return FValues.size(); }
  const std::vector<double> &values() const { return FValues; }
  const std::vector<double> &counts() const { return FCounts; }

  // The listing's columns: { values: Float64Array of the addresses as
  // numbers, counts: Float64Array, vendors: Uint32Array of indexes into
  // vendorNames, kinds: Uint32Array of indexes into kindNames, vendorNames,
  // kindNames }. A vendor name is the organisation, or why there is none
  // ("none (locally administered)", "not in the registry").
  val columns() const {
    std::vector<std::uint32_t> vendors(FValues.size()), kinds(FValues.size());
    std::unordered_map<std::string, std::uint32_t> vendorIds, kindIds;
    val vendorNames = val::array(), kindNames = val::array();
    const auto idOf = [](std::unordered_map<std::string, std::uint32_t> &aIds, val &aNames, std::string aName) {
      const auto [at, added] = aIds.emplace(aName, static_cast<std::uint32_t>(aIds.size()));
      if (added)
        aNames.call<void>("push", aName);
      return at->second;
    };
    for (std::size_t i = 0; i < FValues.size(); ++i) {
      const mac::MacAddress address = addressOf(FValues[i]);
      std::string vendor;
      if (const std::optional<mac::VendorTableBlock> block = lookupVendor(address))
        vendor = block->organisation;
      else if (const std::optional<std::string_view> reason = mac::NoVendorReason(address))
        vendor = std::string(*reason);
      else
        vendor = "not in the registry";
      vendors[i] = idOf(vendorIds, vendorNames, std::move(vendor));
      kinds[i] = idOf(kindIds, kindNames, kindText(address));
    }
    val result = val::object();
    result.set("values", copiedArray(FValues));
    result.set("counts", copiedArray(FCounts));
    result.set("vendors", copiedArray(vendors));
    result.set("kinds", copiedArray(kinds));
    result.set("vendorNames", vendorNames);
    result.set("kindNames", kindNames);
    return result;
  }

private:
  // Open addressing over the 48-bit values (a value of all ones marks a free
  // slot: no 48-bit value is that), grown at half full; several times
  // quicker than std::unordered_map here, which allocates a node each.
  static constexpr std::uint64_t freeSlot = ~std::uint64_t{0};

  std::size_t place(std::uint64_t aKey) const {
    std::size_t at = static_cast<std::size_t>((aKey * 0x9E3779B97F4A7C15ull) >> 20) & (FKeys.size() - 1);
    while (FKeys[at] != freeSlot && FKeys[at] != aKey)
      at = (at + 1) & (FKeys.size() - 1);
    return at;
  }

  void search(std::string_view aText) {
    mac::MacAddressFinder finder(aText);
    while (const std::optional<mac::MacMatch> match = finder.Next()) {
      ++FFound;
      const std::uint64_t key = addressValue(match->address);
      std::size_t at = place(key);
      if (FKeys[at] == freeSlot) {
        if (2 * (FValues.size() + 1) > FKeys.size()) {
          FKeys.assign(FKeys.size() * 2, freeSlot);
          FSlots.resize(FKeys.size());
          for (std::size_t i = 0; i < FValues.size(); ++i) {
            const auto value = static_cast<std::uint64_t>(FValues[i]);
            const std::size_t to = place(value);
            FKeys[to] = value;
            FSlots[to] = static_cast<std::uint32_t>(i);
          }
          at = place(key);
        }
        FKeys[at] = key;
        FSlots[at] = static_cast<std::uint32_t>(FValues.size());
        FValues.push_back(static_cast<double>(key));
        FCounts.push_back(0);
      }
      ++FCounts[FSlots[at]];
    }
  }

  TextPieces FPieces;
  std::size_t FFound = 0;
  std::vector<double> FValues;
  std::vector<double> FCounts;
  std::vector<std::uint64_t> FKeys;
  std::vector<std::uint32_t> FSlots;
};

// Every address in the first aLength bytes of the input buffer, once each in
// the order it first appears, as lines of tab-separated fields: the address
// in the format numbered aFormat (MacFormat), how often it appears, its
// vendor, its kind. The first line holds the number of addresses found.
std::string findAddresses(std::size_t aLength, int aFormat) {
  AddressTally tally;
  tally.feedText(inputText(aLength), true);
  const auto format = static_cast<mac::MacFormat>(aFormat);
  std::string lines = std::to_string(static_cast<std::size_t>(tally.found())) + "\n";
  char notation[mac::MacFormatMaxLength];
  lines.reserve(lines.size() + tally.distinct() * 80);
  for (std::size_t i = 0; i < tally.distinct(); ++i) {
    const mac::MacAddress address = addressOf(tally.values()[i]);
    lines.append(notation, mac::WriteMacFormat(address, format, notation));
    lines += '\t';
    lines += std::to_string(static_cast<std::size_t>(tally.counts()[i]));
    lines += '\t';
    appendVendor(lines, address);
    lines += '\t';
    lines += kindText(address);
    lines += '\n';
  }
  return lines;
}

// ---- Pseudonyms

// Uses the key that a key file's text holds; false when it holds none.
bool useKeyFile(const std::string &aText) {
  std::optional<mac::PseudonymKey> read = mac::ReadPseudonymKey(aText);
  if (read)
    pseudonymKey = read;
  return read.has_value();
}

std::string keyFileText() { return pseudonymKey ? mac::WritePseudonymKey(*pseudonymKey) : std::string(); }

val outputView() {
  return val(emscripten::typed_memory_view(output.size(), reinterpret_cast<unsigned char *>(output.data())));
}

// The first aLength bytes of the input buffer with every address replaced by
// its pseudonym under the key in use, as a view that holds until the next call.
val pseudonymise(std::size_t aLength, bool aKeepVendor) {
  if (!pseudonymKey)
    return val::null();
  output = mac::PseudonymiseText(inputText(aLength), *pseudonymKey, aKeepVendor);
  return outputView();
}

// A text handed in piece by piece (each piece the first bytes of the input
// buffer) with every address replaced by its pseudonym under the key in use
// when the stream was made, the rest byte for byte: what macfmt
// --pseudonymise writes.
class PseudonymStream {
public:
  explicit PseudonymStream(bool aKeepVendor)
      : FPseudonymiser(pseudonymKey.value_or(mac::PseudonymKey{}), aKeepVendor) {}

  // Takes the next aLength bytes (aLast: the text ends with them) and gives
  // the text that is ready, as a view that holds until the next call.
  val feed(std::size_t aLength, bool aLast) {
    output.clear();
    FPieces.feed(inputText(aLength), aLast,
                 [this](std::string_view aText) { FReplaced += FPseudonymiser.Rewrite(aText, output); },
                 [](std::string_view aText) { output += aText; });
    return outputView();
  }
  double replaced() const { return static_cast<double>(FReplaced); }

private:
  mac::Pseudonymiser FPseudonymiser;
  TextPieces FPieces;
  std::size_t FReplaced = 0;
};

} // namespace

EMSCRIPTEN_BINDINGS(macformatter) {
  emscripten::function("inputBuffer", &inputBuffer);
  emscripten::function("windowNotations", &windowNotations);
  emscripten::function("describe", &describe);
  emscripten::function("explain", &explain);
  emscripten::function("describeValue", &describeValue);
  emscripten::function("formatValue", &formatValue);
  emscripten::function("formatNames", &formatNames);
  emscripten::function("loadVendors", &loadVendors);
  emscripten::function("readRegistryCsv", &readRegistryCsv);
  emscripten::function("addOpenedRegistry", &addOpenedRegistry);
  emscripten::function("clearOpenedRegistries", &clearOpenedRegistries);
  emscripten::function("vendorSources", &vendorSourceList);
  emscripten::function("vendorDate", &vendorDate);
  emscripten::function("vendorBlocks", &vendorBlocks);
  emscripten::function("findAddresses", &findAddresses);
  emscripten::function("useKeyFile", &useKeyFile);
  emscripten::function("keyFileText", &keyFileText);
  emscripten::function("pseudonymise", &pseudonymise);
  emscripten::class_<AddressTally>("AddressTally")
      .constructor<>()
      .function("feed", &AddressTally::feed)
      .function("found", &AddressTally::found)
      .function("distinct", &AddressTally::distinct)
      .function("columns", &AddressTally::columns);
  emscripten::class_<PseudonymStream>("PseudonymStream")
      .constructor<bool>()
      .function("feed", &PseudonymStream::feed)
      .function("replaced", &PseudonymStream::replaced);
}
