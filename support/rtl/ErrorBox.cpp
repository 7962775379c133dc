// Modal error box hook.
#include "rtl/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace rtl {
namespace {

// The hook is a function-local static, built on the first call, so it is ready even for a caller
// that runs during another file's static initialisation.
ErrorBoxHook &currentHook() {
  static ErrorBoxHook hook;
  return hook;
}

void defaultErrorBox(const QString &aText) {
  // The cast gives null both without an application object and with a non-widgets one; both cases
  // end at standard error.
  if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), aText, QMessageBox::Ok);
    box.exec();
    return;
  }
  std::fprintf(stderr, "%s\n", aText.toLocal8Bit().constData());
}

} // namespace

void ShowErrorBox(const QString &aText) {
  if (const ErrorBoxHook &hook = currentHook())
    hook(aText);
  else
    defaultErrorBox(aText);
}

ErrorBoxHook SetErrorBoxHook(ErrorBoxHook aHook) {
  // The old hook must be moved out before the assignment below overwrites it.
  ErrorBoxHook previous = std::move(currentHook());
  currentHook() = std::move(aHook);
  return previous;
}

} // namespace rtl
