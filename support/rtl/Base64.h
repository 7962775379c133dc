// Base64 (RFC 4648 alphabet) between bytes and UTF-16 text: the encoder
// breaks lines with CR LF after every 76 characters, the decoder skips every
// character outside the alphabet. Uses AVX2 where the processor has it.
#pragma once

#include <QtGlobal>

namespace rtl {

// Number of UTF-16 characters that Base64Encode writes for aSize bytes.
qint64 Base64EncodedLength(qint64 aSize);

// Writes the Base64 text of aSize bytes at aData to aOut, which must hold
// Base64EncodedLength(aSize) characters: groups of four characters, the last
// one padded with "=", and CR LF right after every 76th character (so a text
// whose length is a multiple of 76 ends with CR LF).
void Base64Encode(const uchar *aData, qint64 aSize, char16_t *aOut);

// The most bytes Base64Decode can write for aLength characters, plus the
// room its block stores may touch beyond the decoded bytes.
qint64 Base64DecodeBufferSize(qint64 aLength);

// Decodes aLength characters at aText into aOut (of at least
// Base64DecodeBufferSize(aLength) bytes) and returns the number of bytes.
// Every character that is not one of the 64 alphabet characters is skipped
// wherever it stands ("=" included, so it ends nothing); a final group of
// three characters gives two bytes, of two one byte, of one nothing.
qint64 Base64Decode(const char16_t *aText, qint64 aLength, uchar *aOut);

} // namespace rtl
