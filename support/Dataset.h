// The record source that the CSV export reads: a dataset of fields with a
// current record that moves forward. Any source that offers these
// operations serves; how it renders its values as text is its own business.
#pragma once

#include "SupportExport.h"

#include <QString>

// The data type of a field.
enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftGuid,
  ftTimeStamp,
  ftFixedWideChar,
  ftWideMemo,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftSingle
};

// True for the string kinds, whose values a CSV export puts in quotes.
constexpr bool IsStringFieldType(TFieldType aType) {
  switch (aType) {
  case ftString:
  case ftMemo:
  case ftFmtMemo:
  case ftFixedChar:
  case ftWideString:
  case ftFixedWideChar:
  case ftWideMemo:
    return true;
  default:
    return false;
  }
}

// One column of a dataset; IsNull and AsString read the current record, and
// so does DataType for a source whose columns have no fixed type (each value
// then has its own).
class TARNWICK_SUPPORT_EXPORT TField {
public:
  virtual ~TField() = default;
  virtual QString FieldName() const = 0;
  virtual TFieldType DataType() const = 0;
  virtual bool IsNull() const = 0;
  virtual QString AsString() const = 0;
};

// Records with a current one. Bof: on the first record (or the dataset is
// empty); Eof: after the last record (or the dataset is empty). An empty
// dataset is Bof and Eof at once.
class TARNWICK_SUPPORT_EXPORT TDataSet {
public:
  TDataSet() = default;
  TDataSet(const TDataSet &) = delete;
  TDataSet &operator=(const TDataSet &) = delete;
  virtual ~TDataSet() = default;

  virtual int FieldCount() const = 0;
  // The field at aIndex, 0 <= aIndex < FieldCount(); it lives as long as the dataset.
  virtual TField &Field(int aIndex) = 0;
  virtual bool Bof() const = 0;
  virtual bool Eof() const = 0;
  // Moves to the next record, or to Eof after the last one; nothing at Eof.
  virtual void Next() = 0;
};
