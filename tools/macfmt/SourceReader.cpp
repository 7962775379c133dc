// Reading a source for macfmt.
#include "SourceReader.h"

#include "MacExtract.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace mac;

namespace macfmt {

namespace {

// The last byte of aText outside runs, but not the "=" of "MAC=": where a
// block may still end when FindLastAddressBreak finds no place (every blank
// may stand after a date), or npos.
std::size_t lastBreakOutsideMacField(std::string_view aText) {
  for (std::size_t i = aText.size(); i > 1; --i)
    if (IsAddressBreak(aText[i - 1]) && !(aText[i - 1] == '=' && aText.substr(0, i - 1).ends_with("MAC")))
      return i - 1;
  return std::string_view::npos;
}

// Where a block of annotated text may end (see BlockRules::annotations), or
// npos to read on.
std::size_t annotationBreak(std::string_view aRest, bool aPaused, bool aAfterSkip) {
  const std::size_t lastLine = aRest.rfind('\n');
  if (lastLine != std::string_view::npos)
    return lastLine;
  if (aPaused) {
    // Annotations at the end of what was read ("[...] [..." with nothing
    // after them but blanks) may go on, so they and the address or MAC=
    // field before them wait for the rest.
    std::size_t open = aRest.rfind('[');
    if (open == std::string_view::npos)
      return FindLastAddressBreak(aRest);
    const std::size_t close = aRest.find(']', open);
    if (close != std::string_view::npos && aRest.find_first_not_of(' ', close + 1) != std::string_view::npos)
      return FindLastAddressBreak(aRest);
    while (open >= 2 && aRest[open - 1] == ' ' && aRest[open - 2] == ']') {
      const std::size_t earlier = aRest.rfind('[', open - 2);
      if (earlier == std::string_view::npos)
        break;
      open = earlier;
    }
    return FindLastAddressBreak(aRest.substr(0, open > 0 ? open - 1 : 0));
  }
  if (aAfterSkip)
    return std::string_view::npos; // read on: the line may still end
  return FindLastAddressBreak(aRest.substr(0, aRest.size() - AnnotationLookahead));
}

} // namespace

ReadResult ReadLines(ByteSource &aSource, std::size_t aBlockSize, const LineHandlers &aHandlers,
                     std::string &aError) {
  std::vector<char> buffer(std::max(aBlockSize, 2 * MaxLineLength));
  char *const data = buffer.data();
  std::size_t have = 0;
  std::size_t line = 1;
  // A line longer than MaxLineLength is counted, not kept.
  bool overlong = false;
  std::size_t overlongLength = 0;
  for (bool first = true;; first = false) {
    const std::size_t wanted = buffer.size() - have;
    const long count = aSource.Read(data + have, wanted, aError);
    if (count < 0)
      return ReadResult::Failed;
    if (first && aHandlers.started)
      aHandlers.started();
    have += static_cast<std::size_t>(count);
    std::size_t pos = 0;
    for (;;) {
      if (aHandlers.lines && !overlong)
        pos += aHandlers.lines(std::string_view(data + pos, have - pos), line);
      const void *found = std::memchr(data + pos, '\n', have - pos);
      if (!found)
        break;
      const std::size_t end = static_cast<std::size_t>(static_cast<const char *>(found) - data);
      if (overlong)
        aHandlers.overlong(overlongLength + end - pos, line++);
      else
        aHandlers.line(std::string_view(data + pos, end - pos), line++);
      overlong = false;
      pos = end + 1;
    }
    const std::size_t rest = have - pos;
    if (count == 0) {
      if (overlong)
        aHandlers.overlong(overlongLength + rest, line);
      else if (rest > 0)
        aHandlers.line(std::string_view(data + pos, rest), line);
      return ReadResult::Done;
    }
    if (overlong || rest > MaxLineLength) {
      overlongLength = (overlong ? overlongLength : 0) + rest;
      overlong = true;
      have = 0;
    } else {
      std::memmove(data, data + pos, rest);
      have = rest;
    }
    if (static_cast<std::size_t>(count) < wanted && aHandlers.paused)
      aHandlers.paused();
  }
}

ReadResult ReadBlocks(ByteSource &aSource, const BlockRules &aRules, const BlockHandlers &aHandlers,
                      std::string &aError) {
  std::vector<char> buffer(std::max(aRules.blockSize, 2 * MaxLineLength));
  char *data = buffer.data();
  std::size_t capacity = buffer.size();
  std::size_t have = 0;
  std::size_t base = 0; // the source offset of data[0]
  // While skipping, the bytes up to the next break belong to a run longer
  // than MaxRunLength, which is passed over.
  bool skipping = false;
  for (bool first = true;; first = false) {
    const std::size_t wanted = capacity - have;
    const long count = aSource.Read(data + have, wanted, aError);
    if (count < 0)
      return ReadResult::Failed;
    if (first && aHandlers.started)
      aHandlers.started();
    const bool atEnd = count == 0;
    // A short read: the source has nothing more for now (a pipe whose
    // writer pauses), so what is complete goes out.
    const bool paused = static_cast<std::size_t>(count) < wanted;
    have += static_cast<std::size_t>(count);

    std::size_t start = 0;
    if (skipping) {
      const std::size_t found = FindFirstAddressBreak(std::string_view(data, have));
      start = found == std::string_view::npos ? have : found;
      skipping = start == have;
    }
    const std::string_view rest(data + start, have - start);
    std::size_t cut = rest.size();
    bool grow = false;
    if (!atEnd) {
      const std::size_t lastBreak =
          aRules.annotations ? annotationBreak(rest, paused, start > 0) : FindLastAddressBreak(rest);
      // The break goes out with the text before it: a line leaves with its
      // line break as soon as it is complete.
      if (lastBreak != std::string_view::npos)
        cut = lastBreak + 1;
      else if (paused || start > 0)
        cut = 0; // read on: the run may still end
      else if (capacity < MaxRunLength) {
        // A run longer than the block: the block grows until the run ends,
        // so that the run is read whole, as in one text (a word that is no
        // group may part it and leave an address after it).
        grow = true;
        cut = 0;
      } else if (const std::size_t anyBreak = lastBreakOutsideMacField(
                     aRules.annotations ? rest.substr(0, rest.size() - AnnotationLookahead) : rest);
                 anyBreak != std::string_view::npos)
        cut = anyBreak + 1; // a line of addresses split by single blanks only, longer than a block
      else {
        aHandlers.overlongRun(base + start);
        if (aRules.stopAtOverlongRun)
          return ReadResult::Stopped;
        skipping = true;
        cut = 0;
        start = have; // the whole block is part of the run
      }
    }
    if (cut > 0 || atEnd)
      aHandlers.region(rest.substr(0, cut), base + start, rest.substr(cut));
    const std::size_t used = std::min(have, start + cut);
    std::memmove(data, data + used, have - used);
    have -= used;
    base += used;
    if (atEnd)
      return ReadResult::Done;
    if (grow) {
      buffer.resize(std::min(MaxRunLength, 2 * capacity));
      data = buffer.data();
      capacity = buffer.size();
    }
    if (paused && aHandlers.paused)
      aHandlers.paused();
  }
}

} // namespace macfmt
