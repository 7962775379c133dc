// Searching the vendor registry by organisation: which blocks a vendor has.
#pragma once

#include "VendorRegistry.h"

#include <QRegularExpression>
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

private:
  QStringList FWords; // folded
  QRegularExpression FPattern;
  bool FIsPattern = false;
  QString FError;
};

// aText without case and accents: decomposed, combining marks dropped, case
// folded (ASCII without a copy of its decomposition).
MAC_EXPORT QString FoldedForSearch(const QString &aText);

// The blocks of aBlocks that aQuery matches, in their order.
MAC_EXPORT std::vector<VendorBlock> SearchVendorBlocks(const std::vector<VendorBlock> &aBlocks, const VendorQuery &aQuery);

} // namespace mac
