// The macfmt command: options, usage and the run from arguments to status.
#include "Macfmt.h"

#include "KeyFile.h"
#include "MacfmtRun.h"
#include "ParallelRun.h"
#include "RegistryUpdate.h"
#include "VendorNameSearch.h"
#include "VendorPattern.h"
#include "VendorSupport.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <memory>
#include <optional>

using namespace mac;

namespace macfmt {

namespace {

// Stands in the help of --format and is swapped by helpOf for the names of AllMacFormats, so a new
// notation shows in the help without a change to the table.
constexpr std::string_view notationsMark = "{notations}";

// One row drives getopt's lists, the usage text and the labels in messages. Rows of one group must
// stay together, because UsageText writes a heading whenever the group differs from the row
// before. An id doubles as getopt's return code, so the id of an option with a short letter must
// have that letter's value. The array size has to grow with the rows: too small does not compile,
// too large leaves empty rows that would be listed as options.
constexpr std::array<OptionSpec, 22> optionTable{{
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
    {OptionId::UpdateRegistry, "update-registry", 0, "", "Vendors",
     "fetch the four registry files from the IEEE, or from the mirror whose URL (http://, https:// or file://) "
     "is the one operand, check each one and install them together into the folder the registry reads "
     "(--registry DIR: into DIR); an unchanged registry is not fetched again"},
    {OptionId::Force, "force", 0, "", "Vendors",
     "with --update-registry: take a registry file that holds more than 5 % fewer blocks than the copy it replaces"},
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

// Begins with a line break right after the opening parenthesis, which makes the blank line between
// the last option and this text.
constexpr std::string_view usageTail = R"(
Exit status: 0 when every input was an address, when -x copied the text
through (whether or not it held one), or -o found one; 1 when some were not
addresses (each is reported on standard error) or -o found none; 2 for a usage
error or a file that cannot be read; 3 when the output or a key file cannot
be written, a text cannot be searched, or --update-registry fails.
)";

// Appends aText wrapped at 79 columns, every line but the first indented
// to aIndent; aColumn is where the first line starts.
void appendWrapped(std::string &aOut, std::string_view aText, std::size_t aColumn, std::size_t aIndent) {
  // Counted in bytes, which equals columns as long as the help texts stay ASCII.
  constexpr std::size_t width = 79;
  std::size_t column = aColumn;
  bool first = true;
  while (!aText.empty()) {
    const std::size_t end = aText.find(' ');
    const std::string_view word = aText.substr(0, end);
    // Without a further space the whole rest was the word, and an empty aText ends the loop after
    // it is written.
    aText = end == std::string_view::npos ? std::string_view() : aText.substr(end + 1);
    // The 1 is the space before the word: at column 70 a word of 8 letters ends at 79 and stays,
    // one of 9 would reach 80 and goes to the next line. The first word is written where the
    // caller left off, without space or break, and a word longer than the line is not cut.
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
    // Three names come out as "a, b or c": a comma before the second, " or " before the last,
    // nothing before the first.
    if (i > 0)
      list += i + 1 == names.size() ? " or " : ", ";
    list.append(names[i]);
  }
  return list;
}

// Works on a copy, since the table is constant, and replaces the first mark only. Help without a
// mark comes back as it stands.
std::string helpOf(const OptionSpec &aOption) {
  std::string help(aOption.help);
  if (const std::size_t mark = help.find(notationsMark); mark != std::string::npos)
    help.replace(mark, notationsMark.size(), notationList());
  return help;
}

// "--name" or "-n" as the user wrote it, for messages.
std::string optionLabel(const OptionSpec &aOption, bool aShort) {
  // The dash is made a std::string first: adding a char to a plain literal would move the pointer
  // instead of joining the text.
  return aShort ? std::string("-") + aOption.shortName : "--" + std::string(aOption.name);
}

// Dereferences what it finds without a test, so aId must be in the table. badOption passes only
// codes that getopt took from the table's own rows.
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
  // Kept in the order of first appearance. brokenRule works from this list, so an option that
  // takeOption does not record here is invisible to the rules.
  std::vector<OptionId> given; // the options given, each once
  bool help = false;
  bool version = false;
  bool filesGiven = false;
  bool registryInfo = false;
  std::string registryFolder;
  std::string keyFile;    // --pseudonymise
  bool keepVendor = false;
  std::string newKeyFile; // --new-key
  // Optional, so that an empty TEXT still counts as a search asked for.
  std::optional<std::string> vendorText; // --vendor
  bool regex = false;
  unsigned jobs = 0; // -j; 0: the processors available
  std::vector<std::string> operands;

  bool Given(OptionId aId) const { return std::find(given.begin(), given.end(), aId) != given.end(); }
};

// The messages of a run: gathered, and written to the error stream in
// order with the output.
class Session {
public:
  Session(ByteSink &aOut, ByteSink &aErr) : out(aOut), errors(aErr, 1 << 14) {}
  OutputBuffer out;
  OutputBuffer errors;

  // Returns the status along with writing the message, so a caller can end with "return
  // UsageError(...)". The message is only put in the buffer here.
  int UsageError(const std::string &aText) {
    errors.Append("macfmt: " + aText + "\nTry 'macfmt --help' for more information.\n");
    return ExitUsage;
  }
};

// How options go together, beside the option table: the first rule that a
// command line breaks is its usage error.
struct OptionRule {
  enum class Kind {
    Excludes, // the option cannot be given with any of others (or with operands)
    Needs,    // the option needs one of others (or operands)
  };
  // The rules are filled in by position: option, kind, others, operands, anyOther, unless,
  // message. Two bools stand side by side, so a swapped pair would compile and change the rule's
  // meaning.
  OptionId option;
  Kind kind;
  std::vector<OptionId> others; // empty with anyOther
  bool operands = false;        // operands count as one of others
  bool anyOther = false;        // Excludes: every other option
  std::optional<OptionId> unless; // the rule does not hold when this is given
  std::string_view message;
};

// Order decides which message the user sees. With "-x -a -f dash" both the rule of All and that of
// Extract are broken, and the one of All, which stands first, is reported. The list is built at
// the first call and kept.
const std::vector<OptionRule> &optionRules() {
  using enum OptionId;
  using Kind = OptionRule::Kind;
  // An exclusion needs to stand on one side only: the rule of Csv naming Json catches the pair
  // whichever was typed first, because the order on the command line plays no part. Annotate with
  // Pseudonymise is likewise caught by the rule of Annotate alone.
  static const std::vector<OptionRule> rules = {
      {Csv, Kind::Excludes, {Json}, false, false, {}, "--csv and --json cannot be used together"},
      {NewKey, Kind::Excludes, {}, true, true, {}, "--new-key makes a key and does nothing else"},
      {Regex, Kind::Needs, {Vendor}, false, false, {}, "--regex needs --vendor"},
      {Vendor,
       Kind::Excludes,
       {Extract, OnlyMatching, Reverse, All, Info, Annotate, Input, Pseudonymise, RegistryInfo},
       true,
       false,
       {},
       "--vendor lists registry blocks and takes no addresses or files; of the other options only -f, --csv, "
       "--json, --regex and --registry go with it"},
      {KeepVendor, Kind::Needs, {Pseudonymise}, false, false, {}, "--keep-vendor needs --pseudonymise"},
      {Pseudonymise,
       Kind::Excludes,
       {OnlyMatching, All, Format, Info, Csv, Json, Reverse},
       false,
       false,
       {},
       "--pseudonymise writes each pseudonym in the notation of its address, in the text; it cannot be used with "
       "-o, -a, -f, --info, --csv, --json or --reverse"},
      {Annotate,
       Kind::Excludes,
       {All, Info, Csv, Json, Reverse, Pseudonymise},
       false,
       false,
       {},
       "--annotate writes after each address in the text; it cannot be used with -a, --info, --csv, --json, "
       "--reverse or --pseudonymise"},
      {All, Kind::Excludes, {Format}, false, false, {}, "-a shows every notation; -f cannot be used with it"},
      {Extract,
       Kind::Excludes,
       {All, Info, Csv, Json},
       false,
       false,
       OnlyMatching,
       "-x copies the text and rewrites each address in it, so -a, --info, --csv and --json, which write records, "
       "need -o (the addresses alone)"},
      {Input, Kind::Needs, {}, true, false, {}, "-i needs at least one file ('-' for standard input)"},
      {RegistryInfo, Kind::Excludes, {}, true, false, {}, "--registry-info takes no addresses or files"},
      {UpdateRegistry,
       Kind::Excludes,
       {Format, All, Input, Extract, OnlyMatching, Reverse, Info, Csv, Json, RegistryInfo, Pseudonymise, KeepVendor,
        NewKey, Annotate, Vendor, Regex, Jobs},
       false,
       false,
       {},
       "--update-registry goes only with --registry and --force"},
      {Force, Kind::Needs, {UpdateRegistry}, false, false, {}, "--force needs --update-registry"},
  };
  return rules;
}

// The message of the first rule that aArguments break, or nothing.
std::optional<std::string_view> brokenRule(const Arguments &aArguments) {
  for (const OptionRule &rule : optionRules()) {
    // A rule speaks only when its own option was given. That of Extract is also dropped when -o is
    // there, as -o makes records possible.
    if (!aArguments.Given(rule.option) || (rule.unless && aArguments.Given(*rule.unless)))
      continue;
    // Becomes true once one partner of the rule is present, be it an operand or an option. The
    // option itself is left out in the loop below, or anyOther would make --new-key exclude
    // itself.
    bool other = rule.operands && !aArguments.operands.empty();
    for (const OptionId id : aArguments.given)
      other |= id != rule.option && (rule.anyOther || std::find(rule.others.begin(), rule.others.end(), id) !=
                                                           rule.others.end());
    // One comparison serves both kinds: Excludes is broken when a partner is there, Needs when
    // none is. "--csv --json" gives true == true and "-i" without files gives false == false, and
    // both return their message.
    if (other == (rule.kind == OptionRule::Kind::Excludes))
      return rule.message;
  }
  return std::nullopt;
}

// The usage error of a word that getopt did not take (code '?' or ':').
int badOption(int aCode, const std::string &aWord, Session &aSession) {
  // getopt leaves in optopt the id of a table option it recognised, the letter of an unknown short
  // option, or 0 for a long name it could not settle. The tests below depend on being made in this
  // order.
  const bool known = std::any_of(optionTable.begin(), optionTable.end(),
                                 [](const OptionSpec &o) { return static_cast<int>(o.id) == optopt; });
  // The word as typed shows which form to name: "-f" is reported as '-f', while the shortened
  // "--form" is reported by its full name, '--format'.
  if (aCode == ':')
    return aSession.UsageError("option '" + optionLabel(specOf(static_cast<OptionId>(optopt)), !aWord.starts_with("--")) +
                               "' needs a value");
  if (known) // only a long option given a value it does not take
    return aSession.UsageError("option '" + optionLabel(specOf(static_cast<OptionId>(optopt)), false) +
                               "' takes no value");
  // A nonzero code that is not in the table can only be an unknown letter. What passes this line
  // is a long option, so the name below begins with two dashes and substr(2) is in range.
  if (optopt != 0)
    return aSession.UsageError(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
  // A value joined by '=' is cut off, so that the name alone is compared and shown.
  const std::string name = aWord.substr(0, aWord.find('='));
  std::string matches;
  for (const OptionSpec &spec : listedOptions())
    if (spec.name.starts_with(std::string_view(name).substr(2)))
      matches += (matches.empty() ? "" : ", ") + optionLabel(spec, false);
  // getopt takes a shortened long name if it fits one option only. A comma means that at least two
  // fit: "--for" gives "--format, --force" and is called ambiguous.
  if (matches.find(',') != std::string::npos)
    return aSession.UsageError("option '" + name + "' is ambiguous: " + matches);
  return aSession.UsageError("unknown option '" + name + "'");
}

// Takes the value of one option given.
std::optional<int> takeOption(OptionId aId, const char *aValue, Arguments &aResult, Session &aSession) {
  MacfmtSettings &settings = aResult.settings;
  switch (aId) {
  case OptionId::Format:
    // Values are checked during the scan, before --help or the rules are looked at, so an unknown
    // notation is a usage error even beside --help.
    if (const auto format = MacFormatFromName(aValue))
      settings.format = *format;
    else
      return aSession.UsageError("unknown notation '" + std::string(aValue) + "' (choose " + notationList() + ")");
    break;
  case OptionId::Csv:
    settings.output = MacfmtSettings::Output::Csv;
    break;
  case OptionId::Json:
    settings.output = MacfmtSettings::Output::Json;
    break;
  case OptionId::Registry:
    aResult.registryFolder = aValue;
    break;
  case OptionId::Vendor:
    aResult.vendorText = aValue;
    break;
  case OptionId::Pseudonymise:
    aResult.keyFile = aValue;
    break;
  case OptionId::NewKey:
    aResult.newKeyFile = aValue;
    break;
  case OptionId::Jobs: {
    const std::string value = aValue;
    // At most four digits are let through, so std::stoi can neither throw nor overflow; signs,
    // spaces and an empty value fail the test and become 0. "1024" is taken, while "1025", "0",
    // "-2" and "00008" are refused.
    const bool digits = !value.empty() && value.size() <= 4 &&
                        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int count = digits ? std::stoi(value) : 0;
    if (count < 1 || count > 1024)
      return aSession.UsageError("-j needs a number of processors from 1 to 1024, not '" + value + "'");
    aResult.jobs = static_cast<unsigned>(count);
    break;
  }
  default: // the options without a value are read from the list of those given
    break;
  }
  // An option given twice is listed once, but its value was already replaced above: "-f dash -f
  // colon" writes colon. A refused value has returned before this point and is not recorded.
  if (!aResult.Given(aId))
    aResult.given.push_back(aId);
  return std::nullopt;
}

// Parses aArguments by getopt_long; a usage error gives its message and
// ExitUsage, else nothing.
std::optional<int> parseArguments(const std::vector<std::string> &aArguments, Arguments &aResult, Session &aSession) {
  std::vector<option> longOptions;
  std::string shortOptions = ":"; // a missing value is told apart from an unknown option
  for (const OptionSpec &spec : listedOptions()) {
    const int hasArgument = spec.argument.empty() ? no_argument : required_argument;
    // getopt reads the name as a C string, so the table's names must be literals, which end in a
    // null byte. The id is what getopt returns for the long form, and takeOption gets it back by a
    // cast.
    longOptions.push_back({spec.name.data(), hasArgument, nullptr, static_cast<int>(spec.id)});
    if (spec.shortName)
      shortOptions += std::string(1, spec.shortName) + (hasArgument == required_argument ? ":" : "");
  }
  // The row of zeros is how getopt_long finds the end of the list.
  longOptions.push_back({nullptr, 0, nullptr, 0});
  // getopt takes changeable char pointers and reorders them, so it works on copies here. The first
  // word takes the place of the program name, which getopt skips.
  std::vector<std::string> words{"macfmt"};
  words.insert(words.end(), aArguments.begin(), aArguments.end());
  // These pointers, and optarg later, point into words, which must not grow or change until the
  // scan is over and the operands are copied.
  std::vector<char *> argv;
  for (std::string &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // getopt keeps its place in globals: 0 starts a fresh scan.
  optind = 0;
  // Keeps getopt from printing to standard error itself; badOption writes the messages to the
  // session instead.
  opterr = 0;
  for (int code; (code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr)) != -1;) {
    if (code == '?' || code == ':') // the word getopt stopped at: for a long option the last one it took
      return badOption(code, argv[static_cast<std::size_t>(optind - 1)], aSession);
    if (const std::optional<int> status = takeOption(static_cast<OptionId>(code), optarg, aResult, aSession))
      return status;
  }
  // By the end of the scan getopt has moved the operands behind the options, so "macfmt ADDRESS -f
  // dash" works as well as the other order.
  for (int i = optind; i < argc; ++i)
    aResult.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  using enum OptionId;
  aResult.help = aResult.Given(Help);
  aResult.version = aResult.Given(Version);
  // Leaves before the rules are checked, so --help together with options that exclude each other
  // still shows the help.
  if (aResult.help || aResult.version)
    return std::nullopt;
  // Has to wait for the end of the scan, since some rules ask whether there are operands.
  if (const std::optional<std::string_view> message = brokenRule(aResult))
    return aSession.UsageError(std::string(*message));

  MacfmtSettings &settings = aResult.settings;
  settings.allFormats = aResult.Given(All);
  settings.info = aResult.Given(Info);
  settings.onlyMatching = aResult.Given(OnlyMatching);
  settings.annotate = aResult.Given(Annotate);
  // An annotated address stays as typed unless the user chose a notation, so this asks whether -f
  // was given, not which format is set: colon is there by default.
  settings.keepAddressText = settings.annotate && !aResult.Given(Format);
  aResult.filesGiven = aResult.Given(Input);
  aResult.registryInfo = aResult.Given(RegistryInfo);
  aResult.keepVendor = aResult.Given(KeepVendor);
  aResult.regex = aResult.Given(Regex);
  // -o, --annotate and --pseudonymise imply -x. The rules above saw only what was typed, so this
  // must not be added to the given options before they run.
  const bool extract = aResult.Given(Extract) || settings.onlyMatching || settings.annotate || aResult.Given(Pseudonymise);
  const bool reverse = aResult.Given(Reverse);
  settings.fromIpv6 = extract && reverse;
  // Extract wins over Reverse, and fromIpv6 then carries the reversal: "--reverse -x" is Extract
  // with fromIpv6 true, "--reverse" alone is Reverse with it false.
  settings.mode = extract   ? MacfmtSettings::Mode::Extract
                  : reverse ? MacfmtSettings::Mode::Reverse
                            : MacfmtSettings::Mode::Convert;
  return std::nullopt;
}

// The macros must be string literals, as they are joined to their neighbours at compile time.
std::string versionText() { return "macfmt " MACFMT_VERSION "\n" MACFMT_COPYRIGHT "\n"; }

// --update-registry: its operand, the mirror, and the size limit checked.
int updateRegistry(const Arguments &aArguments, Session &aSession) {
  // Checked here because an option rule can tell only none from some operands, not one from two.
  if (aArguments.operands.size() > 1)
    return aSession.UsageError("--update-registry takes one operand, the URL of a mirror");
  RegistryUpdateOptions options;
  if (!aArguments.operands.empty()) {
    options.base = aArguments.operands.front();
    if (!options.base.starts_with("http://") && !options.base.starts_with("https://") &&
        !options.base.starts_with("file://"))
      return aSession.UsageError("'" + options.base + "' is no http://, https:// or file:// URL");
  }
  options.targetFolder = aArguments.registryFolder;
  options.force = aArguments.Given(OptionId::Force);
  // Progress is asked for only when standard error is a terminal, which keeps it out of logs and
  // pipes.
  options.progress = ::isatty(STDERR_FILENO) == 1;
  if (const char *limit = std::getenv("MACFMT_REGISTRY_MAX_BYTES"); limit && *limit) {
    char *end = nullptr;
    const unsigned long long bytes = std::strtoull(limit, &end, 10);
    // strtoull takes "-5" and wraps it to a huge number, hence the look at the sign in the text
    // itself. "10MB" leaves end at the 'M', and a text without digits gives 0; both are refused.
    // An unset or empty variable leaves the default limit.
    if (*end != '\0' || bytes == 0 || *limit == '-')
      return aSession.UsageError("MACFMT_REGISTRY_MAX_BYTES: '" + std::string(limit) + "' is no number of bytes");
    options.maxBytes = bytes;
  }
  // Each outcome but Failed counts as success.
  return UpdateRegistry(options, aSession.out, aSession.errors) == RegistryUpdateOutcome::Failed ? ExitFailed
                                                                                                : ExitSuccess;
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
  // A value no row has as its group, so that the first row always starts a new group.
  std::string_view group = "-";
  for (const OptionSpec &spec : listedOptions()) {
    if (spec.group != group) {
      group = spec.group;
      text += '\n';
      // The last rows have an empty group: they get the blank line but no heading.
      if (!group.empty())
        text.append(group).append(":\n");
    }
    // Six spaces are as wide as "  -x, ", so the long names line up with or without a letter.
    std::string left = spec.shortName ? std::string("  -") + spec.shortName + ", " : std::string(6, ' ');
    left.append("--").append(spec.name);
    if (!spec.argument.empty())
      left.append(" ").append(spec.argument);
    text += left;
    // Up to 23 characters leave at least two spaces before the help: "--update-registry" with its
    // indent is exactly 23 and shares the line. "--pseudonymise KEYFILE" comes to 28, so its help
    // starts on the next line.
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

// Does the first job that applies and returns: help, version, registry update, new key, registry
// report, vendor search, and only then the conversion. aStandardInput, when not null, is read for
// "-" in place of the process's own standard input.
int Run(const std::vector<std::string> &aArguments, ByteSink &aOut, ByteSink &aErr, ByteSource *aStandardInput) {
  // Declared first so that its buffers outlive the runner and the vendor objects, which are given
  // references to them.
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

  if (arguments.Given(OptionId::UpdateRegistry))
    return updateRegistry(arguments, session);

  OutputBuffer &out = session.out;
  OutputBuffer &errors = session.errors;
  if (!arguments.newKeyFile.empty()) {
    std::string error;
    if (CreateKeyFile(arguments.newKeyFile, error))
      return ExitSuccess;
    errors.Append("macfmt: " + arguments.newKeyFile + ": " + error + "\n");
    return ExitFailed;
  }
  // Read before any input is opened, so a refused key ends the run with no text copied. It gives
  // the status of an unreadable file, whereas a key that could not be made above gives ExitFailed.
  std::optional<PseudonymKey> key;
  if (!arguments.keyFile.empty()) {
    std::string error;
    key = ReadKeyFile(arguments.keyFile, error);
    if (!key) {
      errors.Append("macfmt: " + arguments.keyFile + ": " + error + "\n");
      return ExitUsage;
    }
    arguments.settings.pseudonyms = MacfmtSettings::Pseudonyms{*key, arguments.keepVendor};
  }
  // Declared ahead of the runner and held to the end of the run, because the lookup put in the
  // settings below comes from it.
  std::unique_ptr<VendorSupport> vendors;
  if (arguments.registryInfo || arguments.settings.info || arguments.settings.annotate)
    vendors = std::make_unique<VendorSupport>(arguments.registryFolder);
  if (arguments.registryInfo)
    return vendors->WriteRegistryInfo(out, errors) ? ExitAllAddresses : ExitSomeRefused;
  if (arguments.vendorText) {
    const mac::VendorNameQuery query = arguments.regex ? VendorPatternQuery(*arguments.vendorText)
                                                       : mac::VendorNameQuery::Words(*arguments.vendorText);
    // A pattern or text that makes no query is reported as a usage error before the registry is
    // searched.
    if (!query.error().empty())
      return session.UsageError("--vendor: " + query.error());
    const bool found = VendorSupport(arguments.registryFolder)
                           .WriteVendorSearch(query, arguments.settings.format, arguments.settings.output, out, errors);
    out.Flush();
    errors.Flush();
    return found ? ExitAllAddresses : ExitSomeRefused;
  }
  // Must come before the runner is built from the settings, and before workers start:
  // prepareWorker takes a filled lookup as the sign that a worker needs a registry.
  if (arguments.settings.info || arguments.settings.annotate)
    arguments.settings.vendorLookup = vendors->Lookup(errors);

  MacfmtRunner runner(arguments.settings, out, errors);
  ParallelOptions parallel;
  parallel.jobs = arguments.jobs > 0 ? arguments.jobs : AvailableProcessors();
  // Each worker has a vendor registry of its own: its caches are not shared
  // between threads. The registry's problems were reported above, once.
  parallel.prepareWorker = [&arguments](MacfmtSettings &aSettings) -> std::shared_ptr<void> {
    // Member order counts: problems writes to discarded and the lookup is given problems, so each
    // is built after what it uses and destroyed before it.
    struct Held {
      DiscardingSink discarded;
      OutputBuffer problems{discarded, 1 << 12};
      std::unique_ptr<VendorSupport> vendors;
    };
    auto held = std::make_shared<Held>();
    if (aSettings.vendorLookup) {
      held->vendors = std::make_unique<VendorSupport>(arguments.registryFolder);
      // Replaces the lookup the worker's settings came with, which belongs to the main registry.
      aSettings.vendorLookup = held->vendors->Lookup(held->problems);
    }
    // As a shared_ptr<void> it still destroys a Held properly. The worker's lookup depends on it,
    // so it must be kept for as long as the worker runs.
    return held;
  };
  // The runner knows nothing of files searched in pieces, so their results are gathered here and
  // joined with its own at the end.
  bool foundInPieces = false, stoppedInPieces = false;
  bool readFailed = false;
  const auto runSource = [&](const std::string &aPath) {
    const std::string name = aPath == "-" ? "(standard input)" : aPath;
    if (aPath == "-" && aStandardInput) {
      readFailed |= !runner.RunSource(*aStandardInput, name);
      return;
    }
    // With one job, or settings whose work cannot be split, the file goes straight to the runner.
    // So does one that PieceFile::Open gives nothing for.
    if (parallel.jobs > 1 && SplitsIntoPieces(arguments.settings)) {
      if (const std::unique_ptr<PieceFile> file = PieceFile::Open(aPath)) {
        bool found = false;
        const PiecesOutcome outcome = RunInPieces(arguments.settings, *file, name, parallel, out, errors, found);
        // NotSplit falls through to the ordinary reading below, which opens the file anew; the
        // other outcomes mean the file has been dealt with.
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
      // A file that cannot be opened does not end the run: the remaining ones are still read, and
      // the status tells of it at the end.
      errors.Append("macfmt: " + name + ": " + error + "\n");
      readFailed = true;
      return;
    }
    readFailed |= !runner.RunSource(*source, name);
  };
  if (arguments.filesGiven) {
    for (const std::string &path : arguments.operands) {
      runSource(path);
      // Brings out each file's messages before the next file begins, instead of all at the end.
      errors.Flush();
      if (runner.Stopped() || stoppedInPieces)
        break;
    }
  } else if (!arguments.operands.empty()) {
    // Arguments are numbered from 1.
    for (std::size_t i = 0; i < arguments.operands.size(); ++i)
      runner.RunArgument(arguments.operands[i], i + 1);
  } else {
    runSource("-");
  }
  // Must come before Failed is asked, since a write error may show only when the last buffered
  // bytes go out.
  out.Flush();
  if (out.Failed())
    errors.Append("macfmt: cannot write the output: " + out.Error() + "\n");
  errors.Flush();
  // The graver status wins: a failed output gives 3 even if a file was also unreadable, and an
  // unreadable file gives 2 even if the others held addresses.
  if (out.Failed() || runner.Stopped() || stoppedInPieces)
    return ExitFailed;
  if (readFailed)
    return ExitUsage;
  // Either way of reading is enough for success, so addresses found in pieces count even when the
  // runner itself has none to show.
  return runner.Succeeded() || foundInPieces ? ExitAllAddresses : ExitSomeRefused;
}

} // namespace macfmt
