// Arbitrary bytes read as an IEEE registry CSV file: by the record reader
// and by the parser that makes vendor entries of them. Whatever the bytes,
// nothing may crash, hang or read outside them; records lie in order, and
// every entry has a block length of its registry and a name within bounds.
// Read in pieces (of a size the first byte chooses), the bytes give exactly
// the entries and the problem they give whole. The same bytes read as the
// line lists of other packages (Wireshark's manuf, arp-scan's, nmap's) give
// only blocks of the registry asked for, in pieces as whole.
#include "CsvReader.h"
#include "VendorCsv_p.h"
#include "VendorLists_p.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void fail(const char *aWhat) {
  std::fprintf(stderr, "vendor_csv_fuzz: %s\n", aWhat);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *aData, std::size_t aSize) {
  const std::string_view text(reinterpret_cast<const char *>(aData), aSize);

  mac::CsvReader reader(text);
  mac::CsvRecord record;
  std::int64_t lastLine = 0;
  std::size_t fieldBytes = 0;
  while (reader.next(record)) {
    if (record.line < lastLine || record.line < 1)
      fail("records out of line order");
    lastLine = record.line;
    for (const std::string_view field : record.fields)
      fieldBytes += field.size();
    if (fieldBytes > aSize)
      fail("fields hold more bytes than the text");
    fieldBytes = 0;
  }

  const mac::VendorFileContent content = mac::ParseVendorCsv(text);
  for (const mac::VendorEntry &entry : content.entries) {
    const int bits = static_cast<int>(entry.key & 0xFF);
    if (bits != 24 && bits != 28 && bits != 36)
      fail("a block length of no registry");
    if (entry.organisation.size() > mac::VendorOrganisationMaxBytes)
      fail("a vendor name longer than its limit");
    if (static_cast<std::uint8_t>(entry.registry) > 3)
      fail("a registry out of range");
  }

  const std::size_t piece = aSize == 0 ? 1 : 1 + aData[0] % 97;
  std::size_t seen = 0;
  bool same = true;
  mac::VendorCsvParser parser([&](std::uint64_t aKey, mac::VendorRegistryKind aRegistry, std::string_view aName) {
    same = same && seen < content.entries.size() && content.entries[seen].key == aKey &&
           content.entries[seen].registry == aRegistry &&
           content.entries[seen].organisation == aName;
    ++seen;
  });
  std::string pending;
  for (std::size_t next = 0;;) {
    const std::size_t count = std::min(piece, aSize - next);
    pending.append(text.substr(next, count));
    next += count;
    const bool last = next == aSize;
    pending.erase(0, parser.parse(pending, last));
    if (last)
      break;
  }
  if (!same || seen != content.entries.size() || parser.problem() != content.problem)
    fail("read in pieces, the file gives other entries than read whole");

  using mac::VendorSourceFormat;
  for (const VendorSourceFormat format : {VendorSourceFormat::Manuf, VendorSourceFormat::OuiText,
                                          VendorSourceFormat::PrefixList}) {
    const auto registry = static_cast<mac::VendorRegistryKind>(aSize % 4);
    std::vector<std::pair<std::uint64_t, std::string>> whole, pieces;
    const auto sink = [&](std::vector<std::pair<std::uint64_t, std::string>> &aInto) {
      return [&aInto, registry](std::uint64_t aKey, mac::VendorRegistryKind aRegistry, std::string_view aName) {
        const int bits = static_cast<int>(aKey & 0xFF);
        if (aRegistry != registry || (bits != 24 && bits != 28 && bits != 36) || aName.empty() ||
            aName.size() > mac::VendorOrganisationMaxBytes)
          fail("a list gave an entry of another registry, length or name size");
        aInto.emplace_back(aKey, std::string(aName));
      };
    };
    mac::VendorListParser once(format, registry, sink(whole));
    once.parse(text, true);
    mac::VendorListParser inPieces(format, registry, sink(pieces));
    std::string held;
    for (std::size_t next = 0;;) {
      const std::size_t count = std::min(piece, aSize - next);
      held.append(text.substr(next, count));
      next += count;
      const bool last = next == aSize;
      held.erase(0, inPieces.parse(held, last));
      if (last)
        break;
    }
    if (whole != pieces || once.problem() != inPieces.problem())
      fail("a list read in pieces gives other entries than read whole");
  }
  return 0;
}
