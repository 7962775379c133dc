// The application-wide catalogue: the file beside the program, loaded at
// start, answering look-ups by ident and language.
#include "TranslationFiles.h"

#include "TempDir.h"
#include "TranslationBytes.h"

#include "EarlyExaminer.h"
#include "LibraryStartup.h"
#include "rtl/ErrorBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE needs a function returning void and leaves only this helper, so a test goes on after
// a failed open. The QFile destructor flushes and closes, so the bytes are on disk and the file is
// free when the caller loads it.
void writeFile(const QString &aPath, const QByteArray &aBytes) {
  QFile f(aPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(aBytes);
}

class Catalogue : public ::testing::Test {
protected:
  // From here on, the text of an error box is added to boxes instead of needing a user. FPrevious
  // is declared after boxes, so the list already exists when the hook that writes to it is
  // installed.
  Catalogue() : FPrevious(rtl::SetErrorBoxHook([this](const QString &aText) { boxes << aText; })) {}
  ~Catalogue() override {
    // The catalogue, the current language and the hook outlive a test object, so each is reset
    // here. A hook left in place would write to a destroyed fixture.
    TTranslationFile::ClassDestroy();
    CurrentLanguage = TLangString();
    rtl::SetErrorBoxHook(FPrevious);
  }

  // Must stay the first member: the initialisers of program and catalogue call dir.file(). The
  // program file itself is not created; only its path is passed on.
  TempDir dir;
  QString program = dir.file(QStringLiteral("app.exe"));
  QString catalogue = dir.file(QStringLiteral("app.trn"));
  QStringList boxes;

private:
  rtl::ErrorBoxHook FPrevious;
};

TEST(CatalogueFileName, ReplacesTheExtensionOfTheFileName) {
  // Only a dot after the last slash starts an extension. So "/opt/my.tools/app" has none and gets
  // ".trn" appended, while "app.tar.gz" loses just ".gz". An empty path stays empty and does not
  // become ".trn".
  const std::pair<QString, QString> cases[] = {
      {"/opt/tools/app.exe", "/opt/tools/app.trn"},
      {"/opt/tools/app", "/opt/tools/app.trn"},
      {"/opt/my.tools/app", "/opt/my.tools/app.trn"},
      {"/opt/app.tar.gz", "/opt/app.tar.trn"},
      {"", ""},
  };
  for (const auto &[module, expected] : cases)
    EXPECT_EQ(TTranslationFile::CatalogueFileNameOf(module), expected) << module.toStdString();
}

TEST_F(Catalogue, WithoutAFileEveryLookupYieldsTheIdent) {
  TTranslationFile::ClassCreate(program);
  EXPECT_TRUE(TTranslationFile::ClassCreated());
  // The file name is set even though no such file exists, so it does not show that anything was
  // loaded.
  EXPECT_EQ(TTranslationFile::ClassFileName(), catalogue);
  QString result;
  // A failed look-up returns false but still fills result with the ident, so callers can display
  // it without checking the return value.
  EXPECT_FALSE(TTranslationFile::ClassGetString(QStringLiteral("Start"), TLangString("DE"), result));
  EXPECT_EQ(result, "Start");
  EXPECT_FALSE(QFileInfo::exists(catalogue));
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Catalogue, LookupsByIdentAndLanguage) {
  // The last byte of the final entry is cut off by chopped(1), and "Start" must still load in full
  // and without an error box.
  writeFile(catalogue, trn::Entry("Blank", {{"DE", " \t"}}) +
                           trn::Entry("Start", {{"DE", "Anfang"}, {"EN", "Begin"}}).chopped(1));
  TTranslationFile::ClassCreate(program);
  struct Case {
    QString ident;
    TLangString language;
    bool found;
    QString result;
  };
  // Ident and language match in any letter case. A translation made only of white space counts as
  // missing, as "Blank" shows, and so does a look-up with an empty language.
  const Case cases[] = {
      {"Start", "DE", true, "Anfang"},
      {"Start", "de", true, "Anfang"},
      {"START", "en", true, "Begin"},
      {"Start", "FR", false, "Start"},
      {"Start", TLangString(), false, "Start"},
      {"Blank", "DE", false, "Blank"},
      {"Absent", "DE", false, "Absent"},
  };
  for (const Case &c : cases) {
    QString result;
    EXPECT_EQ(TTranslationFile::ClassGetString(c.ident, c.language, result), c.found) << c.ident.toStdString();
    EXPECT_EQ(result, c.result);
  }
  // The current language: empty at start, so the ident comes back.
  EXPECT_EQ(TTranslationFile::ClassGetString(QStringLiteral("Start")), "Start");
  // Set after the catalogue was loaded: the overload without a language reads CurrentLanguage at
  // the time of the look-up, so changing it needs no reload.
  CurrentLanguage = TLangString("EN");
  EXPECT_EQ(TTranslationFile::ClassGetString(QStringLiteral("Start")), "Begin");
  EXPECT_TRUE(boxes.isEmpty());

  // Afterwards look-ups fall back to the ident as they do without a file, and the file name is
  // empty. ClassCreated() stays true, so it does not tell whether entries are loaded.
  TTranslationFile::ClassDestroy();
  QString result;
  EXPECT_FALSE(TTranslationFile::ClassGetString(QStringLiteral("Start"), TLangString("EN"), result));
  EXPECT_EQ(result, "Start");
  EXPECT_EQ(TTranslationFile::ClassFileName(), "");
  EXPECT_TRUE(TTranslationFile::ClassCreated());
}

TEST_F(Catalogue, RepeatedIdentShowsOneDialogAndKeepsTheFirst) {
  // "Stop" follows the repeated entry to show that only the repeat is skipped and reading goes on
  // behind it.
  writeFile(catalogue, trn::Entry("Start", {{"EN", "first"}}) + trn::Entry("Start", {{"EN", "second"}}) +
                           trn::Entry("Stop", {{"EN", "stop"}}).chopped(1));
  TTranslationFile::ClassCreate(program);
  EXPECT_EQ(boxes, QStringList({QStringLiteral("TTranslationFile.ClassCreate-FileFormatDoubleEntrySkipped-%1(FileName)-Start(Ident)")
                                    .arg(catalogue)}));
  QString result;
  EXPECT_TRUE(TTranslationFile::ClassGetString(QStringLiteral("Start"), TLangString("EN"), result));
  EXPECT_EQ(result, "first");
  EXPECT_TRUE(TTranslationFile::ClassGetString(QStringLiteral("Stop"), TLangString("EN"), result));
}

// A file written in another order (by another tool, or under another
// collation) loads the same; repeated idents are shown in file order.
TEST_F(Catalogue, FileOutOfOrder) {
  writeFile(catalogue, trn::Entry("zeta", {{"EN", "z"}}) + trn::Entry("Beta", {{"EN", "first"}}) +
                           trn::Entry("alpha", {{"EN", "a"}}) + trn::Entry("ZETA", {{"EN", "again"}}) +
                           trn::Entry("beta", {{"EN", "second"}}));
  TTranslationFile::ClassCreate(program);
  // The idents appear as the repeats spell them, "ZETA" and "beta", not as the kept entries "zeta"
  // and "Beta" do.
  EXPECT_EQ(boxes, QStringList({QStringLiteral("TTranslationFile.ClassCreate-FileFormatDoubleEntrySkipped-%1(FileName)-ZETA(Ident)").arg(catalogue),
                                QStringLiteral("TTranslationFile.ClassCreate-FileFormatDoubleEntrySkipped-%1(FileName)-beta(Ident)").arg(catalogue)}));
  // Look-ups must work although the file is unsorted. "beta" gives "first" and "Zeta" gives "z",
  // the texts of the earlier entries, not "second" and "again".
  for (const auto &[ident, text] : {std::pair{"ALPHA", "a"}, {"beta", "first"}, {"Zeta", "z"}}) {
    QString result;
    EXPECT_TRUE(TTranslationFile::ClassGetString(QString::fromLatin1(ident), TLangString("EN"), result));
    EXPECT_EQ(result, QString::fromLatin1(text));
  }
}

TEST_F(Catalogue, RepeatedLanguageShowsOneDialogAndKeepsTheFirst) {
  writeFile(catalogue, trn::Entry("Start", {{"EN", "first"}, {"en", "second"}}).chopped(1));
  TTranslationFile::ClassCreate(program);
  // The languages "EN" and "en" count as the same one. This message comes from reading a single
  // entry and therefore names the ident and language, but not the file.
  EXPECT_EQ(boxes, QStringList({"TTranslationEntry.Read-FileFormatDoubledTranslationSkipped-Start(Ident)-EN(Language)"}));
  QString result;
  EXPECT_TRUE(TTranslationFile::ClassGetString(QStringLiteral("start"), TLangString("EN"), result));
  EXPECT_EQ(result, "first");
}

TEST_F(Catalogue, DamagedFileKeepsTheEntriesBeforeTheDamage) {
  // Kept whole, without chopped(1), so that its size is exactly the offset at which the damaged
  // part begins. The message must report that offset.
  const QByteArray good = trn::Entry("Start", {{"EN", "Begin"}});
  writeFile(catalogue, good + trn::U32(0x7FFFFFFFu) + QByteArray(40, 'x'));
  TTranslationFile::ClassCreate(program);
  EXPECT_EQ(boxes, QStringList({QStringLiteral("TTranslationFile.ClassCreate-FileFormatDamagedRestSkipped-%1(FileName)-%2(Offset)")
                                    .arg(catalogue)
                                    .arg(good.size())}));
  QString result;
  EXPECT_TRUE(TTranslationFile::ClassGetString(QStringLiteral("Start"), TLangString("EN"), result));
}

// A file that exists but cannot be opened: the start goes on with an empty
// catalogue, and an error box says why.
TEST_F(Catalogue, UnreadableFileLeavesTheCatalogueEmptyAndSaysWhy) {
  writeFile(catalogue, trn::WorkedExample());
  {
    // The holder has to live across ClassCreate() for the open to fail. The inner block then ends
    // it, so that the file can be removed further down.
    TTranslationFile holder(catalogue); // holds it without sharing
    TTranslationFile::ClassCreate(program);
  }
  // An assertion, not an expectation, because boxes[0] is read next and must exist.
  ASSERT_EQ(boxes.size(), 1);
  // One arg() call fills both places marked %1. Only the start is compared, since further text may
  // follow it.
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("TTranslationFile.ClassCreate-ExceptionOnFileOpen-%1(FileName)-EFOpenError("
                                                 "Exception)-Cannot open file \"%1\". The file is in use")
                                      .arg(catalogue)))
      << boxes[0].toStdString();
  QString result;
  EXPECT_FALSE(TTranslationFile::ClassGetString(QStringLiteral("Ok"), TLangString("EN"), result));

  // A folder of that name cannot be read either.
  boxes.clear();
  // The file has to go first, as a folder cannot be made under a name already taken. ClassCreate()
  // is then called a second time without ClassDestroy() in between.
  QFile::remove(catalogue);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("app.trn")));
  TTranslationFile::ClassCreate(program);
  ASSERT_EQ(boxes.size(), 1);
  // The expected text is fetched from the system at run time, so the check does not depend on its
  // wording.
  EXPECT_TRUE(boxes[0].contains(qt_error_string(EISDIR))) << boxes[0].toStdString();
}

// The standard start-up runs step a for the test program itself, which has
// no catalogue beside it: nothing is shown and no file is made.
TEST_F(Catalogue, StandardStartUpLoadsNothingAndCreatesNoFile) {
  const QString beside = TTranslationFile::CatalogueFileNameOf(EarlyExaminer::GetModulePath());
  ASSERT_FALSE(beside.isEmpty());
  // A catalogue left beside the test program would be loaded by the start-up and make the checks
  // below meaningless, so the test stops here.
  ASSERT_FALSE(QFileInfo::exists(beside));
  {
    // The block limits the object's life: its constructor sets the catalogue's file name, and
    // after its destructor the name is empty again.
    TLibraryStartup startup;
    EXPECT_EQ(TTranslationFile::ClassFileName(), beside);
  }
  EXPECT_EQ(TTranslationFile::ClassFileName(), "");
  EXPECT_FALSE(QFileInfo::exists(beside));
  EXPECT_TRUE(boxes.isEmpty());
}

} // namespace
