// The order in which a bulk import files the idents it adds: the
// catalogue's order of idents (rtl::TStringList::CompareKeys), equal idents
// kept in the order given, and where each run of equal idents starts.
#pragma once

#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

class TCollationKeys;

// The positions aPicked into aTexts (whose first texts are the idents) in
// the catalogue's order of idents, of equal idents the first in aTexts
// first. aStartsGroup is set to one flag per position of the result: true
// where a run of equal idents starts. With aKeys Available, the idents are
// sorted by their keys (printable ASCII by a byte per character where aKeys
// has those keys, the others by collation keys, the two runs merged by the
// comparison); else by the comparison itself. The two give the same result.
std::vector<std::size_t> SortIdents(const TCollationKeys &aKeys, const std::vector<std::pair<QString, QString>> &aTexts,
                                    const std::vector<std::size_t> &aPicked, std::vector<bool> &aStartsGroup);
