// One regular file searched on several processors: cut at line breaks into
// pieces, each piece run by a runner of its own on a worker thread, and the
// pieces' output written in file order, so that what comes out is byte for
// byte what one runner writes. Memory stays bounded: a piece is read in the
// runner's blocks, and only a few pieces per worker wait to be written.
#pragma once

#include "ByteStreams.h"
#include "MacfmtRun.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace macfmt {

// The processors this process may run on (its affinity mask), at least 1.
unsigned AvailableProcessors();

// A regular file read at offsets, by several threads at once.
class PieceFile {
public:
  // The file aPath when it is a regular file; nothing otherwise (a pipe, a
  // device, a folder, or a file that cannot be opened: the one-core path
  // reports that as it always does).
  static std::unique_ptr<PieceFile> Open(const std::string &aPath);
  ~PieceFile();
  PieceFile(const PieceFile &) = delete;
  PieceFile &operator=(const PieceFile &) = delete;

  std::uint64_t Size() const { return FSize; }
  // Up to aCount bytes at aOffset (fewer only at the end); -1 with aError
  // set on a read error.
  long ReadAt(std::uint64_t aOffset, char *aBuffer, std::size_t aCount, std::string &aError) const;

private:
  PieceFile(int aDescriptor, std::uint64_t aSize) : FDescriptor(aDescriptor), FSize(aSize) {}
  int FDescriptor;
  std::uint64_t FSize;
};

struct ParallelOptions {
  unsigned jobs = 1;
  // The bytes a piece holds, about: it ends at the first line break from there on.
  std::size_t pieceBytes = std::size_t{4} << 20;
  // Gives a worker's copy of the settings what must not be shared between
  // threads (a pseudonymiser's memo, a vendor registry); what it returns
  // keeps those alive while the worker runs. Unset: the settings are shared as they are.
  std::function<std::shared_ptr<void>(MacfmtSettings &)> prepareWorker;
};

// Whether the settings' output can be made piece by piece: -x writing text
// (rewriting, -o, --annotate, --pseudonymise, --reverse), which holds no
// line or column of the input and keeps nothing from one line to the next.
// CSV and JSON records (they carry lines and columns), -a and --info
// records (set apart by blank lines between them) and the line-by-line modes
// (their messages name lines) run on one processor.
bool SplitsIntoPieces(const MacfmtSettings &aSettings);

enum class PiecesOutcome {
  NotSplit,   // too small to split or UTF-16: the caller runs the file on one processor
  Done,       // written whole
  ReadFailed, // a piece could not be read; its message is written, the output stops before it
  Stopped,    // a piece held a stretch too long to search: written up to it, as one runner stops there
};

// Runs aFile with aSettings in pieces on aOptions.jobs threads, writing to
// aOut and aErrors what one MacfmtRunner's RunSource writes for it.
// aFound is set when an address was found.
PiecesOutcome RunInPieces(const MacfmtSettings &aSettings, const PieceFile &aFile, std::string_view aName,
                          const ParallelOptions &aOptions, OutputBuffer &aOut, OutputBuffer &aErrors, bool &aFound);

} // namespace macfmt
