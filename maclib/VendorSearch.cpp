// Searching the vendor registry by organisation.
#include "VendorSearch.h"

namespace mac {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber(); }

bool isAscii(const QString &aText) {
  for (const QChar c : aText)
    if (c.unicode() >= 0x80)
      return false;
  return true;
}

// Whether aWord stands in aText with no letter or digit right before or
// after it.
bool hasWord(const QString &aText, const QString &aWord) {
  // A hit inside a longer word does not end the search. For "ab" in "cab ab", the hit at 1 follows
  // a letter and is rejected, then the one at 4 is accepted.
  for (qsizetype from = 0;;) {
    const qsizetype at = aText.indexOf(aWord, from);
    if (at < 0)
      return false;
    const qsizetype end = at + aWord.size();
    if ((at == 0 || !isWordChar(aText[at - 1])) && (end == aText.size() || !isWordChar(aText[end])))
      return true;
    from = at + 1;
  }
}

} // namespace

QString FoldedForSearch(const QString &aText) {
  // ASCII has no accents to strip, and lower-casing it equals case folding, so both paths give
  // comparable results.
  if (isAscii(aText))
    return aText.toLower();
  // Decomposing splits "é" into "e" and a combining mark, which the loop below can then drop.
  const QString decomposed = aText.normalized(QString::NormalizationForm_KD);
  QString stripped;
  stripped.reserve(decomposed.size());
  for (const QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing)
      stripped += c;
  return stripped.toCaseFolded();
}

VendorQuery VendorQuery::Words(const QString &aText) {
  VendorQuery query;
  const QString folded = FoldedForSearch(aText);
  QString word;
  // Running one step past the last character stores a word that ends the text. "AT&T" gives "at"
  // and "t".
  for (qsizetype i = 0; i <= folded.size(); ++i) {
    if (i < folded.size() && isWordChar(folded[i])) {
      word += folded[i];
    } else if (!word.isEmpty()) {
      query.FWords << word;
      word.clear();
    }
  }
  if (query.FWords.isEmpty())
    query.FError = QStringLiteral("the text holds no word (letters or digits) to look for");
  return query;
}

VendorQuery VendorQuery::Pattern(const QString &aPattern) {
  VendorQuery query;
  query.FIsPattern = true;
  // The Unicode option extends \w, \d and case-insensitive matching beyond ASCII.
  query.FPattern = QRegularExpression(aPattern, QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::UseUnicodePropertiesOption);
  if (!query.FPattern.isValid())
    query.FError = QStringLiteral("not a valid regular expression: %1 at offset %2")
                       .arg(query.FPattern.errorString())
                       .arg(query.FPattern.patternErrorOffset());
  return query;
}

bool VendorQuery::matches(const QString &aOrganisation) const {
  // For a query without words, this return also keeps FWords.front() below from reading an empty
  // list.
  if (!FError.isEmpty())
    return false;
  if (FIsPattern)
    return FPattern.match(aOrganisation).hasMatch();
  // A cheap look first: most names hold none of the words.
  if (isAscii(aOrganisation) && !aOrganisation.contains(FWords.front(), Qt::CaseInsensitive))
    return false;
  // Non-ASCII names skip the quick check, because "Société" contains "societe" only once folded.
  const QString folded = FoldedForSearch(aOrganisation);
  // Each word is searched from the start, so order is free and one occurrence satisfies a repeated
  // word.
  for (const QString &word : FWords)
    if (!hasWord(folded, word))
      return false;
  return true;
}

// A query with an error gives an empty list, just like one without hits; only error() tells them
// apart.
std::vector<VendorBlock> SearchVendorBlocks(const std::vector<VendorBlock> &aBlocks, const VendorQuery &aQuery) {
  std::vector<VendorBlock> found;
  for (const VendorBlock &block : aBlocks)
    if (aQuery.matches(block.organisation))
      found.push_back(block);
  return found;
}

} // namespace mac
