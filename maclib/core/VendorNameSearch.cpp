// Searching the vendor registry by organisation.
#include "VendorNameSearch.h"

#include "VendorNameFolding_p.h"

#include <algorithm>

namespace mac {

using namespace namefolding;

namespace {

// The code point at aText[aAt], and how many bytes it takes; a byte that
// starts no valid UTF-8 sequence stands for itself (above U+10FFFF, so that
// it is never a letter).
char32_t decodeAt(std::string_view aText, std::size_t aAt, std::size_t &aLength) {
  // Bytes are compared as unsigned, since a plain char may be negative above 0x7F. aAt must lie
  // inside aText.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(aText[aAt + i]); };
  const unsigned char lead = byte(0);
  // Stays 1 on each failing return, so a caller stepping by aLength moves past just the one bad
  // byte and tries again at the next.
  aLength = 1;
  if (lead < 0x80)
    return lead;
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || aAt + length > aText.size())
    return 0x110000 + lead;
  // Keeps the payload bits of the lead byte; each following byte adds six. C3 A9 gives 0x03 << 6 |
  // 0x29 = 0xE9, "é".
  char32_t value = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return 0x110000 + lead;
    value = value << 6 | (byte(i) & 0x3F);
  }
  // Refuses values written in more bytes than they need, surrogates, and values past the end of
  // Unicode.
  if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF))
    return 0x110000 + lead;
  aLength = length;
  return value;
}

// The code point that ends before aEnd.
char32_t decodeBefore(std::string_view aText, std::size_t aEnd) {
  // aEnd must be above 0. Steps back over at most three continuation bytes to a possible lead
  // byte.
  std::size_t start = aEnd - 1;
  while (start > 0 && aEnd - start < 4 && (static_cast<unsigned char>(aText[start]) & 0xC0) == 0x80)
    --start;
  std::size_t length = 0;
  const char32_t value = decodeAt(aText, start, length);
  // The sequence found must end exactly at aEnd; otherwise the last byte stands for itself, as in
  // decodeAt.
  return start + length == aEnd ? value : 0x110000 + static_cast<unsigned char>(aText[aEnd - 1]);
}

bool isWordCodePoint(char32_t aCp) {
  if (aCp < 0x80)
    return (aCp >= '0' && aCp <= '9') || (aCp >= 'a' && aCp <= 'z') || (aCp >= 'A' && aCp <= 'Z');
  const WordRange *end = wordRanges + wordRangeCount;
  // Finds the first range that starts after aCp. As the ranges are sorted and disjoint, only the
  // one before it can hold aCp, and there is none when the result is the first range.
  const WordRange *range =
      std::upper_bound(wordRanges, end, aCp, [](char32_t cp, const WordRange &r) { return cp < r.first; });
  return range != wordRanges && aCp <= (range - 1)->last;
}

bool isAscii(std::string_view aText) {
  return std::all_of(aText.begin(), aText.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether aNeedle (lower case ASCII) stands in aText, ASCII letter case ignored.
bool containsIgnoringAsciiCase(std::string_view aText, std::string_view aNeedle) {
  if (aNeedle.size() > aText.size())
    return false;
  for (std::size_t i = 0; i + aNeedle.size() <= aText.size(); ++i) {
    std::size_t j = 0;
    while (j < aNeedle.size() && asciiLower(aText[i + j]) == aNeedle[j])
      ++j;
    if (j == aNeedle.size())
      return true;
  }
  return false;
}

// Whether aWord stands in aText (both folded) with no letter or digit right
// before or after it.
bool hasWord(std::string_view aText, std::string_view aWord) {
  // Tries each occurrence until one stands alone: "ware" in "vmware ware" is found at 2, where "m"
  // comes before it, and then at 7, where it is a word. The words come from Words(), which stores
  // no empty one.
  for (std::size_t from = 0;;) {
    const std::size_t at = aText.find(aWord, from);
    if (at == std::string_view::npos)
      return false;
    const std::size_t end = at + aWord.size();
    std::size_t length = 0;
    // The tests for start and end come first, so neither decoder is asked to read outside the
    // text.
    if ((at == 0 || !isWordCodePoint(decodeBefore(aText, at))) &&
        (end == aText.size() || !isWordCodePoint(decodeAt(aText, end, length))))
      return true;
    from = at + 1;
  }
}

} // namespace

// Folds one code point at a time. ASCII is lowered directly, anything else is looked up by binary
// search, which needs the table sorted. A code point without an entry keeps its own bytes, and an
// entry of length 0 adds nothing, which is how a combining mark disappears.
std::string FoldedForSearch(std::string_view aText) {
  std::string folded;
  folded.reserve(aText.size());
  for (std::size_t i = 0; i < aText.size();) {
    std::size_t length = 0;
    const char32_t cp = decodeAt(aText, i, length);
    if (cp < 0x80) {
      folded.push_back(asciiLower(static_cast<char>(cp)));
    } else {
      const FoldEntry *end = foldEntries + foldEntryCount;
      const FoldEntry *entry =
          std::lower_bound(foldEntries, end, cp, [](const FoldEntry &e, char32_t c) { return e.codePoint < c; });
      if (entry != end && entry->codePoint == cp)
        folded.append(foldPool + entry->offset, entry->length);
      else
        folded.append(aText.substr(i, length));
    }
    i += length;
  }
  return folded;
}

VendorNameQuery VendorNameQuery::Words(std::string_view aText) {
  VendorNameQuery query;
  const std::string folded = FoldedForSearch(aText);
  std::string word;
  // Runs one step past the end so that a word reaching the end of the text is stored too. "VMware,
  // Inc." gives "vmware" and "inc".
  for (std::size_t i = 0; i <= folded.size();) {
    std::size_t length = 1;
    if (i < folded.size() && isWordCodePoint(decodeAt(folded, i, length))) {
      word.append(folded, i, length);
    } else if (!word.empty()) {
      query.FWords.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is emptied before the next word is
      // gathered.
      word.clear();
    }
    i += length;
  }
  if (query.FWords.empty())
    query.FError = "the text holds no word (letters or digits) to look for";
  return query;
}

VendorNameQuery VendorNameQuery::Matching(std::function<bool(std::string_view)> aMatches) {
  VendorNameQuery query;
  query.FMatches = std::move(aMatches);
  return query;
}

VendorNameQuery VendorNameQuery::Unusable(std::string aError) {
  VendorNameQuery query;
  query.FError = std::move(aError);
  return query;
}

bool VendorNameQuery::matches(std::string_view aOrganisation) const {
  // Also covers a query with neither words nor a matcher, and makes FWords.front() below valid.
  if (!FError.empty() || (!FMatches && FWords.empty()))
    return false;
  // The matcher gets the name unfolded; case and accents are its own affair.
  if (FMatches)
    return FMatches(aOrganisation);
  // A cheap look first: most names hold none of the words.
  const bool ascii = isAscii(aOrganisation);
  // This test can only reject. It is limited to ASCII on both sides because an accented name may
  // fold to the ASCII word: "Société" holds no "societe" until it is folded. A hit inside a longer
  // word still has to pass hasWord().
  if (ascii && isAscii(FWords.front()) && !containsIgnoringAsciiCase(aOrganisation, FWords.front()))
    return false;
  const std::string folded = FoldedForSearch(aOrganisation);
  return std::all_of(FWords.begin(), FWords.end(), [&](const std::string &word) { return hasWord(folded, word); });
}

// Each name is tested by itself, so all words must stand in one name; words spread over two
// organisations of a block do not match.
bool VendorNameQuery::matches(const RegistryBlock &aBlock) const {
  return matches(aBlock.organisation) ||
         std::any_of(aBlock.alsoListed.begin(), aBlock.alsoListed.end(),
                     [this](const std::string &aName) { return matches(aName); });
}

std::vector<RegistryBlock> SearchRegistryBlocks(const std::vector<RegistryBlock> &aBlocks,
                                                const VendorNameQuery &aQuery) {
  std::vector<RegistryBlock> found;
  for (const RegistryBlock &block : aBlocks)
    if (aQuery.matches(block))
      found.push_back(block);
  return found;
}

std::vector<RegistryBlock> SearchRegistryBlocks(VendorData &aData, const VendorNameQuery &aQuery) {
  // An unusable query gives an empty result without touching the vendor data; error() tells this
  // apart from a search that found nothing.
  if (!aQuery.error().empty())
    return {};
  return aData.blocksNamed([&aQuery](std::string_view aName) { return aQuery.matches(aName); });
}

} // namespace mac
