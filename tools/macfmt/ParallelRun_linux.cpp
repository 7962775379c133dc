// The processors at hand and files read at offsets, by descriptor.
#include "ParallelRun.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace macfmt {

unsigned AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0)
      return static_cast<unsigned>(count);
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::unique_ptr<PieceFile> PieceFile::Open(const std::string &aPath) {
  if (aPath == "-")
    return nullptr;
  // Not blocking on a FIFO's open: it is no regular file, and the one-core
  // path opens it as it always does.
  const int descriptor = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0)
    return nullptr;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::unique_ptr<PieceFile>(new PieceFile(descriptor, static_cast<std::uint64_t>(status.st_size)));
}

PieceFile::~PieceFile() { ::close(FDescriptor); }

long PieceFile::ReadAt(std::uint64_t aOffset, char *aBuffer, std::size_t aCount, std::string &aError) const {
  std::size_t done = 0;
  while (done < aCount) {
    const ssize_t n = ::pread(FDescriptor, aBuffer + done, aCount - done, static_cast<off_t>(aOffset + done));
    if (n == 0)
      break;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      aError = std::strerror(errno);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

} // namespace macfmt
