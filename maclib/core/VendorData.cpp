// The vendor data: which registry files are used, and the index over them.
#include "VendorData.h"

#include "HmacSha256.h"
#include "MacKinds.h"
#include "RegistryFiles_p.h"
#include "RegistryRow_p.h"
#include "VendorCsv_p.h"
#include "VendorEntrySort_p.h"
#include "VendorIndex_p.h"
#include "VendorLists_p.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace mac {

using registryfiles::PathStamp;
using registryfiles::ReadHandle;
using registryfiles::ScratchFile;

namespace {

// Registry files are a few MiB; anything far larger is no registry file and
// is not read into memory.
constexpr std::int64_t maxRegistryFileSize = 64 * 1024 * 1024;

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback below the home folder.
std::string xdgFolder(const char *aVariable, const std::string &aFallbackBelowHome) {
  const std::string value = registryfiles::EnvironmentValue(aVariable);
  if (!value.empty() && value.front() == '/')
    return value;
  return registryfiles::EnvironmentValue("HOME") + "/" + aFallbackBelowHome;
}

std::string formatName(VendorSourceFormat aFormat) {
  switch (aFormat) {
  case VendorSourceFormat::IeeeCsv:
    return "IEEE CSV";
  case VendorSourceFormat::Manuf:
    return "Wireshark manuf";
  case VendorSourceFormat::OuiText:
    return "arp-scan OUI list";
  case VendorSourceFormat::PrefixList:
    return "nmap MAC prefixes";
  }
  return "IEEE CSV";
}

// A registry file that exists but is no regular file (a FIFO, a device) is
// never opened: its stamp carries the message at once.
VendorSourceStamp stampOf(VendorRegistryKind aKind, VendorSourceFormat aFormat, const std::string &aPath) {
  VendorSourceStamp stamp;
  stamp.registry = aKind;
  stamp.format = aFormat;
  stamp.path = aPath;
  const PathStamp found = registryfiles::StampOf(aPath);
  stamp.exists = found.exists;
  if (stamp.exists) {
    stamp.size = found.size;
    stamp.modifiedMs = found.modifiedMs;
    stamp.dateMs = found.modifiedMs;
    if (!found.regular)
      stamp.problem = aPath + ": " + registryfiles::KindOf(aPath) + "; not used";
  }
  return stamp;
}

// The format of another package's vendor list, by its file name.
VendorSourceFormat formatOfFile(const std::string &aPath) {
  const std::string name = aPath.substr(aPath.rfind('/') + 1);
  if (name == "manuf")
    return VendorSourceFormat::Manuf;
  if (name == "ieee-oui.txt" || name == "ieee-iab.txt")
    return VendorSourceFormat::OuiText;
  if (name == "nmap-mac-prefixes")
    return VendorSourceFormat::PrefixList;
  return VendorSourceFormat::IeeeCsv;
}

// Reads a file a piece at a time into aParser; false with aError set when
// it cannot be read on.
template <typename Parser> bool readPieces(ReadHandle &aFile, Parser &aParser, std::string &aError) {
  // Pieces end after a line break where they can, so that a row is seldom
  // split; the parser keeps back what may go on, and passes over a row too
  // long for a registry, so that the buffer stays within a few MiB.
  constexpr std::int64_t pieceSize = 1 << 20;
  std::vector<char> buffer;
  std::size_t held = 0;
  std::int64_t total = 0;
  bool last = false;
  while (!last) {
    const std::int64_t room = std::min(pieceSize, maxRegistryFileSize - total);
    buffer.resize(held + static_cast<std::size_t>(room));
    const std::int64_t got = room > 0 ? aFile.Read(buffer.data() + held, static_cast<std::size_t>(room)) : 0;
    if (got < 0) {
      aError = registryfiles::ErrorText(errno);
      break;
    }
    held += static_cast<std::size_t>(got);
    total += got;
    last = got == 0;
    std::size_t upTo = held;
    if (!last) {
      while (upTo > 0 && buffer[upTo - 1] != '\n')
        --upTo;
      if (upTo == 0)
        upTo = held; // no line break yet
    }
    const std::size_t taken = aParser.parse(std::string_view(buffer.data(), upTo), last);
    std::memmove(buffer.data(), buffer.data() + taken, held - taken);
    held -= taken;
  }
  return aError.empty();
}

// Reads one registry file into aSorter (its entries of the stamp's
// registry, where the file holds several); sets the stamp's entry count and
// its problem message.
void readRegistryFile(VendorSourceStamp &aStamp, VendorEntrySorter &aSorter) {
  std::string error;
  ReadHandle file;
  if (!file.OpenRegular(aStamp.path, /*aNoFollow=*/false, error)) {
    aStamp.problem = aStamp.path + ": cannot be read: " + error;
    return;
  }
  if (file.size() > maxRegistryFileSize) {
    aStamp.problem = aStamp.path + ": too large for a registry file (over " +
                     std::to_string(maxRegistryFileSize / (1024 * 1024)) + " MiB); not used";
    return;
  }
  const auto add = [&aSorter](std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName) {
    aSorter.add(aKey, aRegistry, aName);
  };
  std::string problem;
  if (aStamp.format == VendorSourceFormat::IeeeCsv) {
    VendorCsvParser parser(add);
    readPieces(file, parser, error);
    aStamp.entries = parser.entries();
    problem = parser.problem();
  } else {
    VendorListParser parser(aStamp.format, aStamp.registry, add);
    readPieces(file, parser, error);
    aStamp.entries = parser.entries();
    problem = parser.problem();
  }
  const std::string used = "; " + std::to_string(aStamp.entries) + " entries used";
  if (!error.empty())
    aStamp.problem = aStamp.path + ": cannot be read: " + error + used;
  else if (!problem.empty())
    aStamp.problem = aStamp.path + ": damaged: " + problem + used;
  else if (aStamp.entries == 0 && aStamp.format == VendorSourceFormat::IeeeCsv)
    aStamp.problem = aStamp.path + ": holds no entries";
  else if (aStamp.entries == 0)
    aStamp.problem = aStamp.path + ": holds no " + std::string(RegistryKindName(aStamp.registry)) + " entries";
}

// Whether a registry file holds anything after its header line: a copy that
// holds nothing (as an interrupted download leaves) must not win over an
// older one that does. Reads only the file's first bytes.
bool holdsEntries(const std::string &aPath) {
  std::string error;
  ReadHandle file;
  if (!file.OpenRegular(aPath, false, error))
    return true; // it is chosen, and its reading then names the problem
  std::string start(1 << 14, '\0');
  const std::int64_t got = file.Read(start.data(), start.size());
  start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  const std::size_t lineEnd = start.find('\n');
  return lineEnd != std::string::npos &&
         start.find_first_not_of(" \t\r\n", lineEnd + 1) != std::string::npos;
}

// The pages of an index being built: in memory while they are few, in an
// unnamed scratch file beyond that (in memory still when no such file can
// be written).
class PageStore {
public:
  explicit PageStore(std::string aFolder) : FFolder(std::move(aFolder)) {}

  bool append(const char *aData, std::size_t aSize) {
    FMemory.append(aData, aSize);
    if (FMemory.size() >= memoryLimit && !FFolder.empty() && !FFailed)
      moveToFile();
    return true;
  }
  bool inMemory() const { return !FFile; }
  const std::string &memory() const { return FMemory; }
  // Hands the pages to aWrite in pieces; false when they cannot be read
  // back or aWrite fails.
  bool copyTo(const std::function<bool(const char *, std::size_t)> &aWrite) const {
    if (FBroken)
      return false;
    if (FFile) {
      std::string piece(1 << 20, '\0');
      for (std::int64_t at = 0; at < FFile->size();) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(piece.size(), FFile->size() - at));
        if (!FFile->ReadAllAt(at, piece.data(), count) || !aWrite(piece.data(), count))
          return false;
        at += static_cast<std::int64_t>(count);
      }
    }
    return FMemory.empty() || aWrite(FMemory.data(), FMemory.size());
  }

private:
  static constexpr std::size_t memoryLimit = 2 << 20;
  void moveToFile() {
    if (!FFile) {
      FFile = std::make_unique<ScratchFile>();
      if (!FFile->Create(FFolder)) {
        FFile.reset();
        FFailed = true;
        return;
      }
    }
    const std::int64_t before = FFile->size();
    if (!FFile->Append(FMemory.data(), FMemory.size())) {
      // The pages up to here stay in the file, the rest in memory.
      FFailed = true;
      FBroken = !FFile->Truncate(before);
      return;
    }
    FMemory.clear();
  }

  std::string FFolder;
  std::string FMemory;
  std::unique_ptr<ScratchFile> FFile;
  bool FFailed = false;
  bool FBroken = false;
};

std::uint64_t addressValue(const MacAddress &aAddress) {
  std::uint64_t value = 0;
  for (std::uint8_t byte : aAddress)
    value = value << 8 | byte;
  return value;
}

// The block of an index entry.
RegistryBlock blockOf(std::uint64_t aKey, const VendorIndex::Hit &aHit) {
  RegistryBlock block;
  block.organisation = std::string(aHit.organisations.front());
  for (std::size_t i = 1; i < aHit.organisations.size(); ++i)
    block.alsoListed.emplace_back(aHit.organisations[i]);
  block.registry = aHit.registry;
  block.prefixBits = static_cast<int>(aKey & 0xFF);
  const std::uint64_t first = aKey >> 8;
  for (std::size_t i = 0; i < block.prefix.size(); ++i)
    block.prefix[i] = static_cast<std::uint8_t>(first >> (8 * (5 - i)));
  return block;
}

// A short, stable name for the index of one choice of folders, so that
// switching between folders does not rebuild the index each time.
std::string indexFileName(const std::vector<std::string> &aFolders) {
  std::string joined;
  for (const std::string &folder : aFolders) {
    joined += folder;
    joined.push_back('\0');
  }
  const Sha256Digest digest =
      Sha256(std::span(reinterpret_cast<const std::uint8_t *>(joined.data()), joined.size()));
  static constexpr char hex[] = "0123456789abcdef";
  std::string name = "vendors-";
  for (std::size_t i = 0; i < 8; ++i) {
    name.push_back(hex[digest[i] >> 4]);
    name.push_back(hex[digest[i] & 0x0F]);
  }
  return name + ".idx";
}

} // namespace

std::string RegistryBlock::assignment() const {
  return registryrow::assignmentText(prefix, prefixBits);
}

VendorAnswer AnswerVendor(VendorData &aData, const MacAddress &aAddress) {
  VendorAnswer answer;
  if (!IsBroadcast(aAddress) && !IsNullAddress(aAddress))
    answer.block = aData.lookup(aAddress);
  if (!answer.block)
    answer.noVendorReason = NoVendorReason(aAddress);
  return answer;
}

bool IsRegistryDataStale(std::int64_t aDateMs, std::int64_t aNowMs) {
  constexpr std::int64_t year = std::int64_t{365} * 24 * 60 * 60 * 1000;
  return aDateMs != 0 && aNowMs - aDateMs > year;
}

std::string FormatRegistryDate(std::int64_t aMsSinceEpoch) {
  if (aMsSinceEpoch == 0)
    return {};
  using namespace std::chrono;
  const year_month_day day{floor<days>(sys_time<milliseconds>(milliseconds(aMsSinceEpoch)))};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

struct VendorData::Impl {
  VendorDataOptions options;
  // The files chosen, as found now; a registry without a file carries its
  // message already.
  std::vector<VendorSourceStamp> selection;
  std::vector<std::string> selectionNotes; // files passed over, with the reason
  std::vector<VendorSourceStamp> considered; // every file found for each registry, in registry order
  bool opened = false;
  VendorIndex index;
  std::string indexPath;
  std::string indexNote;

  void select();
  void open();
  void rebuild(const std::string &aReason);
  bool anyFile() const {
    return std::any_of(selection.begin(), selection.end(), [](const VendorSourceStamp &s) { return s.exists; });
  }
  const std::vector<VendorSourceStamp> &known() const { return anyFile() ? index.sources() : selection; }
  template <typename Visit> void walk(Visit aVisit);
};

// For each registry: the file in the named folder; else the user's copy when
// it is newer than the system's or the system has none; else the system's.
void VendorData::Impl::select() {
  for (int k = 0; k < VendorRegistryKindCount; ++k) {
    const auto kind = static_cast<VendorRegistryKind>(k);
    const std::string name(RegistryKindFileName(kind));
    const std::string registryName(RegistryKindName(kind));
    VendorSourceStamp chosen;
    if (!options.registryFolder.empty()) {
      chosen = stampOf(kind, VendorSourceFormat::IeeeCsv, options.registryFolder + "/" + name);
      if (!chosen.exists)
        chosen.problem = chosen.path + ": missing; no " + registryName + " vendors";
    } else {
      // The first system folder's file unless a later candidate is newer; a
      // link to the same file (as /var/lib/ieee-data holds until the first
      // update) is not newer, so the installed path is the one shown. A
      // candidate that is no regular file (a FIFO) is passed over with a
      // note; it is used (and reported) only when nothing else is there.
      const auto usable = [](const VendorSourceStamp &aStamp) { return aStamp.exists && aStamp.problem.empty(); };
      // Other packages' lists come between the system's copies and the
      // user's, each for the registries it holds.
      std::vector<std::pair<std::string, VendorSourceFormat>> candidates;
      for (const std::string &folder : options.systemFolders)
        candidates.emplace_back(folder + "/" + name, VendorSourceFormat::IeeeCsv);
      for (const std::string &file : *options.otherFiles)
        if (FormatHoldsRegistry(formatOfFile(file), file, kind))
          candidates.emplace_back(file, formatOfFile(file));
      candidates.emplace_back(options.userFolder + "/" + name, VendorSourceFormat::IeeeCsv);
      std::vector<VendorSourceStamp> passedOver;
      // A file is listed once however many names it has (/var/lib/ieee-data
      // holds links to /usr/share/ieee-data until its first update).
      std::vector<std::string> seen;
      const auto consider = [&](const VendorSourceStamp &aStamp) {
        if (!aStamp.exists)
          return;
        std::error_code error;
        const std::string real = std::filesystem::weakly_canonical(aStamp.path, error).string();
        if (std::find(seen.begin(), seen.end(), real) != seen.end())
          return;
        seen.push_back(real);
        considered.push_back(aStamp);
      };
      chosen = stampOf(kind, candidates.front().second, candidates.front().first);
      consider(chosen);
      for (std::size_t c = 1; c < candidates.size(); ++c) {
        const VendorSourceStamp candidate = stampOf(kind, candidates[c].second, candidates[c].first);
        consider(candidate);
        if (!candidate.exists || (usable(chosen) && candidate.dateMs <= chosen.dateMs))
          continue;
        if (!usable(candidate)) {
          passedOver.push_back(candidate);
          continue;
        }
        if (usable(chosen) && candidate.format == VendorSourceFormat::IeeeCsv && !holdsEntries(candidate.path)) {
          selectionNotes.push_back(candidate.path + ": newer but holds no entries; skipped, " + chosen.path +
                                   " is used");
          continue;
        }
        if (chosen.exists && !usable(chosen))
          passedOver.push_back(chosen);
        chosen = candidate;
      }
      if (!chosen.exists && !passedOver.empty()) {
        chosen = passedOver.front();
        passedOver.erase(passedOver.begin());
      }
      for (const VendorSourceStamp &other : passedOver)
        selectionNotes.push_back(usable(chosen) ? other.path + ": " + registryfiles::KindOf(other.path) +
                                                      "; ignored, " + chosen.path + " is used"
                                                : other.problem);
      if (!chosen.exists)
        chosen.problem = chosen.path + ": missing; no " + registryName +
                         " vendors (install the ieee-data package, or place " + name + " in " +
                         options.userFolder + ")";
    }
    selection.push_back(chosen);
  }
}

void VendorData::Impl::open() {
  if (opened)
    return;
  opened = true;
  if (!anyFile())
    return; // nothing to look up; the missing files are reported
  if (!options.useIndexFile) {
    rebuild("no index file is kept; the registry files were read");
    return;
  }
  std::vector<std::string> folders{options.registryFolder, options.userFolder};
  folders.insert(folders.end(), options.systemFolders.begin(), options.systemFolders.end());
  folders.insert(folders.end(), options.otherFiles->begin(), options.otherFiles->end());
  indexPath = options.cacheFolder + "/" + indexFileName(folders);
  const std::string why = index.openFile(indexPath, selection);
  if (!why.empty())
    rebuild(why);
}

// Reads the chosen files, builds the index and keeps it in the cache folder
// (when it can); lookups then use the index just built. The files are read
// a piece at a time and the index is written a page at a time, with what
// does not fit a small budget in unnamed scratch files, so that the memory
// the build takes does not grow with the registry files.
void VendorData::Impl::rebuild(const std::string &aReason) {
  // Scratch files go where the index goes (the user's disk) when an index
  // is kept, else to the temporary folder.
  const std::string spillFolder = options.useIndexFile && registryfiles::MakeFolders(options.cacheFolder)
                                      ? options.cacheFolder
                                      : registryfiles::TemporaryFolder();
  std::vector<VendorSourceStamp> stamps = selection;
  PageStore pages(spillFolder);
  VendorIndexWriter writer([&pages](const char *aPage, std::size_t aSize) { return pages.append(aPage, aSize); });
  {
    VendorEntrySorter sorter(spillFolder);
    for (VendorSourceStamp &stamp : stamps)
      if (stamp.exists && stamp.problem.empty())
        readRegistryFile(stamp, sorter);
    sorter.finish([&writer](std::uint64_t aKey, VendorRegistryKind aRegistry, std::string_view aName) {
      writer.add(aKey, aRegistry, aName);
    });
  }
  writer.finishPages();
  const std::string header = writer.header(stamps);

  if (!options.useIndexFile) {
    indexNote = aReason;
  } else {
    indexNote = "built: " + aReason;
    // Written whole or not at all, so that another process never opens
    // half an index (it would be rebuilt, but needlessly).
    std::string failure;
    if (!registryfiles::MakeFolders(options.cacheFolder)) {
      failure = options.cacheFolder + " cannot be created";
    } else {
      bool pagesSound = true;
      std::string error;
      const bool written = registryfiles::ReplaceFile(
          indexPath,
          [&](const registryfiles::AppendBytes &aAppend) {
            if (!aAppend(header.data(), header.size()))
              return false;
            pagesSound = pages.copyTo(aAppend);
            return pagesSound;
          },
          error);
      if (!written)
        failure = pagesSound ? indexPath + " " + error : "its pages could not be read back from a scratch file";
    }
    // The file just written, read as later runs read it.
    if (failure.empty() && index.openFile(indexPath, stamps).empty())
      return;
    if (failure.empty())
      failure = indexPath + " was changed as it was written";
    indexNote = "not kept (" + failure + "); the registry files are read at each start";
    indexPath.clear();
  }

  if (pages.inMemory()) {
    index.openBytes(header + pages.memory());
    return;
  }
  // Too large to hold: the index goes to a scratch file of its own.
  auto file = std::make_unique<ScratchFile>();
  const bool sound = file->Create(spillFolder) && file->Append(header.data(), header.size()) &&
                     pages.copyTo([&file](const char *aData, std::size_t aCount) { return file->Append(aData, aCount); });
  if (!sound || !index.openScratch(std::move(file)))
    indexNote += "; the index could not be written to a scratch file, so lookups answer nothing";
}

template <typename Visit> void VendorData::Impl::walk(Visit aVisit) {
  open();
  if (!anyFile())
    return;
  const auto visit = [&](std::uint64_t aKey, const VendorIndex::Hit &aHit) { aVisit(blockOf(aKey, aHit), false); };
  if (!index.forEach(visit)) {
    rebuild("a page failed its check");
    aVisit(RegistryBlock{}, true); // start again
    index.forEach(visit);
  }
}

VendorData::VendorData(VendorDataOptions aOptions) : d(std::make_unique<Impl>()) {
  d->options = std::move(aOptions);
  if (d->options.userFolder.empty())
    d->options.userFolder = xdgFolder("XDG_DATA_HOME", ".local/share") + "/macformatter/ieee";
  if (d->options.systemFolders.empty()) {
    d->options.systemFolders = {"/usr/share/ieee-data", "/var/lib/ieee-data", "/var/lib/macformatter/ieee"};
    if (!d->options.otherFiles)
      d->options.otherFiles = std::vector<std::string>{"/usr/share/wireshark/manuf", "/usr/share/arp-scan/ieee-oui.txt",
                                                       "/usr/share/arp-scan/ieee-iab.txt",
                                                       "/usr/share/nmap/nmap-mac-prefixes"};
  }
  if (!d->options.otherFiles)
    d->options.otherFiles = std::vector<std::string>();
  if (d->options.cacheFolder.empty())
    d->options.cacheFolder = xdgFolder("XDG_CACHE_HOME", ".cache") + "/macformatter";
  d->select();
}

VendorData::~VendorData() = default;

const VendorDataOptions &VendorData::options() const { return d->options; }

std::optional<RegistryBlock> VendorData::lookup(const MacAddress &aAddress) {
  d->open();
  if (!d->anyFile())
    return std::nullopt;
  // The longest prefix wins; at one length the block listed for the
  // address's own bits before its unicast twin's (the registry lists a few
  // blocks with the group bit set).
  const std::uint64_t address = addressValue(aAddress);
  const std::uint64_t values[] = {address, address & ~(std::uint64_t{1} << 40)};
  const std::size_t tries = values[1] == address ? 1 : 2;
  for (int bits : {36, 28, 24}) {
    for (std::size_t t = 0; t < tries; ++t) {
      VendorIndex::Hit hit;
      const std::uint64_t key = VendorKey(values[t], bits);
      VendorIndex::Find result = d->index.find(key, hit);
      if (result == VendorIndex::Find::Damaged) {
        d->rebuild("a page failed its check");
        result = d->index.find(key, hit);
      }
      if (result == VendorIndex::Find::Found)
        return blockOf(key, hit);
    }
  }
  return std::nullopt;
}

std::vector<RegistryBlock> VendorData::blocks() {
  std::vector<RegistryBlock> result;
  d->walk([&result](RegistryBlock aBlock, bool aRestart) {
    if (aRestart)
      result.clear();
    else
      result.push_back(std::move(aBlock));
  });
  return result;
}

std::vector<RegistryBlock> VendorData::blocksNamed(const std::function<bool(std::string_view)> &aNameMatches) {
  std::vector<RegistryBlock> found;
  d->open();
  if (!d->anyFile())
    return found;
  const auto visit = [&](std::uint64_t aKey, const VendorIndex::Hit &aHit) {
    if (std::any_of(aHit.organisations.begin(), aHit.organisations.end(), aNameMatches))
      found.push_back(blockOf(aKey, aHit));
  };
  if (!d->index.forEach(visit)) {
    d->rebuild("a page failed its check");
    found.clear();
    d->index.forEach(visit);
  }
  return found;
}

void VendorData::forEachBlock(const std::function<void(const RegistryBlock &)> &aVisit) {
  // A walk that meets a damaged page is started again on the rebuilt index;
  // the blocks already visited are not visited twice.
  std::size_t visited = 0;
  std::size_t seen = 0;
  d->walk([&](const RegistryBlock &aBlock, bool aRestart) {
    if (aRestart) {
      seen = 0;
      return;
    }
    if (seen++ >= visited) {
      aVisit(aBlock);
      ++visited;
    }
  });
}

std::vector<RegistrySource> VendorData::sources() {
  d->open();
  std::vector<RegistrySource> result;
  for (const VendorSourceStamp &stamp : d->known())
    result.push_back(RegistrySource{stamp.registry, stamp.path, formatName(stamp.format), stamp.exists,
                                    stamp.exists ? stamp.modifiedMs : 0, stamp.exists ? stamp.dateMs : 0,
                                    stamp.entries, true});
  return result;
}

std::vector<RegistrySource> VendorData::candidates() {
  std::vector<RegistrySource> result;
  const std::vector<RegistrySource> used = sources();
  if (!d->options.registryFolder.empty() || d->considered.empty())
    return used;
  for (const VendorSourceStamp &stamp : d->considered) {
    const auto same = std::find_if(used.begin(), used.end(), [&](const RegistrySource &aUsed) {
      return aUsed.registry == stamp.registry && aUsed.path == stamp.path;
    });
    if (same != used.end()) {
      result.push_back(*same);
      continue;
    }
    // Counted as the index build would read it, into a sorter that keeps
    // nothing past its budget in memory.
    VendorSourceStamp counted = stamp;
    if (counted.problem.empty()) {
      VendorEntrySorter sorter(registryfiles::TemporaryFolder(), 1 << 20);
      readRegistryFile(counted, sorter);
    }
    result.push_back(RegistrySource{counted.registry, counted.path, formatName(counted.format), true,
                                    counted.modifiedMs, counted.dateMs, counted.entries, false});
  }
  return result;
}

std::int64_t VendorData::dataDateMs() {
  std::int64_t latest = 0;
  for (const RegistrySource &source : sources())
    if (source.present && source.entries > 0)
      latest = std::max(latest, source.dateMs);
  return latest;
}

std::vector<std::string> VendorData::problems() {
  d->open();
  std::vector<std::string> result = d->selectionNotes;
  for (const VendorSourceStamp &stamp : d->known())
    if (!stamp.problem.empty())
      result.push_back(stamp.problem);
  return result;
}

std::string VendorData::indexPath() {
  d->open();
  return d->indexPath;
}

std::string VendorData::indexNote() {
  d->open();
  if (!d->anyFile())
    return "no registry files, no index";
  return d->indexNote;
}

} // namespace mac
