// The program entry.
#include "ProgramEntry.h"

#include "uMain.h"

#include "ResourceHelper.h"
#include "rtl/ErrorBox.h"

#include <QApplication>
#include <cstring>
#include <optional>

namespace {

// Answers the two informational options, builds the toolkit's argument list and runs the main
// window. RunProgram starts the library first and creates the window only when that succeeded;
// both are locals, so leaving the function ends them in reverse order.
const char UsageText[] =
    "Usage: macformatter [--help | --version]\n"
    "Opens a small window that rewrites a MAC address into five notations.\n"
    "The program takes no other arguments and ignores any it is given.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after the window was closed, 1 when the start failed\n"
    "(a message box says why), 2 when there is no display.\n";

QByteArray VersionText() {
  const QString version = TResourceHelper::GetModuleInfo(TResourceHelper::miProductVersion);
  const QString copyright = TResourceHelper::GetModuleInfo(TResourceHelper::miLegalCopyright);
  QByteArray text = "macformatter " + (version.isEmpty() ? QByteArray("(unknown version)") : version.toUtf8()) + '\n';
  if (!copyright.isEmpty())
    text += copyright.toUtf8() + '\n';
  text += "MIT License; the icons are under the GNU LGPL 2.1.\n";
  return text;
}

} // namespace

std::optional<QByteArray> CommandLineAnswer(int argc, const char *const *argv) {
  // Starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0)
      return QByteArray(UsageText);
    if (std::strcmp(argv[i], "--version") == 0)
      return VersionText();
  }
  return std::nullopt;
}

TToolkitArguments::TToolkitArguments(const char *aProgramName)
    : FProgramName(aProgramName != nullptr && *aProgramName != '\0' ? aProgramName : "macformatter") {
  // The pointer leads into FProgramName's own buffer, so that member must stay unmodified; the
  // null closes the list, as in argv.
  FValues = {FProgramName.data(), nullptr};
}

int RunProgram(std::vector<TLibraryStep> aSteps) {
  // Optional, so that it can be built inside the try block and still outlive it.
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
  // Cleared before the window's destructor runs, so the global does not keep pointing at a
  // destroyed window.
  frmMain = nullptr;
  return exitCode;
}
