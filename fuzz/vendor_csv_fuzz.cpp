// Arbitrary bytes read as an IEEE registry CSV file: by the record reader
// and by the parser that makes vendor entries of them. Whatever the bytes,
// nothing may crash, hang or read outside them; records lie in order, and
// every entry has a block length of its registry and a name within bounds.
#include "CsvReader.h"
#include "VendorCsv_p.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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
  return 0;
}
