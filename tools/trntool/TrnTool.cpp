// trntool's commands: argument parsing, the commands over the catalogue
// objects, and what they print.
#include "TrnTool.h"

#include "CatalogueAccess.h"
#include "PoCatalogue.h"
#include "ResourceHelper.h"
#include "TranslationSources.h"
#include "rtl/SafeFileWriter.h"
#include "rtl/StringList.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace trntool {

namespace {

const char UsageText[] =
    "Usage: trntool COMMAND FILE [ARGUMENTS]\n"
    "Reads, edits, checks and translates translation catalogues (.trn files).\n"
    "\n"
    "  list FILE [LANG]                  every ident with its languages, or with its LANG text\n"
    "  get FILE IDENT [LANG]             the texts of IDENT, or its LANG text alone\n"
    "  set FILE IDENT LANG TEXT [--force]\n"
    "                                    gives IDENT the LANG text TEXT (FILE and IDENT are made as needed)\n"
    "  remove FILE IDENT [LANG]          removes IDENT, or only its LANG text\n"
    "  rename FILE OLD NEW               renames the ident OLD to NEW\n"
    "  languages FILE                    every language of the catalogue\n"
    "  check FILE                        reports damaged records, repeated idents and repeated languages\n"
    "  repair FILE -o NEW                writes every entry that can be recovered from FILE to NEW\n"
    "  repair FILE                       puts back FILE's content from before a save that was cut off\n"
    "  export FILE --lang LANG [--source LANG]\n"
    "                                    writes the LANG texts as a gettext PO file to standard output\n"
    "  import FILE PO --lang LANG [--skip KINDS] [--force] [--add]\n"
    "                                    takes the translations of the PO file (- for standard input)\n"
    "  --version                         shows the version\n"
    "\n"
    "LANG is a language code of two letters, such as DE or EN. import skips fuzzy\n"
    "messages (fuzzy), empty translations (untranslated), idents the catalogue does\n"
    "not hold (unknown, unless --add adds them) and translations made from an\n"
    "earlier source text (unless --force); --skip fuzzy,untranslated,unknown says\n"
    "which of the first three are expected.\n"
    "Exit status: 0 success, 1 failure, problems found, or messages skipped that\n"
    "--skip did not name; 2 wrong usage.\n";

void Write(std::ostream &aStream, const QString &aText) {
  const QByteArray utf8 = aText.toUtf8();
  aStream.write(utf8.constData(), utf8.size());
}

void WriteLine(std::ostream &aStream, const QString &aText) {
  Write(aStream, aText);
  aStream.put('\n');
}

// A text on one line: backslash, line breaks, tabs and other control
// characters escaped.
QString OneLine(const QString &aText) {
  QString shown;
  shown.reserve(aText.size());
  for (const QChar c : aText) {
    switch (c.unicode()) {
    case '\\': shown += QLatin1String("\\\\"); break;
    case '\n': shown += QLatin1String("\\n"); break;
    case '\r': shown += QLatin1String("\\r"); break;
    case '\t': shown += QLatin1String("\\t"); break;
    default:
      if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
      else
        shown += c;
    }
  }
  return shown;
}

// The arguments after the command: positional ones, and options with a
// value (--lang DE, --lang=DE, -o NEW).
struct Arguments {
  QStringList Positional;
  QHash<QString, QString> Options; // a flag has an empty value

  QString Option(const QString &aName) const { return Options.value(aName); }
  bool Has(const QString &aName) const { return Options.contains(aName); }
};

// aAliases maps every accepted option spelling to its name; the names in
// aFlags take no value.
Arguments ParseArguments(const QStringList &aArguments, const QHash<QString, QString> &aAliases,
                         const QStringList &aFlags) {
  Arguments parsed;
  bool optionsEnded = false;
  for (qsizetype i = 0; i < aArguments.size(); ++i) {
    const QString &argument = aArguments[i];
    if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
      parsed.Positional << argument;
      continue;
    }
    if (argument == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    const qsizetype equals = argument.startsWith(QLatin1String("--")) ? argument.indexOf(u'=') : -1;
    const QString spelling = equals > 0 ? argument.left(equals) : argument;
    const auto alias = aAliases.constFind(spelling);
    if (alias == aAliases.constEnd())
      throw EUsageError(QStringLiteral("unknown option %1").arg(spelling));
    QString value;
    if (aFlags.contains(*alias)) {
      if (equals > 0)
        throw EUsageError(QStringLiteral("%1 takes no value").arg(spelling));
    } else if (equals > 0) {
      value = argument.mid(equals + 1);
    } else {
      if (i + 1 >= aArguments.size())
        throw EUsageError(QStringLiteral("%1 needs a value").arg(spelling));
      value = aArguments[++i];
    }
    if (parsed.Options.contains(*alias))
      throw EUsageError(QStringLiteral("%1 is given twice").arg(spelling));
    parsed.Options.insert(*alias, value);
  }
  return parsed;
}

TLangString LanguageArgument(const QString &aText) {
  const bool letters = aText.size() == 2 && std::all_of(aText.begin(), aText.end(), [](QChar c) {
                         return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
                       });
  if (!letters)
    throw EUsageError(QStringLiteral("\"%1\" is no language code; a code is two letters, such as DE").arg(aText));
  return TLangString(aText.toUpper());
}

void RequireIdent(const QString &aIdent) {
  if (aIdent.isEmpty())
    throw EUsageError(QStringLiteral("an ident must not be empty"));
}

// The entry of aIdent (letter case aside, as the catalogue finds it), or null.
TTranslationEntry *EntryOf(const TTranslationFile &aCatalogue, const QString &aIdent) {
  rtl::TStringList idents;
  aCatalogue.FillIdents(&idents);
  qsizetype index;
  return idents.Find(aIdent, index) ? static_cast<TTranslationEntry *>(idents.Objects(index)) : nullptr;
}

TTranslationEntry &ExistingEntry(const TTranslationFile &aCatalogue, const QString &aFileName, const QString &aIdent) {
  TTranslationEntry *entry = EntryOf(aCatalogue, aIdent);
  if (!entry)
    throw EToolFailure(QStringLiteral("%1: no ident \"%2\"").arg(aFileName, aIdent));
  return *entry;
}

// What every command gets.
struct Context {
  const Arguments &Args;
  std::ostream &Out;
  std::ostream &Err;

  const QString &File() const { return Args.Positional[0]; }
  QString Positional(qsizetype aIndex) const { return Args.Positional.value(aIndex); }
  bool HasPositional(qsizetype aIndex) const { return aIndex < Args.Positional.size(); }
};

QString Plural(qsizetype aCount, const char *aOne, const char *aMany) {
  return QStringLiteral("%1 %2").arg(aCount).arg(QLatin1String(aCount == 1 ? aOne : aMany));
}

// The catalogue of a file for the reading commands: read under a shared
// lock, scanned, with a warning when the file has problems (what can be
// read is shown all the same).
std::unique_ptr<TTranslationFile> ReadCatalogue(const Context &aContext) {
  qsizetype problems = 0;
  auto catalogue = ReadForLookup(aContext.File(), problems);
  if (problems > 0)
    WriteLine(aContext.Err, QStringLiteral("trntool: warning: %1 has %2; 'trntool check %1' lists them")
                                .arg(aContext.File(), Plural(problems, "problem", "problems")));
  return catalogue;
}

int CommandList(const Context &aContext) {
  const auto catalogue = ReadCatalogue(aContext);
  const std::optional<TLangString> language =
      aContext.HasPositional(1) ? std::optional(LanguageArgument(aContext.Positional(1))) : std::nullopt;
  rtl::TStringList idents;
  catalogue->FillIdents(&idents);
  for (qsizetype i = 0; i < idents.Count(); ++i) {
    const auto &entry = *static_cast<const TTranslationEntry *>(idents.Objects(i));
    if (!language) {
      QString line = OneLine(entry.Ident());
      const QString languages = entry.GetLanguages().replace(QLatin1String("\r\n"), QLatin1String(" "));
      if (!languages.isEmpty())
        line += u'\t' + languages;
      WriteLine(aContext.Out, line);
    } else if (const auto text = TextOf(entry, *language)) {
      WriteLine(aContext.Out, OneLine(entry.Ident()) + u'\t' + OneLine(*text));
    }
  }
  return ExitOk;
}

int CommandGet(const Context &aContext) {
  const auto catalogue = ReadCatalogue(aContext);
  const QString ident = aContext.Positional(1);
  // One look-up in the catalogue as loaded; no entry is made an object.
  const std::optional<QString> filed = catalogue->FindIdent(ident);
  if (!filed)
    throw EToolFailure(QStringLiteral("%1: no ident \"%2\"").arg(aContext.File(), ident));
  if (aContext.HasPositional(2)) {
    const TLangString language = LanguageArgument(aContext.Positional(2));
    const QString key = language.toString();
    std::optional<QString> text;
    catalogue->ForEachTranslation(ident, [&](QStringView aKey, QStringView aText) {
      if (!text && aKey.compare(key, Qt::CaseInsensitive) == 0)
        text = aText.toString();
    });
    if (!text)
      throw EToolFailure(QStringLiteral("%1: \"%2\" has no %3 text").arg(aContext.File(), *filed, key));
    WriteLine(aContext.Out, *text);
    return ExitOk;
  }
  catalogue->ForEachTranslation(ident, [&](QStringView aKey, QStringView aText) {
    WriteLine(aContext.Out, aKey.toString() + u'\t' + OneLine(aText.toString()));
  });
  return ExitOk;
}

int CommandSet(const Context &aContext) {
  const QString ident = aContext.Positional(1);
  RequireIdent(ident);
  const TLangString language = LanguageArgument(aContext.Positional(2));
  const auto catalogue = OpenForEditing(aContext.File(), true);
  // The catalogue finds idents by the locale's collation, which passes over
  // control characters, soft hyphens and the like: an ident that differs
  // from a present one by more than letter case would silently take over
  // that entry's text.
  const TTranslationEntry *present = EntryOf(*catalogue, ident);
  const bool spelledOtherwise = present && present->Ident().compare(ident, Qt::CaseInsensitive) != 0;
  if (spelledOtherwise && !aContext.Args.Has(QStringLiteral("force")))
    throw EToolFailure(QStringLiteral("%1: \"%2\" is found as the present ident \"%3\" (the catalogue's comparison "
                                      "passes over their difference); --force gives \"%3\" the text")
                           .arg(aContext.File(), OneLine(ident), OneLine(present->Ident())));
  catalogue->AddOrSet(ident, language, aContext.Positional(3));
  SaveEdited(*catalogue, aContext.File());
  return ExitOk;
}

int CommandRemove(const Context &aContext) {
  const QString ident = aContext.Positional(1);
  const std::optional<TLangString> language =
      aContext.HasPositional(2) ? std::optional(LanguageArgument(aContext.Positional(2))) : std::nullopt;
  const auto catalogue = OpenForEditing(aContext.File(), false);
  TTranslationEntry &entry = ExistingEntry(*catalogue, aContext.File(), ident);
  // The ident as the catalogue spells it, kept: removing the ident frees its entry.
  const QString storedIdent = entry.Ident();
  if (!language) {
    catalogue->RemoveIdent(storedIdent);
  } else {
    if (!TextOf(entry, *language))
      throw EToolFailure(
          QStringLiteral("%1: \"%2\" has no %3 text").arg(aContext.File(), entry.Ident(), language->toString()));
    entry.RemoveTranslation(*language);
    // Removing one entry's translation does not mark the catalogue
    // changed; adding the present ident changes nothing else but does.
    catalogue->Add(entry.Ident());
  }
  TTranslationSources sources = TTranslationSources::Load(aContext.File());
  sources.Remove(storedIdent, language ? language->toString() : QString());
  SaveEdited(*catalogue, aContext.File());
  if (sources.Changed())
    sources.Save(aContext.File());
  return ExitOk;
}

int CommandRename(const Context &aContext) {
  const QString oldIdent = aContext.Positional(1);
  const QString newIdent = aContext.Positional(2);
  RequireIdent(newIdent);
  const auto catalogue = OpenForEditing(aContext.File(), false);
  TTranslationEntry &entry = ExistingEntry(*catalogue, aContext.File(), oldIdent);
  const TTranslationEntry *present = EntryOf(*catalogue, newIdent);
  if (present && present != &entry)
    throw EToolFailure(QStringLiteral("%1: \"%2\" exists already").arg(aContext.File(), present->Ident()));
  if (entry.Ident() == newIdent)
    return ExitOk;
  TTranslationSources sources = TTranslationSources::Load(aContext.File());
  sources.Rename(entry.Ident(), newIdent);
  if (present) {
    // Only the letter case changes: the catalogue sees the new name as
    // present and would keep the old one, so the entry is made anew.
    const auto translations = TranslationsOf(entry);
    catalogue->RemoveIdent(entry.Ident());
    const quint32 index = catalogue->Add(newIdent);
    for (const auto &[language, text] : translations)
      catalogue->SetTranslation(index, TLangString(language), text);
  } else {
    catalogue->AddOrSet(entry.Ident(), newIdent);
  }
  SaveEdited(*catalogue, aContext.File());
  if (sources.Changed())
    sources.Save(aContext.File());
  return ExitOk;
}

int CommandLanguages(const Context &aContext) {
  const auto catalogue = ReadCatalogue(aContext);
  for (const QString &language : catalogue->GetLanguages().split(QLatin1String("\r\n"), Qt::SkipEmptyParts))
    WriteLine(aContext.Out, language);
  return ExitOk;
}

// A problem that check reports, at the offset of its record.
struct Problem {
  qint64 Offset;
  QString Text;
  bool LosesText; // repair leaves something readable out
};

// The problems of a scan in file order.
std::vector<Problem> ProblemsOf(const TTranslationScan &aScan, qint64 aFileSize) {
  std::vector<Problem> problems;
  for (const TDamagedStretch &damage : aScan.Damaged) {
    const qint64 end = damage.Offset + damage.Bytes;
    problems.push_back({damage.Offset,
                        QStringLiteral("damaged record (%1): %2; %3")
                            .arg(Plural(damage.Bytes, "byte", "bytes"), damage.Reason,
                                 end < aFileSize ? QStringLiteral("the next record is at offset %1").arg(end)
                                                 : QStringLiteral("no record follows")),
                        true});
  }
  for (const TScannedRecord &record : aScan.Records) {
    const QString ident = OneLine(record.Entry->Ident());
    if (record.FirstOffset >= 0)
      problems.push_back({record.Offset,
                          QStringLiteral("ident \"%1\" repeated; the entry at offset %2 counts").arg(ident).arg(record.FirstOffset),
                          true});
    for (const QString &language : record.RepeatedLanguages)
      problems.push_back({record.Offset,
                          QStringLiteral("ident \"%1\": language %2 repeated; the first one counts").arg(ident, language),
                          true});
    if (record.OddLength)
      problems.push_back(
          {record.Offset, QStringLiteral("ident \"%1\": a length is odd; its last byte is ignored").arg(ident), false});
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const Problem &a, const Problem &b) { return a.Offset < b.Offset; });
  return problems;
}

int CommandCheck(const Context &aContext) {
  const QByteArray bytes = ReadCatalogueBytes(aContext.File());
  const TTranslationScan scan = ScanTranslationRecords(bytes);
  for (const Problem &problem : ProblemsOf(scan, bytes.size()))
    WriteLine(aContext.Out, QStringLiteral("%1: offset %2: %3").arg(aContext.File()).arg(problem.Offset).arg(problem.Text));
  if (scan.IsClean()) {
    WriteLine(aContext.Out, QStringLiteral("%1: %2, no problems")
                                .arg(aContext.File(), Plural(static_cast<qsizetype>(scan.Records.size()), "entry", "entries")));
    return ExitOk;
  }
  WriteLine(aContext.Out, QStringLiteral("%1: %2").arg(aContext.File(), Plural(scan.ProblemCount(), "problem", "problems")));
  return ExitFailure;
}

// True when both names lead to one file (links included).
bool SameFile(const QString &aOne, const QString &aOther) {
  std::error_code error;
  return std::filesystem::equivalent(aOne.toStdString(), aOther.toStdString(), error);
}

int CommandRepair(const Context &aContext) {
  if (!aContext.Args.Has(QStringLiteral("output"))) {
    // Without -o: a save written over in place and cut off is undone.
    const QString copy = rtl::TSafeFileWriter::InterruptedSaveCopy(aContext.File());
    if (copy.isEmpty())
      throw EUsageError(QStringLiteral("repair needs -o NEW, the file to write (%1 has no cut-off save to put back)")
                            .arg(aContext.File()));
    try {
      rtl::TSafeFileWriter::RestoreInterruptedSave(aContext.File());
    } catch (const rtl::Exception &e) {
      throw EToolFailure(e.message());
    }
    WriteLine(aContext.Out, QStringLiteral("%1: content from before the cut-off save put back from %2").arg(aContext.File(), copy));
    return ExitOk;
  }
  const QString output = aContext.Args.Option(QStringLiteral("output"));
  if (output.isEmpty() || SameFile(aContext.File(), output))
    throw EUsageError(QStringLiteral("repair writes a new file; -o must name another file than %1").arg(aContext.File()));
  const QByteArray bytes = ReadCatalogueBytes(aContext.File());
  const TTranslationScan scan = ScanTranslationRecords(bytes);
  const auto catalogue = CatalogueOf(scan);
  SaveCopy(*catalogue, output);
  for (const Problem &problem : ProblemsOf(scan, bytes.size())) {
    if (problem.LosesText)
      WriteLine(aContext.Out,
                QStringLiteral("%1: offset %2: left out: %3").arg(aContext.File()).arg(problem.Offset).arg(problem.Text));
  }
  WriteLine(aContext.Out, QStringLiteral("%1: %2 written").arg(output, Plural(catalogue->Count(), "entry", "entries")));
  return ExitOk;
}

int CommandExport(const Context &aContext) {
  if (!aContext.Args.Has(QStringLiteral("lang")))
    throw EUsageError(QStringLiteral("export needs --lang LANG"));
  TPoExportOptions options;
  options.Language = LanguageArgument(aContext.Args.Option(QStringLiteral("lang")));
  if (aContext.Args.Has(QStringLiteral("source")))
    options.Source = LanguageArgument(aContext.Args.Option(QStringLiteral("source")));
  const auto catalogue = ReadCatalogue(aContext);
  const QFileInfo info(aContext.File());
  options.ProjectName = info.fileName();
  options.RevisionDate = info.lastModified();
  const TTranslationSources sources = TTranslationSources::Load(aContext.File());
  options.Sources = &sources;
  const TPoExport exported = ExportPo(*catalogue, options);
  aContext.Out.write(exported.Po.constData(), exported.Po.size());
  for (const QString &skipped : exported.Skipped)
    WriteLine(aContext.Err, QStringLiteral("trntool: warning: %1: left out %2").arg(aContext.File(), skipped));
  if (exported.Fuzzy > 0)
    WriteLine(aContext.Err, QStringLiteral("trntool: %1 marked fuzzy: the source text changed since the import")
                                .arg(Plural(exported.Fuzzy, "translation", "translations")));
  return ExitOk;
}

QByteArray ReadPo(const QString &aName) {
  QFile file;
  const bool opened = aName == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(aName), file.open(QIODevice::ReadOnly));
  if (!opened)
    throw EToolFailure(QStringLiteral("%1: %2").arg(aName, file.errorString()));
  return file.readAll();
}

int CommandImport(const Context &aContext) {
  if (!aContext.Args.Has(QStringLiteral("lang")))
    throw EUsageError(QStringLiteral("import needs --lang LANG"));
  const TLangString language = LanguageArgument(aContext.Args.Option(QStringLiteral("lang")));
  QStringList expected; // the kinds of skipped messages that --skip names
  if (aContext.Args.Has(QStringLiteral("skip"))) {
    expected = aContext.Args.Option(QStringLiteral("skip")).split(u',', Qt::SkipEmptyParts);
    for (const QString &kind : expected) {
      if (kind != QLatin1String("fuzzy") && kind != QLatin1String("untranslated") && kind != QLatin1String("unknown"))
        throw EUsageError(QStringLiteral("--skip takes fuzzy, untranslated and unknown, not \"%1\"").arg(kind));
    }
  }
  TPoImportOptions options;
  options.Force = aContext.Args.Has(QStringLiteral("force"));
  options.AddIdents = aContext.Args.Has(QStringLiteral("add"));
  const QString poName = aContext.Positional(1);
  const QByteArray po = ReadPo(poName);
  const auto catalogue = OpenForEditing(aContext.File(), options.AddIdents);
  TTranslationSources sources = TTranslationSources::Load(aContext.File());
  options.Sources = &sources;
  const TPoImport imported = ImportPo(*catalogue, po, poName, language, options);
  SaveEdited(*catalogue, aContext.File());
  if (sources.Changed())
    sources.Save(aContext.File());
  for (const QString &skipped : imported.Skipped)
    WriteLine(aContext.Err, QStringLiteral("trntool: %1").arg(skipped));
  QString summary = QStringLiteral("%1: %2 changed, %3 unchanged")
                        .arg(aContext.File(), Plural(imported.Changed, "translation", "translations"))
                        .arg(imported.Unchanged);
  if (imported.Added > 0)
    summary += QStringLiteral(", %1 added").arg(Plural(imported.Added, "ident", "idents"));
  if (imported.Untranslated > 0)
    summary += QStringLiteral(", %1 untranslated left alone").arg(imported.Untranslated);
  if (!imported.Skipped.isEmpty())
    summary += QStringLiteral(", %1 skipped").arg(imported.Skipped.size());
  WriteLine(aContext.Out, summary);

  // What was not taken and not named by --skip makes the import fail; what
  // was taken stays taken.
  qsizetype unexpected = imported.Skipped.size();
  if (expected.contains(QLatin1String("fuzzy")))
    unexpected -= imported.Fuzzy;
  if (expected.contains(QLatin1String("unknown")))
    unexpected -= imported.Unknown;
  if (!expected.contains(QLatin1String("untranslated")))
    unexpected += imported.Untranslated;
  if (unexpected > 0) {
    WriteLine(aContext.Err, QStringLiteral("trntool: %1 not taken; the others are in %2")
                                .arg(Plural(unexpected, "message", "messages"), aContext.File()));
    return ExitFailure;
  }
  return ExitOk;
}

struct Command {
  const char *Name;
  int MinPositional; // FILE included
  int MaxPositional;
  QHash<QString, QString> Options; // spelling -> name
  std::function<int(const Context &)> Run;
  QStringList Flags = {}; // the names of options without a value
};

const std::vector<Command> &Commands() {
  static const std::vector<Command> commands = {
      {"list", 1, 2, {}, CommandList},
      {"get", 2, 3, {}, CommandGet},
      {"set", 4, 4, {{"--force", "force"}}, CommandSet, {"force"}},
      {"remove", 2, 3, {}, CommandRemove},
      {"rename", 3, 3, {}, CommandRename},
      {"languages", 1, 1, {}, CommandLanguages},
      {"check", 1, 1, {}, CommandCheck},
      {"repair", 1, 1, {{"-o", "output"}, {"--output", "output"}}, CommandRepair},
      {"export", 1, 1, {{"--lang", "lang"}, {"--source", "source"}}, CommandExport},
      {"import", 2, 2, {{"--lang", "lang"}, {"--skip", "skip"}, {"--force", "force"}, {"--add", "add"}}, CommandImport,
       {"force", "add"}},
  };
  return commands;
}

// aBytes with every byte outside printable ASCII as \xHH, so that a message
// shows the bytes of an argument that is no text.
QString EscapedBytes(const QByteArray &aBytes) {
  QString shown;
  for (const char c : aBytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\')
      shown += QLatin1Char(c);
    else
      shown += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
  }
  return shown;
}

} // namespace

int Run(int aCount, const char *const *aArguments, std::ostream &aOut, std::ostream &aErr) {
  QStringList arguments;
  for (int i = 0; i < aCount; ++i) {
    const QByteArray bytes(aArguments[i]);
    QString argument = QFile::decodeName(bytes);
    if (QFile::encodeName(argument) != bytes) {
      WriteLine(aErr, QStringLiteral("trntool: argument %1 (\"%2\") is not text in the locale's encoding, so it "
                                     "cannot be passed on unchanged (as a file name, an ident or a text)")
                          .arg(i + 1)
                          .arg(EscapedBytes(bytes)));
      return ExitFailure;
    }
    arguments << std::move(argument);
  }
  return Run(arguments, aOut, aErr);
}

int Run(const QStringList &aArguments, std::ostream &aOut, std::ostream &aErr) {
  if (aArguments.isEmpty()) {
    aErr << UsageText;
    return ExitUsage;
  }
  const QString &name = aArguments.first();
  if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
    aOut << UsageText;
    return ExitOk;
  }
  if (name == QLatin1String("--version")) {
    const QString version = TResourceHelper::GetModuleInfo(TResourceHelper::miProductVersion);
    const QString copyright = TResourceHelper::GetModuleInfo(TResourceHelper::miLegalCopyright);
    WriteLine(aOut, QStringLiteral("trntool %1").arg(version.isEmpty() ? QStringLiteral("(unknown version)") : version));
    if (!copyright.isEmpty())
      WriteLine(aOut, copyright);
    return ExitOk;
  }
  const auto command = std::find_if(Commands().begin(), Commands().end(),
                                    [&name](const Command &aCommand) { return name == QLatin1String(aCommand.Name); });
  try {
    if (command == Commands().end())
      throw EUsageError(QStringLiteral("unknown command \"%1\"; 'trntool --help' lists the commands").arg(name));
    const Arguments arguments = ParseArguments(aArguments.mid(1), command->Options, command->Flags);
    const qsizetype count = arguments.Positional.size();
    if (count < command->MinPositional || count > command->MaxPositional)
      throw EUsageError(QStringLiteral("wrong number of arguments for %1; 'trntool --help' shows its form").arg(name));
    return command->Run(Context{arguments, aOut, aErr});
  } catch (const EUsageError &e) {
    WriteLine(aErr, QStringLiteral("trntool: %1").arg(e.message()));
    return ExitUsage;
  } catch (const rtl::Exception &e) {
    WriteLine(aErr, QStringLiteral("trntool: %1").arg(e.message()));
    return ExitFailure;
  }
}

} // namespace trntool
