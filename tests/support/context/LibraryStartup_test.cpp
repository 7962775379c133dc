// TLibraryStartup: steps run once in order and end in reverse, also when one fails.
#include "LibraryStartup.h"
#include "rtl/Exception.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Builds four steps, a to d, that append "init" and "fini" entries to the caller's log, which must
// outlive them because they hold it by reference. The default failingStep of -1 matches no index,
// so nothing throws.
std::vector<TLibraryStep> recordingSteps(QStringList &log, int failingStep = -1) {
  std::vector<TLibraryStep> steps;
  for (int i = 0; i < 4; ++i) {
    const QString name = QString(QChar(u'a' + i));
    steps.push_back({name,
                     [&log, name, i, failingStep] {
                       if (i == failingStep)
                         throw rtl::Exception(QStringLiteral("step %1 failed").arg(name));
                       log << QStringLiteral("init ") + name;
                     },
                     [&log, name] { log << QStringLiteral("fini ") + name; }});
  }
  return steps;
}

TEST(LibraryStartup, RunsInOrderAndEndsInReverse) {
  // Declared outside the inner block because the "fini" entries are written when startup is
  // destroyed there.
  QStringList log;
  { TLibraryStartup startup(recordingSteps(log)); }
  EXPECT_EQ(log, QStringList({"init a", "init b", "init c", "init d", "fini d", "fini c", "fini b", "fini a"}));
}

TEST(LibraryStartup, FailingStepEndsOnlyTheStepsDone) {
  QStringList log;
  // Index 2 is step c, which throws before it logs, so c leaves no entry at all.
  EXPECT_THROW(TLibraryStartup startup(recordingSteps(log, 2)), rtl::Exception);
  EXPECT_EQ(log, QStringList({"init a", "init b", "fini b", "fini a"}));
}

TEST(LibraryStartup, StandardStepsRunAndEnd) {
  EXPECT_NO_THROW({ TLibraryStartup startup; });
}

} // namespace
