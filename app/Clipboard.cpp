// The system clipboard through QClipboard.
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

ClipboardAccess &access() {
  static ClipboardAccess current;
  return current;
}

QClipboard *systemClipboard() {
  QClipboard *clipboard = QGuiApplication::clipboard();
  if (!clipboard)
    throw EClipboardException(QStringLiteral("Cannot open clipboard"));
  return clipboard;
}

} // namespace

QString ClipboardText() {
  if (access().Read)
    return access().Read();
  return systemClipboard()->text(QClipboard::Clipboard);
}

void SetClipboardText(const QString &aText) {
  if (access().Write)
    return access().Write(aText);
  systemClipboard()->setText(aText, QClipboard::Clipboard);
}

ClipboardAccess SetClipboardAccess(ClipboardAccess aAccess) {
  ClipboardAccess previous = std::move(access());
  access() = std::move(aAccess);
  return previous;
}
