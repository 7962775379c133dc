// Module file on Linux: /proc/self/exe for the program itself; when this code
// lives in a shared library, dladdr names that library's file instead.
#include "platform/ModulePath.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <link.h>

namespace platform {
namespace {

// The load address of the main program's first segment; the first object
// that dl_iterate_phdr reports is always the main program.
std::uintptr_t mainProgramBase() {
  std::uintptr_t base = 0;
  dl_iterate_phdr(
      [](dl_phdr_info *info, size_t, void *data) -> int {
        std::uintptr_t lowest = UINTPTR_MAX;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
            lowest = info->dlpi_phdr[i].p_vaddr;
        }
        if (lowest != UINTPTR_MAX)
          *static_cast<std::uintptr_t *>(data) = info->dlpi_addr + lowest;
        return 1; // stop after the main program
      },
      &base);
  return base;
}

// The file name of the shared library that holds this code; empty when the
// code is part of the main program.
QByteArray sharedLibraryOfThisCode() {
  Dl_info info{};
  const bool found = dladdr(reinterpret_cast<void *>(&CurrentModulePath), &info) != 0;
  const auto objectBase = found ? reinterpret_cast<std::uintptr_t>(info.dli_fbase) : 0;
  // For the program itself dladdr only repeats argv[0], which the caller of
  // exec chose freely; the kernel's link is the real file.
  const std::uintptr_t pageMask = ~static_cast<std::uintptr_t>(0xFFF);
  const bool inSharedLibrary = found && info.dli_fname && info.dli_fname[0] != '\0' &&
                               (objectBase & pageMask) != (mainProgramBase() & pageMask);
  return inSharedLibrary ? QByteArray(info.dli_fname) : QByteArray();
}

} // namespace

QString CurrentModulePath() {
  const QByteArray library = sharedLibraryOfThisCode();
  const QString path = library.isEmpty() ? QStringLiteral("/proc/self/exe") : QString::fromLocal8Bit(library);
  return QFileInfo(path).canonicalFilePath();
}

bool CurrentModuleIsLibrary() { return !sharedLibraryOfThisCode().isEmpty(); }

} // namespace platform
