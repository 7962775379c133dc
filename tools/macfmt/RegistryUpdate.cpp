/*
 * Brings a folder of four registry files up to date as one unit: either all four are replaced
 * together or the old folder stays. UpdateRegistry locks the parent folder, fills a staging folder
 * beside the target, and swaps it in with one rename. Each file is asked for with the ETag or date
 * remembered from the last update, then checked row by row and against the size of the copy held;
 * an unchanged one is linked over from the old folder. The remembered values travel inside the
 * same folder, so they are installed with the files they describe. Failures before the rename
 * leave only the staging folder, which its destructor removes.
 */
#include "RegistryUpdate.h"

#include "CsvReader.h"
#include "RegistryFetch.h"
#include "VendorData.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace macfmt {

namespace {

namespace fs = std::filesystem;

// One of the four registries: its file name, where the IEEE keeps it, the
// Registry column of its rows and the hexadecimal digits of its assignments.
struct RegistryFile {
  // Serves as the local file name, as the key in the state file, and as the path below a base
  // given in the options.
  const char *name;
  const char *ieeePath;
  std::string_view registry;
  std::size_t digits;
};

// The place in this table is also the index into the FetchState arrays, whose size of 4 must
// change with it.
constexpr std::array<RegistryFile, 4> registryFiles{{
    {"oui.csv", "oui/oui.csv", "MA-L", 6},
    {"mam.csv", "oui28/mam.csv", "MA-M", 7},
    {"oui36.csv", "oui36/oui36.csv", "MA-S", 9},
    {"iab.csv", "iab/iab.csv", "IAB", 9},
}};

// Compared exactly, order and case included; its size is also the number of fields demanded of a
// row.
constexpr std::array<std::string_view, 4> header{"Registry", "Assignment", "Organization Name",
                                                  "Organization Address"};

// Beside the four files: the ETag and date each was fetched with, so the
// next update asks only for what changed. "name<TAB>etag<TAB>seconds".
constexpr const char *stateName = ".fetch-state";

// A registry may lose this share of its blocks from one copy to the next
// (withdrawn assignments) before an update is taken for a damaged file.
constexpr double allowedShrink = 0.05;

// What the next request is conditioned on. An empty etag and an unset modified mean that nothing
// is known, and the file is then fetched unconditionally.
struct FetchState {
  std::string etag;
  std::optional<std::int64_t> modified;
};

// To be called before anything else can change errno.
std::string errnoText() { return std::strerror(errno); }

// Nothing means the file could not be opened; an empty file gives an empty string, which
// checkRegistryText refuses.
std::optional<std::string> readWhole(const fs::path &aPath) {
  std::ifstream in(aPath, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// Checks aText as a file of aFile's registry; counts its blocks into
// aBlocks. The reason it is refused, or nothing.
std::optional<std::string> checkRegistryText(std::string_view aText, const RegistryFile &aFile,
                                             std::int64_t &aBlocks) {
  aBlocks = 0;
  mac::CsvReader reader(aText);
  mac::CsvRecord record;
  if (!reader.next(record))
    return "empty";
  // The size is compared first, since std::equal reads as many fields as the header has.
  if (record.fields.size() != header.size() || !std::equal(header.begin(), header.end(), record.fields.begin()))
    return "line 1: not the header of a registry file (Registry,Assignment,Organization Name,Organization Address)";
  while (reader.next(record)) {
    const std::string at = "line " + std::to_string(record.line) + ": ";
    // Asked before the fields are looked at, so that a half-transferred file is reported as cut
    // off and not as a row with too few fields or digits.
    if (reader.cutOff())
      return at + "the file ends inside a row (cut off)";
    if (record.fields.size() == 1 && record.fields[0].empty())
      continue; // a blank line
    if (record.fields.size() != header.size())
      return at + std::to_string(record.fields.size()) + " fields where a row has 4";
    // Catches a valid file of another registry, such as MA-M rows delivered as oui.csv.
    if (record.fields[0] != aFile.registry)
      return at + "registry '" + std::string(record.fields[0]) + "' where this file holds " +
             std::string(aFile.registry);
    const std::string_view assignment = record.fields[1];
    // "1A2B3C" passes for oui.csv with its 6 digits and is refused for mam.csv, which needs 7.
    if (assignment.size() != aFile.digits ||
        assignment.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos)
      return at + "assignment '" + std::string(assignment) + "' is not " + std::to_string(aFile.digits) +
             " hexadecimal digits";
    // Counted as the rows pass, so after a refusal aBlocks holds the rows before the bad one.
    // UpdateRegistry uses that count for the copy held, whose verdict it ignores.
    ++aBlocks;
  }
  if (aBlocks == 0)
    return "holds no blocks";
  return std::nullopt;
}

std::array<FetchState, 4> readState(const fs::path &aFolder) {
  std::array<FetchState, 4> state;
  std::ifstream in(aFolder / stateName);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find('\t');
    // Without a first tab the second is npos too, so a line with fewer than two tabs is skipped.
    const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos)
      continue;
    for (std::size_t i = 0; i < registryFiles.size(); ++i) {
      // A remembered ETag counts only while its file is there. Otherwise the server could answer
      // that nothing changed, with no copy left to link.
      if (line.compare(0, first, registryFiles[i].name) != 0 || !fs::exists(aFolder / registryFiles[i].name))
        continue;
      // In a line of oui.csv, a tab, a four-character ETag, a tab and the seconds, first is 7 and
      // second is 12, so 4 characters are taken from position 8.
      state[i].etag = line.substr(first + 1, second - first - 1);
      char *end = nullptr;
      const std::string seconds = line.substr(second + 1);
      const long long value = std::strtoll(seconds.c_str(), &end, 10);
      // The date is taken only when the number reaches the end of the line; an empty or malformed
      // one leaves it unset.
      if (!seconds.empty() && end && *end == '\0')
        state[i].modified = value;
    }
  }
  return state;
}

bool writeFileDurably(const fs::path &aPath, std::string_view aText, std::string &aError) {
  const int fd = ::open(aPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return aError = errnoText(), false;
  // Success needs the whole text taken by one write and then flushed to the disk.
  bool ok = ::write(fd, aText.data(), aText.size()) == static_cast<ssize_t>(aText.size()) && ::fsync(fd) == 0;
  if (!ok)
    aError = errnoText();
  // The close stands first in the condition, so the descriptor is closed after a failed write as
  // well.
  ok = ::close(fd) == 0 && ok;
  return ok;
}

// Flushing a file does not guarantee that its name in the folder is on the disk; that takes an
// fsync of the folder itself.
bool syncFolder(const fs::path &aFolder) {
  const int fd = ::open(aFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The new folder being filled beside the target; removed unless installed.
class StagingFolder {
public:
  explicit StagingFolder(fs::path aPath) : FPath(std::move(aPath)) {}
  ~StagingFolder() {
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    if (!FPath.empty())
      fs::remove_all(FPath, ignored);
  }
  // A copy would remove the folder while the other object still uses it.
  StagingFolder(const StagingFolder &) = delete;
  StagingFolder &operator=(const StagingFolder &) = delete;
  const fs::path &Path() const { return FPath; }

private:
  fs::path FPath;
};

// Removes what an update killed half-way left beside aTarget.
void removeLeftovers(const fs::path &aTarget) {
  // Must match the pattern given to mkdtemp in UpdateRegistry: for a target named ieee it is
  // "ieee.new-". Call this only with the lock held, or it would delete the folder that a running
  // update is filling.
  const std::string prefix = aTarget.filename().string() + ".new-";
  std::error_code error;
  for (const fs::directory_entry &entry : fs::directory_iterator(aTarget.parent_path(), error))
    if (entry.path().filename().string().starts_with(prefix))
      fs::remove_all(entry.path(), error);
}

std::string urlOf(const RegistryUpdateOptions &aOptions, const RegistryFile &aFile) {
  if (aOptions.base.empty())
    return std::string(DefaultRegistryBase) + aFile.ieeePath;
  // A base of one's own is a flat folder: it gets a "/" if it lacks one, then "oui36.csv" and not
  // "oui36/oui36.csv".
  return aOptions.base + (aOptions.base.ends_with('/') ? "" : "/") + aFile.name;
}

} // namespace

std::string DefaultRegistryTarget() {
  if (::geteuid() == 0)
    return "/var/lib/macformatter/ieee";
  // A relative XDG_DATA_HOME is ignored, as the XDG convention asks.
  if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
    return std::string(data) + "/macformatter/ieee";
  const char *home = std::getenv("HOME");
  // Without HOME the path is relative, and UpdateRegistry resolves it against the current folder.
  return std::string(home && *home ? home : ".") + "/.local/share/macformatter/ieee";
}

RegistryUpdateOutcome UpdateRegistry(const RegistryUpdateOptions &aOptions, OutputBuffer &aOut,
                                     OutputBuffer &aErrors) {
  // Every use comes before the rename has succeeded, which keeps the promise in the message true.
  // A new step after the rename must not report through it.
  const auto fail = [&aErrors](const std::string &aText) {
    aErrors.Append("macfmt: " + aText + "; the registry files stay as they were\n");
    return RegistryUpdateOutcome::Failed;
  };
  const fs::path target = fs::absolute(aOptions.targetFolder.empty() ? DefaultRegistryTarget()
                                                                     : aOptions.targetFolder)
                              .lexically_normal();
  const fs::path parent = target.parent_path();
  std::error_code error;
  fs::create_directories(parent, error);
  if (error)
    return fail(parent.string() + ": cannot be made: " + error.message());
  if (fs::exists(target) && !fs::is_directory(target))
    return fail(target.string() + ": not a folder");

  // One update at a time into the same folder.
  const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0)
    return fail(parent.string() + ": " + errnoText());
  // Closing the descriptor also gives up the lock. It is declared before staging and so destroyed
  // after it: the staging folder is gone before another update can start.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } parentCloser{parentFd};
  // Does not wait: a second update fails at once. The lock is on the parent, so targets side by
  // side in it exclude each other too.
  if (::flock(parentFd, LOCK_EX | LOCK_NB) != 0)
    return fail(parent.string() + ": another update is running");
  removeLeftovers(target);

  // Beside the target and not in a temporary folder, because a rename works only within one file
  // system. mkdtemp fills in the six X in place.
  std::string pattern = target.string() + ".new-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    return fail(parent.string() + ": cannot write there: " + errnoText());
  const StagingFolder staging{fs::path(pattern)};
  ::chmod(staging.Path().c_str(), 0755);

  const std::array<FetchState, 4> held = readState(target);
  std::array<FetchState, 4> fetched;
  std::string report;
  std::size_t unchanged = 0;
  for (std::size_t i = 0; i < registryFiles.size(); ++i) {
    const RegistryFile &file = registryFiles[i];
    const std::string url = urlOf(aOptions, file);
    const fs::path heldPath = target / file.name;
    const fs::path newPath = staging.Path() / file.name;
    const int fd = ::open(newPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
      return fail(newPath.string() + ": " + errnoText());
    FetchRequest request{url, fd, held[i].etag, held[i].modified, aOptions.maxBytes,
                         aOptions.progress ? file.name : ""};
    const FetchResult result = Fetch(request);
    if (result.outcome == FetchResult::Outcome::Failed) {
      ::close(fd);
      return fail(std::string(file.name) + " (" + url + "): " + result.error);
    }

    // -1 means no copy is held. A damaged copy gives the count up to its first bad row; its
    // problem does not stop the update.
    std::int64_t heldBlocks = -1;
    if (const std::optional<std::string> heldText = readWhole(heldPath))
      checkRegistryText(*heldText, file, heldBlocks);
    if (result.outcome == FetchResult::Outcome::NotModified) {
      ::close(fd);
      // The empty file opened for the body must go first, since link() refuses a name that exists.
      // The hard link keeps the old file's date without copying; the copy is for file systems that
      // refuse the link.
      fs::remove(newPath, error);
      if (::link(heldPath.c_str(), newPath.c_str()) != 0 && !fs::copy_file(heldPath, newPath, error))
        return fail(newPath.string() + ": " + errnoText());
      fetched[i] = held[i];
      ++unchanged;
      report += std::string(file.name) + ": unchanged, " + std::to_string(heldBlocks) + " blocks\n";
      continue;
    }

    const std::optional<std::string> text = readWhole(newPath);
    std::int64_t blocks = 0;
    if (!text) {
      ::close(fd);
      return fail(std::string(file.name) + " (" + url + "): cannot be read back");
    }
    if (const std::optional<std::string> problem = checkRegistryText(*text, file, blocks)) {
      ::close(fd);
      return fail(std::string(file.name) + " (" + url + "): " + *problem);
    }
    // With 1000 blocks held, 940 are refused and 960 taken. Without a held count above 0 there is
    // nothing to compare, and force skips the test.
    if (heldBlocks > 0 && !aOptions.force &&
        static_cast<double>(blocks) < static_cast<double>(heldBlocks) * (1.0 - allowedShrink)) {
      ::close(fd);
      return fail(std::string(file.name) + " (" + url + "): " + std::to_string(blocks) + " blocks where the copy in use has " +
                  std::to_string(heldBlocks) + ", more than 5 % fewer (--force takes it)");
    }
    // The file is dated as the registry published it, so that the newest
    // copy on the machine wins by its date.
    if (result.modified) {
      // The first entry is the access time, the second the modification time. Set after the body
      // is written, since a later write would change the date again, and before the fsync below.
      const timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(*result.modified), 0}};
      ::futimens(fd, times);
    }
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced)
      return fail(newPath.string() + ": cannot be written: " + errnoText());
    // A tab or line break in the ETag would break the state file's columns. It is dropped then,
    // and the next update asks by date if one is known.
    fetched[i] = {result.etag.find_first_of("\t\r\n") == std::string::npos ? result.etag : std::string(),
                  result.modified};
    report += std::string(file.name) + ": " + std::to_string(blocks) + " blocks" +
              (heldBlocks >= 0 ? " (before: " + std::to_string(heldBlocks) + ")" : std::string()) + "\n";
  }

  // Returns before anything is installed: the target is not touched, and the staging folder with
  // its four links is removed.
  if (unchanged == registryFiles.size()) {
    aOut.Append(target.string() + ": already current\n");
    return RegistryUpdateOutcome::AlreadyCurrent;
  }

  std::string state;
  for (std::size_t i = 0; i < registryFiles.size(); ++i)
    state += std::string(registryFiles[i].name) + '\t' + fetched[i].etag + '\t' +
             (fetched[i].modified ? std::to_string(*fetched[i].modified) : std::string()) + '\n';
  std::string writeError;
  // Written into the staging folder, so the single rename installs the ETags together with their
  // files.
  if (!writeFileDurably(staging.Path() / stateName, state, writeError))
    return fail((staging.Path() / stateName).string() + ": " + writeError);
  if (!syncFolder(staging.Path()))
    return fail(staging.Path().string() + ": cannot be written: " + errnoText());

  // The one step that installs the four: the new folder takes the target's
  // name in a single rename, swapping places with the old one, which is
  // removed with the staging folder's name.
  const std::string stagingName = staging.Path().filename().string();
  const std::string targetName = target.filename().string();
  // An exchange needs both names to exist, so a first install uses RENAME_NOREPLACE, which fails
  // if the target has appeared since this test.
  const bool present = fs::exists(target);
  if (::renameat2(parentFd, stagingName.c_str(), parentFd, targetName.c_str(), present ? RENAME_EXCHANGE : RENAME_NOREPLACE) != 0)
    return fail(target.string() + ": cannot be replaced: " + errnoText());
  ::fsync(parentFd);
  // The index is rebuilt now, not by the next look-up. With the default
  // folder it is the index that every default look-up of this user opens.
  mac::VendorDataOptions dataOptions;
  // Passed on as given, so it stays empty when the default folder is used.
  dataOptions.registryFolder = aOptions.targetFolder;
  // Called for its effect on the index; what it returns is dropped, so it does not change the
  // outcome.
  mac::VendorData(dataOptions).problems();
  // The lines gathered for each file are written only now, so a failed update does not list files
  // as updated.
  aOut.Append(report + target.string() + ": updated\n");
  return RegistryUpdateOutcome::Updated;
}

} // namespace macfmt
