// Finding MAC addresses inside free text.
#include "MacExtract.h"

#include "MacChars_p.h"
#include "MacGrammar_p.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mac {

namespace {

using chars::ClassOf;

// The longest run that can be an address: 17 characters and one "." or ":"
// of punctuation after it.
constexpr std::size_t LongestRun = 18;

// The position of the first ":", "-" or "." at or after aFrom, or the size.
std::size_t FindSeparator(std::string_view aText, std::size_t aFrom) {
  const char *data = aText.data();
  const std::size_t size = aText.size();
#if defined(__SSE2__)
  const __m128i colon = _mm_set1_epi8(':');
  const __m128i dash = _mm_set1_epi8('-');
  const __m128i dot = _mm_set1_epi8('.');
  while (aFrom + 16 <= size) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + aFrom));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, colon), _mm_cmpeq_epi8(block, dash)),
                                      _mm_cmpeq_epi8(block, dot));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0)
      return aFrom + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    aFrom += 16;
  }
#endif
  for (; aFrom < size; ++aFrom)
    if (ClassOf(data[aFrom]) & chars::Separator)
      return aFrom;
  return size;
}

// A run as one address, allowing one "." or ":" of punctuation at its end.
std::optional<MacAddress> ReadRun(std::string_view aRun, std::size_t &aLength) {
  if (aRun.size() > LongestRun)
    return std::nullopt;
  aLength = aRun.size();
  if (auto address = grammar::ReadForm(aRun, grammar::SeparatedForms))
    return address;
  if (aRun.ends_with('.') || aRun.ends_with(':')) {
    aLength = aRun.size() - 1;
    return grammar::ReadForm(aRun.substr(0, aLength), grammar::SeparatedForms);
  }
  return std::nullopt;
}

} // namespace

std::optional<MacMatch> MacAddressFinder::Next() {
  constexpr auto runBytes = chars::Hex | chars::Separator;
  const std::size_t size = FText.size();
  while (FPos < size) {
    const std::size_t separator = FindSeparator(FText, FPos);
    if (separator >= size) {
      FPos = size;
      break;
    }
    // The run around the separator; the bytes before it down to FPos hold
    // no separator, and a run never reaches back past FPos (a run that ended
    // there was followed by a byte outside runs).
    std::size_t start = separator;
    while (start > FPos && ClassOf(FText[start - 1]) & runBytes)
      --start;
    std::size_t end = separator + 1;
    while (end < size && ClassOf(FText[end]) & runBytes)
      ++end;
    FPos = end;

    const bool touchesBefore = start > 0 && ClassOf(FText[start - 1]) & chars::Word;
    const bool touchesAfter = end < size && ClassOf(FText[end]) & chars::Word;
    if (touchesBefore || touchesAfter)
      continue;
    std::size_t length = 0;
    if (auto address = ReadRun(FText.substr(start, end - start), length))
      return MacMatch{start, length, *address};
  }
  return std::nullopt;
}

bool IsAddressBreak(char aByte) { return !(ClassOf(aByte) & (chars::Word | chars::Separator)); }

std::size_t FindFirstAddressBreak(std::string_view aText) {
  for (std::size_t i = 0; i < aText.size(); ++i)
    if (IsAddressBreak(aText[i]))
      return i;
  return std::string_view::npos;
}

std::size_t FindLastAddressBreak(std::string_view aText) {
  for (std::size_t i = aText.size(); i > 0; --i)
    if (IsAddressBreak(aText[i - 1]))
      return i - 1;
  return std::string_view::npos;
}

} // namespace mac
