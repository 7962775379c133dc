// macfmt -j: a file searched in pieces on several threads writes the bytes
// that one runner writes, in every mode that splits; what does not split is
// left to one runner.
#include "MacPseudonym.h"
#include "MacfmtRun.h"
#include "ParallelRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <random>
#include <vector>

using namespace mac;
using namespace macfmt;

namespace {

// Lines of several kinds, some long, some with an address right at a line's
// start or end, some starting with bytes a decoder takes for a byte order
// mark, some holding an address of a small pool as twelve bare digits, which
// only another line (often in another piece, before or after) shows to be an
// address; about aBytes in all.
std::string MixedLog(std::size_t aBytes, bool aMarkFirst) {
  std::mt19937 random(7);
  std::string log = aMarkFirst ? "\xEF\xBB\xBF" : "";
  const auto mac = [&](char aSeparator) {
    std::string text;
    for (int i = 0; i < 6; ++i) {
      static const char hex[] = "0123456789abcdef";
      if (i)
        text += aSeparator;
      text += hex[random() % 16];
      text += hex[random() % 16];
    }
    return text;
  };
  std::vector<std::string> pool;
  for (int i = 0; i < 200; ++i)
    pool.push_back(mac(':'));
  const auto bare = [](std::string aColon) {
    std::erase(aColon, ':');
    return aColon;
  };
  while (log.size() < aBytes) {
    switch (random() % 10) {
    case 8: log += "serial " + bare(pool[random() % pool.size()]) + " seen\n"; break;
    case 9: log += "dhcpd: DHCPOFFER to " + pool[random() % pool.size()] + "\n"; break;
    case 0: log += "kernel: IN=eth0 MAC=" + mac(':') + ":" + mac(':') + ":08:00 SRC=10.0.0.1\n"; break;
    case 1: log += mac(':') + "\n"; break;
    case 2: log += "  10.1.2.3   " + mac('-') + "  dynamic\n"; break;
    case 3: log += "\xEF\xBB\xBF" "dhcpd: DHCPACK to " + mac(':') + " via eth1\n"; break;
    case 4: log += "\xFF\xFE" "binary " + mac(':') + "\n"; break;
    case 5: log += std::string(3000 + random() % 3000, 'x') + " " + mac(':') + "\n"; break;
    case 6: log += "NetworkManager: address 2001:db8::20c:29ff:fe0c:47d5/64\n"; break;
    default: log += "Dec 16 10:02:11 host sshd[1]: Accepted publickey\n"; break;
    }
  }
  return log;
}

PseudonymKey TestKey() {
  PseudonymKey key;
  for (std::size_t i = 0; i < key.bytes.size(); ++i)
    key.bytes[i] = static_cast<std::uint8_t>(0x3C ^ i);
  return key;
}

struct Written {
  std::string out, errors;
  bool found = false;
  bool stopped = false;
};

Written OneRunner(const MacfmtSettings &aSettings, const std::string &aText) {
  Written written;
  TextSink outSink, errorSink;
  {
    OutputBuffer out(outSink), errors(errorSink);
    MacfmtRunner runner(aSettings, out, errors);
    TextSource source(aText, 1 << 20, true); // read again, as a file is
    EXPECT_TRUE(runner.RunSource(source, "log"));
    written.found = runner.Succeeded();
    written.stopped = runner.Stopped();
  }
  written.out = outSink.Text();
  written.errors = errorSink.Text();
  return written;
}

Written InPieces(const MacfmtSettings &aSettings, const QString &aPath, unsigned aJobs, PiecesOutcome aExpected) {
  Written written;
  TextSink outSink, errorSink;
  {
    OutputBuffer out(outSink), errors(errorSink);
    ParallelOptions options;
    options.jobs = aJobs;
    options.pieceBytes = 16 << 10; // many pieces, some of them one long line
    options.prepareWorker = [](MacfmtSettings &) -> std::shared_ptr<void> { return nullptr; };
    const std::unique_ptr<PieceFile> file = PieceFile::Open(aPath.toStdString());
    EXPECT_TRUE(file);
    if (!file)
      return written;
    EXPECT_EQ(RunInPieces(aSettings, *file, "log", options, out, errors, written.found), aExpected);
  }
  written.out = outSink.Text();
  written.errors = errorSink.Text();
  return written;
}

void WriteFile(const QString &aPath, const std::string &aBytes) {
  QFile file(aPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(aBytes.data(), static_cast<qint64>(aBytes.size())), static_cast<qint64>(aBytes.size()));
}

} // namespace

TEST(MacfmtParallel, PiecesWriteWhatOneRunnerWritesInEveryMode) {
  TempDir dir;
  const auto settingsFor = [](const char *aMode) {
    MacfmtSettings settings;
    settings.mode = MacfmtSettings::Mode::Extract;
    const std::string mode = aMode;
    if (mode == "dash")
      settings.format = MacFormat::DashUpper;
    if (mode == "only")
      settings.onlyMatching = true;
    if (mode == "reverse")
      settings.fromIpv6 = true;
    if (mode == "pseudonymise")
      settings.pseudonyms = MacfmtSettings::Pseudonyms{TestKey(), false};
    if (mode == "annotate") {
      settings.annotate = settings.keepAddressText = true;
      settings.vendorLookup = [](const MacAddress &aAddress) -> std::optional<VendorNote> {
        if (aAddress[0] % 3)
          return std::nullopt;
        return VendorNote{"Vendor " + std::to_string(aAddress[0]), "MA-L", "", 24};
      };
    }
    return settings;
  };
  // Plain, with a byte order mark first, and with a stretch too long to be
  // searched in its middle (-x stops before it, -o passes over it, and both
  // name its byte offset in the file).
  for (const int variant : {0, 1, 2}) {
    const bool mark = variant == 1;
    std::string log = MixedLog(600 << 10, mark);
    if (variant == 2)
      log += std::string(MaxRunLength + 1000, 'a') + "\n" + MixedLog(200 << 10, false);
    const QString path = dir.file("log");
    WriteFile(path, log);
    for (const char *mode : {"rewrite", "dash", "only", "reverse", "pseudonymise", "annotate"}) {
      const MacfmtSettings settings = settingsFor(mode);
      const Written one = OneRunner(settings, log);
      // (Pseudonyms search such a stretch in bounded memory, with no message.)
      if (std::string_view(mode) != "pseudonymise") {
        EXPECT_EQ(one.errors.find("from byte 6") != std::string::npos, variant == 2) << mode << ": " << one.errors;
      }
      for (const unsigned jobs : {2u, 5u}) {
        const Written pieces =
            InPieces(settings, path, jobs, one.stopped ? PiecesOutcome::Stopped : PiecesOutcome::Done);
        EXPECT_TRUE(pieces.out == one.out) << mode << " on " << jobs << " threads, variant " << variant;
        EXPECT_EQ(pieces.errors, one.errors) << mode;
        EXPECT_EQ(pieces.found, one.found) << mode;
      }
    }
  }
}

TEST(MacfmtParallel, WhatCannotBeSplitIsLeftToOneRunner) {
  TempDir dir;
  MacfmtSettings extract;
  extract.mode = MacfmtSettings::Mode::Extract;
  EXPECT_TRUE(SplitsIntoPieces(extract));
  MacfmtSettings records = extract;
  records.onlyMatching = true;
  for (const auto set : {+[](MacfmtSettings &s) { s.output = MacfmtSettings::Output::Csv; },
                         +[](MacfmtSettings &s) { s.output = MacfmtSettings::Output::Json; },
                         +[](MacfmtSettings &s) { s.allFormats = true; }, +[](MacfmtSettings &s) { s.info = true; },
                         +[](MacfmtSettings &s) { s.mode = MacfmtSettings::Mode::Convert; }}) {
    MacfmtSettings settings = records;
    set(settings);
    EXPECT_FALSE(SplitsIntoPieces(settings));
  }
  // UTF-16 is decoded as one text; a file of one piece is not split; one
  // thread splits nothing.
  WriteFile(dir.file("utf16"), std::string("\xFF\xFE", 2) + std::string(100 << 10, 'a'));
  InPieces(extract, dir.file("utf16"), 4, PiecesOutcome::NotSplit);
  WriteFile(dir.file("small"), "00:0c:29:0c:47:d5\n");
  InPieces(extract, dir.file("small"), 4, PiecesOutcome::NotSplit);
  WriteFile(dir.file("log"), MixedLog(100 << 10, false));
  InPieces(extract, dir.file("log"), 1, PiecesOutcome::NotSplit);
  // Only regular files are read at offsets.
  EXPECT_FALSE(PieceFile::Open(dir.path().toStdString()));
  EXPECT_FALSE(PieceFile::Open("-"));
}
