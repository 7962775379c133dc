// trntool's options: parsing through Run, the usage text made from the
// tables, and the man page and the bash completion held to the tables.
#include "TrnTool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

// Calls trntool::Run in this process with string streams in place of the terminal, so a test can
// compare the status and both outputs without starting a program.
Result RunWith(const QStringList &aArguments) {
  std::ostringstream out, err;
  const int status = trntool::Run(aArguments, out, err);
  return {status, out.str(), err.str()};
}

// No a.trn or b.po is created here, so each expected message has to come from the arguments alone,
// before a missing file could be reported.
TEST(TrnToolOptions, UsageErrorsNameTheOptionAndGiveStatusTwo) {
  const struct {
    QStringList arguments;
    std::string message;
  } cases[] = {
      {{"export", "a.trn", "--frob"}, "unknown option --frob for export"},
      {{"export", "a.trn", "--force"}, "unknown option --force for export"}, // another command's option
      {{"repair", "a.trn", "-x"}, "unknown option -x for repair"},
      {{"export", "a.trn", "--lang"}, "--lang needs a value"},
      {{"repair", "a.trn", "-o"}, "-o needs a value"},
      {{"import", "a.trn", "b.po", "--add=yes", "--lang", "DE"}, "--add takes no value"},
      {{"export", "a.trn", "--lang", "DE", "--lang=EN"}, "--lang is given twice"},
      {{"export", "a.trn"}, "export needs --lang LANG (or --template)"},
      {{"export", "a.trn", "--template", "--lang", "DE"}, "--template writes no translations; it takes no --lang"},
      {{"set", "a.trn", "Ok", "EN"}, "wrong number of arguments for set"},
  };
  for (const auto &c : cases) {
    const Result result = RunWith(c.arguments);
    EXPECT_EQ(result.status, trntool::ExitUsage) << c.message;
    // The match is on a substring, and the "trntool: " prefix pins where the message begins. More
    // text may follow it, such as a usage hint, without failing the row.
    EXPECT_NE(result.err.find("trntool: " + c.message), std::string::npos) << result.err;
  }
}

TEST(TrnToolOptions, UsageTextListsEveryCommandAndOptionWithinEightyColumns) {
  const Result help = RunWith({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, trntool::UsageText().toStdString());
  // The newline belongs to the searched text, so a synopsis has to stand whole on one line after
  // two spaces and the command's name.
  for (const trntool::TCommandSpec &command : trntool::CommandTable())
    EXPECT_NE(help.out.find("  " + std::string(command.Name) + " " + std::string(command.Synopsis) + "\n"),
              std::string::npos)
        << command.Name;
  for (const trntool::TOptionSpec &option : trntool::OptionTable())
    EXPECT_NE(help.out.find("--" + std::string(option.Name)), std::string::npos) << option.Name;
  std::istringstream lines(help.out);
  // A limit of 79 keeps the last of eighty columns free. size() counts bytes, so a non-ASCII
  // character would count more than once.
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(line.size(), 79u) << line;
}

// Each command's synopsis names exactly the options its row allows.
TEST(TrnToolOptions, SynopsesNameTheOptionsOfTheirRows) {
  for (const trntool::TCommandSpec &command : trntool::CommandTable()) {
    std::set<std::string> named, allowed;
    const std::string synopsis(command.Synopsis);
    // An option counts only at the start or after a space or "[", so a hyphen inside a word is not
    // taken for one. From "[--lang LANG]" group 1 is "--lang", without the bracket.
    const std::regex option(R"((?:^|[ \[])(--?[a-z][-a-z]*))");
    for (auto it = std::sregex_iterator(synopsis.begin(), synopsis.end(), option); it != std::sregex_iterator(); ++it)
      named.insert((*it)[1]);
    for (const std::string_view name : command.Options) {
      for (const trntool::TOptionSpec &spec : trntool::OptionTable()) {
        // An option with a short form is expected in the synopsis under that form alone: ShortName
        // 'o' gives "-o", and spelling out the long name as well would make the sets differ.
        if (spec.Name == name)
          allowed.insert(spec.ShortName ? std::string{'-', spec.ShortName} : "--" + std::string(name));
      }
    }
    EXPECT_EQ(named, allowed) << command.Name;
  }
}

std::string ReadSource(const std::string &aName) {
  std::ifstream file(std::string(TRNTOOL_SOURCE_DIR) + "/" + aName);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_FALSE(text.str().empty()) << aName;
  return text.str();
}

// Collects group 1 of each match, so a pattern passed here must have a capturing group. Repeats
// collapse in the set, and order is lost. The result holds copies, so callers may pass temporary
// strings and patterns.
std::set<std::string> Matches(const std::string &aText, const std::regex &aPattern) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(aText.begin(), aText.end(), aPattern); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1]);
  return found;
}

std::string ManSection(const std::string &aPage, const std::string &aName) {
  const std::size_t start = aPage.find(".SH " + aName + "\n");
  EXPECT_NE(start, std::string::npos) << aName;
  // The section ends before the next ".SH" line. For the last section find gives npos, and substr
  // cuts the oversized length to the end of the page.
  std::string section = aPage.substr(start, aPage.find("\n.SH ", start + 1) - start);
  // The page may write hyphens as "\-". Turning them into "-" here lets the callers' patterns look
  // for plain "--lang".
  return std::regex_replace(section, std::regex(R"(\\-)"), "-");
}

// Gives both spellings of an option, unlike the synopsis test, because the man page and the
// completion are expected to show the long and the short form.
std::set<std::string> TableOptionLabels(const std::vector<std::string_view> &aNames) {
  std::set<std::string> labels;
  for (const trntool::TOptionSpec &option : trntool::OptionTable()) {
    if (std::find(aNames.begin(), aNames.end(), option.Name) == aNames.end())
      continue;
    labels.insert("--" + std::string(option.Name));
    if (option.ShortName)
      labels.insert(std::string{'-', option.ShortName});
  }
  return labels;
}

std::vector<std::string_view> AllOptionNames() {
  std::vector<std::string_view> names;
  for (const trntool::TOptionSpec &option : trntool::OptionTable())
    names.push_back(option.Name);
  return names;
}

TEST(TrnToolOptions, ManPageNamesExactlyTheTablesCommandsAndOptions) {
  const std::string page = ReadSource("trntool.1");
  std::set<std::string> documented;
  // Two passes: the first takes the line after each .TP, the second the bold names within it. A
  // heading with two bold spellings yields both, while options mentioned in the running text are
  // not counted.
  for (const std::string &heading : Matches(ManSection(page, "OPTIONS"), std::regex(R"(\.TP\n([^\n]*))")))
    for (const std::string &name : Matches(heading, std::regex(R"(\\fB(--?[a-z][-a-z]*)\\fR)")))
      documented.insert(name);
  EXPECT_EQ(documented, TableOptionLabels(AllOptionNames()));
  std::set<std::string> commands, described;
  for (const trntool::TCommandSpec &command : trntool::CommandTable())
    commands.insert(std::string(command.Name));
  EXPECT_EQ(Matches(ManSection(page, "SYNOPSIS"), std::regex(R"(\.B trntool ([a-z]+)\n)")), commands);
  EXPECT_EQ(Matches(ManSection(page, "COMMANDS"), std::regex(R"(\.TP\n\.BI? ([a-z]+))")), commands);
}

TEST(TrnToolOptions, CompletionOffersExactlyTheTablesCommandsAndOptions) {
  const std::string script = ReadSource("trntool.bash-completion");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(script, match, std::regex(R"(COMP_CWORD == 1\)\); then\s+COMPREPLY=\(\$\(compgen -W '([^']*)')")));
  // These two are no rows of the command table but are completed in the same position, so they are
  // added by hand.
  std::set<std::string> commands{"--help", "--version"};
  for (const trntool::TCommandSpec &command : trntool::CommandTable())
    commands.insert(std::string(command.Name));
  const std::string first = match[1];
  EXPECT_EQ(Matches(first, std::regex(R"(([^\s]+))")), commands);
  // The options of each command, offered after a dash.
  std::set<std::string> withOptions;
  for (const trntool::TCommandSpec &command : trntool::CommandTable()) {
    if (command.Options.empty())
      continue;
    withOptions.insert(std::string(command.Name));
    // The row must begin on a line of its own, after indentation, so a command whose name ends in
    // another's cannot match. The name goes into the pattern unescaped, which suits names of plain
    // letters.
    const std::regex row("\\n\\s+" + std::string(command.Name) + R"(\) COMPREPLY=\(\$\(compgen -W '([^']*)')");
    ASSERT_TRUE(std::regex_search(script, match, row)) << command.Name;
    const std::string offered = match[1];
    EXPECT_EQ(Matches(offered, std::regex(R"(([^\s]+))")), TableOptionLabels(command.Options)) << command.Name;
  }
  // The reverse check: a completion row for a command that has no options, or that the table does
  // not know, fails here.
  EXPECT_EQ(Matches(script, std::regex(R"(\n\s+([a-z]+)\) COMPREPLY)")), withOptions);
  // The options that take a value complete it.
  std::set<std::string> withValue, completed;
  for (const trntool::TOptionSpec &option : trntool::OptionTable())
    if (!option.Argument.empty())
      withValue.insert("--" + std::string(option.Name));
  // One match yields one label, so a case with two long names needs both patterns: from "--lang |
  // --source)" this one takes "--lang" and the next "--source". A case with three long names would
  // match neither.
  for (const std::string &label : Matches(script, std::regex(R"(\n\s+(?:-[a-z] \| )?(--[a-z-]+)(?: \| --[a-z-]+)?\))")))
    completed.insert(label);
  for (const std::string &label : Matches(script, std::regex(R"(\n\s+--[a-z-]+ \| (--[a-z-]+)\))")))
    completed.insert(label);
  EXPECT_EQ(completed, withValue);
}

} // namespace
