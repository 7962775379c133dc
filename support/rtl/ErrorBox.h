// The modal error box with one OK button, as a process-wide hook: the program
// shows a message box, tests install their own hook to capture the text.
#pragma once

#include "SupportExport.h"

#include <QString>
#include <functional>

namespace rtl {

using ErrorBoxHook = std::function<void(const QString &aText)>;

// Shows aText through the current hook. Without a hook of its own the process
// shows a modal QMessageBox when a widgets application exists and otherwise
// writes the text to standard error.
TARNWICK_SUPPORT_EXPORT void ShowErrorBox(const QString &aText);

// Installs aHook (an empty hook restores the default) and returns the previous one.
TARNWICK_SUPPORT_EXPORT ErrorBoxHook SetErrorBoxHook(ErrorBoxHook aHook);

} // namespace rtl
