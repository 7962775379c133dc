// TResourceHelper::IsRegExMatch over PCRE2 with 16-bit code units.
#include "ResourceHelper.h"

#include <pcre2.h>

#include <memory>

namespace {

struct CodeDeleter {
  void operator()(pcre2_code_16 *p) const { pcre2_code_free_16(p); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context_16 *p) const { pcre2_compile_context_free_16(p); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data_16 *p) const { pcre2_match_data_free_16(p); }
};

PCRE2_SPTR16 codeUnits(const QString &s) { return reinterpret_cast<PCRE2_SPTR16>(s.utf16()); }

QString errorText(int errorCode) {
  PCRE2_UCHAR16 buffer[256];
  const int length = pcre2_get_error_message_16(errorCode, buffer, sizeof buffer / sizeof buffer[0]);
  return length < 0 ? QStringLiteral("error %1").arg(errorCode)
                    : QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

// Compiled anew on every call, on purpose: callers match short patterns
// rarely, and a pattern cache would be state shared between threads.
std::unique_ptr<pcre2_code_16, CodeDeleter> compilePattern(const QString &sRegEx) {
  std::unique_ptr<pcre2_compile_context_16, CompileContextDeleter> context(pcre2_compile_context_create_16(nullptr));
  if (!context)
    throw std::bad_alloc();
  pcre2_set_newline_16(context.get(), PCRE2_NEWLINE_ANY);

  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code_16 *code = pcre2_compile_16(codeUnits(sRegEx), static_cast<PCRE2_SIZE>(sRegEx.size()), PCRE2_UTF,
                                         &errorCode, &errorOffset, context.get());
  if (!code)
    throw rtl::ERegExError(QStringLiteral("TResourceHelper.IsRegExMatch: invalid pattern at offset %1: %2")
                               .arg(errorOffset)
                               .arg(errorText(errorCode)));
  return std::unique_ptr<pcre2_code_16, CodeDeleter>(code);
}

} // namespace

bool TResourceHelper::IsRegExMatch(const QString &sRegEx, const QString &sTest, QStringList *Matches) {
  if (Matches)
    Matches->clear();
  const auto code = compilePattern(sRegEx);
  std::unique_ptr<pcre2_match_data_16, MatchDataDeleter> matchData(
      pcre2_match_data_create_from_pattern_16(code.get(), nullptr));
  if (!matchData)
    throw std::bad_alloc();

  const PCRE2_SPTR16 subject = codeUnits(sTest);
  const auto length = static_cast<PCRE2_SIZE>(sTest.size());
  PCRE2_SIZE start = 0;
  while (start <= length) {
    // Any negative result, a plain "no match" as much as a subject that is
    // not valid UTF-16 or a match limit reached, ends the search.
    const int rc = pcre2_match_16(code.get(), subject, length, start, PCRE2_NOTEMPTY, matchData.get(), nullptr);
    if (rc <= 0)
      break;
    if (!Matches)
      return true;
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer_16(matchData.get());
    // rc is one more than the highest group that took part in this match.
    for (int group = 0; group < rc; ++group) {
      const PCRE2_SIZE from = ovector[2 * group];
      const PCRE2_SIZE to = ovector[2 * group + 1];
      if (from == PCRE2_UNSET || to < from)
        Matches->append(QString());
      else
        Matches->append(sTest.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(to - from)));
    }
    // Matches are never empty, so the next search always moves on.
    start = ovector[1];
  }
  return Matches && !Matches->isEmpty();
}
