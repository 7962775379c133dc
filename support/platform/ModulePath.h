// The file of the running module (the program, or the shared library that
// holds this code when it is built as one).
#pragma once

#include <QString>

namespace platform {

// Canonical absolute path of the module file; empty when it cannot be found.
QString CurrentModulePath();

// True when this code lives in a shared library rather than in the program.
bool CurrentModuleIsLibrary();

} // namespace platform
