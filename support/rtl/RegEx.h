// Regular expressions over UTF-16 text, compiled and matched by PCRE2 with
// 16-bit code units; the options are the caller's.
#pragma once

#include "SupportExport.h"

#include <QString>

#include <cstdint>

struct pcre2_real_code_16;
struct pcre2_real_match_data_16;

namespace rtl {

// Compile options, combined with "|".
enum TRegExCompileOption : unsigned {
  rcoNone = 0,
  // Unicode mode: pattern and texts are UTF-16, a surrogate pair is one
  // character, and a text that is not valid UTF-16 is a match error.
  rcoUtf = 1u << 0,
  // Every Unicode line break (CR, LF, CR LF, NEL, U+2028 ...) counts as one;
  // without it, the line break the engine was built with (LF).
  rcoAnyNewline = 1u << 1,
};
using TRegExCompileOptions = unsigned;

// Match options, combined with "|".
enum TRegExMatchOption : unsigned {
  rmoNone = 0,
  // An empty match is never accepted: other alternatives are tried instead.
  rmoNotEmpty = 1u << 0,
};
using TRegExMatchOptions = unsigned;

// A compiled pattern. Compiling raises ERegExError naming the offset in the
// pattern and the engine's reason. Once compiled it is only read, so several
// threads may match with it at once, each through its own TRegExMatch.
class TARNWICK_SUPPORT_EXPORT TRegEx {
public:
  TRegEx(const QString &aPattern, TRegExCompileOptions aOptions);
  ~TRegEx();
  TRegEx(const TRegEx &) = delete;
  TRegEx &operator=(const TRegEx &) = delete;

  TRegExCompileOptions Options() const { return FOptions; }

private:
  friend class TRegExMatch;
  pcre2_real_code_16 *FCode = nullptr;
  TRegExCompileOptions FOptions;
};

// Matching with one compiled pattern: the first match in a text, then the
// ones after it, each search starting where the previous match ended. A
// match error (a text that is not valid UTF-16 in Unicode mode, the
// engine's match or depth limit) raises ERegExError; no match is false.
// The pattern must outlive the object.
class TARNWICK_SUPPORT_EXPORT TRegExMatch {
public:
  explicit TRegExMatch(const TRegEx &aRegEx);
  ~TRegExMatch();
  TRegExMatch(const TRegExMatch &) = delete;
  TRegExMatch &operator=(const TRegExMatch &) = delete;

  // Searches aText from its start. In Unicode mode the text's UTF-16 is
  // checked here, once for this text and all the FindNext calls after it.
  bool Find(const QString &aText, TRegExMatchOptions aOptions);
  // The next match after the last one found; false once there is none. An
  // empty match is followed by a search that takes no empty match at the
  // same place, so the search always moves on.
  bool FindNext();

  // After a match: 1 + the highest group that took part in it (group 0 is
  // the whole match).
  int GroupCount() const { return FGroupCount; }
  // The text of a group; the empty text for a group that did not take part.
  QString Group(int aGroup) const;

private:
  bool search(std::size_t aStart, std::uint32_t aOptions);

  const TRegEx &FRegEx;
  pcre2_real_match_data_16 *FMatchData = nullptr;
  QString FText;
  TRegExMatchOptions FOptions = rmoNone;
  int FGroupCount = 0;
};

} // namespace rtl
