// macformatter: rewrites a MAC address into five notations.
#include "ProgramEntry.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv) {
  // --help and --version are answered without a window, and without a display.
  if (const auto answer = CommandLineAnswer(argc, argv)) {
    std::fwrite(answer->constData(), 1, static_cast<std::size_t>(answer->size()), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  // Without a platform chosen and without a display, Qt would abort with a
  // long report; say it in one line instead.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fputs("macformatter: no display found (DISPLAY and WAYLAND_DISPLAY are not set)\n", stderr);
    return 2;
  }
  // Every other argument is ignored, and none is handed to the toolkit.
  TToolkitArguments toolkitArguments(argc > 0 ? argv[0] : nullptr);
  QApplication app(toolkitArguments.Count(), toolkitArguments.Values());
  QApplication::setApplicationName(QStringLiteral("macformatter"));
  QApplication::setDesktopFileName(QStringLiteral("macformatter"));
  QApplication::setOrganizationName(QStringLiteral("Tarnwick"));
#ifdef MACFORMATTER_QUIT_WHEN_SHOWN
  // Start-up benchmark build: the first turn of the message loop, right after
  // the main window has been shown, ends the program.
  QTimer::singleShot(0, &app, &QCoreApplication::quit);
#endif
  return RunProgram();
}
