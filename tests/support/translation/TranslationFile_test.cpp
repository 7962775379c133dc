// TTranslationFile: editing, listing, loading and saving catalogues.
#include "TranslationFiles.h"

#include "FileBytes.h"
#include "TempDir.h"
#include "TranslationBytes.h"

#include "rtl/ErrorBox.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace {

// Exercises a catalogue of idents and their translations, in memory and on disk: adding, renaming,
// removing, looking up, listing, loading and saving. Tests that edit compare the idents with a
// sorted order that ignores letter case, and tests that save compare the file's bytes with records
// built by the trn helpers. The fixture gives a test its own directory and gathers error boxes in
// a list, so that a test can demand silence or one exact message. Two rules run through the cases:
// an open catalogue holds its file until it is destroyed, hence the inner blocks, and the changed
// flag decides whether Save writes.
QStringList idents(const TTranslationFile &aFile) {
  QStringList list;
  for (qint32 i = 0; i < aFile.Count(); ++i)
    list << aFile.Getident(i);
  return list;
}

QStringList lines(const rtl::TStringList &aList) {
  QStringList list;
  for (qsizetype i = 0; i < aList.Count(); ++i)
    list << aList.Strings(i);
  return list;
}

class TranslationFile : public ::testing::Test {
protected:
  // The hook appends to boxes through this. Members are built in declaration order, so boxes
  // exists before FPrevious is initialised and the hook goes live; declaring FPrevious first would
  // break that.
  TranslationFile() : FPrevious(rtl::SetErrorBoxHook([this](const QString &aText) { boxes << aText; })) {}
  // The destructor body runs before the members go, so the hook is taken out while boxes is still
  // alive.
  ~TranslationFile() override { rtl::SetErrorBoxHook(FPrevious); }

  TempDir dir;
  // Built from dir, which must therefore stay declared above it.
  QString path = dir.file(QStringLiteral("texts.trn"));
  QStringList boxes;

private:
  rtl::ErrorBoxHook FPrevious;
};

TEST_F(TranslationFile, AddOfAPresentIdentYieldsItsPositionAndSetsChanged) {
  TTranslationFile file;
  EXPECT_FALSE(file.Changed());
  EXPECT_EQ(file.Add(QStringLiteral("beta")), 0u);
  EXPECT_EQ(file.Add(QStringLiteral("Alpha")), 0u);
  // "Alpha" sorted in front and moved "beta" from 0 to 1. "BETA" matches it without regard to
  // letter case, so 1 comes back, nothing is inserted, and the first spelling stays.
  EXPECT_EQ(file.Add(QStringLiteral("BETA")), 1u);
  EXPECT_EQ(idents(file), QStringList({"Alpha", "beta"}));
  EXPECT_TRUE(file.Changed());
}

// AddOrSet on a catalogue holding "b" (DE "bee") and "d".
struct AddOrSetCase {
  const char *name;
  QString oldIdent, newIdent;
  quint32 result;
  QStringList identsAfter;
  QString bText; // GetTranslation of the entry now named in newIdent, DE
};

// In the rename row "b" stands at 0 and its new name "e" sorts after "d", so the entry ends at 1
// while the result is still 0. In the row after it "B" matches the present "b", so "d" keeps its
// name and the result is the position of "b". The added "c" has no translation and reads back as
// its own ident.
const AddOrSetCase addOrSetCases[] = {
    {"NeitherPresentAdds", "x", "c", 1, {"b", "c", "d"}, "c"},
    {"RenameYieldsThePositionBeforeMoving", "b", "e", 0, {"d", "e"}, "bee"},
    {"NewPresentChangesNothing", "d", "B", 0, {"b", "d"}, "bee"},
    {"OtherLetterCaseOfItselfChangesNothing", "b", "B", 0, {"b", "d"}, "bee"},
};

class TranslationAddOrSet : public ::testing::TestWithParam<AddOrSetCase> {};

TEST_P(TranslationAddOrSet, AddsOrRenames) {
  const AddOrSetCase &c = GetParam();
  TTranslationFile file;
  // Empty also when a test before this one in the process started the
  // application's catalogue, which seeds every new catalogue from then on.
  while (file.Count() > 0)
    file.RemoveIdent(file.Getident(0));
  // Three overloads are in play: ident, language and text sets a translation; old and new ident
  // renames or adds; all four together do both.
  file.AddOrSet(QStringLiteral("b"), TLangString("DE"), QStringLiteral("bee"));
  file.Add(QStringLiteral("d"));
  EXPECT_EQ(file.AddOrSet(c.oldIdent, c.newIdent), c.result);
  EXPECT_EQ(idents(file), c.identsAfter);
  EXPECT_EQ(file.GetTranslation(c.newIdent, TLangString("DE")), c.bText);
  EXPECT_TRUE(file.Changed());
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslationAddOrSet, ::testing::ValuesIn(addOrSetCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(TranslationFile, AddOrSetWithATranslation) {
  TTranslationFile file;
  file.AddOrSet(QStringLiteral("Hello"), TLangString("de"), QStringLiteral("Hallo"));
  EXPECT_EQ(file.GetTranslation(QStringLiteral("Hello"), TLangString("DE")), "Hallo");
  // The language keeps the letter case it was given in memory, although the lookup above found it
  // as "DE".
  EXPECT_EQ(file.GetLanguages(QStringLiteral("Hello")), "de"); // filed as given
  // Renaming with a translation: the entry keeps its others.
  file.AddOrSet(QStringLiteral("hello"), QStringLiteral("Greeting"), TLangString("EN"), QStringLiteral("Hi"));
  EXPECT_EQ(idents(file), QStringList({"Greeting"}));
  // Languages of a single ident are joined by line breaks, with none after the last; the list for
  // the whole catalogue below ends differently.
  EXPECT_EQ(file.GetLanguages(QStringLiteral("Greeting")), "de\r\nEN");
  // The new ident present: it is translated, the old one left alone.
  file.Add(QStringLiteral("Other"));
  file.AddOrSet(QStringLiteral("Other"), QStringLiteral("greeting"), TLangString("EN"), QStringLiteral("Hey"));
  EXPECT_EQ(file.GetTranslation(QStringLiteral("Greeting"), TLangString("en")), "Hey");
  EXPECT_EQ(file.GetTranslationsCount(QStringLiteral("Other")), 0);
}

TEST_F(TranslationFile, LookupsOfMissingIdentsAndLanguages) {
  TTranslationFile file;
  file.AddOrSet(QStringLiteral("Id"), TLangString("DE"), QStringLiteral("Text"));
  file.AddOrSet(QStringLiteral("Blank"), TLangString("DE"), QStringLiteral("  \t"));
  file.AddOrSet(QStringLiteral("One"), TLangString("D"), QStringLiteral("d"));
  // A present ident without the wanted language yields the ident itself, while an absent ident
  // yields an empty text, so a caller can tell the two apart.
  EXPECT_EQ(file.GetTranslation(QStringLiteral("Id"), TLangString("EN")), "Id");
  EXPECT_EQ(file.GetTranslation(QStringLiteral("Absent"), TLangString("DE")), "");
  // Positions follow the sorted order, not the order of adding: Blank is 0, Id is 1, One is 2.
  // Position 3 is thus the first one past the end.
  EXPECT_EQ(file.GetTranslation(1u, TLangString("DE")), "Text");
  EXPECT_EQ(file.GetTranslation(3u, TLangString("DE")), "");
  EXPECT_TRUE(file.HasTranslation(QStringLiteral("id"), TLangString("de")));
  // A text of nothing but white space counts as no translation, even though the entry has a DE
  // slot.
  EXPECT_FALSE(file.HasTranslation(QStringLiteral("Blank"), TLangString("DE")));
  EXPECT_FALSE(file.HasTranslation(QStringLiteral("Absent"), TLangString("DE")));
  // A one-character code in memory is filed as given, not as its stored form.
  EXPECT_TRUE(file.HasTranslation(QStringLiteral("One"), TLangString("d")));
  EXPECT_FALSE(file.HasTranslation(QStringLiteral("One"), TLangString("D ")));
  // Getident takes a signed index and answers an index below zero or past the end with an empty
  // text instead of raising.
  EXPECT_EQ(file.Getident(-1), "");
  EXPECT_EQ(file.Getident(3), "");
  EXPECT_EQ(file.GetTranslationsCount(QStringLiteral("Absent")), 0);
}

TEST_F(TranslationFile, LanguagesAndFillLists) {
  TTranslationFile file;
  file.AddOrSet(QStringLiteral("A"), TLangString("EN"), QStringLiteral("a"));
  file.AddOrSet(QStringLiteral("A"), TLangString("DE"), QStringLiteral("ä"));
  file.AddOrSet(QStringLiteral("B"), TLangString("en"), QStringLiteral("b"));
  file.AddOrSet(QStringLiteral("B"), TLangString("FR"), QStringLiteral("b"));
  EXPECT_EQ(file.GetLanguages(QStringLiteral("A")), "DE\r\nEN");
  EXPECT_EQ(file.GetLanguages(QStringLiteral("Absent")), "");
  // The languages of both entries are merged without regard to letter case, so "EN" of A and "en"
  // of B give one line. Here the last line has its line break too.
  EXPECT_EQ(file.GetLanguages(), "DE\r\nEN\r\nFR\r\n");
  EXPECT_EQ(TTranslationFile().GetLanguages(), "");

  rtl::TStringList list;
  list.Add(QStringLiteral("old line"));
  // The list is emptied first: "old line" is gone afterwards, and an absent ident further down
  // leaves the list with no lines at all.
  file.FillTranslations(QStringLiteral("a"), &list);
  EXPECT_EQ(lines(list), QStringList({"DE=ä", "EN=a"}));
  file.FillTranslations(QStringLiteral("Absent"), &list);
  EXPECT_EQ(list.Count(), 0);

  file.FillIdents(&list);
  EXPECT_EQ(lines(list), QStringList({"A", "B"}));
  // The objects beside the lines are the catalogue's entries themselves, so they must not be used
  // once the catalogue has dropped them.
  EXPECT_EQ(static_cast<TTranslationEntry *>(list.Objects(1))->Ident(), "B");

  try {
    file.FillIdents(nullptr);
    // Reached when nothing was thrown. FAIL records the failure and returns from the test, so the
    // handler below does not see it.
    FAIL();
  } catch (const rtl::Exception &e) {
    EXPECT_EQ(e.message(), "TTranslationFile.FillIdents-CannotFillUnassigned");
  }
  try {
    file.FillTranslations(QStringLiteral("A"), nullptr);
    FAIL();
  } catch (const rtl::Exception &e) {
    EXPECT_EQ(e.message(), "TTranslationFile.FillTranslations-CannotFillUnassigned");
  }
  // A list that frees its objects would free the catalogue's entries.
  rtl::TStringList owning(rtl::TDuplicates::dupIgnore, true);
  EXPECT_THROW(file.FillIdents(&owning), rtl::Exception);
  // The refusal comes before the first line is added, so the list holds no pointer that it would
  // later free.
  EXPECT_EQ(owning.Count(), 0);
}

TEST_F(TranslationFile, SetIdent) {
  TTranslationFile file;
  file.Add(QStringLiteral("a"));
  file.Add(QStringLiteral("b"));
  file.Add(QStringLiteral("c"));
  try {
    file.SetIdent(0, QStringLiteral("B"));
    FAIL();
  } catch (const rtl::Exception &e) {
    // Messages have the form class, method and reason, followed by arguments written as a value
    // with its name in brackets.
    EXPECT_EQ(e.message(), "TTranslationFile.SetIdent-NoDuplicatesAllowed-B(Ident)");
  }
  // The clash check leaves out the entry being renamed. The spelling does not change either: the
  // list still shows "b".
  file.SetIdent(1, QStringLiteral("B")); // itself in other letter case
  EXPECT_EQ(idents(file), QStringList({"a", "b", "c"}));
  // "d" sorts last, so the entry moves from 0 to 2 and the others move up; an index taken before a
  // rename may name another entry after it.
  file.SetIdent(0, QStringLiteral("d"));
  EXPECT_EQ(idents(file), QStringList({"b", "c", "d"}));
  // Unlike Getident, a rename at an index past the end raises.
  EXPECT_THROW(file.SetIdent(5, QStringLiteral("e")), rtl::EListError);
}

TEST_F(TranslationFile, SaveWithoutChangesWritesNothing) {
  // The extra byte is the marker of this test: Save writes the last slot one byte short, so a file
  // that still has 28 bytes was not rewritten, and one of 27 was.
  WriteFileBytes(path, trn::WorkedExample() + '\0'); // the complete form
  TTranslationFile file(path);
  EXPECT_EQ(file.Count(), 1);
  file.Save();
  EXPECT_EQ(FileBytesOrMissing(path), trn::WorkedExample() + '\0');
  // Adding an ident that is already there alters no entry but still marks the catalogue changed,
  // which makes the next Save write.
  file.Add(QStringLiteral("Ok"));
  file.Save();
  EXPECT_EQ(FileBytesOrMissing(path), trn::WorkedExample());
  EXPECT_FALSE(file.Changed());
}

TEST_F(TranslationFile, SaveWithoutAFileRaises) {
  TTranslationFile file;
  file.Add(QStringLiteral("x"));
  try {
    file.Save();
    FAIL();
  } catch (const rtl::Exception &e) {
    EXPECT_EQ(e.message(), "TTranslationFile.Save-UnableToSaveWithoutFileAssigned");
  }
  // The flag survives the failed Save, so the edit still counts as unsaved.
  EXPECT_TRUE(file.Changed());
}

TEST_F(TranslationFile, SavedCatalogueReadsBackSortedAndOneByteShort) {
  {
    TTranslationFile file(path);
    file.AddOrSet(QStringLiteral("zeta"), TLangString("EN"), QStringLiteral("last"));
    file.AddOrSet(QStringLiteral("Alpha"), TLangString("EN"), QStringLiteral("first"));
    file.AddOrSet(QStringLiteral("Alpha"), TLangString("de"), QStringLiteral("erstes"));
    file.Add(QStringLiteral("middle"));
    file.Save();
  }
  // The entries go out sorted and "de" is stored as "DE". The missing byte belongs to the last
  // slot of the last entry; the total is 56 + 20 + 31 = 107 bytes.
  EXPECT_EQ(FileBytesOrMissing(path), trn::Entry("Alpha", {{"DE", "erstes"}, {"EN", "first"}}) + trn::Entry("middle") +
                                trn::Entry("zeta", {{"EN", "last"}}).chopped(1));
  TTranslationFile again(path);
  EXPECT_EQ(idents(again), QStringList({"Alpha", "middle", "zeta"}));
  EXPECT_EQ(again.GetLanguages(QStringLiteral("Alpha")), "DE\r\nEN"); // keys read are the stored codes
  EXPECT_FALSE(again.Changed());
  // The missing last byte is part of the format and must not be reported as damage.
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TranslationFile, LoadFromFileOfAMissingFileCreatesAnEmptyOne) {
  TTranslationFile file(path);
  EXPECT_EQ(file.Count(), 0);
  EXPECT_EQ(FileBytesOrMissing(path), QByteArray());
  file.LoadFromFile(QString()); // detaches
  EXPECT_EQ(file.Count(), 0);
  file.Add(QStringLiteral("x"));
  EXPECT_THROW(file.Save(), rtl::Exception);
}

TEST_F(TranslationFile, AFileHeldByAnotherCatalogueCannotBeLoaded) {
  // Opening the path creates the file and keeps it held for as long as this object lives.
  TTranslationFile holder(path);
  TTranslationFile other;
  other.Add(QStringLiteral("kept?"));
  try {
    other.LoadFromFile(path);
    FAIL() << "loaded a file that another catalogue holds";
  } catch (const rtl::Exception &e) {
    // A single arg call fills both %1 places with the path.
    const QString expected = QStringLiteral("TTranslationFile.LoadFromFile-ExceptionOnFileOpen-%1(FileName)-EFOpenError("
                                            "Exception)-Cannot open file \"%1\". ")
                                 .arg(path);
    // Just the start and the end are compared, because the text between them comes from the system
    // and may vary.
    EXPECT_TRUE(e.message().startsWith(expected)) << e.message().toStdString();
    EXPECT_TRUE(e.message().endsWith(QLatin1String("(Message)")));
  }
  // The old entries are given up even though the load failed: "kept?" is gone.
  EXPECT_EQ(other.Count(), 0);
  EXPECT_THROW(other.Save(), rtl::Exception); // no file attached
}

TEST_F(TranslationFile, RepeatedIdentInAFileKeepsTheFirstSilently) {
  // Idents differing in letter case are the same ident, so the second record is dropped and its
  // text is not merged into the first.
  WriteFileBytes(path, trn::Entry("Start", {{"EN", "first"}}) + trn::Entry("START", {{"EN", "second"}}) +
                      trn::Entry("Stop", {{"EN", "stop"}}).chopped(1));
  TTranslationFile file(path);
  EXPECT_EQ(idents(file), QStringList({"Start", "Stop"}));
  EXPECT_EQ(file.GetTranslation(QStringLiteral("start"), TLangString("EN")), "first");
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TranslationFile, DamageKeepsTheEntriesBeforeItAndIsReportedOnce) {
  const QByteArray good = trn::Entry("Good", {{"EN", "good"}});
  // The second record claims a size of 0xFFFFFFFF, far past the end. The offset reported is where
  // that record starts, 32: two lengths of 4, 8 for "Good" and a slot of 16.
  WriteFileBytes(path, good + trn::U32(4) + trn::Utf16("Ba") + trn::U32(0xFFFFFFFFu) + trn::Slot("EN", "x"));
  TTranslationFile file(path);
  EXPECT_EQ(idents(file), QStringList({"Good"}));
  EXPECT_EQ(boxes, QStringList({QStringLiteral("TTranslationFile.LoadFromFile-FileFormatDamagedRestSkipped-%1(FileName)-%2(Offset)")
                                    .arg(path)
                                    .arg(good.size())}));
}

// Edits mark the catalogue changed so that Save writes them; an edit that
// Save skipped would be lost when the program ends.
TEST_F(TranslationFile, EveryEditIsSaved) {
  WriteFileBytes(path, trn::Entry("A", {{"DE", "a"}, {"EN", "a"}}) + trn::Entry("B", {{"EN", "b"}}) +
                      trn::Entry("C", {{"EN", "c"}}).chopped(1));
  {
    TTranslationFile file(path);
    // Three edits that find nothing to act on: an ident, a language and a position that the
    // catalogue does not have.
    file.RemoveIdent(QStringLiteral("absent"));
    file.RemoveLanguage(TLangString("FR"));
    file.SetTranslation(9u, TLangString("DE"), QStringLiteral("none"));
    EXPECT_FALSE(file.Changed()); // nothing changed yet
    file.RemoveIdent(QStringLiteral("b"));
    EXPECT_TRUE(file.Changed());
    file.Save();
    // Save cleared the flag, so this edit has to set it again by itself; the same holds after the
    // next Save.
    file.RemoveLanguage(TLangString("de"));
    EXPECT_TRUE(file.Changed());
    file.Save();
    // With B removed, position 1 is C, which becomes Z.
    file.SetIdent(1, QStringLiteral("Z"));
    file.SetTranslation(0u, TLangString("EN"), QStringLiteral("new"));
    EXPECT_TRUE(file.Changed());
    file.Save();
    file.RemoveIdent(7u); // an index past the end: marks changed all the same
    EXPECT_TRUE(file.Changed());
  }
  // The last RemoveIdent was not followed by a Save, and the file matches the third Save.
  EXPECT_EQ(FileBytesOrMissing(path), trn::Entry("A", {{"EN", "new"}}) + trn::Entry("Z", {{"EN", "c"}}).chopped(1));
}

TEST_F(TranslationFile, SaveToFileOfAnotherName) {
  TTranslationFile file(path);
  file.AddOrSet(QStringLiteral("Ok"), TLangString("EN"), QStringLiteral("Okay"));
  const QString other = dir.file(QStringLiteral("TEXTS.trn")); // other letter case: another file
  file.SaveToFile(other);
  EXPECT_EQ(FileBytesOrMissing(other), trn::WorkedExample());
  EXPECT_EQ(FileBytesOrMissing(path), QByteArray());
  // Writing a copy does not count as saving: the attached file is still empty, so the edit stays
  // marked.
  EXPECT_TRUE(file.Changed());
  // The other file is closed again: another catalogue may load it.
  TTranslationFile reader(other);
  EXPECT_EQ(reader.Count(), 1);

  // The attached file under another spelling is held without sharing.
  try {
    // The name differs as text from the attached one, so it is opened like a foreign file and
    // meets the lock of this very catalogue.
    file.SaveToFile(dir.path() + QStringLiteral("/./texts.trn"));
    FAIL();
  } catch (const rtl::Exception &e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("TTranslationFile.SaveToFile-ExceptionOnFileOpen-") +
                                       dir.path() + QStringLiteral("/./texts.trn(FileName)-EFOpenError(Exception)-")))
        << e.message().toStdString();
  }
  // The attached file's exact name: Save.
  file.SaveToFile(path);
  EXPECT_EQ(FileBytesOrMissing(path), trn::WorkedExample());
  EXPECT_FALSE(file.Changed());
}

// A file-size limit makes writes fail part-way, as a full disk does.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t aBytes) {
    // By default SIGXFSZ ends the process when a write passes the limit. Once it is ignored the
    // write fails with an error instead, so this must come before the limit is set.
    FPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &FPrevious);
    rlimit limit = FPrevious;
    // The soft limit alone is lowered. A lowered hard limit could not be raised again without
    // privileges, and the destructor has to put the old value back.
    limit.rlim_cur = aBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit holds for the whole process, so it is lifted as soon as the scope ends, and before
  // the signal gets its old handling back.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FPrevious);
    std::signal(SIGXFSZ, FPreviousHandler);
  }

private:
  rlimit FPrevious{};
  void (*FPreviousHandler)(int);
};

TEST_F(TranslationFile, FailedWritesRaiseAndKeepChanged) {
  TTranslationFile file(path);
  file.AddOrSet(QStringLiteral("ident 00"), TLangString("EN"), QStringLiteral("some text"));
  // One entry takes 49 bytes, so this first file is written before any limit applies and is the
  // content that must survive.
  file.Save();
  const QByteArray saved = FileBytesOrMissing(path);
  WriteFileBytes(dir.file(QStringLiteral("copy.trn")), "earlier copy");
  for (int i = 1; i < 50; ++i)
    file.AddOrSet(QStringLiteral("ident %1").arg(i, 2, 10, QChar(u'0')), TLangString("EN"), QStringLiteral("some text"));
  {
    // Fifty entries need 2499 bytes, so the limit of 200 stops the write part-way.
    FileSizeLimit limit(200);
    EXPECT_THROW(file.Save(), rtl::EWriteError);
    EXPECT_TRUE(file.Changed());
    EXPECT_THROW(file.SaveToFile(dir.file(QStringLiteral("copy.trn"))), rtl::EWriteError);
  }
  // The files keep their earlier content, and nothing else is left beside them.
  EXPECT_EQ(FileBytesOrMissing(path), saved);
  EXPECT_EQ(FileBytesOrMissing(dir.file(QStringLiteral("copy.trn"))), "earlier copy");
  // Hidden files are listed too, so a leftover with a leading dot would be counted beside
  // texts.trn and copy.trn.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
  file.Save();
  EXPECT_FALSE(file.Changed());
  // An entry has 8 bytes of lengths, 16 for an ident of eight characters and a slot of 26: 2 for
  // the code, 4 for the length, 18 for the text, 2 of filler. The idents are padded to two digits
  // to keep this equal for all fifty.
  EXPECT_EQ(FileBytesOrMissing(path).size(), 50 * (8 + 16 + 26) - 1);
}

TEST_F(TranslationFile, NewCatalogueIsSeededOnlyAfterTheCatalogueStarted) {
  // Holds as long as nothing earlier in the process has started the application's catalogue, since
  // seeding goes on from that moment.
  EXPECT_EQ(TTranslationFile().Count(), 0);
  TTranslationFile::ClassCreate(dir.file(QStringLiteral("no-such-program")));
  TTranslationFile seeded;
  // The ten messages of the catalogue classes and the two that count the
  // repetitions not shown one by one at start.
  EXPECT_EQ(seeded.Count(), 12);
  // Seeded entries do not count as edits, so a catalogue nobody touched has nothing to save.
  EXPECT_FALSE(seeded.Changed());
  for (qint32 i = 0; i < seeded.Count(); ++i) {
    const QString ident = seeded.Getident(i);
    EXPECT_EQ(seeded.GetLanguages(ident), "DE\r\nEN") << ident.toStdString();
  }
  EXPECT_EQ(seeded.GetTranslation(QStringLiteral("TTranslationFile.Save-UnableToSaveWithoutFileAssigned"), TLangString("EN")),
            "TTranslationFile.Save: Obviously saving a file does not work if no file is assigned. You should consider "
            "using the method \"SaveToFile\" instead.");
  EXPECT_EQ(seeded.GetTranslation(
                QStringLiteral("TTranslationFile.LoadFromFile-ExceptionOnFileOpen-%s(FileName)-%s(Exception)-%s(Message)"),
                TLangString("DE")),
            "TTranslationFile.LoadFromFile: Es ist ein Ausnahmefehler beim Öffnen der Datei aufgetreten.\r\nDateiname: "
            "%s\r\nAusnahme: %s\r\n%s");
  // Loading a file replaces the seeded entries.
  TTranslationFile loaded(path);
  EXPECT_EQ(loaded.Count(), 0);
  TTranslationFile::ClassDestroy();
}

} // namespace
