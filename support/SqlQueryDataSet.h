// A dataset over a Qt SQL query, so that the rows of a real database query
// can be exported (TResourceHelper::MakeCSV).
#pragma once

#include "Dataset.h"
#include "SupportExport.h"
#include "rtl/Exception.h"

#include <QMetaType>
#include <QSqlQuery>
#include <memory>
#include <vector>

class QSqlDatabase;
struct sqlite3_stmt;

namespace rtl {
// The database layer failed; the message is its driver's text.
RTL_DECLARE_SUPPORT_EXCEPTION(EDatabaseError, Exception);
} // namespace rtl

class TARNWICK_SUPPORT_EXPORT TSqlQueryDataSet : public TDataSet {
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

  // The SQLite statement under a forward-only query on SQLite, standing on
  // the current record, for a reader that takes the values straight from it
  // (sqlite3_column_*); null for other drivers, a scrollable query, or when
  // there is no current record.
  sqlite3_stmt *SqliteStatement() const;
  // Moves to the next record by stepping that statement itself, without Qt
  // copying the record: from the first call on, Next does the same and the
  // fields keep the values of the record where the stepping began, so only
  // the statement gives the current values. Raises rtl::EDatabaseError when
  // SQLite cannot step. Only when SqliteStatement() is not null.
  void NextInStatement();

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
  // The fields, defined where the dataset is implemented; not exported.
  class TARNWICK_SUPPORT_NO_EXPORT TSqlField;

  void TakePosition();
  [[noreturn]] void RaiseError(const QString &aWhat) const;

  QSqlQuery FQuery;
  sqlite3_stmt *FStatement = nullptr;
  bool FSteppingStatement = false;
  std::vector<std::unique_ptr<TSqlField>> FFields;
  bool FBof = true;
  bool FEof = true;
};
