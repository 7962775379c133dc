// Reading a source for macfmt: line by line for the modes that take one
// address a line, block by block for -x. Both hold bounded memory whatever
// the source holds, and both tell when the source pauses (a short read: a
// pipe whose writer waits), so that what is complete goes out at once.
#pragma once

#include "ByteStreams.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace macfmt {

// The longest line that the line-by-line modes hold; a longer one is
// reported with its length and skipped in bounded memory.
inline constexpr std::size_t MaxLineLength = 4096;

// The longest run without a break (a blank, a line break, any byte that no
// address holds) that -x reads whole: a longer one is read on past a block
// until it ends, up to this length. A longer run stops the modes that copy
// the text through before it is written (it is never copied unsearched);
// -o passes over it with a warning.
inline constexpr std::size_t MaxRunLength = std::size_t{1} << 20;

// In a line longer than a block, -x --annotate ends the block at least this
// many bytes before the end of what was read, so that the annotation after
// an address in it is seen whole.
inline constexpr std::size_t AnnotationLookahead = 1024;

enum class ReadResult {
  Done,    // the source ended
  Failed,  // reading failed (aError says why)
  Stopped, // a run longer than MaxRunLength, where the reader was told to stop
};

struct LineHandlers {
  // After the first read, before any other handler (the source's encoding
  // is known then).
  std::function<void()> started;
  // A line without its LF (a CR before it stays), numbered from 1.
  std::function<void(std::string_view aLine, std::size_t aNumber)> line;
  // A line longer than MaxLineLength: only its length is known.
  std::function<void(std::size_t aLength, std::size_t aNumber)> overlong;
  // Optional, asked before each line: takes whole lines at the start of
  // aText in one go (a clean list's fast path) and returns the bytes it
  // took, with aNumber advanced past them; the rest goes to line as before.
  std::function<std::size_t(std::string_view aText, std::size_t &aNumber)> lines;
  // The source paused: what was written should go out now.
  std::function<void()> paused;
};

// Reads aSource line by line; the last line needs no LF.
ReadResult ReadLines(ByteSource &aSource, std::size_t aBlockSize, const LineHandlers &aHandlers,
                     std::string &aError);

// Where a block of -x may end.
struct BlockRules {
  std::size_t blockSize = 1 << 20;
  // --annotate: a block ends at a line break (or, in a line longer than a
  // block, AnnotationLookahead before the end of what was read), so that
  // the text after each address is seen; where the source pauses, at the
  // last break before an annotation that has not ended.
  bool annotations = false;
  // A run longer than MaxRunLength stops the reading (else it is passed
  // over, and overlongRun tells where it began).
  bool stopAtOverlongRun = true;
};

struct BlockHandlers {
  std::function<void()> started; // as LineHandlers::started
  // A region of the text that ends where no address is cut (see
  // mac::FindLastAddressBreak) and with the break after it; aOffset is
  // where it begins in the source, aFollowing what was read after it.
  std::function<void(std::string_view aRegion, std::size_t aOffset, std::string_view aFollowing)> region;
  // A run longer than MaxRunLength begins at aOffset: passed over, or
  // (stopAtOverlongRun) the reading stops before it.
  std::function<void(std::size_t aOffset)> overlongRun;
  std::function<void()> paused;
};

// Reads aSource block by block and hands it out in regions that no address
// crosses; every byte of the source is in exactly one region, apart from
// the runs passed over.
ReadResult ReadBlocks(ByteSource &aSource, const BlockRules &aRules, const BlockHandlers &aHandlers,
                      std::string &aError);

} // namespace macfmt
