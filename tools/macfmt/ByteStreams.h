// Byte streams of the macfmt command: a source read as its bytes arrive (a
// file, standard input, a text in memory) and a sink that takes every byte
// it is given (standard output, standard error, a text in memory).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace macfmt {

class ByteSource {
public:
  virtual ~ByteSource() = default;
  // Up to aCount bytes, as many as are there now but at least one unless
  // the end is reached (0); -1 on a read error, with aError set. A source
  // that waits (a pipe, a terminal) returns what it has rather than wait
  // for a full block.
  virtual long Read(char *aBuffer, std::size_t aCount, std::string &aError) = 0;
  // Whether the source can be read again from its start (a regular file):
  // then Rewind goes back there, false with aError set when it cannot.
  virtual bool CanRewind() const { return false; }
  virtual bool Rewind(std::string &aError) {
    aError = "cannot be read again";
    return false;
  }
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
// of block boundaries); with aRewindable it is read again as a file is.
class TextSource : public ByteSource {
public:
  explicit TextSource(std::string aText, std::size_t aPiece = 1 << 20, bool aRewindable = false)
      : FText(std::move(aText)), FPiece(aPiece), FRewindable(aRewindable) {}
  long Read(char *aBuffer, std::size_t aCount, std::string &aError) override;
  bool CanRewind() const override { return FRewindable; }
  bool Rewind(std::string &aError) override;

private:
  std::string FText;
  std::size_t FPiece;
  bool FRewindable;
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

// The encoding of a text source, told by its first bytes: a byte order mark
// of UTF-16 (either order) or UTF-8; without one, UTF-8.
enum class TextEncoding { Utf8, Utf8WithMark, Utf16Le, Utf16Be };

// A source read as UTF-8 whatever its encoding: UTF-8's byte order mark is
// dropped, UTF-16 is converted. A UTF-16 unit that is half of no pair (a lone
// surrogate) becomes the three bytes UTF-8 would give its value, so that
// Utf16Sink writes it back as it came.
class TextDecoder : public ByteSource {
public:
  explicit TextDecoder(ByteSource &aSource) : FSource(aSource) {}
  long Read(char *aBuffer, std::size_t aCount, std::string &aError) override;

  // Known after the first Read.
  TextEncoding Encoding() const { return FEncoding; }
  // The last byte of a UTF-16 text of odd length, which is half a unit and
  // so no character (known at the end).
  std::string_view Leftover() const { return FLeftover; }

private:
  long Detect(char *aBuffer, std::size_t aCount, std::string &aError);
  long DecodeUtf16(char *aBuffer, std::size_t aCount, std::string &aError);

  ByteSource &FSource;
  bool FDetected = false;
  TextEncoding FEncoding = TextEncoding::Utf8;
  std::unique_ptr<char[]> FRaw; // UTF-16 bytes read and not yet converted
  std::size_t FRawCapacity = 0, FRawStart = 0, FRawEnd = 0;
  std::string FSpill; // the rest of a character that did not fit the caller's buffer
  bool FRawDone = false; // the source has ended
  std::string FLeftover;
};

class OutputBuffer;

// Writes UTF-8 (as TextDecoder gives it) to aTarget as UTF-16 in the given
// byte order. A sequence cut between two writes is completed by the next.
class Utf16Sink : public ByteSink {
public:
  Utf16Sink(OutputBuffer &aTarget, bool aBigEndian) : FTarget(aTarget), FBigEndian(aBigEndian) {}
  bool Write(const char *aData, std::size_t aCount, std::string &aError) override;

private:
  void Unit(unsigned aUnit);
  OutputBuffer &FTarget;
  bool FBigEndian;
  unsigned char FPending[4] = {};
  std::size_t FPendingCount = 0;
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

} // namespace macfmt
