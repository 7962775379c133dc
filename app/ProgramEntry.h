// The program entry: the support library's start-up, the main window, the
// message loop and the end, in their fixed order.
#pragma once

#include "LibraryStartup.h"

#include <QByteArray>

#include <array>
#include <optional>
#include <vector>

// What the program prints for --help or --version, the only arguments it
// answers: the first of the two on the command line counts. Nothing for any
// other command line, whose arguments the program ignores. The version and
// copyright come from the program file's version resource.
std::optional<QByteArray> CommandLineAnswer(int argc, const char *const *argv);

// The command line handed to the GUI toolkit: the program's name alone. The
// program takes no arguments, and the toolkit must not take its own from
// the user's command line either ("-platform" would abort the start,
// "-stylesheet" would read a file); the platform still comes from the
// environment (QT_QPA_PLATFORM). Must outlive the application object, which
// keeps references to both.
class TToolkitArguments {
public:
  explicit TToolkitArguments(const char *aProgramName);
  TToolkitArguments(const TToolkitArguments &) = delete;
  TToolkitArguments &operator=(const TToolkitArguments &) = delete;

  int &Count() { return FCount; }
  char **Values() { return FValues.data(); }

private:
  QByteArray FProgramName;
  int FCount = 1;
  std::array<char *, 2> FValues{};
};

// Runs the program inside an existing QApplication: starts the support
// library with aSteps, shows the main window, runs the message loop and
// ends the library in reverse. Returns 0 after a normal end. When a start-up
// step fails, the steps already done are ended, the error is shown in an
// error box, no window appears and the result is 1.
int RunProgram(std::vector<TLibraryStep> aSteps = TLibraryStartup::StandardSteps());
