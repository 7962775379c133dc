// The macfmt command as a whole: its options table, the usage text drawn
// from it, and Run, which parses the arguments, does the work and returns
// the exit status. main() only hands over the arguments and the streams.
#pragma once

#include "ByteStreams.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace macfmt {

// Exit statuses.
inline constexpr int ExitSuccess = 0;      // done: --help, --version, --new-key, a copied-through text
inline constexpr int ExitAllAddresses = 0; // every input was an address (-o, --vendor: one was found)
inline constexpr int ExitSomeRefused = 1;  // some were not (-o, --vendor: none found; --registry-info: a problem)
inline constexpr int ExitUsage = 2;        // a usage error, or a file that cannot be read
inline constexpr int ExitFailed = 3;       // the work could not be done: a file or the output that cannot be
                                           // written, a stretch that cannot be searched

// What an option stands for; short options use their letter.
enum class OptionId : int {
  Format = 'f',
  All = 'a',
  Input = 'i',
  Extract = 'x',
  OnlyMatching = 'o',
  Help = 'h',
  Version = 'V',
  Reverse = 256,
  Info,
  Csv,
  Json,
  Registry,
  RegistryInfo,
  UpdateRegistry,
  Force,
  Pseudonymise,
  KeepVendor,
  NewKey,
  Annotate,
  Vendor,
  Regex,
  Jobs = 'j',
};

// One option: the usage text, the parser, and the tests of the man page and
// the completion script all come from the table of these.
struct OptionSpec {
  OptionId id;
  std::string_view name;     // the long name, without "--"
  char shortName;            // 0 when there is none
  std::string_view argument; // the value's name in the usage text; empty when it takes none
  std::string_view group;    // the heading it is listed under
  std::string_view help;     // one sentence, unwrapped
};

// Every option, in the order the usage text lists them.
std::span<const OptionSpec> Options();

// The notation names as -f takes them, in the order of the notation table.
std::vector<std::string_view> NotationNames();

// The text of --help.
std::string UsageText();

// Runs the command with aArguments (without the program name). Output goes
// to aOut, messages to aErr; standard input is aStandardInput, or the
// process's own when null. Returns the exit status; never ends the process.
int Run(const std::vector<std::string> &aArguments, ByteSink &aOut, ByteSink &aErr,
        ByteSource *aStandardInput = nullptr);

} // namespace macfmt
