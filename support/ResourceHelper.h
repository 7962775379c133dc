// TResourceHelper: the support library's helper class. Its class (static)
// functions are grouped by concern below and implemented in one
// ResourceHelper<Concern>.cpp file each.
#pragma once

#include "rtl/Exception.h"
#include "rtl/Stream.h"
#include "rtl/Variant.h"

#include <QString>
#include <QStringList>

class TResourceHelper {
public:
  // --- Pattern matching (ResourceHelperRegEx.cpp) --------------------------

  // Tells whether sRegEx (PCRE syntax, Unicode mode, any Unicode line break
  // counts as a line break, empty matches never accepted) matches anywhere in
  // sTest. With Matches, the list is emptied, then every non-overlapping match
  // from left to right is appended as its whole text followed by its groups
  // up to the highest group that took part (a lower group that did not take
  // part is the empty text); the result is then whether the list is non-empty.
  // An invalid pattern raises rtl::ERegExError naming the offset and PCRE's
  // reason. A text that is not valid UTF-16 (a lone surrogate) matches nothing.
  static bool IsRegExMatch(const QString &sRegEx, const QString &sTest, QStringList *Matches = nullptr);

  // --- Version strings (ResourceHelperVersion.cpp) -------------------------

  // What CompareVersion returns for a text that is not a major.minor version.
  static constexpr int VersionCompareError = -2147483647 - 1;

  // True when VersionString is one run of ASCII digits, or two joined by one
  // "." (5, 1.2, 10.05); false for the empty text, ".1", "1.", "1.2.3" or
  // any other character.
  static bool IsValidVersionString(const QString &VersionString);
  // Compares two major.minor versions number by number (1.10 is above 1.9,
  // 1.01 equals 1.1): -1, 0 or 1. Returns VersionCompareError when either
  // text is not two non-empty digit runs joined by a "." or holds a number
  // above 65535 (a version field is 16 bits; such a number is refused rather
  // than cut to its low 16 bits).
  static int CompareVersion(const QString &VersionString1, const QString &VersionString2);

  // --- Text encoders and cleansing (ResourceHelperEncoders.cpp) ------------

  // aString with each quotation mark, "&", "<" and ">" replaced by its HTML
  // entity, in one pass (so "&lt;" becomes "&amp;lt;"); nothing else changes.
  static QString HTMLEncode(const QString &aString);
  // Form encoding over UTF-8 up to the first U+0000: ASCII letters, digits
  // and ! $ ' ( ) * - . _ @ stay, a space becomes "+", every other byte of
  // the UTF-8 form becomes "%XX" (upper-case hex). A surrogate outside a
  // pair is encoded as U+FFFD.
  static QString URLEncode(const QString &aString);
  // Base64 (RFC 4648 alphabet, "=" padding) of Size bytes at Data, with CR LF
  // right after every 76th character, so a text whose length is a multiple
  // of 76 ends with CR LF. Size 0 gives the empty text without reading Data.
  static QString EncodeBase64(const void *Data, quint32 Size);
  // Decodes Base64 leniently: every character outside the 64-character
  // alphabet (line breaks, spaces, "=", any non-ASCII character) is skipped;
  // a final group of three characters gives two bytes, of two one byte, of
  // one nothing.
  static QByteArray DecodeBase64(const QString &Data);
  // Repairs text whose bytes were read in the ANSI code page (rtl/CodePage.h)
  // although they were written in code page 1250: for the language "PL" or
  // "RO" (any letter case) the text is converted to ANSI bytes, with best fit
  // and "?" for characters the code page lacks, and read back as 1250; for
  // any other language it is read back in the ANSI code page.
  static QString ConvertAnsiToUTF(const QString &aString, const QString &iso6391);
  // minLen characters, or, when minLen is below maxlen, from minLen to
  // maxlen - 1 of them, drawn from "!" to "}" after re-seeding the
  // process-wide generator (rtl/Random.h; not fit for secrets).
  static QString makeRandomString(quint8 minLen, quint8 maxlen);
  // aString unchanged when it is an identifier (a Unicode letter or "_",
  // then Unicode letters, decimal digits or "_"); for the empty text a random
  // one of 15 characters; otherwise repaired in ASCII: a leading digit gets
  // "_" in front, a first character other than A-Z becomes "_", and every
  // later character other than ASCII letters, digits and "_" becomes "_".
  static QString MakeName(const QString &aString);
  // FileName without the characters a Windows path cannot hold: U+0000 to
  // U+001F, the quotation mark, "<", ">" and "|". Everything else (":", "*",
  // "?", both slashes included) stays, in its order.
  static QString CleanseFileName(const QString &FileName);
  // aString with only its ASCII letters and digits, in their order.
  static QString CleanseString(const QString &aString);

  // --- JSON builders (ResourceHelperJson.cpp) ------------------------------

  // Raised by JSONString for a list it cannot turn into an object.
  RTL_DECLARE_EXCEPTION(EJSONTransformError, rtl::Exception);

  // The compact JSON object of Values, read as name and value pairs in
  // order (a name that occurs twice is written twice). Raises
  // EJSONTransformError for an empty list, an odd number of elements, or a
  // name that is not a text (varString, varUString) of the form
  // [A-Za-z$_][A-Za-z0-9$_]*. Values are written as JSON::ValueToText does.
  static QString JSONString(rtl::TVariantList Values);
  // The compact JSON array of Values, each written as JSON::ValueToText does;
  // "[]" for an empty list.
  static QString JSONArray(rtl::TVariantList Values);

  // The steps of the JSON builders.
  class JSON {
  public:
    // text with backspace, tab, line feed, form feed, carriage return, the
    // quotation mark and the backslash as \b \t \n \f \r \" \\, and every
    // other character below U+0020 as \u00xx; all else unchanged.
    static QString EscapeText(const QString &text);
    // text between two quotation marks, unchanged inside.
    static QString QuoteText(const QString &text);
    // True when every element at an even position is a text (varString or
    // varUString, not varOleStr) that is a valid member name: a letter, "$"
    // or "_", then letters, digits, "$" or "_", all ASCII. A name ending in a
    // line break is refused. A failure of the pattern engine is passed on.
    static bool CheckNames(const rtl::TVariantList &Values);
    // The JSON text of one value: empty and null as null; integer kinds in
    // decimal (varUInt64 exact above the signed range); floats and currency
    // with up to 15 significant digits and a point (exponent form such as
    // 1E20 outside 1e-4 to 1e15), NaN and infinities as null; a date as the
    // quoted ISO 8601 text "YYYY-MM-DDThh:mm:ss.zzzZ" of its stored value
    // (null outside the years 1 to 9999); booleans as true or false; a text
    // that begins with "[" and ends with "]", or with "{" and "}", unchanged
    // (embedded JSON), any other text quoted and escaped; every other kind
    // as "not supported" in quotation marks.
    static QString ValueToText(const rtl::TVariant &value);
  };

  // --- Digests and check numbers (ResourceHelperDigests.cpp) ---------------

  // A check number of Source's UTF-16 units, of this system's own making
  // (not a published checksum): never negative, 0 for the empty text.
  static int CalcCheck(const QString &Source);
  // Lower-case hexadecimal MD5 of the whole file, opened read-only while
  // others may read and write it. A file that cannot be opened raises
  // rtl::EFOpenError naming it; a read error raises rtl::EReadError.
  static QString CalcMD5(const QString &aFileName);
  // Lower-case hexadecimal MD5 of the stream's bytes from its position to
  // its end, where it then stands. Errors of the stream are passed on.
  static QString CalcMD5(rtl::TStream &aStream);
  // As CalcMD5, with SHA-256.
  static QString CalcSHA256(const QString &aFileName);
  static QString CalcSHA256(rtl::TStream &aStream);
  // The 32 bytes of the SHA-256 of aString's UTF-8 form.
  static QByteArray SHA256(const QString &aString);
};
