// Base64 of a file through the library's streaming encoder and decoder
// (rtl::TBase64Encoder, TBase64Decoder), 1 MiB pieces read and written with
// plain system calls, against coreutils `base64` and `base64 -d` on the same
// file in the page cache. Each round runs both as fresh processes under GNU
// time, the peer first in every other round; the figures are processor time
// (user and system), medians with their spread, and the speed ratio peer /
// ours taken round by round. Our encoded text (LF line breaks) must equal
// coreutils' byte for byte, and both decodings must give the file back.
//
//   base64_stream_bench [--rounds N] [--size-mib M]
//   base64_stream_bench --encode IN OUT | --decode IN OUT   (one run of ours)
#include "Spread.h"
#include "rtl/Base64.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr qint64 pieceBytes = qint64(1) << 20;

bool writeAll(int aFd, const char *aData, qint64 aSize) {
  while (aSize > 0) {
    const ssize_t n = ::write(aFd, aData, static_cast<size_t>(aSize));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    aData += n;
    aSize -= n;
  }
  return true;
}

// One run of ours: aIn encoded (or decoded) piece by piece to aOut.
int runOurs(bool aEncode, const char *aIn, const char *aOut) {
  const int in = ::open(aIn, O_RDONLY | O_CLOEXEC);
  const int out = ::open(aOut, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) {
    std::fprintf(stderr, "cannot open %s or %s: %s\n", aIn, aOut, std::strerror(errno));
    return 1;
  }
  ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<char> piece(static_cast<std::size_t>(pieceBytes));
  std::vector<char> result(static_cast<std::size_t>(
      std::max(rtl::TBase64Encoder::MaxEncodedSize(pieceBytes), rtl::TBase64Decoder::BufferSize(pieceBytes))));
  rtl::TBase64Encoder encoder(rtl::TBase64LineBreak::Lf);
  rtl::TBase64Decoder decoder;
  uchar *bytes = reinterpret_cast<uchar *>(result.data());
  for (;;) {
    const ssize_t n = ::read(in, piece.data(), piece.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      std::fprintf(stderr, "cannot read %s: %s\n", aIn, std::strerror(errno));
      return 1;
    }
    qint64 count;
    if (n == 0)
      count = aEncode ? encoder.Finish(result.data()) : decoder.Finish(bytes);
    else
      count = aEncode ? encoder.Encode(reinterpret_cast<const uchar *>(piece.data()), n, result.data())
                      : decoder.Decode(piece.data(), n, bytes);
    if (!writeAll(out, result.data(), count)) {
      std::fprintf(stderr, "cannot write %s: %s\n", aOut, std::strerror(errno));
      return 1;
    }
    if (n == 0)
      break;
  }
  ::close(in);
  return ::close(out) == 0 ? 0 : 1;
}

// Processor seconds (user and system) of aArgv run under GNU time, its
// standard output to aStdout; negative when it fails.
double cpuSeconds(const std::vector<std::string> &aArgv, const std::string &aStdout, const std::string &aTimes) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, aStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {"/usr/bin/time", "-f", "%U %S", "-o", aTimes};
  args.insert(args.end(), aArgv.begin(), aArgv.end());
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int rc = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  double user = 0, system = 0;
  FILE *times = std::fopen(aTimes.c_str(), "r");
  const bool read = times && std::fscanf(times, "%lf %lf", &user, &system) == 2;
  if (times)
    std::fclose(times);
  return read ? user + system : -1;
}

QByteArray contents(const std::string &aPath) {
  QFile file(QString::fromStdString(aPath));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void printLine(const char *aLabel, const std::vector<double> &aOurs, const std::vector<double> &aPeer, double aMiB) {
  std::vector<double> ours, peer;
  for (const double s : aOurs)
    ours.push_back(aMiB / s);
  for (const double s : aPeer)
    peer.push_back(aMiB / s);
  std::printf("%-8s ours %s MiB/s   coreutils %s MiB/s   speed ours/coreutils %s\n", aLabel,
              bench::SpreadText(bench::SpreadOf(ours), 0).c_str(), bench::SpreadText(bench::SpreadOf(peer), 0).c_str(),
              bench::SpreadText(bench::SpreadOf(bench::RatiosOf(aPeer, aOurs)), 2).c_str());
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && (std::strcmp(argv[1], "--encode") == 0 || std::strcmp(argv[1], "--decode") == 0))
    return runOurs(std::strcmp(argv[1], "--encode") == 0, argv[2], argv[3]);
  int rounds = 5;
  qint64 sizeMiB = 256;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0)
      rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--size-mib") == 0)
      sizeMiB = std::max(1, std::atoi(argv[i + 1]));
  }
  // 77: cannot run here, nothing measured.
  if (::access("/usr/bin/base64", X_OK) != 0 || ::access("/usr/bin/time", X_OK) != 0) {
    std::fprintf(stderr, "cannot run: needs /usr/bin/base64 and GNU time (Debian packages coreutils, time)\n");
    return 77;
  }
  char folderTemplate[] = "/tmp/base64-bench-XXXXXX";
  if (!::mkdtemp(folderTemplate)) {
    std::fprintf(stderr, "cannot create a temporary folder\n");
    return 1;
  }
  const std::string folder = folderTemplate;
  const std::string raw = folder + "/raw", ourText = folder + "/ours.b64", peerText = folder + "/peer.b64",
                    ourBytes = folder + "/ours.raw", peerBytes = folder + "/peer.raw", times = folder + "/times";
  {
    QByteArray bytes(sizeMiB << 20, Qt::Uninitialized);
    std::mt19937_64 random(7);
    for (qsizetype i = 0; i + 8 <= bytes.size(); i += 8) {
      const quint64 v = random();
      std::memcpy(bytes.data() + i, &v, 8);
    }
    QFile file(QString::fromStdString(raw));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      std::fprintf(stderr, "cannot write the test file\n");
      return 1;
    }
  }
  const std::string self = "/proc/self/exe";
  char selfPath[4096];
  const ssize_t selfLength = ::readlink(self.c_str(), selfPath, sizeof selfPath - 1);
  if (selfLength <= 0)
    return 1;
  const std::string program(selfPath, static_cast<std::size_t>(selfLength));

  int status = 0;
  std::vector<double> encodeOurs, encodePeer, decodeOurs, decodePeer;
  for (int round = 0; round < rounds && status == 0; ++round) {
    // Ours writes the file it is given; the peer writes its standard output.
    const auto pair = [&](const std::vector<std::string> &aOurs, const std::vector<std::string> &aPeer, const std::string &aPeerOut, std::vector<double> &aOursTimes,
                          std::vector<double> &aPeerTimes) {
      double ours, peer;
      if (round % 2 == 0) {
        ours = cpuSeconds(aOurs, "/dev/null", times);
        peer = cpuSeconds(aPeer, aPeerOut, times);
      } else {
        peer = cpuSeconds(aPeer, aPeerOut, times);
        ours = cpuSeconds(aOurs, "/dev/null", times);
      }
      if (ours < 0 || peer < 0) {
        std::fprintf(stderr, "a run failed\n");
        status = 1;
        return;
      }
      // 10 ms steps: a run too short to register counts as one step.
      aOursTimes.push_back(std::max(ours, 0.01));
      aPeerTimes.push_back(std::max(peer, 0.01));
    };
    pair({program, "--encode", raw, ourText}, {"/usr/bin/base64", raw}, peerText, encodeOurs, encodePeer);
    if (status == 0)
      pair({program, "--decode", peerText, ourBytes}, {"/usr/bin/base64", "-d", peerText}, peerBytes,
           decodeOurs, decodePeer);
  }
  if (status == 0) {
    const QByteArray original = contents(raw);
    if (contents(ourText) != contents(peerText) || contents(ourBytes) != original || contents(peerBytes) != original) {
      std::fprintf(stderr, "the outputs differ\n");
      status = 1;
    }
  }
  if (status == 0) {
    std::printf("Base64 of a %lld MiB file in the page cache, streamed, %d rounds; processor time, median "
                "[lowest..highest]\n",
                static_cast<long long>(sizeMiB), rounds);
    printLine("encode", encodeOurs, encodePeer, static_cast<double>(sizeMiB));
    printLine("decode", decodeOurs, decodePeer, static_cast<double>(sizeMiB));
  }
  for (const std::string &file : {raw, ourText, peerText, ourBytes, peerBytes, times})
    ::unlink(file.c_str());
  ::rmdir(folder.c_str());
  return status;
}
