// Searching the vendor registry by organisation, for Qt programs.
#include "VendorSearch.h"

#include <QRegularExpression>

namespace mac {

// Turns words or a regular expression into one VendorNameQuery, so that matching takes the same
// path for both; names cross to it as UTF-8, and the pattern's callback turns them back into
// QString. An unusable query is still returned as an object, with the reason in FError.
VendorQuery VendorQuery::Words(const QString &aText) {
  VendorQuery query;
  query.FQuery = VendorNameQuery::Words(aText.toStdString());
  query.FError = QString::fromStdString(query.FQuery.error());
  return query;
}

VendorQuery VendorQuery::Pattern(const QString &aPattern) {
  VendorQuery query;
  const QRegularExpression pattern(aPattern, QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::UseUnicodePropertiesOption);
  if (!pattern.isValid()) {
    query.FError = QStringLiteral("not a valid regular expression: %1 at offset %2")
                       .arg(pattern.errorString())
                       .arg(pattern.patternErrorOffset());
    // The message goes into FQuery as well, since query() hands out that object without FError.
    query.FQuery = VendorNameQuery::Unusable(query.FError.toStdString());
    return query;
  }
  // The pattern is captured by copy, because the query outlives this function's local.
  query.FQuery = VendorNameQuery::Matching([pattern](std::string_view aOrganisation) {
    return pattern.match(QString::fromUtf8(aOrganisation.data(), static_cast<qsizetype>(aOrganisation.size())))
        .hasMatch();
  });
  return query;
}

bool VendorQuery::matches(const QString &aOrganisation) const { return FQuery.matches(aOrganisation.toStdString()); }

bool VendorQuery::matches(const VendorBlock &aBlock) const {
  if (matches(aBlock.organisation))
    return true;
  for (const QString &other : aBlock.alsoListed)
    if (matches(other))
      return true;
  return false;
}

// The inner call passes a std::string, so it picks the standard C++ overload and does not recurse.
QString FoldedForSearch(const QString &aText) { return QString::fromStdString(FoldedForSearch(aText.toStdString())); }

std::vector<VendorBlock> SearchVendorBlocks(const std::vector<VendorBlock> &aBlocks, const VendorQuery &aQuery) {
  std::vector<VendorBlock> found;
  for (const VendorBlock &block : aBlocks)
    if (aQuery.matches(block))
      found.push_back(block);
  return found;
}

} // namespace mac
