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

// Runs the command of a command line's arguments (argv without the program
// name). An argument whose bytes are not text in the locale's encoding is
// refused (ExitFailure): held as text it would name another file, or give
// another ident or text, than the one typed.
int Run(int aCount, const char *const *aArguments, std::ostream &aOut, std::ostream &aErr);

} // namespace trntool
