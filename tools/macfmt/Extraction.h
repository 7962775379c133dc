// The work of -x on one region of text (a whole text, or a piece of a
// stream that ends where no address is cut): addresses rewritten in the text
// copied through, annotated or replaced by pseudonyms, or written alone or
// as records (-o). A region is a byte range and the work keeps no state
// but the counts and the place, so a driver may hand it regions of its
// own; it allocates nothing for an address of the text modes. (Pseudonyms
// are the work of mac::PseudonymStream, which reads the text its own way.)
#pragma once

#include "AddressRecord.h"
#include "ByteStreams.h"

#include <memory>
#include <string>
#include <string_view>

namespace macfmt {

class Annotator;

struct ExtractionSettings {
  mac::MacFormat format = mac::MacFormat::Colon;
  bool onlyMatching = false;    // -o: the addresses alone (or their records)
  bool fromIpv6 = false;        // --reverse: the MAC addresses of IPv6 addresses formed from one
  bool keepAddressText = false; // each address copied as it was written (--annotate without -f)
  // With -o: records as this says (text records of one notation are the
  // address alone on its line).
  RecordFormat records = RecordFormat::Text;
  RecordContents contents;
  VendorLookup vendorLookup;
  bool annotate = false;
};

class Extractor {
public:
  Extractor(ExtractionSettings aSettings, OutputBuffer &aOut);
  ~Extractor();

  // Starts a source: places count from its line aLine (its first byte).
  void Start(std::string_view aSource, std::size_t aLine = 1);
  // One region, which begins at aOffset of the source; aFollowing is what
  // is known to follow it (an address at its end is not annotated again
  // when its annotation is there).
  void Region(std::string_view aRegion, std::size_t aOffset, std::string_view aFollowing = {});

  // Where the text copied through goes from now on (a UTF-16 encoder for a
  // UTF-16 source); records and -o stay on the output given.
  void SetTextOutput(OutputBuffer &aOut) { FText = &aOut; }

  // The addresses found (or replaced) so far.
  std::size_t Found() const { return FFound; }
  // Whether the text is copied through (-x without -o; records need -o).
  bool CopiesText() const { return !FSettings.onlyMatching && !FRecords; }

private:
  // -x writing text: the region copied with each address rewritten,
  // annotated or replaced.
  void RewriteRegion(std::string_view aRegion);
  bool FollowedBy(std::string_view aAfter, std::string_view aText) const;
  void CountUpTo(std::string_view aRegion, std::size_t aUpTo);

  ExtractionSettings FSettings;
  OutputBuffer &FOut;
  OutputBuffer *FText;
  std::unique_ptr<Annotator> FAnnotator;
  std::unique_ptr<AddressRecordWriter> FRecords; // -o with records
  std::size_t FFound = 0;
  std::string_view FSource;
  // The place in the current source, for records: the line of the byte at
  // FCounted (an offset from the source's start), the characters of that
  // line before it, and the continuation bytes still due from a UTF-8
  // sequence cut at FCounted.
  std::size_t FLine = 1;
  std::size_t FLineChars = 0;
  std::size_t FContinuations = 0;
  std::size_t FCounted = 0;
  std::size_t FRegionBase = 0;
  std::string_view FFollowing;
  std::string FNotes;   // the annotations due after a MAC= field
};

} // namespace macfmt
