// Start-up order of the support library.
#include "LibraryStartup.h"

#include "EarlyExaminer.h"
#include "ResourceHelper.h"
#include "TranslationFiles.h"

#include <cstdio>
#include <exception>

std::vector<TLibraryStep> TLibraryStartup::StandardSteps() {
  return {
      {QStringLiteral("TranslationFiles"), [] { TTranslationFile::ClassCreate(); },
       [] { TTranslationFile::ClassDestroy(); }},
      {QStringLiteral("EarlyExaminer"), [] { EarlyExaminer::Initialize(); }, [] { EarlyExaminer::Finalize(); }},
      {QStringLiteral("ResourceHelper"), [] { TResourceHelper::ClassInitialize(); },
       [] { TResourceHelper::ClassFinalize(); }},
      {QStringLiteral("ResourceHelperClass"), [] { ResourceHelperClass = &typeid(TResourceHelper); },
       [] { ResourceHelperClass = nullptr; }},
  };
}

TLibraryStartup::TLibraryStartup(std::vector<TLibraryStep> aSteps) : FSteps(std::move(aSteps)) {
  try {
    for (; FDone < FSteps.size(); ++FDone) {
      if (FSteps[FDone].Initialize)
        FSteps[FDone].Initialize();
    }
  } catch (...) {
    finalizeDone();
    throw;
  }
}

TLibraryStartup::~TLibraryStartup() { finalizeDone(); }

void TLibraryStartup::finalizeDone() noexcept {
  while (FDone > 0) {
    const TLibraryStep &step = FSteps[--FDone];
    if (!step.Finalize)
      continue;
    // An end step that fails must not keep the earlier steps from ending.
    try {
      step.Finalize();
    } catch (const std::exception &e) {
      std::fprintf(stderr, "%s: finalisation failed: %s\n", qPrintable(step.Name), e.what());
    } catch (...) {
      std::fprintf(stderr, "%s: finalisation failed\n", qPrintable(step.Name));
    }
  }
}
