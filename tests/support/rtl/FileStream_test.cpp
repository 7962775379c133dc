// TFileStream: open and create modes, share modes between handles of this
// process and against another process, and failed writes.
#include "rtl/FileStream.h"

#include "FileBytes.h"
#include "TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace rtl;

// Runs TFileStream against real files in a temporary directory, checking modes, sizes, error texts
// and locks. A stream holds its file and its lock for as long as the object lives, so the tests
// use inner scopes to decide when a file is released. Share modes are checked twice: between two
// streams in this process, and against the flock tool in another. The fixture only names the file;
// a test that needs it to exist creates it first.
class FileStream : public ::testing::Test {
protected:
  TempDir dir;
  // Built from dir, so it must stay declared after it.
  QString path = dir.file(QStringLiteral("data.bin"));
};

TEST_F(FileStream, CreateWritesAndReopenReads) {
  {
    TFileStream s(path, fmCreate);
    s.WriteBuffer("hello", 5);
    // Grows the file from 5 to 7 bytes with zeros and leaves the position at 5, where the write
    // ended.
    s.SetSize(7);
    EXPECT_EQ(s.Size(), 7);
    EXPECT_EQ(s.Position(), 5);
  }
  EXPECT_EQ(FileBytesOrMissing(path), QByteArray("hello\0\0", 7));
  TFileStream s(path, fmOpenRead | fmShareDenyWrite);
  s.SetPosition(1);
  char buf[16];
  // From position 1 of 7 bytes only 6 are left: Read returns the shorter count and raises nothing.
  EXPECT_EQ(s.Read(buf, 16), 6);
  EXPECT_EQ(QByteArray(buf, 4), "ello");
}

TEST_F(FileStream, CreateEmptiesAnExistingFile) {
  WriteFileBytes(path, "old contents");
  TFileStream s(path, fmCreate | fmShareExclusive);
  EXPECT_EQ(s.Size(), 0);
}

TEST_F(FileStream, CreateNewFailsWhenTheFileExists) {
  { TFileStream s(path, fmCreateNew); }
  try {
    TFileStream s(path, fmCreateNew);
    FAIL() << "created twice";
  } catch (const EFCreateError &e) {
    EXPECT_EQ(e.className(), "EFCreateError");
    EXPECT_TRUE(e.message().contains(path));
    EXPECT_TRUE(e.message().contains(qt_error_string(EEXIST))) << e.message().toStdString();
  }
}

TEST_F(FileStream, OpenErrorsNameTheFileAndTheReason) {
  struct Case {
    QString path;
    int errorCode;
  };
  // Linux lets a directory be opened for reading, so a plain open would not report EISDIR by
  // itself.
  const Case cases[] = {{dir.file(QStringLiteral("missing")), ENOENT}, {dir.path(), EISDIR}};
  for (const Case &c : cases) {
    try {
      TFileStream s(c.path, fmOpenRead | fmShareDenyNone);
      ADD_FAILURE() << "opened " << c.path.toStdString();
    } catch (const EFOpenError &e) {
      EXPECT_EQ(e.className(), "EFOpenError");
      EXPECT_EQ(e.message(), QStringLiteral("Cannot open file \"%1\". %2").arg(c.path, qt_error_string(c.errorCode)));
    }
  }
  EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareExclusive | fmShareDenyNone), EFOpenError);
}

// Which second open succeeds while a first handle holds the file.
struct ShareCase {
  const char *name;
  TFileMode first;
  TFileMode second;
  bool secondOpens;
};

// fmShareExclusive conflicts with itself and with fmShareDenyWrite, while fmShareDenyWrite admits
// its own kind. fmShareDenyNone neither blocks nor is blocked, whichever handle comes first.
// Leaving out the share flag counts as exclusive.
const ShareCase shareCases[] = {
    {"ExclusiveRefusesExclusive", fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareExclusive, false},
    {"ExclusiveRefusesReaders", fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareDenyWrite, false},
    {"NoShareFlagIsExclusive", fmOpenRead, fmOpenRead | fmShareDenyWrite, false},
    {"ExclusiveRefusesCreate", fmOpenRead | fmShareExclusive, fmCreate | fmShareExclusive, false},
    {"DenyWriteAdmitsDenyWrite", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
    {"DenyWriteRefusesExclusive", fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareExclusive, false},
    {"DenyNoneAdmitsExclusive", fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareExclusive, true},
    {"ExclusiveAdmitsDenyNone", fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, true},
};

class FileShare : public ::testing::TestWithParam<ShareCase> {};

// flock locks belong to the open file, not to the process, so two handles in one process can
// conflict.
TEST_P(FileShare, BetweenTwoHandlesOfOneProcess) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("shared.bin"));
  WriteFileBytes(path, "keep me");
  const ShareCase &c = GetParam();
  TFileStream first(path, c.first);
  if (c.secondOpens) {
    EXPECT_NO_THROW(TFileStream(path, c.second));
  } else {
    try {
      // The table refuses both opens and a create, so the handler below catches EStreamError,
      // which covers both.
      TFileStream second(path, c.second);
      FAIL() << "second open succeeded";
    } catch (const EStreamError &e) {
      EXPECT_TRUE(e.message().contains(QLatin1String("in use"))) << e.message().toStdString();
    }
    // A refused create leaves the holder's data alone.
    EXPECT_EQ(FileBytesOrMissing(path), "keep me");
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FileShare, ::testing::ValuesIn(shareCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(FileStream, ReleasingTheHandleReleasesTheLock) {
  WriteFileBytes(path, "x");
  { TFileStream first(path, fmOpenRead | fmShareExclusive); }
  EXPECT_NO_THROW(TFileStream(path, fmOpenRead | fmShareExclusive));
}

// flock(1) takes the same kind of lock in a process of its own.
TEST_F(FileStream, ShareModesHoldAgainstAnotherProcess) {
  WriteFileBytes(path, "x");
  {
    TFileStream mine(path, fmOpenRead | fmShareExclusive);
    // With -n, flock doesn't wait: it exits with 1 if the lock is taken, otherwise with the status
    // of the command, here 0 from true. -s asks for a shared lock, -x for an exclusive one.
    EXPECT_EQ(QProcess::execute(QStringLiteral("flock"), {"-n", "-s", path, "true"}), 1);
  }
  {
    TFileStream mine(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(QProcess::execute(QStringLiteral("flock"), {"-n", "-s", path, "true"}), 0);
    EXPECT_EQ(QProcess::execute(QStringLiteral("flock"), {"-n", "-x", path, "true"}), 1);
  }

  // The holder keeps its lock until its standard input closes.
  QProcess holder;
  // -o keeps the lock out of the shell, so flock itself holds it until the shell has ended.
  holder.start(QStringLiteral("flock"), {"-o", "-x", path, "sh", "-c", "echo locked; read line"});
  // The shell starts only once flock has the lock, so its output proves the lock is in place.
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyWrite), EFOpenError);
  EXPECT_NO_THROW(TFileStream(path, fmOpenRead | fmShareDenyNone));
  holder.closeWriteChannel();
  // Closing the input ends read, then the shell, then flock. The open below must wait for that
  // exit, which frees the lock.
  ASSERT_TRUE(holder.waitForFinished(10000));
  EXPECT_NO_THROW(TFileStream(path, fmOpenRead | fmShareExclusive));
}

TEST_F(FileStream, FailedWritesRaise) {
  WriteFileBytes(path, "abc");
  {
    TFileStream readOnly(path, fmOpenRead | fmShareDenyNone);
    EXPECT_THROW(readOnly.Write("x", 1), EWriteError);
    EXPECT_THROW(readOnly.SetSize(10), EWriteError);
  }
  EXPECT_EQ(FileBytesOrMissing(path), "abc");

  // /dev/full opens normally but fails each write with ENOSPC, so no disk has to be filled.
  TFileStream full(QStringLiteral("/dev/full"), fmOpenWrite | fmShareDenyNone);
  try {
    full.WriteBuffer("x", 1);
    FAIL() << "write to a full disk succeeded";
  } catch (const EWriteError &e) {
    EXPECT_TRUE(e.message().contains(qt_error_string(ENOSPC))) << e.message().toStdString();
  }
}

TEST_F(FileStream, SeekPastTheEndThenWriteFillsWithZeros) {
  TFileStream s(path, fmCreate);
  // Seeking alone doesn't grow the file; the write at 3 makes it 4 bytes long.
  EXPECT_EQ(s.Seek(3, rtl::TSeekOrigin::soBeginning), 3);
  s.WriteBuffer("z", 1);
  // The position is 4 after the write, so this would lead to -6.
  EXPECT_THROW(s.Seek(-10, rtl::TSeekOrigin::soCurrent), EStreamError);
  // The stream is still open, so the bytes must have reached the file without waiting for a close.
  EXPECT_EQ(FileBytesOrMissing(path), QByteArray("\0\0\0z", 4));
}

} // namespace
