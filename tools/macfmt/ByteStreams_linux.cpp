// Files and the standard streams by descriptor.
#include "ByteStreams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace macfmt {

namespace {

// Reads and writes through POSIX descriptors, for files and the standard streams alike.
// OpenInputFile hands out a source that closes its descriptor only if it opened it itself; the two
// output sinks are made on first use, shared by all callers, and never close theirs. Interrupted
// calls are repeated, and other failures come back as the system's message in aError.
class DescriptorSource : public ByteSource {
public:
  DescriptorSource(int aDescriptor, bool aOwned) : FDescriptor(aDescriptor), FOwned(aOwned) {
    struct stat status {};
    FRegular = ::fstat(aDescriptor, &status) == 0 && S_ISREG(status.st_mode);
  }
  ~DescriptorSource() override {
    if (FOwned)
      ::close(FDescriptor);
  }
  long Read(char *aBuffer, std::size_t aCount, std::string &aError) override {
    for (;;) {
      const ssize_t n = ::read(FDescriptor, aBuffer, aCount);
      if (n >= 0)
        return static_cast<long>(n);
      if (errno != EINTR) {
        aError = std::strerror(errno);
        return -1;
      }
    }
  }

  // A regular file (standard input redirected from one too) is read again
  // from where it was first read.
  bool CanRewind() const override { return FRegular && FStart >= 0; }
  bool Rewind(std::string &aError) override {
    if (CanRewind() && ::lseek(FDescriptor, FStart, SEEK_SET) == FStart)
      return true;
    aError = FRegular ? std::strerror(errno) : "cannot be read again";
    return false;
  }

private:
  int FDescriptor;
  bool FOwned;
  bool FRegular = false;
  // Taken before the constructor's body runs, and it needs FDescriptor, so it must stay declared
  // after it. On a pipe lseek gives -1, which CanRewind checks for.
  off_t FStart = ::lseek(FDescriptor, 0, SEEK_CUR);
};

class DescriptorSink : public ByteSink {
public:
  explicit DescriptorSink(int aDescriptor) : FDescriptor(aDescriptor) {}
  bool Write(const char *aData, std::size_t aCount, std::string &aError) override {
    // write may take only part of the data: if 4 of 10 bytes go out, the next round offers the
    // other 6.
    while (aCount > 0) {
      const ssize_t n = ::write(FDescriptor, aData, aCount);
      if (n < 0) {
        if (errno == EINTR)
          continue;
        aError = std::strerror(errno);
        return false;
      }
      aData += n;
      aCount -= static_cast<std::size_t>(n);
    }
    return true;
  }

private:
  int FDescriptor;
};

} // namespace

std::unique_ptr<ByteSource> OpenInputFile(const std::string &aPath, std::string &aError) {
  if (aPath == "-")
    return std::make_unique<DescriptorSource>(STDIN_FILENO, false);
  const int descriptor = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    aError = std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  // Opening a folder for reading succeeds and only a later read would fail, so it is turned down
  // here with the same message.
  if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    aError = std::strerror(EISDIR);
    return nullptr;
  }
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::make_unique<DescriptorSource>(descriptor, true);
}

ByteSink &StandardOutput() {
  static DescriptorSink sink(STDOUT_FILENO);
  return sink;
}

ByteSink &StandardError() {
  static DescriptorSink sink(STDERR_FILENO);
  return sink;
}

} // namespace macfmt
