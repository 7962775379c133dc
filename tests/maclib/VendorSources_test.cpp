// Where the vendor data comes from: the IEEE's CSV files and the lists other
// packages keep (Wireshark's manuf, arp-scan's ieee-oui.txt, nmap's
// prefixes), the newest of each registry used; and when that data is old.
#include "VendorData.h"

#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace mac;

namespace {

constexpr std::int64_t day = 24 * 60 * 60 * 1000;

// Writes aText to aPath and dates it aDaysAgo days back.
std::string writeDated(const QString &aPath, const std::string &aText, int aDaysAgo) {
  QFile file(aPath);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(aText.data(), static_cast<qint64>(aText.size()));
  file.close();
  const std::string path = aPath.toStdString();
  const time_t when = time(nullptr) - static_cast<time_t>(aDaysAgo) * 24 * 60 * 60;
  const utimbuf times{when, when};
  EXPECT_EQ(::utime(path.c_str(), &times), 0);
  return path;
}

mac::MacAddress mac(std::uint64_t aValue) {
  MacAddress address{};
  for (std::size_t i = 0; i < 6; ++i)
    address[i] = static_cast<std::uint8_t>(aValue >> (8 * (5 - i)));
  return address;
}

const std::string csvHeader = "Registry,Assignment,Organization Name,Organization Address\n";

TEST(VendorSources, TheNewestListOfEachRegistryIsUsed) {
  TempDir system, user, cache, packages;
  // The IEEE's files of long ago; Wireshark's manuf newer, with a block of
  // each registry, a well-known group address and a comment; arp-scan's
  // list between them; the user's MA-M copy newest of all.
  writeDated(system.file("oui.csv"), csvHeader + "MA-L,00D0EF,Fernwald Instruments,x\n", 900);
  writeDated(system.file("mam.csv"), csvHeader + "MA-M,741AE09,Tern Avionics GmbH,x\n", 900);
  const std::string manuf = writeDated(packages.file("manuf"),
                                       "# Wireshark's list\n"
                                       "00:D0:EF\tFernwald\tFernwald Instruments AG\n"
                                       "FC:FA:21\tZte\tzte corporation\n"
                                       "01:0E:CF\tPN-MC\t\tPROFINET Multicast\n"
                                       "74:1A:E0:90:00:00/28\tTern\tTern Avionics\n"
                                       "8C:1F:64:FF:30:00/36\tLatest\tLatest Block Ltd\n"
                                       "00:50:C2:7D:50:00/36\tBright\tBrightwater Signal GmbH\n"
                                       "00:2B:F5\tBuffalo\n",
                                       200);
  const std::string arpScan =
      writeDated(packages.file("ieee-oui.txt"), "# arp-scan\n00D0EF\tFernwald (arp-scan)\n741AE09\tTern (arp-scan)\n", 400);
  writeDated(user.file("mam.csv"), csvHeader + "MA-M,741AE09,Tern Avionics GmbH (new),x\n", 10);

  VendorDataOptions options;
  options.systemFolders = {system.path().toStdString()};
  options.userFolder = user.path().toStdString();
  options.cacheFolder = cache.path().toStdString();
  options.otherFiles = std::vector<std::string>{manuf, arpScan};
  VendorData data(options);

  EXPECT_EQ(data.lookup(mac(0xFCFA21000001))->organisation, "zte corporation");
  EXPECT_EQ(data.lookup(mac(0x00D0EF000001))->organisation, "Fernwald Instruments AG");
  EXPECT_EQ(data.lookup(mac(0x002BF5000001))->organisation, "Buffalo"); // no long name: the short one
  EXPECT_EQ(data.lookup(mac(0x8C1F64FF3001))->registry, VendorRegistryKind::MaS);
  EXPECT_EQ(data.lookup(mac(0x0050C27D5001))->registry, VendorRegistryKind::Iab);
  EXPECT_EQ(data.lookup(mac(0x741AE0900001))->organisation, "Tern Avionics GmbH (new)");
  EXPECT_FALSE(data.lookup(mac(0x010ECF000001))) << "a list's well-known address is no registry block";
  EXPECT_TRUE(data.problems().empty()) << data.problems().front();

  const std::vector<RegistrySource> used = data.sources();
  ASSERT_EQ(used.size(), 4u);
  EXPECT_EQ(used[0].path, manuf);
  EXPECT_EQ(used[0].format, "Wireshark manuf");
  EXPECT_EQ(used[0].entries, 3);
  EXPECT_EQ(used[1].path, user.file("mam.csv").toStdString());
  EXPECT_EQ(used[2].entries, 1);
  EXPECT_EQ(used[3].entries, 1);

  // Every file found, the one used marked, the others counted.
  int unused = 0;
  for (const RegistrySource &source : data.candidates()) {
    if (source.used)
      continue;
    ++unused;
    if (source.path == arpScan && source.registry == VendorRegistryKind::MaM) {
      EXPECT_EQ(source.entries, 1);
    }
    if (source.path == system.file("oui.csv").toStdString()) {
      EXPECT_EQ(source.entries, 1);
    }
  }
  EXPECT_EQ(unused, 6); // MA-L: the CSV, arp-scan; MA-M: the CSV, arp-scan, manuf; MA-S: arp-scan
}

TEST(VendorSources, OldDataIsStale) {
  const std::int64_t now = 1800000000000;
  EXPECT_FALSE(IsRegistryDataStale(0, now)) << "no data";
  EXPECT_FALSE(IsRegistryDataStale(now - 300 * day, now));
  EXPECT_FALSE(IsRegistryDataStale(now - 365 * day, now));
  EXPECT_TRUE(IsRegistryDataStale(now - 366 * day, now));
  EXPECT_EQ(FormatRegistryDate(1661558400000), "2022-08-27");
  EXPECT_EQ(FormatRegistryDate(0), "");
}

} // namespace
