// PO files of trntool: the string writer and the reader on their own, then
// exported catalogues checked by the real gettext tools (msgfmt --check,
// msgcat, msgmerge) and read back.
#include "PoCatalogue.h"
#include "PoFile.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The lines of the messages an import skipped.
QStringList SkippedTexts(const trntool::TPoImport &aImport) {
  QStringList texts;
  for (const trntool::TPoSkip &skip : aImport.Skipped)
    texts << skip.Text;
  return texts;
}

using trntool::ExportPo;
using trntool::ImportPo;
using trntool::TPoExportOptions;

struct StatementCase {
  const char *name;
  QByteArray text;
  QByteArray po;
};

TEST(PoFile, StatementsAreWrittenAsGettextWritesThem) {
  const StatementCase cases[] = {
      {"Plain", "Okay", "msgid \"Okay\"\n"},
      {"Empty", "", "msgid \"\"\n"},
      {"QuotesAndBackslashes", "say \"hi\" \\ back", "msgid \"say \\\"hi\\\" \\\\ back\"\n"},
      {"ControlEscapes", "a\tb\rc\ad\be\ff\vg", "msgid \"a\\tb\\rc\\ad\\be\\ff\\vg\"\n"},
      {"OtherControlAsIs", "a\x01z", "msgid \"a\x01z\"\n"},
      {"TrailingBreakStaysOnOneLine", "line\n", "msgid \"line\\n\"\n"},
      {"InnerBreaksSplit", "one\ntwo\n\nfour", "msgid \"\"\n\"one\\n\"\n\"two\\n\"\n\"\\n\"\n\"four\"\n"},
      {"LeadingBreak", "\nx", "msgid \"\"\n\"\\n\"\n\"x\"\n"},
      {"NonAscii", "Grüße", "msgid \"Grüße\"\n"},
  };
  for (const StatementCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(po::PoStatement("msgid", c.text), c.po);
  }
}

TEST(PoFile, ReadsMessagesFlagsAndEscapes) {
  const QByteArray text = "\xEF\xBB\xBF# translator comment\r\n"
                          "msgid \"\"\r\n"
                          "msgstr \"Language: de\\n\"\r\n"
                          "\n"
                          "#, fuzzy, c-format\n"
                          "#| msgid \"old\"\n"
                          "#. extracted\n"
                          "#: file.c:1\n"
                          "# first note\n"
                          "#\n"
                          "#  indented\n"
                          "msgctxt \"A\"\n"
                          "msgid \"a\"\n"
                          "msgstr \"\"\n"
                          "  \"x\\ty\\101\\x42\\\"\\\\\"\n"
                          "\"more\"\n"
                          "#, fuzzy\n"
                          "#~ msgctxt \"Gone\"\n"
                          "#~ msgid \"gone\"\n"
                          "#~ msgstr \"weg\"\n"
                          "msgctxt \"B\"\n"
                          "msgid \"b\"\n"
                          "msgstr \"bb\"\n"
                          "msgctxt \"P\"\n"
                          "msgid \"one\"\n"
                          "msgid_plural \"many\"\n"
                          "msgstr[0] \"eins\"\n"
                          "msgstr[1] \"viele\"\n"
                          "msgid \"no context\"\n"
                          "msgstr \"ohne\"";
  const std::vector<po::TPoMessage> messages = po::ReadPoMessages(text);
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_TRUE(messages[0].IsHeader());
  EXPECT_EQ(po::PoHeaderField(messages[0].Str, "language"), "de");
  EXPECT_EQ(messages[1].Context, "A");
  EXPECT_EQ(messages[1].Str, "x\tyAB\"\\more");
  EXPECT_TRUE(messages[1].Fuzzy);
  EXPECT_EQ(messages[1].Line, 12);
  // Translator comments are kept, the others are not.
  EXPECT_EQ(messages[0].Comments, QByteArrayList({"translator comment"}));
  EXPECT_EQ(messages[1].Comments, QByteArrayList({"first note", "", " indented"}));
  // The fuzzy flag of the obsolete message stays with it.
  EXPECT_EQ(messages[2].Context, "B");
  EXPECT_FALSE(messages[2].Fuzzy);
  EXPECT_TRUE(messages[3].Plural);
  EXPECT_EQ(messages[3].Str, "eins");
  EXPECT_FALSE(messages[4].HasContext);
  EXPECT_EQ(messages[4].Str, "ohne");
}

TEST(PoFile, SyntaxErrorsNameTheirLine) {
  const std::pair<QByteArray, const char *> cases[] = {
      {"msgid \"a\"\nmsgstr \"b\"\nmsgtext \"c\"\n", "3: unknown keyword"},
      {"msgid \"a\nmsgstr \"b\"\n", "1: the string is not closed"},
      {"msgid \"a\\q\"\nmsgstr \"b\"\n", "1: unknown escape \\q"},
      {"msgstr \"b\"\n", "1: msgstr without a msgid"},
      {"\"b\"\n", "1: a string without a keyword"},
      {"msgid \"a\"\n\n", "2: the file ends before the msgstr"},
      {"msgid \"a\" x\nmsgstr \"\"\n", "1: unexpected text after the string"},
      {"msgid \"a\"\nmsgid \"b\"\n", "2: msgid after the msgid"},
  };
  for (const auto &[text, message] : cases) {
    SCOPED_TRACE(message);
    try {
      po::ReadPoMessages(text);
      ADD_FAILURE() << "no error";
    } catch (const po::EPoSyntaxError &e) {
      EXPECT_TRUE(e.message().startsWith(QLatin1String(message))) << e.message().toStdString();
    }
  }
}

struct ToolResult {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

ToolResult runTool(const QString &aProgram, const QStringList &aArguments) {
  QProcess process;
  process.start(aProgram, aArguments);
  ToolResult result;
  if (!process.waitForFinished(30000)) {
    ADD_FAILURE() << aProgram.toStdString() << " did not run: " << process.errorString().toStdString();
    return result;
  }
  result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  return result;
}

TPoExportOptions optionsFor(const char *aLanguage, std::optional<TLangString> aSource = TLangString("EN")) {
  TPoExportOptions options;
  options.Language = TLangString(aLanguage);
  options.Source = aSource;
  options.ProjectName = QStringLiteral("app.trn");
  options.RevisionDate = QDateTime(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC);
  return options;
}

// A catalogue with the texts that PO files make hard: non-ASCII and
// surrogate pairs, several lines, line breaks at either end on one side
// only, CR LF, empty texts, quotes, backslashes, tabs, a control character,
// a missing source text and a missing translation.
class PoWithGettext : public ::testing::Test {
protected:
  void SetUp() override {
    auto add = [this](const char16_t *aIdent, const char16_t *aEnglish, const char16_t *aGerman) {
      if (aEnglish)
        catalogue.AddOrSet(QString::fromUtf16(aIdent), TLangString("EN"), QString::fromUtf16(aEnglish));
      if (aGerman)
        catalogue.AddOrSet(QString::fromUtf16(aIdent), TLangString("DE"), QString::fromUtf16(aGerman));
    };
    add(u"Ok", u"Okay", u"In Ordnung");
    add(u"Greeting", u"Hello 🌍", u"Grüße aus Köln 日本");
    add(u"Lines", u"First\nSecond\n", u"Erste\nZweite");
    add(u"Leading", u"none", u"\nmit Zeilenumbruch vorn\n");
    add(u"Windows", u"a\r\nb", u"a\r\nb");
    add(u"Quoted \"ident\" \\", u"say \"hi\" \\ \t tab", u"sag \"hallo\" \\ \t Tab");
    add(u"Control", u"bell\u0001", u"Glocke\u0001");
    add(u"EmptyGerman", u"Something", u"");
    add(u"EmptyEnglish", u"", u"Etwas");
    add(u"NoSource", nullptr, u"Nur Deutsch");
    add(u"Untranslated", u"Only English", nullptr);
    add(u"Long", u"A long English text that goes on and on, well past the width of seventy-nine columns",
        u"Ein langer deutscher Text, der weiter und weiter geht, weit über die Breite von neunundsiebzig Spalten");
    german = dir.file(QStringLiteral("de.po"));
  }

  // Exports, writes the PO file and checks it with msgfmt.
  QByteArray exportChecked(const TPoExportOptions &aOptions) {
    const trntool::TPoExport exported = ExportPo(catalogue, aOptions);
    EXPECT_TRUE(exported.Skipped.isEmpty()) << exported.Skipped.join(u'\n').toStdString();
    WriteFileBytes(german, exported.Po);
    const ToolResult check = runTool("msgfmt", {"--check", "-o", "/dev/null", german});
    EXPECT_EQ(check.status, 0) << check.err.toStdString();
    return exported.Po;
  }

  TempDir dir;
  TTranslationFile catalogue;
  QString german;
};

TEST_F(PoWithGettext, ExportPassesMsgfmtAndMatchesMsgcatsLayout) {
  for (const auto &options : {optionsFor("DE"), optionsFor("DE", std::nullopt), optionsFor("FR")}) {
    SCOPED_TRACE(options.Language.toString().toStdString());
    const QByteArray po = exportChecked(options);
    // msgcat without wrapping writes every string as the export did.
    const ToolResult cat = runTool("msgcat", {"--no-wrap", german});
    EXPECT_EQ(cat.status, 0) << cat.err.toStdString();
    EXPECT_EQ(cat.out, po);
  }
  const QByteArray po = ExportPo(catalogue, optionsFor("DE")).Po;
  EXPECT_TRUE(po.contains("msgctxt \"NoSource\"\nmsgid \"NoSource\"\nmsgstr \"Nur Deutsch\"\n"));
  EXPECT_TRUE(po.contains("msgctxt \"EmptyEnglish\"\nmsgid \"EmptyEnglish\"\n"));
  // The msgid takes the line breaks of the translation at its ends.
  EXPECT_TRUE(po.contains("msgctxt \"Lines\"\nmsgid \"\"\n\"First\\n\"\n\"Second\"\nmsgstr"));
  EXPECT_TRUE(po.contains("msgctxt \"Leading\"\nmsgid \"\"\n\"\\n\"\n\"none\\n\"\nmsgstr"));
  EXPECT_TRUE(po.contains("\"Language: de\\n\"\n"));
}

TEST_F(PoWithGettext, RoundTripIsByteIdentical) {
  const QByteArray first = exportChecked(optionsFor("DE"));
  trntool::TPoImport imported = ImportPo(catalogue, first, german, TLangString("DE"));
  EXPECT_EQ(imported.Changed, 0);
  EXPECT_EQ(imported.Untranslated, 2); // EmptyGerman and Untranslated
  EXPECT_TRUE(SkippedTexts(imported).isEmpty());
  EXPECT_EQ(ExportPo(catalogue, optionsFor("DE")).Po, first);

  // Into a catalogue without German texts, the import brings every one back.
  catalogue.RemoveLanguage(TLangString("DE"));
  imported = ImportPo(catalogue, first, german, TLangString("DE"));
  EXPECT_EQ(imported.Changed, 10);
  EXPECT_EQ(ExportPo(catalogue, optionsFor("DE")).Po, first);
  EXPECT_EQ(catalogue.GetTranslation(QStringLiteral("Greeting"), TLangString("DE")), u"Grüße aus Köln 日本");
}

// Translations stay tied to the source text they were made from: comments
// come back, a changed source marks the translation fuzzy with the earlier
// msgid, and an old PO file is refused unless forced.
TEST_F(PoWithGettext, TranslationsAreTiedToTheirSourceText) {
  trntool::TTranslationSources sources;
  auto options = [&sources] {
    TPoExportOptions o = optionsFor("DE");
    o.Sources = &sources;
    return o;
  };
  QByteArray first = exportChecked(options());
  first.replace("msgctxt \"Ok\"\n", "# Button, kurz halten\n#\n# zweite Zeile\nmsgctxt \"Ok\"\n");
  trntool::TPoImportOptions importOptions;
  importOptions.Sources = &sources;
  trntool::TPoImport imported = ImportPo(catalogue, first, german, TLangString("DE"), importOptions);
  EXPECT_EQ(imported.Unchanged, 10);
  EXPECT_TRUE(SkippedTexts(imported).isEmpty()) << SkippedTexts(imported).join(u'\n').toStdString();
  EXPECT_TRUE(sources.Changed());
  // export, import, export: the same bytes, the comments included.
  EXPECT_EQ(exportChecked(options()), first);

  // The English text changes: the export marks the German one fuzzy, with the
  // text it was made from, which msgfmt accepts and msgmerge would write alike.
  catalogue.AddOrSet(QStringLiteral("Ok"), TLangString("EN"), QStringLiteral("Okay!"));
  const trntool::TPoExport second = ExportPo(catalogue, options());
  EXPECT_EQ(second.Fuzzy, 1);
  EXPECT_TRUE(second.Po.contains("# Button, kurz halten\n#\n# zweite Zeile\n#, fuzzy\n#| msgid \"Okay\"\n"
                                 "msgctxt \"Ok\"\nmsgid \"Okay!\"\nmsgstr \"In Ordnung\"\n"))
      << second.Po.toStdString();
  EXPECT_EQ(exportChecked(options()), second.Po);
  // Without the source language, nothing can be compared.
  EXPECT_EQ(ExportPo(catalogue, optionsFor("DE", std::nullopt)).Fuzzy, 0);

  // The old file, with a new German text made from the old English one: refused.
  QByteArray old = first;
  old.replace("msgstr \"In Ordnung\"", "msgstr \"Gut\"");
  imported = ImportPo(catalogue, old, german, TLangString("DE"), importOptions);
  EXPECT_EQ(imported.Stale, 1);
  ASSERT_EQ(SkippedTexts(imported).size(), 1);
  EXPECT_TRUE(SkippedTexts(imported)[0].contains("skipped \"Ok\": translated from \"Okay\", but the source text is now "
                                           "\"Okay!\"; --force takes it"))
      << SkippedTexts(imported)[0].toStdString();
  EXPECT_EQ(catalogue.GetTranslation(QStringLiteral("Ok"), TLangString("DE")), u"In Ordnung");
  // Forced, it is taken, and stays fuzzy: it was still made from "Okay".
  importOptions.Force = true;
  imported = ImportPo(catalogue, old, german, TLangString("DE"), importOptions);
  EXPECT_EQ(imported.Changed, 1);
  EXPECT_EQ(catalogue.GetTranslation(QStringLiteral("Ok"), TLangString("DE")), u"Gut");
  EXPECT_EQ(ExportPo(catalogue, options()).Fuzzy, 1);

  // The translator takes the fuzzy message in hand: made from today's text,
  // it is taken and no longer fuzzy.
  QByteArray fixed = ExportPo(catalogue, options()).Po;
  fixed.replace("#, fuzzy\n#| msgid \"Okay\"\n", "");
  fixed.replace("msgstr \"Gut\"", "msgstr \"Gut!\"");
  importOptions.Force = false;
  imported = ImportPo(catalogue, fixed, german, TLangString("DE"), importOptions);
  EXPECT_EQ(imported.Changed, 1);
  EXPECT_EQ(imported.Stale, 0);
  EXPECT_EQ(ExportPo(catalogue, options()).Po, fixed);
}

TEST_F(PoWithGettext, FilesEditedByGettextToolsStillImport) {
  exportChecked(optionsFor("DE"));
  // msgcat wraps long strings at 79 columns; the texts stay the same.
  const QString wrapped = dir.file(QStringLiteral("wrapped.po"));
  ASSERT_EQ(runTool("msgcat", {"-o", wrapped, german}).status, 0);
  ASSERT_NE(FileBytes(wrapped), FileBytes(german));
  trntool::TPoImport imported = ImportPo(catalogue, FileBytes(wrapped), wrapped, TLangString("DE"));
  EXPECT_EQ(imported.Changed, 0);
  EXPECT_EQ(imported.Unchanged, 10);

  // The catalogue moves on: a source text changes, an ident goes, one comes.
  catalogue.AddOrSet(QStringLiteral("Ok"), TLangString("EN"), QStringLiteral("Okay!"));
  catalogue.RemoveIdent(QStringLiteral("NoSource"));
  catalogue.AddOrSet(QStringLiteral("New"), TLangString("EN"), QStringLiteral("New text"));
  // A template of the new catalogue (no German texts) merged into the
  // translator's file: the changed source becomes fuzzy, the gone ident
  // obsolete.
  const QString templ = dir.file(QStringLiteral("app.pot"));
  WriteFileBytes(templ, ExportPo(catalogue, optionsFor("FR")).Po);
  const QString merged = dir.file(QStringLiteral("merged.po"));
  const ToolResult merge = runTool("msgmerge", {"--quiet", "-o", merged, german, templ});
  ASSERT_EQ(merge.status, 0) << merge.err.toStdString();
  const QByteArray mergedText = FileBytes(merged);
  ASSERT_TRUE(mergedText.contains("#, fuzzy\nmsgctxt \"Ok\"\n")) << mergedText.toStdString();
  ASSERT_TRUE(mergedText.contains("#~ msgctxt \"NoSource\""));
  ASSERT_EQ(runTool("msgfmt", {"--check", "-o", "/dev/null", merged}).status, 0);

  catalogue.AddOrSet(QStringLiteral("Greeting"), TLangString("DE"), QStringLiteral("alt"));
  imported = ImportPo(catalogue, mergedText, merged, TLangString("DE"));
  EXPECT_EQ(imported.Changed, 1); // Greeting back to the PO's text
  EXPECT_EQ(catalogue.GetTranslation(QStringLiteral("Greeting"), TLangString("DE")), u"Grüße aus Köln 日本");
  // Fuzzy messages are skipped and named; the obsolete one is not even read.
  EXPECT_TRUE(SkippedTexts(imported).filter(QStringLiteral("\"Ok\": marked fuzzy")).size() == 1) << SkippedTexts(imported).join(u'\n').toStdString();
  EXPECT_EQ(SkippedTexts(imported).filter(QStringLiteral("marked fuzzy")).size(), SkippedTexts(imported).size());
  EXPECT_EQ(catalogue.GetTranslation(QStringLiteral("Ok"), TLangString("DE")), u"In Ordnung");
  EXPECT_EQ(catalogue.GetTranslationsCount(QStringLiteral("NoSource")), 0);
}

TEST(PoImport, ReportsWhatItSkipsAndRefusesWhatItCannotRead) {
  TTranslationFile catalogue;
  catalogue.AddOrSet(QStringLiteral("Known"), TLangString("EN"), QStringLiteral("Known"));
  catalogue.AddOrSet(QStringLiteral("Other"), TLangString("EN"), QStringLiteral("Other"));
  const QByteArray header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\nLanguage: de_AT\\n\"\n\n";
  const QByteArray messages = "msgctxt \"Unknown\"\nmsgid \"u\"\nmsgstr \"U\"\n\n"
                              "msgid \"no context\"\nmsgstr \"x\"\n\n"
                              "msgctxt \"known\"\nmsgid \"Known\"\nmsgstr \"Bekannt\"\n\n"
                              "msgctxt \"Known\"\nmsgid \"k\"\nmsgstr \"Nochmal\"\n\n"
                              "msgctxt \"Other\"\nmsgid \"o\"\nmsgid_plural \"os\"\nmsgstr[0] \"x\"\n\n";
  const trntool::TPoImport imported = ImportPo(catalogue, header + messages, "de.po", TLangString("DE"));
  EXPECT_EQ(imported.Changed, 1);
  ASSERT_EQ(SkippedTexts(imported).size(), 4);
  EXPECT_TRUE(SkippedTexts(imported)[0].startsWith(QLatin1String("de.po:4: skipped \"Unknown\": no such ident")));
  EXPECT_TRUE(SkippedTexts(imported)[1].contains(QLatin1String("no msgctxt")));
  EXPECT_TRUE(SkippedTexts(imported)[2].contains(QLatin1String("as line 11")));
  EXPECT_TRUE(SkippedTexts(imported)[3].contains(QLatin1String("plural")));
  EXPECT_EQ(catalogue.GetTranslation(QStringLiteral("Known"), TLangString("DE")), "Bekannt");

  const std::pair<QByteArray, const char *> refused[] = {
      {"msgid \"\"\nmsgstr \"Language: fr\\n\"\n", "de.po:1: the file holds language fr, not DE"},
      {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n", "convert it first with 'msgconv"},
      {"msgctxt \"Other\"\nmsgid \"o\"\nmsgstr \"\xC3\x28\"\n", "de.po:1: the text is not valid UTF-8"},
      {header + "msgctxt \"Other\"\nmsgid \"o\"\nmsgstr \"neu\"\nmsgstr \"zwei\"\n", "de.po:7: a second msgstr"},
  };
  for (const auto &[text, message] : refused) {
    SCOPED_TRACE(message);
    try {
      ImportPo(catalogue, text, "de.po", TLangString("DE"));
      ADD_FAILURE() << "no error";
    } catch (const rtl::Exception &e) {
      EXPECT_TRUE(e.message().contains(QLatin1String(message))) << e.message().toStdString();
    }
    // Nothing is taken from a file that cannot be read whole.
    EXPECT_EQ(catalogue.GetTranslation(QStringLiteral("Other"), TLangString("DE")), "Other");
  }
}

// Idents added from a file count once, letter case aside: in ASCII, beyond
// it, and where a character beyond ASCII folds to an ASCII letter (the
// Kelvin sign to k); idents that merely look alike count apart.
TEST(PoImport, AddsEachIdentOnceLetterCaseAside) {
  TTranslationFile catalogue;
  const QByteArray messages = "msgctxt \"Save.Button\"\nmsgid \"Save.Button\"\nmsgstr \"1\"\n\n"
                              "msgctxt \"save.BUTTON\"\nmsgid \"save.BUTTON\"\nmsgstr \"2\"\n\n"
                              "msgctxt \"\xc3\x84rger\"\nmsgid \"\xc3\x84rger\"\nmsgstr \"3\"\n\n"
                              "msgctxt \"\xc3\xa4RGER\"\nmsgid \"\xc3\xa4RGER\"\nmsgstr \"4\"\n\n"
                              "msgctxt \"key\"\nmsgid \"key\"\nmsgstr \"5\"\n\n"
                              "msgctxt \"\xe2\x84\xaa\x65y\"\nmsgid \"\xe2\x84\xaa\x65y\"\nmsgstr \"6\"\n\n"
                              "msgctxt \"Save.Buttons\"\nmsgid \"Save.Buttons\"\nmsgstr \"7\"\n";
  trntool::TPoImportOptions options;
  options.AddIdents = true;
  const trntool::TPoImport imported = ImportPo(catalogue, messages, "de.po", TLangString("DE"), options);
  EXPECT_EQ(imported.Added, 4);
  ASSERT_EQ(SkippedTexts(imported).size(), 3);
  EXPECT_TRUE(SkippedTexts(imported)[0].startsWith(QLatin1String("de.po:5: skipped \"save.BUTTON\": the same ident as line 1,")));
  EXPECT_TRUE(SkippedTexts(imported)[1].startsWith(QStringLiteral("de.po:13: skipped \"\u00e4RGER\": the same ident as line 9,")));
  EXPECT_TRUE(SkippedTexts(imported)[2].startsWith(QStringLiteral("de.po:21: skipped \"\u212aey\": the same ident as line 17,")));
  EXPECT_EQ(catalogue.GetTranslation(QStringLiteral("Save.Button"), TLangString("DE")), "1");
  EXPECT_EQ(catalogue.GetTranslation(QStringLiteral("Save.Buttons"), TLangString("DE")), "7");
}

TEST(PoExport, LeavesOutWhatAPoFileCannotCarry) {
  TTranslationFile catalogue;
  catalogue.AddOrSet(QString(), TLangString("DE"), QStringLiteral("no ident"));
  catalogue.AddOrSet(QStringLiteral("Nul"), TLangString("DE"), QStringLiteral("a") + QChar(0) + "b");
  catalogue.AddOrSet(QStringLiteral("Surrogate"), TLangString("DE"), QString(QChar(0xD800)));
  catalogue.AddOrSet(QStringLiteral("Fine"), TLangString("DE"), QStringLiteral("gut"));
  const trntool::TPoExport exported = ExportPo(catalogue, optionsFor("DE"));
  EXPECT_EQ(exported.Skipped.size(), 3);
  EXPECT_TRUE(exported.Po.contains("msgctxt \"Fine\""));
  EXPECT_FALSE(exported.Po.contains("Nul"));
}

} // namespace

namespace {

// Without X-Source-Language and --source, the msgids are compared with each
// language's texts and with the idents; the one that most msgids equal is
// taken, a language before the idents, and never the imported language.
TEST(PoImport, SourceLanguageFoundFromTheMsgids) {
  TTranslationFile catalogue;
  for (int i = 0; i < 4; ++i) {
    const QString ident = QStringLiteral("Id%1").arg(i);
    catalogue.AddOrSet(ident, TLangString("EN"), QStringLiteral("English %1").arg(i));
    catalogue.AddOrSet(ident, TLangString("FR"), i < 2 ? QStringLiteral("Id%1").arg(i) : QStringLiteral("Fr"));
    catalogue.AddOrSet(ident, TLangString("DE"), QStringLiteral("Deutsch %1").arg(i));
  }
  auto po = [](const std::function<QString(int)> &aMsgid) {
    QByteArray text = "msgid \"\"\nmsgstr \"Language: de\\n\"\n";
    for (int i = 0; i < 4; ++i)
      text += QStringLiteral("\nmsgctxt \"Id%1\"\nmsgid \"%2\"\nmsgstr \"\"\n").arg(i).arg(aMsgid(i)).toUtf8();
    return text;
  };
  const struct {
    const char *name;
    std::function<QString(int)> msgid;
    trntool::TPoSourceChoice::From taken;
    const char *language;
    int agreeing;
  } cases[] = {
      {"EnglishTexts", [](int i) { return QStringLiteral("English %1").arg(i); }, trntool::TPoSourceChoice::Found,
       "EN", 4},
      {"MostlyEnglish", [](int i) { return i == 3 ? QStringLiteral("changed") : QStringLiteral("English %1").arg(i); },
       trntool::TPoSourceChoice::Found, "EN", 3},
      {"Idents", [](int i) { return QStringLiteral("Id%1").arg(i); }, trntool::TPoSourceChoice::Idents, "", 4},
      // FR's texts equal the idents of two, which two msgids are: as many, FR is taken.
      {"TieGoesToTheLanguage", [](int i) { return i < 2 ? QStringLiteral("Id%1").arg(i) : QStringLiteral("other"); },
       trntool::TPoSourceChoice::Found, "FR", 2},
      // The imported language's own texts are no source.
      {"OwnTexts", [](int i) { return QStringLiteral("Deutsch %1").arg(i); }, trntool::TPoSourceChoice::Idents, "",
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TTranslationFile copy;
    for (int i = 0; i < 4; ++i) {
      const QString ident = QStringLiteral("Id%1").arg(i);
      for (const char *language : {"EN", "FR", "DE"})
        copy.AddOrSet(ident, TLangString(language), catalogue.GetTranslation(ident, TLangString(language)));
    }
    const trntool::TPoImport imported = ImportPo(copy, po(c.msgid), QStringLiteral("de.po"), TLangString("DE"));
    EXPECT_EQ(imported.Source.Taken, c.taken);
    EXPECT_EQ(imported.Source.Language ? imported.Source.Language->toString() : QString(), QString(c.language));
    EXPECT_EQ(imported.Source.Agreeing, c.agreeing);
    EXPECT_EQ(imported.Source.Compared, 4);
    EXPECT_EQ(imported.Untranslated, 4);
  }
}

} // namespace
