// Pieces of one file searched by worker threads and written in order.
#include "ParallelRun.h"

#include "MacPseudonymStream.h"
#include "SourceReader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace macfmt {

namespace {

// A piece of the file as a source: its bytes from begin to end, read at offsets.
class RangeSource : public ByteSource {
public:
  RangeSource(const PieceFile &aFile, std::uint64_t aBegin, std::uint64_t aEnd)
      : FFile(aFile), FPos(aBegin), FEnd(aEnd) {}
  long Read(char *aBuffer, std::size_t aCount, std::string &aError) override {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(aCount, FEnd - FPos));
    if (count == 0)
      return 0;
    const long n = FFile.ReadAt(FPos, aBuffer, count, aError);
    if (n > 0)
      FPos += static_cast<std::uint64_t>(n);
    return n;
  }

private:
  const PieceFile &FFile;
  std::uint64_t FPos;
  std::uint64_t FEnd;
};

// Appends what is written to the string it is pointed at.
class StringSink : public ByteSink {
public:
  bool Write(const char *aData, std::size_t aCount, std::string & /*aError*/) override {
    Target->append(aData, aCount);
    return true;
  }
  std::string *Target = nullptr;
};

// Bytes at a piece's start that the runner would take for a byte order
// mark (its decoder looks at a source's first bytes): no piece starts there.
bool LooksLikeByteOrderMark(const char *aBytes, std::size_t aCount) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(aBytes[i]); };
  if (aCount >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)))
    return true;
  return aCount >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF;
}

// The offset after the first line break at or after aFrom at which a piece
// may start, or the file's size. False on a read error (aError set).
bool NextPieceStart(const PieceFile &aFile, std::uint64_t aFrom, std::uint64_t &aStart, std::string &aError) {
  constexpr std::size_t window = 1 << 16;
  std::vector<char> bytes(window + 3);
  std::uint64_t at = aFrom;
  while (at < aFile.Size()) {
    const long n = aFile.ReadAt(at, bytes.data(), bytes.size(), aError);
    if (n < 0)
      return false;
    const std::size_t have = static_cast<std::size_t>(n);
    const std::size_t searched = std::min(have, window);
    for (std::size_t pos = 0; pos < searched;) {
      const void *found = std::memchr(bytes.data() + pos, '\n', searched - pos);
      if (!found)
        break;
      const std::size_t after = static_cast<std::size_t>(static_cast<const char *>(found) - bytes.data()) + 1;
      if (!LooksLikeByteOrderMark(bytes.data() + after, have - after)) {
        aStart = at + after;
        return true;
      }
      pos = after;
    }
    if (have < bytes.size())
      break;
    at += searched;
  }
  aStart = aFile.Size();
  return true;
}

struct Piece {
  std::uint64_t begin = 0, end = 0;
  std::string out, errors;
  bool read = true;     // false: reading failed, the message is in errors
  bool stopped = false; // the runner stopped in it (a stretch too long to search)
  bool done = false;
};

} // namespace

bool SplitsIntoPieces(const MacfmtSettings &aSettings) {
  // -a and --info records are set apart by blank lines between them, which
  // depend on the records before. Pseudonyms replace every notation of each
  // address known from the whole file: its addresses are collected first
  // (RunInPieces), and every piece is given them.
  return aSettings.mode == MacfmtSettings::Mode::Extract && aSettings.output == MacfmtSettings::Output::Text &&
         !aSettings.allFormats && !aSettings.info;
}

PiecesOutcome RunInPieces(const MacfmtSettings &aSettings, const PieceFile &aFile, std::string_view aName,
                          const ParallelOptions &aOptions, OutputBuffer &aOut, OutputBuffer &aErrors, bool &aFound) {
  const std::size_t pieceBytes = std::max<std::size_t>(aOptions.pieceBytes, 1);
  if (aOptions.jobs < 2 || aFile.Size() < 2 * static_cast<std::uint64_t>(pieceBytes))
    return PiecesOutcome::NotSplit;
  std::string error;
  char head[2] = {};
  if (aFile.ReadAt(0, head, 2, error) == 2 && LooksLikeByteOrderMark(head, 2))
    return PiecesOutcome::NotSplit; // UTF-16: decoded as one text

  // The pieces' bounds; a file that cannot be read here is left to the
  // one-core path, which says so.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bounds;
  for (std::uint64_t begin = 0; begin < aFile.Size();) {
    std::uint64_t end = aFile.Size();
    if (aFile.Size() - begin > pieceBytes && !NextPieceStart(aFile, begin + pieceBytes - 1, end, error))
      return PiecesOutcome::NotSplit;
    bounds.emplace_back(begin, end);
    begin = end;
  }
  if (bounds.size() < 2)
    return PiecesOutcome::NotSplit;

  const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(aOptions.jobs, bounds.size()));

  // Pseudonyms: the addresses of the whole file, as one runner collects them
  // before it writes: what a piece shows does not depend on the others, so
  // each thread collects from pieces in turn and the sets are put together.
  // A file with more than can be kept, or one that cannot be read, is left to
  // one runner, which says so.
  std::shared_ptr<const mac::KnownAddresses> known;
  if (aSettings.pseudonyms && !aSettings.knownAddresses) {
    std::vector<mac::KnownAddresses> sets(workers);
    std::atomic<std::size_t> nextPiece{0};
    std::atomic<bool> failed{false};
    const auto collect = [&](unsigned aWorker) {
      std::vector<char> buffer(std::size_t{256} << 10);
      std::string readError;
      for (std::size_t i; !failed && (i = nextPiece++) < bounds.size();) {
        RangeSource piece(aFile, bounds[i].first, bounds[i].second);
        TextDecoder decoder(piece); // the first piece may start with UTF-8's byte order mark
        mac::AddressCollector collector(sets[aWorker]);
        for (;;) {
          const long count = decoder.Read(buffer.data(), buffer.size(), readError);
          if (count < 0)
            failed = true;
          if (count <= 0)
            break;
          collector.Collect(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        }
        collector.Finish();
        if (sets[aWorker].Full())
          failed = true;
      }
    };
    std::vector<std::thread> collectors;
    for (unsigned i = 0; i < workers; ++i)
      collectors.emplace_back(collect, i);
    for (std::thread &thread : collectors)
      thread.join();
    auto all = std::make_shared<mac::KnownAddresses>();
    for (const mac::KnownAddresses &set : sets)
      failed = failed || !all->AddAll(set);
    if (failed)
      return PiecesOutcome::NotSplit;
    known = std::move(all);
  }

  // At most this many pieces are taken before the oldest is written.
  const std::size_t window = 2 * static_cast<std::size_t>(workers);
  std::deque<Piece> pieces(bounds.size());
  for (std::size_t i = 0; i < bounds.size(); ++i)
    pieces[i].begin = bounds[i].first, pieces[i].end = bounds[i].second;

  std::mutex lock;
  std::condition_variable changed;
  std::size_t next = 0;    // the first piece no worker has taken
  std::size_t written = 0; // the pieces written so far
  bool stop = false;
  std::vector<char> foundBy(workers, 0);
  // Output strings written out are handed back for later pieces, so that
  // their memory is taken once, not mapped and faulted in for every piece.
  std::vector<std::string> spare;

  const auto work = [&](unsigned aWorker) {
    MacfmtSettings settings = aSettings;
    // A runner reads its source in blocks of this size, taken anew for every
    // piece: smaller blocks fault in less memory per piece and stay in the
    // cache. The output does not depend on the block size.
    settings.blockSize = std::min<std::size_t>(settings.blockSize, std::size_t{256} << 10);
    // A copy of the addresses for each worker: a runner adds to its set as it
    // reads (nothing new here, but the table may grow), so none is shared.
    if (known)
      settings.knownAddresses = std::make_shared<mac::KnownAddresses>(*known);
    const std::shared_ptr<void> held = aOptions.prepareWorker ? aOptions.prepareWorker(settings) : nullptr;
    StringSink outSink, errorSink;
    OutputBuffer out(outSink), errors(errorSink, 1 << 14);
    MacfmtRunner runner(settings, out, errors);
    for (;;) {
      Piece *piece;
      {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return stop || next >= pieces.size() || next < written + window; });
        if (stop || next >= pieces.size())
          break;
        piece = &pieces[next++];
        if (!spare.empty()) {
          piece->out = std::move(spare.back());
          spare.pop_back();
        }
      }
      // A filter writes about what it reads; -o little.
      if (!settings.onlyMatching)
        piece->out.reserve(static_cast<std::size_t>(piece->end - piece->begin) + (1 << 12));
      outSink.Target = &piece->out;
      errorSink.Target = &piece->errors;
      RangeSource source(aFile, piece->begin, piece->end);
      runner.SetFirstByte(piece->begin);
      piece->read = runner.RunSource(source, aName);
      piece->stopped = runner.Stopped();
      out.Flush();
      errors.Flush();
      {
        std::lock_guard guard(lock);
        piece->done = true;
      }
      changed.notify_all();
    }
    foundBy[aWorker] = runner.Succeeded() ? 1 : 0;
  };

  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (unsigned i = 0; i < workers; ++i)
    threads.emplace_back(work, i);

  bool readFailed = false, stopped = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Piece &piece = pieces[i];
    {
      std::unique_lock guard(lock);
      changed.wait(guard, [&] { return piece.done; });
    }
    aOut.Append(piece.out);
    aErrors.Append(piece.errors);
    piece.out.clear();
    std::string().swap(piece.errors);
    {
      std::lock_guard guard(lock);
      spare.push_back(std::move(piece.out));
      if (!piece.read || piece.stopped || aOut.Failed()) {
        readFailed = !piece.read;
        stopped = piece.stopped;
        stop = true;
      } else {
        written = i + 1;
      }
    }
    changed.notify_all();
    if (stop)
      break;
  }
  for (std::thread &thread : threads)
    thread.join();
  aFound = std::any_of(foundBy.begin(), foundBy.end(), [](char f) { return f != 0; });
  return readFailed ? PiecesOutcome::ReadFailed : stopped ? PiecesOutcome::Stopped : PiecesOutcome::Done;
}

} // namespace macfmt
