// The program entry: start-up failure, the normal run to the end, and a
// command line that the toolkit must not read.
#include "ProgramEntry.h"
#include "TempDir.h"
#include "ui_uMain.h" // before uMain.h, whose global frmMain it would shadow
#include "uMain.h"

#include "rtl/ErrorBox.h"
#include "rtl/Exception.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(ProgramEntry, FailingStepEndsDoneStepsShowsErrorAndShowsNoWindow) {
  QStringList log;
  QStringList errors;
  auto previous = rtl::SetErrorBoxHook([&](const QString &text) { errors << text; });
  std::vector<TLibraryStep> steps{
      {"a", [&] { log << "init a"; }, [&] { log << "fini a"; }},
      {"b", [] { throw rtl::Exception("cannot start b"); }, [&] { log << "fini b"; }},
      {"c", [&] { log << "init c"; }, [&] { log << "fini c"; }},
  };
  bool windowSeen = false;
  // No message loop runs here, so the timer must not outlive the test and
  // fire in the next one's loop.
  QTimer watch;
  watch.setSingleShot(true);
  QObject::connect(&watch, &QTimer::timeout, [&] { windowSeen = frmMain != nullptr; QApplication::quit(); });
  watch.start(0);
  EXPECT_NE(RunProgram(steps), 0);
  rtl::SetErrorBoxHook(std::move(previous));
  EXPECT_EQ(log, QStringList({"init a", "fini a"}));
  EXPECT_EQ(errors, QStringList({"cannot start b"}));
  EXPECT_FALSE(windowSeen);
  EXPECT_EQ(frmMain, nullptr);
}

TEST(ProgramEntry, ClosingTheWindowEndsWithZeroAndFinalises) {
  QStringList log;
  std::vector<TLibraryStep> steps{{"a", [&] { log << "init a"; }, [&] { log << "fini a"; }}};
  QTimer::singleShot(0, [&] {
    ASSERT_NE(frmMain, nullptr);
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_EQ(frmMain->ui.edtMACsd->text(), "");
    log << "window shown";
    frmMain->close();
  });
  EXPECT_EQ(RunProgram(steps), 0);
  EXPECT_EQ(log, QStringList({"init a", "window shown", "fini a"}));
  EXPECT_EQ(frmMain, nullptr);
}

// The program built to quit once its window is shown, started with options
// that the toolkit would take from a command line: it must ignore them all.
// "-platform" would abort the start (no such platform plugin), and a style
// sheet that is a FIFO with no writer would block the start for ever.
TEST(ProgramEntry, ToolkitOptionsOnTheCommandLineAreIgnored) {
  TempDir dir;
  const QString fifo = dir.file("style.qss");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct {
    const char *name;
    QStringList arguments;
  } rows[] = {
      {"platform", {"-platform", "nonexistent"}},
      {"style sheet", {"-stylesheet", fifo}},
      {"several", {"-platform", "nonexistent", "-stylesheet", fifo, "-reverse", "00:11:22:33:44:55"}},
  };
  for (const auto &row : rows) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(MACFORMATTER_STARTUP_PROBE), row.arguments);
    ASSERT_TRUE(program.waitForStarted()) << row.name;
    if (!program.waitForFinished(30000)) {
      program.kill();
      program.waitForFinished();
      ADD_FAILURE() << row.name << ": the program did not end (did it read the style sheet?)";
      continue;
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << row.name << ": " << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << row.name << ": " << program.readAllStandardError().toStdString();
  }
}

// --help and --version are answered on standard output, without a display
// and without a window; any other argument leaves the program as it was, so
// without a display it says so and exits with 2.
TEST(ProgramEntry, HelpAndVersionAnswerWithoutDisplay) {
  const struct {
    const char *name;
    QStringList arguments;
    int status;
    const char *output; // on standard output, or standard error for status 2
  } rows[] = {
      {"help", {"--help"}, 0, "Usage: macformatter [--help | --version]"},
      {"version", {"--version"}, 0, "macformatter " MACFORMATTER_VERSION "\nCopyright \xC2\xA9 2026 Tarnwick\n"},
      {"first one counts", {"-x", "--version", "--help"}, 0, "macformatter " MACFORMATTER_VERSION},
      {"other arguments ignored", {"-h", "--versions", "00:11:22:33:44:55"}, 2, "no display found"},
  };
  for (const auto &row : rows) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MACFORMATTER_PROGRAM_FILE), row.arguments);
    ASSERT_TRUE(program.waitForFinished(30000)) << row.name;
    const QByteArray out = program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    EXPECT_EQ(program.exitCode(), row.status) << row.name << ": " << err.toStdString();
    EXPECT_TRUE((row.status == 0 ? out : err).contains(row.output)) << row.name << ": " << out.toStdString();
    if (row.status == 0) {
      EXPECT_TRUE(err.isEmpty()) << row.name << ": " << err.toStdString();
    }
  }
}

} // namespace
