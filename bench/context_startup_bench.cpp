// Start-up steps b (process context) and c (the helper class's state) with
// many other processes running. The steps do their work once per process,
// so each of their measurements runs in a fresh process: the program starts
// itself with --probe, which creates the application object, times the two
// steps and prints the microseconds. The process chain alone is also timed
// in a warm loop.
//
// The peer, timed in the same run and in turn with ours, builds the process
// chain the way a process snapshot does: it reads every process's entry
// first and then walks the chain in that table. Ours reads only the
// ancestors. Medians of the rounds with their spread, and the ratio round
// by round.
//
//   context_startup_bench [--children=N] [--rounds=N]
#include "EarlyExaminer.h"
#include "ResourceHelper.h"
#include "context/ProcessTableRows_p.h"

#include "PairedRuns.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The peer: every process's row first, as a snapshot has them, then the walk.
EarlyExaminer::TProcessChainResult snapshotChain(quint32 aProcessId) {
  const QString root = platform::DefaultProcRoot();
  QHash<quint32, EarlyExaminer::TPE> table;
  for (const QString &name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    const quint32 id = name.toUInt(&numeric);
    if (!numeric)
      continue;
    if (const auto row = context::ReadProcessEntry(id, root))
      table.insert(id, *row);
  }
  return EarlyExaminer::ExamineProcessChain(aProcessId, [&table](quint32 id) -> std::optional<EarlyExaminer::TPE> {
    const auto found = table.constFind(id);
    return found == table.constEnd() ? std::nullopt : std::optional<EarlyExaminer::TPE>(*found);
  });
}

// --probe=ours|peer: steps b and c in this fresh process, processor
// microseconds (user and system: reading /proc is the kernel's work) to
// stdout. Processor time, so that a busy machine's waits do not count.
int runProbe(int argc, char **argv, bool aPeer) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const double start = ThreadCpuSeconds();
  if (aPeer) {
    benchmark::DoNotOptimize(snapshotChain(platform::CurrentProcessId()));
    EarlyExaminer::SetModulePath();
  } else {
    EarlyExaminer::Initialize();
  }
  TResourceHelper::ClassInitialize();
  std::printf("%.1f\n", (ThreadCpuSeconds() - start) * 1e6);
  return 0;
}

double probeSeconds(const char *aMode) {
  QProcess probe;
  probe.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--probe=") + QLatin1String(aMode)});
  if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
    return -1;
  return probe.readAllStandardOutput().trimmed().toDouble() / 1e6;
}

// The chain of this process, aCalls times over, in processor seconds per call.
double warmChainSeconds(bool aPeer, int aCalls) {
  const quint32 self = platform::CurrentProcessId();
  const QString root = platform::DefaultProcRoot();
  const double start = ThreadCpuSeconds();
  for (int i = 0; i < aCalls; ++i) {
    if (aPeer)
      benchmark::DoNotOptimize(snapshotChain(self));
    else
      benchmark::DoNotOptimize(EarlyExaminer::ExamineProcessChain(
          self, [&root](quint32 id) { return context::ReadProcessEntry(id, root); }));
  }
  return (ThreadCpuSeconds() - start) / aCalls;
}

// Idle processes that the measurement has to live beside; they die with us.
std::vector<pid_t> startIdleProcesses(int aCount) {
  std::vector<pid_t> children;
  children.reserve(static_cast<std::size_t>(aCount));
  const pid_t parent = getpid();
  for (int i = 0; i < aCount; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent)
        _exit(0);
      for (;;)
        pause();
    }
    if (child < 0) {
      std::fprintf(stderr, "could start only %d of %d processes\n", i, aCount);
      break;
    }
    children.push_back(child);
  }
  return children;
}

void endProcesses(const std::vector<pid_t> &aChildren) {
  for (const pid_t child : aChildren)
    kill(child, SIGKILL);
  for (const pid_t child : aChildren)
    waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char **argv) {
  int childCount = 2000;
  int rounds = 21;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--probe=", 8) == 0)
      return runProbe(argc, argv, std::strcmp(argv[i] + 8, "peer") == 0);
    if (std::strncmp(argv[i], "--children=", 11) == 0)
      childCount = std::atoi(argv[i] + 11);
    else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
      rounds = std::max(1, std::atoi(argv[i] + 9));
  }

  // Started before any thread exists, so the children only ever pause.
  const std::vector<pid_t> children = startIdleProcesses(childCount);
  const qsizetype running = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
  std::printf("processes running: about %lld (%zu started for this run); peer: a full process snapshot\n",
              static_cast<long long>(running), children.size());

  const TPairedRuns fresh = RunPaired(rounds, [] { return probeSeconds("ours"); }, [] { return probeSeconds("peer"); });
  PrintPaired("steps b+c, fresh process (cpu)", "snapshot", fresh, 1e3, "ms");
  const TPairedRuns warm =
      RunPaired(rounds, [] { return warmChainSeconds(false, 20); }, [] { return warmChainSeconds(true, 20); });
  PrintPaired("process chain, warm loop (cpu)", "snapshot", warm, 1e6, "us");
  endProcesses(children);
  std::printf("target: steps b+c below 5 ms in a fresh process (median above)\n");
  return 0;
}
