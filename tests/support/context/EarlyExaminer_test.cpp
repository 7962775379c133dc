// EarlyExaminer: the walk up the process tree (fake /proc trees and a real
// child process), the chain questions and the start-up values.
#include "EarlyExaminer.h"
#include "context/ProcessTableRows_p.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Writes one process entry of a fake /proc tree.
struct FakeProcess {
  quint32 id;
  quint32 parent;
  QString comm;
  QString exeTarget; // empty: no exe link
  QByteArray cmdline;
};

void writeFakeProcess(const TempDir &aRoot, const FakeProcess &aProcess) {
  const QString folder = aRoot.file(QString::number(aProcess.id));
  QDir().mkpath(folder);
  QFile stat(folder + QStringLiteral("/stat"));
  ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
  stat.write(QStringLiteral("%1 (%2) S %3 %1 %1 0 -1 4194304\n")
                 .arg(aProcess.id)
                 .arg(aProcess.comm)
                 .arg(aProcess.parent)
                 .toUtf8());
  if (!aProcess.exeTarget.isEmpty()) {
    ASSERT_TRUE(QFile::link(aProcess.exeTarget, folder + QStringLiteral("/exe")));
  }
  QFile cmdline(folder + QStringLiteral("/cmdline"));
  ASSERT_TRUE(cmdline.open(QIODevice::WriteOnly));
  cmdline.write(aProcess.cmdline);
}

EarlyExaminer::TProcessChainResult walk(const TempDir &aRoot, quint32 aId) {
  const QString root = aRoot.path();
  return EarlyExaminer::ExamineProcessChain(aId, [&root](quint32 id) { return context::ReadProcessEntry(id, root); });
}

TEST(ProcessChain, WalksAncestorsFarthestFirst) {
  TempDir root;
  writeFakeProcess(root, {1, 0, "systemd", "/usr/lib/systemd/systemd", {}});
  writeFakeProcess(root, {40, 1, "bash", "/usr/bin/bash", {}});
  writeFakeProcess(root, {77, 40, "macformatter", "/opt/mac formatter/macformatter (deleted)", {}});
  // Not an ancestor: never read, so its damage does no harm.
  writeFakeProcess(root, {99, 1, "other", {}, {}});
  QFile::resize(root.file("99/stat"), 0);
  const auto found = walk(root, 77);
  EXPECT_FALSE(found.Failed);
  EXPECT_EQ(found.ProcessChain, "systemd/bash/macformatter");
  EXPECT_EQ(found.ProcessExeName, "macformatter");
  EXPECT_EQ(found.ParentExeName, "bash");
}

TEST(ProcessChain, NameFromArgumentsThenFromShortName) {
  TempDir root;
  // Another user's process: no readable exe link, its first argument names it.
  writeFakeProcess(root, {2, 0, "sshd", {}, QByteArray("/usr/sbin/sshd\0-D\0", 18)});
  // A kernel thread: neither link nor arguments; the short name, with its
  // spaces and parentheses, stands.
  writeFakeProcess(root, {3, 2, "odd (name) x", {}, {}});
  const auto found = walk(root, 3);
  EXPECT_EQ(found.ProcessChain, "sshd/odd (name) x");
}

TEST(ProcessChain, VanishedParentEndsTheChain) {
  TempDir root;
  writeFakeProcess(root, {50, 49, "orphan", "/usr/bin/orphan", {}});
  const auto found = walk(root, 50);
  EXPECT_FALSE(found.Failed);
  EXPECT_EQ(found.ProcessChain, "orphan");
  EXPECT_EQ(found.ParentExeName, "");
}

TEST(ProcessChain, CycleEndsAtTheFirstIdVisitedAgain) {
  TempDir root;
  // Reused ids can close a circle: 10 -> 20 -> 30 -> 10.
  writeFakeProcess(root, {10, 20, "a", "/bin/a", {}});
  writeFakeProcess(root, {20, 30, "b", "/bin/b", {}});
  writeFakeProcess(root, {30, 10, "c", "/bin/c", {}});
  const auto found = walk(root, 10);
  EXPECT_FALSE(found.Failed);
  EXPECT_EQ(found.ProcessChain, "c/b/a");
  EXPECT_EQ(found.ParentExeName, "b");
  // A process that is its own parent, as the idle process is.
  writeFakeProcess(root, {0, 0, "idle", "/bin/idle", {}});
  EXPECT_EQ(walk(root, 0).ProcessChain, "idle");
}

TEST(ProcessChain, UnreadableOrDamagedEntries) {
  TempDir root;
  writeFakeProcess(root, {5, 4, "child", "/bin/child", {}});
  QDir().mkpath(root.file("4")); // parent folder without stat: ends the walk
  writeFakeProcess(root, {7, 5, "x", "/bin/x", {}});
  QFile damaged(root.file("7/stat"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
  damaged.write("7 (x S"); // no closing parenthesis, no parent
  damaged.close();
  EXPECT_EQ(walk(root, 5).ProcessChain, "child");
  // The process itself cannot be read: the walk fails.
  EXPECT_TRUE(walk(root, 7).Failed);
  EXPECT_TRUE(walk(root, 8).Failed);
}

TEST(ProcessChain, RealChildSeesItsParent) {
  // A real child process: its chain ends with its own file name after this
  // test program's, and its parent is this program.
  QProcess child;
  child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(child.waitForStarted());
  const auto found = EarlyExaminer::ExamineProcessChain(static_cast<quint32>(child.processId()), [](quint32 id) {
    return context::ReadProcessEntry(id, platform::DefaultProcRoot());
  });
  child.kill();
  child.waitForFinished();
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  EXPECT_FALSE(found.Failed);
  EXPECT_EQ(found.ProcessExeName, "sleep");
  EXPECT_EQ(found.ParentExeName, self);
  EXPECT_TRUE(found.ProcessChain.endsWith(self + QStringLiteral("/sleep"))) << qPrintable(found.ProcessChain);
}

struct ChainCase {
  const char *name;
  QString chain;
  QString lines;
  bool contains;
};

const ChainCase chainCases[] = {
    {"ServiceMarkerInOtherCase", "wininit.exe/SERVICES.EXE/tool", "WinInit.Exe/services.exe/", true},
    {"PlainSubstringTest", "init/my-w3wp.exe/tool", "w3wp.exe", true},
    {"SecondLineMatches", "init/httpd/tool", "w3wp.exe\r\nhttpd", true},
    {"LinesTrimmedOfBlanksAndControls", "init/httpd/tool", " \t w3wp.exe\n\thttpd \r", true},
    {"BlankLinesNeverMatch", "init/httpd/tool", "\n   \n\t\r\n", false},
    {"EmptyList", "init/httpd/tool", "", false},
    {"NoLineMatches", "init/bash/tool", "w3wp.exe\nhttpd", false},
    {"OnlyAsciiLettersFoldCase", QString::fromUtf8("init/\xC3\xA9/tool"), QString::fromUtf8("\xC3\x89"), false},
};

class ChainContainsTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainContainsTest, Decides) {
  const QString saved = EarlyExaminer::ProcessChain;
  EarlyExaminer::ProcessChain = GetParam().chain;
  EXPECT_EQ(EarlyExaminer::ChainContains(GetParam().lines), GetParam().contains);
  EarlyExaminer::ProcessChain = saved;
}

INSTANTIATE_TEST_SUITE_P(EarlyExaminer, ChainContainsTest, ::testing::ValuesIn(chainCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(EarlyExaminer, DesktopStartAndTwoLineSettings) {
  EarlyExaminer::Initialize();
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  EXPECT_EQ(EarlyExaminer::ProcessExeName, self);
  EXPECT_TRUE(EarlyExaminer::ProcessChain.endsWith(self));
  EXPECT_EQ(EarlyExaminer::GetModulePath(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
  EXPECT_FALSE(EarlyExaminer::IsServiceProcess());
  EXPECT_FALSE(EarlyExaminer::IsWebProcess());
  EXPECT_TRUE(EarlyExaminer::IsDesktopProcess());

  // Each line of a setting is an alternative; the settings are read anew.
  const QString savedWeb = EarlyExaminer::WebServerProcesses;
  EarlyExaminer::WebServerProcesses = QStringLiteral("w3wp.exe\n") + self.toUpper();
  EXPECT_TRUE(EarlyExaminer::IsWebProcess());
  EXPECT_FALSE(EarlyExaminer::IsDesktopProcess());
  EarlyExaminer::WebServerProcesses = savedWeb;
  const QString savedService = EarlyExaminer::ServiceProcessChain;
  EarlyExaminer::ServiceProcessChain = QStringLiteral("\n  \n") + self + QStringLiteral("\n");
  EXPECT_TRUE(EarlyExaminer::IsServiceProcess());
  EarlyExaminer::ServiceProcessChain = savedService;
  EXPECT_TRUE(EarlyExaminer::IsDesktopProcess());
}

} // namespace
