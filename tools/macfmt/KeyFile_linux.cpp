// The pseudonym key file on Linux.
#include "KeyFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string modeText(mode_t aMode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(aMode & 07777));
  return text;
}

bool writeAll(int aDescriptor, const std::string &aText) {
  std::size_t done = 0;
  while (done < aText.size()) {
    const ssize_t n = ::write(aDescriptor, aText.data() + done, aText.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string folderOf(const std::string &aPath) {
  const std::size_t slash = aPath.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : aPath.substr(0, slash);
}

} // namespace

std::optional<mac::PseudonymKey> ReadKeyFile(const std::string &aPath, std::string &aError) {
  const int descriptor = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    aError = std::strerror(errno);
    return std::nullopt;
  }
  struct stat status {};
  std::string text(256, '\0');
  ssize_t n = -1;
  if (::fstat(descriptor, &status) != 0) {
    aError = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    aError = "not a regular file";
  } else if (status.st_uid != ::geteuid()) {
    // Its owner could read it, or put a key there whose pseudonyms he can undo.
    aError = "the key belongs to another user (uid " + std::to_string(status.st_uid) +
             "); use a key of your own (macfmt --new-key FILE)";
  } else if (status.st_mode & (S_IRWXG | S_IRWXO)) {
    aError = "the key may be read or written by others (mode " + modeText(status.st_mode) +
             "); make it the owner's alone: chmod 600 " + aPath;
  } else {
    do
      n = ::read(descriptor, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    if (n < 0)
      aError = std::strerror(errno);
  }
  ::close(descriptor);
  if (n < 0)
    return std::nullopt;
  text.resize(static_cast<std::size_t>(n));
  const std::optional<mac::PseudonymKey> key = mac::ReadPseudonymKey(text);
  if (!key)
    aError = "no pseudonym key (damaged, or not made by macfmt --new-key)";
  return key;
}

bool CreateKeyFile(const std::string &aPath, std::string &aError) {
  mac::PseudonymKey key{};
  for (std::size_t done = 0; done < key.bytes.size();) {
    const ssize_t n = ::getrandom(key.bytes.data() + done, key.bytes.size() - done, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      aError = std::string("no random bytes from the system: ") + std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // The key is written to a file without a name in the key's folder and
  // given its name only when it is whole and on the disk: killed at any
  // moment, nothing is left behind. Where the file system has no such
  // files, a temporary name is used with the signals that end a process
  // held off meanwhile (SIGKILL aside).
  const std::string folder = folderOf(aPath);
  int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
  std::string temporary;
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
    sigaddset(&ending, signal);
  const bool named = descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
  if (named) {
    ::sigprocmask(SIG_BLOCK, &ending, &previous);
    temporary = aPath + ".XXXXXX";
    descriptor = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
  }
  if (descriptor < 0) {
    aError = std::strerror(errno);
    if (named)
      ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return false;
  }
  const std::string text = mac::WritePseudonymKey(key);
  bool written = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 && writeAll(descriptor, text) && ::fsync(descriptor) == 0;
  if (!written)
    aError = std::strerror(errno);
  if (written) {
    int linked;
    if (named) {
      linked = ::link(temporary.c_str(), aPath.c_str());
    } else {
      const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
      linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, aPath.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno == ENOENT) // no /proc: the same by the descriptor, where that is allowed
        linked = ::linkat(descriptor, "", AT_FDCWD, aPath.c_str(), AT_EMPTY_PATH);
    }
    if (linked != 0) {
      aError = errno == EEXIST ? "the file exists, and a key is never written over (remove it to make a new one)"
                               : std::strerror(errno);
      written = false;
    }
  }
  written = ::close(descriptor) == 0 && written;
  if (named) {
    ::unlink(temporary.c_str());
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  }
  if (written) {
    const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
      ::fsync(folderDescriptor);
      ::close(folderDescriptor);
    }
  }
  return written;
}
