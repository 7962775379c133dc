// The work of the macfmt command, apart from its arguments: each source
// read (SourceReader) line by line or block by block, its lines converted
// to records (AddressRecord) or its text searched (Extraction), in the
// encoding it came in. Memory stays bounded whatever the input holds (long
// lines, binary data, NUL bytes, invalid UTF-8).
#pragma once

#include "AddressRecord.h"
#include "ByteStreams.h"
#include "Extraction.h"
#include "MacPseudonym.h"
#include "MacPseudonymStream.h"
#include "Records.h"
#include "SourceReader.h"
#include "VendorNote.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace macfmt {

struct MacfmtSettings {
  enum class Mode {
    Convert, // one address per argument or line
    Reverse, // one IPv6 address, interface identifier or EUI-64 per argument or line
    Extract, // every address inside free text (with fromIpv6: every IPv6 address formed from one)
  };
  using Output = RecordFormat;

  Mode mode = Mode::Convert;
  Output output = Output::Text;
  mac::MacFormat format = mac::MacFormat::Colon;
  bool allFormats = false;   // -a: every notation
  bool info = false;         // --info: kind, well-known use, vendor
  bool onlyMatching = false; // -x -o: the addresses alone, one a line
  bool fromIpv6 = false;     // -x --reverse: the MAC addresses of IPv6 addresses in the text
  bool annotate = false;     // -x --annotate: each address followed by its vendor and kind
  bool keepAddressText = false; // -x rewriting: each address copied as it was written
  // Finds the vendor for --info and --annotate; unset means no vendor is shown.
  VendorLookup vendorLookup;
  // --pseudonymise: every notation of every address recognised becomes its
  // pseudonym (mac::PseudonymStream).
  struct Pseudonyms {
    mac::PseudonymKey key;
    bool keepVendor = false;
  };
  std::optional<Pseudonyms> pseudonyms;
  // The addresses already known when set (a driver that collected them over
  // a whole file); else the runner keeps its own, and on a source that can
  // be read again collects them in a first pass.
  std::shared_ptr<mac::KnownAddresses> knownAddresses;
  std::size_t blockSize = 1 << 20; // bytes read at a time
};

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
  bool Extracting() const { return FSettings.mode == MacfmtSettings::Mode::Extract; }
  // Where records and text go: the output as given, or a UTF-16 encoder
  // in front of it.
  OutputBuffer &Out() { return *FOut; }
  ReadResult ReadSource(ByteSource &aSource, std::string_view aName, const std::function<void()> &aStarted,
                        std::string &aError);
  // --pseudonymise: the first pass over a source that can be read again,
  // and the pass that writes.
  bool CollectAddresses(ByteSource &aSource, std::string_view aName);
  ReadResult ReadPseudonymised(ByteSource &aSource, std::string_view aName, const std::function<void()> &aStarted,
                               std::string &aError);
  // The known addresses filled their table: said, and the run stops.
  void KnownAddressesFull(std::string_view aName);
  void HandleLine(std::string_view aLine, const Place &aPlace);
  // Reports an input that is no address: aWhat is the quoted input or a
  // description of it.
  void Refuse(const Place &aPlace, std::string_view aReason, std::string_view aWhat);
  void FlushAll();

  MacfmtSettings FSettings;
  OutputBuffer &FPlainOut;
  OutputBuffer *FOut;
  OutputBuffer &FErrors;
  // Created on the first use, on the output of that moment.
  std::unique_ptr<AddressRecordWriter> FRecords;
  std::unique_ptr<Extractor> FExtractor;
  std::shared_ptr<mac::KnownAddresses> FKnown; // --pseudonymise
  std::size_t FRefused = 0;
  bool FStopped = false;
  std::uint64_t FFirstByte = 0;
};

} // namespace macfmt
