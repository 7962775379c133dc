// The work of -x on one region of text.
#include "Extraction.h"

#include "Annotation.h"
#include "MacExtract.h"
#include "TextForms.h"

#include <cstring>

using namespace mac;

namespace macfmt {

Extractor::Extractor(ExtractionSettings aSettings, OutputBuffer &aOut)
    : FSettings(std::move(aSettings)), FOut(aOut), FText(&aOut) {
  if (FSettings.annotate)
    FAnnotator = std::make_unique<Annotator>(FSettings.vendorLookup);
  if (FSettings.records != RecordFormat::Text || FSettings.contents.allFormats || FSettings.contents.info)
    FRecords = std::make_unique<AddressRecordWriter>(FSettings.records, FSettings.contents, FSettings.vendorLookup,
                                                     aOut);
}

Extractor::~Extractor() = default;

void Extractor::Start(std::string_view aSource, std::size_t aLine) {
  FSource = aSource;
  FLine = aLine;
  FLineChars = FCounted = FRegionBase = FContinuations = 0;
  FFollowing = {};
}

bool Extractor::FollowedBy(std::string_view aAfter, std::string_view aText) const {
  if (aAfter.size() >= aText.size())
    return aAfter.starts_with(aText);
  return aText.starts_with(aAfter) && aText.substr(aAfter.size()) == FFollowing.substr(0, aText.size() - aAfter.size());
}

// Counts the line breaks and characters between the last counted byte and
// aUpTo (an offset in aRegion).
void Extractor::CountUpTo(std::string_view aRegion, std::size_t aUpTo) {
  std::size_t pos = FCounted - FRegionBase;
  while (const void *found = std::memchr(aRegion.data() + pos, '\n', aUpTo - pos)) {
    pos = static_cast<std::size_t>(static_cast<const char *>(found) - aRegion.data()) + 1;
    ++FLine;
    FLineChars = FContinuations = 0;
  }
  FLineChars += CountCharacters(aRegion.substr(pos, aUpTo - pos), FContinuations);
  FCounted = FRegionBase + aUpTo;
}

void Extractor::Region(std::string_view aRegion, std::size_t aOffset, std::string_view aFollowing) {
  if (FSettings.pseudonymiser) {
    FScratch.clear();
    FFound += FSettings.pseudonymiser->Rewrite(aRegion, FScratch);
    FText->Append(FScratch);
    return;
  }
  FRegionBase = aOffset;
  FFollowing = aFollowing;
  if (FRecords && FCounted < FRegionBase) {
    // Bytes passed over as part of a long run: letters, digits and
    // separators, one character each, with no line break among them.
    FLineChars += FRegionBase - FCounted;
    FCounted = FRegionBase;
  }
  const bool rewrite = CopiesText();
  std::size_t copied = 0;
  MacAddressFinder finder(aRegion, FSettings.fromIpv6 ? FindMode::SlaacAddresses : FindMode::MacAddresses);
  while (const auto match = finder.Next()) {
    ++FFound;
    if (rewrite) {
      FText->Append(aRegion.substr(copied, match->offset - copied));
      if (FSettings.keepAddressText)
        FText->Append(aRegion.substr(match->offset, match->length));
      else
        FText->Commit(WriteMacFormat(match->address, FSettings.format, FText->Reserve(MacFormatMaxLength)));
      copied = match->offset + match->length;
      if (FAnnotator) {
        const std::string_view annotation = FAnnotator->Annotation(match->address);
        if (!FollowedBy(aRegion.substr(copied), annotation)) // not annotated yet
          FText->Append(annotation);
      }
      continue;
    }
    if (!FRecords) {
      FOut.Commit(WriteMacFormat(match->address, FSettings.format, FOut.Reserve(MacFormatMaxLength)));
      if (FAnnotator)
        FOut.Append(FAnnotator->Annotation(match->address));
      FOut.Append('\n');
      continue;
    }
    CountUpTo(aRegion, match->offset);
    FRecords->Write(Identifier(match->address), aRegion.substr(match->offset, match->length),
                    Place{FSource, FLine, FLineChars + 1});
  }
  if (rewrite)
    FText->Append(aRegion.substr(copied));
  if (FRecords)
    CountUpTo(aRegion, aRegion.size());
}

} // namespace macfmt
