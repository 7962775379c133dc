// Text formatting with the placeholders the system's messages use:
// %s, %d, %u, %x, an argument index (%0:s, %1:s), a left-justify flag,
// a width and a precision (%.2x: at least two digits), and %% for a percent sign.
#pragma once

#include "SupportExport.h"
#include "rtl/Exception.h"

#include <QString>
#include <initializer_list>
#include <variant>

namespace rtl {

// One argument of Format: a text or an integer.
class FormatArg {
public:
  FormatArg(const QString &s) : FValue(s) {}
  FormatArg(const char *s) : FValue(QString::fromUtf8(s)) {}
  FormatArg(int v) : FValue(static_cast<qint64>(v)) {}
  FormatArg(long v) : FValue(static_cast<qint64>(v)) {}
  FormatArg(long long v) : FValue(static_cast<qint64>(v)) {}
  FormatArg(unsigned v) : FValue(static_cast<quint64>(v)) {}
  FormatArg(unsigned long v) : FValue(static_cast<quint64>(v)) {}
  FormatArg(unsigned long long v) : FValue(static_cast<quint64>(v)) {}

  const std::variant<QString, qint64, quint64> &value() const { return FValue; }

private:
  std::variant<QString, qint64, quint64> FValue;
};

// Formats aFormat with aArgs. A placeholder that does not fit its argument,
// or one without an argument, raises EConvertError naming the format text.
// Hexadecimal digits come out in upper case.
TARNWICK_SUPPORT_EXPORT QString Format(const QString &aFormat, std::initializer_list<FormatArg> aArgs);
TARNWICK_SUPPORT_EXPORT QString Format(const QString &aFormat, const FormatArg *aArgs, qsizetype aCount);

} // namespace rtl
