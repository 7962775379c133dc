// trntool's commands run in process on real files: what they print, what
// they write, their exit statuses, locks held by another open, and damaged
// files (checked, repaired into a new file, never edited).
#include "TrnTool.h"

#include "FileBytes.h"
#include "TempDir.h"
#include "TranslationBytes.h"
#include "TranslationFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <sys/stat.h>
#include <sstream>

#include <gtest/gtest.h>

namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

Result run(const QStringList &aArguments) {
  std::ostringstream out, err;
  const int status = trntool::Run(aArguments, out, err);
  return {status, out.str(), err.str()};
}

class TrnToolCommands : public ::testing::Test {
protected:
  void SetUp() override {
    // Saves written over in place keep their copies here.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    for (const QStringList &args : {QStringList{"set", trn, "Ok", "EN", "Okay"},
                                    QStringList{"set", trn, "Ok", "de", "In Ordnung"},
                                    QStringList{"set", trn, "Lines", "EN", "one\ntwo\\three"},
                                    QStringList{"set", trn, "Empty", "DE", ""}}) {
      const Result result = run(args);
      ASSERT_EQ(result.status, 0) << result.err;
    }
  }

  void TearDown() override { qunsetenv("XDG_STATE_HOME"); }

  TempDir state;
  TempDir dir;
  QString trn = dir.file(QStringLiteral("app.trn"));
};

TEST_F(TrnToolCommands, ReadingCommandsShowTheCatalogue) {
  const struct {
    QStringList args;
    std::string out;
  } cases[] = {
      {{"list", trn}, "Empty\tDE\nLines\tEN\nOk\tDE EN\n"},
      {{"list", trn, "de"}, "Empty\t\nOk\tIn Ordnung\n"},
      {{"list", trn, "EN"}, "Lines\tone\\ntwo\\\\three\nOk\tOkay\n"},
      {{"get", trn, "OK"}, "DE\tIn Ordnung\nEN\tOkay\n"},
      {{"get", trn, "Lines", "EN"}, "one\ntwo\\three\n"},
      {{"languages", trn}, "DE\nEN\n"},
      {{"check", trn}, (trn + ": 3 entries, no problems\n").toStdString()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    const Result result = run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(TrnToolCommands, EditsAreSaved) {
  EXPECT_EQ(run({"remove", trn, "Ok", "EN"}).status, 0);
  EXPECT_EQ(run({"rename", trn, "Lines", "Text"}).status, 0);
  EXPECT_EQ(run({"rename", trn, "empty", "EMPTY"}).status, 0); // letter case only
  EXPECT_EQ(run({"list", trn}).out, "EMPTY\tDE\nOk\tDE\nText\tEN\n");
  EXPECT_EQ(run({"remove", trn, "Text"}).status, 0);
  EXPECT_EQ(run({"set", trn, "Ok", "DE", "Gut"}).status, 0);
  EXPECT_EQ(run({"list", trn, "DE"}).out, "EMPTY\t\nOk\tGut\n");
  // The file is what the catalogue itself reads.
  TTranslationFile catalogue(trn);
  EXPECT_EQ(catalogue.Count(), 2);
  EXPECT_EQ(catalogue.GetTranslation(QStringLiteral("Ok"), TLangString("DE")), "Gut");
}

TEST_F(TrnToolCommands, FailuresAndUsageErrors) {
  const QString missing = dir.file(QStringLiteral("missing.trn"));
  const QString hardLink = dir.file(QStringLiteral("link.trn"));
  std::filesystem::create_hard_link(trn.toStdString(), hardLink.toStdString());
  const struct {
    QStringList args;
    int status;
    const char *message;
  } cases[] = {
      {{"get", trn, "Nope"}, 1, "no ident \"Nope\""},
      {{"get", trn, "Lines", "DE"}, 1, "\"Lines\" has no DE text"},
      {{"remove", trn, "Lines", "DE"}, 1, "\"Lines\" has no DE text"},
      {{"rename", trn, "Ok", "lines"}, 1, "\"Lines\" exists already"},
      {{"rename", trn, "Nope", "New"}, 1, "no ident \"Nope\""},
      {{"list", missing}, 1, "missing.trn: no such file"},
      {{"remove", missing, "Ok"}, 1, "no such file"},
      {{"import", trn, missing, "--lang", "DE"}, 1, "missing.trn"},
      {{}, 2, "Usage: trntool"},
      {{"frobnicate", trn}, 2, "unknown command \"frobnicate\""},
      {{"get", trn}, 2, "wrong number of arguments for get"},
      {{"set", trn, "Ok", "DEU", "x"}, 2, "\"DEU\" is no language code"},
      {{"set", trn, "", "DE", "x"}, 2, "an ident must not be empty"},
      {{"list", trn, "--lang", "DE"}, 2, "unknown option --lang"},
      {{"export", trn}, 2, "export needs --lang"},
      {{"import", trn, trn, "--lang", "DE", "--skip", "stale"}, 2, "--skip takes fuzzy, untranslated and unknown"},
      {{"import", trn, trn, "--lang", "DE", "--force=yes"}, 2, "--force takes no value"},
      {{"export", trn, "--lang"}, 2, "--lang needs a value"},
      {{"repair", trn}, 2, "repair needs -o"},
      {{"repair", trn, "-o", trn}, 2, "-o must name another file"},
      {{"repair", trn, "-o", hardLink}, 2, "-o must name another file"},
  };
  const QByteArray before = FileBytes(trn);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    const Result result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(FileBytes(trn), before);
  EXPECT_FALSE(QFile::exists(missing));
  EXPECT_EQ(run({"--help"}).status, 0);
  // An ident that looks like an option comes after "--".
  EXPECT_EQ(run({"set", trn, "--", "-dash", "EN", "x"}).status, 0);
  EXPECT_EQ(run({"get", trn, "--", "-dash", "EN"}).out, "x\n");
}

// flock locks belong to the open file description, so a second open in
// this process meets the lock as another program's would.
TEST_F(TrnToolCommands, FileHeldByAnotherOpenIsInUse) {
  const QByteArray before = FileBytes(trn);
  {
    TTranslationFile holder(trn);
    for (const QStringList &args : {QStringList{"set", trn, "Ok", "EN", "x"}, QStringList{"list", trn},
                                    QStringList{"check", trn}, QStringList{"remove", trn, "Ok"}}) {
      SCOPED_TRACE(args.join(u' ').toStdString());
      const Result result = run(args);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "trntool: " + trn.toStdString() + " is in use by another program\n");
    }
  }
  {
    // The output of repair is refused the same way.
    const QString copy = dir.file(QStringLiteral("copy.trn"));
    WriteFileBytes(copy, before);
    TTranslationFile outputHolder(copy);
    const Result result = run({"repair", trn, "-o", copy});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "trntool: " + copy.toStdString() + " is in use by another program\n");
  }
  EXPECT_EQ(FileBytes(trn), before);
  EXPECT_EQ(run({"set", trn, "Ok", "EN", "x"}).status, 0);
}

TEST_F(TrnToolCommands, DamagedFileIsCheckedAndRepairedNotEdited) {
  // Ok's record with an ident length that reaches past the end, between
  // two intact records; then Start twice and a repeated language.
  const QByteArray first = trn::Entry("Alpha", {{"EN", "A"}});
  QByteArray damaged = trn::Entry("Ok", {{"EN", "Okay"}});
  damaged.replace(0, 4, trn::U32(0x7FFFFFFF));
  const QByteArray rest = trn::Entry("Start", {{"EN", "Go"}, {"en", "Again"}}) + trn::Entry("START");
  const QString bad = dir.file(QStringLiteral("bad.trn"));
  WriteFileBytes(bad, first + damaged + rest);
  const QByteArray before = FileBytes(bad);

  Result result = run({"check", bad});
  EXPECT_EQ(result.status, 1);
  const std::string name = bad.toStdString();
  EXPECT_EQ(result.out, name + ": offset 28: damaged record (28 bytes): the ident length 2147483647 reaches past the end "
                               "of the file; the next record is at offset 56\n" +
                            name + ": offset 56: ident \"Start\": language EN repeated; the first one counts\n" +
                            name + ": offset 104: ident \"START\" repeated; the entry at offset 56 counts\n" +
                            name + ": 3 problems\n");

  result = run({"set", bad, "Alpha", "DE", "x"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("has 3 problems and is left as it is"), std::string::npos) << result.err;
  result = run({"list", bad});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Alpha\tEN\nStart\tEN\n");
  EXPECT_NE(result.err.find("warning"), std::string::npos);

  const QString mended = dir.file(QStringLiteral("mended.trn"));
  result = run({"repair", bad, "-o", mended});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find(": offset 28: left out: damaged record"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(mended.toStdString() + ": 2 entries written"), std::string::npos) << result.out;
  EXPECT_EQ(FileBytes(bad), before);
  EXPECT_EQ(run({"check", mended}).status, 0);
  EXPECT_EQ(run({"get", mended, "Start", "EN"}).out, "Go\n");
}

TEST_F(TrnToolCommands, ExportAndImportThroughTheCommands) {
  const QString po = dir.file(QStringLiteral("de.po"));
  Result result = run({"export", trn, "--lang", "DE", "--source=EN"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("msgctxt \"Ok\"\nmsgid \"Okay\"\nmsgstr \"In Ordnung\"\n"), std::string::npos);
  QByteArray edited = QByteArray::fromStdString(result.out);
  edited.replace("msgctxt \"Lines\"\nmsgid \"\"\n\"one\\n\"\n\"two\\\\three\"\nmsgstr \"\"",
                 "msgctxt \"Lines\"\nmsgid \"\"\n\"one\\n\"\n\"two\\\\three\"\nmsgstr \"\"\n\"eins\\n\"\n\"zwei\"");
  edited += "\n#, fuzzy\nmsgctxt \"Ok\"\nmsgid \"Okay\"\nmsgstr \"Gut\"\n";
  WriteFileBytes(po, edited);
  // What is not taken makes the import fail, though the rest is taken; an
  // untranslated message is left alone and is no failure.
  result = run({"import", trn, po, "--lang", "de"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, po.toStdString() + ": msgids read as the EN texts, as its header's X-Source-Language says\n" +
                            trn.toStdString() + ": 1 translation changed, 1 unchanged, 1 untranslated left alone, 1 skipped\n");
  EXPECT_NE(result.err.find("skipped \"Ok\": marked fuzzy"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("trntool: 1 message not taken; the others are in"), std::string::npos) << result.err;
  EXPECT_EQ(run({"get", trn, "Lines", "DE"}).out, "eins\nzwei\n");
  EXPECT_EQ(run({"get", trn, "Ok", "DE"}).out, "In Ordnung\n");

  // --skip names what is expected; an unknown ident is not among them here.
  edited += "\nmsgctxt \"Unknown\"\nmsgid \"Unknown\"\nmsgstr \"Unbekannt\"\n";
  WriteFileBytes(po, edited);
  const struct {
    QStringList skip;
    int status;
    const char *count;
  } rows[] = {
      {{}, 1, "2 messages not taken"},
      {{"--skip", "fuzzy,untranslated"}, 1, "1 message not taken"},
      {{"--skip=fuzzy,untranslated,unknown"}, 0, ""},
      {{"--skip", "unknown"}, 1, "1 message not taken"},
      {{"--sk=fuzzy,unknown"}, 0, ""}, // an option abbreviated
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.skip.join(u' ').toStdString());
    result = run(QStringList{"import", trn, po, "--lang", "DE"} + row.skip);
    EXPECT_EQ(result.status, row.status) << result.err;
    EXPECT_NE(result.err.find(row.count), std::string::npos) << result.err;
  }

  // --add takes the unknown ident in; remove and rename keep the record of
  // what each translation was made from in step.
  EXPECT_EQ(run({"import", trn, po, "--lang", "DE", "--add", "--skip", "fuzzy,untranslated"}).status, 0);
  EXPECT_EQ(run({"get", trn, "Unknown", "DE"}).out, "Unbekannt\n");
  const QString sources = trn + ".sources";
  EXPECT_TRUE(FileBytes(sources).contains("\nUnknown\tDE\tEN\tUnknown\tUnbekannt\t\n")) << FileBytes(sources).toStdString();
  EXPECT_EQ(run({"rename", trn, "Unknown", "Known"}).status, 0);
  EXPECT_TRUE(FileBytes(sources).contains("\nKnown\tDE\t"));
  EXPECT_EQ(run({"remove", trn, "Known", "DE"}).status, 0);
  EXPECT_FALSE(FileBytes(sources).contains("Known"));

  // A damaged record of sources is reported, never overwritten.
  WriteFileBytes(sources, "something else\n");
  result = run({"export", trn, "--lang", "DE"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("app.trn.sources:1: damaged"), std::string::npos) << result.err;
  EXPECT_EQ(run({"import", trn, po, "--lang", "DE"}).status, 1);
  EXPECT_EQ(FileBytes(sources), "something else\n");
}

// A catalogue with a second name is saved in place, and both names show the
// edit. One whose save in place was cut off is refused by every command with
// the copy named, and repair without -o puts the copy back.
TEST_F(TrnToolCommands, SavedInPlaceAndACutOffSaveIsNamedAndPutBack) {
  const QString other = dir.file(QStringLiteral("other name.trn"));
  std::filesystem::create_hard_link(trn.toStdString(), other.toStdString());
  ASSERT_EQ(run({"set", trn, "Ok", "EN", "Fine"}).status, 0);
  EXPECT_EQ(run({"get", other, "Ok", "EN"}).out, "Fine\n");

  // As a save killed while writing the file over leaves it.
  const QByteArray whole = FileBytes(trn);
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(trn).constData(), &info), 0);
  const QString copies = state.path() + QStringLiteral("/tarnwick/interrupted-saves");
  ASSERT_TRUE(QDir().mkpath(copies));
  const std::string copy = (copies + QStringLiteral("/%1-%2").arg(static_cast<qulonglong>(info.st_dev), 0, 16)
                                         .arg(static_cast<qulonglong>(info.st_ino), 0, 16)).toStdString();
  WriteFileBytes(QString::fromStdString(copy), whole);
  WriteFileBytes(trn, whole.left(5));
  for (const QStringList &args : {QStringList{"check", trn}, QStringList{"list", trn},
                                  QStringList{"set", trn, "Ok", "EN", "x"}, QStringList{"repair", trn, "-o", dir.file(QStringLiteral("new.trn"))}}) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    const Result result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(copy), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("trntool repair"), std::string::npos) << result.err;
  }
  const Result repaired = run({"repair", trn});
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  EXPECT_NE(repaired.out.find("put back"), std::string::npos) << repaired.out;
  EXPECT_EQ(FileBytes(trn), whole);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(copy)));
  EXPECT_EQ(run({"check", other}).status, 0);

  // The sources file gets the same check: refused while its copy is there,
  // put back by repair.
  const QString sources = trn + QStringLiteral(".sources");
  const QByteArray sourcesWhole = FileBytes(sources);
  ASSERT_EQ(::stat(QFile::encodeName(sources).constData(), &info), 0);
  const std::string sourcesCopy = (copies + QStringLiteral("/%1-%2").arg(static_cast<qulonglong>(info.st_dev), 0, 16)
                                                .arg(static_cast<qulonglong>(info.st_ino), 0, 16)).toStdString();
  WriteFileBytes(QString::fromStdString(sourcesCopy), sourcesWhole);
  WriteFileBytes(sources, sourcesWhole.left(7));
  for (const QStringList &args : {QStringList{"export", trn, "--lang", "EN"}, QStringList{"set", trn, "Ok", "EN", "x"}}) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    const Result result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(sourcesCopy), std::string::npos) << result.err;
  }
  const Result sourcesRepaired = run({"repair", trn});
  EXPECT_EQ(sourcesRepaired.status, 0) << sourcesRepaired.err;
  EXPECT_EQ(FileBytes(sources), sourcesWhole);
  EXPECT_EQ(run({"check", trn}).status, 0);
}

// A FIFO with no reader as repair's output: refused at once, nothing
// reported as written.
TEST_F(TrnToolCommands, RepairIntoAFifoNobodyReadsFails) {
  const QString fifo = dir.file(QStringLiteral("out.fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const Result result = run({"repair", trn, "-o", fifo});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out.find("written"), std::string::npos) << result.out;
  // The reason in plain words, not the catalogue's message ident.
  EXPECT_NE(result.err.find("Nobody reads from the pipe"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("(FileName)"), std::string::npos) << result.err;
}

// A FIFO under the catalogue's name is refused at once by every command
// (none waits for a writer); a sparse file too large for memory is named,
// not an abort.
TEST_F(TrnToolCommands, ACatalogueThatIsNoRegularFileOrTooLargeIsRefused) {
  const QString fifo = dir.file(QStringLiteral("cat.fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString huge = dir.file(QStringLiteral("huge.trn"));
  const QStringList commands[] = {{"list"}, {"check"}, {"languages"}, {"get", "Ok"}, {"repair", "-o", trn + "2"},
                                  {"export", "--lang", "DE"}, {"set", "Ok", "EN", "x"}, {"remove", "Ok"}};
  for (const QStringList &command : commands) {
    SCOPED_TRACE(command.join(u' ').toStdString());
    QStringList args = command;
    args.insert(1, fifo);
    const Result result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
  }
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps a 100 GB buffer instead of refusing it";
#endif
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(100) << 30));
  }
  for (const QStringList &command : {QStringList{"check"}, QStringList{"list"}, QStringList{"set", "Ok", "EN", "x"}}) {
    SCOPED_TRACE(command.join(u' ').toStdString());
    QStringList args = command;
    args.insert(1, huge);
    const Result result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("too large to be read"), std::string::npos) << result.err;
  }
}

} // namespace

namespace {

// A PO file without X-Source-Language whose msgids are the English texts:
// the language is found and said; untranslated messages are no failure; of
// many messages skipped alike three are named, the rest counted.
TEST_F(TrnToolCommands, PoFileWithoutSourceHeaderImportsByTheTextsFound) {
  QByteArray po = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  po += "\n# from the platform\nmsgctxt \"Ok\"\nmsgid \"Okay\"\nmsgstr \"Passt\"\n";
  po += "\nmsgctxt \"Lines\"\nmsgid \"\"\n\"one\\n\"\n\"two\\\\three\"\nmsgstr \"\"\n";
  for (int i = 0; i < 5; ++i)
    po += QByteArray("\nmsgctxt \"Gone") + QByteArray::number(i) + "\"\nmsgid \"x\"\nmsgstr \"y\"\n";
  const QString file = dir.file(QStringLiteral("platform.po"));
  WriteFileBytes(file, po);
  Result result = run({"import", trn, file, "--lang", "DE", "--skip", "unknown"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("platform.po: msgids read as the EN texts, which 2 of 2 msgids equal"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("1 translation changed, 0 unchanged, 1 untranslated left alone, 5 skipped"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.err.find("skipped \"Gone2\": no such ident"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("\"Gone3\""), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("... and 2 more messages of idents the catalogue does not hold"), std::string::npos)
      << result.err;
  EXPECT_EQ(run({"get", trn, "Ok", "DE"}).out, "Passt\n");

  // --source names the language where the header does not; the header wins over it.
  po.replace("msgstr \"Passt\"", "msgstr \"Gut so\"");
  WriteFileBytes(file, po);
  result = run({"import", trn, file, "--lang", "DE", "--source", "EN", "--skip", "unknown"});
  EXPECT_NE(result.out.find("msgids read as the EN texts, as --source says"), std::string::npos) << result.out;
  po.replace("charset=UTF-8\\n\"\n", "charset=UTF-8\\n\"\n\"X-Source-Language: EN\\n\"\n");
  WriteFileBytes(file, po);
  result = run({"import", trn, file, "--lang", "DE", "--source", "DE", "--skip", "unknown"});
  EXPECT_NE(result.out.find("as its header's X-Source-Language says"), std::string::npos) << result.out;
  // The translator's comment came with it and comes back.
  EXPECT_NE(run({"export", trn, "--lang", "DE", "--source", "EN"}).out.find("# from the platform\nmsgctxt \"Ok\""),
            std::string::npos);
}

// A translation set by hand is tied to its source text as an imported one
// is: when the English text changes, export marks it fuzzy.
TEST_F(TrnToolCommands, SetRecordsTheSourceSoThatAChangeMarksItFuzzy) {
  ASSERT_EQ(run({"set", trn, "Lines", "DE", "eins\nzwei", "--source", "EN"}).status, 0);
  ASSERT_EQ(run({"set", trn, "Ok", "DE", "Gut"}).status, 0); // the source language its records name
  EXPECT_EQ(run({"export", trn, "--lang", "DE", "--source", "EN"}).err, "");
  ASSERT_EQ(run({"set", trn, "Ok", "EN", "Fine"}).status, 0);
  const Result exported = run({"export", trn, "--lang", "DE", "--source", "EN"});
  EXPECT_NE(exported.out.find("#, fuzzy\n#| msgid \"Okay\"\nmsgctxt \"Ok\"\nmsgid \"Fine\"\nmsgstr \"Gut\"\n"),
            std::string::npos)
      << exported.out;
  EXPECT_NE(exported.err.find("1 translation marked fuzzy"), std::string::npos) << exported.err;
}

// A sources file that names another catalogue (one put back from a backup)
// is never read as current: check reports it, export leaves it out, edits
// wait for repair, which keeps the records that still hold.
TEST_F(TrnToolCommands, SourcesOutOfStepAreFoundAndRepaired) {
  const QString po = dir.file(QStringLiteral("de.po"));
  WriteFileBytes(po, "msgid \"\"\nmsgstr \"\"\n\"X-Source-Language: EN\\n\"\n\n# kept\nmsgctxt \"Ok\"\n"
                     "msgid \"Okay\"\nmsgstr \"Prima\"\n");
  ASSERT_EQ(run({"import", trn, po, "--lang", "DE"}).status, 0);
  const QByteArray backup = FileBytes(trn);
  ASSERT_EQ(run({"set", trn, "Lines", "DE", "Zeilen"}).status, 0);
  const QByteArray sources = FileBytes(trn + ".sources");
  // The catalogue goes back, its sources stay.
  WriteFileBytes(trn, backup);
  Result result = run({"check", trn});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("app.trn.sources is out of step with"), std::string::npos) << result.out;
  result = run({"export", trn, "--lang", "DE", "--source", "EN"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.err.find("its records are left out"), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find("# kept"), std::string::npos);
  result = run({"set", trn, "Ok", "DE", "x"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("'trntool repair"), std::string::npos) << result.err;
  EXPECT_EQ(FileBytes(trn), backup);
  EXPECT_EQ(FileBytes(trn + ".sources"), sources);

  result = run({"repair", trn});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("brought in step with"), std::string::npos) << result.out;
  EXPECT_EQ(run({"check", trn}).status, 0);
  // The record of "Lines" DE described a translation the catalogue no longer
  // holds and is gone; that of "Ok" holds and its comment comes back.
  EXPECT_FALSE(FileBytes(trn + ".sources").contains("Zeilen"));
  EXPECT_NE(run({"export", trn, "--lang", "DE", "--source", "EN"}).out.find("# kept\nmsgctxt \"Ok\""),
            std::string::npos);
}

// A save cut off between the side record and the catalogue: repair drops
// the side record when the catalogue was not saved, and completes it when
// it was.
TEST_F(TrnToolCommands, CutOffSaveOfTheSourcesIsSettled) {
  ASSERT_EQ(run({"set", trn, "Ok", "DE", "Gut", "--source", "EN"}).status, 0);
  const QString sources = trn + ".sources";
  const QString pending = sources + ".pending";
  const QByteArray before = FileBytes(sources);
  // The side record as step 1 leaves it: the new records, the old catalogue named.
  QByteArray side = before;
  const qsizetype stamp = side.indexOf("catalogue=") + 10;
  const QByteArray catalogue = side.mid(stamp, 64);
  side.replace(stamp, 64, QByteArray(64, '0'));
  side.replace(side.indexOf("previous=") + 9, 64, catalogue);
  side += "Ok\tFR\tEN\tOkay\tBien\tcomment\n";
  WriteFileBytes(pending, side);
  Result result = run({"check", trn});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("a save of"), std::string::npos) << result.out;
  EXPECT_EQ(run({"import", trn, "-", "--lang", "DE"}).status, 1); // refused before standard input is read
  result = run({"repair", trn});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("had not reached"), std::string::npos) << result.out;
  EXPECT_FALSE(QFile::exists(pending));
  EXPECT_EQ(FileBytes(sources), before);

  // Now the catalogue was saved after step 1: the side record is completed.
  WriteFileBytes(pending, side);
  ASSERT_EQ(run({"set", trn, "Ok", "FR", "Bien"}).status, 1); // refused while the side record is there
  {
    TTranslationFile edited; // another program of the library, which knows no sources
    edited.LoadFromFile(trn);
    edited.AddOrSet(QStringLiteral("Ok"), TLangString("FR"), QStringLiteral("Bien"));
    edited.Save();
  }
  result = run({"repair", trn});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("completed"), std::string::npos) << result.out;
  EXPECT_EQ(run({"check", trn}).status, 0);
  EXPECT_TRUE(FileBytes(sources).contains("Ok\tFR\tEN\tOkay\tBien\tcomment\n"));
}

} // namespace

namespace {

// A sources file that is a symbolic link, or has a second name, stays so
// through a save: the link is followed, every name shows the new records.
TEST_F(TrnToolCommands, LinkedSourcesFileKeepsItsLinks) {
  const QString sources = trn + QStringLiteral(".sources");
  const QString kept = dir.file(QStringLiteral("kept.sources"));
  ASSERT_TRUE(QFile::rename(sources, kept));
  ASSERT_TRUE(QFile::link(kept, sources));
  ASSERT_EQ(run({"set", trn, "Ok", "DE", "Gut", "--source", "EN"}).status, 0);
  EXPECT_TRUE(QFileInfo(sources).isSymLink());
  EXPECT_TRUE(FileBytes(kept).contains("Ok\tDE\tEN\tOkay\tGut\t"));
  EXPECT_EQ(run({"check", trn}).status, 0);

  QFile::remove(sources);
  ASSERT_TRUE(QFile::copy(kept, sources));
  const QString second = dir.file(QStringLiteral("second.sources"));
  std::filesystem::create_hard_link(sources.toStdString(), second.toStdString());
  ASSERT_EQ(run({"set", trn, "Ok", "DE", "Sehr gut"}).status, 0);
  EXPECT_TRUE(FileBytes(second).contains("Ok\tDE\tEN\tOkay\tSehr gut\t"));
  EXPECT_EQ(FileBytes(second), FileBytes(sources));
  EXPECT_FALSE(QFile::exists(sources + QStringLiteral(".pending")));
  EXPECT_EQ(run({"check", trn}).status, 0);
}

} // namespace
