// The work of the macfmt command.
#include "MacfmtRun.h"

#include "CanonicalLines.h"
#include "MacEui64.h"
#include "MacLenientReading.h"
#include "TextForms.h"

#include <algorithm>
#include <vector>

using namespace mac;

namespace macfmt {

namespace {

// These are the mark's UTF-8 bytes. For UTF-16 text RunSource appends the same three bytes to the
// buffer in front of the Utf16Sink, so the mark is encoded along with the text.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

ExtractionSettings extractionSettings(const MacfmtSettings &aSettings) {
  ExtractionSettings settings;
  settings.format = aSettings.format;
  settings.onlyMatching = aSettings.onlyMatching;
  settings.fromIpv6 = aSettings.fromIpv6;
  settings.keepAddressText = aSettings.keepAddressText;
  settings.records = aSettings.output;
  settings.contents = {aSettings.format, aSettings.allFormats, aSettings.info};
  settings.vendorLookup = aSettings.vendorLookup;
  settings.annotate = aSettings.annotate;
  return settings;
}

} // namespace

// Exactly one of FExtractor and FRecords is made, and the other methods tell the modes apart by
// testing FExtractor for null. The body reads FSettings, because aSettings has already been moved
// from.
MacfmtRunner::MacfmtRunner(MacfmtSettings aSettings, OutputBuffer &aOut, OutputBuffer &aErrors)
    : FSettings(std::move(aSettings)), FPlainOut(aOut), FOut(&aOut), FErrors(aErrors) {
  if (Extracting())
    FExtractor = std::make_unique<Extractor>(extractionSettings(FSettings), aOut);
  else
    FRecords = std::make_unique<AddressRecordWriter>(
        FSettings.output, RecordContents{FSettings.format, FSettings.allFormats, FSettings.info},
        FSettings.vendorLookup, aOut);
}

MacfmtRunner::~MacfmtRunner() = default;

// Without an extractor a single refusal among all the sources and arguments run so far makes this
// false, and a run with no input at all counts as a success.
bool MacfmtRunner::Succeeded() const {
  // A filter that copies the text through did its work when it wrote it,
  // whether or not the text held an address.
  if (FExtractor)
    return FExtractor->CopiesText() || FExtractor->Found() > 0;
  return FRefused == 0;
}

void MacfmtRunner::FlushAll() {
  // The order matters: while UTF-16 is written, FOut drains through the encoder into FPlainOut, so
  // flushing FPlainOut first would leave the freshly encoded bytes waiting there.
  FOut->Flush();
  if (FOut != &FPlainOut)
    FPlainOut.Flush();
  FErrors.Flush();
}

void MacfmtRunner::RunArgument(std::string_view aText, std::size_t aIndex) {
  if (FSettings.pseudonyms) { // a text of one line, read as a file is
    TextSource source(std::string(aText) + "\n", std::size_t{1} << 20, true);
    RunSource(source, "argument " + std::to_string(aIndex));
    return;
  }
  if (!FExtractor) {
    // The empty source name marks an argument: HandleLine then refuses a blank text instead of
    // skipping it, and Refuse writes "argument 2" where a file would give its name and line.
    HandleLine(aText, Place{{}, aIndex, 1});
    return;
  }
  FExtractor->Start({}, aIndex);
  FExtractor->Region(aText, 0);
  if (FExtractor->CopiesText())
    FOut->Append('\n');
}

// The pass that only reads: it fills FKnown through a decoder of its own, so UTF-16 text is
// searched too, and leaves the source back at its start for the pass that writes. Any failure, the
// rewind included, is reported here, so the caller just returns false.
bool MacfmtRunner::CollectAddresses(ByteSource &aSource, std::string_view aName) {
  TextDecoder decoder(aSource);
  AddressCollector collector(*FKnown);
  std::vector<char> buffer(std::max<std::size_t>(FSettings.blockSize, 2 * MaxLineLength));
  std::string error;
  for (;;) {
    const long count = decoder.Read(buffer.data(), buffer.size(), error);
    if (count < 0) {
      FErrors.Append("macfmt: " + std::string(aName) + ": " + error + "\n");
      return false;
    }
    if (count == 0)
      break;
    collector.Collect(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
  }
  collector.Finish();
  if (!aSource.Rewind(error)) {
    FErrors.Append("macfmt: " + std::string(aName) + ": " + error + "\n");
    return false;
  }
  return true;
}

// Leaves FKnown as it is and only reports and sets FStopped. RunSource still returns true after
// this, as no read failed, so a caller has to ask Stopped() as well.
void MacfmtRunner::KnownAddressesFull(std::string_view aName) {
  FErrors.Append("macfmt: " + std::string(aName) + ": more than " + std::to_string(FKnown->Size()) +
                 " different addresses, more than macfmt keeps to replace each of their notations; stopped, and "
                 "the output written may still hold one\n");
  FStopped = true;
}

// Each block goes through the stream into a string, then to FOut. The stream may hold back text
// until later bytes settle it, so Finish at the end of input and Flush at a pause are what bring
// the rest out.
ReadResult MacfmtRunner::ReadPseudonymised(ByteSource &aSource, std::string_view aName,
                                           const std::function<void()> &aStarted, std::string &aError) {
  PseudonymStream stream(FSettings.pseudonyms->key, FSettings.pseudonyms->keepVendor, *FKnown);
  std::vector<char> buffer(std::max<std::size_t>(FSettings.blockSize, 2 * MaxLineLength));
  std::string written;
  for (bool first = true;; first = false) {
    const long count = aSource.Read(buffer.data(), buffer.size(), aError);
    if (count < 0)
      return ReadResult::Failed;
    // Called after the first read, when the decoder has seen the encoding, and before anything is
    // appended, since it may write the mark and redirect FOut. An empty source gets the call too.
    if (first)
      aStarted();
    written.clear();
    if (count == 0) {
      stream.Finish(written);
      FOut->Append(written);
      break;
    }
    stream.Write(std::string_view(buffer.data(), static_cast<std::size_t>(count)), written);
    // A short read: the input paused, and what waits goes out.
    const bool paused = static_cast<std::size_t>(count) < buffer.size();
    // With a buffer of 1048576 bytes, a read of 300 counts as a pause: the stream gives up what it
    // holds and FlushAll sends it on, so a reader of a live pipe is not kept waiting.
    if (paused)
      stream.Flush(written);
    FOut->Append(written);
    if (stream.Full())
      break;
    if (paused)
      FlushAll();
  }
  if (stream.Full()) {
    KnownAddressesFull(aName);
    return ReadResult::Stopped;
  }
  return ReadResult::Done;
}

bool MacfmtRunner::RunSource(ByteSource &aSource, std::string_view aName) {
  if (FSettings.pseudonyms) {
    // The set outlives this call, so addresses met in one source are still known in the next one.
    if (!FKnown)
      FKnown = FSettings.knownAddresses ? FSettings.knownAddresses : std::make_shared<KnownAddresses>();
    // On a file the addresses are collected first, so that every notation
    // of each is replaced before its first sighting too.
    if (!FSettings.knownAddresses && aSource.CanRewind()) {
      if (!CollectAddresses(aSource, aName))
        return false;
      // Checked before the second pass begins, so nothing of this source has been written when the
      // run stops here.
      if (FKnown->Full()) {
        KnownAddressesFull(aName);
        return true;
      }
    }
  }
  // Made only after the first pass has rewound the source, so that it meets the byte order mark at
  // the start again.
  TextDecoder decoder(aSource);
  std::unique_ptr<Utf16Sink> utf16Sink;
  std::unique_ptr<OutputBuffer> utf16Out;
  const auto started = [&] {
    // The text copied through goes out in the encoding it came in, with its
    // byte order mark.
    if (!FExtractor || !FExtractor->CopiesText())
      return;
    switch (decoder.Encoding()) {
    case TextEncoding::Utf8:
      break;
    case TextEncoding::Utf8WithMark:
      FOut->Append(ByteOrderMark);
      break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
      // Both objects belong to RunSource, not to this lambda, because they must last until reading
      // ends. The buffer writes into the sink and the sink into FPlainOut.
      utf16Sink = std::make_unique<Utf16Sink>(FPlainOut, decoder.Encoding() == TextEncoding::Utf16Be);
      utf16Out = std::make_unique<OutputBuffer>(*utf16Sink);
      FOut = utf16Out.get();
      FExtractor->SetTextOutput(*FOut);
      FOut->Append(ByteOrderMark);
      break;
    }
  };
  std::string error;
  const ReadResult result = ReadSource(decoder, aName, started, error);
  // The encoder must be emptied and both pointers to it put back before any return below, as it is
  // destroyed with this call. From here on FOut writes plain bytes, which lets the leftover byte
  // go out unencoded.
  if (utf16Out) {
    utf16Out->Flush();
    FOut = &FPlainOut;
    FExtractor->SetTextOutput(FPlainOut);
  }
  if (result == ReadResult::Failed) {
    FErrors.Append("macfmt: " + std::string(aName) + ": " + error + "\n");
    FOut->Flush();
    return false;
  }
  // For example, a UTF-16 text of 5 bytes is a mark of 2, one unit of 2, and 1 byte left over.
  // After a stop the end was not reached, so a leftover would mean nothing.
  if (!decoder.Leftover().empty() && result == ReadResult::Done) {
    // Half a UTF-16 unit is no character: said, and copied back as it came.
    if (utf16Out)
      FOut->Append(decoder.Leftover());
    FErrors.Append("macfmt: " + std::string(aName) + ": warning: the UTF-16 text ends in half a character (" +
                   QuoteForMessage(decoder.Leftover()) + "), which was " + (utf16Out ? "copied as it is" : "not read") +
                   "\n");
  }
  FOut->Flush();
  return true;
}

ReadResult MacfmtRunner::ReadSource(ByteSource &aSource, std::string_view aName,
                                    const std::function<void()> &aStarted, std::string &aError) {
  if (FSettings.pseudonyms)
    return ReadPseudonymised(aSource, aName, aStarted, aError);
  if (!FExtractor) {
    LineHandlers handlers;
    handlers.started = aStarted;
    handlers.line = [&](std::string_view aLine, std::size_t aNumber) { HandleLine(aLine, Place{aName, aNumber, 1}); };
    // Such a line is refused by its length alone and counts as one refusal like any other; its
    // text is not quoted.
    handlers.overlong = [&](std::size_t aLength, std::size_t aNumber) {
      Refuse(Place{aName, aNumber, 1},
             FSettings.mode == MacfmtSettings::Mode::Reverse ? "not an IPv6 address" : "not a MAC address",
             "a line of " + std::to_string(aLength) + " bytes");
    };
    handlers.paused = [this] { FlushAll(); };
    // The handler is set only when the settings allow it. It takes a whole stretch of text at once
    // and gets the line number by reference, so that the numbering can go on from there.
    if (WritesCanonicalLines(FSettings))
      handlers.lines = [this](std::string_view aText, std::size_t &aNumber) {
        return ConvertCanonicalLines(aText, FSettings, *FOut, aNumber);
      };
    return ReadLines(aSource, FSettings.blockSize, handlers, aError);
  }
  FExtractor->Start(aName);
  BlockRules rules;
  rules.blockSize = FSettings.blockSize;
  rules.annotations = FSettings.annotate;
  rules.stopAtOverlongRun = FExtractor->CopiesText();
  BlockHandlers handlers;
  handlers.started = aStarted;
  handlers.region = [&](std::string_view aRegion, std::size_t aOffset, std::string_view aFollowing) {
    FExtractor->Region(aRegion, aOffset, aFollowing);
  };
  // aOffset counts from the start of this source. In a piece that begins at byte 8388608, a run at
  // offset 100 is reported as byte 8388708 of the file.
  handlers.overlongRun = [&](std::size_t aOffset) {
    const std::string stretch = "more than " + std::to_string(MaxRunLength >> 20) +
                                " MiB without a blank, line break or other break from byte " +
                                std::to_string(FFirstByte + aOffset) + " on, which ";
    if (rules.stopAtOverlongRun) {
      // It may hold addresses to be rewritten or replaced: never copied
      // unsearched.
      FErrors.Append("macfmt: " + std::string(aName) + ": " + stretch + "cannot be searched whole; stopped before it\n");
      FStopped = true;
    } else
      FErrors.Append("macfmt: " + std::string(aName) + ": warning: " + stretch + "was not searched\n");
  };
  handlers.paused = [this] { FlushAll(); };
  return ReadBlocks(aSource, rules, handlers, aError);
}

void MacfmtRunner::HandleLine(std::string_view aLine, const Place &aPlace) {
  const std::string_view text = TrimAddressText(aLine);
  if (text.empty() && !aPlace.source.empty())
    return; // blank lines of a list are no entries
  // The column counts from 1: two blanks before the address give 3. The subtraction needs the
  // trimmed text to be a view into aLine, not a copy.
  const Place place{aPlace.source, aPlace.line, static_cast<std::size_t>(text.data() - aLine.data()) + 1};
  if (FSettings.mode == MacfmtSettings::Mode::Reverse) {
    MacAddress address{};
    switch (MacFromInterfaceIdentifier(text, address)) {
    case ReverseResult::Address:
      FRecords->Write(address, text, place);
      return;
    case ReverseResult::NotFromMacAddress:
      Refuse(aPlace, "no ff:fe in the interface identifier, so it was not formed from a MAC address",
             QuoteForMessage(text));
      return;
    case ReverseResult::NotAnInterfaceIdentifier:
      // Falls out to the common refusal below, which lenient parsing in the other mode reaches as
      // well.
      break;
    }
  } else if (const auto id = ParseIdentifierLenient(text)) {
    FRecords->Write(*id, text, place);
    return;
  }
  std::string_view reason = FSettings.mode == MacfmtSettings::Mode::Reverse
                                ? "not an IPv6 address, interface identifier or EUI-64"
                                : "not a MAC address";
  std::string detailed;
  // NUL is tested first, so a line that also holds invalid UTF-8 is called binary data.
  if (aLine.find('\0') != std::string_view::npos)
    detailed = std::string(reason) + " (binary data)";
  else if (!IsValidUtf8(aLine))
    detailed = std::string(reason) + " (not valid UTF-8)";
  // A Windows line's CR is its line break, not part of what is quoted.
  const std::string_view quoted = aLine.ends_with('\r') ? aLine.substr(0, aLine.size() - 1) : aLine;
  Refuse(aPlace, detailed.empty() ? reason : detailed, QuoteForMessage(quoted));
}

// Counts the refusal for Succeeded and writes one line, such as "macfmt: list.txt:7: not a MAC
// address: " and then aWhat. It does not end the run; the next line or argument is still handled.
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

} // namespace macfmt
