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
  QClipboard *clipboard = systemClipboard();
  clipboard->setText(aText, QClipboard::Clipboard);
  // On X11 a middle click pastes the primary selection: give it the same text.
  if (clipboard->supportsSelection())
    clipboard->setText(aText, QClipboard::Selection);
}

ClipboardAccess SetClipboardAccess(ClipboardAccess aAccess) {
  ClipboardAccess previous = std::move(access());
  access() = std::move(aAccess);
  return previous;
}
