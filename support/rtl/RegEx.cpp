// rtl::TRegEx and rtl::TRegExMatch over PCRE2 with 16-bit code units.
#include "rtl/RegEx.h"

#include "rtl/Exception.h"

#include <pcre2.h>

#include <memory>
#include <new>

namespace rtl {

namespace {

QString engineMessage(int aErrorCode) {
  PCRE2_UCHAR16 buffer[256];
  const int length = pcre2_get_error_message_16(aErrorCode, buffer, sizeof buffer / sizeof buffer[0]);
  return length < 0 ? QStringLiteral("error %1").arg(aErrorCode)
                    : QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

PCRE2_SPTR16 codeUnits(const QString &aText) { return reinterpret_cast<PCRE2_SPTR16>(aText.utf16()); }

struct CompileContextDeleter {
  void operator()(pcre2_compile_context_16 *p) const { pcre2_compile_context_free_16(p); }
};

} // namespace

TRegEx::TRegEx(const QString &aPattern, TRegExCompileOptions aOptions) : FOptions(aOptions) {
  std::unique_ptr<pcre2_compile_context_16, CompileContextDeleter> context(pcre2_compile_context_create_16(nullptr));
  if (!context)
    throw std::bad_alloc();
  if (aOptions & rcoAnyNewline)
    pcre2_set_newline_16(context.get(), PCRE2_NEWLINE_ANY);

  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  FCode = pcre2_compile_16(codeUnits(aPattern), static_cast<PCRE2_SIZE>(aPattern.size()),
                           (aOptions & rcoUtf) ? PCRE2_UTF : 0, &errorCode, &errorOffset, context.get());
  if (!FCode)
    throw ERegExError(QStringLiteral("Invalid regular expression at offset %1: %2")
                          .arg(errorOffset)
                          .arg(engineMessage(errorCode)));
}

TRegEx::~TRegEx() { pcre2_code_free_16(FCode); }

TRegExMatch::TRegExMatch(const TRegEx &aRegEx) : FRegEx(aRegEx) {
  FMatchData = pcre2_match_data_create_from_pattern_16(aRegEx.FCode, nullptr);
  if (!FMatchData)
    throw std::bad_alloc();
}

TRegExMatch::~TRegExMatch() { pcre2_match_data_free_16(FMatchData); }

bool TRegExMatch::Find(const QString &aText, TRegExMatchOptions aOptions) {
  FText = aText;
  FOptions = aOptions;
  return search(0, 0);
}

bool TRegExMatch::FindNext() {
  if (FGroupCount == 0)
    return false;
  const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer_16(FMatchData);
  const PCRE2_SIZE end = ovector[1];
  // The text was checked by Find: checking it again on every search would
  // make listing all matches take time in the square of the text's length.
  std::uint32_t options = PCRE2_NO_UTF_CHECK;
  if (end == ovector[0])
    options |= PCRE2_NOTEMPTY_ATSTART;
  return search(end, options);
}

bool TRegExMatch::search(std::size_t aStart, std::uint32_t aOptions) {
  FGroupCount = 0;
  if (aStart > static_cast<std::size_t>(FText.size()))
    return false;
  if (FOptions & rmoNotEmpty)
    aOptions |= PCRE2_NOTEMPTY;
  const int rc = pcre2_match_16(FRegEx.FCode, codeUnits(FText), static_cast<PCRE2_SIZE>(FText.size()), aStart,
                                aOptions, FMatchData, nullptr);
  if (rc == PCRE2_ERROR_NOMATCH)
    return false;
  // A text that is not valid UTF-16 (a lone surrogate, say a pasted
  // fragment) holds no match in Unicode mode: it is an answer, not an error,
  // so that no text a user types or pastes can end in an error box.
  if (rc <= PCRE2_ERROR_UTF16_ERR1 && rc >= PCRE2_ERROR_UTF16_ERR3)
    return false;
  if (rc < 0)
    throw ERegExError(QStringLiteral("Regular expression match failed: %1").arg(engineMessage(rc)));
  // The match data has room for every group of the pattern, so rc is never
  // 0; it is one more than the highest group that took part.
  FGroupCount = rc;
  return true;
}

QString TRegExMatch::Group(int aGroup) const {
  if (aGroup < 0 || aGroup >= FGroupCount)
    return {};
  const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer_16(FMatchData);
  const PCRE2_SIZE from = ovector[2 * aGroup];
  const PCRE2_SIZE to = ovector[2 * aGroup + 1];
  // A group that did not take part is unset; \K in a lookahead can leave
  // its end before its start.
  if (from == PCRE2_UNSET || to < from)
    return {};
  return FText.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(to - from));
}

} // namespace rtl
