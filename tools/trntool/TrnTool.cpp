// trntool's commands: argument parsing, the commands over the catalogue
// objects, and what they print.
#include "TrnTool.h"

#include "CatalogueAccess.h"
#include "CatalogueCommit.h"
#include "FileChecks.h"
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
#include <getopt.h>

namespace trntool {

namespace {

// Output is UTF-8 whatever the locale's encoding is. The byte count is passed along, so a NUL
// character inside the text does not cut it short.
void Write(std::ostream &aStream, const QString &aText) {
  const QByteArray utf8 = aText.toUtf8();
  aStream.write(utf8.constData(), utf8.size());
}

// Adds the one line break that ends the line. A break inside aText would still start a further
// line, so callers that print idents or texts in columns pass them through OneLine first.
void WriteLine(std::ostream &aStream, const QString &aText) {
  Write(aStream, aText);
  aStream.put('\n');
}

// A text on one line: backslash, line breaks, tabs and other control
// characters escaped.
QString OneLine(const QString &aText) {
  // The backslash is escaped along with the rest, which keeps the result unambiguous: a line break
  // shows as \n, while a backslash followed by the letter n shows as \\n.
  QString shown;
  shown.reserve(aText.size());
  for (const QChar c : aText) {
    switch (c.unicode()) {
    case '\\': shown += QLatin1String("\\\\"); break;
    case '\n': shown += QLatin1String("\\n"); break;
    case '\r': shown += QLatin1String("\\r"); break;
    case '\t': shown += QLatin1String("\\t"); break;
    default:
      // The remaining control characters take two hex digits, so 0x1B shows as \x1b. Units from
      // 0x80 up pass unchanged, so the two halves of a surrogate pair stay next to each other.
      if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
      else
        shown += c;
    }
  }
  return shown;
}

// The arguments after the command: positional ones, and the options given
// (by their long names; a flag has an empty value).
struct Arguments {
  QStringList Positional;
  // Keyed by the long name even when the short form was typed, so commands ask for "output" and
  // never for "o".
  QHash<QString, QString> Options;

  // Gives an empty string for an option that was not given as well as for a flag, so callers use
  // Has where that difference matters.
  QString Option(const QString &aName) const { return Options.value(aName); }
  bool Has(const QString &aName) const { return Options.contains(aName); }
};

// Accepts either letter case and hands on upper case, so "de" becomes DE and later comparisons of
// two codes need no case folding. An empty text, "D1" and "DEU" raise EUsageError, which ends the
// run with the status for wrong usage.
TLangString LanguageArgument(const QString &aText) {
  // The ranges are spelled out because QChar's own letter test would also accept letters outside A
  // to Z.
  const bool letters = aText.size() == 2 && std::all_of(aText.begin(), aText.end(), [](QChar c) {
                         return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
                       });
  if (!letters)
    throw EUsageError(QStringLiteral("\"%1\" is no language code; a code is two letters, such as DE").arg(aText));
  return TLangString(aText.toUpper());
}

// Called before the catalogue is opened, so an empty ident is reported as wrong usage without
// touching any file.
void RequireIdent(const QString &aIdent) {
  if (aIdent.isEmpty())
    throw EUsageError(QStringLiteral("an ident must not be empty"));
}

// The entry of aIdent (letter case aside, as the catalogue finds it), or null.
TTranslationEntry *EntryOf(const TTranslationFile &aCatalogue, const QString &aIdent) {
  // The list is local but the entry outlives it: the entry is the catalogue's, and the pointer
  // holds only until the catalogue drops that ident. Each call lists all idents afresh, so this
  // suits a command that looks up one or two, not a loop over many.
  rtl::TStringList idents;
  aCatalogue.FillIdents(&idents);
  // Set by Find and read only when Find reports a hit, hence no initial value.
  qsizetype index;
  return idents.Find(aIdent, index) ? static_cast<TTranslationEntry *>(idents.Objects(index)) : nullptr;
}

// EntryOf for commands that cannot go on without the entry: null becomes an EToolFailure that
// names the file. The reference is valid as long as the catalogue keeps the entry.
TTranslationEntry &ExistingEntry(const TTranslationFile &aCatalogue, const QString &aFileName, const QString &aIdent) {
  TTranslationEntry *entry = EntryOf(aCatalogue, aIdent);
  if (!entry)
    throw EToolFailure(QStringLiteral("%1: no ident \"%2\"").arg(aFileName, aIdent));
  return *entry;
}

// What every command gets.
struct Context {
  // References, not copies: the arguments and both streams belong to Run and outlive the command's
  // call.
  const Arguments &Args;
  std::ostream &Out;
  std::ostream &Err;

  // Indexes without a test. This relies on the MinPositional of each command's row being at least
  // 1, which Run checks before the command starts.
  const QString &File() const { return Args.Positional[0]; }
  // Yields an empty string beyond the last operand. For an optional operand, HasPositional tells
  // "not given" from "given as empty".
  QString Positional(qsizetype aIndex) const { return Args.Positional.value(aIndex); }
  bool HasPositional(qsizetype aIndex) const { return aIndex < Args.Positional.size(); }
};

// Only a count of exactly 1 takes the singular: "1 entry", but "0 entries" and "2 entries".
QString Plural(qsizetype aCount, const char *aOne, const char *aMany) {
  return QStringLiteral("%1 %2").arg(aCount).arg(QLatin1String(aCount == 1 ? aOne : aMany));
}

// The catalogue of a file for the reading commands: read under a shared
// lock, scanned, with a warning when the file has problems (what can be
// read is shown all the same).
std::unique_ptr<TTranslationFile> ReadCatalogue(const Context &aContext) {
  qsizetype problems = 0;
  auto catalogue = ReadForLookup(aContext.File(), problems);
  // The warning goes to the error stream and leaves the exit status alone, so the output can still
  // be piped and holds nothing but the command's result.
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
  // Without LANG every ident gets a line, with no tab after it when it has no translation. With
  // LANG, idents that lack that text are left out instead of being shown with an empty one.
  for (qsizetype i = 0; i < idents.Count(); ++i) {
    const auto &entry = *static_cast<const TTranslationEntry *>(idents.Objects(i));
    if (!language) {
      QString line = OneLine(entry.Ident());
      // The entry's languages come separated by CR LF; "DE\r\nEN" is shown as "DE EN" to keep the
      // ident on one line.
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
  // With LANG the text is written as it is, line breaks included, so that a caller gets the text
  // itself. Without LANG each text shares a line with its language and is escaped by OneLine.
  if (aContext.HasPositional(2)) {
    const TLangString language = LanguageArgument(aContext.Positional(2));
    const QString key = language.toString();
    std::optional<QString> text;
    catalogue->ForEachTranslation(ident, [&](QStringView aKey, QStringView aText) {
      // The first match is kept and later ones are passed over, which agrees with check's rule
      // that the first of repeated languages counts.
      if (!text && aKey.compare(key, Qt::CaseInsensitive) == 0)
        text = aText.toString();
    });
    // Tests whether a text was found, not whether it is empty: a stored empty text is printed as
    // an empty line and counts as success.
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

// The language whose text a translation set by hand was made from: the one
// --source names; else the one that the ident's earlier record names; else
// the one most records of the catalogue name; else none (the ident).
std::optional<TLangString> SourceLanguageForSet(const Context &aContext, const TTranslationSources &aSources,
                                                const QString &aIdent, const TLangString &aLanguage) {
  // An explicit --source wins over whatever the records say, including the earlier record of this
  // same translation.
  if (aContext.Args.Has(QStringLiteral("source")))
    return LanguageArgument(aContext.Args.Option(QStringLiteral("source")));
  // An earlier record with an empty source language was made from the ident. It does not settle
  // the choice; the search goes on to the language that most records name.
  if (const auto earlier = aSources.Find(aIdent, aLanguage.toString()); earlier && !earlier->SourceLanguage.isEmpty())
    return TLangString(earlier->SourceLanguage);
  const QString most = aSources.MostNamedSourceLanguage();
  return most.isEmpty() ? std::nullopt : std::optional(TLangString(most));
}

int CommandSet(const Context &aContext) {
  const QString ident = aContext.Positional(1);
  RequireIdent(ident);
  const TLangString language = LanguageArgument(aContext.Positional(2));
  const QString text = aContext.Positional(3);
  // The true goes with the promise in this command's help that FILE is made as needed; remove and
  // rename pass false, since they need an entry that is already there.
  const auto catalogue = OpenForEditing(aContext.File(), true);
  // The catalogue finds idents by the locale's collation, which passes over
  // control characters, soft hyphens and the like: an ident that differs
  // from a present one by more than letter case would silently take over
  // that entry's text.
  const TTranslationEntry *present = EntryOf(*catalogue, ident);
  // Compared without regard to letter case, so setting "ok" when "OK" is present needs no --force,
  // while an ident that differs by a soft hyphen does.
  const bool spelledOtherwise = present && present->Ident().compare(ident, Qt::CaseInsensitive) != 0;
  if (spelledOtherwise && !aContext.Args.Has(QStringLiteral("force")))
    throw EToolFailure(QStringLiteral("%1: \"%2\" is found as the present ident \"%3\" (the catalogue's comparison "
                                      "passes over their difference); --force gives \"%3\" the text")
                           .arg(aContext.File(), OneLine(ident), OneLine(present->Ident())));
  TEditedSources sources = SourcesForEditing(aContext.File());
  // Records are filed under the catalogue's spelling, not the one typed. Setting "ok" on a present
  // "OK" updates the record of "OK"; otherwise the record would be filed under a spelling that the
  // catalogue does not hold.
  const QString storedIdent = present ? present->Ident() : ident;
  // What the translation is made from is recorded as an import records it,
  // so that a later change of that source text marks it fuzzy on export.
  const std::optional<TLangString> source = SourceLanguageForSet(aContext, sources.Sources, storedIdent, language);
  // A text in its own source language (or without one) is made from the ident.
  const bool fromSource = source && source->toString() != language.toString();
  // Stays empty for a new ident and for an entry that has no text in the source language. The
  // record still names that language then, and PoMsgidFor has the ident to work with as well.
  const QString sourceText = fromSource && present ? TextOf(*present, *source).value_or(QString()) : QString();
  // Fetched before Set replaces the record: the translator's comments are carried over, while the
  // source language, msgid and translation are recorded anew.
  const auto earlier = sources.Sources.Find(storedIdent, language.toString());
  sources.Sources.Set(storedIdent, language.toString(),
                      {fromSource ? source->toString() : QString(), PoMsgidFor(sourceText, storedIdent, text), text,
                       earlier ? earlier->Comments : QStringList()});
  catalogue->AddOrSet(ident, language, text);
  // The catalogue and its sources are handed over together, because the sources file names the
  // catalogue it belongs to by fingerprint and saving one alone would put the two out of step.
  CommitEdits(*catalogue, sources, aContext.File());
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
  // Tested before anything is changed, so removing a text that is not there is reported as a
  // failure and does not pass for success.
  if (language && !TextOf(entry, *language))
    throw EToolFailure(
        QStringLiteral("%1: \"%2\" has no %3 text").arg(aContext.File(), entry.Ident(), language->toString()));
  TEditedSources sources = SourcesForEditing(aContext.File());
  // Without LANG the whole ident goes, and the reference entry must not be used after that. The
  // lines behind this branch therefore work with storedIdent.
  if (!language) {
    catalogue->RemoveIdent(storedIdent);
  } else {
    entry.RemoveTranslation(*language);
    // Removing one entry's translation does not mark the catalogue
    // changed; adding the present ident changes nothing else but does.
    catalogue->Add(entry.Ident());
  }
  // An empty language drops all records of the ident, which matches the removal of the whole entry
  // above.
  sources.Sources.Remove(storedIdent, language ? language->toString() : QString());
  CommitEdits(*catalogue, sources, aContext.File());
  return ExitOk;
}

int CommandRename(const Context &aContext) {
  const QString oldIdent = aContext.Positional(1);
  const QString newIdent = aContext.Positional(2);
  RequireIdent(newIdent);
  const auto catalogue = OpenForEditing(aContext.File(), false);
  TTranslationEntry &entry = ExistingEntry(*catalogue, aContext.File(), oldIdent);
  // This look-up may well return the entry being renamed, when the two names are alike to the
  // catalogue's comparison, as "ok" and "OK" are. Only a different entry is a conflict.
  const TTranslationEntry *present = EntryOf(*catalogue, newIdent);
  if (present && present != &entry)
    throw EToolFailure(QStringLiteral("%1: \"%2\" exists already").arg(aContext.File(), present->Ident()));
  // An exact comparison, case included: when the name is already as wanted the command succeeds
  // without opening the sources or saving anything.
  if (entry.Ident() == newIdent)
    return ExitOk;
  TEditedSources sources = SourcesForEditing(aContext.File());
  // Done while the entry still carries its old name; the branches below either free the entry or
  // give it the new one.
  sources.Sources.Rename(entry.Ident(), newIdent);
  if (present) {
    // Only the letter case changes: the catalogue sees the new name as
    // present and would keep the old one, so the entry is made anew.
    const auto translations = TranslationsOf(entry);
    // The translations had to be collected before this call, since it frees the entry: neither
    // entry nor present may be used from here on.
    catalogue->RemoveIdent(entry.Ident());
    // Add returns the place of the new entry, and the collected texts are put back there one by
    // one. Without that the change from "ok" to "OK" would lose them.
    const quint32 index = catalogue->Add(newIdent);
    for (const auto &[language, text] : translations)
      catalogue->SetTranslation(index, TLangString(language), text);
  } else {
    catalogue->AddOrSet(entry.Ident(), newIdent);
  }
  CommitEdits(*catalogue, sources, aContext.File());
  return ExitOk;
}

int CommandLanguages(const Context &aContext) {
  const auto catalogue = ReadCatalogue(aContext);
  // Empty parts are skipped, so a catalogue without any translation prints nothing, not an empty
  // line.
  for (const QString &language : catalogue->GetLanguages().split(QLatin1String("\r\n"), Qt::SkipEmptyParts))
    WriteLine(aContext.Out, language);
  return ExitOk;
}

// A problem that check reports, at the offset of its record.
struct Problem {
  // A byte position in the catalogue file; ProblemsOf sorts by it.
  qint64 Offset;
  QString Text;
  // Decides whether repair -o lists the problem among what it left out; check prints the problem
  // either way.
  bool LosesText; // repair leaves something readable out
};

// The problems of a scan in file order.
std::vector<Problem> ProblemsOf(const TTranslationScan &aScan, qint64 aFileSize) {
  std::vector<Problem> problems;
  for (const TDamagedStretch &damage : aScan.Damaged) {
    // The first byte after the damage. A stretch of 30 bytes at offset 120 ends at 150: in a file
    // of 150 bytes no record follows, in a longer one the next record starts at 150.
    const qint64 end = damage.Offset + damage.Bytes;
    problems.push_back({damage.Offset,
                        QStringLiteral("damaged record (%1): %2; %3")
                            .arg(Plural(damage.Bytes, "byte", "bytes"), damage.Reason,
                                 end < aFileSize ? QStringLiteral("the next record is at offset %1").arg(end)
                                                 : QStringLiteral("no record follows")),
                        true});
  }
  // One record can add several problems: a repeated ident, each language repeated in it, and an
  // odd length.
  for (const TScannedRecord &record : aScan.Records) {
    const QString ident = OneLine(record.Entry->Ident());
    // A negative offset means that the ident is not a repeat. Zero is a valid offset, that of an
    // entry at the very start of the file, so the test must include it.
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
  // Damage was collected ahead of the records, so the list is not yet in file order. The sort is
  // stable to keep the problems of one record in the order they were added: repeated ident,
  // repeated languages, odd length.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const Problem &a, const Problem &b) { return a.Offset < b.Offset; });
  return problems;
}

int CommandCheck(const Context &aContext) {
  // The bytes are read once, so the scan and the file size used in the messages describe the same
  // content.
  const QByteArray bytes = ReadCatalogueBytes(aContext.File());
  const TTranslationScan scan = ScanTranslationRecords(bytes);
  for (const Problem &problem : ProblemsOf(scan, bytes.size()))
    WriteLine(aContext.Out, QStringLiteral("%1: offset %2: %3").arg(aContext.File()).arg(problem.Offset).arg(problem.Text));
  const TSourcesStep sources = SourcesStepOf(aContext.File());
  // An empty text from SourcesStepOf means that there is nothing to report about the sources file.
  const bool sourcesInStep = sources.Text.isEmpty();
  if (!sourcesInStep)
    WriteLine(aContext.Out, sources.Text);
  if (scan.IsClean() && sourcesInStep) {
    WriteLine(aContext.Out, QStringLiteral("%1: %2, no problems")
                                .arg(aContext.File(), Plural(static_cast<qsizetype>(scan.Records.size()), "entry", "entries")));
    return ExitOk;
  }
  // A sources file out of step counts as one problem on top of the scan's: two in the catalogue
  // and one there give "3 problems". The findings go to standard output, being this command's
  // result, and the exit status tells that there are some.
  WriteLine(aContext.Out, QStringLiteral("%1: %2")
                              .arg(aContext.File(), Plural(scan.ProblemCount() + (sourcesInStep ? 0 : 1), "problem", "problems")));
  return ExitFailure;
}

// True when both names lead to one file (links included).
bool SameFile(const QString &aOne, const QString &aOther) {
  // The overload with an error code does not throw and returns false on an error. An output that
  // does not exist yet therefore counts as another file, which is the usual case for repair.
  std::error_code error;
  return std::filesystem::equivalent(aOne.toStdString(), aOther.toStdString(), error);
}

int CommandRepair(const Context &aContext) {
  if (!aContext.Args.Has(QStringLiteral("output"))) {
    // Without -o: a save written over in place and cut off is undone, and
    // the sources file is brought in step with the catalogue.
    const QString copy = rtl::TSafeFileWriter::InterruptedSaveCopy(aContext.File());
    const QString sourcesName = TTranslationSources::FileNameFor(aContext.File());
    const QString sourcesCopy = rtl::TSafeFileWriter::InterruptedSaveCopy(sourcesName);
    // The sources file is put back before its step is judged below, since the judgement has to
    // rest on the restored content. If putting it back fails, the command ends here with the
    // catalogue not yet restored.
    if (!sourcesCopy.isEmpty()) {
      try {
        rtl::TSafeFileWriter::RestoreInterruptedSave(sourcesName);
      } catch (const rtl::Exception &e) {
        throw EToolFailure(e.message());
      }
      WriteLine(aContext.Out,
                QStringLiteral("%1: content from before the cut-off save put back from %2").arg(sourcesName, sourcesCopy));
    }
    const TSourcesStep::State step = SourcesStepOf(aContext.File()).Step;
    // These two states alone call for work on the sources; any other one gives repair without -o
    // nothing to do there.
    const bool sourcesToSettle = step == TSourcesStep::CutOff || step == TSourcesStep::OutOfStep;
    // Reached with no interrupted save of either file and sources that need no settling. The call
    // then makes sense only with -o, so it is treated as wrong usage and not as a success that did
    // nothing.
    if (copy.isEmpty() && sourcesCopy.isEmpty() && !sourcesToSettle)
      throw EUsageError(QStringLiteral("repair needs -o NEW, the file to write (%1 has no cut-off save to put back, "
                                       "and its sources are in step)")
                            .arg(aContext.File()));
    if (!copy.isEmpty()) {
      try {
        rtl::TSafeFileWriter::RestoreInterruptedSave(aContext.File());
      } catch (const rtl::Exception &e) {
        throw EToolFailure(e.message());
      }
      WriteLine(aContext.Out,
                QStringLiteral("%1: content from before the cut-off save put back from %2").arg(aContext.File(), copy));
    }
    // Asked after both files have been put back. A catalogue that has neither a sources file nor a
    // pending one is not opened here, and no sources are made for it.
    if (QFileInfo::exists(TTranslationSources::FileNameFor(aContext.File())) ||
        QFileInfo::exists(PendingSourcesName(aContext.File()))) {
      // Opened only now, so that RepairSources compares the sources with the restored catalogue
      // and not with the content that the cut-off save left.
      const auto catalogue = OpenForEditing(aContext.File(), false);
      for (const QString &line : RepairSources(*catalogue, aContext.File()))
        WriteLine(aContext.Out, line);
    }
    return ExitOk;
  }
  const QString output = aContext.Args.Option(QStringLiteral("output"));
  // Checked before anything is read or written: the damaged file is the only place the lost parts
  // can still be found, so it must not be replaced by the recovered entries, not even through a
  // link.
  if (output.isEmpty() || SameFile(aContext.File(), output))
    throw EUsageError(QStringLiteral("repair writes a new file; -o must name another file than %1").arg(aContext.File()));
  const QByteArray bytes = ReadCatalogueBytes(aContext.File());
  const TTranslationScan scan = ScanTranslationRecords(bytes);
  const auto catalogue = CatalogueOf(scan);
  // Saved before the report, so that the lines about what was left out appear only when the new
  // file has been written.
  SaveCopy(*catalogue, output);
  for (const Problem &problem : ProblemsOf(scan, bytes.size())) {
    // An odd length costs no readable text and is not listed here. What is listed does not change
    // the exit status: a repair that had to leave entries out still succeeds.
    if (problem.LosesText)
      WriteLine(aContext.Out,
                QStringLiteral("%1: offset %2: left out: %3").arg(aContext.File()).arg(problem.Offset).arg(problem.Text));
  }
  WriteLine(aContext.Out, QStringLiteral("%1: %2 written").arg(output, Plural(catalogue->Count(), "entry", "entries")));
  return ExitOk;
}

int CommandExport(const Context &aContext) {
  TPoExportOptions options;
  options.Template = aContext.Args.Has(QStringLiteral("template"));
  // The option checks come before the catalogue is read. Exactly one of --lang and --template must
  // be given: both together and neither are refused.
  if (options.Template && aContext.Args.Has(QStringLiteral("lang")))
    throw EUsageError(QStringLiteral("--template writes no translations; it takes no --lang"));
  if (!options.Template && !aContext.Args.Has(QStringLiteral("lang")))
    throw EUsageError(QStringLiteral("export needs --lang LANG (or --template)"));
  if (!options.Template)
    options.Language = LanguageArgument(aContext.Args.Option(QStringLiteral("lang")));
  if (aContext.Args.Has(QStringLiteral("source")))
    options.Source = LanguageArgument(aContext.Args.Option(QStringLiteral("source")));
  const auto catalogue = ReadCatalogue(aContext);
  const QFileInfo info(aContext.File());
  options.ProjectName = info.fileName();
  // The date is that of the catalogue's last change and not the current time, so exporting an
  // unchanged file again gives the same revision date.
  options.RevisionDate = info.lastModified();
  // Filled by CurrentSources when there is something to tell about the sources. The export goes on
  // in that case; a template has no translations and does not ask for sources at all.
  QString warning;
  const std::optional<TTranslationSources> sources =
      options.Template ? std::nullopt : CurrentSources(aContext.File(), warning);
  if (!warning.isEmpty())
    WriteLine(aContext.Err, QStringLiteral("trntool: warning: %1").arg(warning));
  // A plain pointer into the optional above, which lives until the end of the function and so
  // outlasts the call of ExportPo. Null means that there are no records to compare with.
  options.Sources = sources ? &*sources : nullptr;
  const TPoExport exported = ExportPo(*catalogue, options);
  // The exported bytes go out unchanged, and everything else this command prints goes to the error
  // stream, so redirected output is a PO file and nothing more.
  aContext.Out.write(exported.Po.constData(), exported.Po.size());
  for (const QString &skipped : exported.Skipped)
    WriteLine(aContext.Err, QStringLiteral("trntool: warning: %1: left out %2").arg(aContext.File(), skipped));
  if (exported.Fuzzy > 0)
    WriteLine(aContext.Err, QStringLiteral("trntool: %1 marked fuzzy: the source text changed since the translation")
                                .arg(Plural(exported.Fuzzy, "translation", "translations")));
  return ExitOk;
}

QByteArray ReadPo(const QString &aName) {
  // The name "-" is taken for standard input; a file really called that can be given as "./-".
  return aName == QLatin1String("-") ? ReadStandardInput(QStringLiteral("standard input")) : ReadRegularFile(aName);
}

// How many lines of one kind of skipped message are shown before a count.
constexpr int SkipLinesShown = 3;

QString SkipKindText(TPoSkipKind aKind) {
  // Each text completes the line that CommandImport prints for the messages it does not show, as
  // in "... and 2 more messages marked fuzzy". A new kind needs a text here; for a value without a
  // case the result is empty.
  switch (aKind) {
  case TPoSkipKind::Fuzzy: return QStringLiteral("marked fuzzy");
  case TPoSkipKind::NoContext: return QStringLiteral("without msgctxt");
  case TPoSkipKind::Plural: return QStringLiteral("with plural forms");
  case TPoSkipKind::Unknown: return QStringLiteral("of idents the catalogue does not hold");
  case TPoSkipKind::EmptyIdent: return QStringLiteral("with an empty ident");
  case TPoSkipKind::Repeated: return QStringLiteral("repeating an ident");
  case TPoSkipKind::Nul: return QStringLiteral("with a NUL character");
  case TPoSkipKind::Stale: return QStringLiteral("translated from an earlier source text (--force takes them)");
  }
  return {};
}

// The line that says where the msgids' source language came from.
QString SourceChoiceText(const QString &aPoName, const TPoSourceChoice &aChoice) {
  // Language is read in the first three cases, where the choice names one. Idents stands for no
  // language, so it leaves the switch and is worded below.
  switch (aChoice.Taken) {
  case TPoSourceChoice::Header:
    return QStringLiteral("%1: msgids read as the %2 texts, as its header's X-Source-Language says")
        .arg(aPoName, aChoice.Language->toString());
  case TPoSourceChoice::Option:
    return QStringLiteral("%1: msgids read as the %2 texts, as --source says").arg(aPoName, aChoice.Language->toString());
  case TPoSourceChoice::Found:
    return QStringLiteral("%1: msgids read as the %2 texts, which %3 of %4 msgids equal (the header names no source "
                          "language; --source gives one)")
        .arg(aPoName, aChoice.Language->toString())
        .arg(aChoice.Agreeing)
        .arg(aChoice.Compared);
  case TPoSourceChoice::Idents:
    break;
  }
  // With nothing to compare, a count of "0 of 0" would tell the user nothing, so this case has a
  // text of its own.
  if (aChoice.Compared == 0)
    return QStringLiteral("%1: msgids read as the idents (the catalogue holds none of its idents to compare the "
                          "msgids with; --source gives a language)")
        .arg(aPoName);
  return QStringLiteral("%1: msgids read as the idents, which %2 of %3 msgids equal (no language's texts equal more; "
                        "--source gives one)")
      .arg(aPoName)
      .arg(aChoice.Agreeing)
      .arg(aChoice.Compared);
}

int CommandImport(const Context &aContext) {
  if (!aContext.Args.Has(QStringLiteral("lang")))
    throw EUsageError(QStringLiteral("import needs --lang LANG"));
  const TLangString language = LanguageArgument(aContext.Args.Option(QStringLiteral("lang")));
  QStringList expected; // the kinds of skipped messages that --skip names
  if (aContext.Args.Has(QStringLiteral("skip"))) {
    // Split at commas alone, with empty parts dropped: "fuzzy,,unknown" names two kinds, whereas a
    // space after the comma becomes part of the next kind and is refused below.
    expected = aContext.Args.Option(QStringLiteral("skip")).split(u',', Qt::SkipEmptyParts);
    for (const QString &kind : expected) {
      if (kind != QLatin1String("fuzzy") && kind != QLatin1String("untranslated") && kind != QLatin1String("unknown"))
        throw EUsageError(QStringLiteral("--skip takes fuzzy, untranslated and unknown, not \"%1\"").arg(kind));
    }
  }
  TPoImportOptions options;
  options.Force = aContext.Args.Has(QStringLiteral("force"));
  options.AddIdents = aContext.Args.Has(QStringLiteral("add"));
  if (aContext.Args.Has(QStringLiteral("source")))
    options.Source = LanguageArgument(aContext.Args.Option(QStringLiteral("source")));
  const QString poName = aContext.Positional(1);
  // The PO data is read in full before the catalogue is opened, so a file that cannot be read, or
  // a long wait on standard input, comes before any work on the catalogue.
  const QByteArray po = ReadPo(poName);
  // --add decides this argument, where set passes true: without --add no ident may be added, and
  // messages of unknown idents are skipped.
  const auto catalogue = OpenForEditing(aContext.File(), options.AddIdents);
  TEditedSources sources = SourcesForEditing(aContext.File());
  // The import works on the same sources object that CommitEdits receives below, so the records it
  // makes are saved along with the translations. The object must outlive the call of ImportPo.
  options.Sources = &sources.Sources;
  const TPoImport imported = ImportPo(*catalogue, po, poName, language, options);
  // Committed before the report and before the exit status is settled: a failure because of
  // skipped messages does not take back what was imported.
  CommitEdits(*catalogue, sources, aContext.File());

  WriteLine(aContext.Out, SourceChoiceText(poName == QLatin1String("-") ? QStringLiteral("standard input") : poName,
                                           imported.Source));
  // A few lines of each kind of message not taken, then their count.
  QHash<int, int> shown;
  QHash<int, int> more;
  for (const TPoSkip &skip : imported.Skipped) {
    // A kind not met before starts at zero, and the reference lets the test below count it up in
    // place.
    int &count = shown[static_cast<int>(skip.Kind)];
    // The old count is compared, so the counts 0, 1 and 2 print their message and later ones are
    // only counted. Five fuzzy messages give three lines, and a remainder of 2 for the loop below.
    if (count++ < SkipLinesShown)
      WriteLine(aContext.Err, QStringLiteral("trntool: %1").arg(skip.Text));
    else
      ++more[static_cast<int>(skip.Kind)];
  }
  // Walks the kinds by number because a QHash has no fixed order. This relies on the enumerators
  // being numbered from 0 without gaps and on Stale being the last; a kind added after it would
  // not be summed up here.
  for (int kind = 0; kind <= static_cast<int>(TPoSkipKind::Stale); ++kind) {
    if (more.value(kind) > 0)
      WriteLine(aContext.Err, QStringLiteral("trntool: ... and %1 more %2 %3")
                                  .arg(more.value(kind))
                                  .arg(QLatin1String(more.value(kind) == 1 ? "message" : "messages"),
                                       SkipKindText(static_cast<TPoSkipKind>(kind))));
  }
  QString summary = QStringLiteral("%1: %2 changed, %3 unchanged")
                        .arg(aContext.File(), Plural(imported.Changed, "translation", "translations"))
                        .arg(imported.Unchanged);
  // Counts of zero are left out of the summary, apart from the changed and unchanged ones, which
  // are printed every time.
  if (imported.Added > 0)
    summary += QStringLiteral(", %1 added").arg(Plural(imported.Added, "ident", "idents"));
  if (imported.Untranslated > 0)
    summary += QStringLiteral(", %1 untranslated left alone").arg(imported.Untranslated);
  if (!imported.Skipped.empty())
    summary += QStringLiteral(", %1 skipped").arg(imported.Skipped.size());
  WriteLine(aContext.Out, summary);

  // What was not taken and not named by --skip makes the import fail; what
  // was taken stays taken. Untranslated messages are no failure: they are
  // what every msgmerge leaves for the translator.
  qsizetype unexpected = static_cast<qsizetype>(imported.Skipped.size());
  // With 5 messages skipped, 3 of them fuzzy and 2 unknown, --skip fuzzy leaves 2 and the import
  // fails; --skip fuzzy,unknown leaves 0 and it succeeds. Naming untranslated is accepted but
  // subtracts nothing, since those are not in the count.
  if (expected.contains(QLatin1String("fuzzy")))
    unexpected -= imported.Fuzzy;
  if (expected.contains(QLatin1String("unknown")))
    unexpected -= imported.Unknown;
  if (unexpected > 0) {
    WriteLine(aContext.Err, QStringLiteral("trntool: %1 not taken; the others are in %2")
                                .arg(Plural(unexpected, "message", "messages"), aContext.File()));
    return ExitFailure;
  }
  return ExitOk;
}

// A command: its table row, with what runs it.
struct Command {
  TCommandSpec Spec;
  // Run checks the number of operands against these two bounds before it calls the command, so a
  // command may read its first MinPositional operands without asking whether they are there.
  int MinPositional; // FILE included
  int MaxPositional;
  std::function<int(const Context &)> Run;
};

const std::vector<TOptionSpec> &OptionRows() {
  // Built at the first call and kept for the whole run, so the references that OptionNamed hands
  // out stay valid. An empty argument name marks a flag, and a short name of 0 means that there is
  // none. Names must end in a NUL, as literals do, because getopt_long gets them as C strings.
  static const std::vector<TOptionSpec> options = {
      {"lang", 0, "LANG", "the language of the translations (DE, EN, ...)"},
      {"source", 0, "LANG",
       "the language of the source texts: export writes them as msgids; import takes the msgids for them where "
       "the PO header names none; set records the text that the translation was made from"},
      {"template", 0, "", "export writes a template (.pot): every msgstr empty, for msginit and msgmerge"},
      {"skip", 0, "KINDS",
       "import: the kinds of messages not taken that are expected (fuzzy, unknown; untranslated ones never "
       "count), comma-separated"},
      {"force", 0, "",
       "set: give the text to a present ident spelt otherwise; import: take translations made from an earlier "
       "source text"},
      {"add", 0, "", "import: add the idents that the catalogue does not hold"},
      {"output", 'o', "NEW", "repair: the file to write the recovered entries to"},
  };
  return options;
}

const std::vector<Command> &Commands() {
  // Both the parser and the help text work from these rows, so a command added here is accepted
  // and documented at once. Its option list must name options that OptionRows holds; an option
  // outside that list is refused for the command even if another one takes it.
  static const std::vector<Command> commands = {
      {{"list", "FILE [LANG]", {}, "every ident with its languages, or with its LANG text"}, 1, 2, CommandList},
      {{"get", "FILE IDENT [LANG]", {}, "the texts of IDENT, or its LANG text alone"}, 2, 3, CommandGet},
      {{"set", "FILE IDENT LANG TEXT [--source LANG] [--force]", {"source", "force"},
        "gives IDENT the LANG text TEXT (FILE and IDENT are made as needed)"},
       4, 4, CommandSet},
      {{"remove", "FILE IDENT [LANG]", {}, "removes IDENT, or only its LANG text"}, 2, 3, CommandRemove},
      {{"rename", "FILE OLD NEW", {}, "renames the ident OLD to NEW"}, 3, 3, CommandRename},
      {{"languages", "FILE", {}, "every language of the catalogue"}, 1, 1, CommandLanguages},
      {{"check", "FILE", {}, "reports damaged records, repeated idents and languages, and a sources file out of step"},
       1, 1, CommandCheck},
      {{"repair", "FILE [-o NEW]", {"output"},
        "with -o: writes every entry that can be recovered to NEW; without: puts back FILE's content from before a "
        "cut-off save and brings FILE.sources in step"},
       1, 1, CommandRepair},
      {{"export", "FILE --lang LANG [--source LANG] [--template]", {"lang", "source", "template"},
        "writes the LANG texts as a gettext PO file to standard output (--template: a .pot)"},
       1, 1, CommandExport},
      {{"import", "FILE PO --lang LANG [--source LANG] [--skip KINDS] [--force] [--add]",
        {"lang", "source", "skip", "force", "add"}, "takes the translations of the PO file (- for standard input)"},
       2, 2, CommandImport},
  };
  return commands;
}

const TOptionSpec &OptionNamed(std::string_view aName) {
  // The result of the search is used without a test: aName must be one of OptionRows, as the names
  // in the commands' rows are.
  return *std::find_if(OptionRows().begin(), OptionRows().end(),
                       [&](const TOptionSpec &aOption) { return aOption.Name == aName; });
}

QString Latin1(std::string_view aText) { return QString::fromLatin1(aText.data(), static_cast<qsizetype>(aText.size())); }

// "--name" or "-n".
QString OptionLabel(const TOptionSpec &aOption, bool aShort) {
  // The short form may be asked for only when the option has a ShortName.
  return aShort ? QStringLiteral("-") + QLatin1Char(aOption.ShortName) : QStringLiteral("--") + Latin1(aOption.Name);
}

// aText wrapped at 79 columns, every line indented by aIndent.
QString Wrapped(const QString &aText, int aIndent) {
  QString wrapped;
  int column = 0;
  for (const QString &word : aText.split(u' ', Qt::SkipEmptyParts)) {
    // The first condition keeps a word that is too long for any line from leaving an empty line
    // before it. The 1 is the space: from column 70 a word of 8 characters ends at 79 and still
    // fits, one of 9 goes to the next line.
    if (column > aIndent && column + 1 + word.size() > 79) {
      wrapped += u'\n';
      column = 0;
    }
    // Column 0 stands for a line not begun. The indent is written only together with a word, so no
    // line consists of blanks alone.
    if (column == 0) {
      wrapped += QString(aIndent, u' ');
      column = aIndent;
    } else {
      wrapped += u' ';
      ++column;
    }
    wrapped += word;
    column += static_cast<int>(word.size());
  }
  return wrapped + u'\n';
}

// Parses the arguments after the command name with getopt_long, from the
// options that the command's row allows.
Arguments ParseArguments(const Command &aCommand, const QStringList &aArguments) {
  std::vector<option> longOptions;
  std::string shortOptions = ":"; // a missing value is told apart from an unknown option
  std::vector<const TOptionSpec *> allowed;
  for (const std::string_view name : aCommand.Spec.Options) {
    const TOptionSpec &spec = OptionNamed(name);
    allowed.push_back(&spec);
    const int hasArgument = spec.Argument.empty() ? no_argument : required_argument;
    // The number getopt_long returns for a long option is its place in allowed, counted from 1:
    // for import, lang is 1 and add is 5. Starting at 1 keeps clear of 0, and numbers this small
    // cannot be confused with ':', '?' or a short option's letter.
    longOptions.push_back({spec.Name.data(), hasArgument, nullptr, static_cast<int>(allowed.size())});
    if (spec.ShortName) {
      // For repair the string becomes ":o:", where the second colon says that -o takes a value.
      // Commands without a short option keep the ":" alone.
      shortOptions += spec.ShortName;
      if (hasArgument == required_argument)
        shortOptions += ':';
    }
  }
  // getopt_long finds the end of the table by this row of zeros.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // words owns the bytes that argv points into, so it is filled completely before the pointers are
  // taken and must live until parsing ends. Its first element stands for the program name, which
  // getopt passes over.
  std::vector<QByteArray> words{QByteArray("trntool")};
  for (const QString &argument : aArguments)
    words.push_back(QFile::encodeName(argument));
  std::vector<char *> argv;
  for (QByteArray &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  Arguments parsed;
  // getopt keeps its place in globals: 0 starts a fresh scan.
  optind = 0;
  // Turns off getopt's own messages on standard error; the errors are raised as EUsageError below
  // and printed by Run.
  opterr = 0;
  for (;;) {
    const int code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (code == -1)
      break;
    // The argument just scanned. It is used for wording the error messages only; the option itself
    // is identified by the code.
    const QString word = QFile::decodeName(argv[static_cast<std::size_t>(optind - 1)]);
    const TOptionSpec *spec = nullptr;
    // A code within the size of allowed is a long option's number, and ':' and '?' are errors
    // dealt with below. Anything else is the letter of a short option, such as 'o' for -o.
    if (code > 0 && code <= static_cast<int>(allowed.size()))
      spec = allowed[static_cast<std::size_t>(code - 1)];
    else if (code != '?' && code != ':')
      spec = *std::find_if(allowed.begin(), allowed.end(), [&](const TOptionSpec *o) { return o->ShortName == code; });
    // A value is missing. optopt then holds what the code would have been, the number for a long
    // option or the letter for a short one, so it is looked up in the same two ways.
    if (code == ':') {
      const TOptionSpec *missing = optopt > 0 && optopt <= static_cast<int>(allowed.size())
                                       ? allowed[static_cast<std::size_t>(optopt - 1)]
                                       : *std::find_if(allowed.begin(), allowed.end(),
                                                       [](const TOptionSpec *o) { return o->ShortName == optopt; });
      // The label follows the form that was typed: "-o needs a value" or "--output needs a value".
      // An abbreviated long option is shown under its full name.
      throw EUsageError(QStringLiteral("%1 needs a value").arg(OptionLabel(*missing, !word.startsWith(QLatin1String("--")))));
    }
    if (code == '?') {
      // An option's number in optopt along with '?' means a known flag that was given a value, as
      // in --add=1.
      if (optopt > 0 && optopt <= static_cast<int>(allowed.size()))
        throw EUsageError(QStringLiteral("%1 takes no value").arg(OptionLabel(*allowed[static_cast<std::size_t>(optopt - 1)], false)));
      // Otherwise a value other than zero is the letter of a short option that this command does
      // not have.
      if (optopt != 0)
        throw EUsageError(QStringLiteral("unknown option -%1 for %2").arg(QString(QLatin1Char(static_cast<char>(optopt))), Latin1(aCommand.Spec.Name)));
      // What is left is a long option that is unknown or abbreviated ambiguously. A value is cut
      // off for the message, so "--foo=bar" is reported as "--foo"; without a '=' indexOf gives
      // -1, and left then returns the whole word.
      const QString name = word.left(word.indexOf(u'='));
      throw EUsageError(QStringLiteral("unknown option %1 for %2 ('trntool --help' lists its options)")
                            .arg(name, Latin1(aCommand.Spec.Name)));
    }
    const QString name = Latin1(spec->Name);
    // A repeated option is refused, so that the last one does not win unnoticed. The long name is
    // the key, which means that -o and --output together count as twice.
    if (parsed.Options.contains(name))
      throw EUsageError(QStringLiteral("%1 is given twice").arg(OptionLabel(*spec, false)));
    // optarg is null for a flag. The flag is still entered, with an empty value, so that Has finds
    // it.
    parsed.Options.insert(name, optarg ? QFile::decodeName(optarg) : QString());
  }
  // getopt_long has moved the operands behind the options by now, so those from optind on are the
  // operands, in the order they were given.
  for (int i = optind; i < argc; ++i)
    parsed.Positional << QFile::decodeName(argv[static_cast<std::size_t>(i)]);
  return parsed;
}

// aBytes with every byte outside printable ASCII as \xHH, so that a message
// shows the bytes of an argument that is no text.
QString EscapedBytes(const QByteArray &aBytes) {
  QString shown;
  for (const char c : aBytes) {
    // char may be signed; without the cast a byte such as 0xE9 would be negative, and its hex
    // digits would come out wrong.
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5c, so that each backslash in the result begins an
    // escaped byte.
    if (byte >= 0x20 && byte < 0x7f && byte != '\\')
      shown += QLatin1Char(c);
    else
      shown += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
  }
  return shown;
}

} // namespace

std::vector<TOptionSpec> OptionTable() { return OptionRows(); }

// Hands out the descriptive part of each row alone; the operand bounds and the function to run
// stay private to this file.
std::vector<TCommandSpec> CommandTable() {
  std::vector<TCommandSpec> table;
  for (const Command &command : Commands())
    table.push_back(command.Spec);
  return table;
}

QString UsageText() {
  QString text = QStringLiteral("Usage: trntool COMMAND FILE [ARGUMENTS]\n"
                                "Reads, edits, checks and translates translation catalogues (.trn files).\n\n"
                                "Commands:\n");
  for (const Command &command : Commands()) {
    text += QStringLiteral("  %1 %2\n").arg(Latin1(command.Spec.Name), Latin1(command.Spec.Synopsis));
    text += Wrapped(Latin1(command.Spec.Help), 6);
  }
  text += QStringLiteral("  --help\n      shows this help\n  --version\n      shows the version\n\nOptions:\n");
  // An option with a short name is shown as "-o, --output NEW", a flag as its long name alone.
  for (const TOptionSpec &option : OptionRows()) {
    QString label = option.ShortName ? OptionLabel(option, true) + QStringLiteral(", ") : QString();
    label += OptionLabel(option, false);
    if (!option.Argument.empty())
      label += u' ' + Latin1(option.Argument);
    text += QStringLiteral("  %1\n").arg(label) + Wrapped(Latin1(option.Help), 6);
  }
  text += QStringLiteral(
      "\nLANG is a language code of two letters, such as DE or EN. Options may come\n"
      "before or after the operands, as --lang DE or --lang=DE, abbreviated where\n"
      "that is unambiguous; after -- every argument is an operand.\n"
      "Exit status: 0 success, 1 failure, problems found, or messages not taken\n"
      "that --skip did not name; 2 wrong usage.\n");
  return text;
}

int Run(int aCount, const char *const *aArguments, std::ostream &aOut, std::ostream &aErr) {
  QStringList arguments;
  for (int i = 0; i < aCount; ++i) {
    // aArguments starts at the command's name, not at the program's.
    const QByteArray bytes(aArguments[i]);
    QString argument = QFile::decodeName(bytes);
    // Decoding replaces bytes that are invalid in the locale's encoding, and the result could then
    // name another file or ident. Encoding it again and comparing finds such arguments before any
    // command runs. The number in the message counts from 1.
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
  // A call without arguments is wrong usage, so the help goes to the error stream with that
  // status; when asked for by --help it is the result and goes to standard output.
  if (aArguments.isEmpty()) {
    Write(aErr, UsageText());
    return ExitUsage;
  }
  const QString &name = aArguments.first();
  if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
    Write(aOut, UsageText());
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
  // Command names must match exactly, letter case included; only long options may be abbreviated.
  const auto command = std::find_if(Commands().begin(), Commands().end(),
                                    [&name](const Command &aCommand) { return name == Latin1(aCommand.Spec.Name); });
  try {
    // Raised inside the try block so that an unknown command takes the same way out as other usage
    // errors: a message on the error stream and ExitUsage.
    if (command == Commands().end())
      throw EUsageError(QStringLiteral("unknown command \"%1\"; 'trntool --help' lists the commands").arg(name));
    const Arguments arguments = ParseArguments(*command, aArguments.mid(1));
    const qsizetype count = arguments.Positional.size();
    // The count includes FILE and excludes options, so "get FILE IDENT" has 2 operands and lies
    // within the bounds 2 and 3.
    if (count < command->MinPositional || count > command->MaxPositional)
      throw EUsageError(QStringLiteral("wrong number of arguments for %1; 'trntool --help' shows its form").arg(name));
    return command->Run(Context{arguments, aOut, aErr});
  } catch (const EUsageError &e) {
    // Wrong usage has an exit status of its own, apart from the failures caught below. Exceptions
    // that do not derive from rtl::Exception are caught by neither handler and reach the caller of
    // Run.
    WriteLine(aErr, QStringLiteral("trntool: %1").arg(e.message()));
    return ExitUsage;
  } catch (const rtl::Exception &e) {
    WriteLine(aErr, QStringLiteral("trntool: %1").arg(e.message()));
    return ExitFailure;
  }
}

} // namespace trntool
