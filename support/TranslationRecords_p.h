// Reading whole translation files into entries, shared by the catalogue
// objects and the program's catalogue.
#pragma once

#include "TranslationRecords.h"

#include <QByteArray>
#include <vector>

namespace trnrec {

// Blank: nothing but characters up to U+0020.
bool IsBlank(const QString &aText);

// The whole content of aStream, read in one go: parsing then works on memory
// instead of issuing several small reads per record.
QByteArray ReadAll(rtl::TStream &aStream);

// The entries of a stream, in file order, keyed by ident.
struct ReadResult {
  std::vector<rtl::TStringItem> Entries;
  qint64 DamagedAt = -1; // the offset of the first damaged record, or -1
};

// Reads every entry from offset 0, stopping at the first damaged record.
ReadResult ReadEntries(rtl::TStream &aStream);

} // namespace trnrec
