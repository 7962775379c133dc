// Byte streams in memory and the output buffer.
#include "ByteStreams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace macfmt {

// Hands out and collects texts in memory, gathers output into blocks, and converts between UTF-16
// and UTF-8. TextDecoder settles the encoding on its first Read; after that UTF-8 goes straight
// from the source to the caller's buffer, while UTF-16 passes through FRaw and, where the caller's
// buffer cuts a character, FSpill. Utf16Sink turns such UTF-8 back into units and appends them to
// an OutputBuffer, which writes to a sink of its own. As 0 from Read means the end, the decoder
// reads on rather than return 0 for a mark or half a character.
long TextSource::Read(char *aBuffer, std::size_t aCount, std::string &) {
  const std::size_t count = std::min({aCount, FPiece, FText.size() - FPos});
  std::memcpy(aBuffer, FText.data() + FPos, count);
  FPos += count;
  return static_cast<long>(count);
}

bool TextSource::Rewind(std::string &aError) {
  if (!FRewindable)
    return ByteSource::Rewind(aError);
  FPos = 0;
  return true;
}

bool TextSink::Write(const char *aData, std::size_t aCount, std::string &) {
  FText.append(aData, aCount);
  return true;
}

OutputBuffer::OutputBuffer(ByteSink &aSink, std::size_t aCapacity)
    : FSink(aSink), FData(new char[aCapacity]), FCapacity(aCapacity) {}

// The sink must outlive the buffer, since what is still gathered is written here. Nobody can ask
// for an error after this, so a caller who needs to know calls Flush first.
OutputBuffer::~OutputBuffer() { Flush(); }

void OutputBuffer::Append(std::string_view aText) {
  if (aText.size() >= FCapacity) {
    // A piece as large as the buffer (a rewritten block) goes to the sink as
    // it is, without a copy through the buffer.
    Flush();
    if (FError.empty())
      FSink.Write(aText.data(), aText.size(), FError);
    return;
  }
  while (!aText.empty()) {
    const std::size_t count = std::min(aText.size(), FCapacity);
    std::memcpy(Reserve(count), aText.data(), count);
    Commit(count);
    aText.remove_prefix(count);
  }
}

// After an error nothing more reaches the sink, yet FSize still goes back to 0: Reserve relies on
// a flush to make room, so its pointer stays inside the block even then.
void OutputBuffer::Flush() {
  if (FSize > 0 && FError.empty())
    FSink.Write(FData.get(), FSize, FError);
  FSize = 0;
}

namespace {

constexpr std::size_t rawCapacity = 1 << 16;

// The number of bytes of the UTF-8 sequence that aLead begins, or 0 for a
// byte that begins none.
std::size_t sequenceLength(unsigned char aLead) {
  if (aLead < 0x80)
    return 1;
  // C0 and C1 could only begin overlong forms and are left out, as are leads above F4, which would
  // pass U+10FFFF.
  if (aLead >= 0xC2 && aLead <= 0xDF)
    return 2;
  if (aLead >= 0xE0 && aLead <= 0xEF)
    return 3;
  if (aLead >= 0xF0 && aLead <= 0xF4)
    return 4;
  return 0;
}

std::size_t putUtf8(char *aOut, std::uint32_t aValue) {
  if (aValue < 0x80) {
    aOut[0] = static_cast<char>(aValue);
    return 1;
  }
  if (aValue < 0x800) {
    aOut[0] = static_cast<char>(0xC0 | aValue >> 6);
    aOut[1] = static_cast<char>(0x80 | (aValue & 0x3F));
    return 2;
  }
  // Surrogate values are not refused here: a lone D83D becomes ED A0 BD, which Utf16Sink turns
  // back into D83D.
  if (aValue < 0x10000) {
    aOut[0] = static_cast<char>(0xE0 | aValue >> 12);
    aOut[1] = static_cast<char>(0x80 | (aValue >> 6 & 0x3F));
    aOut[2] = static_cast<char>(0x80 | (aValue & 0x3F));
    return 3;
  }
  aOut[0] = static_cast<char>(0xF0 | aValue >> 18);
  aOut[1] = static_cast<char>(0x80 | (aValue >> 12 & 0x3F));
  aOut[2] = static_cast<char>(0x80 | (aValue >> 6 & 0x3F));
  aOut[3] = static_cast<char>(0x80 | (aValue & 0x3F));
  return 4;
}

} // namespace

long TextDecoder::Read(char *aBuffer, std::size_t aCount, std::string &aError) {
  if (!FDetected)
    return Detect(aBuffer, aCount, aError);
  switch (FEncoding) {
  case TextEncoding::Utf8:
  case TextEncoding::Utf8WithMark:
    return FSource.Read(aBuffer, aCount, aError);
  case TextEncoding::Utf16Le:
  case TextEncoding::Utf16Be:
    break;
  }
  return DecodeUtf16(aBuffer, aCount, aError);
}

// Reads until the first bytes tell the encoding (a byte order mark needs up
// to three; any other first byte decides at once, so a terminal's first line
// is not held back).
long TextDecoder::Detect(char *aBuffer, std::size_t aCount, std::string &aError) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(aBuffer[i]); };
  std::size_t have = 0;
  bool ended = false;
  for (;;) {
    // Stays true while the bytes so far agree with EF BB BF. EF followed by 41 makes it false at
    // two bytes, and both are then kept as text.
    const bool utf8Mark = have >= 1 && byte(0) == 0xEF && (have < 2 || byte(1) == 0xBB) && (have < 3 || byte(2) == 0xBF);
    const bool utf16Mark = have >= 1 && (byte(0) == 0xFF || byte(0) == 0xFE) && have < 2;
    const bool undecided = have == 0 || (utf8Mark && have < 3) || utf16Mark;
    if (!undecided || ended || have >= aCount)
      break;
    const long count = FSource.Read(aBuffer + have, aCount - have, aError);
    if (count < 0)
      return -1;
    ended = count == 0;
    have += static_cast<std::size_t>(count);
  }
  FDetected = true;
  std::size_t mark = 0;
  if (have >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    FEncoding = TextEncoding::Utf8WithMark;
    mark = 3;
  } else if (have >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    FEncoding = TextEncoding::Utf16Le;
    mark = 2;
  } else if (have >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
    FEncoding = TextEncoding::Utf16Be;
    mark = 2;
  }
  if (FEncoding == TextEncoding::Utf16Le || FEncoding == TextEncoding::Utf16Be) {
    // The first read may have brought up to aCount bytes, which can be more than the usual
    // capacity. They must move to FRaw before decoding, because DecodeUtf16 writes its result over
    // aBuffer.
    FRawCapacity = std::max(rawCapacity, have);
    FRaw.reset(new char[FRawCapacity]);
    std::memcpy(FRaw.get(), aBuffer + mark, have - mark);
    FRawEnd = have - mark;
    FRawDone = ended;
    return DecodeUtf16(aBuffer, aCount, aError);
  }
  // Returning 0 here would tell the caller that the text has ended. FDetected is already set, so
  // this call goes on to the source and not back into Detect.
  if (mark == have && !ended)
    return Read(aBuffer, aCount, aError); // only the mark so far
  std::memmove(aBuffer, aBuffer + mark, have - mark);
  return static_cast<long>(have - mark);
}

long TextDecoder::DecodeUtf16(char *aBuffer, std::size_t aCount, std::string &aError) {
  const bool big = FEncoding == TextEncoding::Utf16Be;
  const auto unitAt = [&](std::size_t aPos) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(FRaw[aPos]), b = static_cast<unsigned char>(FRaw[aPos + 1]);
    return big ? (a << 8 | b) : (b << 8 | a);
  };
  // The rest of a cut character comes before anything new. If it alone fills the buffer, the loop
  // below converts nothing and what remains in FSpill is kept for the next call.
  std::size_t produced = std::min(aCount, FSpill.size());
  std::memcpy(aBuffer, FSpill.data(), produced);
  FSpill.erase(0, produced);
  for (;;) {
    while (FRawEnd - FRawStart >= 2 && produced < aCount) {
      std::uint32_t value = unitAt(FRawStart);
      std::size_t used = 2;
      if (value >= 0xD800 && value <= 0xDBFF) {
        // Once the source has ended no second half can come, so the lone unit is converted by
        // itself.
        if (FRawEnd - FRawStart < 4 && !FRawDone)
          break; // the pair's second half is still to come
        if (FRawEnd - FRawStart >= 4) {
          const std::uint32_t low = unitAt(FRawStart + 2);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600 (hex).
            value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
            used = 4;
          }
        }
      }
      char character[4];
      const std::size_t length = putUtf8(character, value);
      const std::size_t fits = std::min(length, aCount - produced);
      std::memcpy(aBuffer + produced, character, fits);
      // Overwriting FSpill loses nothing: it is non-empty only when the buffer is full, and that
      // ends the loop.
      FSpill.assign(character + fits, length - fits); // what did not fit goes first next time
      produced += fits;
      FRawStart += used;
    }
    if (produced > 0)
      return static_cast<long>(produced);
    if (FRawDone) {
      // With the source ended, the loop above leaves at most one byte, the odd one. Moving
      // FRawStart to the end makes later calls return 0 again without touching FLeftover.
      if (FRawEnd > FRawStart)
        FLeftover.assign(FRaw.get() + FRawStart, FRawEnd - FRawStart);
      FRawStart = FRawEnd;
      return 0;
    }
    // At most three bytes are left over (a first half and one odd byte), so there is always room
    // to read. That matters because a read of 0 bytes would be taken for the end.
    std::memmove(FRaw.get(), FRaw.get() + FRawStart, FRawEnd - FRawStart);
    FRawEnd -= FRawStart;
    FRawStart = 0;
    // Two raw bytes give at most three of UTF-8: read about what fits.
    const std::size_t room = std::min(FRawCapacity - FRawEnd, std::max<std::size_t>(aCount / 3 * 2, 4));
    const long count = FSource.Read(FRaw.get() + FRawEnd, room, aError);
    if (count < 0)
      return -1;
    FRawDone = count == 0;
    FRawEnd += static_cast<std::size_t>(count);
  }
}

void Utf16Sink::Unit(unsigned aUnit) {
  const char high = static_cast<char>(aUnit >> 8), low = static_cast<char>(aUnit & 0xFF);
  FTarget.Append(FBigEndian ? high : low);
  FTarget.Append(FBigEndian ? low : high);
}

bool Utf16Sink::Write(const char *aData, std::size_t aCount, std::string &) {
  std::size_t pos = 0;
  while (pos < aCount) {
    // The count goes back to 0 once it reaches the length the first byte asks for, at most 4, so
    // this index stays within FPending.
    FPending[FPendingCount++] = static_cast<unsigned char>(aData[pos++]);
    const std::size_t length = sequenceLength(FPending[0]);
    if (length == 0) {
      Unit(0xFFFD); // not from TextDecoder; marked rather than dropped
      FPendingCount = 0;
      continue;
    }
    if (FPendingCount < length)
      continue;
    // The shift leaves the lead byte's value bits: mask 1F for two bytes, 0F for three, 07 for
    // four.
    std::uint32_t value = length == 1 ? FPending[0] : FPending[0] & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
      value = value << 6 | (FPending[i] & 0x3F);
    FPendingCount = 0;
    // The reverse of the decoder's sum: 1F600 less 10000 is F600, whose upper bits 3D give D83D
    // and lower ten bits 200 give DE00.
    if (value >= 0x10000) {
      value -= 0x10000;
      Unit(0xD800 + (value >> 10));
      Unit(0xDC00 + (value & 0x3FF));
    } else
      Unit(value);
  }
  return true;
}

} // namespace macfmt
