// TVariant: construction of the kinds without a C++ type of their own, and
// reading values back.
#include "rtl/Variant.h"

#include "rtl/CodePage.h"
#include "rtl/Exception.h"

namespace rtl {

// Builds variants whose type code cannot be told from a C++ type, and reads values back. The
// readers choose by the alternative held in FValue, not by FType, so a factory must store the
// alternative its readers look for. A reader that finds none it can convert returns zero or an
// empty text and raises nothing.
TVariant TVariant::Integer(TVarType aType, qint64 aValue) {
  switch (aType) {
  // The inner cast wraps to the kind's width and the outer one widens again: 200 as varShortInt is
  // kept as -56, 300 as varByte as 44.
  case varSmallint: return TVariant(aType, static_cast<qint64>(static_cast<qint16>(aValue)));
  case varInteger: return TVariant(aType, static_cast<qint64>(static_cast<qint32>(aValue)));
  case varShortInt: return TVariant(aType, static_cast<qint64>(static_cast<qint8>(aValue)));
  case varByte: return TVariant(aType, static_cast<qint64>(static_cast<quint8>(aValue)));
  case varWord: return TVariant(aType, static_cast<qint64>(static_cast<quint16>(aValue)));
  case varLongWord: return TVariant(aType, static_cast<qint64>(static_cast<quint32>(aValue)));
  case varInt64: return TVariant(aType, aValue);
  // The one kind kept as quint64; equality compares alternatives too, so this must match the
  // unsigned constructors.
  case varUInt64: return TVariant(aType, static_cast<quint64>(aValue));
  default: throw EConvertError(QStringLiteral("Variant type %1 is not an integer kind").arg(aType));
  }
}

TVariant TVariant::Currency(qint64 aTenThousandths) { return TVariant(varCurrency, aTenThousandths); }

TVariant TVariant::Date(TDateTime aValue) { return TVariant(varDate, aValue); }

TVariant TVariant::AnsiString(const QByteArray &aBytes) { return TVariant(varString, aBytes); }

TVariant TVariant::OleStr(const QString &aValue) { return TVariant(varOleStr, aValue); }

TVariant TVariant::OfType(TVarType aType) { return TVariant(aType, std::monostate()); }

qint64 TVariant::AsInt64() const {
  if (const auto *i = std::get_if<qint64>(&FValue))
    return *i;
  // Values above the signed range come out negative: 2^64-1 reads as -1.
  if (const auto *u = std::get_if<quint64>(&FValue))
    return static_cast<qint64>(*u);
  if (const auto *b = std::get_if<bool>(&FValue))
    return *b ? 1 : 0;
  return 0;
}

quint64 TVariant::AsUInt64() const {
  if (const auto *u = std::get_if<quint64>(&FValue))
    return *u;
  return static_cast<quint64>(AsInt64());
}

double TVariant::AsDouble() const {
  if (const auto *d = std::get_if<double>(&FValue))
    return *d;
  if (const auto *u = std::get_if<quint64>(&FValue))
    return static_cast<double>(*u);
  // A currency arrives as its count: 1.5 gives 15000.0.
  return static_cast<double>(AsInt64());
}

QString TVariant::AsText() const {
  if (const auto *s = std::get_if<QString>(&FValue))
    return *s;
  if (const auto *bytes = std::get_if<QByteArray>(&FValue))
    return CodePageToUnicode(*bytes, AnsiCodePage());
  return {};
}

} // namespace rtl
