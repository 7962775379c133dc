// The application-wide catalogue: the file beside the program, loaded at
// start, answering look-ups by ident and language.
#include "TranslationFiles.h"

#include "FileBytes.h"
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

#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class Catalogue : public ::testing::Test {
protected:
  Catalogue() : FPrevious(rtl::SetErrorBoxHook([this](const QString &aText) { boxes << aText; })) {}
  ~Catalogue() override {
    TTranslationFile::ClassDestroy();
    CurrentLanguage = TLangString();
    rtl::SetErrorBoxHook(FPrevious);
  }

  TempDir dir;
  QString program = dir.file(QStringLiteral("app.exe"));
  QString catalogue = dir.file(QStringLiteral("app.trn"));
  QStringList boxes;

private:
  rtl::ErrorBoxHook FPrevious;
};

TEST(CatalogueFileName, ReplacesTheExtensionOfTheFileName) {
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
  EXPECT_EQ(TTranslationFile::ClassFileName(), catalogue);
  QString result;
  EXPECT_FALSE(TTranslationFile::ClassGetString(QStringLiteral("Start"), TLangString("DE"), result));
  EXPECT_EQ(result, "Start");
  EXPECT_FALSE(QFileInfo::exists(catalogue));
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Catalogue, LookupsByIdentAndLanguage) {
  WriteFileBytes(catalogue, trn::Entry("Blank", {{"DE", " \t"}}) +
                           trn::Entry("Start", {{"DE", "Anfang"}, {"EN", "Begin"}}).chopped(1));
  TTranslationFile::ClassCreate(program);
  struct Case {
    QString ident;
    TLangString language;
    bool found;
    QString result;
  };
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
  CurrentLanguage = TLangString("EN");
  EXPECT_EQ(TTranslationFile::ClassGetString(QStringLiteral("Start")), "Begin");
  EXPECT_TRUE(boxes.isEmpty());

  TTranslationFile::ClassDestroy();
  QString result;
  EXPECT_FALSE(TTranslationFile::ClassGetString(QStringLiteral("Start"), TLangString("EN"), result));
  EXPECT_EQ(result, "Start");
  EXPECT_EQ(TTranslationFile::ClassFileName(), "");
  EXPECT_TRUE(TTranslationFile::ClassCreated());
}

TEST_F(Catalogue, RepeatedIdentShowsOneDialogAndKeepsTheFirst) {
  WriteFileBytes(catalogue, trn::Entry("Start", {{"EN", "first"}}) + trn::Entry("Start", {{"EN", "second"}}) +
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
  WriteFileBytes(catalogue, trn::Entry("zeta", {{"EN", "z"}}) + trn::Entry("Beta", {{"EN", "first"}}) +
                           trn::Entry("alpha", {{"EN", "a"}}) + trn::Entry("ZETA", {{"EN", "again"}}) +
                           trn::Entry("beta", {{"EN", "second"}}));
  TTranslationFile::ClassCreate(program);
  EXPECT_EQ(boxes, QStringList({QStringLiteral("TTranslationFile.ClassCreate-FileFormatDoubleEntrySkipped-%1(FileName)-ZETA(Ident)").arg(catalogue),
                                QStringLiteral("TTranslationFile.ClassCreate-FileFormatDoubleEntrySkipped-%1(FileName)-beta(Ident)").arg(catalogue)}));
  for (const auto &[ident, text] : {std::pair{"ALPHA", "a"}, {"beta", "first"}, {"Zeta", "z"}}) {
    QString result;
    EXPECT_TRUE(TTranslationFile::ClassGetString(QString::fromLatin1(ident), TLangString("EN"), result));
    EXPECT_EQ(result, QString::fromLatin1(text));
  }
}

TEST_F(Catalogue, RepeatedLanguageShowsOneDialogAndKeepsTheFirst) {
  WriteFileBytes(catalogue, trn::Entry("Start", {{"EN", "first"}, {"en", "second"}}).chopped(1));
  TTranslationFile::ClassCreate(program);
  EXPECT_EQ(boxes, QStringList({"TTranslationEntry.Read-FileFormatDoubledTranslationSkipped-Start(Ident)-EN(Language)"}));
  QString result;
  EXPECT_TRUE(TTranslationFile::ClassGetString(QStringLiteral("start"), TLangString("EN"), result));
  EXPECT_EQ(result, "first");
}

TEST_F(Catalogue, DamagedFileKeepsTheEntriesBeforeTheDamage) {
  const QByteArray good = trn::Entry("Start", {{"EN", "Begin"}});
  WriteFileBytes(catalogue, good + trn::U32(0x7FFFFFFFu) + QByteArray(40, 'x'));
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
  WriteFileBytes(catalogue, trn::WorkedExample());
  {
    TTranslationFile holder(catalogue); // holds it without sharing
    TTranslationFile::ClassCreate(program);
  }
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("TTranslationFile.ClassCreate-ExceptionOnFileOpen-%1(FileName)-EFOpenError("
                                                 "Exception)-Cannot open file \"%1\". The file is in use")
                                      .arg(catalogue)))
      << boxes[0].toStdString();
  QString result;
  EXPECT_FALSE(TTranslationFile::ClassGetString(QStringLiteral("Ok"), TLangString("EN"), result));

  // A folder of that name cannot be read either.
  boxes.clear();
  QFile::remove(catalogue);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("app.trn")));
  TTranslationFile::ClassCreate(program);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(qt_error_string(EISDIR))) << boxes[0].toStdString();
}

// Every kind of box in the order of the file, each shown while the entries
// read before it are already in the catalogue (a box may be translated by
// an entry just above it).
TEST_F(Catalogue, BoxesComeInFileOrderWithTheEntriesBeforeThemLoaded) {
  WriteFileBytes(catalogue, trn::Entry("zeta", {{"EN", "z"}, {"en", "again"}}) + trn::Entry("Alpha", {{"EN", "a"}}) +
                           trn::Entry("ZETA", {{"EN", "second"}}) + trn::Entry("beta", {{"DE", "b"}, {"de", "c"}}));
  QStringList found;
  rtl::SetErrorBoxHook([&](const QString &aText) {
    boxes << aText;
    QString result;
    found << (TTranslationFile::ClassGetString(QStringLiteral("alpha"), TLangString("EN"), result) ? result : QString());
  });
  TTranslationFile::ClassCreate(program);
  EXPECT_EQ(boxes, QStringList({"TTranslationEntry.Read-FileFormatDoubledTranslationSkipped-zeta(Ident)-EN(Language)",
                                QStringLiteral("TTranslationFile.ClassCreate-FileFormatDoubleEntrySkipped-%1(FileName)-ZETA(Ident)").arg(catalogue),
                                "TTranslationEntry.Read-FileFormatDoubledTranslationSkipped-beta(Ident)-DE(Language)"}));
  EXPECT_EQ(found.mid(1), QStringList({"a", "a"}));
}

// One ident a hundred times: ten boxes, then one that counts the rest.
TEST_F(Catalogue, ManyRepetitionsShowTenBoxesAndOneThatCountsTheRest) {
  QByteArray bytes = trn::Entry("Start", {{"EN", "first"}});
  for (int i = 0; i < 100; ++i)
    bytes += trn::Entry("Start", {{"EN", QString::number(i)}});
  WriteFileBytes(catalogue, bytes + trn::Entry("Stop", {{"EN", "stop"}}));
  TTranslationFile::ClassCreate(program);
  ASSERT_EQ(boxes.size(), 11);
  EXPECT_EQ(boxes.count(QStringLiteral("TTranslationFile.ClassCreate-FileFormatDoubleEntrySkipped-%1(FileName)-Start(Ident)")
                            .arg(catalogue)),
            10);
  EXPECT_EQ(boxes.last(),
            QStringLiteral("TTranslationFile.ClassCreate-FileFormatFurtherDoublesSkipped-%1(FileName)-90(Count)").arg(catalogue));
  QString result;
  EXPECT_TRUE(TTranslationFile::ClassGetString(QStringLiteral("Start"), TLangString("EN"), result));
  EXPECT_EQ(result, "first");
  EXPECT_TRUE(TTranslationFile::ClassGetString(QStringLiteral("Stop"), TLangString("EN"), result));
}

// A catalogue path that is no regular file is read as one that cannot be
// read: one box saying what it is, an empty catalogue, and no waiting (a
// FIFO without a writer would block an ordinary open for ever).
TEST_F(Catalogue, PathThatIsNoRegularFileGivesOneBoxWithoutWaiting) {
  struct Case {
    const char *name;
    std::function<bool(const QByteArray &)> make;
    QString says;
  };
  const Case cases[] = {
      {"fifo", [](const QByteArray &aPath) { return mkfifo(aPath.constData(), 0600) == 0; }, "It is a FIFO"},
      {"socket",
       [](const QByteArray &aPath) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, aPath.constData(), sizeof address.sun_path - 1);
         const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
         close(fd);
         return bound;
       },
       "It is a socket"},
      {"device", [](const QByteArray &aPath) { return symlink("/dev/null", aPath.constData()) == 0; },
       "It is a character device"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    QFile::remove(catalogue);
    ASSERT_TRUE(c.make(QFile::encodeName(catalogue)));
    TTranslationFile::ClassCreate(program);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(
        QStringLiteral("TTranslationFile.ClassCreate-ExceptionOnFileOpen-%1(FileName)-EFOpenError(Exception)").arg(catalogue)));
    EXPECT_TRUE(boxes[0].contains(c.says)) << boxes[0].toStdString();
    QString result;
    EXPECT_FALSE(TTranslationFile::ClassGetString(QStringLiteral("Ok"), TLangString("EN"), result));
    TTranslationFile::ClassDestroy();
  }
}

// Peak resident memory of the process so far, in bytes.
qint64 PeakMemory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return qint64(usage.ru_maxrss) * 1024;
}

// A sparse file of 2 GB, and one of 100 GB: damaged at its first record,
// they cost one box and no memory for what they do not hold.
TEST_F(Catalogue, HugeSparseFileCostsOneBoxAndLittleMemory) {
  for (const qint64 size : {qint64(2) << 30, qint64(100) << 30}) {
    boxes.clear();
    {
      QFile f(catalogue);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      if (!f.resize(size))
        GTEST_SKIP() << "the file system takes no sparse file of " << size << " bytes";
    }
    const qint64 before = PeakMemory();
    TTranslationFile::ClassCreate(program);
    EXPECT_LT(PeakMemory() - before, qint64(64) << 20);
    EXPECT_EQ(boxes, QStringList({QStringLiteral("TTranslationFile.ClassCreate-FileFormatDamagedRestSkipped-%1(FileName)-0(Offset)")
                                      .arg(catalogue)}));
    TTranslationFile::ClassDestroy();
  }
}

// Look-ups of idents in printable ASCII go by a hash of the ident with its
// letter case folded: that must find exactly what the collation finds.
TEST_F(Catalogue, HashedLookupsFindWhatTheCollationFinds) {
  const QStringList stored = {"Save-Failed", "a b", "x.y", "Stra\u00DFe", "\u00C4rger", "tab\there",
                              "az`{@[~", "del\u007F", "q"};
  QByteArray bytes;
  for (const QString &ident : stored)
    bytes += trn::Entry(ident, {{"EN", ident}});
  WriteFileBytes(catalogue, bytes);
  TTranslationFile::ClassCreate(program);
  const QStringList asked = {"save-failed", "SAVE-FAILED", "Save_Failed", "Save-Failed ", "A B", "ab", "X.Y", "xy",
                             "STRASSE", "strasse", "Strase", "\u00E4rger", "Arger", "TAB\tHERE", "tabhere",
                             "AZ`{@[~", "AZ@[@[~", "aZ`{@[~ ", "DEL\u007F", "Q", "q "};
  for (const QString &ident : asked) {
    QString expected = ident;
    for (const QString &key : stored) {
      if (rtl::TStringList::CompareKeys(key, ident) == 0)
        expected = key;
    }
    QString result;
    EXPECT_EQ(TTranslationFile::ClassGetString(ident, TLangString("EN"), result), expected != ident || stored.contains(ident))
        << ident.toStdString();
    EXPECT_EQ(result, expected) << ident.toStdString();
  }
}

// The standard start-up runs step a for the test program itself, which has
// no catalogue beside it: nothing is shown and no file is made.
TEST_F(Catalogue, StandardStartUpLoadsNothingAndCreatesNoFile) {
  const QString beside = TTranslationFile::CatalogueFileNameOf(EarlyExaminer::GetModulePath());
  ASSERT_FALSE(beside.isEmpty());
  ASSERT_FALSE(QFileInfo::exists(beside));
  {
    TLibraryStartup startup;
    EXPECT_EQ(TTranslationFile::ClassFileName(), beside);
  }
  EXPECT_EQ(TTranslationFile::ClassFileName(), "");
  EXPECT_FALSE(QFileInfo::exists(beside));
  EXPECT_TRUE(boxes.isEmpty());
}

} // namespace
