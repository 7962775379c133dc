// The dataset over QSqlQuery: fields from the query's record, the position
// from QSqlQuery::at(), driver failures raised as rtl::EDatabaseError.
#include "SqlQueryDataSet.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

class TSqlQueryDataSet::TSqlField : public TField {
public:
  TSqlField(const QSqlQuery &aQuery, int aIndex, QString aName, TFieldType aType)
      : FQuery(aQuery), FIndex(aIndex), FName(std::move(aName)), FType(aType) {}

  QString FieldName() const override { return FName; }
  TFieldType DataType() const override { return FType; }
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
  } else {
    // Qt puts a query without records after its end as soon as it has run,
    // so a query standing there cannot be told from an empty one.
    FBof = true;
    FEof = true;
  }

  const QSqlRecord record = FQuery.record();
  FFields.reserve(static_cast<std::size_t>(record.count()));
  for (int i = 0; i < record.count(); ++i) {
    const QSqlField field = record.field(i);
    FFields.push_back(std::make_unique<TSqlField>(FQuery, i, field.name(), FieldTypeOf(field.metaType())));
  }
}

int TSqlQueryDataSet::FieldCount() const { return static_cast<int>(FFields.size()); }

TField &TSqlQueryDataSet::Field(int aIndex) { return *FFields.at(static_cast<std::size_t>(aIndex)); }

void TSqlQueryDataSet::Next() {
  if (FEof)
    return;
  FBof = false;
  if (FQuery.next())
    return;
  if (FQuery.lastError().isValid())
    RaiseError(QStringLiteral("The next record cannot be read"));
  FEof = true;
}

void TSqlQueryDataSet::RaiseError(const QString &aWhat) const {
  const QSqlError error = FQuery.lastError();
  QString reason = error.text();
  if (reason.trimmed().isEmpty())
    reason = QStringLiteral("no reason given");
  throw rtl::EDatabaseError(aWhat + QStringLiteral(": ") + reason);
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
