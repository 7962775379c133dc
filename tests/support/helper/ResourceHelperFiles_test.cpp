// TResourceHelper: local-path test, file sizes, temporary files (numbered
// ones raced by four processes) and the storage folders. This program has no
// version resource, so its company name is the built-in one.
#include "ResourceHelper.h"
#include "TempDir.h"
#include "platform/FileSystem_linux_p.h"
#include "rtl/Stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Creates the file or replaces its content. The file is closed on return, so the bytes are on disk
// for the code under test. A failed ASSERT leaves this helper alone; the calling test is marked
// failed but runs on.
void WriteFile(const QString &aPath, const QByteArray &aBytes) {
  QFile file(aPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << aPath.toStdString();
  file.write(aBytes);
}

// Sets an environment variable for one scope, then puts back what was there.
class EnvScope {
public:
  // Whether the variable existed is stored apart from its value, since a variable set to nothing
  // and one not set both read as empty bytes. The members are initialised before the body
  // overwrites the variable.
  EnvScope(const char *aName, const QString &aValue)
      : FName(aName), FHad(qEnvironmentVariableIsSet(aName)), FSaved(qgetenv(aName)) {
    qputenv(aName, aValue.toLocal8Bit());
  }
  // A variable that was not there is removed again instead of being left empty, because code that
  // reads it may treat the two cases differently.
  ~EnvScope() {
    if (FHad)
      qputenv(FName, FSaved);
    else
      qunsetenv(FName);
  }

private:
  // Just the pointer is kept, so the name must outlive the object. The tests pass string literals.
  const char *FName;
  bool FHad;
  QByteArray FSaved;
};

// ---------------------------------------------------------------------------
// isLocal

TEST(IsLocal, LocalFilesAndFolders) {
  TempDir dir;
  WriteFile(dir.file("a.txt"), "x");
  EXPECT_TRUE(TResourceHelper::isLocal(dir.file("a.txt")));
  EXPECT_TRUE(TResourceHelper::isLocal(dir.path()));
  EXPECT_TRUE(TResourceHelper::isLocal(dir.path() + u'/'));
  EXPECT_TRUE(TResourceHelper::isLocal(QStringLiteral("/")));
  EXPECT_TRUE(TResourceHelper::isLocal(QStringLiteral("/proc/self/status"))) << "procfs is no network";
  // A path that names nothing is not local, whether the file or a folder above it is missing;
  // neither is an empty path.
  EXPECT_FALSE(TResourceHelper::isLocal(dir.file("missing.txt")));
  EXPECT_FALSE(TResourceHelper::isLocal(dir.file("missing/a.txt")));
  EXPECT_FALSE(TResourceHelper::isLocal(QString()));
}

TEST(IsLocal, BareNameInTheCurrentFolder) {
  TempDir dir;
  WriteFile(dir.file("bare.txt"), "x");
  // The current folder belongs to the whole process. The answer is therefore stored first and
  // checked only after the old folder is back.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  const bool local = TResourceHelper::isLocal(QStringLiteral("bare.txt"));
  QDir::setCurrent(saved);
  EXPECT_TRUE(local);
}

TEST(IsLocal, ShareFormsAreNetworkPaths) {
  TempDir dir;
  // The file exists, so a false answer below comes from the doubled delimiter at the front and not
  // from a missing file.
  WriteFile(dir.file("a.txt"), "x");
  // "//" before an existing local folder still names it on Linux: the form decides.
  for (const QString &path : {QStringLiteral("//server/share"), QStringLiteral("//server/share/a.txt"),
                              QStringLiteral("\\\\server\\share"), QStringLiteral("\\\\server\\share\\a.txt"),
                              QStringLiteral("/") + dir.path(), QStringLiteral("/") + dir.file("a.txt")})
    EXPECT_FALSE(TResourceHelper::isLocal(path)) << path.toStdString();
}

TEST(NetworkFileSystems, StatfsKinds) {
  using platform::linux_detail::IsNetworkFileSystemMagic;
  for (quint64 network : {0x6969ULL, 0x517BULL, 0xFE534D42ULL, 0xFF534D42ULL, 0x5346414FULL, 0x6B414653ULL,
                          0x00C36400ULL, 0x01021997ULL})
    EXPECT_TRUE(IsNetworkFileSystemMagic(network)) << std::hex << network;
  // The FUSE number is among those that give false because it says nothing about what lies behind
  // the mount. The file system's type in the mount table decides that, as the next test shows.
  for (quint64 local : {0xEF53ULL /* ext4 */, 0x01021994ULL /* tmpfs */, 0x58465342ULL /* xfs */,
                        0x9123683EULL /* btrfs */, 0x9FA0ULL /* proc */, platform::linux_detail::FuseMagic})
    EXPECT_FALSE(IsNetworkFileSystemMagic(local)) << std::hex << local;
}

TEST(NetworkFileSystems, FuseKindFromTheMountTable) {
  using platform::linux_detail::IsNetworkFuseType;
  using platform::linux_detail::MountFileSystemType;
  // Lines in the form of /proc/self/mountinfo. The third field is the device as major:minor, and
  // the type is the first field after the lone hyphen. The number of optional fields before that
  // hyphen varies, one for 0:38, none for 0:40 and two for 0:41, so the type cannot be read at a
  // fixed position.
  const QByteArray mountInfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "41 22 0:38 / /home/u/remote rw,nosuid,nodev shared:20 - fuse.sshfs u@host:/srv rw,user_id=0\n"
      "42 22 0:39 / /media/u/disk\\040one rw,nosuid - fuseblk /dev/sdb1 rw\n"
      "43 22 0:40 / /run/user/1000/doc rw - fuse.portal portal rw\n"
      "44 22 0:41 / /mnt/cloud rw master:7 unbindable - fuse.rclone gdrive: rw\n"
      "damaged line\n"
      "45 22 0:42 /sub /mnt/bind rw - fuse.sshfs\n"; // no source: too short, skipped
  struct {
    quint32 minor;
    const char *type;
    bool network;
  } rows[] = {{38, "fuse.sshfs", true},
              {39, "fuseblk", false},
              {40, "fuse.portal", false},
              {41, "fuse.rclone", true},
              {42, "", true /* unknown: cannot be shown local */}};
  for (const auto &row : rows) {
    // The mount is found by its device number. For 0:42 the only line lacks fields after the type,
    // so nothing is found and the type comes back empty.
    const QByteArray type = MountFileSystemType(mountInfo, 0, row.minor);
    EXPECT_EQ(type, QByteArray(row.type)) << row.minor;
    // An empty type counts as network, so a mount that cannot be identified is not taken for a
    // local one.
    EXPECT_EQ(type.isEmpty() || IsNetworkFuseType(type), row.network) << row.minor;
  }
  EXPECT_EQ(MountFileSystemType(mountInfo, 8, 1), QByteArray("ext4"));
  EXPECT_FALSE(IsNetworkFuseType("sshfs")) << "only the fuse. kinds of the mount table";
}

// ---------------------------------------------------------------------------
// getFileSize

TEST(GetFileSize, FilesFoldersAndWildcards) {
  TempDir dir;
  WriteFile(dir.file("empty.bin"), "");
  WriteFile(dir.file("five.txt"), "12345");
  ASSERT_TRUE(QDir().mkpath(dir.file("only-folder/sub")));
  ASSERT_TRUE(QDir().mkpath(dir.file("hidden")));
  WriteFile(dir.file("hidden/.secret"), "123");
  // The target is relative to the link's own folder, so the link leads to five.txt there. The
  // second link leads nowhere.
  ASSERT_EQ(symlink("five.txt", QFile::encodeName(dir.file("link.lnk")).constData()), 0);
  ASSERT_EQ(symlink("gone", QFile::encodeName(dir.file("dangling.lnk")).constData()), 0);

  const struct {
    const char *pattern;
    qint64 size;
  } rows[] = {
      {"missing.txt", -1}, {"empty.bin", 0},       {"five.txt", 5},       {"only-folder", 0},
      {"*.txt", 5},        {"f?ve.*", 5},          {"fiv?.txt", 5},       {"five.tx", -1},
      {"*.none", -1},      {"only-folder/*", 0},   {"hidden/*", 3},       {"link.lnk", 5},
      {"dangling.lnk", 0}, {"only-*/sub", -1},     {"FIVE.TXT", -1},      {"*ve*x*", 5},
  };
  for (const auto &row : rows)
    EXPECT_EQ(TResourceHelper::getFileSize(dir.file(QString::fromUtf8(row.pattern))), row.size) << row.pattern;
  EXPECT_EQ(TResourceHelper::getFileSize(QString()), -1);
}

TEST(GetFileSize, SparseFileAbove4GiB) {
  TempDir dir;
  const QString path = dir.file("big.bin");
  // 5368709127 bytes. Cut to 32 bits this would read 1073741831, so a size that loses its upper
  // half is noticed. The cast comes before the shift because 5 << 30 does not fit an int.
  const qint64 size = (qint64(5) << 30) + 7;
  {
    // The inner block closes the file before its size is asked. Resizing writes no data, so on a
    // file system with sparse files the 5 GiB take up almost no space.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size)) << "sparse files not supported here";
  }
  EXPECT_EQ(TResourceHelper::getFileSize(path), size);
  EXPECT_EQ(TResourceHelper::getFileSize(dir.file("b?g.*")), size);
}

// ---------------------------------------------------------------------------
// GetTempFile

TEST(GetTempFile, SystemNamedInTmpDir) {
  TempDir dir;
  // The trailing slash is there to show that it does not end up doubled in the returned path.
  EnvScope tmp("TMPDIR", dir.path() + u'/');
  // The call creates the file as well as naming it, which is what keeps the second name different
  // from the first.
  const QString first = TResourceHelper::GetTempFile();
  const QString second = TResourceHelper::GetTempFile();
  EXPECT_NE(first, second);
  for (const QString &path : {first, second}) {
    const QFileInfo info(path);
    EXPECT_EQ(info.path(), QFileInfo(dir.path()).canonicalFilePath());
    EXPECT_TRUE(info.fileName().startsWith(QLatin1String("tmp"))) << path.toStdString();
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.size(), 0);
    // Nobody but the owner may read the file, and others may not write it, from the moment the
    // caller learns its name.
    EXPECT_EQ(info.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
  }
}

TEST(GetTempFile, MissingTempFolderRaisesTheSystemsReason) {
  TempDir dir;
  // A temporary folder that does not exist is an error; no other folder is used in its place.
  EnvScope tmp("TMPDIR", dir.file("missing"));
  try {
    TResourceHelper::GetTempFile();
    FAIL() << "no error";
  } catch (const rtl::EInOutError &e) {
    // The expected text is built from the error number, so the check holds in whatever language
    // the system words it.
    EXPECT_EQ(e.message(), qt_error_string(ENOENT));
    EXPECT_EQ(e.className(), QStringLiteral("EInOutError"));
  }
}

TEST(GetTempFile, NumberedNamesAndExtensions) {
  TempDir dir;
  EnvScope tmp("TMPDIR", dir.path());
  // The returned paths have links resolved, so the expected ones start from the canonical folder
  // too.
  const QString base = QFileInfo(dir.path()).canonicalFilePath() + u'/';
  // The rows run in order and build on each other, as each call leaves its file behind. Numbers
  // are counted per folder and extension: "txt", ".txt" and "report.txt" all mean ".txt" and take
  // 0, 1 and 2 in folder a. Doubled delimiters count as one, so "x//y" and "x///y//" share a
  // folder, and both "" and "/" mean the temporary folder itself.
  const struct {
    const char *folder;
    const char *ext;
    const char *expected; // below the temporary folder
  } rows[] = {
      {"a", "txt", "a/00000000.txt"},
      {"a", ".txt", "a/00000001.txt"},
      {"a", "report.txt", "a/00000002.txt"},
      {"a/", "dir.d/txt", "a/00000000.dir.d/txt"}, // "." before the last delimiter: no extension of its own
      {"b", "", "b/00000000"},                    // no extension at all
      {"b", "", "b/00000001"},
      {"x//y", "csv", "x/y/00000000.csv"},
      {"x///y//", "csv", "x/y/00000001.csv"},
      {"", "tmp", "00000000.tmp"},
      {"/", "tmp", "00000001.tmp"},
  };
  // Only the last folder of a path is made by GetTempFile, so x must exist before x/y can be asked
  // for.
  ASSERT_TRUE(QDir().mkpath(dir.file("x")));
  // The fourth row's extension holds a delimiter, so its file lies in a folder whose name starts
  // with the number. That folder has to be there already.
  ASSERT_TRUE(QDir().mkpath(dir.file("a/00000000.dir.d")));
  for (const auto &row : rows) {
    const QString path = TResourceHelper::GetTempFile(QString::fromUtf8(row.folder), QString::fromUtf8(row.ext));
    EXPECT_EQ(path, base + QString::fromUtf8(row.expected)) << row.folder << " " << row.ext;
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFileInfo(path).size(), 0);
  }
}

TEST(GetTempFile, SkipsTakenNamesInUpperCaseHex) {
  TempDir dir;
  EnvScope tmp("TMPDIR", dir.path());
  ASSERT_TRUE(QDir().mkpath(dir.file("n/00000003.txt"))); // a folder takes a name too
  // Takes 0 to 9, except 3, which the folder above takes. For single digits the decimal and the
  // hexadecimal name are the same.
  for (int i = 0; i < 10; ++i) {
    if (i != 3)
      WriteFile(dir.file(QStringLiteral("n/%1.txt").arg(i, 8, 10, QLatin1Char('0'))), "taken");
  }
  // A link that leads nowhere still takes its name. With 0 to 9 and A taken, the next name ends in
  // B; counting in decimal would have given 10.
  ASSERT_EQ(symlink("nowhere", QFile::encodeName(dir.file("n/0000000A.txt")).constData()), 0);
  const QString path = TResourceHelper::GetTempFile(QStringLiteral("n"), QStringLiteral("txt"));
  EXPECT_TRUE(path.endsWith(QLatin1String("/n/0000000B.txt"))) << path.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.file("n/nowhere"))) << "a planted link is not followed";
  // A file that was there before must keep its content: the search must not open a taken name in a
  // way that empties it.
  QFile existing(dir.file("n/00000005.txt"));
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), QByteArray("taken"));
}

// Many taken names with gaps: each call takes the lowest free number. Only
// names of the exact form count: lower-case digits or another extension do
// not take a number.
TEST(GetTempFile, TakesTheLowestFreeNumberAmongManyTakenNames) {
  TempDir dir;
  EnvScope tmp("TMPDIR", dir.path());
  ASSERT_TRUE(QDir().mkpath(dir.file("m")));
  // 300 is 0x12C, so the names 00000000 to 0000012B are taken except 5 and 0xAB.
  for (int i = 0; i < 300; ++i) {
    if (i != 5 && i != 0xAB)
      WriteFile(dir.file(QStringLiteral("m/%1.log").arg(QString::number(i, 16).toUpper(), 8, QLatin1Char('0'))), "taken");
  }
  WriteFile(dir.file("m/0000012c.log"), "lower-case digits");
  WriteFile(dir.file("m/0000012C.txt"), "another extension");
  QStringList names;
  for (int i = 0; i < 4; ++i)
    names << QFileInfo(TResourceHelper::GetTempFile(QStringLiteral("m"), QStringLiteral("log"))).fileName();
  // The first two calls fill the gaps, the third takes the first number behind the block and the
  // fourth goes on from there. The two files written last do not push 0000012C aside.
  EXPECT_EQ(names, (QStringList{"00000005.log", "000000AB.log", "0000012C.log", "0000012D.log"}));
}

TEST(GetTempFile, MissingFirstLevelRaisesTheFileCreationError) {
  TempDir dir;
  EnvScope tmp("TMPDIR", dir.path());
  try {
    // The folder "second" cannot be made because "missing" above it does not exist. The error
    // names the first file that would have been tried.
    TResourceHelper::GetTempFile(QStringLiteral("missing/second"), QStringLiteral("txt"));
    FAIL() << "no error";
  } catch (const rtl::EFCreateError &e) {
    EXPECT_TRUE(e.message().contains(QLatin1String("missing/second/00000000.txt"))) << e.what();
  }
  // The failed call must not leave the upper folder behind.
  EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
}

// The mode of the entry itself, as lstat does not follow a link. The mask drops the file type and
// keeps the permission bits with the set-id and sticky bits. A failure gives a value that no real
// mode can equal.
mode_t ModeOf(const QString &aPath) {
  struct stat entry {};
  return ::lstat(QFile::encodeName(aPath).constData(), &entry) == 0 ? entry.st_mode & 07777 : mode_t(-1);
}

// The folders it makes are the user's alone, whatever the umask says.
TEST(GetTempFile, CreatesItsFolderPrivate) {
  TempDir dir;
  EnvScope tmp("TMPDIR", dir.path());
  // With an empty umask the system takes nothing away from the mode asked for, so 0700 comes out
  // only if the code itself asks for it. The umask belongs to the whole process and is restored
  // before the checks.
  const mode_t savedMask = ::umask(0);
  const QString first = TResourceHelper::GetTempFile(QStringLiteral("new"), QStringLiteral("txt"));
  // The folder made by the first call is now the upper level and has to pass the checks that
  // GetTempFile makes on existing folders.
  const QString second = TResourceHelper::GetTempFile(QStringLiteral("new/deeper"), QStringLiteral("txt"));
  ::umask(savedMask);
  EXPECT_TRUE(first.endsWith(QLatin1String("/new/00000000.txt"))) << first.toStdString();
  EXPECT_TRUE(second.endsWith(QLatin1String("/new/deeper/00000000.txt"))) << second.toStdString();
  EXPECT_EQ(ModeOf(dir.file("new")), 0700u);
  EXPECT_EQ(ModeOf(dir.file("new/deeper")), 0700u);
}

// The error names the folder and why; nothing is made inside it.
void ExpectRefused(const QString &aPathBelowTemp, const QString &aFolder, const char *aReason) {
  try {
    const QString made = TResourceHelper::GetTempFile(aPathBelowTemp, QStringLiteral("txt"));
    // Reached when no error was raised. Any other kind of exception passes through to the test
    // framework, which reports it as a failure.
    ADD_FAILURE() << "no error; made " << made.toStdString();
  } catch (const rtl::EFCreateError &e) {
    EXPECT_TRUE(e.message().contains(QLatin1String(aReason))) << e.what();
    EXPECT_TRUE(e.message().contains(aFolder)) << e.what();
  }
}

// A folder that another user could change, or that a link points elsewhere
// from, is refused at any level below the temporary folder.
TEST(GetTempFile, RefusesFoldersOthersCouldChange) {
  TempDir dir;
  EnvScope tmp("TMPDIR", dir.path());
  const QString base = QFileInfo(dir.path()).canonicalFilePath() + u'/';
  ASSERT_TRUE(QDir().mkdir(base + QStringLiteral("target")));
  // The link's target is private to the user, so the refusal of "link" can come from the link
  // alone.
  ASSERT_EQ(::chmod(QFile::encodeName(base + QStringLiteral("target")).constData(), 0700), 0);
  ASSERT_EQ(symlink("target", QFile::encodeName(base + QStringLiteral("link")).constData()), 0);
  ASSERT_EQ(symlink("missing", QFile::encodeName(base + QStringLiteral("dangling")).constData()), 0);
  for (const auto &[name, mode] : {std::pair{"open", 0777}, std::pair{"group", 0770}, std::pair{"sticky", 01777}}) {
    ASSERT_TRUE(QDir().mkdir(base + QLatin1String(name)));
    // The mode is set by a separate chmod because the umask would cut the bits from a newly made
    // folder. The sticky bit does not help: it stops others from removing entries, yet they can
    // still add their own.
    ASSERT_EQ(::chmod(QFile::encodeName(base + QLatin1String(name)).constData(), static_cast<mode_t>(mode)), 0);
  }
  ASSERT_TRUE(QDir().mkdir(base + QStringLiteral("open/mine")));
  ASSERT_EQ(::chmod(QFile::encodeName(base + QStringLiteral("open/mine")).constData(), 0700), 0);

  // The trailing slash in "link/" matters because a path ending in a slash makes the system follow
  // the link, which would hide it from the check. For "open/mine" the upper folder is the one
  // named, as whoever may write there could swap the private folder. The path in the last row is
  // reported as it was given, with its ".." part.
  const struct {
    const char *pathBelowTemp;
    const char *refusedFolder;
    const char *reason;
  } rows[] = {
      {"link", "link", "FolderIsSymbolicLink"},
      {"link/", "link", "FolderIsSymbolicLink"},
      {"dangling", "dangling", "FolderIsSymbolicLink"}, // not made through the link either
      {"open", "open", "FolderWritableByOthers"},
      {"group", "group", "FolderWritableByOthers"},
      {"sticky", "sticky", "FolderWritableByOthers"},
      {"open/mine", "open", "FolderWritableByOthers"}, // a private folder inside a shared one
      {"target/../open", "target/../open", "FolderWritableByOthers"},
  };
  for (const auto &row : rows) {
    // Adds the row to each failure message, since the checks themselves sit in ExpectRefused and
    // would all show the same place.
    SCOPED_TRACE(row.pathBelowTemp);
    ExpectRefused(QString::fromUtf8(row.pathBelowTemp), base + QString::fromUtf8(row.refusedFolder), row.reason);
  }
  // A refusal must come before anything is created, so no file may have appeared behind the link
  // or in the private folder.
  EXPECT_TRUE(QDir(base + QStringLiteral("target")).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("missing")));
  EXPECT_EQ(QDir(base + QStringLiteral("open/mine")).entryList(QDir::Files), QStringList());
}

// A folder planted under the expected name by another user, with rights
// that look harmless, is refused. Needs root to act as that other user.
TEST(GetTempFile, RefusesAFolderPlantedByAnotherUser) {
  const passwd *other = ::getpwnam("nobody");
  // Without root the process cannot change to another user, and a "nobody" with user id 0 would be
  // no other user at all.
  if (::geteuid() != 0 || other == nullptr || other->pw_uid == 0)
    GTEST_SKIP() << "needs root and a user \"nobody\" to plant a folder as another user";
  TempDir dir;
  // A shared temporary folder, as /tmp is.
  const QString shared = dir.file("shared");
  ASSERT_TRUE(QDir().mkdir(shared));
  // The other user must be able to pass through this folder to reach the shared one below it.
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  // The temporary folder itself may be writable by all; the checks of owner and mode start with
  // the folders below it.
  EnvScope tmp("TMPDIR", shared);

  // The ids and the encoded path are made before the fork, so that the child needs no lookup and
  // no memory allocation.
  const uid_t otherUid = other->pw_uid;
  const gid_t otherGid = other->pw_gid;
  const QByteArray planted = QFile::encodeName(shared + QStringLiteral("/planted"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) { // system calls only: other threads may hold locks
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(otherGid) != 0 || ::setuid(otherUid) != 0)
      _exit(3);
    // Mode 0755 lets only the owner write, so the check on write access passes and the owner is
    // the one thing wrong. _exit ends the child without running the exit handlers it inherited
    // from the test program.
    _exit(::mkdir(planted.constData(), 0755) == 0 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not plant the folder: "
                                                             << status;
  ExpectRefused(QStringLiteral("planted"), QFileInfo(shared).canonicalFilePath() + QStringLiteral("/planted"),
                "FolderNotOwnedByUser");
  // Asked for a folder further down, the check still stops at the planted level and names that
  // one.
  ExpectRefused(QStringLiteral("planted/inner"), QFileInfo(shared).canonicalFilePath() + QStringLiteral("/planted"),
                "FolderNotOwnedByUser");
}

// Four processes take 50 numbered names each from one folder at once: every
// file is made, none twice, none lost.
TEST(GetTempFile, FourProcessesRace) {
  TempDir dir;
  EnvScope tmp("TMPDIR", dir.path());
  constexpr int processes = 4, perProcess = 50;
  // The pipe serves as a starting gate: no byte is ever written, and closing it is the signal.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A child has to close its own copy of the write end, because the read below ends only when
      // no process holds that end open.
      close(start[1]);
      char go;
      if (read(start[0], &go, 1) != 0) // waits until the parent closes the pipe
        _exit(3);
      // Each child writes a list of its own, so the lists cannot mix.
      QFile names(dir.file(QStringLiteral("names-%1").arg(p)));
      if (!names.open(QIODevice::WriteOnly))
        _exit(4);
      try {
        for (int i = 0; i < perProcess; ++i)
          names.write(QFile::encodeName(TResourceHelper::GetTempFile(QStringLiteral("race"), QStringLiteral("dat"))) +
                      '\n');
      } catch (...) {
        // An exception must not leave this block; the child would otherwise go on to run the
        // parent's part of the test.
        _exit(5);
      }
      // _exit runs no destructors, so the buffered names have to be written out here.
      names.close();
      _exit(0);
    }
    children.push_back(child);
  }
  close(start[0]);
  close(start[1]); // all children start now
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child's exit code tells where it stopped: 3 at the gate, 4 at its list, 5 in GetTempFile.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }

  // A set drops repeats, so fewer than 200 entries means that two calls returned the same name.
  QSet<QString> returned;
  for (int p = 0; p < processes; ++p) {
    QFile names(dir.file(QStringLiteral("names-%1").arg(p)));
    ASSERT_TRUE(names.open(QIODevice::ReadOnly));
    // Each name ends with a line feed, so the last piece of the split is empty and is skipped.
    for (const QByteArray &line : names.readAll().split('\n')) {
      if (!line.isEmpty())
        returned.insert(QFileInfo(QFile::decodeName(line)).fileName());
    }
  }
  QSet<QString> expected;
  // The numbers must have no gaps: 200 files take 00000000 to 000000C7. Upper case is applied
  // before the extension is added, which stays lower case.
  for (int i = 0; i < processes * perProcess; ++i)
    expected.insert(QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper() + QStringLiteral(".dat"));
  const QStringList onDisk = QDir(dir.file("race")).entryList(QDir::Files);
  EXPECT_EQ(returned.size(), processes * perProcess) << "a name was given twice";
  EXPECT_EQ(QSet<QString>(onDisk.begin(), onDisk.end()), returned);
  EXPECT_EQ(returned, expected);
}

// ---------------------------------------------------------------------------
// Storage folders

TEST(StorageFolders, UserStoreBelowXdgDataHomeWithTheBuiltInCompany) {
  TempDir dir;
  EnvScope xdg("XDG_DATA_HOME", dir.file("data/home")); // missing: made for the user alone
  // Both missing levels, data and home, are made along with the company folder.
  const QString path = TResourceHelper::GetUserStorePath();
  EXPECT_EQ(path, dir.file("data/home/Tarnwick"));
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_EQ(QFileInfo(dir.file("data/home")).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
  EXPECT_EQ(TResourceHelper::GetUserStorePath(), path) << "the same folder again";
}

TEST(StorageFolders, UserStoreWithoutXdgDataHome) {
  TempDir dir;
  EnvScope home("HOME", dir.path());
  // A relative path in this variable is passed over, and the folder below HOME is used as if the
  // variable were not set.
  EnvScope xdg("XDG_DATA_HOME", QStringLiteral("relative/ignored"));
  EXPECT_EQ(TResourceHelper::GetUserStorePath(), dir.file(".local/share/Tarnwick"));
  EXPECT_TRUE(QFileInfo(dir.file(".local/share/Tarnwick")).isDir());
}

TEST(StorageFolders, CommonPathBelowVarLib) {
  // Looked up before the call, since the call may create the folder and the test should remove
  // only what it made itself.
  const bool existed = QFileInfo::exists(QStringLiteral("/var/lib/Tarnwick"));
  const QString path = TResourceHelper::GetCommonPath();
  EXPECT_EQ(path, QStringLiteral("/var/lib/Tarnwick"));
  // rmdir removes an empty folder only, so anything stored there in the meantime stays.
  if (!existed)
    QDir().rmdir(path); // leave the machine as it was
}

} // namespace
