// The dataset over QSqlQuery: fields from the query's record, the position
// from QSqlQuery::at(), driver failures raised as rtl::EDatabaseError. Over
// SQLite, the field types follow SQLite's own type affinity, read from the
// statement that Qt runs.
#include "SqlQueryDataSet.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace {

// The statement of a query that Qt runs on SQLite; null for another driver.
sqlite3_stmt *SqliteStatementOf(const QSqlQuery &aQuery) {
  if (!aQuery.driver() || aQuery.driver()->dbmsType() != QSqlDriver::SQLite || !aQuery.result())
    return nullptr;
  const QVariant handle = aQuery.result()->handle();
  if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
    return nullptr;
  return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

// The declared types of the columns of a query that Qt runs on SQLite, as
// SQLite declares them (null for an expression); empty for another driver.
std::vector<QByteArray> SqliteDeclaredTypes(sqlite3_stmt *aStatement, int aColumns) {
  std::vector<QByteArray> types;
  if (!aStatement || sqlite3_column_count(aStatement) != aColumns)
    return types;
  for (int i = 0; i < aColumns; ++i)
    types.emplace_back(sqlite3_column_decltype(aStatement, i)); // null stays a null QByteArray
  return types;
}

} // namespace

class TSqlQueryDataSet::TSqlField : public TField {
public:
  // A field of type aType, or typed by each value when aType is ftUnknown.
  TSqlField(const QSqlQuery &aQuery, int aIndex, QString aName, TFieldType aType)
      : FQuery(aQuery), FIndex(aIndex), FName(std::move(aName)), FType(aType) {}

  QString FieldName() const override { return FName; }
  TFieldType DataType() const override {
    if (FType != ftUnknown)
      return FType;
    const QVariant value = FQuery.value(FIndex);
    return value.isNull() ? ftUnknown : FieldTypeOf(value.metaType());
  }
  bool IsNull() const override { return FQuery.isNull(FIndex); }
  QString AsString() const override {
    // The two kinds SQLite gives most are taken straight from the variant;
    // everything else goes through QVariant's conversion.
    const QVariant value = FQuery.value(FIndex);
    switch (value.typeId()) {
    case QMetaType::QString:
      return *static_cast<const QString *>(value.constData());
    case QMetaType::LongLong:
      return QString::number(*static_cast<const qlonglong *>(value.constData()));
    default:
      return value.toString();
    }
  }

private:
  const QSqlQuery &FQuery;
  int FIndex;
  QString FName;
  TFieldType FType;
};

TSqlQueryDataSet::TSqlQueryDataSet(const QSqlDatabase &aDatabase, const QString &aSql) : FQuery(aDatabase) {
  FQuery.setForwardOnly(true);
  if (!FQuery.exec(aSql))
    RaiseError(QStringLiteral("The query cannot be run"));
  TakePosition();
}

TSqlQueryDataSet::TSqlQueryDataSet(QSqlQuery aQuery) : FQuery(std::move(aQuery)) {
  if (!FQuery.isActive())
    RaiseError(QStringLiteral("The query has not been run"));
  TakePosition();
}

TSqlQueryDataSet::~TSqlQueryDataSet() = default;

void TSqlQueryDataSet::TakePosition() {
  if (FQuery.at() == QSql::BeforeFirstRow) {
    const bool onRecord = FQuery.next();
    if (!onRecord && FQuery.lastError().isValid())
      RaiseError(QStringLiteral("The first record cannot be read"));
    FBof = true;
    FEof = !onRecord;
  } else if (FQuery.isValid()) {
    FBof = FQuery.at() == 0;
    FEof = false;
  } else if (!FQuery.isForwardOnly()) {
    // After its last record: a scrollable query can go back to see whether
    // there was one, and then returns to where it stood.
    const bool hasRecords = FQuery.last();
    if (hasRecords)
      FQuery.next();
    FBof = !hasRecords;
    FEof = true;
  } else {
    // A forward-only query after its last record cannot look back, and Qt
    // puts a query without records there too once it has been moved on, so
    // the two cannot be told apart: it counts as empty.
    FBof = true;
    FEof = true;
  }

  const QSqlRecord record = FQuery.record();
  sqlite3_stmt *statement = SqliteStatementOf(FQuery);
  // Qt steps a forward-only query's statement to each record as it reads
  // it (the first one already when it runs the query), so the statement
  // stands where the query does.
  // Its values are read as Qt reads them under the precision policies that
  // keep floats as doubles.
  const QSql::NumericalPrecisionPolicy precision = FQuery.numericalPrecisionPolicy();
  if (statement && FQuery.isForwardOnly() && !FEof && sqlite3_column_count(statement) == record.count() &&
      (precision == QSql::LowPrecisionDouble || precision == QSql::HighPrecision))
    FStatement = statement;
  const std::vector<QByteArray> declared = SqliteDeclaredTypes(statement, record.count());
  FFields.reserve(static_cast<std::size_t>(record.count()));
  for (int i = 0; i < record.count(); ++i) {
    const QSqlField field = record.field(i);
    const TFieldType type = declared.empty() ? FieldTypeOf(field.metaType())
                                             : FieldTypeOfSqliteDeclaration(declared[static_cast<std::size_t>(i)]);
    FFields.push_back(std::make_unique<TSqlField>(FQuery, i, field.name(), type));
  }
}

int TSqlQueryDataSet::FieldCount() const { return static_cast<int>(FFields.size()); }

TField &TSqlQueryDataSet::Field(int aIndex) { return *FFields.at(static_cast<std::size_t>(aIndex)); }

void TSqlQueryDataSet::Next() {
  if (FEof)
    return;
  if (FSteppingStatement) {
    NextInStatement();
    return;
  }
  FBof = false;
  if (FQuery.next())
    return;
  if (FQuery.lastError().isValid())
    RaiseError(QStringLiteral("The next record cannot be read"));
  FEof = true;
}

sqlite3_stmt *TSqlQueryDataSet::SqliteStatement() const { return FEof ? nullptr : FStatement; }

void TSqlQueryDataSet::NextInStatement() {
  if (FEof || !FStatement)
    return;
  FSteppingStatement = true;
  FBof = false;
  const int rc = sqlite3_step(FStatement);
  if (rc == SQLITE_ROW)
    return;
  // Stepped no further: a statement stepped again after its end would run
  // anew.
  FEof = true;
  if (rc != SQLITE_DONE)
    throw rtl::EDatabaseError(QStringLiteral("The next record cannot be read: ") +
                              QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(FStatement))));
}

void TSqlQueryDataSet::RaiseError(const QString &aWhat) const {
  const QSqlError error = FQuery.lastError();
  QString reason = error.text();
  if (reason.trimmed().isEmpty())
    reason = QStringLiteral("no reason given");
  throw rtl::EDatabaseError(aWhat + QStringLiteral(": ") + reason);
}

TFieldType TSqlQueryDataSet::FieldTypeOfSqliteDeclaration(const QByteArray &aDeclaredType) {
  // SQLite's rules of type affinity, in their order.
  if (aDeclaredType.isEmpty())
    return ftUnknown; // no declared type: each value has its own storage class
  const QByteArray type = aDeclaredType.toUpper();
  if (type.contains("INT"))
    return ftLargeint;
  if (type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT"))
    return ftWideString;
  if (type.contains("BLOB"))
    return ftBlob;
  if (type.contains("REAL") || type.contains("FLOA") || type.contains("DOUB"))
    return ftFloat;
  return ftBCD; // NUMERIC affinity: DECIMAL(p,s), NUMERIC, BOOLEAN, DATE ...
}

TFieldType TSqlQueryDataSet::FieldTypeOf(QMetaType aType) {
  switch (aType.id()) {
  case QMetaType::QString:
  case QMetaType::QChar:
    return ftWideString;
  case QMetaType::Bool:
    return ftBoolean;
  case QMetaType::Char:
  case QMetaType::SChar:
    return ftShortint;
  case QMetaType::UChar:
    return ftByte;
  case QMetaType::Short:
    return ftSmallint;
  case QMetaType::UShort:
    return ftWord;
  case QMetaType::Int:
    return ftInteger;
  case QMetaType::UInt:
    return ftLongWord;
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::ULong:
  case QMetaType::ULongLong:
    return ftLargeint;
  case QMetaType::Float:
    return ftSingle;
  case QMetaType::Double:
    return ftFloat;
  case QMetaType::QDate:
    return ftDate;
  case QMetaType::QTime:
    return ftTime;
  case QMetaType::QDateTime:
    return ftDateTime;
  case QMetaType::QByteArray:
    return ftBlob;
  case QMetaType::QUuid:
    return ftGuid;
  default:
    return ftUnknown;
  }
}
