// --update-registry: the four IEEE registry files fetched, each one checked,
// and installed together, in one step, into the folder the registry reads.
#pragma once

#include "ByteStreams.h"

#include <cstdint>
#include <string>

namespace macfmt {

// The IEEE's own addresses of the four files.
inline constexpr const char *DefaultRegistryBase = "https://standards-oui.ieee.org/";

// A file larger than this is refused (today's oui.csv is about 6 MB); the
// environment variable MACFMT_REGISTRY_MAX_BYTES sets another limit.
inline constexpr std::uint64_t DefaultRegistryMaxBytes = 256ull << 20;

struct RegistryUpdateOptions {
  std::string base;         // empty: the IEEE's addresses; else the mirror's URL holding the four names
  std::string targetFolder; // empty: DefaultRegistryTarget()
  bool force = false;       // take a registry that shrank by more than 5 %
  std::uint64_t maxBytes = DefaultRegistryMaxBytes;
  bool progress = false;    // progress bars on standard error
};

// Where the update installs: for root /var/lib/macformatter/ieee, read by
// every user's tools; for others $XDG_DATA_HOME/macformatter/ieee (else
// ~/.local/share/macformatter/ieee).
std::string DefaultRegistryTarget();

enum class RegistryUpdateOutcome { Updated, AlreadyCurrent, Failed };

// Fetches, checks and installs, then rebuilds the index. Writes one line a file to aOut, and on a
// failure the file and the reason to aErrors; the data before stays then
// as it was.
RegistryUpdateOutcome UpdateRegistry(const RegistryUpdateOptions &aOptions, OutputBuffer &aOut,
                                     OutputBuffer &aErrors);

} // namespace macfmt
