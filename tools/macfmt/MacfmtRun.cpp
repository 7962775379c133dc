// The work of the macfmt command.
#include "MacfmtRun.h"

#include "Annotation.h"

#include "MacEui64.h"
#include "MacExtract.h"
#include "MacKinds.h"
#include "MacLenientReading.h"
#include "ResourceHelper.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace mac;

namespace {

// The length of the UTF-8 sequence at aText[aPos], or 0 when none starts
// there (a stray continuation byte, an overlong form, a surrogate, a cut-off
// sequence, a value above U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view aText, std::size_t aPos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(aText[i]); };
  const unsigned char lead = byte(aPos);
  if (lead < 0x80)
    return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF; // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      low = 0xA0;
    else if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F;
  } else
    return 0;
  if (aPos + length > aText.size() || byte(aPos + 1) < low || byte(aPos + 1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((byte(aPos + i) & 0xC0) != 0x80)
      return 0;
  return length;
}


void AppendFormatted(OutputBuffer &aOut, const MacAddress &aAddress, MacFormat aFormat) {
  aOut.Commit(WriteMacFormat(aAddress, aFormat, aOut.Reserve(MacFormatMaxLength)));
}

void AppendFormatted(OutputBuffer &aOut, const Identifier &aId, MacFormat aFormat) {
  char *const out = aOut.Reserve(MacFormatMaxLength);
  if (const auto *address = std::get_if<MacAddress>(&aId))
    aOut.Commit(WriteMacFormat(*address, aFormat, out));
  else
    aOut.Commit(WriteEui64Format(std::get<Eui64Address>(aId), aFormat, out));
}

std::string Formatted(const Identifier &aId, MacFormat aFormat) {
  if (const auto *address = std::get_if<MacAddress>(&aId))
    return FormatMac(*address, aFormat);
  return FormatEui64(std::get<Eui64Address>(aId), aFormat);
}

std::string SourceLabel(std::string_view aSource) { return aSource.empty() ? "(argument)" : std::string(aSource); }

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The last byte of aText outside runs, but not the "=" of "MAC=": where a
// block may still end when FindLastAddressBreak finds no place (every blank
// may stand after a date), or npos.
std::size_t LastBreakOutsideMacField(std::string_view aText) {
  for (std::size_t i = aText.size(); i > 1; --i)
    if (IsAddressBreak(aText[i - 1]) && !(aText[i - 1] == '=' && aText.substr(0, i - 1).ends_with("MAC")))
      return i - 1;
  return std::string_view::npos;
}

} // namespace

std::string JsonText(std::string_view aText) {
  const QString text = QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size()));
  return TResourceHelper::JSON::QuoteText(TResourceHelper::JSON::EscapeText(text)).toStdString();
}

std::string JsonNumber(std::size_t aValue) {
  return TResourceHelper::JSON::ValueToText(rtl::TVariant(static_cast<unsigned long long>(aValue))).toStdString();
}

void AppendCsvField(OutputBuffer &aOut, std::string_view aField) {
  // What OWASP's advice on CSV injection lists as a formula's first
  // character. A semicolon is quoted too: spreadsheets of many locales split
  // at it, and the piece after it would start a cell of its own.
  const bool formula = !aField.empty() && std::string_view("=+-@\t\r").find(aField.front()) != std::string_view::npos;
  if (!formula && aField.find_first_of(",;\"\t\r\n") == std::string_view::npos) {
    aOut.Append(aField);
    return;
  }
  aOut.Append('"');
  if (formula)
    aOut.Append('\'');
  for (const char c : aField) {
    if (c == '"')
      aOut.Append('"');
    aOut.Append(c);
  }
  aOut.Append('"');
}

std::string FieldName(MacFormat aFormat) {
  std::string name(MacFormatName(aFormat));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

std::size_t CountCharacters(std::string_view aText, std::size_t &aContinuations) {
  std::size_t count = 0;
  for (const char c : aText) {
    const auto byte = static_cast<unsigned char>(c);
    if (aContinuations > 0 && (byte & 0xC0) == 0x80) {
      --aContinuations;
      continue;
    }
    ++count;
    aContinuations = byte >= 0xF0 && byte <= 0xF4 ? 3 : byte >= 0xE0 && byte <= 0xEF ? 2 : byte >= 0xC2 && byte <= 0xDF ? 1 : 0;
  }
  return count;
}

bool IsValidUtf8(std::string_view aText) {
  for (std::size_t pos = 0; pos < aText.size();) {
    const std::size_t length = Utf8SequenceLength(aText, pos);
    if (length == 0)
      return false;
    pos += length;
  }
  return true;
}

std::string QuoteForMessage(std::string_view aText, std::size_t aLimit) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string quoted = "\"";
  std::size_t pos = 0;
  while (pos < aText.size() && pos < aLimit) {
    const auto byte = static_cast<unsigned char>(aText[pos]);
    const std::size_t length = Utf8SequenceLength(aText, pos);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(byte);
      ++pos;
    } else if (byte >= 0x20 && byte < 0x7F) {
      quoted += static_cast<char>(byte);
      ++pos;
    } else if (length > 1) {
      quoted.append(aText.substr(pos, length));
      pos += length;
    } else {
      quoted += "\\x";
      quoted += digits[byte >> 4];
      quoted += digits[byte & 0x0f];
      ++pos;
    }
  }
  quoted += '"';
  if (pos < aText.size())
    quoted += "...";
  return quoted;
}

MacfmtRunner::MacfmtRunner(MacfmtSettings aSettings, OutputBuffer &aOut, OutputBuffer &aErrors)
    : FSettings(std::move(aSettings)), FPlainOut(aOut), FOut(&aOut), FErrors(aErrors) {
  FSettings.blockSize = std::max<std::size_t>(FSettings.blockSize, 2 * MaxLineLength);
  if (FSettings.annotate)
    FAnnotator = std::make_unique<Annotator>(FSettings.vendorLookup);
}

MacfmtRunner::~MacfmtRunner() = default;

bool MacfmtRunner::Succeeded() const {
  // A filter that copies the text through did its work when it wrote it,
  // whether or not the text held an address.
  if (FSettings.mode == MacfmtSettings::Mode::Extract)
    return Rewrites() || FFound > 0;
  return FRefused == 0;
}

bool MacfmtRunner::NeedsPlaces() const { return FSettings.output != MacfmtSettings::Output::Text; }

bool MacfmtRunner::Rewrites() const {
  return !FSettings.onlyMatching && FSettings.output == MacfmtSettings::Output::Text && !FSettings.allFormats &&
         !FSettings.info;
}

void MacfmtRunner::RunArgument(std::string_view aText, std::size_t aIndex) {
  const Place place{{}, aIndex, 1};
  if (FSettings.mode != MacfmtSettings::Mode::Extract) {
    HandleLine(aText, place);
    return;
  }
  FLine = aIndex;
  FLineChars = FCounted = FRegionBase = FContinuations = 0;
  FFollowing = {};
  ExtractRegion(aText, {});
  if (Rewrites())
    FOut->Append('\n');
}

bool MacfmtRunner::RunSource(ByteSource &aSource, std::string_view aName) {
  TextDecoder decoder(aSource);
  OutputBuffer *const plainOut = FOut;
  std::unique_ptr<Utf16Sink> utf16Sink;
  std::unique_ptr<OutputBuffer> utf16Out;
  struct Restore {
    MacfmtRunner &runner;
    OutputBuffer *out;
    ~Restore() { runner.FOut = out; }
  } restore{*this, plainOut};
  const bool ok = RunDecoded(decoder, aName, [&] {
    // The text copied through goes out in the encoding it came in, with its
    // byte order mark.
    if (!(FSettings.mode == MacfmtSettings::Mode::Extract && Rewrites()))
      return;
    switch (decoder.Encoding()) {
    case TextEncoding::Utf8:
      break;
    case TextEncoding::Utf8WithMark:
      FOut->Append(ByteOrderMark);
      break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
      utf16Sink = std::make_unique<Utf16Sink>(*plainOut, decoder.Encoding() == TextEncoding::Utf16Be);
      utf16Out = std::make_unique<OutputBuffer>(*utf16Sink);
      FOut = utf16Out.get();
      FOut->Append(ByteOrderMark);
      break;
    }
  });
  if (utf16Out) {
    utf16Out->Flush();
    FOut = plainOut;
  }
  if (!decoder.Leftover().empty()) {
    // Half a UTF-16 unit is no character: said, and copied back as it came.
    if (utf16Out)
      FOut->Append(decoder.Leftover());
    FErrors.Append("macfmt: " + std::string(aName) + ": warning: the UTF-16 text ends in half a character (" +
                   QuoteForMessage(decoder.Leftover()) + "), which was " + (utf16Out ? "copied as it is" : "not read") +
                   "\n");
  }
  FOut->Flush();
  return ok;
}

bool MacfmtRunner::RunDecoded(ByteSource &aSource, std::string_view aName, const std::function<void()> &aStarted) {
  std::vector<char> buffer(FSettings.blockSize);
  char *data = buffer.data();
  std::size_t capacity = buffer.size();
  std::size_t have = 0;
  std::string error;
  const bool extract = FSettings.mode == MacfmtSettings::Mode::Extract;
  const bool rewrite = extract && Rewrites();

  // Line by line: a line longer than MaxLineLength is counted, not kept.
  std::size_t line = 1;
  bool overlong = false;
  std::size_t overlongLength = 0;
  // Block by block: while skipping, the bytes up to the next break belong
  // to a run longer than MaxRunLength, which is not searched.
  bool skipping = false;
  FLine = 1;
  FLineChars = FCounted = FRegionBase = FContinuations = 0;
  std::size_t base = 0; // the source offset of data[0]

  for (bool first = true;; first = false) {
    const std::size_t wanted = capacity - have;
    const long count = aSource.Read(data + have, wanted, error);
    if (count < 0) {
      FErrors.Append("macfmt: " + std::string(aName) + ": " + error + "\n");
      return false;
    }
    if (first)
      aStarted();
    const bool atEnd = count == 0;
    // A short read: the source has nothing more for now (a pipe whose
    // writer pauses), so what is complete goes out.
    const bool paused = static_cast<std::size_t>(count) < wanted;
    have += static_cast<std::size_t>(count);

    if (!extract) {
      std::size_t pos = 0;
      while (const void *found = std::memchr(data + pos, '\n', have - pos)) {
        const std::size_t end = static_cast<std::size_t>(static_cast<const char *>(found) - data);
        const Place place{aName, line++, 1};
        if (overlong)
          HandleOverlongLine(overlongLength + end - pos, place);
        else
          HandleLine(std::string_view(data + pos, end - pos), place);
        overlong = false;
        pos = end + 1;
      }
      const std::size_t rest = have - pos;
      if (atEnd) {
        if (overlong)
          HandleOverlongLine(overlongLength + rest, Place{aName, line, 1});
        else if (rest > 0)
          HandleLine(std::string_view(data + pos, rest), Place{aName, line, 1});
        break;
      }
      if (overlong || rest > MaxLineLength) {
        overlongLength = (overlong ? overlongLength : 0) + rest;
        overlong = true;
        have = 0;
      } else {
        std::memmove(data, data + pos, rest);
        have = rest;
      }
    } else {
      std::size_t start = 0;
      if (skipping) {
        const std::size_t found = FindFirstAddressBreak(std::string_view(data, have));
        start = found == std::string_view::npos ? have : found;
        if (rewrite)
          FOut->Append(std::string_view(data, start));
        skipping = start == have;
      }
      const std::string_view rest(data + start, have - start);
      std::size_t cut = rest.size();
      bool grow = false;
      if (!atEnd) {
        std::size_t lastBreak = FindLastAddressBreak(rest);
        if (FSettings.annotate) {
          // An annotation is told from the text after its address, so that
          // text must be seen: the block ends at a line break, in a line
          // longer than a block well before the end of what was read, and
          // where the input pauses at its last break (the line goes out).
          const std::size_t lastLine = rest.rfind('\n');
          if (lastLine != std::string_view::npos)
            lastBreak = lastLine;
          else if (paused) {
            // An annotation that has begun ("[" without its "]") and the
            // address before it wait for the rest.
            const std::size_t open = rest.rfind('[');
            if (open != std::string_view::npos && rest.find(']', open) == std::string_view::npos)
              lastBreak = FindLastAddressBreak(rest.substr(0, open > 0 ? open - 1 : 0));
          }
          else if (start > 0)
            lastBreak = std::string_view::npos; // read on: the line may still end
          else
            lastBreak = FindLastAddressBreak(rest.substr(0, rest.size() - AnnotationLookahead));
        }
        const std::size_t anyBreak = LastBreakOutsideMacField(
            FSettings.annotate ? rest.substr(0, rest.size() - AnnotationLookahead) : rest);
        // The break goes out with the text before it: a line leaves with its
        // line break as soon as it is complete.
        if (lastBreak != std::string_view::npos)
          cut = lastBreak + 1;
        else if (paused || start > 0)
          cut = 0; // read on: the run may still end
        else if (capacity < MaxRunLength) {
          // A run longer than the block: the block grows until the run
          // ends, so that the run is read whole, as in one text (a word
          // that is no group may part it and leave an address after it).
          grow = true;
          cut = 0;
        } else if (anyBreak != std::string_view::npos)
          cut = anyBreak + 1; // a line of addresses split by single blanks only, longer than a block
        else if (rewrite) {
          // A run longer than MaxRunLength cannot be searched whole; it is
          // never copied unsearched (it may hold addresses to be replaced).
          FErrors.Append("macfmt: " + std::string(aName) + ": more than " + std::to_string(MaxRunLength >> 20) +
                         " MiB without a blank, line break or other break from byte " + std::to_string(FFirstByte + base + start) +
                         " on, which cannot be searched whole; stopped before it\n");
          FStopped = true;
          return true;
        } else {
          // -o: a run longer than MaxRunLength is passed over, and said so.
          FErrors.Append("macfmt: " + std::string(aName) + ": warning: more than " +
                         std::to_string(MaxRunLength >> 20) +
                         " MiB without a blank, line break or other break from byte " + std::to_string(FFirstByte + base + start) +
                         " on, which was not searched\n");
          skipping = true;
        }
      }
      FRegionBase = base + start;
      FFollowing = rest.substr(cut);
      ExtractRegion(rest.substr(0, cut), aName);
      const std::size_t used = start + cut;
      std::memmove(data, data + used, have - used);
      have -= used;
      base += used;
      if (atEnd)
        break;
      if (grow) {
        buffer.resize(std::min(MaxRunLength, 2 * capacity));
        data = buffer.data();
        capacity = buffer.size();
      }
    }
    // Output that waits would hold up a reader at the other end of a pipe.
    if (paused) {
      FOut->Flush();
      if (FOut != &FPlainOut)
        FPlainOut.Flush();
      FErrors.Flush();
    }
  }
  return true;
}

void MacfmtRunner::HandleLine(std::string_view aLine, const Place &aPlace) {
  const std::string_view text = TrimAddressText(aLine);
  if (text.empty() && !aPlace.source.empty())
    return; // blank lines of a list are no entries
  const Place place{aPlace.source, aPlace.line, static_cast<std::size_t>(text.data() - aLine.data()) + 1};
  if (FSettings.mode == MacfmtSettings::Mode::Reverse) {
    MacAddress address{};
    switch (MacFromInterfaceIdentifier(text, address)) {
    case ReverseResult::Address:
      WriteRecord(address, text, place);
      return;
    case ReverseResult::NotFromMacAddress:
      Refuse(aPlace, "no ff:fe in the interface identifier, so it was not formed from a MAC address",
             QuoteForMessage(text));
      return;
    case ReverseResult::NotAnInterfaceIdentifier:
      break;
    }
  } else if (const auto id = ParseIdentifierLenient(text)) {
    WriteRecord(*id, text, place);
    return;
  }
  std::string_view reason = FSettings.mode == MacfmtSettings::Mode::Reverse
                                ? "not an IPv6 address, interface identifier or EUI-64"
                                : "not a MAC address";
  std::string detailed;
  if (aLine.find('\0') != std::string_view::npos)
    detailed = std::string(reason) + " (binary data)";
  else if (!IsValidUtf8(aLine))
    detailed = std::string(reason) + " (not valid UTF-8)";
  // A Windows line's CR is its line break, not part of what is quoted.
  const std::string_view quoted = aLine.ends_with('\r') ? aLine.substr(0, aLine.size() - 1) : aLine;
  Refuse(aPlace, detailed.empty() ? reason : detailed, QuoteForMessage(quoted));
}

void MacfmtRunner::HandleOverlongLine(std::size_t aLength, const Place &aPlace) {
  Refuse(aPlace, FSettings.mode == MacfmtSettings::Mode::Reverse ? "not an IPv6 address" : "not a MAC address",
         "a line of " + std::to_string(aLength) + " bytes");
}

void MacfmtRunner::Refuse(const Place &aPlace, std::string_view aReason, std::string_view aWhat) {
  ++FRefused;
  std::string message = "macfmt: ";
  if (aPlace.source.empty())
    message += "argument " + std::to_string(aPlace.line);
  else
    message += std::string(aPlace.source) + ":" + std::to_string(aPlace.line);
  message += ": ";
  message += aReason;
  message += ": ";
  message += aWhat;
  message += '\n';
  FErrors.Append(message);
}

bool MacfmtRunner::FollowedBy(std::string_view aAfter, std::string_view aText) const {
  if (aAfter.size() >= aText.size())
    return aAfter.starts_with(aText);
  return aText.starts_with(aAfter) && aText.substr(aAfter.size()) == FFollowing.substr(0, aText.size() - aAfter.size());
}

void MacfmtRunner::ExtractRegion(std::string_view aRegion, std::string_view aSource) {
  if (FSettings.pseudonymiser) {
    FScratch.clear();
    FFound += FSettings.pseudonymiser->Rewrite(aRegion, FScratch);
    FOut->Append(FScratch);
    return;
  }
  const bool places = NeedsPlaces();
  const bool rewrite = Rewrites();
  // Counts the line breaks and characters between the last counted byte
  // and aUpTo (an offset in aRegion).
  const auto countLines = [&](std::size_t aUpTo) {
    std::size_t pos = FCounted - FRegionBase;
    while (const void *found = std::memchr(aRegion.data() + pos, '\n', aUpTo - pos)) {
      pos = static_cast<std::size_t>(static_cast<const char *>(found) - aRegion.data()) + 1;
      ++FLine;
      FLineChars = FContinuations = 0;
    }
    FLineChars += CountCharacters(aRegion.substr(pos, aUpTo - pos), FContinuations);
    FCounted = FRegionBase + aUpTo;
  };
  if (places && FCounted < FRegionBase) {
    // Bytes skipped as part of a long run: letters, digits and separators,
    // one character each, with no line break among them.
    FLineChars += FRegionBase - FCounted;
    FCounted = FRegionBase;
  }

  std::size_t copied = 0;
  MacAddressFinder finder(aRegion, FSettings.fromIpv6 ? FindMode::SlaacAddresses : FindMode::MacAddresses);
  while (const auto match = finder.Next()) {
    ++FFound;
    if (rewrite) {
      FOut->Append(aRegion.substr(copied, match->offset - copied));
      if (FSettings.keepAddressText)
        FOut->Append(aRegion.substr(match->offset, match->length));
      else
        AppendFormatted(*FOut, match->address, FSettings.format);
      copied = match->offset + match->length;
      if (FAnnotator) {
        const std::string_view annotation = FAnnotator->Annotation(match->address);
        if (!FollowedBy(aRegion.substr(copied), annotation)) // not annotated yet
          FOut->Append(annotation);
      }
      continue;
    }
    if (FSettings.onlyMatching && !places && !FSettings.allFormats && !FSettings.info) {
      AppendFormatted(*FOut, match->address, FSettings.format);
      if (FAnnotator)
        FOut->Append(FAnnotator->Annotation(match->address));
      FOut->Append('\n');
      continue;
    }
    if (places)
      countLines(match->offset);
    const Place place{aSource, FLine, FLineChars + 1};
    WriteRecord(Identifier(match->address), aRegion.substr(match->offset, match->length), place);
  }
  if (rewrite)
    FOut->Append(aRegion.substr(copied));
  if (places)
    countLines(aRegion.size());
}

// The registry's rules (the group bit, locally administered addresses) are
// the lookup's own.
std::optional<VendorNote> MacfmtRunner::Vendor(const MacAddress &aAddress) const {
  if (!FSettings.vendorLookup)
    return std::nullopt;
  return FSettings.vendorLookup(aAddress);
}

MacfmtRunner::Description MacfmtRunner::Describe(const Identifier &aId) const {
  Description description;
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
    description.cast = allOnes ? "broadcast" : IsMulticast(head) ? "multicast" : "unicast";
  }
  description.administration = AdministrationName(head);
  description.locallyAdministered = IsLocallyAdministered(head);
  description.noVendorReason = NoVendorReason(head);
  description.vendor = Vendor(head);
  return description;
}

void MacfmtRunner::WriteRecord(const Identifier &aId, std::string_view aInput, const Place &aPlace) {
  switch (FSettings.output) {
  case MacfmtSettings::Output::Text:
    WriteTextRecord(aId);
    break;
  case MacfmtSettings::Output::Csv:
    WriteCsvRecord(aId, aInput, aPlace);
    break;
  case MacfmtSettings::Output::Json:
    WriteJsonRecord(aId, aInput, aPlace);
    break;
  }
  ++FRecords;
}

void MacfmtRunner::WriteTextRecord(const Identifier &aId) {
  if (!FSettings.allFormats && !FSettings.info) {
    AppendFormatted(*FOut, aId, FSettings.format);
    FOut->Append('\n');
    return;
  }
  // A block of "name  value" lines; a blank line between two blocks.
  if (FRecords > 0)
    FOut->Append('\n');
  const auto field = [&](std::string_view aName, std::string_view aValue) {
    FOut->Append(aName);
    FOut->Append(std::string(aName.size() < 16 ? 16 - aName.size() : 1, ' '));
    FOut->Append(aValue);
    FOut->Append('\n');
  };
  if (FSettings.allFormats)
    for (const MacFormat format : AllMacFormats)
      field(MacFormatName(format), Formatted(aId, format));
  else
    field(MacFormatName(FSettings.format), Formatted(aId, FSettings.format));
  if (!FSettings.info)
    return;
  const Description description = Describe(aId);
  if (std::holds_alternative<MacAddress>(aId))
    field("kind", "MAC address (EUI-48)");
  else if (description.derivedFrom)
    field("kind", "EUI-64, derived from the MAC address " + FormatMac(*description.derivedFrom, MacFormat::Colon));
  else
    field("kind", "EUI-64, not derived from a MAC address (bytes 4 and 5 are not ff:fe)");
  field("cast", description.cast);
  field("administration", description.administration);
  if (description.wellKnown)
    field("well-known", description.wellKnown->description);
  if (description.noVendorReason)
    field("vendor", *description.noVendorReason);
  else if (!FSettings.vendorLookup)
    field("vendor", "unknown (no registry data)");
  else if (const auto &vendor = description.vendor) {
    field("vendor", EscapedForText(vendor->organisation));
    field("block", vendor->registry + " " + vendor->assignment + " (" + std::to_string(vendor->prefixBits) +
                       " bits)");
  } else
    field("vendor", "unknown (not in the registry)");
}

void MacfmtRunner::WriteCsvRecord(const Identifier &aId, std::string_view aInput, const Place &aPlace) {
  if (FRecords == 0) {
    FOut->Append("source,line,column,input");
    if (FSettings.allFormats)
      for (const MacFormat format : AllMacFormats)
        FOut->Append(','), FOut->Append(FieldName(format));
    else
      FOut->Append(','), FOut->Append(FieldName(FSettings.format));
    if (FSettings.info)
      FOut->Append(",kind,derived_from,cast,administration,well_known,organisation,registry,assignment,prefix_bits");
    FOut->Append('\n');
  }
  AppendCsvField(*FOut, SourceLabel(aPlace.source));
  FOut->Append(',');
  FOut->Append(std::to_string(aPlace.line));
  FOut->Append(',');
  FOut->Append(std::to_string(aPlace.column));
  FOut->Append(',');
  AppendCsvField(*FOut, aInput);
  if (FSettings.allFormats) {
    for (const MacFormat format : AllMacFormats) {
      FOut->Append(',');
      AppendFormatted(*FOut, aId, format);
    }
  } else {
    FOut->Append(',');
    AppendFormatted(*FOut, aId, FSettings.format);
  }
  if (FSettings.info) {
    const Description description = Describe(aId);
    FOut->Append(',');
    FOut->Append(description.kind);
    FOut->Append(',');
    if (description.derivedFrom)
      AppendFormatted(*FOut, *description.derivedFrom, MacFormat::Colon);
    FOut->Append(',');
    FOut->Append(description.cast);
    FOut->Append(',');
    AppendCsvField(*FOut, description.administration);
    FOut->Append(',');
    if (description.wellKnown)
      AppendCsvField(*FOut, description.wellKnown->description);
    FOut->Append(',');
    if (const auto &vendor = description.vendor) {
      AppendCsvField(*FOut, vendor->organisation);
      FOut->Append("," + vendor->registry + "," + vendor->assignment + "," + std::to_string(vendor->prefixBits));
    } else
      FOut->Append(",,,");
  }
  FOut->Append('\n');
}

void MacfmtRunner::WriteJsonRecord(const Identifier &aId, std::string_view aInput, const Place &aPlace) {
  std::string json = "{\"source\":" + JsonText(SourceLabel(aPlace.source)) + ",\"line\":" +
                     JsonNumber(aPlace.line) + ",\"column\":" + JsonNumber(aPlace.column) +
                     ",\"input\":" + JsonText(aInput);
  const auto notation = [&](MacFormat aFormat) {
    json += ",\"" + FieldName(aFormat) + "\":" + JsonText(Formatted(aId, aFormat));
  };
  if (FSettings.allFormats)
    for (const MacFormat format : AllMacFormats)
      notation(format);
  else
    notation(FSettings.format);
  if (FSettings.info) {
    const Description description = Describe(aId);
    json += ",\"kind\":" + JsonText(description.kind);
    json += ",\"derived_from\":";
    json += description.derivedFrom ? JsonText(FormatMac(*description.derivedFrom, MacFormat::Colon)) : "null";
    json += ",\"cast\":" + JsonText(description.cast);
    json += ",\"locally_administered\":";
    json += description.locallyAdministered ? "true" : "false";
    json += ",\"well_known\":";
    if (description.wellKnown)
      json += "{\"protocol\":" + JsonText(description.wellKnown->protocol) +
              ",\"description\":" + JsonText(description.wellKnown->description) + "}";
    else
      json += "null";
    json += ",\"vendor\":";
    if (const auto &vendor = description.vendor)
      json += "{\"organisation\":" + JsonText(vendor->organisation) + ",\"registry\":" +
              JsonText(vendor->registry) + ",\"assignment\":" + JsonText(vendor->assignment) +
              ",\"prefix_bits\":" + JsonNumber(static_cast<std::size_t>(vendor->prefixBits)) + "}";
    else
      json += "null";
  }
  json += "}\n";
  FOut->Append(json);
}
