// macfmt: MAC addresses on the command line. Arguments, output and exit
// codes; the work is done by MacfmtRunner and maclib.
#include "ByteStreams.h"
#include "MacfmtRun.h"
#include "ResourceHelper.h"
#include "VendorSupport.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// Turns the command line into settings and operands, feeds the operands or standard input to one
// MacfmtRunner, and maps the outcome to an exit status. Parsing either returns a consistent set of
// arguments or ends the process, so main does not check them again. Results and messages go
// through two separate buffers that main flushes itself before it returns. The vendor registry is
// opened only for --info and --registry-info, and its look-up has to be in the settings before the
// runner is built from them.
constexpr int ExitAllAddresses = 0;
// Also the result of --registry-info when the registry reports problems.
constexpr int ExitSomeRefused = 1;
// Covers failed reading and failed output as well as a wrong command line.
constexpr int ExitUsage = 2;

constexpr char usageText[] = R"(Usage: macfmt [OPTION]... [ADDRESS]...
       macfmt [OPTION]... -i FILE...
Writes MAC addresses in another notation. Without ADDRESS or -i, reads lines
from standard input.

Reading:
  (default)            one address per argument or line: six groups of one or
                       two hex digits split by ':' or '-', Cisco's 0a1b.2c3d.4e5f,
                       twelve digits, or two-digit groups split by single
                       spaces; blanks around it are allowed, blank lines skipped
  -i, --input FILE...  read the named files ('-' is standard input)
  -x, --extract        find every address inside free text (logs, ip neigh,
                       arp -a, switch tables, lease files) and rewrite it in place
  -o, --only-matching  with -x: print only the addresses, one a line (implies -x)
      --reverse        read IPv6 addresses or interface identifiers
                       (fe80::20c:29ff:fe0c:47d5, 020c:29ff:fe0c:47d5) and give
                       the MAC address they were formed from

Writing:
  -f, --format NOTATION  dash, DASH, colon (default), COLON, bare, BARE, cisco,
                         eui64, modified-eui64 or link-local
  -a, --all              every notation for each address
      --info             kind of address (unicast, multicast, broadcast; locally
                         or universally administered), reserved uses, vendor
      --csv              CSV with a header line
      --json             one JSON object a line

Vendors:
      --registry DIR     read the IEEE registry files (oui.csv, mam.csv,
                         oui36.csv, iab.csv) from DIR
      --registry-info    show which registry files are used and their dates

  -h, --help             show this help
  -V, --version          show the version

Exit status: 0 when every input was an address (with -x: when one was found),
1 when some were not (each is reported on standard error), 2 for a usage
error or a file that cannot be read.
)";

// The operands are addresses, or file names when filesGiven is set; which of the two is known only
// once the whole line is parsed.
struct Arguments {
  MacfmtSettings settings;
  bool formatGiven = false;
  bool filesGiven = false;
  bool registryInfo = false;
  std::string registryFolder;
  std::vector<std::string> operands;
};

// Writes straight to the stream: it serves the parsing stage, before main has created its buffers.
void WriteError(const std::string &aText) {
  std::string error;
  StandardError().Write(aText.data(), aText.size(), error);
}

void WriteOutput(const std::string &aText) {
  std::string error;
  StandardOutput().Write(aText.data(), aText.size(), error);
}

// Being noreturn, it lets callers go on as if their check had passed, such as setFormat, which
// dereferences its optional right after.
[[noreturn]] void UsageError(const std::string &aText) {
  WriteError("macfmt: " + aText + "\nTry 'macfmt --help' for more information.\n");
  std::exit(ExitUsage);
}

void PrintVersion() {
  const QString version = TResourceHelper::GetModuleInfo(TResourceHelper::miProductVersion);
  const QString copyright = TResourceHelper::GetModuleInfo(TResourceHelper::miLegalCopyright);
  std::string text = "macfmt " + (version.isEmpty() ? std::string("(unknown version)") : version.toStdString()) + "\n";
  if (!copyright.isEmpty())
    text += copyright.toStdString() + "\n";
  WriteOutput(text);
}

// Parses the command line; a usage error ends the program.
Arguments ParseArguments(int argc, char **argv) {
  Arguments arguments;
  MacfmtSettings &settings = arguments.settings;
  // Stays empty until --csv or --json is seen, so that a repeated --csv is accepted while --csv
  // with --json is refused.
  std::optional<MacfmtSettings::Output> output;
  bool extract = false;
  bool reverse = false;

  const auto setOutput = [&](MacfmtSettings::Output aOutput) {
    if (output && *output != aOutput)
      UsageError("--csv and --json cannot be used together");
    output = aOutput;
  };
  // A later notation replaces an earlier one: -f dash -f cisco gives cisco.
  const auto setFormat = [&](const std::string &aName) {
    const auto format = MacFormatFromName(aName);
    if (!format)
      UsageError("unknown notation '" + aName +
                 "' (choose dash, DASH, colon, COLON, bare, BARE, cisco, eui64, modified-eui64 or link-local)");
    settings.format = *format;
    arguments.formatGiven = true;
  };

  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // A lone '-' and an empty argument are too short to be options and become operands. Options
    // may also follow operands, until '--' ends them.
    if (optionsEnd || argument.size() < 2 || argument[0] != '-') {
      arguments.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnd = true;
      continue;
    }
    if (argument.starts_with("--")) {
      std::string name = argument;
      std::optional<std::string> value;
      // Splits at the first '=': --format=dash gives the name --format and the value dash. With
      // --registry= the value is present but empty, so the next argument is not taken.
      if (const auto equals = argument.find('='); equals != std::string::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
      }
      // Advances i past a value given as its own argument, so the outer loop does not read it
      // again. That argument is taken even when it starts with '-'.
      const auto takeValue = [&]() -> std::string {
        if (value)
          return *value;
        if (i + 1 >= argc)
          UsageError("option '" + name + "' needs a value");
        return argv[++i];
      };
      // Besides --help, this runs in the condition that tests for --version, and so for every name
      // compared after it: --csv=1 ends here before --csv is matched.
      const auto noValue = [&] {
        if (value)
          UsageError("option '" + name + "' takes no value");
      };
      if (name == "--format")
        setFormat(takeValue());
      else if (name == "--registry")
        arguments.registryFolder = takeValue();
      else if (name == "--help") {
        noValue();
        // Acts at once, so later arguments are not looked at, while a usage error further left has
        // already ended the program.
        WriteOutput(usageText);
        std::exit(ExitAllAddresses);
      } else if (noValue(); name == "--version") {
        PrintVersion();
        std::exit(ExitAllAddresses);
      } else if (name == "--all")
        settings.allFormats = true;
      else if (name == "--input")
        arguments.filesGiven = true;
      else if (name == "--extract")
        extract = true;
      else if (name == "--only-matching")
        settings.onlyMatching = extract = true;
      else if (name == "--reverse")
        reverse = true;
      else if (name == "--info")
        settings.info = true;
      else if (name == "--csv")
        setOutput(MacfmtSettings::Output::Csv);
      else if (name == "--json")
        setOutput(MacfmtSettings::Output::Json);
      else if (name == "--registry-info")
        arguments.registryInfo = true;
      else
        UsageError("unknown option '" + name + "'");
      continue;
    }
    // A cluster of short options; -f takes the rest or the next argument.
    for (std::size_t k = 1; k < argument.size(); ++k) {
      const char option = argument[k];
      switch (option) {
      case 'f':
        if (k + 1 < argument.size())
          setFormat(argument.substr(k + 1));
        else if (i + 1 < argc)
          setFormat(argv[++i]);
        else
          UsageError("option '-f' needs a value");
        // Ends the cluster, since the rest was the value. In -xfdash, f is at k = 2, the value is
        // the text from 3 on, dash, and k becomes 7, the length.
        k = argument.size();
        break;
      case 'a':
        settings.allFormats = true;
        break;
      case 'i':
        arguments.filesGiven = true;
        break;
      case 'x':
        extract = true;
        break;
      case 'o':
        // Sets both flags, so -o alone selects extraction.
        settings.onlyMatching = extract = true;
        break;
      case 'h':
        WriteOutput(usageText);
        std::exit(ExitAllAddresses);
      case 'V':
        PrintVersion();
        std::exit(ExitAllAddresses);
      default:
        UsageError(std::string("unknown option '-") + option + "'");
      }
    }
  }

  // Conflicts are checked after the loop, so the order of the options does not matter.
  if (extract && reverse)
    UsageError("--reverse reads one address a line and cannot be used with -x or -o");
  if (settings.allFormats && arguments.formatGiven)
    UsageError("-a shows every notation; -f cannot be used with it");
  // -i takes no value itself: it makes every operand a file name, including those before it.
  if (arguments.filesGiven && arguments.operands.empty())
    UsageError("-i needs at least one file ('-' for standard input)");
  if (arguments.registryInfo && !arguments.operands.empty())
    UsageError("--registry-info takes no addresses or files");
  // At most one of the two flags is set here, as the pair was refused above.
  settings.mode = extract   ? MacfmtSettings::Mode::Extract
                  : reverse ? MacfmtSettings::Mode::Reverse
                            : MacfmtSettings::Mode::Convert;
  settings.output = output.value_or(MacfmtSettings::Output::Text);
  return arguments;
}

} // namespace

int main(int argc, char **argv) {
  Arguments arguments = ParseArguments(argc, argv);

  OutputBuffer out(StandardOutput());
  OutputBuffer errors(StandardError(), 1 << 14);
  // Lives until main returns, because the look-up given to the runner points into it.
  std::unique_ptr<VendorSupport> vendors;
  if (arguments.registryInfo || arguments.settings.info)
    vendors = std::make_unique<VendorSupport>(arguments.registryFolder);
  if (arguments.registryInfo) {
    const bool complete = vendors->WriteRegistryInfo(out, errors);
    out.Flush();
    errors.Flush();
    return complete ? ExitAllAddresses : ExitSomeRefused;
  }
  // The look-up may come back unset, in which case the runner shows no vendor.
  if (arguments.settings.info)
    arguments.settings.vendorLookup = vendors->Lookup(errors);

  MacfmtRunner runner(arguments.settings, out, errors);
  bool readFailed = false;
  if (arguments.filesGiven) {
    for (const std::string &path : arguments.operands) {
      std::string error;
      const std::unique_ptr<ByteSource> source = OpenInputFile(path, error);
      const std::string name = path == "-" ? "(standard input)" : path;
      // A file that cannot be opened is reported and the next one is still tried; the failure is
      // kept for the exit status.
      if (!source) {
        errors.Append("macfmt: " + name + ": " + error + "\n");
        readFailed = true;
        continue;
      }
      // The |= always evaluates its right side, so a file is read even after an earlier one
      // failed.
      readFailed |= !runner.RunSource(*source, name);
      // Messages about one file are written out before the next is opened.
      errors.Flush();
    }
  } else if (!arguments.operands.empty()) {
    for (std::size_t i = 0; i < arguments.operands.size(); ++i)
      runner.RunArgument(arguments.operands[i], i + 1);
  } else {
    std::string error;
    const std::unique_ptr<ByteSource> source = OpenInputFile("-", error);
    readFailed |= !runner.RunSource(*source, "(standard input)");
  }
  // The order matters: flushing the results first brings out a late write failure, whose message
  // must be in the error buffer before that is flushed.
  out.Flush();
  if (out.Failed())
    errors.Append("macfmt: cannot write the output: " + out.Error() + "\n");
  errors.Flush();
  // A failed read or write outranks refused addresses: if one file cannot be opened and another
  // holds a bad line, the status is 2, not 1.
  if (readFailed || out.Failed())
    return ExitUsage;
  return runner.Succeeded() ? ExitAllAddresses : ExitSomeRefused;
}
