// The program entry: the support library's start-up, the main window, the
// message loop and the end, in their fixed order.
#pragma once

#include "LibraryStartup.h"

#include <vector>

// Runs the program inside an existing QApplication: starts the support
// library with aSteps, shows the main window, runs the message loop and
// ends the library in reverse. Returns 0 after a normal end. When a start-up
// step fails, the steps already done are ended, the error is shown in an
// error box, no window appears and the result is 1.
int RunProgram(std::vector<TLibraryStep> aSteps = TLibraryStartup::StandardSteps());
