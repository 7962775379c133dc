// CSV export of a 1,000,000-row SQLite table (two text columns, one integer)
// through TResourceHelper::MakeCSV over Qt SQL, against the sqlite3
// command-line shell exporting the same table to CSV, in the same run.
// Prints rows per second of both, their ratio, and the export's peak memory
// beside the size of the text it builds.
#include "ResourceHelper.h"
#include "SqlQueryDataSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int RowCount = 1000000;
const QString SelectAll = QStringLiteral("SELECT name, city, n FROM people");

struct Fixture {
  QTemporaryDir dir;
  QString database;
  QString sqlite3;
};

Fixture *fixture = nullptr;

QString Output() { return fixture->dir.filePath(QStringLiteral("out.csv")); }

void CreateDatabase() {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
  db.setDatabaseName(fixture->database);
  if (!db.open())
    qFatal("cannot open %s", qPrintable(fixture->database));
  QSqlQuery q(db);
  const bool ok =
      q.exec(QStringLiteral("CREATE TABLE people(name TEXT, city TEXT, n INTEGER)")) &&
      q.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                            "INSERT INTO people SELECT 'name ' || i, 'city of ' || (i * 7 % 1000), i * 31 FROM c")
                 .arg(RowCount));
  if (!ok)
    qFatal("cannot fill the table: %s", qPrintable(q.lastError().text()));
  q.finish();
  db.close();
}

// CPU time (user and system) of the process or of its waited-for children.
double ProcessCpuSeconds(int aWho) {
  rusage usage{};
  getrusage(aWho, &usage);
  const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void MakeCsvExport(benchmark::State &state) {
  const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench"));
  double cpuSeconds = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuSeconds(RUSAGE_SELF);
    TSqlQueryDataSet dataset(db, SelectAll);
    if (!TResourceHelper::MakeCSV(&dataset, true, QStringLiteral(","), QStringLiteral("\""), Output()))
      state.SkipWithError("MakeCSV failed");
    cpuSeconds += ProcessCpuSeconds(RUSAGE_SELF) - cpuBefore;
  }
  state.counters["cpu_ms"] = 1000 * cpuSeconds / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * RowCount);
  state.counters["bytes"] = static_cast<double>(QFileInfo(Output()).size());
}

// Runs sqlite3 -csv -header on the table with its output in the file; false
// when it cannot be run or fails.
bool RunSqliteShell() {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const QByteArray output = QFile::encodeName(Output());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const QByteArray program = QFile::encodeName(fixture->sqlite3);
  const QByteArray database = QFile::encodeName(fixture->database);
  const QByteArray sql = SelectAll.toUtf8();
  char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>("-csv"),
                  const_cast<char *>("-header"), const_cast<char *>(database.constData()),
                  const_cast<char *>(sql.constData()), nullptr};
  pid_t child = 0;
  const int rc = posix_spawn(&child, program.constData(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Sqlite3ShellExport(benchmark::State &state) {
  if (fixture->sqlite3.isEmpty()) {
    state.SkipWithError("sqlite3 not found");
    return;
  }
  double cpuSeconds = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuSeconds(RUSAGE_CHILDREN);
    if (!RunSqliteShell())
      state.SkipWithError("sqlite3 failed");
    cpuSeconds += ProcessCpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
  }
  state.counters["cpu_ms"] = 1000 * cpuSeconds / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * RowCount);
  state.counters["bytes"] = static_cast<double>(QFileInfo(Output()).size());
}

// Keeps the rows per second and CPU time of every run while printing as usual.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &reports) override {
    for (const Run &run : reports) {
      if (run.run_type != Run::RT_Iteration)
        continue;
      for (const char *counter : {"items_per_second", "cpu_ms"}) {
        const auto found = run.counters.find(counter);
        if (found != run.counters.end())
          FValues[run.run_name.function_name + '/' + counter].push_back(found->second.value);
      }
    }
    ConsoleReporter::ReportRuns(reports);
  }
  // The median of a counter ("items_per_second", "cpu_ms") over the runs of
  // aName; 0 without runs.
  double Median(const std::string &aName, const char *aCounter) const {
    const auto found = FValues.find(aName + '/' + aCounter);
    if (found == FValues.end() || found->second.empty())
      return 0;
    std::vector<double> rates = found->second;
    std::sort(rates.begin(), rates.end());
    const std::size_t n = rates.size();
    return n % 2 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2;
  }

private:
  std::map<std::string, std::vector<double>> FValues;
};

long ResidentKiB(const char *aField) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith(aField))
      return line.mid(static_cast<qsizetype>(qstrlen(aField))).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}

// Peak memory of one export above what the process held before it, read
// from the kernel's high-water mark after resetting it.
void ReportMemory() {
  QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench"));
  {
    TSqlQueryDataSet warmUp(db, QStringLiteral("SELECT name, city, n FROM people LIMIT 10"));
    TResourceHelper::MakeCSV(&warmUp, true, Output());
  }
  const long before = ResidentKiB("VmRSS:");
  QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
  const bool reset = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
  clearRefs.close();
  {
    TSqlQueryDataSet dataset(db, SelectAll);
    TResourceHelper::MakeCSV(&dataset, true, QStringLiteral(","), QStringLiteral("\""), Output());
  }
  const long peak = ResidentKiB("VmHWM:");
  const double fileMiB = static_cast<double>(QFileInfo(Output()).size()) / (1024 * 1024);
  if (!reset || before < 0 || peak < 0) {
    std::printf("memory: the peak could not be measured here\n");
    return;
  }
  const double extraMiB = static_cast<double>(peak - before) / 1024;
  std::printf("memory: MakeCSV peak %.1f MiB above the %.1f MiB held before, for a %.1f MiB file "
              "(%.2f x the encoded text, %.2f x its UTF-16 form)\n",
              extraMiB, static_cast<double>(before) / 1024, fileMiB, extraMiB / fileMiB, extraMiB / (2 * fileMiB));
  if (!fixture->sqlite3.isEmpty() && QFileInfo::exists(QStringLiteral("/usr/bin/time"))) {
    // GNU time forks the shell itself, so its figure is the shell's own.
    QProcess time;
    time.setStandardOutputFile(Output());
    time.start(QStringLiteral("/usr/bin/time"), {QStringLiteral("-f"), QStringLiteral("%M"), fixture->sqlite3,
                                                 QStringLiteral("-csv"), QStringLiteral("-header"),
                                                 fixture->database, SelectAll});
    time.waitForFinished(-1);
    const QList<QByteArray> lines = time.readAllStandardError().trimmed().split('\n');
    std::printf("memory: sqlite3 shell peak resident %.1f MiB (whole process)\n",
                lines.last().toDouble() / 1024);
  }
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Fixture data;
  fixture = &data;
  if (!data.dir.isValid())
    qFatal("cannot create a temporary folder");
  data.database = data.dir.filePath(QStringLiteral("people.db"));
  data.sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
  CreateDatabase();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(data.database);
    if (!db.open())
      qFatal("cannot open %s", qPrintable(data.database));
  }

  // Ours and the peer's runs alternate, so that a change in the machine's
  // load meets both alike.
  constexpr int Rounds = 5;
  for (int round = 0; round < Rounds; ++round) {
    benchmark::RegisterBenchmark("MakeCsvExport", MakeCsvExport)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("Sqlite3ShellExport", Sqlite3ShellExport)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.Median("MakeCsvExport", "items_per_second");
  const double peer = reporter.Median("Sqlite3ShellExport", "items_per_second");
  if (ours > 0 && peer > 0) {
    std::printf("\nrows/s (median of %d, wall clock): MakeCSV %.0f, sqlite3 shell %.0f, ratio %.2f (target >= 0.80)\n",
                Rounds, ours, peer, ours / peer);
    // CPU time does not depend on what else the machine runs meanwhile.
    const double oursCpu = reporter.Median("MakeCsvExport", "cpu_ms");
    const double peerCpu = reporter.Median("Sqlite3ShellExport", "cpu_ms");
    std::printf("CPU ms per export (median): MakeCSV %.0f, sqlite3 shell %.0f, rows/s ratio by CPU time %.2f\n",
                oursCpu, peerCpu, peerCpu / oursCpu);
  }
  ReportMemory();
  benchmark::Shutdown();
  QSqlDatabase::database(QStringLiteral("bench")).close();
  QSqlDatabase::removeDatabase(QStringLiteral("bench"));
  QSqlDatabase::removeDatabase(QStringLiteral("setup"));
  return 0;
}
