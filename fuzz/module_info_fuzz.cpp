// Arbitrary bytes read as a module file for its version resource: from
// memory and from a file on disk (through TResourceHelper::GetModuleInfo),
// and the same bytes read as a resource themselves. Whatever the bytes,
// reading must not crash, hang or read outside them, no section may come
// back larger than the input or the size limit, and the file and the memory
// reader must agree.
#include "EarlyExaminer.h"
#include "ResourceHelper.h"
#include "versionresource/VersionResource.h"
#include "platform/VersionInfo.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *aWhat) {
  std::fprintf(stderr, "module_info_fuzz: %s\n", aWhat);
  std::abort();
}

const QString fieldKeys[] = {QStringLiteral("Comments"),        QStringLiteral("InternalName"),
                             QStringLiteral("ProductName"),     QStringLiteral("CompanyName"),
                             QStringLiteral("LegalCopyright"),  QStringLiteral("ProductVersion"),
                             QStringLiteral("FileDescription"), QStringLiteral("LegalTrademarks"),
                             QStringLiteral("PrivateBuild"),    QStringLiteral("FileVersion"),
                             QStringLiteral("OriginalFilename"), QStringLiteral("SpecialBuild")};

// Every lookup GetModuleInfo makes, on bytes taken as a resource.
void QueryEverything(const QByteArray &aResource) {
  const auto translation = versionresource::QueryValue(aResource, u"\\VarFileInfo\\Translation");
  if (translation && translation->size() > aResource.size())
    fail("a value larger than its resource");
  for (const QString &key : fieldKeys) {
    for (const char *table : {"040904e4", "0407FDE9"}) {
      const auto value = versionresource::QueryValue(
          aResource, QStringLiteral("\\StringFileInfo\\") + QLatin1String(table) + u'\\' + key);
      if (value && value->size() > aResource.size())
        fail("a value larger than its resource");
    }
  }
}

// The module file: a file in memory, reached by path through /proc, so that
// the file reader runs on every input without a disk in the way.
int moduleFile = -1;
QString modulePath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  static QCoreApplication app(*argc, *argv);
  moduleFile = memfd_create("module_info_fuzz", MFD_CLOEXEC);
  if (moduleFile < 0)
    fail("cannot create the in-memory module file");
  modulePath = QStringLiteral("/proc/self/fd/%1").arg(moduleFile);
  EarlyExaminer::GetModulePath(); // computed once; the fuzzer points it at its own file below
  EarlyExaminer::ModulePath = modulePath;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *aData, std::size_t aSize) {
  const QByteArray bytes(reinterpret_cast<const char *>(aData), static_cast<qsizetype>(aSize));

  const QByteArray section = platform::ReadVersionInfoFromImage(bytes);
  if (section.size() > bytes.size() || section.size() > platform::MaxVersionInfoSize)
    fail("a section larger than the file or the limit");
  QueryEverything(section);
  QueryEverything(bytes);

  if (ftruncate(moduleFile, 0) != 0 ||
      pwrite(moduleFile, aData, aSize, 0) != static_cast<ssize_t>(aSize))
    fail("cannot write the module file");
  if (platform::ReadVersionInfo(modulePath) != section)
    fail("the file and the memory reader disagree");
  TResourceHelper::GetModuleInfo(static_cast<TResourceHelper::TModuleInfo>(aSize % 12));
  return 0;
}
