// The trntool command: reads and edits translation catalogues, checks and
// repairs them, and exchanges their texts with gettext PO files.
#pragma once

#include <QStringList>
#include <ostream>
#include <string_view>
#include <vector>

namespace trntool {

// Exit statuses.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1; // a failure, or problems found by check
inline constexpr int ExitUsage = 2;

// One option. The usage text, the parser, and the tests of the man page and
// the completion script all come from the table of these.
struct TOptionSpec {
  std::string_view Name;     // the long name, without "--"
  char ShortName;            // 0 when there is none
  std::string_view Argument; // the value's name in the usage text; empty when it takes none
  std::string_view Help;     // one sentence, unwrapped
};

// One command, with the options it takes (by their long names).
struct TCommandSpec {
  std::string_view Name;
  std::string_view Synopsis; // its operands and options, as the usage text shows them
  std::vector<std::string_view> Options;
  std::string_view Help;
};

// Every option and every command, in the order the usage text lists them.
std::vector<TOptionSpec> OptionTable();
std::vector<TCommandSpec> CommandTable();

// The text of --help, made from the two tables.
QString UsageText();

// Runs the command given by aArguments (without the program name). Results
// go to aOut (UTF-8), messages to aErr. Returns the exit status.
int Run(const QStringList &aArguments, std::ostream &aOut, std::ostream &aErr);

// Runs the command of a command line's arguments (argv without the program
// name). An argument whose bytes are not text in the locale's encoding is
// refused (ExitFailure): held as text it would name another file, or give
// another ident or text, than the one typed.
int Run(int aCount, const char *const *aArguments, std::ostream &aOut, std::ostream &aErr);

} // namespace trntool
