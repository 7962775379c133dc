// A program outside the project, built against the installed MAC library's
// core alone (standard C++, no Qt): it reads addresses strictly and
// leniently, writes them in every notation, names their kind, goes to
// EUI-64 and link-local and back, finds the addresses in a log buffer with
// their offsets, pseudonymises them, tells why a text is no address, and
// names vendors from a registry CSV file.
//   mac-core-outside REGISTRY_CSV
#include <tarnwick-mac/MacAddress.h>
#include <tarnwick-mac/MacEui64.h>
#include <tarnwick-mac/MacExtract.h>
#include <tarnwick-mac/MacKinds.h>
#include <tarnwick-mac/MacLenientReading.h>
#include <tarnwick-mac/MacPseudonym.h>
#include <tarnwick-mac/MacReadingHint.h>
#include <tarnwick-mac/MacWindowReading.h>
#include <tarnwick-mac/MacWriting.h>
#include <tarnwick-mac/VendorTable.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_set>

int main(int argc, char *argv[]) {
  if (argc != 2) {
    std::cerr << "usage: mac-core-outside REGISTRY_CSV\n";
    return 2;
  }
  using namespace mac;

  // The window's strict reading: one trailing line break, nothing else.
  const auto strict = ReadWindowAddress(u"0:1A-2b:3C-4d:5E\r\n");
  if (!strict || ReadWindowAddress(u" 00-1a-2b-3c-4d-5e"))
    return 1;
  for (const MacNotation notation : {mnDashUpper, mnDashLower, mnColonUpper, mnColonLower, mnPlainLower})
    std::cout << "window " << int(notation) << ' ' << WriteWindowNotation(*strict, notation) << '\n';

  // Lenient reading and every notation the tools write.
  const auto lenient = ParseMacAddressLenient("  001a.2b3c.4d5e\n");
  if (lenient != strict)
    return 1;
  for (const MacFormat format : AllMacFormats)
    std::cout << MacFormatName(format) << ' ' << FormatMac(*lenient, format) << '\n';

  // Kinds and reserved uses.
  const MacAddress lldp = *ParseMacAddressLenient("01:80:c2:00:00:0e");
  std::cout << "kind " << CastName(lldp) << ", " << AdministrationName(lldp) << ", "
            << FindWellKnownAddress(lldp)->protocol << '\n';

  // EUI-64 and link-local, both ways.
  const Eui64Address eui64 = MacToEui64(*strict);
  MacAddress back{};
  if (MacFromEui64(eui64) != strict ||
      MacFromInterfaceIdentifier(FormatMac(*strict, MacFormat::LinkLocal), back) != ReverseResult::Address ||
      back != *strict)
    return 1;
  std::cout << "eui64 " << FormatEui64(eui64, MacFormat::Colon) << '\n';
  std::cout << "set7bit " << FormatEui64(MacToEui64WithBit7Set(*ParseMacAddressLenient("02:42:ac:11:00:02")),
                                         MacFormat::Colon)
            << '\n';

  // Values: integers both ways, hashing, order, blocks.
  const std::unordered_set<MacAddress> set = {*strict, *MacFromUint64(ToUint64(*strict) + 1), *strict};
  const MacBlock block = BlockOf(*strict, MaSBits);
  std::cout << "values " << std::hex << ToUint64(*strict) << std::dec << ' ' << set.size() << ' '
            << (lldp > *strict) << ' ' << FormatMac(MaskPrefix(*strict, OuiBits), MacFormat::Colon) << ' '
            << FormatMac(block.prefix, MacFormat::Colon) << '-' << FormatMac(block.last(), MacFormat::Colon) << '\n';

  // Every address in a buffer, with where it stands.
  const std::string log = "eth0: link/ether 00:1a:2b:3c:4d:5e brd ff:ff:ff:ff:ff:ff\n"
                          "Dec 16 10:11:12 dhcpd: ACK to 0c29.0c47.d5aa via eth0\n";
  MacAddressFinder finder(log);
  while (const auto match = finder.Next())
    std::cout << "found " << match->offset << '+' << match->length << ' ' << FormatMac(match->address, MacFormat::Colon)
              << '\n';

  // Pseudonyms under a fixed key: the same in every process and version (logs
  // pseudonymised apart must still match), each address in its own notation.
  const auto key = ReadPseudonymKey(std::string(64, '7') + "\n");
  if (!key || WritePseudonymKey(*key) != std::string(64, '7') + "\n")
    return 1;
  std::cout << "pseudonymised " << PseudonymiseText("lladdr 00:1a:2b:3c:4d:5e at 00-1A-2B-3C-4D-5E", *key, false)
            << '\n';

  // Why the window reads no address.
  std::cout << "hint " << ExplainWindowReading(u"00-1a-2b-3c-4d").reason << '\n';

  // Vendors from the registry file, the group bit cleared, none for a
  // locally administered address.
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream csv;
  csv << file.rdbuf();
  VendorTable table;
  table.AddCsv(csv.str());
  for (const char *text : {"01:1a:2b:00:00:01", "02:1a:2b:00:00:01"}) {
    const auto block = table.lookup(*ParseMacAddressLenient(text));
    std::cout << "vendor " << text << ' ' << (block ? std::string(block->organisation) + " " + block->assignment() : "none")
              << '\n';
  }
  return 0;
}
