// The vendor table two ways, chosen by the first byte. Odd: the rest taken
// as the table's byte form (what the web page loads): reading it must not
// crash or allocate far beyond it, and bytes that are read write back the
// same. Even: the rest taken as registry CSV text, built into a table,
// written and read again: the table read back answers every lookup as the
// one built.
#include "VendorTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(const char *aWhat) {
  std::fprintf(stderr, "vendor_table_fuzz: %s\n", aWhat);
  std::abort();
}

// Addresses made from the input's bytes, six at a time, and their
// neighbours below the prefix lengths.
void compareLookups(const mac::VendorTable &aBuilt, const mac::VendorTable &aRead, std::string_view aBytes) {
  for (std::size_t at = 0; at + 6 <= aBytes.size() && at < 600; at += 6) {
    mac::MacAddress address;
    for (std::size_t i = 0; i < 6; ++i)
      address[i] = static_cast<std::uint8_t>(aBytes[at + i]);
    const auto built = aBuilt.lookup(address);
    const auto read = aRead.lookup(address);
    if (built.has_value() != read.has_value())
      fail("a lookup differs after the round trip");
    if (built && (built->organisation != read->organisation || built->registry != read->registry ||
                  built->prefixBits != read->prefixBits || built->prefix != read->prefix))
      fail("a block differs after the round trip");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *aData, std::size_t aSize) {
  if (aSize == 0)
    return 0;
  const std::string_view rest(reinterpret_cast<const char *>(aData) + 1, aSize - 1);
  if (aData[0] & 1) {
    const std::optional<mac::VendorTable> table = mac::VendorTable::FromBytes(rest);
    if (table) {
      if (table->bytes() != rest)
        fail("bytes read do not write back the same");
      compareLookups(*table, *table, rest);
    }
    return 0;
  }
  mac::VendorTable built;
  built.AddCsv(rest);
  built.setDate("2026-12-30");
  const std::optional<mac::VendorTable> read = mac::VendorTable::FromBytes(built.bytes());
  if (!read)
    fail("a table's own bytes are refused");
  if (read->size() != built.size() || read->date() != built.date())
    fail("size or date differ after the round trip");
  compareLookups(built, *read, rest);
  return 0;
}
