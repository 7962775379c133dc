// The system clipboard, text only. Reading or writing raises
// EClipboardException when the clipboard cannot be used.
#pragma once

#include "rtl/Exception.h"

#include <QString>
#include <functional>

RTL_DECLARE_EXCEPTION(EClipboardException, rtl::Exception);

// The clipboard's text; the empty text when it holds no text.
QString ClipboardText();
// Replaces the clipboard's whole content with aText (also an empty text).
// Where the system has a primary selection (X11), it gets aText too, so that
// a middle click pastes what was copied.
void SetClipboardText(const QString &aText);

// Where the two functions above go; tests put a clipboard that fails here.
struct ClipboardAccess {
  std::function<QString()> Read;
  std::function<void(const QString &)> Write;
};
// Installs aAccess (empty functions restore the system clipboard) and returns the previous one.
ClipboardAccess SetClipboardAccess(ClipboardAccess aAccess);
