// Start-up steps b (process context) and c (the helper class's state) with
// many other processes running. Each measurement runs in a fresh process,
// since both steps do their work once per process: the program starts
// itself with --probe, which creates the application object, times the two
// steps and prints the microseconds.
//
// The peer, timed in the same run, builds the process chain the way a
// process snapshot does: it reads every process's entry first and then
// walks the chain in that table. Ours reads only the ancestors.
//
//   context_startup_bench [--children=N] [benchmark options]
#include "EarlyExaminer.h"
#include "ResourceHelper.h"
#include "platform/ProcessTable.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <chrono>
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
    if (const auto row = platform::ReadProcessRow(id, root))
      table.insert(id, *row);
  }
  return EarlyExaminer::ExamineProcessChain(aProcessId, [&table](quint32 id) -> std::optional<EarlyExaminer::TPE> {
    const auto found = table.constFind(id);
    return found == table.constEnd() ? std::nullopt : std::optional<EarlyExaminer::TPE>(*found);
  });
}

// --probe=ours|peer: steps b and c in this fresh process, microseconds to stdout.
int runProbe(int argc, char **argv, bool aPeer) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const auto start = std::chrono::steady_clock::now();
  if (aPeer) {
    benchmark::DoNotOptimize(snapshotChain(platform::CurrentProcessId()));
    EarlyExaminer::SetModulePath();
  } else {
    EarlyExaminer::Initialize();
  }
  TResourceHelper::ClassInitialize();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%lld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
  return 0;
}

double probeSeconds(const char *aMode) {
  QProcess probe;
  probe.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--probe=") + QLatin1String(aMode)});
  if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
    return -1;
  return probe.readAllStandardOutput().trimmed().toDouble() / 1e6;
}

struct Totals {
  double seconds = 0;
  long long runs = 0;
  double mean() const { return runs ? seconds / static_cast<double>(runs) : 0; }
};
Totals oursStartup, peerStartup, oursWalk, peerWalk;

void startupSteps(benchmark::State &state, const char *aMode, Totals *aTotals) {
  for (auto _ : state) {
    const double seconds = probeSeconds(aMode);
    if (seconds < 0) {
      state.SkipWithError("probe failed");
      return;
    }
    state.SetIterationTime(seconds);
    aTotals->seconds += seconds;
    ++aTotals->runs;
  }
}
BENCHMARK_CAPTURE(startupSteps, b_and_c_ours, "ours", &oursStartup)->UseManualTime()->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startupSteps, b_and_c_snapshot_peer, "peer", &peerStartup)->UseManualTime()->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void processChain(benchmark::State &state, bool aPeer, Totals *aTotals) {
  const quint32 self = platform::CurrentProcessId();
  const QString root = platform::DefaultProcRoot();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (aPeer)
      benchmark::DoNotOptimize(snapshotChain(self));
    else
      benchmark::DoNotOptimize(EarlyExaminer::ExamineProcessChain(
          self, [&root](quint32 id) { return platform::ReadProcessRow(id, root); }));
    aTotals->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++aTotals->runs;
  }
}
BENCHMARK_CAPTURE(processChain, ancestors_ours, false, &oursWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(processChain, snapshot_peer, true, &peerWalk)->Unit(benchmark::kMicrosecond);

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
  std::vector<char *> arguments;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--probe=", 8) == 0)
      return runProbe(argc, argv, std::strcmp(argv[i] + 8, "peer") == 0);
    if (std::strncmp(argv[i], "--children=", 11) == 0)
      childCount = std::atoi(argv[i] + 11);
    else
      arguments.push_back(argv[i]);
  }
  int benchmarkArgc = static_cast<int>(arguments.size());
  benchmark::Initialize(&benchmarkArgc, arguments.data());

  // Started before any thread exists, so the children only ever pause.
  const std::vector<pid_t> children = startIdleProcesses(childCount);
  const qsizetype running = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
  std::printf("processes running: about %lld (%zu started for this run)\n", static_cast<long long>(running),
              children.size());
  benchmark::RunSpecifiedBenchmarks();
  endProcesses(children);

  std::printf("\nsteps b+c, mean of fresh processes: ours %.3f ms, snapshot peer %.3f ms, ratio ours/peer %.2f "
              "(target: ours below 5 ms)\n",
              oursStartup.mean() * 1e3, peerStartup.mean() * 1e3,
              peerStartup.mean() > 0 ? oursStartup.mean() / peerStartup.mean() : 0.0);
  std::printf("process chain alone: ours %.1f us, snapshot peer %.1f us, ratio ours/peer %.3f\n",
              oursWalk.mean() * 1e6, peerWalk.mean() * 1e6, peerWalk.mean() > 0 ? oursWalk.mean() / peerWalk.mean() : 0.0);
  benchmark::Shutdown();
  return 0;
}
