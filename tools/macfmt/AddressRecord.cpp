// The record of one address.
#include "AddressRecord.h"

#include "MacEui64.h"
#include "TextForms.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

using namespace mac;

namespace macfmt {

namespace {

// A notation of an identifier in a buffer of its own, for a field.
struct Notation {
  // Members are initialised in the order they are declared: the buffer is zeroed first, then the
  // initialiser of length writes the notation into it. Swapped, the zeroing would wipe the text.
  std::array<char, MacFormatMaxLength> text{};
  std::size_t length = 0;
  Notation() = default;
  Notation(const Identifier &aId, MacFormat aFormat) : length(WriteIdentifier(aId, aFormat, text.data())) {}
  // Points into this object, so the Notation has to stay in place until the record is written.
  std::string_view view() const { return {text.data(), length}; }
};

// A number in a buffer of its own, for a field.
struct Number {
  // A 64-bit value has at most 20 digits, so 24 characters hold it and to_chars cannot run out of
  // room. The digits end at length, without a terminating null.
  std::array<char, 24> text;
  std::size_t length;
  explicit Number(std::size_t aValue)
      : length(static_cast<std::size_t>(std::to_chars(text.data(), text.data() + text.size(), aValue).ptr -
                                        text.data())) {}
  std::string_view view() const { return {text.data(), length}; }
};

Field text(std::string_view aName, std::string_view aValue) { return {aName, aValue, FieldKind::Text}; }
// Keeps the name of a field without a value, so that a data record can still list it.
Field absent(std::string_view aName) { return {aName, {}, FieldKind::Absent}; }

} // namespace

std::size_t WriteIdentifier(const Identifier &aId, MacFormat aFormat, char *aOut) {
  if (const auto *address = std::get_if<MacAddress>(&aId))
    return WriteMacFormat(*address, aFormat, aOut);
  return WriteEui64Format(std::get<Eui64Address>(aId), aFormat, aOut);
}

Description Describe(const Identifier &aId, const VendorLookup &aLookup) {
  Description description;
  // For an EUI-64 these are the first six of its eight bytes, which lets both kinds share the
  // lookups below.
  MacAddress head{}; // the bytes that carry the I/G and U/L bits and the vendor's block
  if (const auto *address = std::get_if<MacAddress>(&aId)) {
    head = *address;
    description.kind = "EUI-48";
    description.cast = CastName(head);
    description.wellKnown = FindWellKnownAddress(head);
  } else {
    const Eui64Address &eui64 = std::get<Eui64Address>(aId);
    std::copy_n(eui64.begin(), head.size(), head.begin());
    description.kind = "EUI-64";
    description.derivedFrom = MacFromEui64(eui64);
    const bool allOnes = std::all_of(eui64.begin(), eui64.end(), [](std::uint8_t b) { return b == 0xff; });
    // Broadcast is tested first, because eight bytes of ff also have the multicast bit set and
    // would otherwise be called multicast.
    description.cast = allOnes ? "broadcast" : IsMulticast(head) ? "multicast" : "unicast";
  }
  description.administration = AdministrationName(head);
  // A block the registry lists is named whatever the address's bits.
  if (aLookup)
    description.vendor = aLookup(head);
  // Also reached when there is no lookup at all; a vendor that was found leaves the reason unset.
  if (!description.vendor)
    description.noVendorReason = NoVendorReason(head);
  return description;
}

AddressRecordWriter::AddressRecordWriter(RecordFormat aFormat, RecordContents aContents, VendorLookup aLookup,
                                         OutputBuffer &aOut)
    : FFormat(aFormat), FContents(aContents), FLookup(std::move(aLookup)), FWriter(MakeRecordWriter(aFormat, aOut)) {
  if (FContents.allFormats)
    FFormats.assign(AllMacFormats.begin(), AllMacFormats.end());
  else
    FFormats.push_back(FContents.format);
  // FNames runs parallel to FFormats, one name at the same index. The names are built once here
  // and owned by the writer, since the fields of each record only view them.
  for (const MacFormat format : FFormats)
    FNames.push_back(aFormat == RecordFormat::Text ? std::string(MacFormatName(format)) : FieldName(format));
}

void AddressRecordWriter::Write(const Identifier &aId, std::string_view aInput, const Place &aPlace) {
  if (FFormat == RecordFormat::Text)
    WriteText(aId);
  else
    WriteData(aId, aInput, aPlace);
}

void AddressRecordWriter::WriteText(const Identifier &aId) {
  // Fields and notations in fixed arrays: a record of notations allocates nothing.
  std::array<Field, MacFormatCount + 8> fields;
  // Holds the characters that the fields view, so it lives at function scope until the record is
  // written. One slot per format is enough even with allFormats.
  std::array<Notation, MacFormatCount> notations;
  std::size_t count = 0;
  for (std::size_t i = 0; i < FFormats.size(); ++i) {
    notations[i] = Notation(aId, FFormats[i]);
    fields[count++] = text(FNames[i], notations[i].view());
  }
  if (!FContents.info) { // one notation: alone on its line
    FWriter->Write({fields.data(), count});
    return;
  }
  // The information adds at most six fields (kind, cast, administration, well-known, vendor,
  // block), which fit the eight places kept beyond the notations.
  const Description description = Describe(aId, FLookup);
  std::string kind;
  if (std::holds_alternative<MacAddress>(aId))
    kind = "MAC address (EUI-48)";
  else if (description.derivedFrom)
    kind = "EUI-64, derived from the MAC address " + FormatMac(*description.derivedFrom, MacFormat::Colon);
  else
    kind = "EUI-64, not derived from a MAC address (bytes 4 and 5 are not ff:fe)";
  fields[count++] = text("kind", kind);
  fields[count++] = text("cast", description.cast);
  fields[count++] = text("administration", description.administration);
  if (description.wellKnown)
    fields[count++] = text("well-known", description.wellKnown->description);
  // Declared outside the branches because the fields view these strings up to the final Write.
  std::string vendor, block;
  // The order matters: a reason drawn from the address itself goes before the missing registry
  // data, and only then does an empty vendor mean that the registry was asked and had no entry.
  if (description.noVendorReason)
    vendor = *description.noVendorReason;
  else if (!FLookup)
    vendor = "unknown (no registry data)";
  else if (description.vendor) {
    vendor = EscapedForText(description.vendor->organisation);
    // Registry X, assignment Y and a prefix of 24 give "X Y (24 bits)". Without a vendor the
    // string stays empty and the block line is left out.
    block = description.vendor->registry + " " + description.vendor->assignment + " (" +
            std::to_string(description.vendor->prefixBits) + " bits)";
  } else
    vendor = "unknown (not in the registry)";
  fields[count++] = text("vendor", vendor);
  if (!block.empty())
    fields[count++] = text("block", block);
  FWriter->Write({fields.data(), count});
}

void AddressRecordWriter::WriteData(const Identifier &aId, std::string_view aInput, const Place &aPlace) {
  const Number line(aPlace.line), column(aPlace.column);
  std::array<Field, MacFormatCount + 16> fields;
  std::array<Notation, MacFormatCount> notations;
  std::size_t count = 0;
  // An empty source stands for an address given as an argument.
  fields[count++] = text("source", aPlace.source.empty() ? "(argument)" : aPlace.source);
  fields[count++] = {"line", line.view(), FieldKind::Number};
  fields[count++] = {"column", column.view(), FieldKind::Number};
  fields[count++] = text("input", aInput);
  for (std::size_t i = 0; i < FFormats.size(); ++i) {
    notations[i] = Notation(aId, FFormats[i]);
    fields[count++] = text(FNames[i], notations[i].view());
  }
  if (!FContents.info) {
    FWriter->Write({fields.data(), count});
    return;
  }
  const Description description = Describe(aId, FLookup);
  // These two optionals keep the buffers alive until Write; a local inside the if would be gone by
  // then, leaving its field with a dangling view.
  std::optional<Notation> derivedFrom;
  if (description.derivedFrom)
    derivedFrom.emplace(Identifier(*description.derivedFrom), MacFormat::Colon);
  std::optional<Number> prefixBits;
  if (description.vendor)
    prefixBits.emplace(static_cast<std::size_t>(description.vendor->prefixBits));
  fields[count++] = text("kind", description.kind);
  fields[count++] = derivedFrom ? text("derived_from", derivedFrom->view()) : absent("derived_from");
  fields[count++] = text("cast", description.cast);
  fields[count++] = text("administration", description.administration);
  fields[count++] = description.wellKnown ? text("well_known", description.wellKnown->description)
                                         : absent("well_known");
  // Both branches add four fields under the same names and in the same order, so a record with
  // information has the same fields whether or not a vendor was found: with one format 4 + 1 + 5 +
  // 4 = 14. prefixBits was filled under this same condition.
  if (const auto &vendor = description.vendor) {
    fields[count++] = text("organisation", vendor->organisation);
    fields[count++] = text("registry", vendor->registry);
    fields[count++] = text("assignment", vendor->assignment);
    fields[count++] = {"prefix_bits", prefixBits->view(), FieldKind::Number};
  } else
    for (const std::string_view name : {"organisation", "registry", "assignment", "prefix_bits"})
      fields[count++] = absent(name);
  // Only the first count entries are passed on; the rest of the array was never filled.
  FWriter->Write({fields.data(), count});
}

} // namespace macfmt
