// The record of one address that macfmt writes for a line, an argument or
// an address found by -x -o: its notations and, with --info, what it is.
// Text, CSV and JSON records carry the same facts; CSV and JSON under the
// same field names.
#pragma once

#include "MacAddress.h"
#include "MacKinds.h"
#include "MacWriting.h"
#include "Records.h"
#include "VendorNote.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace macfmt {

// What one input or match is: a MAC address or an EUI-64.
using Identifier = std::variant<mac::MacAddress, mac::Eui64Address>;

// Where an input stands: its source ("" for an argument), line and column
// (a column counts characters).
struct Place {
  std::string_view source;
  std::size_t line;
  std::size_t column;
};

// What --info says of an identifier.
struct Description {
  std::string_view kind;                      // "EUI-48" or "EUI-64"
  std::optional<mac::MacAddress> derivedFrom; // an EUI-64's MAC address, when it carries ff:fe
  std::string_view cast;                      // unicast, multicast or broadcast
  std::string_view administration;
  std::optional<mac::WellKnownAddress> wellKnown;
  std::optional<std::string_view> noVendorReason;
  std::optional<VendorNote> vendor;
};
// The registry's rules (the group bit, locally administered addresses) are
// the look-up's own; aLookup may be unset.
Description Describe(const Identifier &aId, const VendorLookup &aLookup);

// What an address record holds.
struct RecordContents {
  mac::MacFormat format = mac::MacFormat::Colon;
  bool allFormats = false; // every notation, not only format
  bool info = false;       // the description
};

// Writes address records through a RecordWriter: text as a notation alone
// on its line or a block of "name  value" lines; CSV and JSON with the
// input's place first.
class AddressRecordWriter {
public:
  AddressRecordWriter(RecordFormat aFormat, RecordContents aContents, VendorLookup aLookup, OutputBuffer &aOut);
  void Write(const Identifier &aId, std::string_view aInput, const Place &aPlace);

private:
  void WriteText(const Identifier &aId);
  void WriteData(const Identifier &aId, std::string_view aInput, const Place &aPlace);

  RecordFormat FFormat;
  RecordContents FContents;
  // The notations a record holds, with their field names (worked out once).
  std::vector<mac::MacFormat> FFormats;
  std::vector<std::string> FNames;
  VendorLookup FLookup;
  std::unique_ptr<RecordWriter> FWriter;
};

// The notation of an identifier, written to aOut (at most
// mac::MacFormatMaxLength bytes); returns how many.
std::size_t WriteIdentifier(const Identifier &aId, mac::MacFormat aFormat, char *aOut);

} // namespace macfmt
