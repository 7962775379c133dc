// macfmt says once on standard error when the vendor data it answers from
// is more than a year old, with its date and the command that refreshes it:
// for --info, --annotate, --vendor and --registry-info; conversions stay
// silent. --registry-info lists the files found, the one used marked.
#include "Macfmt.h"

#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <utime.h>

using namespace macfmt;

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string errors;
};

Outcome run(const std::vector<std::string> &aArguments, const std::string &aInput = {}) {
  TextSink out, errors;
  TextSource input(aInput);
  const int status = Run(aArguments, out, errors, &input);
  return {status, out.Text(), errors.Text()};
}

// A registry folder whose files are aDaysAgo days old.
void writeRegistry(const TempDir &aFolder, int aDaysAgo) {
  const char *const files[][2] = {
      {"oui.csv", "MA-L,00D0EF,Fernwald Instruments,x\n"},
      {"mam.csv", "MA-M,741AE09,Tern Avionics GmbH,x\n"},
      {"oui36.csv", "MA-S,70B3D5F2F,Marlin Telemetry s.r.o.,x\n"},
      {"iab.csv", "IAB,0050C27D5,Brightwater Signal GmbH,x\n"},
  };
  for (const auto &[name, row] : files) {
    const QString path = aFolder.file(name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("Registry,Assignment,Organization Name,Organization Address\n") + row);
    file.close();
    const time_t when = time(nullptr) - static_cast<time_t>(aDaysAgo) * 24 * 60 * 60;
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(path.toStdString().c_str(), &times), 0);
  }
}

TEST(MacfmtRegistryAge, OldDataIsSaidOnceWhereVendorsAreAnswered) {
  TempDir old, fresh, cache;
  writeRegistry(old, 800);
  writeRegistry(fresh, 3);
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  const std::string oldFolder = old.path().toStdString();
  const std::vector<std::vector<std::string>> answering = {
      {"--info", "00:d0:ef:00:00:01", "00:d0:ef:00:00:02"},
      {"--annotate"},
      {"--vendor", "fernwald"},
      {"--registry-info"},
  };
  for (const std::vector<std::string> &arguments : answering) {
    std::vector<std::string> withFolder = arguments;
    withFolder.insert(withFolder.begin(), {"--registry", oldFolder});
    const Outcome outcome = run(withFolder, "seen 00:d0:ef:00:00:01 and 00:d0:ef:00:00:02\n");
    SCOPED_TRACE(arguments.front());
    EXPECT_LE(outcome.status, 1);
    const std::string note = "macfmt: note: the vendor registry in use dates from ";
    ASSERT_NE(outcome.errors.find(note), std::string::npos) << outcome.errors;
    EXPECT_EQ(outcome.errors.find(note), outcome.errors.rfind(note)) << "said once: " << outcome.errors;
    EXPECT_NE(outcome.errors.find("macfmt --update-registry"), std::string::npos);

    withFolder[1] = fresh.path().toStdString();
    EXPECT_EQ(run(withFolder, "seen 00:d0:ef:00:00:01\n").errors, "");
  }
  // A conversion answers no vendor and says nothing.
  const Outcome conversion = run({"--registry", oldFolder, "-f", "dash", "00:d0:ef:00:00:01"});
  EXPECT_EQ(conversion.out, "00-d0-ef-00-00-01\n");
  EXPECT_EQ(conversion.errors, "");
}

} // namespace
