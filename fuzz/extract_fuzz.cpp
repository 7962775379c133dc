// Extraction read in blocks against the whole text at once. The first byte
// chooses the piece size the source hands out (1 byte to 1 MiB), whether the
// finder looks for MAC addresses or IPv6 addresses formed from one, and how
// often the rest is repeated, so that a text may run over several blocks of
// the runner. What macfmt -x writes, and what -x -o lists, must be what the
// finder gives over the whole text.
#include "MacExtract.h"
#include "MacWriting.h"
#include "MacfmtRun.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace macfmt;

namespace {

[[noreturn]] void fail(const char *aWhat, std::size_t aPiece, bool aSlaac) {
  std::fprintf(stderr, "extract_fuzz: %s (pieces of %zu bytes, %s)\n", aWhat, aPiece,
               aSlaac ? "IPv6 addresses" : "MAC addresses");
  std::abort();
}

// What -x -f DASH (rewriting) or -x -o (the addresses alone) gives for the
// whole text.
std::string FromWholeText(const std::string &aText, mac::FindMode aMode, bool aOnlyMatching) {
  std::string result;
  std::size_t copied = 0, previousEnd = std::string::npos;
  mac::MacAddressFinder finder(aText, aMode);
  while (const std::optional<mac::MacMatch> match = finder.Next()) {
    if (aOnlyMatching) {
      result += mac::FormatMac(match->address, mac::MacFormat::DashUpper);
      result += '\n';
      continue;
    }
    // A range a-b in dashes is written a - b, so that -x reads it back.
    if (previousEnd != std::string::npos && previousEnd + 1 == match->offset && aText[previousEnd] == '-')
      result += " - ";
    else
      result.append(aText, copied, match->offset - copied);
    previousEnd = match->offset + match->length;
    result += mac::FormatMac(match->address, mac::MacFormat::DashUpper);
    copied = match->offset + match->length;
  }
  return aOnlyMatching ? result : result + aText.substr(copied);
}

std::string InBlocks(const std::string &aText, std::size_t aPiece, bool aSlaac, bool aOnlyMatching) {
  MacfmtSettings settings;
  settings.mode = MacfmtSettings::Mode::Extract;
  settings.format = mac::MacFormat::DashUpper;
  settings.onlyMatching = aOnlyMatching;
  settings.fromIpv6 = aSlaac;
  settings.blockSize = 1; // raised to the smallest block the runner uses
  TextSink outSink, errorSink;
  {
    OutputBuffer out(outSink, 64), errors(errorSink, 64);
    MacfmtRunner runner(settings, out, errors);
    TextSource source(aText, aPiece);
    if (!runner.RunSource(source, "fuzz"))
      fail("the text could not be read", aPiece, aSlaac);
  }
  if (!errorSink.Text().empty())
    fail("messages for a UTF-8 text", aPiece, aSlaac);
  return outSink.Text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *aData, std::size_t aSize) {
  if (aSize < 1)
    return 0;
  static constexpr std::array<std::size_t, 8> pieces = {1, 2, 7, 64, 4093, 8192, 65536, std::size_t{1} << 20};
  const std::size_t piece = pieces[aData[0] & 7];
  const bool slaac = (aData[0] & 8) != 0;
  const std::string payload(reinterpret_cast<const char *>(aData + 1), aSize - 1);
  // Repeated past two of the runner's smallest blocks, except where pieces
  // of a few bytes would make that slow: their boundaries fall everywhere
  // in a short text too.
  std::string text = payload;
  if (piece >= 64 && (aData[0] & 16) != 0 && !payload.empty()) {
    while (text.size() < 3 * 2 * MaxLineLength)
      text += payload;
  }
  // A byte order mark would make the source UTF-16 or drop the mark: the
  // whole text is then not what the runner reads.
  if (text.rfind("\xef\xbb\xbf", 0) == 0 || text.rfind("\xff\xfe", 0) == 0 || text.rfind("\xfe\xff", 0) == 0)
    text.insert(0, 1, '\n');

  const mac::FindMode mode = slaac ? mac::FindMode::SlaacAddresses : mac::FindMode::MacAddresses;
  if (InBlocks(text, piece, slaac, false) != FromWholeText(text, mode, false))
    fail("the text rewritten in blocks differs from the whole text rewritten", piece, slaac);
  if (InBlocks(text, piece, slaac, true) != FromWholeText(text, mode, true))
    fail("the addresses found in blocks differ from those of the whole text", piece, slaac);
  return 0;
}
