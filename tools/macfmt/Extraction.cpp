// The work of -x on one region of text.
#include "Extraction.h"

#include "Annotation.h"
#include "MacExtract.h"
#include "TextForms.h"

#include <cctype>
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

namespace {

// Whether the address at aOffset opens a firewall log's MAC= field.
bool opensMacField(std::string_view aRegion, std::size_t aOffset) {
  return aOffset >= 4 && aRegion.substr(aOffset - 4, 4) == "MAC=";
}

// The end of the MAC= field that begins at aStart: its two-digit groups and
// colons, up to the EtherType.
std::size_t macFieldEnd(std::string_view aRegion, std::size_t aStart) {
  std::size_t end = aStart;
  while (end < aRegion.size() && (std::isxdigit(static_cast<unsigned char>(aRegion[end])) || aRegion[end] == ':'))
    ++end;
  return end;
}

} // namespace

void Extractor::RewriteRegion(std::string_view aRegion) {
  // A range a-b written with dashes would be one run of twelve groups, which
  // -x does not read; " - " between the two keeps both readable.
  const bool dashes = !FSettings.keepAddressText &&
                      (FSettings.format == MacFormat::Dash || FSettings.format == MacFormat::DashUpper);
  std::size_t copied = 0;
  std::size_t previousEnd = std::string_view::npos;
  // In a MAC= field the annotations of its addresses go after the whole
  // field, which key=value readers take as one token.
  std::size_t fieldEnd = 0;
  FNotes.clear();
  const auto closeField = [&] {
    FText->Append(aRegion.substr(copied, fieldEnd - copied));
    copied = fieldEnd;
    if (!FollowedBy(aRegion.substr(copied), FNotes)) // not annotated yet
      FText->Append(FNotes);
    fieldEnd = 0;
    FNotes.clear();
  };
  MacAddressFinder finder(aRegion, FSettings.fromIpv6 ? FindMode::SlaacAddresses : FindMode::MacAddresses);
  while (const auto match = finder.Next()) {
    ++FFound;
    if (fieldEnd > 0 && match->offset >= fieldEnd)
      closeField();
    if (dashes && previousEnd != std::string_view::npos && previousEnd + 1 == match->offset &&
        aRegion[previousEnd] == '-')
      FText->Append(" - ");
    else
      FText->Append(aRegion.substr(copied, match->offset - copied));
    if (FSettings.keepAddressText)
      FText->Append(aRegion.substr(match->offset, match->length));
    else
      FText->Commit(WriteMacFormat(match->address, FSettings.format, FText->Reserve(MacFormatMaxLength)));
    copied = previousEnd = match->offset + match->length;
    if (!FAnnotator)
      continue;
    const std::string_view annotation = FAnnotator->Annotation(match->address);
    if (fieldEnd == 0 && opensMacField(aRegion, match->offset))
      fieldEnd = macFieldEnd(aRegion, match->offset);
    if (fieldEnd > 0)
      FNotes += annotation;
    else if (!FollowedBy(aRegion.substr(copied), annotation)) // not annotated yet
      FText->Append(annotation);
  }
  if (fieldEnd > 0)
    closeField();
  FText->Append(aRegion.substr(copied));
}

void Extractor::Region(std::string_view aRegion, std::size_t aOffset, std::string_view aFollowing) {
  FRegionBase = aOffset;
  FFollowing = aFollowing;
  if (FRecords && FCounted < FRegionBase) {
    // Bytes passed over as part of a long run: letters, digits and
    // separators, one character each, with no line break among them.
    FLineChars += FRegionBase - FCounted;
    FCounted = FRegionBase;
  }
  if (CopiesText()) {
    RewriteRegion(aRegion);
    return;
  }
  MacAddressFinder finder(aRegion, FSettings.fromIpv6 ? FindMode::SlaacAddresses : FindMode::MacAddresses);
  while (const auto match = finder.Next()) {
    ++FFound;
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
  if (FRecords)
    CountUpTo(aRegion, aRegion.size());
}

} // namespace macfmt
