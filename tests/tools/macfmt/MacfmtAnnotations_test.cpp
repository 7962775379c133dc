// macfmt -x --annotate: vendors and kinds after each address, in blocks and
// in UTF-16, never twice, with nothing in them that reads as an address.
#include "Annotation.h"
#include "MacExtract.h"
#include "MacfmtRun.h"
#include "TextForms.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace mac;
using namespace macfmt;

namespace {

// Vendors of two blocks; one name holds what a registry file should not.
std::optional<VendorNote> TestVendors(const MacAddress &aAddress) {
  if (aAddress[0] == 0x00 && aAddress[1] == 0x0c && aAddress[2] == 0x29)
    return VendorNote{"VMware, Inc.", "MA-L", "000C29", 24};
  if (aAddress[0] == 0x00 && aAddress[1] == 0x11 && aAddress[2] == 0x22)
    return VendorNote{"Evil\x1b[31m 00:11:22:33:44:55 ]\\ Corp\xff \xc3\xa9", "MA-L", "001122", 24};
  return std::nullopt;
}

MacfmtSettings Annotating() {
  MacfmtSettings settings;
  settings.mode = MacfmtSettings::Mode::Extract;
  settings.annotate = settings.keepAddressText = true;
  settings.vendorLookup = TestVendors;
  settings.blockSize = 1; // raised to the smallest block the runner uses
  return settings;
}

std::string RunText(const MacfmtSettings &aSettings, const std::string &aInput, std::size_t aPiece) {
  TextSink outSink, errorSink;
  {
    OutputBuffer out(outSink, 64), errors(errorSink, 64);
    MacfmtRunner runner(aSettings, out, errors);
    TextSource source(aInput, aPiece);
    EXPECT_TRUE(runner.RunSource(source, "log"));
  }
  EXPECT_EQ(errorSink.Text(), "");
  return outSink.Text();
}

std::vector<MacMatch> FindAll(std::string_view aText) {
  std::vector<MacMatch> found;
  MacAddressFinder finder(aText);
  while (const auto match = finder.Next())
    found.push_back(*match);
  return found;
}

TEST(MacfmtAnnotations, VendorAndKindAfterEachAddress) {
  const std::string text = "? (10.0.0.1) at 00:0c:29:0c:47:d5 [ether] on eth0\n"
                           "stp 01:80:c2:00:00:00, ff:ff:ff:ff:ff:ff, 02:42:ac:11:00:02, 00:00:5e:00:01:07\n"
                           "0C1B.2C3D.4E5F\n";
  EXPECT_EQ(RunText(Annotating(), text, 1 << 20),
            "? (10.0.0.1) at 00:0c:29:0c:47:d5 [VMware, Inc.] [ether] on eth0\n"
            "stp 01:80:c2:00:00:00 [unknown vendor; multicast; STP], ff:ff:ff:ff:ff:ff [broadcast], "
            "02:42:ac:11:00:02 [locally administered], 00:00:5e:00:01:07 [unknown vendor; VRRP]\n"
            "0C1B.2C3D.4E5F [unknown vendor]\n");
  // With -f the address is rewritten too; without registry data no vendor is named.
  MacfmtSettings rewriting = Annotating();
  rewriting.keepAddressText = false;
  rewriting.format = MacFormat::DashUpper;
  rewriting.vendorLookup = nullptr;
  EXPECT_EQ(RunText(rewriting, "at 00:0c:29:0c:47:d5 and 03:00:00:00:00:01\n", 1 << 20),
            "at 00-0C-29-0C-47-D5 and 03-00-00-00-00-01 [multicast; locally administered]\n");
}

TEST(MacfmtAnnotations, NamesAreEscapedAndHoldNoAddress) {
  const std::string text = "from 00:11:22:33:44:66 to 00:0c:29:0c:47:d5\n";
  const std::string out = RunText(Annotating(), text, 1 << 20);
  EXPECT_EQ(out, "from 00:11:22:33:44:66 [Evil\\x1b\\x5b31m 00\\x3a11\\x3a22\\x3a33\\x3a44\\x3a55 \\x5d\\x5c Corp\\xff "
                 "\xc3\xa9] to 00:0c:29:0c:47:d5 [VMware, Inc.]\n");
  // A later -x finds the two addresses and nothing else.
  const std::vector<MacMatch> found = FindAll(out);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(out.substr(found[0].offset, found[0].length), "00:11:22:33:44:66");
  EXPECT_EQ(out.substr(found[1].offset, found[1].length), "00:0c:29:0c:47:d5");
}

// A firewall log's MAC= field is one token for key=value readers: the
// annotations of its two addresses go after the whole field, once, wherever
// the blocks end.
TEST(MacfmtAnnotations, MacFieldsStayWhole) {
  std::string log;
  for (int i = 0; log.size() < 20000; ++i)
    log += "IN=eth0 OUT= MAC=01:80:c2:00:00:00:00:0c:29:0c:47:" + std::to_string(10 + i % 90) +
           ":08:00 SRC=10.0.0.1 DST=10.0.0.2\n";
  const std::string once = RunText(Annotating(), log, 1 << 20);
  EXPECT_EQ(once.substr(0, once.find('\n') + 1),
            "IN=eth0 OUT= MAC=01:80:c2:00:00:00:00:0c:29:0c:47:10:08:00 [unknown vendor; multicast; STP] [VMware, Inc.] "
            "SRC=10.0.0.1 DST=10.0.0.2\n");
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4093}}) {
    EXPECT_TRUE(RunText(Annotating(), log, piece) == once) << "piece " << piece;
    EXPECT_TRUE(RunText(Annotating(), once, piece) == once) << "again, piece " << piece;
  }
}

// What a terminal would act on, and what -x or -x --reverse would take for
// an address, never reaches the output as it stands.
TEST(MacfmtAnnotations, TextFormsEscapeControlsAndAddresses) {
  const struct {
    std::string name;
    std::string escaped;
  } cases[] = {
      {"C1 \xc2\x85\xc2\x9b" "31m\xc2\x9d end", "C1 \\xc2\\x85\\xc2\\x9b31m\\xc2\\x9d end"},
      {"bidi \xe2\x80\xae" "evil\xe2\x81\xa6" "x\xe2\x81\xa9", "bidi \\xe2\\x80\\xaeevil\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},
      {"Caf\xc3\xa9 \xe2\x80\x8f kept", "Caf\xc3\xa9 \xe2\x80\x8f kept"}, // printable, and RLM is no embedding
      {"via fe80::3e34:d0ff:fe23:b264 x", "via fe80\\x3a\\x3a3e34\\x3ad0ff\\x3afe23\\x3ab264 x"},
      {"Labs 00-11-22-33-44-55 Inc", "Labs 00\\x2d11\\x2d22\\x2d33\\x2d44\\x2d55 Inc"},
  };
  for (const auto &c : cases) {
    const std::string escaped = EscapedForText(c.name);
    EXPECT_EQ(escaped, c.escaped) << c.name;
    EXPECT_FALSE(MacAddressFinder(escaped, FindMode::MacOrSlaacAddresses).Next()) << escaped;
  }
}

// Annotated text annotated again is the same text, wherever the blocks end;
// so is a log whose lines are longer than a block.
TEST(MacfmtAnnotations, NeverTwiceWhereverBlocksEnd) {
  std::string log;
  for (int i = 0; log.size() < 40000; ++i)
    log += "lladdr 00:0c:29:0c:47:" + std::to_string(10 + i % 90) + " stp 01:80:c2:00:00:00 x\n";
  std::string longLine;
  while (longLine.size() < 20000)
    longLine += "00:0c:29:0c:47:d5 01:80:c2:00:00:00 ";
  for (const std::string &text : {log, longLine + "\n"}) {
    const std::string once = RunText(Annotating(), text, 1 << 20);
    ASSERT_NE(once, text);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4093}, std::size_t{1} << 20}) {
      EXPECT_TRUE(RunText(Annotating(), text, piece) == once) << "piece " << piece;
      EXPECT_TRUE(RunText(Annotating(), once, piece) == once) << "again, piece " << piece;
    }
  }
}

std::string Utf16Le(const std::string &aAscii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : aAscii)
    bytes += c, bytes += '\0';
  return bytes;
}

TEST(MacfmtAnnotations, Utf16StaysUtf16) {
  EXPECT_EQ(RunText(Annotating(), Utf16Le("  10.0.0.1  00-0c-29-0c-47-d5  dynamic\r\n"), 3),
            Utf16Le("  10.0.0.1  00-0c-29-0c-47-d5 [VMware, Inc.]  dynamic\r\n"));
}

TEST(MacfmtAnnotations, OnlyMatchingWritesEachAddressWithItsAnnotation) {
  MacfmtSettings settings = Annotating();
  settings.onlyMatching = true;
  EXPECT_EQ(RunText(settings, "a 00:0C:29:0C:47:D5 b ff:ff:ff:ff:ff:ff\n", 1 << 20),
            "00:0c:29:0c:47:d5 [VMware, Inc.]\nff:ff:ff:ff:ff:ff [broadcast]\n");
}

// The real program with the registry fixtures.
TEST(MacfmtAnnotations, ProgramNamesRegistryVendors) {
  QProcess process;
  process.start(QStringLiteral(MACFMT_PROGRAM_FILE),
                {"--annotate", "--registry", qEnvironmentVariable("MACFORMATTER_TEST_DATA") + "/vendors"});
  ASSERT_TRUE(process.waitForStarted());
  process.write("q a0:47:d7:00:00:01 ms 70:b3:d5:f2:f0:01\n");
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(process.readAllStandardOutput(),
            "q a0:47:d7:00:00:01 [Quill, Ink & Co. \"Stationers\"] ms 70:b3:d5:f2:f0:01 [Marlin Telemetry s.r.o.]\n");
}

} // namespace
