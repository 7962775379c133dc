// The few file operations the vendor registry needs, over the system's file
// calls: opening a registry file without ever waiting on it, unnamed scratch
// files for the bounded-memory index build, and replacing a file whole.
// Internal to mac_core; the POSIX bodies are in RegistryFiles_posix.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mac::registryfiles {

// What a path names, as stat() sees it (links followed).
struct PathStamp {
  bool exists = false;  // something other than a folder is there
  bool regular = false; // and it is a regular file
  std::int64_t size = 0;
  std::int64_t modifiedMs = 0; // milliseconds since the epoch
};
PathStamp StampOf(const std::string &aPath);

// For messages about a path that is no regular file: "a FIFO, not a regular
// file", "a device, not a regular file" ...
std::string KindOf(const std::string &aPath);

// The text of an errno value.
std::string ErrorText(int aErrno);

// A file open for reading, closed when the object goes.
class ReadHandle {
public:
  ReadHandle() = default;
  ~ReadHandle();
  ReadHandle(ReadHandle &&aOther) noexcept;
  ReadHandle &operator=(ReadHandle &&aOther) noexcept;
  ReadHandle(const ReadHandle &) = delete;
  ReadHandle &operator=(const ReadHandle &) = delete;

  // Opens aPath without waiting on the open (a FIFO put at its name), and
  // keeps it only when what was opened is a regular file. With aNoFollow a
  // symbolic link at the name is refused. False with aError set otherwise.
  bool OpenRegular(const std::string &aPath, bool aNoFollow, std::string &aError);
  bool isOpen() const { return FFd >= 0; }
  std::int64_t size() const { return FSize; }
  // Reads up to aCount bytes from the current position; -1 on an error.
  std::int64_t Read(char *aData, std::size_t aCount);
  // Reads exactly aCount bytes at aOffset; false when they are not all there.
  bool ReadAt(std::int64_t aOffset, char *aData, std::size_t aCount) const;

private:
  int FFd = -1;
  std::int64_t FSize = 0;
};

// An unnamed file in a folder (gone when closed, even after a crash where
// the system allows), written at its end and read back anywhere.
class ScratchFile {
public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile &) = delete;
  ScratchFile &operator=(const ScratchFile &) = delete;

  bool Create(const std::string &aFolder);
  bool isOpen() const { return FFd >= 0; }
  bool Append(const char *aData, std::size_t aCount);
  // Cuts the file back to aSize bytes.
  bool Truncate(std::int64_t aSize);
  std::int64_t size() const { return FSize; }
  // Reads up to aCount bytes at aOffset; the count read, -1 on an error.
  std::int64_t ReadAt(std::int64_t aOffset, char *aData, std::size_t aCount) const;
  // Reads exactly aCount bytes at aOffset.
  bool ReadAllAt(std::int64_t aOffset, char *aData, std::size_t aCount) const;

private:
  int FFd = -1;
  std::int64_t FSize = 0;
};

// Creates aFolder and the folders above it; false when it is not there
// afterwards.
bool MakeFolders(const std::string &aFolder);

// The system's folder for temporary files.
std::string TemporaryFolder();

// Replaces aPath whole: the content goes to a new file beside it, is flushed
// to disk and renamed over aPath, so that a reader sees the old file or the
// new one, never a part. A symbolic link at aPath is replaced, not followed.
// aWrite gets a function that appends bytes and returns false on an error.
// False with aError set when the file could not be written; aPath is then
// as it was.
using AppendBytes = std::function<bool(const char *aData, std::size_t aCount)>;
bool ReplaceFile(const std::string &aPath, const std::function<bool(const AppendBytes &)> &aWrite,
                 std::string &aError);

// The value of an environment variable, or the empty text.
std::string EnvironmentValue(const char *aName);

} // namespace mac::registryfiles
