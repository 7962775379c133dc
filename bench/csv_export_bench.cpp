// CSV export of a SQLite table (two text columns, one integer) through
// TResourceHelper::MakeCSV over Qt SQL, against the sqlite3 command-line
// shell exporting the same query with -csv -header to a file, at 10 thousand
// to 10 million rows. Processor time (user and system) of each whole
// process is the figure that a busy machine disturbs least. Each round runs, alternating which goes first:
//   - our export in a fresh process (this program with --export), and
//   - the sqlite3 shell (always a fresh process),
// and then our export again in this process (the warm loop: database open,
// code and converters loaded). Every figure is the median of the rounds with
// its spread (lowest to highest); the ratios are ours over the shell's, from
// the same rounds. Peak memory is the kernel's high-water mark of resident
// memory: of each whole process (GNU time), and of our export above what the
// process held before it began. Our export also flushes its file to the
// disk before renaming it into place (crash safety); the shell does not.
//
//   csv_export_bench [--rounds N] [--sizes 10000,100000,...]
#include "ResourceHelper.h"
#include "SqlQueryDataSet.h"
#include "Spread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const QString SelectAll = QStringLiteral("SELECT name, city, n FROM people");

long StatusKiB(const char *aField) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith(aField))
      return line.mid(static_cast<qsizetype>(qstrlen(aField))).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}

// Resets the process's resident high-water mark to what it holds now.
bool ResetPeak() {
  QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
  return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

QSqlDatabase OpenDatabase(const QString &aConnection, const QString &aPath) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), aConnection);
  db.setDatabaseName(aPath);
  if (!db.open())
    qFatal("cannot open %s", qPrintable(aPath));
  return db;
}

struct ExportFigures {
  double seconds = 0;
  long peakAboveStartKiB = -1; // our export only
};

// One export of ours in this process: wall time, and the peak of resident
// memory above what the process held when it began.
ExportFigures ExportHere(const QSqlDatabase &aDb, const QString &aOutput) {
  ExportFigures figures;
  const bool reset = ResetPeak();
  const long before = StatusKiB("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  {
    TSqlQueryDataSet dataset(aDb, SelectAll);
    if (!TResourceHelper::MakeCSV(&dataset, true, QStringLiteral(","), QStringLiteral("\""), aOutput))
      qFatal("MakeCSV failed");
  }
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long peak = StatusKiB("VmHWM:");
  if (reset && before >= 0 && peak >= 0)
    figures.peakAboveStartKiB = peak - before;
  return figures;
}

// The child's side of a fresh-process run: opens the database, exports once
// and writes "<peak above start in KiB>" to aFigures.
int ExportInFreshProcess(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 5)
    return 2;
  const QSqlDatabase db = OpenDatabase(QStringLiteral("child"), QString::fromLocal8Bit(argv[2]));
  const ExportFigures figures = ExportHere(db, QString::fromLocal8Bit(argv[3]));
  QFile out(QString::fromLocal8Bit(argv[4]));
  if (!out.open(QIODevice::WriteOnly))
    return 3;
  out.write(QByteArray::number(static_cast<qlonglong>(figures.peakAboveStartKiB)));
  return 0;
}

struct ProcessFigures {
  double seconds = 0;    // wall
  double cpuSeconds = 0; // user and system
  long maxRssKiB = 0;
};

// Runs aArgv under GNU time with its standard output in aStdout; wall time
// and the peak resident memory of the whole process. GNU time starts the
// program from its own small process, so the figure is the program's own:
// the kernel carries the high-water mark across exec, and a program spawned
// straight from this one would inherit this process's. Aborts the benchmark
// on failure.
ProcessFigures RunProcess(const std::vector<QByteArray> &aArgv, const QString &aStdout, const QString &aTimeFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const QByteArray output = QFile::encodeName(aStdout);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const QByteArray timeFile = QFile::encodeName(aTimeFile);
  std::vector<char *> argv = {const_cast<char *>("/usr/bin/time"), const_cast<char *>("-f"),
                              const_cast<char *>("%U %S %M"), const_cast<char *>("-o"),
                              const_cast<char *>(timeFile.constData())};
  for (const QByteArray &arg : aArgv)
    argv.push_back(const_cast<char *>(arg.constData()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int rc = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    qFatal("cannot run %s", argv[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    qFatal("%s failed", aArgv.front().constData());
  ProcessFigures figures;
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  QFile times(aTimeFile);
  if (!times.open(QIODevice::ReadOnly))
    qFatal("GNU time gave no figures");
  const QList<QByteArray> fields = times.readAll().trimmed().split('\n').last().split(' ');
  if (fields.size() != 3)
    qFatal("GNU time gave no figures");
  figures.cpuSeconds = fields[0].toDouble() + fields[1].toDouble();
  figures.maxRssKiB = fields[2].toLong();
  return figures;
}

void CreateDatabase(const QString &aPath, long aRows) {
  QSqlDatabase db = OpenDatabase(QStringLiteral("setup"), aPath);
  {
    QSqlQuery q(db);
    const bool ok =
        q.exec(QStringLiteral("CREATE TABLE people(name TEXT, city TEXT, n INTEGER)")) &&
        q.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                              "INSERT INTO people SELECT 'name ' || i, 'city of ' || (i * 7 % 1000), i * 31 FROM c")
                   .arg(aRows));
    if (!ok)
      qFatal("cannot fill the table: %s", qPrintable(q.lastError().text()));
  }
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

// "median [lowest..highest]" of aValues with aDecimals places.
std::string Spread(const std::vector<double> &aValues, int aDecimals) {
  return bench::SpreadText(bench::SpreadOf(aValues), aDecimals);
}

void RunSize(long aRows, int aRounds, const QString &aFolder, const QByteArray &aSelf, const QByteArray &aSqlite3) {
  const QString database = aFolder + QStringLiteral("/people.db");
  const QString ours = aFolder + QStringLiteral("/ours.csv");
  const QString peer = aFolder + QStringLiteral("/sqlite3.csv");
  const QString figuresFile = aFolder + QStringLiteral("/figures.txt");
  const QString discard = aFolder + QStringLiteral("/stdout.txt");
  const QString timeFile = aFolder + QStringLiteral("/time.txt");
  CreateDatabase(database, aRows);

  std::vector<double> freshCpu, peerCpu, freshTime, freshRss, freshAbove, warmTime, warmAbove, peerTime, peerRss;
  QSqlDatabase db = OpenDatabase(QStringLiteral("warm"), database);
  ExportHere(db, ours); // the warm loop starts warm: code, converters and pages loaded
  for (int round = 0; round < aRounds; ++round) {
    ProcessFigures fresh, shell;
    const auto runOurs = [&] {
      fresh = RunProcess({aSelf, "--export", QFile::encodeName(database), QFile::encodeName(ours),
                          QFile::encodeName(figuresFile)},
                         discard, timeFile);
    };
    const auto runPeer = [&] {
      shell = RunProcess({aSqlite3, "-csv", "-header", QFile::encodeName(database), SelectAll.toUtf8()}, peer, timeFile);
    };
    if (round % 2 == 0) {
      runOurs();
      runPeer();
    } else {
      runPeer();
      runOurs();
    }
    QFile figures(figuresFile);
    figures.open(QIODevice::ReadOnly);
    freshAbove.push_back(figures.readAll().toDouble() / 1024);
    const ExportFigures warm = ExportHere(db, ours);

    freshTime.push_back(fresh.seconds * 1000);
    freshCpu.push_back(fresh.cpuSeconds * 1000);
    peerCpu.push_back(shell.cpuSeconds * 1000);
    freshRss.push_back(fresh.maxRssKiB / 1024.0);
    peerTime.push_back(shell.seconds * 1000);
    peerRss.push_back(shell.maxRssKiB / 1024.0);
    warmTime.push_back(warm.seconds * 1000);
    warmAbove.push_back(warm.peakAboveStartKiB / 1024.0);
  }
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("warm"));

  std::printf("\n%ld rows, CSV of %.1f MiB (the shell's: %.1f MiB), %d rounds: median [lowest..highest]\n", aRows,
              static_cast<double>(QFileInfo(ours).size()) / (1 << 20),
              static_cast<double>(QFileInfo(peer).size()) / (1 << 20), aRounds);
  std::printf("  time ms      MakeCSV fresh %s   warm %s   sqlite3 %s\n", Spread(freshTime, 0).c_str(),
              Spread(warmTime, 0).c_str(), Spread(peerTime, 0).c_str());
  std::printf("  cpu ms       MakeCSV fresh %s   sqlite3 %s   speed sqlite3/fresh %s (processor time, 10 ms steps)\n",
              Spread(freshCpu, 0).c_str(), Spread(peerCpu, 0).c_str(),
              Spread(bench::RatiosOf(peerCpu, freshCpu), 2).c_str());
  std::printf("  time ratio   fresh/sqlite3 %s   warm/sqlite3 %s\n",
              Spread(bench::RatiosOf(freshTime, peerTime), 2).c_str(),
              Spread(bench::RatiosOf(warmTime, peerTime), 2).c_str());
  std::printf("  peak MiB     MakeCSV process %s (export above start: fresh %s, warm %s)   sqlite3 process %s\n",
              Spread(freshRss, 1).c_str(), Spread(freshAbove, 1).c_str(), Spread(warmAbove, 1).c_str(),
              Spread(peerRss, 1).c_str());
  std::printf("  peak ratio   MakeCSV process/sqlite3 process %s\n",
              Spread(bench::RatiosOf(freshRss, peerRss), 2).c_str());
  std::fflush(stdout);

  for (const QString &file : {database, ours, peer, figuresFile, discard, timeFile})
    QFile::remove(file);
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && qstrcmp(argv[1], "--export") == 0)
    return ExportInFreshProcess(argc, argv);

  QCoreApplication app(argc, argv);
  int rounds = 5;
  std::vector<long> sizes = {10000, 100000, 1000000, 10000000};
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QStringLiteral("--rounds")) {
      rounds = std::max(1, args[i + 1].toInt());
    } else if (args[i] == QStringLiteral("--sizes")) {
      sizes.clear();
      for (const QString &size : args[i + 1].split(u','))
        sizes.push_back(size.toLong());
    }
  }
  const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
  if (sqlite3.isEmpty() || !QFileInfo::exists(QStringLiteral("/usr/bin/time"))) {
    // 77: cannot run here, nothing measured.
    std::fprintf(stderr, "cannot run: needs sqlite3 and GNU time (Debian packages sqlite3, time)\n");
    return 77;
  }
  QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/csv-export-bench-XXXXXX"));
  if (!folder.isValid())
    qFatal("cannot create a temporary folder");
  const QByteArray self = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());

  std::printf("CSV export: MakeCSV (Qt SQL, crash-safe file replacement with fsync) against sqlite3 -csv -header\n");
  for (const long rows : sizes)
    RunSize(rows, rows >= 10000000 ? std::min(rounds, 3) : rounds, folder.path(), self, QFile::encodeName(sqlite3));
  return 0;
}
