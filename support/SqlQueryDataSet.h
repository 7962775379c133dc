// A dataset over a Qt SQL query, so that the rows of a real database query
// can be exported (TResourceHelper::MakeCSV).
#pragma once

#include "Dataset.h"
#include "rtl/Exception.h"

#include <QMetaType>
#include <QSqlQuery>
#include <memory>
#include <vector>

class QSqlDatabase;

namespace rtl {
// The database layer failed; the message is its driver's text.
RTL_DECLARE_EXCEPTION(EDatabaseError, Exception);
} // namespace rtl

class TSqlQueryDataSet : public TDataSet {
public:
  // Runs aSql on aDatabase forward only (one record in memory at a time) and
  // stands on the first record. Raises rtl::EDatabaseError when the
  // statement fails.
  TSqlQueryDataSet(const QSqlDatabase &aDatabase, const QString &aSql);
  // Takes over an executed query where it stands: before its first record it
  // moves onto it, on a record it stays. After its last record, a scrollable
  // query stands there (Eof, not Bof) when it has records, and is empty (Bof
  // and Eof) when it has none; a forward-only query there cannot tell the
  // two apart and is taken as empty. Raises rtl::EDatabaseError for a query
  // that has not run. For a large result, set the query forward only before
  // running it, or Qt keeps every record read.
  explicit TSqlQueryDataSet(QSqlQuery aQuery);
  ~TSqlQueryDataSet() override;

  int FieldCount() const override;
  TField &Field(int aIndex) override;
  bool Bof() const override { return FBof; }
  bool Eof() const override { return FEof; }
  // Raises rtl::EDatabaseError when the driver cannot fetch the next record.
  void Next() override;

  // The field type of a column whose values Qt gives as aType: text as
  // ftWideString, the integer kinds, floats, dates and times, byte arrays as
  // ftBlob, anything else as ftUnknown. Values are rendered as text the way
  // QVariant::toString renders them. Used for drivers other than SQLite.
  static TFieldType FieldTypeOf(QMetaType aType);
  // The field type of a SQLite column declared aDeclaredType, by SQLite's
  // type affinity: INTEGER ftLargeint, TEXT ftWideString, BLOB ftBlob, REAL
  // ftFloat, NUMERIC ftBCD. ftUnknown for no declared type (an expression):
  // such a field gives each value's own storage class as its DataType (a
  // null value: ftUnknown).
  static TFieldType FieldTypeOfSqliteDeclaration(const QByteArray &aDeclaredType);

private:
  class TSqlField;

  void TakePosition();
  [[noreturn]] void RaiseError(const QString &aWhat) const;

  QSqlQuery FQuery;
  std::vector<std::unique_ptr<TSqlField>> FFields;
  bool FBof = true;
  bool FEof = true;
};
