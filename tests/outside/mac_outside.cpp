// A program outside the project, built against the installed MAC library
// with its Qt layer: the window's QString notations, and the vendor registry
// over a folder of registry files with its blocks and its data date, and the
// search of its blocks by organisation.
//   mac-outside REGISTRY_FOLDER CACHE_FOLDER
#include <tarnwick-mac/MacWindowNotation.h>
#include <tarnwick-mac/VendorRegistry.h>
#include <tarnwick-mac/VendorSearch.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: mac-outside REGISTRY_FOLDER CACHE_FOLDER\n");
    return 2;
  }
  const auto address = mac::ParseMacAddress(QStringLiteral("00:1A:2b-3c-4D-5e\n"));
  if (!address)
    return 1;
  std::printf("window %s\n", qPrintable(mac::FormatMacAddress(*address, mac::mnColonUpper)));

  mac::VendorRegistryOptions options;
  options.registryFolder = QString::fromLocal8Bit(argv[1]);
  options.cacheFolder = QString::fromLocal8Bit(argv[2]);
  mac::VendorRegistry registry(options);
  for (const QString &text : {QStringLiteral("00:1a:2b:3c:4d:5e"), QStringLiteral("70:b3:d5:f2:f0:11")}) {
    const auto block = registry.lookup(*mac::ParseMacAddress(text));
    std::printf("vendor %s %s\n", qPrintable(text),
                block ? qPrintable(QStringLiteral("%1 %2 %3").arg(block->organisation, mac::VendorRegistryName(block->registry),
                                                                   block->assignment()))
                      : "none");
  }
  std::printf("blocks %zu, data of %s\n", registry.blocks().size(),
              qPrintable(registry.dataDate().toUTC().toString(QStringLiteral("yyyy-MM-dd"))));
  for (const mac::VendorBlock &block :
       mac::SearchVendorBlocks(registry.blocks(), mac::VendorQuery::Words(QStringLiteral("marlin S.R.O"))))
    std::printf("search %s %s\n", qPrintable(block.organisation), qPrintable(block.assignment()));
  for (const QString &problem : registry.problems())
    std::printf("problem %s\n", qPrintable(problem));
  return 0;
}
