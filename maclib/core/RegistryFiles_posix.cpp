// The vendor registry's file operations on POSIX systems.
#include "RegistryFiles_p.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace mac::registryfiles {

namespace {

// Does the registry's file work on POSIX descriptors: looking at paths, reading regular files,
// keeping scratch data and replacing a file whole. Single reads and writes are repeated when a
// signal interrupts them, and writeAll and readAllAt also carry on after a short transfer until
// the whole count is done. ReadHandle and ScratchFile each own one descriptor, with -1 for none,
// and close it when they go. Failures come back as false or -1, in some functions with a message
// built from errno, which therefore has to be read before another call changes it.
std::int64_t modifiedMsOf(const struct stat &aInfo) {
  // The nanoseconds are cut, not rounded: 1 s and 234567890 ns give 1234.
  return static_cast<std::int64_t>(aInfo.st_mtim.tv_sec) * 1000 + aInfo.st_mtim.tv_nsec / 1000000;
}

bool writeAll(int aFd, const char *aData, std::size_t aCount) {
  while (aCount > 0) {
    const ssize_t written = ::write(aFd, aData, aCount);
    if (written < 0 && errno == EINTR)
      continue;
    // A write of 0 bytes counts as a failure too, so that the loop cannot spin without progress.
    if (written <= 0)
      return false;
    aData += written;
    aCount -= static_cast<std::size_t>(written);
  }
  return true;
}

bool readAllAt(int aFd, std::int64_t aOffset, char *aData, std::size_t aCount) {
  while (aCount > 0) {
    // pread leaves the descriptor's own position alone, so reads at an offset do not disturb a
    // sequential Read.
    const ssize_t got = ::pread(aFd, aData, aCount, static_cast<off_t>(aOffset));
    if (got < 0 && errno == EINTR)
      continue;
    // 0 means the file ended before aCount bytes were there.
    if (got <= 0)
      return false;
    aData += got;
    aCount -= static_cast<std::size_t>(got);
    aOffset += got;
  }
  return true;
}

} // namespace

PathStamp StampOf(const std::string &aPath) {
  PathStamp stamp;
  struct stat info {};
  // A folder, a missing path and a link that leads nowhere all give the default stamp, with exists
  // false.
  if (::stat(aPath.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
    return stamp;
  stamp.exists = true;
  stamp.regular = S_ISREG(info.st_mode);
  stamp.size = static_cast<std::int64_t>(info.st_size);
  stamp.modifiedMs = modifiedMsOf(info);
  return stamp;
}

std::string KindOf(const std::string &aPath) {
  struct stat info {};
  if (::stat(aPath.c_str(), &info) != 0)
    return "not a regular file";
  if (S_ISFIFO(info.st_mode))
    return "a FIFO, not a regular file";
  if (S_ISSOCK(info.st_mode))
    return "a socket, not a regular file";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
    return "a device, not a regular file";
  return "not a regular file";
}

std::string ErrorText(int aErrno) { return std::strerror(aErrno); }

ReadHandle::~ReadHandle() {
  if (FFd >= 0)
    ::close(FFd);
}

// The source gives up its descriptor, or both destructors would close the same number.
ReadHandle::ReadHandle(ReadHandle &&aOther) noexcept : FFd(aOther.FFd), FSize(aOther.FSize) { aOther.FFd = -1; }

ReadHandle &ReadHandle::operator=(ReadHandle &&aOther) noexcept {
  // Without this test, assigning a handle to itself would close the file and lose its descriptor.
  if (this != &aOther) {
    if (FFd >= 0)
      ::close(FFd);
    FFd = aOther.FFd;
    FSize = aOther.FSize;
    aOther.FFd = -1;
  }
  return *this;
}

bool ReadHandle::OpenRegular(const std::string &aPath, bool aNoFollow, std::string &aError) {
  if (FFd >= 0)
    ::close(FFd);
  // Cleared before the open, so that a failure below leaves the handle closed rather than holding
  // a closed number.
  FFd = -1;
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting. O_NOFOLLOW refuses a link
  // only at the last part of the path; links in the folders above are still followed.
  const int fd = ::open(aPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (aNoFollow ? O_NOFOLLOW : 0));
  if (fd < 0) {
    aError = errno == ELOOP && aNoFollow ? "is a symbolic link, not followed" : ErrorText(errno);
    return false;
  }
  struct stat info {};
  // The check asks the opened descriptor, not the path, so it holds for the very file that will be
  // read even if the name is given to another one meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    aError = "not a regular file";
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FFd = fd;
  // The size as of the open; it does not follow later changes to the file.
  FSize = static_cast<std::int64_t>(info.st_size);
  return true;
}

std::int64_t ReadHandle::Read(char *aData, std::size_t aCount) {
  while (true) {
    // One successful call ends the loop, so the count may be below aCount; 0 is the end of the
    // file.
    const ssize_t got = ::read(FFd, aData, aCount);
    if (got < 0 && errno == EINTR)
      continue;
    return got;
  }
}

bool ReadHandle::ReadAt(std::int64_t aOffset, char *aData, std::size_t aCount) const {
  return FFd >= 0 && readAllAt(FFd, aOffset, aData, aCount);
}

ScratchFile::~ScratchFile() {
  if (FFd >= 0)
    ::close(FFd);
}

bool ScratchFile::Create(const std::string &aFolder) {
#ifdef O_TMPFILE
  FFd = ::open(aFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (FFd >= 0)
    return true;
#endif
  // No unnamed files on this file system: a named one, unlinked at once.
  std::string name = aFolder + "/vendor-scratch-XXXXXX";
  // mkostemp writes the chosen name over the X's, and that name is the one to unlink. The file
  // itself lives until its descriptor is closed.
  FFd = ::mkostemp(name.data(), O_CLOEXEC);
  if (FFd < 0)
    return false;
  ::unlink(name.c_str());
  return true;
}

bool ScratchFile::Append(const char *aData, std::size_t aCount) {
  // Seeks to FSize rather than trusting the current position: after Truncate or a failed write the
  // position may lie past FSize. FSize grows only once all bytes are written, so the next Append
  // overwrites what a failed one left.
  if (FFd < 0 || ::lseek(FFd, static_cast<off_t>(FSize), SEEK_SET) < 0)
    return false;
  if (!writeAll(FFd, aData, aCount))
    return false;
  FSize += static_cast<std::int64_t>(aCount);
  return true;
}

bool ScratchFile::Truncate(std::int64_t aSize) {
  if (FFd < 0 || ::ftruncate(FFd, static_cast<off_t>(aSize)) != 0)
    return false;
  FSize = aSize;
  return true;
}

std::int64_t ScratchFile::ReadAt(std::int64_t aOffset, char *aData, std::size_t aCount) const {
  while (true) {
    const ssize_t got = ::pread(FFd, aData, aCount, static_cast<off_t>(aOffset));
    if (got < 0 && errno == EINTR)
      continue;
    return got;
  }
}

bool ScratchFile::ReadAllAt(std::int64_t aOffset, char *aData, std::size_t aCount) const {
  return FFd >= 0 && readAllAt(FFd, aOffset, aData, aCount);
}

bool MakeFolders(const std::string &aFolder) {
  std::error_code error;
  std::filesystem::create_directories(aFolder, error);
  // create_directories returns false for a folder that already exists, so the answer comes from
  // looking at the folder afterwards.
  return std::filesystem::is_directory(aFolder, error);
}

std::string TemporaryFolder() {
  const std::string value = EnvironmentValue("TMPDIR");
  // A relative TMPDIR is passed over like an unset one, since its meaning would change with the
  // working directory.
  return !value.empty() && value.front() == '/' ? value : "/tmp";
}

bool ReplaceFile(const std::string &aPath, const std::function<bool(const AppendBytes &)> &aWrite,
                 std::string &aError) {
  const std::size_t slash = aPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : aPath.substr(0, slash);
  // The new file lies in the same folder as aPath because rename() works only within one file
  // system.
  std::string temporary = aPath + ".new-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    aError = "cannot be created in " + folder + ": " + ErrorText(errno);
    return false;
  }
  bool sound = aWrite([fd](const char *aData, std::size_t aCount) { return writeAll(fd, aData, aCount); });
  // Kept at once, before later calls can change errno.
  int saved = errno;
  if (!sound) {
    aError = "cannot be written: " + ErrorText(saved);
  } else if (::fsync(fd) != 0) {
    saved = errno;
    sound = false;
    aError = "cannot be flushed to disk: " + ErrorText(saved);
  }
  ::fchmod(fd, 0644);
  // close() can still report a write error. It counts only when nothing failed before, so that the
  // first message stays.
  if (::close(fd) != 0 && sound) {
    aError = "cannot be written: " + ErrorText(errno);
    sound = false;
  }
  // rename() replaces a link at aPath rather than the file it points to.
  if (sound && ::rename(temporary.c_str(), aPath.c_str()) != 0) {
    aError = "cannot be put in place: " + ErrorText(errno);
    sound = false;
  }
  // Up to the rename only the temporary file was touched, so removing it leaves aPath as it was.
  if (!sound) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself is made durable with the folder.
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new content is already in place here, so a folder that cannot be opened or flushed does
  // not make the call fail.
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return true;
}

std::string EnvironmentValue(const char *aName) {
  // A variable that is unset and one set to nothing both give the empty text.
  const char *value = std::getenv(aName);
  return value ? std::string(value) : std::string();
}

} // namespace mac::registryfiles
