// The vendor registry as macfmt uses it: look-ups for --info and the list of
// registry files for --registry-info.
#pragma once

#include "ByteStreams.h"
#include "MacWriting.h"
#include "Records.h"
#include "VendorNote.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mac {
class VendorData;
class VendorNameQuery;
} // namespace mac

namespace macfmt {

class VendorSupport {
public:
  // aRegistryFolder, when not empty, replaces the default search for the
  // registry files.
  explicit VendorSupport(const std::string &aRegistryFolder);
  ~VendorSupport();

  // The look-up for MacfmtSettings::vendorLookup; writes one warning a
  // problem (a missing or damaged file) to aErrors. Unset when no registry
  // file can be read at all.
  VendorLookup Lookup(OutputBuffer &aErrors);

  // Lists every registry file found with its date, its entries and whether
  // it is the one used for its registry (the newest), each problem (a
  // missing, damaged or skipped file) once on the line of its file, and the
  // index; says on aErrors when the data in use is old. True when there was
  // no problem.
  bool WriteRegistryInfo(OutputBuffer &aOut, OutputBuffer &aErrors);

  // Lists the registry blocks whose organisation aQuery matches, in prefix
  // order: one a line (the block's first address in aFormat with its prefix
  // length, the registry, the organisation), or CSV or JSON records. Writes
  // each problem of the registry files to aErrors. True when one matched.
  bool WriteVendorSearch(const mac::VendorNameQuery &aQuery, mac::MacFormat aFormat, RecordFormat aOutput,
                         OutputBuffer &aOut, OutputBuffer &aErrors);

private:
  // The problems of the registry files, and a note when the data in use is
  // more than a year old, each once.
  void WriteProblems(OutputBuffer &aErrors);
  std::unique_ptr<mac::VendorData> FData;
};

} // namespace macfmt
