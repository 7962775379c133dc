// How macfmt writes text it did not make: UTF-8 checked in one place,
// input quoted for messages, vendor names escaped for a terminal and for a
// later -x, and the fields of CSV and JSON.
#pragma once

#include "ByteStreams.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace macfmt {

// The length of the valid UTF-8 sequence at aText[aPos], or 0 when none
// starts there (a stray continuation byte, an overlong form, a surrogate, a
// cut-off sequence, a value above U+10FFFF). The one UTF-8 check of macfmt.
std::size_t Utf8SequenceLength(std::string_view aText, std::size_t aPos);
// Whether aText is valid UTF-8.
bool IsValidUtf8(std::string_view aText);
// The characters in aText, as columns count them: each UTF-8 sequence is
// one, and so is each byte that is part of none. aContinuations carries a
// sequence cut at the end of aText into the next piece (0 at a line's start).
std::size_t CountCharacters(std::string_view aText, std::size_t &aContinuations);

// aText for a message: printable ASCII and valid UTF-8 as they are, other
// bytes as \xNN, cut after aLimit bytes with "..." added.
std::string QuoteForMessage(std::string_view aText, std::size_t aLimit = 64);
// aText for text output: printable ASCII and valid UTF-8 as they are; as
// \xNN each byte of a control character (C0, DEL and C1), of a
// bidirectional control (U+202A to U+202E, U+2066 to U+2069), of an invalid
// sequence, "\" and the characters in aAlsoEscaped; and the separators of
// anything in it that macfmt -x or -x --reverse would take for an address,
// so that the text shows as it is on a terminal and a later -x finds
// nothing in it.
std::string EscapedForText(std::string_view aText, std::string_view aAlsoEscaped = {});

// The JSON text of a string between quotation marks, escaped as the
// support library's JSON steps escape it (the test compares the two).
std::string JsonText(std::string_view aText);
void AppendJsonText(OutputBuffer &aOut, std::string_view aText);
// A text field of a CSV record as RFC 4180 quotes it: between quotation
// marks, with each inner one doubled, when it holds a comma, a semicolon, a
// quotation mark, a tab or a line break. A field that a spreadsheet would run
// as a formula ("=", "+", "-", "@", a tab or a carriage return first) gets a
// "'" before it, inside the quotation marks, so that it is read as text.
// Numbers are not written through it.
void AppendCsvField(OutputBuffer &aOut, std::string_view aField);

} // namespace macfmt
