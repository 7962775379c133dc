// Saving a catalogue as a hostile world meets it: the saving process killed
// at random moments, other processes trying to open the file meanwhile, and
// records kept from a loaded file written back byte for byte.
#include "TranslationFiles.h"

#include "FileBytes.h"
#include "TempDir.h"
#include "TranslationBytes.h"

#include "rtl/ErrorBox.h"
#include "rtl/FileStream.h"
#include "rtl/SafeFileWriter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The text that a saving child alternates for one ident: the file on disk
// is either version of the catalogue, never anything between.
QString version(int aWhich) { return aWhich == 0 ? QStringLiteral("first version") : QStringLiteral("other version"); }

// A catalogue of some tens of MB, saved at aPath with version(0).
void makeLargeCatalogue(const QString &aPath) {
  TTranslationFile file(aPath);
  for (int i = 0; i < 60000; ++i) {
    const quint32 index = file.AddOrSet(QStringLiteral("TUnit%1.Operation-Reason-%s(Argument)").arg(i, 6, 10, QChar(u'0')),
                                        TLangString("DE"), QStringLiteral("Ein deutscher Text für den Eintrag %1, recht lang, damit die Datei wächst.").arg(i));
    file.SetTranslation(index, TLangString("EN"),
                        QStringLiteral("An English text for entry %1, rather long so that the file grows larger.").arg(i));
  }
  file.AddOrSet(QStringLiteral("Changing"), TLangString("EN"), version(0));
  file.Save();
}

TEST(TranslationSave, KilledWhileSavingLeavesTheOldFileOrTheNewOneWhole) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("large.trn"));
  makeLargeCatalogue(path);
  const QByteArray first = FileBytes(path);
  ASSERT_GT(first.size(), 20 << 20);
  QByteArray other;
  {
    TTranslationFile file(path);
    file.AddOrSet(QStringLiteral("Changing"), TLangString("EN"), version(1));
    file.SaveToFile(dir.file(QStringLiteral("other.trn")));
    other = FileBytes(dir.file(QStringLiteral("other.trn")));
    QFile::remove(dir.file(QStringLiteral("other.trn")));
  }
  ASSERT_EQ(other.size(), first.size());

  std::mt19937 random(20261216);
  int sawOther = 0;
  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        TTranslationFile file(path);
        for (int i = 1;; ++i) {
          file.AddOrSet(QStringLiteral("Changing"), TLangString("EN"), version(i % 2));
          file.Save();
        }
      } catch (...) {
      }
      _exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 600));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself in round " << round;
    const QByteArray now = FileBytes(path);
    ASSERT_TRUE(now == first || now == other) << "round " << round << ": " << now.size() << " bytes, neither version";
    sawOther += now == other;
  }
  // The catalogue still loads whole, and a save cleans what killed saves left.
  {
    TTranslationFile file(path);
    EXPECT_EQ(file.Count(), 60001);
    file.Add(QStringLiteral("Changing"));
    file.Save();
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"large.trn"}));
  RecordProperty("rounds ending with the other version", sawOther);
}

// While one process saves its catalogue over and over, no other process can
// open the file at any moment: the new file is locked before it takes the
// file's name.
TEST(TranslationSave, FileHeldWithoutSharingStaysHeldAcrossSaves) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("held.trn"));
  {
    TTranslationFile file(path);
    for (int i = 0; i < 2000; ++i)
      file.AddOrSet(QStringLiteral("ident %1").arg(i), TLangString("EN"), QStringLiteral("text %1").arg(i));
    file.Save();
  }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    try {
      TTranslationFile file(path);
      (void)!write(ready[1], "r", 1);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        file.AddOrSet(QStringLiteral("ident 0"), TLangString("EN"), QString::number(i));
        file.Save();
      }
      // Done, still holding the file until the other side has stopped trying.
      (void)!write(ready[1], "d", 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  fcntl(ready[0], F_SETFL, O_NONBLOCK);

  // The openers of the catalogue classes: the program's catalogue reading
  // the file beside "held.exe", and another catalogue object.
  int boxes = 0;
  rtl::ErrorBoxHook previous = rtl::SetErrorBoxHook([&boxes](const QString &) { ++boxes; });
  int attempts = 0, opened = 0;
  while (read(ready[0], &byte, 1) != 1) {
    ++attempts;
    const int boxesBefore = boxes;
    TTranslationFile::ClassCreate(dir.file(QStringLiteral("held.exe")));
    QString text;
    const bool loaded = TTranslationFile::ClassGetString(QStringLiteral("ident 1"), TLangString("EN"), text) || boxes == boxesBefore;
    opened += loaded;
    TTranslationFile::ClassDestroy();
    try {
      TTranslationFile other(path);
      ++opened;
    } catch (const rtl::Exception &) {
    }
  }
  rtl::SetErrorBoxHook(previous);
  close(ready[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(attempts, 10);
  EXPECT_EQ(opened, 0);
  TTranslationFile after(path); // free again once the holder has gone
  EXPECT_EQ(after.Count(), 2000);
}

// Records that the writer would lay out otherwise (letter case of codes,
// slot order, filler bytes, odd lengths, a repeated language) are written as
// the record classes write them, whether an entry was edited or not; a
// record longer than the writer's piece goes whole.
TEST(TranslationSave, LoadedRecordsAreWrittenAsTheRecordClassesWriteThem) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("mixed.trn"));
  QByteArray filler = trn::Entry("Filler", {{"DE", "x"}});
  filler[filler.size() - 1] = 'z'; // a filler byte that is not zero
  // TextBytes 3: one character and a stray byte; the records after it then
  // begin at odd offsets.
  const QByteArray odd = trn::U32(6) + trn::Utf16("Odd") + trn::U32(25) + "EN" + trn::U32(3) + QByteArray("a\0b\0\0", 5);
  const QByteArray input = trn::Entry("Alpha", {{"EN", "a"}, {"DE", "b"}}) + trn::Entry("beta", {{"de", "lower"}}) + filler +
                           trn::Entry("Gamma", {{"EN", "g"}, {"en", "again"}}) +
                           trn::Entry("Long", {{"DE", QString(50000, u'l')}}) + odd + trn::Entry("Plain", {{"DE", "p"}, {"EN", "q"}}) +
                           trn::Entry("Zero");
  WriteFileBytes(path, input);

  // The reference: every record read and written by the record classes.
  rtl::ErrorBoxHook previous = rtl::SetErrorBoxHook([](const QString &) {});
  rtl::TMemoryStream in(input);
  std::vector<std::unique_ptr<TTranslationEntry>> entries;
  for (qint64 offset = 0; offset < in.Size(); offset = entries.back()->Read(in, offset))
    entries.push_back(std::make_unique<TTranslationEntry>(QString()));
  std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
    return rtl::TStringList::CompareKeys(a->Ident(), b->Ident()) < 0;
  });
  rtl::TMemoryStream expected;
  qint64 offset = 0;
  for (const auto &entry : entries)
    offset = entry->Write(expected, offset);

  {
    TTranslationFile file(path);
    file.Add(QStringLiteral("Alpha")); // changes nothing, makes Save write
    file.Save();
  }
  EXPECT_EQ(FileBytes(path), expected.Bytes());
  {
    TTranslationFile file(path);
    file.SetTranslation(static_cast<quint32>(file.Count() - 1), TLangString("EN"), QStringLiteral("z"));
    file.SetTranslation(0, TLangString("EN"), QString(70000, u'a')); // Alpha
    file.RemoveIdent(QStringLiteral("Plain"));
    file.Save();
  }
  rtl::SetErrorBoxHook(previous);
  TTranslationFile reread(path);
  EXPECT_EQ(reread.GetTranslation(QStringLiteral("Zero"), TLangString("EN")), "z");
  EXPECT_EQ(reread.GetTranslation(QStringLiteral("beta"), TLangString("DE")), "lower");
  EXPECT_EQ(reread.GetTranslation(QStringLiteral("Gamma"), TLangString("EN")), "g");
  EXPECT_EQ(reread.GetTranslation(QStringLiteral("Alpha"), TLangString("EN")), QString(70000, u'a'));
  EXPECT_EQ(reread.GetTranslation(QStringLiteral("Long"), TLangString("DE")), QString(50000, u'l'));
  EXPECT_EQ(reread.GetTranslation(QStringLiteral("Plain"), TLangString("EN")), "");
  EXPECT_EQ(reread.Count(), 7);
}

// A FIFO that nobody reads is refused at once, whatever the catalogue's
// size: no success reported for output that went nowhere, no waiting.
TEST(TranslationSave, AFifoNobodyReadsIsRefusedAtOnce) {
  TempDir dir;
  const QString fifo = dir.file(QStringLiteral("out.trn"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const int entries : {1, 20000}) {
    TTranslationFile file;
    for (int i = 0; i < entries; ++i)
      file.AddOrSet(QStringLiteral("ident %1").arg(i), TLangString("EN"), QStringLiteral("some text %1").arg(i));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(file.SaveToFile(fifo), rtl::Exception) << entries << " entries";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

// A catalogue whose save in place was cut off is not loaded as if whole:
// the message names the copy of its old content, which can be put back.
TEST(TranslationSave, ACutOffSaveInPlaceIsNamedAtTheNextLoad) {
  TempDir dir, state;
  const QByteArray savedState = qgetenv("XDG_STATE_HOME");
  qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
  const QString path = dir.file(QStringLiteral("shared.trn"));
  {
    TTranslationFile file(path);
    file.AddOrSet(QStringLiteral("kept"), TLangString("EN"), QStringLiteral("text"));
    file.Save();
  }
  const QByteArray whole = FileBytes(path);
  // As a save killed while writing over the file leaves it: cut, with the
  // old content kept under the file's device and inode.
  struct stat info {};
  ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
  const QString copies = state.path() + QStringLiteral("/tarnwick/interrupted-saves");
  ASSERT_TRUE(QDir().mkpath(copies));
  const QString copy = copies + QStringLiteral("/%1-%2").arg(static_cast<qulonglong>(info.st_dev), 0, 16)
                                    .arg(static_cast<qulonglong>(info.st_ino), 0, 16);
  WriteFileBytes(copy, whole);
  ASSERT_EQ(truncate(QFile::encodeName(path).constData(), 0), 0);
  try {
    TTranslationFile file(path);
    ADD_FAILURE() << "loaded a cut-off catalogue";
  } catch (const rtl::Exception &e) {
    EXPECT_TRUE(e.message().contains(copy)) << e.message().toStdString();
  }
  rtl::TSafeFileWriter::RestoreInterruptedSave(path);
  TTranslationFile file(path);
  EXPECT_EQ(file.Count(), 1);
  qputenv("XDG_STATE_HOME", savedState);
}

} // namespace
