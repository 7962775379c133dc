// The program entry.
#include "ProgramEntry.h"

#include "uMain.h"

#include "rtl/ErrorBox.h"

#include <QApplication>
#include <optional>

TToolkitArguments::TToolkitArguments(const char *aProgramName)
    : FProgramName(aProgramName != nullptr && *aProgramName != '\0' ? aProgramName : "macformatter") {
  // The array points into FProgramName's buffer, which a copy would not follow.
  FValues = {FProgramName.data(), nullptr};
}

int RunProgram(std::vector<TLibraryStep> aSteps) {
  // Built inside the try but living until return; declared before window, it is destroyed after
  // it, so the library outlasts the window.
  std::optional<TLibraryStartup> library;
  try {
    library.emplace(std::move(aSteps));
  } catch (const std::exception &error) {
    ShowException(error);
    return 1;
  }

  TfrmMain window;
  frmMain = &window;
  window.show();
  const int exitCode = QApplication::exec();
  frmMain = nullptr;
  return exitCode;
}
