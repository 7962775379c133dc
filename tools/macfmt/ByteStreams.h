// Byte streams of the macfmt command: a source read as its bytes arrive (a
// file, standard input, a text in memory) and a sink that takes every byte
// it is given (standard output, standard error, a text in memory).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class ByteSource {
public:
  virtual ~ByteSource() = default;
  // Up to aCount bytes, as many as are there now but at least one unless
  // the end is reached (0); -1 on a read error, with aError set. A source
  // that waits (a pipe, a terminal) returns what it has rather than wait
  // for a full block.
  virtual long Read(char *aBuffer, std::size_t aCount, std::string &aError) = 0;
};

class ByteSink {
public:
  virtual ~ByteSink() = default;
  // Writes all aCount bytes; false on a write error, with aError set.
  virtual bool Write(const char *aData, std::size_t aCount, std::string &aError) = 0;
};

// A file opened for reading, or standard input for the name "-". Nothing
// and aError set when it cannot be opened (missing, a folder, no right).
std::unique_ptr<ByteSource> OpenInputFile(const std::string &aPath, std::string &aError);
// Standard output and standard error.
ByteSink &StandardOutput();
ByteSink &StandardError();

// A text in memory handed out in pieces of at most aPiece bytes (for tests
// of block boundaries).
class TextSource : public ByteSource {
public:
  explicit TextSource(std::string aText, std::size_t aPiece = 1 << 20) : FText(std::move(aText)), FPiece(aPiece) {}
  long Read(char *aBuffer, std::size_t aCount, std::string &aError) override;

private:
  std::string FText;
  std::size_t FPiece;
  std::size_t FPos = 0;
};

// Collects what is written.
class TextSink : public ByteSink {
public:
  bool Write(const char *aData, std::size_t aCount, std::string &aError) override;
  const std::string &Text() const { return FText; }

private:
  std::string FText;
};

// A buffer in front of a sink: output is gathered in large blocks and
// written when the buffer fills or Flush is called. A write error is kept
// and later writes are dropped; Failed and Error tell.
class OutputBuffer {
public:
  explicit OutputBuffer(ByteSink &aSink, std::size_t aCapacity = 1 << 18);
  OutputBuffer(const OutputBuffer &) = delete;
  OutputBuffer &operator=(const OutputBuffer &) = delete;
  ~OutputBuffer();

  // Room for aCount bytes (at most the capacity); Commit says how many of
  // them were used.
  char *Reserve(std::size_t aCount) {
    if (FCapacity - FSize < aCount)
      Flush();
    return FData.get() + FSize;
  }
  void Commit(std::size_t aCount) { FSize += aCount; }
  void Append(std::string_view aText);
  void Append(char aChar) { *Reserve(1) = aChar, Commit(1); }
  // Writes what is gathered.
  void Flush();
  bool Failed() const { return !FError.empty(); }
  const std::string &Error() const { return FError; }

private:
  ByteSink &FSink;
  std::unique_ptr<char[]> FData;
  std::size_t FCapacity;
  std::size_t FSize = 0;
  std::string FError;
};
