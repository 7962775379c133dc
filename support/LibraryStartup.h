// Start-up and end of the support library's class-wide state, in its fixed
// order: (a) the application-wide translation catalogue, (b) the process
// context, (c) the helper class's state, (d) ResourceHelperClass. The end
// undoes, in reverse, exactly the steps whose start-up ran.
#pragma once

#include "SupportExport.h"

#include <QString>
#include <functional>
#include <vector>

// One start-up step with its matching end. Either function may be empty.
struct TLibraryStep {
  QString Name;
  std::function<void()> Initialize;
  std::function<void()> Finalize;
};

class TARNWICK_SUPPORT_EXPORT TLibraryStartup {
public:
  // The library's own steps in their fixed order.
  static std::vector<TLibraryStep> StandardSteps();

  // Runs aSteps in order, each once. When a step raises, the steps already
  // done are finalised in reverse order and the error passes on to the caller.
  explicit TLibraryStartup(std::vector<TLibraryStep> aSteps = StandardSteps());
  // Finalises the steps that ran, last first.
  ~TLibraryStartup();

  TLibraryStartup(const TLibraryStartup &) = delete;
  TLibraryStartup &operator=(const TLibraryStartup &) = delete;

private:
  void finalizeDone() noexcept;

  std::vector<TLibraryStep> FSteps;
  std::size_t FDone = 0;
};
