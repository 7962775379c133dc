// The trntool command: reads and edits translation catalogues, checks and
// repairs them, and exchanges their texts with gettext PO files.
#pragma once

#include <QStringList>
#include <ostream>

namespace trntool {

// Exit statuses.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1; // a failure, or problems found by check
inline constexpr int ExitUsage = 2;

// Runs the command given by aArguments (without the program name). Results
// go to aOut (UTF-8), messages to aErr. Returns the exit status.
int Run(const QStringList &aArguments, std::ostream &aOut, std::ostream &aErr);

} // namespace trntool
