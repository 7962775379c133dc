// Base64 (RFC 4648 alphabet) between bytes and text: the encoder breaks
// lines after every 76 characters (CR LF unless told otherwise), the decoder
// skips every character outside the alphabet. Whole texts in one call, as
// UTF-16 or 8-bit characters, or files piece by piece through the streaming
// encoder and decoder. Uses AVX2 where the processor has it.
#pragma once

#include "SupportExport.h"

#include <QtGlobal>

namespace rtl {

// Number of characters that Base64Encode writes for aSize bytes.
TARNWICK_SUPPORT_EXPORT qint64 Base64EncodedLength(qint64 aSize);

// Writes the Base64 text of aSize bytes at aData to aOut, which must hold
// Base64EncodedLength(aSize) characters: groups of four characters, the last
// one padded with "=", and CR LF right after every 76th character (so a text
// whose length is a multiple of 76 ends with CR LF).
TARNWICK_SUPPORT_EXPORT void Base64Encode(const uchar *aData, qint64 aSize, char16_t *aOut);
// The same text as 8-bit ASCII characters.
TARNWICK_SUPPORT_EXPORT void Base64Encode(const uchar *aData, qint64 aSize, char *aOut);

// The most bytes Base64Decode can write for aLength characters, plus the
// room its block stores may touch beyond the decoded bytes.
TARNWICK_SUPPORT_EXPORT qint64 Base64DecodeBufferSize(qint64 aLength);

// Decodes aLength characters at aText into aOut (of at least
// Base64DecodeBufferSize(aLength) bytes) and returns the number of bytes.
// Every character that is not one of the 64 alphabet characters is skipped
// wherever it stands ("=" included, so it ends nothing); a final group of
// three characters gives two bytes, of two one byte, of one nothing.
TARNWICK_SUPPORT_EXPORT qint64 Base64Decode(const char16_t *aText, qint64 aLength, uchar *aOut);
// The same for 8-bit characters (every byte from 0x80 up is skipped).
TARNWICK_SUPPORT_EXPORT qint64 Base64Decode(const char *aText, qint64 aLength, uchar *aOut);

// The line break of the streaming encoder.
enum class TBase64LineBreak {
  CrLf, // as Base64Encode writes: CR LF after every 76th character
  Lf,   // LF after every 76th character and after a shorter last line, as
        // text files are written on Linux
};

// Base64 of a byte stream that comes in pieces of any size, as 8-bit text:
// the pieces' texts in order are the text of all the bytes at once. With
// CrLf, that is Base64Encode's text.
class TARNWICK_SUPPORT_EXPORT TBase64Encoder {
public:
  explicit TBase64Encoder(TBase64LineBreak aLineBreak = TBase64LineBreak::CrLf);

  // The room that Encode needs for a piece of aSize bytes (and Finish for
  // its few characters, at most 8).
  static qint64 MaxEncodedSize(qint64 aSize);
  // Encodes the next aSize bytes at aData into aOut, which has room for
  // MaxEncodedSize(aSize) characters; returns the number written. Up to two
  // bytes that do not fill a group wait for the next piece.
  qint64 Encode(const uchar *aData, qint64 aSize, char *aOut);
  // Ends the text: the waiting bytes as a last group padded with "=", and
  // the final line break where one is due; returns the number of characters
  // written. The encoder can then start a new text.
  qint64 Finish(char *aOut);

private:
  TBase64LineBreak FLineBreak;
  uchar FCarry[3] = {};
  int FCarried = 0; // bytes waiting in FCarry
  int FColumn = 0;  // characters of the current line so far
};

// Decodes Base64 text that comes in pieces of any size, as Base64Decode
// decodes the whole text: characters outside the alphabet are skipped, and
// a group may be split between pieces.
class TARNWICK_SUPPORT_EXPORT TBase64Decoder {
public:
  // The room that Decode needs for a piece of aLength characters.
  static qint64 BufferSize(qint64 aLength);
  // Decodes the next aLength characters at aText into aOut (of at least
  // BufferSize(aLength) bytes); returns the number of bytes written.
  qint64 Decode(const char *aText, qint64 aLength, uchar *aOut);
  // Ends the text: the bytes of a last group of two or three characters (one
  // or two bytes, written to aOut); returns their number. The decoder can then
  // start a new text.
  qint64 Finish(uchar *aOut);

private:
  quint32 FGroup = 0;
  int FCollected = 0;
};

} // namespace rtl
