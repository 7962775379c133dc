// File digests. Two uses:
//   digests_bench --digest md5|sha256 FILE
//     prints CalcMD5 / CalcSHA256 of FILE as `openssl dgst -r` does, so that
//     digests_vs_openssl.sh can time it against `openssl dgst` as processes
//     of the same kind, on the same file, in the same run;
//   digests_bench [benchmark options]
//     times CalcSHA256 and CalcMD5 in-process on a 64 MiB file in the page
//     cache, and the stream overloads on the same bytes in memory.
#include "ResourceHelper.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>

namespace {

constexpr qint64 fileBytes = qint64(64) << 20;

QByteArray &fileContents() {
  static QByteArray bytes = [] {
    std::mt19937_64 random(512);
    QByteArray b(fileBytes, Qt::Uninitialized);
    for (qint64 i = 0; i < fileBytes; i += 8) {
      const quint64 v = random();
      std::memcpy(b.data() + i, &v, 8);
    }
    return b;
  }();
  return bytes;
}

const QString &benchFile() {
  static QTemporaryDir dir;
  static QString path = [] {
    const QString name = dir.filePath(QStringLiteral("digest.bin"));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(fileContents()) != fileBytes)
      std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
    return name;
  }();
  return path;
}

template <QString (*Digest)(const QString &)> void fileDigest(benchmark::State &state) {
  const QString &path = benchFile();
  benchmark::DoNotOptimize(Digest(path)); // into the page cache
  for (auto _ : state)
    benchmark::DoNotOptimize(Digest(path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fileBytes);
}

template <QString (*Digest)(rtl::TStream &)> void streamDigest(benchmark::State &state) {
  rtl::TMemoryStream stream(fileContents());
  for (auto _ : state) {
    stream.SetPosition(0);
    benchmark::DoNotOptimize(Digest(stream));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fileBytes);
}

BENCHMARK_TEMPLATE(fileDigest, &TResourceHelper::CalcSHA256)->Name("CalcSHA256/file")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(fileDigest, &TResourceHelper::CalcMD5)->Name("CalcMD5/file")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(streamDigest, &TResourceHelper::CalcSHA256)
    ->Name("CalcSHA256/memory_stream")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(streamDigest, &TResourceHelper::CalcMD5)->Name("CalcMD5/memory_stream")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--digest") == 0) {
    const QString path = QString::fromLocal8Bit(argv[3]);
    const bool md5 = std::strcmp(argv[2], "md5") == 0;
    try {
      const QString digest = md5 ? TResourceHelper::CalcMD5(path) : TResourceHelper::CalcSHA256(path);
      std::printf("%s *%s\n", qPrintable(digest), argv[3]);
      return 0;
    } catch (const rtl::Exception &e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
