// Searching the vendor registry by organisation: which blocks a vendor has.
// Standard C++ only; a search by regular expression brings its engine as a
// matcher (the Qt layer and macfmt use PCRE2).
#pragma once

#include "MacExport.h"
#include "VendorData.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mac {

// What blocks to find: by words, or by a matcher of the caller's.
class MAC_EXPORT VendorNameQuery {
public:
  // Every word of aText (UTF-8; a stretch of letters and digits) must be a
  // whole word of the organisation's name, in any order; case and accents
  // do not count ("societe" finds "Société", "VMWARE" finds "VMware, Inc.").
  static VendorNameQuery Words(std::string_view aText);
  // aMatches says whether an organisation's name (UTF-8, as registered)
  // is one to find: a regular expression of the caller's engine.
  static VendorNameQuery Matching(std::function<bool(std::string_view aOrganisation)> aMatches);
  // A query that cannot be used, with the reason (an invalid pattern).
  static VendorNameQuery Unusable(std::string aError);

  // The reason the query cannot be used (no word at all, an invalid
  // pattern), or the empty text.
  const std::string &error() const { return FError; }

  // Whether aOrganisation is one to find; false for an unusable query.
  bool matches(std::string_view aOrganisation) const;
  // Whether any organisation the block lists is one to find.
  bool matches(const RegistryBlock &aBlock) const;

private:
  std::vector<std::string> FWords; // folded
  std::function<bool(std::string_view)> FMatches;
  std::string FError;
};

// aText (UTF-8) without case and accents: each character decomposed,
// combining marks dropped, case folded (ASCII only lowered). Bytes that are
// no UTF-8 stay as they are.
MAC_EXPORT std::string FoldedForSearch(std::string_view aText);

// The blocks of aBlocks that aQuery matches, in their order.
MAC_EXPORT std::vector<RegistryBlock> SearchRegistryBlocks(const std::vector<RegistryBlock> &aBlocks,
                                                           const VendorNameQuery &aQuery);
// The blocks of the vendor data that aQuery matches, in prefix order; only
// the blocks found are made, so a search costs little more than reading the
// index once.
MAC_EXPORT std::vector<RegistryBlock> SearchRegistryBlocks(VendorData &aData, const VendorNameQuery &aQuery);

} // namespace mac
