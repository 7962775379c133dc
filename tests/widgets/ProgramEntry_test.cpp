// The program entry: start-up failure and the normal run to the end.
#include "ProgramEntry.h"
#include "uMain.h"

#include "rtl/ErrorBox.h"
#include "rtl/Exception.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(ProgramEntry, FailingStepEndsDoneStepsShowsErrorAndShowsNoWindow) {
  QStringList log;
  QStringList errors;
  // The hook gathers the error texts in a list for the checks below; the hook that was set before
  // is put back as soon as RunProgram returns.
  auto previous = rtl::SetErrorBoxHook([&](const QString &text) { errors << text; });
  std::vector<TLibraryStep> steps{
      {"a", [&] { log << "init a"; }, [&] { log << "fini a"; }},
      {"b", [] { throw rtl::Exception("cannot start b"); }, [&] { log << "fini b"; }},
      {"c", [&] { log << "init c"; }, [&] { log << "fini c"; }},
  };
  bool windowSeen = false;
  // The timer can only fire in a running event loop. If the failed start never enters one,
  // windowSeen keeps its false; if it did, quit() would end the loop instead of leaving the test
  // waiting.
  QTimer::singleShot(0, [&] { windowSeen = frmMain != nullptr; QApplication::quit(); });
  EXPECT_NE(RunProgram(steps), 0);
  rtl::SetErrorBoxHook(std::move(previous));
  // Step b threw in its own start, so its end function is not called, and c is never begun.
  EXPECT_EQ(log, QStringList({"init a", "fini a"}));
  EXPECT_EQ(errors, QStringList({"cannot start b"}));
  EXPECT_FALSE(windowSeen);
  EXPECT_EQ(frmMain, nullptr);
}

TEST(ProgramEntry, ClosingTheWindowEndsWithZeroAndFinalises) {
  QStringList log;
  std::vector<TLibraryStep> steps{{"a", [&] { log << "init a"; }, [&] { log << "fini a"; }}};
  // Queued before RunProgram and run by its event loop, so the log entry falls between the step's
  // start and its end.
  QTimer::singleShot(0, [&] {
    ASSERT_NE(frmMain, nullptr);
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_EQ(frmMain->ui.edtMACsd->text(), "");
    log << "window shown";
    frmMain->close();
  });
  EXPECT_EQ(RunProgram(steps), 0);
  EXPECT_EQ(log, QStringList({"init a", "window shown", "fini a"}));
  EXPECT_EQ(frmMain, nullptr);
}

} // namespace
