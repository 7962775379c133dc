// The macfmt command: options, usage and the run from arguments to status.
#include "Macfmt.h"

#include "KeyFile.h"
#include "MacfmtRun.h"
#include "ParallelRun.h"
#include "ResourceHelper.h"
#include "VendorSearch.h"
#include "VendorSupport.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

using namespace mac;

namespace macfmt {

namespace {

constexpr std::string_view notationsMark = "{notations}";

constexpr std::array<OptionSpec, 20> optionTable{{
    {OptionId::Input, "input", 'i', "", "Reading",
     "read the files named as operands ('-' is standard input) instead of taking the operands as addresses"},
    {OptionId::Extract, "extract", 'x', "", "Reading",
     "find every address inside free text (logs, ip neigh, arp -a, switch tables, lease files) and rewrite it "
     "in place, copying the rest of the text as it is"},
    {OptionId::OnlyMatching, "only-matching", 'o', "", "Reading",
     "print only the addresses found, one a line or record (implies -x)"},
    {OptionId::Jobs, "jobs", 'j', "N", "Reading",
     "with -x writing text: search a regular file on N processors at once, in pieces cut at line breaks, "
     "writing exactly what one writes (default: the processors available to macfmt); standard input, pipes, "
     "UTF-16 files and the records of -a, --info, --csv and --json take one"},
    {OptionId::Reverse, "reverse", 0, "", "Reading",
     "read IPv6 addresses, interface identifiers or EUI-64s (fe80::20c:29ff:fe0c:47d5, 020c:29ff:fe0c:47d5, "
     "00:0c:29:ff:fe:0c:47:d5) and give the MAC address they were formed from; with -x, find the IPv6 addresses "
     "formed from one in text"},
    {OptionId::Format, "format", 'f', "NOTATION", "Writing", "write in NOTATION: {notations}; colon by default"},
    {OptionId::All, "all", 'a', "", "Writing", "every notation for each address"},
    {OptionId::Info, "info", 0, "", "Writing",
     "kind of address (unicast, multicast, broadcast; locally or universally administered), reserved uses, vendor"},
    {OptionId::Annotate, "annotate", 0, "", "Writing",
     "with -x (implied): write after each address found its vendor, and its kind where it is not unicast and "
     "universally administered, in brackets (00:0c:29:0c:47:d5 [VMware, Inc.]); the address stays as written "
     "unless -f is given, and one already annotated so is left as it is"},
    {OptionId::Csv, "csv", 0, "", "Writing", "CSV with a header line"},
    {OptionId::Json, "json", 0, "", "Writing", "one JSON object a line"},
    {OptionId::Registry, "registry", 0, "DIR", "Vendors",
     "read the IEEE registry files (oui.csv, mam.csv, oui36.csv, iab.csv) from DIR"},
    {OptionId::RegistryInfo, "registry-info", 0, "", "Vendors",
     "show which registry files are used, their dates and problems"},
    {OptionId::Vendor, "vendor", 0, "TEXT", "Vendors",
     "list the registry blocks whose organisation has every word of TEXT, case and accents aside: one a line, "
     "its first address in the chosen notation with the prefix length (/24 MA-L, /28 MA-M, /36 MA-S and IAB), "
     "the registry and the organisation; also with --csv or --json"},
    {OptionId::Regex, "regex", 0, "", "Vendors",
     "with --vendor: TEXT is a regular expression (Perl's, case-insensitive) that the organisation must match"},
    {OptionId::Pseudonymise, "pseudonymise", 0, "KEYFILE", "Pseudonyms",
     "replace every address that -x (implied) finds by its pseudonym under the key in KEYFILE, in the notation "
     "it was written in: the same address always gives the same pseudonym, locally administered with its group "
     "bit kept; the MAC address inside an IPv6 address formed from one is replaced too"},
    {OptionId::KeepVendor, "keep-vendor", 0, "", "Pseudonyms",
     "keep each address's first three bytes (its vendor's OUI) in the pseudonym"},
    {OptionId::NewKey, "new-key", 0, "FILE", "Pseudonyms",
     "make a new secret key in FILE for --pseudonymise (mode 0600; an existing file is never replaced)"},
    {OptionId::Help, "help", 'h', "", "", "show this help"},
    {OptionId::Version, "version", 'V', "", "", "show the version"},
}};

std::span<const OptionSpec> listedOptions() { return optionTable; }

constexpr std::string_view usageHead = R"(Usage: macfmt [OPTION]... [ADDRESS]...
       macfmt [OPTION]... -i FILE...
Writes MAC addresses in another notation. Without ADDRESS or -i, reads lines
from standard input. Input is UTF-8, or UTF-16 with a byte order mark.
)";

constexpr std::string_view usageTail = R"(
Exit status: 0 when every input was an address, when -x copied the text
through (whether or not it held one), or -o found one; 1 when some were not
addresses (each is reported on standard error) or -o found none; 2 for a usage
error or a file that cannot be read; 3 when the output or a key file cannot
be written, or a text cannot be searched.
)";

// Appends aText wrapped at 79 columns, every line but the first indented
// to aIndent; aColumn is where the first line starts.
void appendWrapped(std::string &aOut, std::string_view aText, std::size_t aColumn, std::size_t aIndent) {
  constexpr std::size_t width = 79;
  std::size_t column = aColumn;
  bool first = true;
  while (!aText.empty()) {
    const std::size_t end = aText.find(' ');
    const std::string_view word = aText.substr(0, end);
    aText = end == std::string_view::npos ? std::string_view() : aText.substr(end + 1);
    if (!first && column + 1 + word.size() > width) {
      aOut += '\n';
      aOut.append(aIndent, ' ');
      column = aIndent;
    } else if (!first) {
      aOut += ' ';
      ++column;
    }
    aOut.append(word);
    column += word.size();
    first = false;
  }
  aOut += '\n';
}

std::string notationList() {
  std::string list;
  const std::vector<std::string_view> names = NotationNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      list += i + 1 == names.size() ? " or " : ", ";
    list.append(names[i]);
  }
  return list;
}

std::string helpOf(const OptionSpec &aOption) {
  std::string help(aOption.help);
  if (const std::size_t mark = help.find(notationsMark); mark != std::string::npos)
    help.replace(mark, notationsMark.size(), notationList());
  return help;
}

// "--name" or "-n" as the user wrote it, for messages.
std::string optionLabel(const OptionSpec &aOption, bool aShort) {
  return aShort ? std::string("-") + aOption.shortName : "--" + std::string(aOption.name);
}

const OptionSpec &specOf(OptionId aId) {
  return *std::find_if(optionTable.begin(), optionTable.end(), [&](const OptionSpec &o) { return o.id == aId; });
}

// Takes every byte and keeps none.
class DiscardingSink : public ByteSink {
public:
  bool Write(const char *, std::size_t, std::string &) override { return true; }
};

// What the command line asks for.
struct Arguments {
  MacfmtSettings settings;
  bool help = false;
  bool version = false;
  bool filesGiven = false;
  bool registryInfo = false;
  std::string registryFolder;
  std::string keyFile;    // --pseudonymise
  bool keepVendor = false;
  std::string newKeyFile; // --new-key
  std::optional<std::string> vendorText; // --vendor
  bool regex = false;
  unsigned jobs = 0; // -j; 0: the processors available
  std::vector<std::string> operands;
};

// The messages of a run: gathered, and written to the error stream in
// order with the output.
class Session {
public:
  Session(ByteSink &aOut, ByteSink &aErr) : out(aOut), errors(aErr, 1 << 14) {}
  OutputBuffer out;
  OutputBuffer errors;

  int UsageError(const std::string &aText) {
    errors.Append("macfmt: " + aText + "\nTry 'macfmt --help' for more information.\n");
    return ExitUsage;
  }
};

// Parses aArguments by getopt_long; a usage error gives its message and
// ExitUsage, else nothing.
std::optional<int> parseArguments(const std::vector<std::string> &aArguments, Arguments &aResult, Session &aSession) {
  std::vector<option> longOptions;
  std::string shortOptions = ":"; // a missing value is told apart from an unknown option
  for (const OptionSpec &spec : listedOptions()) {
    const int hasArgument = spec.argument.empty() ? no_argument : required_argument;
    longOptions.push_back({spec.name.data(), hasArgument, nullptr, static_cast<int>(spec.id)});
    if (spec.shortName) {
      shortOptions += spec.shortName;
      if (hasArgument == required_argument)
        shortOptions += ':';
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  std::vector<std::string> words{"macfmt"};
  words.insert(words.end(), aArguments.begin(), aArguments.end());
  std::vector<char *> argv;
  for (std::string &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  MacfmtSettings &settings = aResult.settings;
  std::optional<MacfmtSettings::Output> output;
  bool extract = false, reverse = false, formatGiven = false;
  int optionsSeen = 0;

  // getopt keeps its place in globals: 0 starts a fresh scan.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (code == -1)
      break;
    if (code == '?' || code == ':') {
      // The word getopt stopped at: for a long option and a missing value
      // the last one it took.
      const std::string word = argv[static_cast<std::size_t>(optind - 1)];
      const bool known = std::any_of(optionTable.begin(), optionTable.end(),
                                     [](const OptionSpec &o) { return static_cast<int>(o.id) == optopt; });
      if (code == ':')
        return aSession.UsageError("option '" + optionLabel(specOf(static_cast<OptionId>(optopt)),
                                                            !word.starts_with("--")) +
                                   "' needs a value");
      if (known) // only a long option given a value it does not take
        return aSession.UsageError("option '" + optionLabel(specOf(static_cast<OptionId>(optopt)), false) +
                                   "' takes no value");
      if (optopt != 0)
        return aSession.UsageError(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
      const std::string name = word.substr(0, word.find('='));
      std::string matches;
      for (const OptionSpec &spec : listedOptions())
        if (spec.name.starts_with(std::string_view(name).substr(2)))
          matches += (matches.empty() ? "" : ", ") + optionLabel(spec, false);
      if (matches.find(',') != std::string::npos)
        return aSession.UsageError("option '" + name + "' is ambiguous: " + matches);
      return aSession.UsageError("unknown option '" + name + "'");
    }
    ++optionsSeen;
    switch (static_cast<OptionId>(code)) {
    case OptionId::Format: {
      const auto format = MacFormatFromName(optarg);
      if (!format)
        return aSession.UsageError("unknown notation '" + std::string(optarg) + "' (choose " + notationList() + ")");
      settings.format = *format;
      formatGiven = true;
      break;
    }
    case OptionId::All:
      settings.allFormats = true;
      break;
    case OptionId::Input:
      aResult.filesGiven = true;
      break;
    case OptionId::Extract:
      extract = true;
      break;
    case OptionId::OnlyMatching:
      settings.onlyMatching = extract = true;
      break;
    case OptionId::Reverse:
      reverse = true;
      break;
    case OptionId::Info:
      settings.info = true;
      break;
    case OptionId::Csv:
    case OptionId::Json: {
      const auto wanted = code == static_cast<int>(OptionId::Csv) ? MacfmtSettings::Output::Csv
                                                                  : MacfmtSettings::Output::Json;
      if (output && *output != wanted)
        return aSession.UsageError("--csv and --json cannot be used together");
      output = wanted;
      break;
    }
    case OptionId::Registry:
      aResult.registryFolder = optarg;
      break;
    case OptionId::RegistryInfo:
      aResult.registryInfo = true;
      break;
    case OptionId::Annotate:
      settings.annotate = extract = true;
      break;
    case OptionId::Vendor:
      aResult.vendorText = optarg;
      break;
    case OptionId::Regex:
      aResult.regex = true;
      break;
    case OptionId::Pseudonymise:
      aResult.keyFile = optarg;
      break;
    case OptionId::KeepVendor:
      aResult.keepVendor = true;
      break;
    case OptionId::NewKey:
      aResult.newKeyFile = optarg;
      break;
    case OptionId::Jobs: {
      const std::string value = optarg;
      const bool digits = !value.empty() && value.size() <= 4 &&
                          std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
      const int count = digits ? std::stoi(value) : 0;
      if (count < 1 || count > 1024)
        return aSession.UsageError("-j needs a number of processors from 1 to 1024, not '" + value + "'");
      aResult.jobs = static_cast<unsigned>(count);
      break;
    }
    case OptionId::Help:
      aResult.help = true;
      break;
    case OptionId::Version:
      aResult.version = true;
      break;
    }
  }
  for (int i = optind; i < argc; ++i)
    aResult.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  if (aResult.help || aResult.version)
    return std::nullopt;

  settings.output = output.value_or(MacfmtSettings::Output::Text);
  if (!aResult.newKeyFile.empty() && (optionsSeen > 1 || !aResult.operands.empty()))
    return aSession.UsageError("--new-key makes a key and does nothing else");
  if (aResult.regex && !aResult.vendorText)
    return aSession.UsageError("--regex needs --vendor");
  if (aResult.vendorText && (extract || reverse || settings.allFormats || settings.info || settings.annotate ||
                             aResult.filesGiven || !aResult.operands.empty() || !aResult.keyFile.empty() ||
                             aResult.registryInfo))
    return aSession.UsageError("--vendor lists registry blocks and takes no addresses or files; of the other "
                               "options only -f, --csv, --json, --regex and --registry go with it");
  if (aResult.keepVendor && aResult.keyFile.empty())
    return aSession.UsageError("--keep-vendor needs --pseudonymise");
  if (!aResult.keyFile.empty()) {
    if (settings.onlyMatching || settings.allFormats || formatGiven || settings.info || output || reverse)
      return aSession.UsageError("--pseudonymise writes each pseudonym in the notation of its address, in the "
                                 "text; it cannot be used with -o, -a, -f, --info, --csv, --json or --reverse");
    extract = true;
  }
  if (settings.annotate) {
    if (settings.allFormats || settings.info || output || reverse || !aResult.keyFile.empty())
      return aSession.UsageError("--annotate writes after each address in the text; it cannot be used with -a, "
                                 "--info, --csv, --json, --reverse or --pseudonymise");
    settings.keepAddressText = !formatGiven;
  }
  if (settings.allFormats && formatGiven)
    return aSession.UsageError("-a shows every notation; -f cannot be used with it");
  if (extract && !settings.onlyMatching &&
      (settings.allFormats || settings.info || settings.output != MacfmtSettings::Output::Text))
    return aSession.UsageError("-x copies the text and rewrites each address in it, so -a, --info, --csv and "
                               "--json, which write records, need -o (the addresses alone)");
  if (aResult.filesGiven && aResult.operands.empty())
    return aSession.UsageError("-i needs at least one file ('-' for standard input)");
  if (aResult.registryInfo && !aResult.operands.empty())
    return aSession.UsageError("--registry-info takes no addresses or files");
  settings.fromIpv6 = extract && reverse;
  settings.mode = extract   ? MacfmtSettings::Mode::Extract
                  : reverse ? MacfmtSettings::Mode::Reverse
                            : MacfmtSettings::Mode::Convert;
  return std::nullopt;
}

std::string versionText() {
  const QString version = TResourceHelper::GetModuleInfo(TResourceHelper::miProductVersion);
  const QString copyright = TResourceHelper::GetModuleInfo(TResourceHelper::miLegalCopyright);
  std::string text =
      "macfmt " + (version.isEmpty() ? std::string("(unknown version)") : version.toStdString()) + "\n";
  if (!copyright.isEmpty())
    text += copyright.toStdString() + "\n";
  return text;
}

} // namespace

std::span<const OptionSpec> Options() { return listedOptions(); }

std::vector<std::string_view> NotationNames() {
  std::vector<std::string_view> names;
  for (const MacFormat format : AllMacFormats)
    names.push_back(MacFormatName(format));
  return names;
}

std::string UsageText() {
  constexpr std::size_t helpColumn = 25;
  std::string text(usageHead);
  std::string_view group = "-";
  for (const OptionSpec &spec : listedOptions()) {
    if (spec.group != group) {
      group = spec.group;
      text += '\n';
      if (!group.empty())
        text.append(group).append(":\n");
    }
    std::string left = spec.shortName ? std::string("  -") + spec.shortName + ", " : std::string(6, ' ');
    left.append("--").append(spec.name);
    if (!spec.argument.empty())
      left.append(" ").append(spec.argument);
    text += left;
    if (left.size() + 1 < helpColumn) {
      text.append(helpColumn - left.size(), ' ');
      appendWrapped(text, helpOf(spec), helpColumn, helpColumn);
    } else {
      text += '\n' + std::string(helpColumn, ' ');
      appendWrapped(text, helpOf(spec), helpColumn, helpColumn);
    }
  }
  text += usageTail;
  return text;
}

int Run(const std::vector<std::string> &aArguments, ByteSink &aOut, ByteSink &aErr, ByteSource *aStandardInput) {
  Session session(aOut, aErr);
  Arguments arguments;
  if (const std::optional<int> status = parseArguments(aArguments, arguments, session))
    return *status;
  if (arguments.help) {
    session.out.Append(UsageText());
    return ExitSuccess;
  }
  if (arguments.version) {
    session.out.Append(versionText());
    return ExitSuccess;
  }

  OutputBuffer &out = session.out;
  OutputBuffer &errors = session.errors;
  if (!arguments.newKeyFile.empty()) {
    std::string error;
    if (CreateKeyFile(arguments.newKeyFile, error))
      return ExitSuccess;
    errors.Append("macfmt: " + arguments.newKeyFile + ": " + error + "\n");
    return ExitFailed;
  }
  std::optional<PseudonymKey> key;
  if (!arguments.keyFile.empty()) {
    std::string error;
    key = ReadKeyFile(arguments.keyFile, error);
    if (!key) {
      errors.Append("macfmt: " + arguments.keyFile + ": " + error + "\n");
      return ExitUsage;
    }
    arguments.settings.pseudonymiser = std::make_shared<Pseudonymiser>(*key, arguments.keepVendor);
  }
  std::unique_ptr<VendorSupport> vendors;
  if (arguments.registryInfo || arguments.settings.info || arguments.settings.annotate)
    vendors = std::make_unique<VendorSupport>(arguments.registryFolder);
  if (arguments.registryInfo)
    return vendors->WriteRegistryInfo(out) ? ExitAllAddresses : ExitSomeRefused;
  if (arguments.vendorText) {
    const QString text = QString::fromUtf8(arguments.vendorText->data(), static_cast<qsizetype>(arguments.vendorText->size()));
    const VendorQuery query = arguments.regex ? VendorQuery::Pattern(text) : VendorQuery::Words(text);
    if (!query.error().isEmpty())
      return session.UsageError("--vendor: " + query.error().toStdString());
    const bool found = VendorSupport(arguments.registryFolder)
                           .WriteVendorSearch(query, arguments.settings.format, arguments.settings.output, out, errors);
    out.Flush();
    errors.Flush();
    return found ? ExitAllAddresses : ExitSomeRefused;
  }
  if (arguments.settings.info || arguments.settings.annotate)
    arguments.settings.vendorLookup = vendors->Lookup(errors);

  MacfmtRunner runner(arguments.settings, out, errors);
  ParallelOptions parallel;
  parallel.jobs = arguments.jobs > 0 ? arguments.jobs : AvailableProcessors();
  // Each worker has a pseudonymiser and a vendor registry of its own: their
  // memos and caches are not shared between threads. The registry's
  // problems were reported above, once.
  parallel.prepareWorker = [&arguments, &key](MacfmtSettings &aSettings) -> std::shared_ptr<void> {
    struct Held {
      DiscardingSink discarded;
      OutputBuffer problems{discarded, 1 << 12};
      std::unique_ptr<VendorSupport> vendors;
    };
    auto held = std::make_shared<Held>();
    if (aSettings.pseudonymiser && key)
      aSettings.pseudonymiser = std::make_shared<Pseudonymiser>(*key, arguments.keepVendor);
    if (aSettings.vendorLookup) {
      held->vendors = std::make_unique<VendorSupport>(arguments.registryFolder);
      aSettings.vendorLookup = held->vendors->Lookup(held->problems);
    }
    return held;
  };
  bool foundInPieces = false, stoppedInPieces = false;
  bool readFailed = false;
  const auto runSource = [&](const std::string &aPath) {
    const std::string name = aPath == "-" ? "(standard input)" : aPath;
    if (aPath == "-" && aStandardInput) {
      readFailed |= !runner.RunSource(*aStandardInput, name);
      return;
    }
    if (parallel.jobs > 1 && SplitsIntoPieces(arguments.settings)) {
      if (const std::unique_ptr<PieceFile> file = PieceFile::Open(aPath)) {
        bool found = false;
        const PiecesOutcome outcome = RunInPieces(arguments.settings, *file, name, parallel, out, errors, found);
        if (outcome != PiecesOutcome::NotSplit) {
          foundInPieces |= found;
          readFailed |= outcome == PiecesOutcome::ReadFailed;
          stoppedInPieces |= outcome == PiecesOutcome::Stopped;
          return;
        }
      }
    }
    std::string error;
    const std::unique_ptr<ByteSource> source = OpenInputFile(aPath, error);
    if (!source) {
      errors.Append("macfmt: " + name + ": " + error + "\n");
      readFailed = true;
      return;
    }
    readFailed |= !runner.RunSource(*source, name);
  };
  if (arguments.filesGiven) {
    for (const std::string &path : arguments.operands) {
      runSource(path);
      errors.Flush();
      if (runner.Stopped() || stoppedInPieces)
        break;
    }
  } else if (!arguments.operands.empty()) {
    for (std::size_t i = 0; i < arguments.operands.size(); ++i)
      runner.RunArgument(arguments.operands[i], i + 1);
  } else {
    runSource("-");
  }
  out.Flush();
  if (out.Failed())
    errors.Append("macfmt: cannot write the output: " + out.Error() + "\n");
  errors.Flush();
  if (out.Failed() || runner.Stopped() || stoppedInPieces)
    return ExitFailed;
  if (readFailed)
    return ExitUsage;
  return runner.Succeeded() || foundInPieces ? ExitAllAddresses : ExitSomeRefused;
}

} // namespace macfmt
