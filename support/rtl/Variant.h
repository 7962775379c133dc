// TVariant: a dynamically typed value that carries the 16-bit type code of
// the OLE Automation VARIANT standard (plus 0x100 for an 8-bit text and 0x102
// for a UTF-16 text) together with its value.
#pragma once

#include "SupportExport.h"
#include "rtl/DateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

namespace rtl {

using TVarType = quint16;

inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002; // 16-bit signed
inline constexpr TVarType varInteger = 0x0003;  // 32-bit signed
inline constexpr TVarType varSingle = 0x0004;   // 32-bit float
inline constexpr TVarType varDouble = 0x0005;   // 64-bit float
inline constexpr TVarType varCurrency = 0x0006; // 64-bit count of ten-thousandths
inline constexpr TVarType varDate = 0x0007;     // TDateTime
inline constexpr TVarType varOleStr = 0x0008;   // OLE string (UTF-16)
inline constexpr TVarType varDispatch = 0x0009;
inline constexpr TVarType varError = 0x000A;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varUnknown = 0x000D;
inline constexpr TVarType varShortInt = 0x0010; // 8-bit signed
inline constexpr TVarType varByte = 0x0011;     // 8-bit unsigned
inline constexpr TVarType varWord = 0x0012;     // 16-bit unsigned
inline constexpr TVarType varLongWord = 0x0013; // 32-bit unsigned
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varUInt64 = 0x0015;
inline constexpr TVarType varString = 0x0100;   // 8-bit text in the ANSI code page
inline constexpr TVarType varUString = 0x0102;  // UTF-16 text
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;
inline constexpr TVarType varByRef = 0x4000;

class TARNWICK_SUPPORT_EXPORT TVariant {
public:
  // An empty variant (varEmpty).
  TVariant() = default;

  TVariant(bool aValue) : FType(varBoolean), FValue(aValue) {}
  TVariant(int aValue) : FType(varInteger), FValue(static_cast<qint64>(aValue)) {}
  TVariant(unsigned aValue) : FType(varLongWord), FValue(static_cast<qint64>(aValue)) {}
  TVariant(long aValue) : FType(varInt64), FValue(static_cast<qint64>(aValue)) {}
  TVariant(long long aValue) : FType(varInt64), FValue(static_cast<qint64>(aValue)) {}
  TVariant(unsigned long aValue) : FType(varUInt64), FValue(static_cast<quint64>(aValue)) {}
  TVariant(unsigned long long aValue) : FType(varUInt64), FValue(static_cast<quint64>(aValue)) {}
  TVariant(float aValue) : FType(varSingle), FValue(static_cast<double>(aValue)) {}
  TVariant(double aValue) : FType(varDouble), FValue(aValue) {}
  // A UTF-16 text (varUString).
  TVariant(const QString &aValue) : FType(varUString), FValue(aValue) {}
  TVariant(const char16_t *aValue) : TVariant(QString::fromUtf16(aValue)) {}
  // A UTF-16 text (varUString) given as UTF-8.
  TVariant(const char *aValue) : TVariant(QString::fromUtf8(aValue)) {}

  static TVariant Null() { return OfType(varNull); }
  // An integer of one of the integer kinds (varSmallint ... varInt64),
  // narrowed to that kind's range as a conversion to it would.
  static TVariant Integer(TVarType aType, qint64 aValue);
  // A currency value given as its count of ten-thousandths (1.5 is 15000).
  static TVariant Currency(qint64 aTenThousandths);
  static TVariant Date(TDateTime aValue);
  // An 8-bit text whose bytes are in the ANSI code page (varString).
  static TVariant AnsiString(const QByteArray &aBytes);
  // A text of the OLE string kind (varOleStr).
  static TVariant OleStr(const QString &aValue);
  // A variant of the given type code that carries no value here (the kinds
  // this type does not model: dispatch, unknown, arrays, references ...).
  static TVariant OfType(TVarType aType);

  TVarType VarType() const { return FType; }

  // The value of an integer, boolean, currency (its ten-thousandths) kind.
  qint64 AsInt64() const;
  // The value of a varUInt64.
  quint64 AsUInt64() const;
  // The value of a float or date kind.
  double AsDouble() const;
  // The text of varUString and varOleStr; the bytes of varString read in
  // the ANSI code page.
  QString AsText() const;

  friend bool operator==(const TVariant &a, const TVariant &b) {
    return a.FType == b.FType && a.FValue == b.FValue;
  }

private:
  using Value = std::variant<std::monostate, qint64, quint64, double, bool, QString, QByteArray>;
  TVariant(TVarType aType, Value aValue) : FType(aType), FValue(std::move(aValue)) {}

  TVarType FType = varEmpty;
  Value FValue;
};

// The list that the JSON builders take.
using TVariantList = QList<TVariant>;

} // namespace rtl
