// File digests. Two uses:
//   digests_bench --digest md5|sha256 FILE [READ_SIZE]
//     prints CalcMD5 / CalcSHA256 of FILE as `openssl dgst -r` does, so that
//     digests_vs_openssl.sh can time it against `openssl dgst` as processes
//     of the same kind, on the same file, in the same run. With READ_SIZE
//     the file is read from the system in pieces of that many bytes (the
//     stream overload over a file stream that reads piecewise) instead of
//     the library's own 64 KiB blocks: at 8192, the size `openssl dgst`
//     reads, the two do the same work;
//   digests_bench [benchmark options]
//     times CalcSHA256 and CalcMD5 in-process on a 64 MiB file in the page
//     cache, at the library's read size and at 8 KiB, and the stream
//     overloads on the same bytes in memory; medians of several runs.
#include "ResourceHelper.h"
#include "rtl/FileStream.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr qint64 fileBytes = qint64(64) << 20;
// What `openssl dgst` asks the system for at a time.
constexpr qint64 opensslReadSize = 8192;

// A stream over another that fetches what is asked of it in reads of at most
// aPieceSize bytes, so that the system sees reads of that size whatever the
// caller's block size.
class TPiecewiseStream : public rtl::TStream {
public:
  TPiecewiseStream(rtl::TStream &aInner, qint64 aPieceSize) : FInner(aInner), FPieceSize(aPieceSize) {}
  qint64 Read(void *aBuffer, qint64 aCount) override {
    qint64 done = 0;
    while (done < aCount) {
      const qint64 n = FInner.Read(static_cast<char *>(aBuffer) + done, std::min(FPieceSize, aCount - done));
      if (n <= 0)
        break;
      done += n;
    }
    return done;
  }
  qint64 Write(const void *aBuffer, qint64 aCount) override { return FInner.Write(aBuffer, aCount); }
  qint64 Seek(qint64 aOffset, rtl::TSeekOrigin aOrigin) override { return FInner.Seek(aOffset, aOrigin); }
  qint64 Size() const override { return FInner.Size(); }
  void SetSize(qint64 aSize) override { FInner.SetSize(aSize); }

private:
  rtl::TStream &FInner;
  qint64 FPieceSize;
};

// The digest of the file at aPath, read from the system aReadSize bytes at a time.
template <QString (*Digest)(rtl::TStream &)> QString digestReadingPieces(const QString &aPath, qint64 aReadSize) {
  rtl::TFileStream file(aPath, rtl::fmOpenRead | rtl::fmShareDenyNone);
  TPiecewiseStream pieces(file, aReadSize);
  return Digest(pieces);
}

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

template <QString (*Digest)(rtl::TStream &)> void fileDigestAtOpensslReadSize(benchmark::State &state) {
  const QString &path = benchFile();
  benchmark::DoNotOptimize(digestReadingPieces<Digest>(path, opensslReadSize));
  for (auto _ : state)
    benchmark::DoNotOptimize(digestReadingPieces<Digest>(path, opensslReadSize));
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

// Several runs of each, reported as median, spread (min to max) and the
// coefficient of variation, never as the best run.
void medianOfRuns(benchmark::internal::Benchmark *b) {
  b->Unit(benchmark::kMillisecond)
      ->Repetitions(7)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK_TEMPLATE(fileDigest, &TResourceHelper::CalcSHA256)->Name("CalcSHA256/file")->Apply(medianOfRuns);
BENCHMARK_TEMPLATE(fileDigestAtOpensslReadSize, &TResourceHelper::CalcSHA256)
    ->Name("CalcSHA256/file_8KiB_reads")
    ->Apply(medianOfRuns);
BENCHMARK_TEMPLATE(fileDigest, &TResourceHelper::CalcMD5)->Name("CalcMD5/file")->Apply(medianOfRuns);
BENCHMARK_TEMPLATE(fileDigestAtOpensslReadSize, &TResourceHelper::CalcMD5)
    ->Name("CalcMD5/file_8KiB_reads")
    ->Apply(medianOfRuns);
BENCHMARK_TEMPLATE(streamDigest, &TResourceHelper::CalcSHA256)->Name("CalcSHA256/memory_stream")->Apply(medianOfRuns);
BENCHMARK_TEMPLATE(streamDigest, &TResourceHelper::CalcMD5)->Name("CalcMD5/memory_stream")->Apply(medianOfRuns);

} // namespace

int main(int argc, char **argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--digest") == 0) {
    const QString path = QString::fromLocal8Bit(argv[3]);
    const bool md5 = std::strcmp(argv[2], "md5") == 0;
    const qint64 readSize = argc == 5 ? std::atoll(argv[4]) : 0;
    try {
      QString digest;
      if (readSize > 0)
        digest = md5 ? digestReadingPieces<&TResourceHelper::CalcMD5>(path, readSize)
                     : digestReadingPieces<&TResourceHelper::CalcSHA256>(path, readSize);
      else
        digest = md5 ? TResourceHelper::CalcMD5(path) : TResourceHelper::CalcSHA256(path);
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
