// The macfmt command's options: parsing and usage errors through Run, and
// the man page and the bash completion against the options table.
#include "Macfmt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace macfmt;

namespace {

// What one in-process run gives back. The two streams are kept apart so that a test can require a
// refused run to write nothing to its output.
struct RunResult {
  int status;
  std::string out;
  std::string errors;
};

// Calls Run directly, without starting a process, so aArguments holds no program name. aInput
// stands in for standard input; left out, it is empty, and a run that reads it meets its end at
// once. The sinks are read after Run has returned.
RunResult RunWith(const std::vector<std::string> &aArguments, const std::string &aInput = {}) {
  TextSink out, errors;
  TextSource input(aInput);
  const int status = macfmt::Run(aArguments, out, errors, &input);
  return {status, out.Text(), errors.Text()};
}

// The rows with an address as operand convert that operand and ignore the input below. The "-xof"
// row has none, so it extracts from the input: x and o are switches, and f, last in the cluster,
// takes the next argument as its value.
TEST(MacfmtOptions, ParsesLongShortClusteredAndAbbreviatedForms) {
  const struct {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"-f", "cisco", "1:2:3:4:5:6"}, "0102.0304.0506\n"},
      {{"-fDASH", "1:2:3:4:5:6"}, "01-02-03-04-05-06\n"},
      {{"--format=bare", "1:2:3:4:5:6"}, "010203040506\n"},
      {{"1:2:3:4:5:6", "--form", "COLON"}, "01:02:03:04:05:06\n"}, // options after operands, abbreviated
      {{"-xof", "bare"}, "0a1b2c3d4e5f\n"},                        // a cluster ending in -f
      {{"--", "-x"}, ""},                                          // "--" ends the options
  };
  for (const auto &c : cases) {
    const RunResult result = RunWith(c.arguments, "a 0a:1b:2c:3d:4e:5f b\n");
    EXPECT_EQ(result.out, c.out) << testing::PrintToString(c.arguments);
  }
  // "-x" after "--" is an address, and not one.
  EXPECT_EQ(RunWith({"--", "-x"}).errors, "macfmt: argument 1: not a MAC address: \"-x\"\n");
}

// An exact name wins over an abbreviation: "--registry" also begins "--registry-info" but gets the
// missing value error, while "--re" matches no name exactly and lists its candidates. In a cluster
// the message names the letter at fault alone, so "-az" reports '-z'.
TEST(MacfmtOptions, UsageErrorsNameTheProblemAndGiveStatusTwo) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"-f", "dotted", "1:2:3:4:5:6"},
       "unknown notation 'dotted' (choose dash, DASH, colon, COLON, bare, BARE, cisco, eui64, modified-eui64 or "
       "link-local)"},
      {{"--csv", "--json"}, "--csv and --json cannot be used together"},
      {{"-a", "-f", "dash"}, "-a shows every notation; -f cannot be used with it"},
      {{"-i"}, "-i needs at least one file ('-' for standard input)"},
      {{"--frobnicate=1"}, "unknown option '--frobnicate'"},
      {{"-az"}, "unknown option '-z'"},
      {{"-f"}, "option '-f' needs a value"},
      {{"--registry"}, "option '--registry' needs a value"},
      {{"--all=yes"}, "option '--all' takes no value"},
      {{"--re"}, "option '--re' is ambiguous: --reverse, --registry, --registry-info, --regex"},
      {{"--registry-info", "x"}, "--registry-info takes no addresses or files"},
      {{"--keep-vendor", "-x"}, "--keep-vendor needs --pseudonymise"},
      {{"--new-key", "k", "-x"}, "--new-key makes a key and does nothing else"},
      {{"--new-key=k", "00:0c:29:0c:47:d5"}, "--new-key makes a key and does nothing else"},
      {{"--regex"}, "--regex needs --vendor"},
      {{"--vendor", "vmware", "-x"}, "--vendor lists registry blocks and takes no addresses or files; of the "
                                     "other options only -f, --csv, --json, --regex and --registry go with it"},
      {{"--vendor", "vmware", "00:0c:29:0c:47:d5"}, "--vendor lists registry blocks and takes no addresses or "
                                                   "files; of the other options only -f, --csv, --json, --regex "
                                                   "and --registry go with it"},
      {{"--annotate", "--json"}, "--annotate writes after each address in the text; it cannot be used with -a, "
                                 "--info, --csv, --json, --reverse or --pseudonymise"},
  };
  for (const auto &c : cases) {
    const RunResult result = RunWith(c.arguments);
    EXPECT_EQ(result.status, macfmt::ExitUsage) << c.message;
    // The whole error text is compared, so a second message, or a missing hint line, fails the
    // case too.
    EXPECT_EQ(result.errors, "macfmt: " + c.message + "\nTry 'macfmt --help' for more information.\n");
    EXPECT_EQ(result.out, "");
  }
}

// -x copies the text through; the options that write records need -o.
TEST(MacfmtOptions, ExtractionWithRecordsNeedsOnlyMatching) {
  // The same input goes to both runs, so the difference in status comes from the options.
  for (const std::string option : {"-a", "--info", "--csv", "--json"}) {
    const RunResult refused = RunWith({"-x", option}, "host 00:1a:2b:3c:4d:5e\n");
    EXPECT_EQ(refused.status, macfmt::ExitUsage) << option;
    EXPECT_NE(refused.errors.find("need -o"), std::string::npos) << refused.errors;
    // "-o" extracts without "-x" beside it. The registry path is not expected to exist: finding
    // addresses gives its status without vendor data.
    EXPECT_EQ(RunWith({"-o", option, "--registry", "/nonexistent"}, "host 00:1a:2b:3c:4d:5e\n").status,
              macfmt::ExitAllAddresses)
        << option;
  }
}

// Pseudonyms take the place of the addresses in the text, in their own
// notation: options that write other things are refused (before the key
// file is looked at).
TEST(MacfmtOptions, PseudonymsRefuseOptionsThatWriteSomethingElse) {
  // The first element spells out its type because a nested brace list gives the range-for nothing
  // to deduce from; the others then convert to it.
  for (const std::vector<std::string> &extra :
       {std::vector<std::string>{"-o"}, {"-a"}, {"-f", "dash"}, {"--info"}, {"--csv"}, {"--json"}, {"--reverse"}}) {
    std::vector<std::string> arguments{"--pseudonymise", "/nonexistent.key"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const RunResult refused = RunWith(arguments, "host 00:1a:2b:3c:4d:5e\n");
    EXPECT_EQ(refused.status, macfmt::ExitUsage) << extra[0];
    EXPECT_NE(refused.errors.find("--pseudonymise writes each pseudonym in the notation of its address"),
              std::string::npos)
        << refused.errors;
  }
}

TEST(MacfmtOptions, UsageListsEveryOptionAndNotationWithinEightyColumns) {
  const RunResult help = RunWith({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, macfmt::UsageText());
  for (const macfmt::OptionSpec &option : macfmt::Options()) {
    // Builds the label as the help aligns it: "-f, --format" with a short name, four blanks before
    // the long name without one. A mention after a single blank in running text therefore does not
    // count as an entry.
    std::string label = option.shortName ? std::string{'-', option.shortName, ',', ' '} : std::string(4, ' ');
    label.append("--").append(option.name);
    EXPECT_NE(help.out.find(label), std::string::npos) << label;
  }
  std::string notations; // the -f line's list, unwrapped
  for (const std::string_view name : macfmt::NotationNames())
    notations.append(notations.empty() ? "" : " ").append(name);
  // Line breaks and indentation become one blank first, because a comma at the end of a wrapped
  // line would not match ", " in the next step. Then "dash, DASH or colon" becomes "dash DASH
  // colon", which is searched for as one string, so the order of the notations counts here.
  std::string unwrapped = std::regex_replace(help.out, std::regex(R"(\s+)"), " ");
  unwrapped = std::regex_replace(unwrapped, std::regex(", | or "), " ");
  EXPECT_NE(unwrapped.find(notations), std::string::npos) << notations;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(line.size(), 79u) << line;
}

// A file that cannot be opened reads as empty text and fails the expectation. It is EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::string ReadSource(const std::string &aName) {
  std::ifstream file(std::string(MACFMT_SOURCE_DIR) + "/" + aName);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_FALSE(text.str().empty()) << aName;
  return text.str();
}

// Long and short forms are separate entries, "--format" and "-f", so a text that leaves out either
// one differs from the table. A zero shortName means there is no short form.
std::set<std::string> TableOptions() {
  std::set<std::string> options;
  for (const macfmt::OptionSpec &option : macfmt::Options()) {
    options.insert("--" + std::string(option.name));
    if (option.shortName)
      options.insert(std::string{'-', option.shortName});
  }
  return options;
}

std::set<std::string> TableNotations() {
  const std::vector<std::string_view> names = macfmt::NotationNames();
  return {names.begin(), names.end()};
}

// Collects the first capture group of each match, so aPattern needs one. Being a set, the result
// ignores order and repeats.
std::set<std::string> Matches(const std::string &aText, const std::regex &aPattern) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(aText.begin(), aText.end(), aPattern); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1]);
  return found;
}

// The text of a man page section, "\-" read as "-".
std::string ManSection(const std::string &aPage, const std::string &aName) {
  const std::size_t start = aPage.find(".SH " + aName + "\n");
  EXPECT_NE(start, std::string::npos) << aName;
  // For the last section find gives npos, and substr cuts the oversized length at the end of the
  // page.
  std::string section = aPage.substr(start, aPage.find("\n.SH ", start + 1) - start);
  return std::regex_replace(section, std::regex(R"(\\-)"), "-");
}

TEST(MacfmtOptions, ManPageNamesExactlyTheTablesOptionsAndNotations) {
  const std::string page = ReadSource("macfmt.1");
  // Each option is the first thing on the line after a .TP.
  const std::string options = ManSection(page, "OPTIONS");
  // Two steps: first the heading line after each .TP, then the bold names in it, so bold option
  // names in the descriptions are not collected. A heading with "-f" and "--format" in bold gives
  // two entries.
  std::set<std::string> documented;
  for (const std::string &heading : Matches(options, std::regex(R"(\.TP\n([^\n]*))")))
    for (const std::string &name : Matches(heading, std::regex(R"(\\fB(--?[A-Za-z][-a-z]*)\\fR)")))
      documented.insert(name);
  EXPECT_EQ(documented, TableOptions());
  // The notation table: one row a notation, its name first.
  const std::string notations = ManSection(page, "NOTATIONS");
  const std::size_t table = notations.find(".TS\n");
  ASSERT_NE(table, std::string::npos);
  const std::string rows = notations.substr(table, notations.find(".TE\n") - table);
  // A row is a line with text before its first tab. Table layout lines must stay free of tabs, and
  // a title row with tabs would be taken for a notation.
  EXPECT_EQ(Matches(rows, std::regex("\n([^\t\n]+)\t")), TableNotations());
}

TEST(MacfmtOptions, CompletionOffersExactlyTheTablesOptionsAndNotations) {
  const std::string script = ReadSource("macfmt.bash-completion");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(script, match, std::regex(R"(-f \| --format\)\s+COMPREPLY=\(\$\(compgen -W '([^']*)')")));
  // Copied out before match is used again for the options. The match refers into script, which has
  // to stay alive and unchanged until then.
  const std::string notations = match[1];
  EXPECT_EQ(Matches(notations, std::regex(R"(([^\s]+))")), TableNotations());
  ASSERT_TRUE(std::regex_search(script, match, std::regex(R"(\$cur == -\* \]\]; then\s+COMPREPLY=\(\$\(compgen -W '([^']*)')")));
  const std::string options = match[1];
  EXPECT_EQ(Matches(options, std::regex(R"(([^\s]+))")), TableOptions());
  // The options that take a value complete it.
  std::set<std::string> withValue, completed;
  for (const macfmt::OptionSpec &option : macfmt::Options())
    if (!option.argument.empty())
      withValue.insert("--" + std::string(option.name));
  // Takes the long name from case labels that start a line, so "-f | --format)" gives "--format".
  // The comparison works both ways: a branch for an option that takes no value fails as well.
  for (const std::string &label : Matches(script, std::regex(R"(\n\s+(?:-[a-z] \| )?(--[a-z-]+)\))")))
    completed.insert(label);
  EXPECT_EQ(completed, withValue);
}

} // namespace
