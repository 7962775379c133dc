// Walks the records of a translation file one by one, for checking and
// mending a file rather than loading it: every intact record with its
// offset, every damaged stretch with the reason, repeated idents and
// languages, and the intact records that follow damage wherever the next
// record can be found again.
#pragma once

#include "SupportExport.h"
#include "TranslationRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// A record that reads as the catalogue reads it.
struct TScannedRecord {
  qint64 Offset = 0;
  // The bytes from Offset to the next record (the last record may end one
  // byte past the end of the file, its final filler byte not stored).
  qint64 Bytes = 0;
  // The entry as the readers make it: for a repeated language, the first
  // translation stays.
  std::unique_ptr<TTranslationEntry> Entry;
  // The language codes of slots dropped because an earlier slot of the same
  // record holds that language (letter case aside), in file order.
  QStringList RepeatedLanguages;
  // For an ident that an earlier record holds (letter case aside): that
  // record's offset, whose entry the catalogue keeps. -1 otherwise.
  qint64 FirstOffset = -1;
  // A length field of the ident or of a text is odd: files written by this
  // library never hold one, and the readers ignore the odd byte.
  bool OddLength = false;
};

// Bytes that hold no readable record: from a record that does not read up
// to the next record found again (or to the end of the file).
struct TDamagedStretch {
  qint64 Offset = 0;
  qint64 Bytes = 0;
  // Why the record at Offset does not read, for a person.
  QString Reason;
};

struct TARNWICK_SUPPORT_EXPORT TTranslationScan {
  std::vector<TScannedRecord> Records;  // in file order, repeated idents included
  std::vector<TDamagedStretch> Damaged; // in file order

  // Damaged stretches, repeated idents, repeated languages and odd lengths.
  qsizetype ProblemCount() const;
  bool IsClean() const { return ProblemCount() == 0; }
};

// Scans the bytes of a translation file. Never raises for the content:
// damage becomes a stretch. After a record that does not read, the scan
// looks for the next record byte by byte: an offset counts as the start of
// a record when the record there reads, has a non-empty ident without
// control characters, even lengths and language codes of letters or
// spaces, and is followed by the end of the file or by another record of
// that kind. The repeated-language error boxes of the readers are not
// shown; they are what RepeatedLanguages holds.
TARNWICK_SUPPORT_EXPORT TTranslationScan ScanTranslationRecords(const QByteArray &aBytes);
