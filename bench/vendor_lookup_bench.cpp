// Vendor lookups on the installed IEEE registry files.
//
//   vendor_lookup_bench                      Google Benchmark: warm lookups over
//                                            100 to 100,000 addresses, and a fresh
//                                            registry object with one lookup
//   vendor_lookup_bench --pass FILE ROUNDS [REPEATS]
//                                            one warm-up pass over the addresses in
//                                            FILE (one a line), then ROUNDS timed
//                                            passes, each over the list REPEATS
//                                            times: CPU ns per address, a line each
//   vendor_lookup_bench --one ADDRESS        one lookup as a fresh process does it;
//                                            prints the bytes read (rchar) with it
//
// bench/vendor_lookup_vs_netaddr.sh times the --pass and --one modes against
// python3-netaddr in the same run.
#include "MacWindowNotation.h"
#include "VendorRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

using namespace mac;

namespace {

// Bytes this process has read through read() and its kin so far.
qint64 bytesRead() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly))
    return -1;
  const QList<QByteArray> lines = io.readAll().split('\n');
  for (const QByteArray &line : lines)
    if (line.startsWith("rchar: "))
      return line.mid(7).toLongLong();
  return -1;
}

// CPU time of this process: on a shared machine, wall time mostly measures
// the other processes.
double cpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

std::vector<MacAddress> readAddresses(const QString &aPath) {
  std::vector<MacAddress> addresses;
  QFile file(aPath);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return addresses;
  QTextStream in(&file);
  while (!in.atEnd())
    if (const auto address = ParseMacAddress(in.readLine()))
      addresses.push_back(*address);
  return addresses;
}

int runPasses(const QString &aPath, int aRounds, int aRepeats) {
  const std::vector<MacAddress> addresses = readAddresses(aPath);
  if (addresses.empty()) {
    std::fprintf(stderr, "no addresses in %s\n", qPrintable(aPath));
    return 2;
  }
  VendorRegistry registry;
  std::size_t found = 0;
  for (const MacAddress &address : addresses) // warm-up: index opened, pages read
    found += registry.lookup(address).has_value();
  for (int round = 0; round < aRounds; ++round) {
    const double start = cpuNanoseconds();
    for (int repeat = 0; repeat < aRepeats; ++repeat)
      for (const MacAddress &address : addresses) {
        auto block = registry.lookup(address);
        benchmark::DoNotOptimize(block);
      }
    std::printf("%.1f\n", (cpuNanoseconds() - start) / static_cast<double>(addresses.size()) / aRepeats);
  }
  std::fprintf(stderr, "found %zu of %zu\n", found, addresses.size());
  return 0;
}

int runOne(const QString &aText) {
  const auto address = ParseMacAddress(aText);
  if (!address)
    return 2;
  const qint64 before = bytesRead();
  VendorRegistry registry;
  const auto block = registry.lookup(*address);
  const qint64 after = bytesRead();
  std::printf("%lld bytes read; %s\n", static_cast<long long>(after - before),
              block ? qPrintable(block->organisation) : "no vendor");
  return 0;
}

// Addresses inside blocks of the installed registry (a quarter of them with
// random first bytes, mostly unassigned), drawn with a fixed seed.
std::vector<MacAddress> sampleAddresses(std::size_t aCount) {
  VendorRegistry registry;
  std::mt19937_64 random(42);
  std::vector<MacAddress> addresses;
  while (addresses.size() < aCount) {
    const std::uint64_t value = random();
    MacAddress address;
    for (int i = 0; i < 6; ++i)
      address[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    if (addresses.size() % 4 != 0 && !registry.lookup(address))
      continue;
    addresses.push_back(address);
  }
  return addresses;
}

void BM_LookupWarm(benchmark::State &aState) {
  const auto addresses = sampleAddresses(static_cast<std::size_t>(aState.range(0)));
  VendorRegistry registry;
  std::size_t next = 0;
  for (auto _ : aState) {
    auto block = registry.lookup(addresses[next]);
    benchmark::DoNotOptimize(block);
    if (++next == addresses.size())
      next = 0;
  }
  aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_LookupWarm)->Arg(100)->Arg(10000)->Arg(100000);

// What each start of a command pays: open the index, read its header and
// the pages of one address.
void BM_OpenAndLookupOne(benchmark::State &aState) {
  const MacAddress address{0x70, 0xB3, 0xD5, 0xF2, 0xF0, 0x11};
  for (auto _ : aState) {
    VendorRegistry registry;
    auto block = registry.lookup(address);
    benchmark::DoNotOptimize(block);
  }
}
BENCHMARK(BM_OpenAndLookupOne);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if ((argc == 4 || argc == 5) && QByteArray(argv[1]) == "--pass")
    return runPasses(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                     argc == 5 ? std::max(1, QByteArray(argv[4]).toInt()) : 1);
  if (argc == 3 && QByteArray(argv[1]) == "--one")
    return runOne(QString::fromLocal8Bit(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
