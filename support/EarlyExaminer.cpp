// Process context recorded at start.
#include "EarlyExaminer.h"

#include "platform/ModulePath.h"

namespace EarlyExaminer {

QString ModulePath;

namespace {
bool modulePathDone = false;
}

void SetModulePath() {
  if (modulePathDone)
    return;
  ModulePath = platform::CurrentModulePath();
  // Set even when the path came back empty, so an unsuccessful search is not repeated.
  modulePathDone = true;
}

QString GetModulePath() {
  SetModulePath();
  return ModulePath;
}

} // namespace EarlyExaminer
