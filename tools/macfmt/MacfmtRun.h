// The work of the macfmt command, apart from its arguments: reading sources
// line by line or block by block, converting or extracting addresses and
// writing them as text, CSV or JSON. Memory stays bounded whatever the input
// holds (long lines, binary data, NUL bytes, invalid UTF-8).
#pragma once

#include "ByteStreams.h"
#include "MacAddress.h"
#include "MacWriting.h"

#include "MacKinds.h"
#include "MacPseudonym.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The vendor of an address as the output shows it.
struct VendorNote {
  std::string organisation;
  std::string registry;   // MA-L, MA-M, MA-S or IAB
  std::string assignment; // the block's prefix as the registry writes it, e.g. 000C29
  int prefixBits = 0;
};

// What one input or match is: a MAC address or an EUI-64.
using Identifier = std::variant<mac::MacAddress, mac::Eui64Address>;

struct MacfmtSettings {
  enum class Mode {
    Convert, // one address per argument or line
    Reverse, // one IPv6 address, interface identifier or EUI-64 per argument or line
    Extract, // every address inside free text (with fromIpv6: every IPv6 address formed from one)
  };
  enum class Output { Text, Csv, Json };

  Mode mode = Mode::Convert;
  Output output = Output::Text;
  mac::MacFormat format = mac::MacFormat::Colon;
  bool allFormats = false;   // -a: every notation
  bool info = false;         // --info: kind, well-known use, vendor
  bool onlyMatching = false; // -x -o: the addresses alone, one a line
  bool fromIpv6 = false;     // -x --reverse: the MAC addresses of IPv6 addresses in the text
  bool annotate = false;     // -x --annotate: each address followed by its vendor and kind
  bool keepAddressText = false; // -x rewriting: each address copied as it was written
  // Finds the vendor for --info; unset means no vendor is shown.
  std::function<std::optional<VendorNote>(const mac::MacAddress &)> vendorLookup;
  // --pseudonymise: with -x each address found becomes its pseudonym.
  std::shared_ptr<mac::Pseudonymiser> pseudonymiser;
  std::size_t blockSize = 1 << 20; // bytes read at a time
};

class Annotator;

class MacfmtRunner {
public:
  MacfmtRunner(MacfmtSettings aSettings, OutputBuffer &aOut, OutputBuffer &aErrors);
  ~MacfmtRunner();

  // Reads a whole source; aName names it in messages and records. The
  // source is UTF-8, or UTF-16 with a byte order mark (see TextDecoder);
  // text copied through by -x goes out in the encoding it came in. False
  // when reading failed (the message is written).
  bool RunSource(ByteSource &aSource, std::string_view aName);
  // One command-line argument, the aIndex-th (counted from 1).
  void RunArgument(std::string_view aText, std::size_t aIndex);

  // Every line or argument was an address (Convert, Reverse); with -x the
  // text was copied through, or (-o) at least one address was found.
  bool Succeeded() const;
  // A source held a stretch that cannot be searched whole, and the run
  // stopped before writing it (see MaxRunLength).
  bool Stopped() const { return FStopped; }
  // Where the next source's first byte stands in the file that it is a piece
  // of (0 unless set): the byte offsets in messages count from the file's start.
  void SetFirstByte(std::uint64_t aOffset) { FFirstByte = aOffset; }

private:
  struct Place {
    std::string_view source;
    std::size_t line;
    std::size_t column;
  };
  // RunSource on the decoded text; aStarted is called after the first read,
  // when the encoding is known and before any output.
  bool RunDecoded(ByteSource &aSource, std::string_view aName, const std::function<void()> &aStarted);
  void HandleLine(std::string_view aLine, const Place &aPlace);
  void HandleOverlongLine(std::size_t aLength, const Place &aPlace);
  void ExtractRegion(std::string_view aRegion, std::string_view aSource);
  // What --info says of an identifier.
  struct Description {
    std::string_view kind;                    // "EUI-48" or "EUI-64"
    std::optional<mac::MacAddress> derivedFrom; // an EUI-64's MAC address, when it carries ff:fe
    std::string_view cast;
    std::string_view administration;
    bool locallyAdministered;
    std::optional<mac::WellKnownAddress> wellKnown;
    std::optional<std::string_view> noVendorReason;
    std::optional<VendorNote> vendor;
  };
  Description Describe(const Identifier &aId) const;
  void WriteRecord(const Identifier &aId, std::string_view aInput, const Place &aPlace);
  void WriteTextRecord(const Identifier &aId);
  void WriteCsvRecord(const Identifier &aId, std::string_view aInput, const Place &aPlace);
  void WriteJsonRecord(const Identifier &aId, std::string_view aInput, const Place &aPlace);
  // Reports an input that is no address: aWhat is the quoted input or a
  // description of it.
  void Refuse(const Place &aPlace, std::string_view aReason, std::string_view aWhat);
  // Records carry their source, line and column (CSV, JSON).
  bool NeedsPlaces() const;
  // -x alone: addresses are rewritten inside the text that is copied.
  bool Rewrites() const;
  std::optional<VendorNote> Vendor(const mac::MacAddress &aAddress) const;

  MacfmtSettings FSettings;
  OutputBuffer &FPlainOut; // the output as given
  OutputBuffer *FOut;      // where records and text go: FPlainOut, or through a UTF-16 encoder
  OutputBuffer &FErrors;
  std::size_t FRecords = 0; // records written (the CSV header goes before the first)
  std::size_t FRefused = 0;
  std::size_t FFound = 0;
  bool FStopped = false;
  std::uint64_t FFirstByte = 0;
  // Extraction's place in the current source: the line of the byte at
  // FCounted (an offset from the source's start), the characters of that
  // line before it, and the continuation bytes still due from a UTF-8
  // sequence cut at FCounted.
  std::size_t FLine = 1;
  std::size_t FLineChars = 0;
  std::size_t FContinuations = 0;
  std::size_t FCounted = 0;
  std::size_t FRegionBase = 0;
  std::string FScratch; // a region's rewritten text
  // What was read after the region being extracted (-x --annotate tells
  // from it whether an address at the region's end is annotated).
  std::string_view FFollowing;
  // Whether aAfter, the rest of a region, and then FFollowing begin with aText.
  bool FollowedBy(std::string_view aAfter, std::string_view aText) const;
  std::unique_ptr<Annotator> FAnnotator;
};

// In a line longer than a block, -x --annotate ends the block at least this
// many bytes before the end of what was read, so that the annotation after
// an address in it is seen whole.
inline constexpr std::size_t AnnotationLookahead = 1024;

// The longest run without a break (a blank, a line break, any byte that no
// address holds) that -x reads whole: a longer one is read on past a block
// until it ends, up to this length. A longer run stops the modes that copy
// the text through before it is written (it is never copied unsearched);
// -o passes over it with a warning.
inline constexpr std::size_t MaxRunLength = std::size_t{1} << 20;

// The longest line that the line-by-line modes hold; a longer one is
// reported with its length and skipped in bounded memory.
inline constexpr std::size_t MaxLineLength = 4096;

// aText for a message: printable ASCII and valid UTF-8 as they are, other
// bytes as \xNN, cut after aLimit bytes with "..." added.
std::string QuoteForMessage(std::string_view aText, std::size_t aLimit = 64);
// The characters in aText, as columns count them: each UTF-8 sequence is
// one, and so is each byte that is part of none. aContinuations carries a
// sequence cut at the end of aText into the next piece (0 at a line's start).
std::size_t CountCharacters(std::string_view aText, std::size_t &aContinuations);
// Whether aText is valid UTF-8.
bool IsValidUtf8(std::string_view aText);
// The JSON text of a string, by the support library's JSON steps.
std::string JsonText(std::string_view aText);
std::string JsonNumber(std::size_t aValue);
// A text field of a CSV record as RFC 4180 quotes it: between quotation
// marks, with each inner one doubled, when it holds a comma, a semicolon, a
// quotation mark, a tab or a line break. A field that a spreadsheet would run
// as a formula ("=", "+", "-", "@", a tab or a carriage return first) gets a
// "'" before it, inside the quotation marks, so that it is read as text.
// Numbers are not written through it.
void AppendCsvField(OutputBuffer &aOut, std::string_view aField);
// The name of a notation's field in CSV and JSON (letters, digits and "_").
std::string FieldName(mac::MacFormat aFormat);
