// Pseudonymising in pieces leaves no address: every address the finder
// takes in the text, searched in every notation in the output by the
// tests' independent search (tests/maclib/PseudonymLeakCheck.h), is gone,
// however the text is cut and paused. The first byte chooses the pieces'
// size, where the input pauses, and whether the vendor is kept.
#include "MacExtract.h"
#include "MacPseudonym.h"
#include "MacPseudonymStream.h"
#include "PseudonymLeakCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *aData, std::size_t aSize) {
  if (aSize < 1)
    return 0;
  static constexpr std::array<std::size_t, 4> pieces = {1, 3, 64, 1 << 16};
  const std::size_t piece = pieces[aData[0] & 3];
  const std::size_t pauseEvery = 1 + (aData[0] >> 2 & 7); // a pause after every n-th piece
  const bool keepVendor = (aData[0] & 0x20) != 0;
  const std::string text(reinterpret_cast<const char *>(aData + 1), aSize - 1);
  mac::PseudonymKey key{};
  for (std::size_t i = 0; i < key.bytes.size(); ++i)
    key.bytes[i] = static_cast<std::uint8_t>(i * 29 + 1);

  mac::KnownAddresses known;
  mac::AddressCollector collector(known);
  for (std::size_t pos = 0; pos < text.size(); pos += piece)
    collector.Collect(std::string_view(text).substr(pos, piece));
  collector.Finish();
  mac::PseudonymStream stream(key, keepVendor, known);
  std::string out;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += piece) {
    stream.Write(std::string_view(text).substr(pos, piece), out);
    if (++count % pauseEvery == 0)
      stream.Flush(out);
  }
  stream.Finish(out);

  std::vector<mac::MacAddress> found, pseudonyms, addresses;
  mac::MacAddressFinder finder(text, mac::FindMode::MacOrSlaacAddresses);
  while (const std::optional<mac::MacMatch> match = finder.Next())
    found.push_back(match->address);
  for (const mac::MacAddress &address : found)
    pseudonyms.push_back(mac::Pseudonymise(address, key, keepVendor));
  std::sort(pseudonyms.begin(), pseudonyms.end());
  // Not an address kept as it is, nor one that another address's pseudonym
  // happens to be (with the vendor kept, 24 bits: a fuzzer meets that).
  for (const mac::MacAddress &address : found)
    if (!std::binary_search(pseudonyms.begin(), pseudonyms.end(), address))
      addresses.push_back(address);
  const std::vector<std::string> leaks = leakcheck::Leaks(out, addresses);
  if (!leaks.empty()) {
    std::fprintf(stderr, "pseudonym_fuzz: %zu left (pieces of %zu bytes): %s\n", leaks.size(), piece,
                 leaks.front().c_str());
    std::abort();
  }
  return 0;
}
