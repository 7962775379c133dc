// Byte streams in memory and the output buffer.
#include "ByteStreams.h"

#include <algorithm>
#include <cstring>

// Serves a text in memory in pieces, collects written text, and gathers output in a fixed buffer
// that is passed to its sink when room runs out, on Flush and on destruction.
long TextSource::Read(char *aBuffer, std::size_t aCount, std::string &) {
  const std::size_t count = std::min({aCount, FPiece, FText.size() - FPos});
  std::memcpy(aBuffer, FText.data() + FPos, count);
  FPos += count;
  return static_cast<long>(count);
}

bool TextSink::Write(const char *aData, std::size_t aCount, std::string &) {
  FText.append(aData, aCount);
  return true;
}

OutputBuffer::OutputBuffer(ByteSink &aSink, std::size_t aCapacity)
    : FSink(aSink), FData(new char[aCapacity]), FCapacity(aCapacity) {}

OutputBuffer::~OutputBuffer() { Flush(); }

void OutputBuffer::Append(std::string_view aText) {
  while (!aText.empty()) {
    // A text longer than the capacity goes in parts: 10 bytes with a capacity of 4 as 4, 4 and 2.
    const std::size_t count = std::min(aText.size(), FCapacity);
    std::memcpy(Reserve(count), aText.data(), count);
    Commit(count);
    aText.remove_prefix(count);
  }
}

void OutputBuffer::Flush() {
  // After an error the bytes are dropped but the size is still reset, so Reserve keeps finding
  // room and callers may go on appending.
  if (FSize > 0 && FError.empty())
    FSink.Write(FData.get(), FSize, FError);
  FSize = 0;
}
