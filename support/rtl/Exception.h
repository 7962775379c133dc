// Error classes of the support library: a general error carrying its message
// text, and named subclasses whose class name callers may show or test.
#pragma once

#include "SupportExport.h"

#include <QString>
#include <QByteArray>
#include <exception>

namespace rtl {

// The general error class. The message is the already formatted text.
class TARNWICK_SUPPORT_EXPORT Exception : public std::exception {
public:
  explicit Exception(QString message);

  const QString &message() const noexcept { return FMessage; }
  // The class name as shown in messages that name the failure's class
  // ("Exception", "EFOpenError" ...).
  virtual QString className() const { return QStringLiteral("Exception"); }
  const char *what() const noexcept override { return FUtf8.constData(); }

private:
  QString FMessage;
  QByteArray FUtf8;
};

} // namespace rtl

// Declares an error class derived from Base whose className() is its own name.
#define RTL_DECLARE_EXCEPTION(Name, Base) RTL_DECLARE_EXCEPTION_CLASS(, Name, Base)
// The same for an error class of the support library's API, which its shared
// library exports.
#define RTL_DECLARE_SUPPORT_EXCEPTION(Name, Base) RTL_DECLARE_EXCEPTION_CLASS(TARNWICK_SUPPORT_EXPORT, Name, Base)
// Both forms: Attributes stand between "class" and the name.
#define RTL_DECLARE_EXCEPTION_CLASS(Attributes, Name, Base)                                        \
  class Attributes Name : public Base {                                                            \
    using Inherited = Base;                                                                        \
                                                                                                   \
  public:                                                                                          \
    using Inherited::Inherited;                                                                    \
    QString className() const override { return QStringLiteral(#Name); }                           \
  }

namespace rtl {
// A text could not be converted (bad format text, number or date out of range).
RTL_DECLARE_SUPPORT_EXCEPTION(EConvertError, Exception);
// A regular expression could not be compiled, or a match could not be run.
RTL_DECLARE_SUPPORT_EXCEPTION(ERegExError, Exception);
// A list or dictionary operation failed (a duplicate key, an index out of range).
RTL_DECLARE_SUPPORT_EXCEPTION(EListError, Exception);
// An input/output operation of the system failed; the message is the system's reason.
RTL_DECLARE_SUPPORT_EXCEPTION(EInOutError, Exception);
} // namespace rtl
