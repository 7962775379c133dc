// TSafeFileWriter on real files, links, FIFOs and devices: the old file
// survives every failure, the new one arrives whole, nothing is left behind.
#include "rtl/SafeFileWriter.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace rtl;

void WriteFile(const QString &aPath, const QByteArray &aBytes) {
  QFile f(aPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(aBytes);
}

QByteArray ReadFile(const QString &aPath) {
  QFile f(aPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct stat StatOf(const QString &aPath) {
  struct stat info {};
  EXPECT_EQ(::lstat(QFile::encodeName(aPath).constData(), &info), 0) << aPath.toStdString();
  return info;
}

// Every entry of a folder, hidden ones included.
QStringList Entries(const QString &aFolder) {
  return QDir(aFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDir::Name);
}

// Runs aBody in a child process and returns its exit status (-signal when
// it was killed). When running as the superuser, the child gives up its
// rights first (to nobody), so that permissions bind it.
int RunInChild(const std::function<int()> &aBody, bool aAsNobody = false) {
  const pid_t child = fork();
  if (child == 0) {
    if (aAsNobody && geteuid() == 0) {
      const gid_t nobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
        _exit(90);
    }
    int status = 91;
    try {
      status = aBody();
    } catch (...) {
      status = 92;
    }
    _exit(status);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child)
    return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Output of a command (empty when it cannot run).
QByteArray CommandOutput(const QString &aProgram, const QStringList &aArguments);

class SafeFileWriter : public ::testing::Test {
protected:
  // Files written over in place keep their copies here, away from the
  // tester's own state folder; open to everyone for the tests run as nobody.
  void SetUp() override {
    FSavedState = qgetenv("XDG_STATE_HOME");
    FHadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    ::chmod(QFile::encodeName(state.path()).constData(), 0777);
  }
  void TearDown() override {
    if (FHadState)
      qputenv("XDG_STATE_HOME", FSavedState);
    else
      qunsetenv("XDG_STATE_HOME");
  }

  // What a writer killed while writing aFile over leaves: its old content
  // in the state folder under the file's device and inode.
  QString PlantInterruptedCopy(const QString &aFile, const QByteArray &aOldContent) {
    const struct stat info = StatOf(aFile);
    const QString folder = state.path() + QStringLiteral("/tarnwick/interrupted-saves");
    EXPECT_TRUE(QDir().mkpath(folder));
    const QString copy = folder + QStringLiteral("/%1-%2").arg(static_cast<qulonglong>(info.st_dev), 0, 16)
                                      .arg(static_cast<qulonglong>(info.st_ino), 0, 16);
    WriteFile(copy, aOldContent);
    return copy;
  }

  QStringList CopiesKept() const {
    return Entries(state.path() + QStringLiteral("/tarnwick/interrupted-saves"));
  }

  TempDir state;
  TempDir dir;
  QString path = dir.file(QStringLiteral("data.txt"));

private:
  QByteArray FSavedState;
  bool FHadState = false;
};

TEST_F(SafeFileWriter, ReplacesTheFileOnlyAtCommitKeepingItsPermissions) {
  WriteFile(path, "old content");
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  const ino_t oldInode = StatOf(path).st_ino;
  {
    TSafeFileWriter out(path);
    EXPECT_TRUE(out.ReplacesTarget());
    out.WriteBuffer("new ", 4);
    out.WriteBuffer("content, longer", 15);
    EXPECT_EQ(ReadFile(path), "old content") << "untouched before the commit";
    EXPECT_EQ(Entries(dir.path()).size(), 2) << "the new file lies beside the old one";
    out.Commit();
    EXPECT_THROW(out.WriteBuffer("x", 1), EStreamError);
  }
  EXPECT_EQ(ReadFile(path), "new content, longer");
  const struct stat info = StatOf(path);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_NE(info.st_ino, oldInode);
  EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("data.txt")});
}

// The writer is a file stream over the new content: a refused size is the
// stream's error and spoils nothing; Seek, Size and Read see what was written.
TEST_F(SafeFileWriter, StreamOperationsWorkOnTheNewContent) {
  WriteFile(path, "old content");
  {
    TSafeFileWriter out(path);
    out.WriteBuffer("abcdef", 6);
    try {
      out.SetSize(-1);
      FAIL() << "a negative size was taken";
    } catch (const EWriteError &e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("Invalid size -1"))) << e.message().toStdString();
    }
    out.SetSize(4);
    EXPECT_EQ(out.Size(), 4);
    EXPECT_EQ(out.Seek(1, TSeekOrigin::soBeginning), 1);
    char buf[8] = {};
    EXPECT_EQ(out.Read(buf, 8), 3);
    EXPECT_EQ(QByteArray(buf), "bcd");
    out.Commit();
    EXPECT_THROW(out.Size(), EStreamError);
  }
  EXPECT_EQ(ReadFile(path), "abcd");
}

TEST_F(SafeFileWriter, CreatesAMissingFileWithTheUsualPermissions) {
  const mode_t mask = ::umask(022);
  {
    TSafeFileWriter out(path);
    out.WriteBuffer("fresh", 5);
    out.Commit();
  }
  ::umask(mask);
  EXPECT_EQ(ReadFile(path), "fresh");
  EXPECT_EQ(StatOf(path).st_mode & 0777, 0644u);
}

TEST_F(SafeFileWriter, WithoutCommitTheOldFileStaysAndNothingIsLeft) {
  WriteFile(path, "old content");
  { // destroyed unfinished, as when the caller's own work fails
    TSafeFileWriter out(path);
    out.WriteBuffer("half", 4);
  }
  try { // unwound by an exception
    TSafeFileWriter out(path);
    out.WriteBuffer("half", 4);
    throw std::runtime_error("caller failed");
  } catch (const std::runtime_error &) {
  }
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("data.txt")});
}

TEST_F(SafeFileWriter, ALinkStaysALinkAndItsFileIsReplaced) {
  ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("real"))));
  const QString real = dir.file(QStringLiteral("real/target.txt"));
  WriteFile(real, "old");
  ASSERT_EQ(::symlink("real/target.txt", QFile::encodeName(path).constData()), 0);
  {
    TSafeFileWriter out(path);
    out.WriteBuffer("new", 3);
    out.Commit();
  }
  EXPECT_TRUE(S_ISLNK(StatOf(path).st_mode));
  EXPECT_EQ(ReadFile(real), "new");
  EXPECT_EQ(Entries(dir.file(QStringLiteral("real"))), QStringList{QStringLiteral("target.txt")});

  // A link to a file not there yet creates that file.
  const QString dangling = dir.file(QStringLiteral("dangling"));
  ASSERT_EQ(::symlink("real/later.txt", QFile::encodeName(dangling).constData()), 0);
  {
    TSafeFileWriter out(dangling);
    out.WriteBuffer("later", 5);
    out.Commit();
  }
  EXPECT_TRUE(S_ISLNK(StatOf(dangling).st_mode));
  EXPECT_EQ(ReadFile(dir.file(QStringLiteral("real/later.txt"))), "later");
}

TEST_F(SafeFileWriter, AFifoIsWrittenAsAStreamAndOneNobodyReadsFailsAtOnce) {
  const QByteArray fifo = QFile::encodeName(path);
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

  const auto start = std::chrono::steady_clock::now();
  try {
    TSafeFileWriter out(path);
    FAIL() << "opened a FIFO nobody reads";
  } catch (const EFCreateError &e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("Nobody reads"))) << e.message().toStdString();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    TSafeFileWriter out(path);
    EXPECT_FALSE(out.ReplacesTarget());
    out.WriteBuffer("through the pipe", 16);
    out.Commit();
  }
  char buffer[64] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 16);
  EXPECT_EQ(QByteArray(buffer), "through the pipe");

  // A reader that goes away is a write error, not the end of the process.
  TSafeFileWriter out(path);
  ::close(reader);
  EXPECT_THROW(out.WriteBuffer("lost", 4), EWriteError);
  EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
  EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("data.txt")});
}

TEST_F(SafeFileWriter, ACharacterDeviceIsWrittenInPlace) {
  {
    TSafeFileWriter out(QStringLiteral("/dev/null"));
    EXPECT_FALSE(out.ReplacesTarget());
    out.WriteBuffer("gone", 4);
    out.Commit();
  }
  EXPECT_TRUE(S_ISCHR(StatOf(QStringLiteral("/dev/null")).st_mode));
  if (QFile::exists(QStringLiteral("/dev/full"))) {
    TSafeFileWriter out(QStringLiteral("/dev/full"));
    EXPECT_THROW(out.WriteBuffer("x", 1), EWriteError);
    EXPECT_THROW(out.Commit(), EWriteError);
  }
}

TEST_F(SafeFileWriter, CannotBeginWithoutAPlaceToWrite) {
  const QString cases[] = {dir.file(QStringLiteral("no folder/data.txt")), dir.path(),
                           dir.file(QStringLiteral("ends in slash/"))};
  for (const QString &target : cases) {
    try {
      TSafeFileWriter out(target);
      ADD_FAILURE() << "began writing " << target.toStdString();
    } catch (const EFCreateError &e) {
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create file \"") + target)) << e.message().toStdString();
    }
  }
  EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

// Permissions as a user without special rights meets them (run as nobody
// when the tests run as the superuser).
TEST_F(SafeFileWriter, PermissionsOfTheFolderAndTheFile) {
  const QByteArray top = QFile::encodeName(dir.path());
  ASSERT_EQ(::chmod(top.constData(), 0755), 0);
  const QString locked = dir.file(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  const QString writable = locked + QStringLiteral("/writable.txt");
  const QString readOnly = locked + QStringLiteral("/read-only.txt");
  WriteFile(writable, "old writable");
  WriteFile(readOnly, "old read-only");
  ASSERT_EQ(::chmod(QFile::encodeName(writable).constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0644), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
  const ino_t inode = StatOf(writable).st_ino;

  const int status = RunInChild(
      [&] {
        {
          // The folder takes no new file, the file may be written: in place.
          TSafeFileWriter out(writable);
          if (out.ReplacesTarget())
            return 1;
          out.WriteBuffer("new", 3);
          out.Commit();
        }
        try {
          TSafeFileWriter out(readOnly);
          return 2;
        } catch (const EFCreateError &) {
        }
        try {
          TSafeFileWriter out(locked + QStringLiteral("/new.txt"));
          return 3;
        } catch (const EFCreateError &) {
        }
        return 0;
      },
      true);
  EXPECT_EQ(status, 0) << "1: replaced, 2: wrote a read-only file, 3: created in a locked folder";
  EXPECT_EQ(ReadFile(writable), "new");
  EXPECT_EQ(StatOf(writable).st_ino, inode);
  EXPECT_EQ(ReadFile(readOnly), "old read-only");
  ::chmod(QFile::encodeName(locked).constData(), 0755);
}

// A file with several hard links is written over, so that every name shows
// the new content; nothing of it changes before the commit.
TEST_F(SafeFileWriter, AHardLinkedFileIsWrittenOverAndItsLinksShareIt) {
  WriteFile(path, "old content, longer than the new");
  const QString other = dir.file(QStringLiteral("other name.txt"));
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
  const ino_t inode = StatOf(path).st_ino;
  {
    TSafeFileWriter out(path);
    EXPECT_FALSE(out.ReplacesTarget());
    out.WriteBuffer("abandoned", 9);
    EXPECT_EQ(ReadFile(other), "old content, longer than the new");
  }
  EXPECT_EQ(ReadFile(path), "old content, longer than the new");
  {
    TSafeFileWriter out(other);
    out.WriteBuffer("new", 3);
    EXPECT_EQ(out.Size(), 3);
    EXPECT_EQ(ReadFile(path), "old content, longer than the new");
    out.Commit();
  }
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ReadFile(other), "new");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(StatOf(path).st_nlink, 2u);
  EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("data.txt"), QStringLiteral("other name.txt")}));
  EXPECT_TRUE(CopiesKept().isEmpty());
  EXPECT_TRUE(TSafeFileWriter::InterruptedSaveCopy(path).isEmpty());
}

// Written over in place (a hard link; a folder that takes no new file, as
// nobody), a write that fails on the file size limit, as on a full disk,
// leaves the old content whole.
TEST_F(SafeFileWriter, AFailedWriteInPlaceLeavesTheOldContent) {
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString locked = dir.file(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  const QString linked = dir.file(QStringLiteral("linked.txt"));
  const QString inLocked = locked + QStringLiteral("/shared.txt");
  const QByteArray old(10000, 'o');
  for (const QString &file : {linked, inLocked}) {
    WriteFile(file, old);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
  }
  ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(dir.file(QStringLiteral("link"))).constData()), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
  for (const QString &file : {linked, inLocked}) {
    const int status = RunInChild(
        [&] {
          std::signal(SIGXFSZ, SIG_IGN);
          rlimit limit{};
          getrlimit(RLIMIT_FSIZE, &limit);
          limit.rlim_cur = 65536;
          if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 3;
          TSafeFileWriter out(file);
          if (out.ReplacesTarget())
            return 4;
          const QByteArray piece(16384, 'n');
          try {
            for (int i = 0; i < 8; ++i)
              out.WriteBuffer(piece.constData(), piece.size());
          } catch (const EWriteError &) {
            try {
              out.Commit();
            } catch (const EWriteError &) {
              return 0;
            }
            return 2;
          }
          return 1;
        },
        true);
    EXPECT_EQ(status, 0) << file.toStdString() << ": 1: no write failed, 2: committed, 4: replaced";
    EXPECT_EQ(ReadFile(file), old) << file.toStdString();
  }
  EXPECT_TRUE(CopiesKept().isEmpty());
  ::chmod(QFile::encodeName(locked).constData(), 0755);
}

// A copy left by a cut-off save is named, keeps writers off the file, and
// is put back whole.
TEST_F(SafeFileWriter, ACutOffSaveInPlaceIsNamedAndPutBack) {
  const QByteArray old(300000, 'o');
  WriteFile(path, "cut");
  const QString copy = PlantInterruptedCopy(path, old);
  EXPECT_EQ(TSafeFileWriter::InterruptedSaveCopy(path), copy);
  try {
    TSafeFileWriter out(path);
    FAIL() << "began writing over a cut-off file";
  } catch (const EFCreateError &e) {
    EXPECT_TRUE(e.message().contains(copy)) << e.message().toStdString();
  }
  TSafeFileWriter::RestoreInterruptedSave(path);
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_TRUE(TSafeFileWriter::InterruptedSaveCopy(path).isEmpty());
  EXPECT_TRUE(CopiesKept().isEmpty());
  EXPECT_THROW(TSafeFileWriter::RestoreInterruptedSave(path), EWriteError);
  TSafeFileWriter out(path);
  out.Commit();
}

// Another user's link in a sticky folder that everyone may write is not
// followed (as the kernel would not); the user's own, the folder owner's,
// or any in an ordinary folder is. Needs the superuser to own links for others.
TEST_F(SafeFileWriter, LinksAreFollowedOnlyWhereTheKernelWould) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs the superuser to give links to another user";
  const QString thesis = dir.file(QStringLiteral("thesis.txt"));
  struct Case {
    const char *folder;
    mode_t mode;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"sticky-shared", 01777, 65534, false}, {"sticky-shared-own", 01777, 0, true},
      {"shared-not-sticky", 0777, 65534, true}, {"sticky-not-shared", 01755, 65534, true}};
  for (const Case &c : cases) {
    WriteFile(thesis, "thesis");
    const QString folder = dir.file(QString::fromLatin1(c.folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
    const QByteArray link = QFile::encodeName(folder + QStringLiteral("/report.csv"));
    ASSERT_EQ(::symlink(QFile::encodeName(thesis).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), c.linkOwner, c.linkOwner), 0);
    try {
      TSafeFileWriter out(QFile::decodeName(link));
      out.WriteBuffer("report", 6);
      out.Commit();
      EXPECT_TRUE(c.followed) << c.folder;
    } catch (const EFCreateError &e) {
      EXPECT_FALSE(c.followed) << c.folder;
      EXPECT_TRUE(e.message().contains(QStringLiteral("not followed"))) << e.message().toStdString();
    }
    EXPECT_EQ(ReadFile(thesis), c.followed ? "report" : "thesis") << c.folder;
    EXPECT_TRUE(S_ISLNK(StatOf(QFile::decodeName(link)).st_mode));
  }
}

TEST_F(SafeFileWriter, ALinkIsReplacedWhenLinksAreNotFollowed) {
  const QString elsewhere = dir.file(QStringLiteral("elsewhere.txt"));
  WriteFile(elsewhere, "someone's file");
  ASSERT_EQ(::symlink("elsewhere.txt", QFile::encodeName(path).constData()), 0);
  TSafeFileWriter::TOptions options;
  options.FollowLinks = false;
  {
    TSafeFileWriter out(path, options);
    out.WriteBuffer("index", 5);
    out.Commit();
  }
  EXPECT_TRUE(S_ISREG(StatOf(path).st_mode));
  EXPECT_EQ(ReadFile(path), "index");
  EXPECT_EQ(ReadFile(elsewhere), "someone's file");
}

// Extended attributes and the ACL go to the new file; the mode (the ACL's
// mask among it) stays.
TEST_F(SafeFileWriter, ExtendedAttributesAndTheAclAreKept) {
  WriteFile(path, "old");
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  const QByteArray file = QFile::encodeName(path);
  if (::setxattr(file.constData(), "user.origin", "lab 4", 5, 0) != 0)
    GTEST_SKIP() << "the test folder's file system keeps no extended attributes";
  const QStringList acl = {QStringLiteral("-m"), QStringLiteral("u:nobody:rw-,g::r--"), path};
  const bool withAcl = QProcess::execute(QStringLiteral("setfacl"), acl) == 0;
  const QByteArray aclBefore = CommandOutput(QStringLiteral("getfacl"), {QStringLiteral("-c"), path});
  const mode_t modeBefore = StatOf(path).st_mode;
  {
    TSafeFileWriter out(path);
    out.WriteBuffer("new", 3);
    out.Commit();
  }
  EXPECT_EQ(ReadFile(path), "new");
  char value[16] = {};
  EXPECT_EQ(::getxattr(file.constData(), "user.origin", value, sizeof value), 5);
  EXPECT_STREQ(value, "lab 4");
  EXPECT_EQ(StatOf(path).st_mode, modeBefore);
  if (withAcl) {
    EXPECT_TRUE(aclBefore.contains("user:nobody:rw-")) << aclBefore.toStdString();
    EXPECT_EQ(CommandOutput(QStringLiteral("getfacl"), {QStringLiteral("-c"), path}), aclBefore);
  }
}

TEST_F(SafeFileWriter, AFileSizeLimitLeavesTheOldFileWhole) {
  const QByteArray old(10000, 'o');
  WriteFile(path, old);
  const int status = RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 65536;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      return 3;
    TSafeFileWriter out(path);
    const QByteArray piece(16384, 'n');
    try {
      for (int i = 0; i < 8; ++i)
        out.WriteBuffer(piece.constData(), piece.size());
    } catch (const EWriteError &) {
      try {
        out.Commit();
      } catch (const EWriteError &) {
        return 0;
      }
      return 2;
    }
    return 1;
  });
  EXPECT_EQ(status, 0) << "1: no write failed, 2: committed after a failed write";
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("data.txt")});
}

// A writer that dies leaves its hidden file; the next writer of the same
// target removes it, but never the file of a writer that still lives, nor a
// file that merely looks similar.
TEST_F(SafeFileWriter, LeftoversOfDeadWritersAreRemovedLiveOnesKept) {
  WriteFile(path, "old");
  const QStringList lookAlikes = {QStringLiteral(".data.txt.tmp"), QStringLiteral(".data.txt.ABCDEFGHIJKL.tmp"),
                                  QStringLiteral(".other.txt.abcdefghijkl.tmp")};
  for (const QString &name : lookAlikes)
    WriteFile(dir.file(name), "someone else's");
  EXPECT_EQ(RunInChild([&] {
              TSafeFileWriter out(path);
              out.WriteBuffer("half", 4);
              std::abort();
              return 0;
            }),
            -SIGABRT);
  EXPECT_EQ(Entries(dir.path()).size(), 2 + lookAlikes.size()) << "the dead writer's file is there";

  TSafeFileWriter first(path);
  QStringList expected = lookAlikes;
  expected << QStringLiteral("data.txt");
  QStringList seen = Entries(dir.path());
  EXPECT_EQ(seen.size(), expected.size() + 1) << "the dead one's file is gone, the live one's there";
  {
    TSafeFileWriter::TOptions sharing;
    sharing.Share = fmShareDenyNone; // the first writer holds the old file
    TSafeFileWriter second(path, sharing);
    EXPECT_EQ(Entries(dir.path()).size(), expected.size() + 2) << "a live writer's file is kept";
    second.WriteBuffer("second", 6);
    second.Commit();
  }
  first.WriteBuffer("first", 5);
  first.Commit();
  EXPECT_EQ(ReadFile(path), "first");
  seen = Entries(dir.path());
  expected.sort();
  EXPECT_EQ(seen, expected);
}

TEST_F(SafeFileWriter, ShareModesHoldAcrossTheReplacement) {
  WriteFile(path, "old");
  {
    // Another open that shares nothing keeps the writer out.
    TFileStream holder(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_THROW(TSafeFileWriter{path}, EFCreateError);
    TSafeFileWriter::TOptions readersWelcome;
    readersWelcome.Share = fmShareDenyWrite;
    TSafeFileWriter shared(path, readersWelcome); // both only read-share: no conflict
  }
  {
    // The kept file is locked from the moment it has the name.
    TSafeFileWriter out(path);
    out.WriteBuffer("kept", 4);
    std::unique_ptr<TFileStream> kept = out.CommitAndKeepOpen();
    EXPECT_EQ(kept->FileName(), path);
    EXPECT_EQ(kept->Position(), 4);
    EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyWrite), EFOpenError);
    kept->WriteBuffer("!", 1);
  }
  EXPECT_EQ(ReadFile(path), "kept!");

  // A file object that holds its file without sharing saves over it and
  // keeps holding it.
  auto holder = std::make_unique<TFileStream>(path, fmOpenReadWrite | fmShareExclusive);
  TSafeFileWriter::TOptions held;
  held.TargetHeldByCaller = true;
  TSafeFileWriter out(path, held);
  out.WriteBuffer("saved", 5);
  std::unique_ptr<TFileStream> kept = out.CommitAndKeepOpen();
  holder.reset();
  EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyWrite), EFOpenError);
  kept.reset();
  EXPECT_EQ(ReadFile(path), "saved");
}

// A save renames its new file over the target between another open's open()
// and its lock: that open must end up holding the file the name has now, not
// the replaced one. Each save writes a number of its own; while the reader
// holds its shared lock no save can begin, so the name's content must be the
// reader's.
TEST_F(SafeFileWriter, AnOpenDuringSavesHoldsTheFileTheNameHasNow) {
  WriteFile(path, "0");
  std::atomic<bool> stop = false;
  std::thread saver([&] {
    for (int round = 1; !stop; ++round) {
      try {
        TSafeFileWriter out(path);
        const QByteArray content = QByteArray::number(round);
        out.WriteBuffer(content.constData(), content.size());
        out.Commit();
      } catch (const EFCreateError &) {
        // the reader holds the file: try again
      }
    }
  });
  int held = 0;
  QByteArray heldContent, namedContent;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       held < 2000 && heldContent == namedContent && std::chrono::steady_clock::now() < deadline;) {
    try {
      TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
      char buffer[32];
      heldContent = QByteArray(buffer, static_cast<int>(reader.Read(buffer, sizeof buffer)));
      namedContent = ReadFile(path);
      ++held;
    } catch (const EFOpenError &) {
      // a save holds the file
    }
  }
  stop = true;
  saver.join();
  EXPECT_EQ(heldContent, namedContent) << "after " << held << " opens";
  EXPECT_GT(held, 0);
}

// Writers save over and over; one of them may lock the old file just after
// another renamed its new file over it. A reader that then holds
// the new file shares it with no writer, so no save may replace it while
// it is held.
TEST_F(SafeFileWriter, AHeldFileIsNotReplacedByAWriterThatOpenedTheOneBefore) {
  WriteFile(path, "0");
  std::atomic<bool> stop = false;
  std::atomic<int> next = 1;
  const auto save = [&] {
    while (!stop) {
      try {
        TSafeFileWriter out(path);
        const QByteArray content = QByteArray::number(next++);
        out.WriteBuffer(content.constData(), content.size());
        out.Commit();
      } catch (const EFCreateError &) {
        // the reader or another writer holds the file: try again
      }
    }
  };
  std::thread writers[] = {std::thread(save), std::thread(save), std::thread(save)};
  int held = 0;
  QByteArray heldContent, namedContent;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
       heldContent == namedContent && std::chrono::steady_clock::now() < deadline;) {
    try {
      TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
      char buffer[32];
      heldContent = QByteArray(buffer, static_cast<int>(reader.Read(buffer, sizeof buffer)));
      // Long enough for a writer that locked a replaced file to finish its save.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      namedContent = ReadFile(path);
      ++held;
    } catch (const EFOpenError &) {
      // a save holds the file
    }
  }
  stop = true;
  for (std::thread &writer : writers)
    writer.join();
  EXPECT_EQ(heldContent, namedContent) << "after " << held << " opens";
  EXPECT_GT(held, 0);
}

// A child process saves aContents[1], then [0], [1] ... to aPath in pieces
// of 64 KiB, over and over, and is killed after 1 to 60 ms.
void SaveInTurnUntilKilled(const QString &aPath, const QByteArray (&aContents)[2], std::mt19937 &aRandom) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 1;; ++i) {
      TSafeFileWriter out(aPath);
      const QByteArray &content = aContents[i % 2];
      for (qsizetype at = 0; at < content.size(); at += 65536)
        out.WriteBuffer(content.constData() + at, 65536);
      out.Commit();
    }
  }
  ::usleep(std::uniform_int_distribution<useconds_t>(1000, 60000)(aRandom));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// Killed at random moments while saving one of two contents over and over,
// the file is always one of them, whole.
TEST_F(SafeFileWriter, AKillAtAnyMomentLeavesTheOldOrTheNewFile) {
  const QByteArray contents[2] = {QByteArray(1 << 20, 'a'), QByteArray(3 << 19, 'b')};
  WriteFile(path, contents[0]);
  std::mt19937 random(20261216);
  for (int round = 0; round < 20; ++round) {
    ASSERT_NO_FATAL_FAILURE(SaveInTurnUntilKilled(path, contents, random));
    const QByteArray now = ReadFile(path);
    ASSERT_TRUE(now == contents[0] || now == contents[1]) << "round " << round << ": " << now.size() << " bytes";
  }
  { // the next save cleans what the last kill left
    TSafeFileWriter out(path);
    out.Commit();
  }
  EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("data.txt")});
}

// The same for a file written over in place (it has a second name): cut off
// only while the copy of its old content exists, and that copy is whole.
TEST_F(SafeFileWriter, AKillWhileWritingOverLeavesTheFileWholeOrItsCopy) {
  const QByteArray contents[2] = {QByteArray(1 << 20, 'a'), QByteArray(3 << 19, 'b')};
  WriteFile(path, contents[0]);
  const QString other = dir.file(QStringLiteral("other"));
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
  std::mt19937 random(20261217);
  int cut = 0;
  for (int round = 0; round < 20; ++round) {
    ASSERT_NO_FATAL_FAILURE(SaveInTurnUntilKilled(path, contents, random));
    if (!TSafeFileWriter::InterruptedSaveCopy(other).isEmpty()) {
      ++cut;
      TSafeFileWriter::RestoreInterruptedSave(other);
    }
    const QByteArray now = ReadFile(path);
    ASSERT_TRUE(now == contents[0] || now == contents[1]) << "round " << round << ": " << now.size() << " bytes";
    ASSERT_EQ(ReadFile(other), now);
  }
  RecordProperty("cut_off_and_put_back", cut);
  EXPECT_TRUE(CopiesKept().filter(QStringLiteral("partial")).size() <= 1);
}

QByteArray CommandOutput(const QString &aProgram, const QStringList &aArguments) {
  QProcess process;
  process.start(aProgram, aArguments);
  if (!process.waitForFinished(10000) || process.exitCode() != 0)
    return {};
  return process.readAllStandardOutput();
}

} // namespace
