// EarlyExaminer: how the program was started (its chain of ancestor
// executables) and where its module file lives, recorded once at start.
#pragma once

#include <QString>

namespace EarlyExaminer {

// Canonical path of the running module file; empty when it cannot be found.
extern QString ModulePath;

// Computes ModulePath once; later calls return at once.
void SetModulePath();
// SetModulePath, then ModulePath.
QString GetModulePath();

} // namespace EarlyExaminer
