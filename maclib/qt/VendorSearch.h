// Searching the vendor registry by organisation, for Qt programs: the words
// search of VendorNameSearch.h over QString, and a search by a
// Perl-compatible pattern through QRegularExpression.
#pragma once

#include "VendorNameSearch.h"
#include "VendorRegistry.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace mac {

// What blocks to find: by words, or by a regular expression.
class MAC_EXPORT VendorQuery {
public:
  // Every word of aText (a stretch of letters and digits) must be a whole
  // word of the organisation's name, in any order; case and accents do not
  // count ("societe" finds "Société", "VMWARE" finds "VMware, Inc.").
  static VendorQuery Words(const QString &aText);
  // aPattern (Perl-compatible, case-insensitive, Unicode) must match
  // somewhere in the name as registered.
  static VendorQuery Pattern(const QString &aPattern);

  // The reason the query cannot be used (an invalid pattern, no word at
  // all), or the empty text.
  QString error() const { return FError; }

  bool matches(const QString &aOrganisation) const;
  // Whether any organisation the block lists matches.
  bool matches(const VendorBlock &aBlock) const;

  // The query for the standard C++ search.
  const VendorNameQuery &query() const { return FQuery; }

private:
  VendorNameQuery FQuery = VendorNameQuery::Unusable({});
  QString FError;
};

// aText without case and accents: decomposed, combining marks dropped, case
// folded (ASCII only lowered).
MAC_EXPORT QString FoldedForSearch(const QString &aText);

// The blocks of aBlocks that aQuery matches, in their order.
MAC_EXPORT std::vector<VendorBlock> SearchVendorBlocks(const std::vector<VendorBlock> &aBlocks, const VendorQuery &aQuery);

} // namespace mac
