// The macfmt command: its streaming work through MacfmtRunner, and the real
// program for exit codes, messages and output formats.
#include "MacExtract.h"
#include "Macfmt.h"
#include "MacfmtRun.h"
#include "ResourceHelper.h"
#include "TextForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace mac;
using namespace macfmt;

namespace {

// Drives macfmt at three depths. RunText feeds a text in pieces of a chosen size to a
// MacfmtRunner, so the block tests can compare its output with RewrittenWhole, which runs the
// finder once over the whole text. RunCommand calls Run in this process with an argument list and
// in-memory input. RunProgram starts the built program and serves where exit codes, files or the
// exact bytes of both output streams matter. The vendor tests name their registry folder, so that
// their answers do not hang on the machine's own data.
struct RunResult {
  std::string out;
  std::string errors;
  // False as soon as a line was rejected. It is read apart from RunSource's own result, which is
  // true even for a list with rejected lines.
  bool succeeded;
};

// aPiece is how many bytes a read hands over; aName is what messages and the source column of CSV
// call the input.
RunResult RunText(const MacfmtSettings &aSettings, const std::string &aInput, std::size_t aPiece,
              std::string_view aName = "list") {
  TextSink outSink, errorSink;
  // Set inside the block, where the runner still lives; the sinks are read after it, when the
  // buffers are gone and can hold nothing back.
  bool succeeded;
  {
    OutputBuffer out(outSink, 64), errors(errorSink, 64);
    MacfmtRunner runner(aSettings, out, errors);
    TextSource source(aInput, aPiece);
    EXPECT_TRUE(runner.RunSource(source, aName));
    succeeded = runner.Succeeded();
  }
  return {outSink.Text(), errorSink.Text(), succeeded};
}

MacfmtSettings Extracting(bool aOnlyMatching = false) {
  MacfmtSettings settings;
  settings.mode = MacfmtSettings::Mode::Extract;
  settings.format = MacFormat::DashUpper;
  settings.onlyMatching = aOnlyMatching;
  settings.blockSize = 1; // raised to the smallest block the runner uses
  return settings;
}

// A log of many kinds of lines, with a run of hexadecimal digits longer than
// a block in the middle, a run longer than a block that a word which is no
// group parts (an address after it), NUL bytes and invalid UTF-8.
std::string SampleLog() {
  std::string log;
  for (int i = 0; i < 300; ++i) {
    log += "192.168.10." + std::to_string(i % 250) + " dev enp3s0 lladdr 00:1a:2b:3c:4d:" +
           std::to_string(10 + i % 90) + " REACHABLE\n";
    log += "Dec 16 08:58:22 gw dhcpd[812]: DHCPACK to 0a1b.2c3d.4e5f (\xff\xfe) via enp3s0\n";
    if (i == 100)
      log += std::string(20000, 'a') + ":00:1a:2b:3c:4d:5e " + std::string(3, '\0') + " 02:00:00:00:00:01\n";
    if (i == 200)
      log += std::string(9000, 'a') + "h" + std::string(9000, 'a') + ":00:1a:2b:3c:4d:5f\n";
  }
  return log;
}

// What rewriting every address of aText as aFormat gives, from the finder
// over the whole text at once.
std::string RewrittenWhole(const std::string &aText, MacFormat aFormat) {
  std::string result;
  // Offset of the first byte of aText not yet in result. An address of 17 bytes at offset 7 copies
  // bytes 0 to 6, adds the new form and moves this to 24. Without a match it stays 0 and the text
  // comes back unchanged. Matches must come in rising order and not overlap, or the length given
  // to append would wrap.
  std::size_t copied = 0;
  MacAddressFinder finder(aText);
  while (const std::optional<MacMatch> match = finder.Next()) {
    result.append(aText, copied, match->offset - copied);
    result += FormatMac(match->address, aFormat);
    copied = match->offset + match->length;
  }
  return result + aText.substr(copied);
}

TEST(MacfmtRunner, ExtractionInBlocksEqualsTheWholeText) {
  const std::string log = SampleLog();
  const std::string expected = RewrittenWhole(log, MacFormat::DashUpper);
  ASSERT_NE(expected, log);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4093}, std::size_t{1} << 20}) {
    const RunResult result = RunText(Extracting(), log, piece);
    EXPECT_TRUE(result.out == expected) << "piece " << piece;
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.errors, "");
  }
  // The addresses alone: the address stuck to the long run is not one.
  const RunResult only = RunText(Extracting(true), log, 4093);
  // 300 rounds give two addresses each, 600 in all, and the two special lines add two more. Those
  // lines hold three spellings of an address, so one is not counted.
  EXPECT_EQ(std::count(only.out.begin(), only.out.end(), '\n'), 602);
  EXPECT_EQ(only.out.substr(0, 36), "00-1A-2B-3C-4D-10\n0A-1B-2C-3D-4E-5F\n");
}

TEST(MacfmtRunner, BlocksNeverCutWhatARunNeedsBeforeIt) {
  // "MAC=" and a date before a clock are read before the run; in a line
  // longer than a block the cut falls elsewhere, so the blocks give what
  // the whole text gives.
  std::string line;
  // What stands before the clock decides: after 2026-12-16 it stays a time, after "at" it is taken
  // as an address. A block that began right at the digits would lose that.
  for (int i = 0; line.size() < 40000; ++i)
    line += "IN=eth0 MAC=00:11:22:33:44:" + std::to_string(10 + i % 90) + ":66:77:88:99:aa:bb:08:00 SRC=10.0.0.1, " +
            "2026-12-16 10:02:11:45:12:33, Dec 16 10:02:11:45:12:34, at 10:02:11:45:12:35; ";
  const std::string text = line + "\n" + line;
  const std::string expected = RewrittenWhole(text, MacFormat::DashUpper);
  // Pins the reference itself: six groups taken after MAC=, a clock after a date left alone, the
  // same digits after "at" taken.
  ASSERT_NE(expected.find("00-11-22-33-44-10"), std::string::npos);
  ASSERT_NE(expected.find("10:02:11:45:12:33"), std::string::npos);
  ASSERT_NE(expected.find("10-02-11-45-12-35"), std::string::npos);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4093}, std::size_t{1} << 20})
    EXPECT_TRUE(RunText(Extracting(), text, piece).out == expected) << "piece " << piece;
  // A line longer than a block of addresses split by single blanks, each of
  // which might follow a date: the block still ends between two of them.
  std::string addresses;
  // Each round adds 36 bytes, so 1112 rounds and 2224 addresses, with no break but single blanks.
  while (addresses.size() < 40000)
    addresses += "00:0c:29:0c:47:d5 01:80:c2:00:00:00 ";
  for (const std::size_t piece : {std::size_t{7}, std::size_t{1} << 20})
    EXPECT_TRUE(RunText(Extracting(), addresses, piece).out == RewrittenWhole(addresses, MacFormat::DashUpper))
        << "piece " << piece;
}

// A range written in any notation of six groups reads back as its two
// addresses (with dashes the two are set apart by " - ").
TEST(MacfmtRunner, RangesReadBack) {
  const std::string text = "ranges 00:0c:29:0c:47:d5-00:0c:29:0c:47:ff, 0011.2233.4455-0011.2233.4466\n";
  for (const MacFormat format : {MacFormat::Dash, MacFormat::DashUpper, MacFormat::Colon, MacFormat::Cisco}) {
    MacfmtSettings settings = Extracting();
    settings.format = format;
    // The first pass writes the two ranges in the format under test, the second lists what can be
    // read from that. If a bare dash joined two dashed addresses, the second pass would meet one
    // run of twelve groups.
    const std::string written = RunText(settings, text, 1 << 20).out;
    MacfmtSettings listing = Extracting(true);
    listing.format = MacFormat::Colon;
    EXPECT_EQ(RunText(listing, written, 1 << 20).out,
              "00:0c:29:0c:47:d5\n00:0c:29:0c:47:ff\n00:11:22:33:44:55\n00:11:22:33:44:66\n")
        << written;
  }
  // The second range is read in Cisco notation and gets the blanks as well: the separator depends
  // on the notation written, not on the one read.
  EXPECT_EQ(RunText(Extracting(), text, 1 << 20).out,
            "ranges 00-0C-29-0C-47-D5 - 00-0C-29-0C-47-FF, 00-11-22-33-44-55 - 00-11-22-33-44-66\n");
}

TEST(MacfmtRunner, ExtractionReportsLinesAndColumns) {
  MacfmtSettings settings = Extracting();
  settings.output = MacfmtSettings::Output::Csv;
  settings.format = MacFormat::Cisco;
  const RunResult result =
      RunText(settings, "a\n\n  x 00:1a:2b:3c:4d:5e, \"00-1A-2B-3C-4D-5F\"\r\n" + std::string(9000, ' ') + "1:2:3:4:5:6", 5);
  EXPECT_EQ(result.out, "source,line,column,input,cisco\n"
                        "list,3,5,00:1a:2b:3c:4d:5e,001a.2b3c.4d5e\n"
                        "list,3,25,00-1A-2B-3C-4D-5F,001a.2b3c.4d5f\n"
                        "list,4,9001,1:2:3:4:5:6,0102.0304.0506\n");
}

TEST(MacfmtRunner, LinesThatAreNoAddressesAreReportedAndTheRestConverted) {
  // The mode is left at its default, in which each line is taken as one address rather than
  // searched for addresses.
  MacfmtSettings settings;
  settings.format = MacFormat::Bare;
  const std::string input = "00:1a:2b:3c:4d:5e\r\n"
                            "\n"
                            "  0a1b.2c3d.4e5f  \n"
                            "00:1a:2b:3c:4d\n" +
                            std::string(10 << 20, 'f') + "\n" +
                            "00:1a:\xff:3c:4d:5e\n" +
                            std::string("00:1a\0:3c:4d:5e:6f\n", 19) +
                            "0a 1b 2c 3d 4e 5f"; // no line break at the end
  for (const std::size_t piece : {std::size_t{3}, std::size_t{1} << 20}) {
    const RunResult result = RunText(settings, input, piece);
    EXPECT_EQ(result.out, "001a2b3c4d5e\n0a1b2c3d4e5f\n0a1b2c3d4e5f\n");
    // 10 << 20 is 10485760: so long a line is described by its size instead of being quoted. Bytes
    // that cannot be shown are written as \xff and \x00, and the reason in brackets tells invalid
    // UTF-8 from a NUL.
    EXPECT_EQ(result.errors, "macfmt: list:4: not a MAC address: \"00:1a:2b:3c:4d\"\n"
                             "macfmt: list:5: not a MAC address: a line of 10485760 bytes\n"
                             "macfmt: list:6: not a MAC address (not valid UTF-8): \"00:1a:\\xff:3c:4d:5e\"\n"
                             "macfmt: list:7: not a MAC address (binary data): \"00:1a\\x00:3c:4d:5e:6f\"\n");
    EXPECT_FALSE(result.succeeded);
  }
}

// UTF-16 in the given byte order, with its byte order mark.
std::string Utf16Bytes(const std::u16string &aText, bool aBigEndian) {
  std::string bytes;
  // The mark goes through the same loop as the text, so it comes out as FF FE or FE FF by the
  // order asked for. The unit 20AC is written AC 20 in little endian and 20 AC in big endian.
  for (const char16_t unit : u"\uFEFF" + aText) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += aBigEndian ? high : low;
    bytes += aBigEndian ? low : high;
  }
  return bytes;
}

TEST(MacfmtRunner, Utf16TextIsRewrittenInItsOwnEncodingAndOrder) {
  // A pair (U+1F600), a lone surrogate, a letter of two UTF-8 bytes, CR LF.
  std::u16string text = u"h\u00e9 \U0001F600 00:1a:2b:3c:4d:5e\r\n";
  // Added by a cast, as a literal may not name a surrogate. It has no valid form in UTF-8, so it
  // shows whether the way back to UTF-16 loses anything.
  text += static_cast<char16_t>(0xD800);
  text += u" 0a1b.2c3d.4e5f";
  std::u16string expected = u"h\u00e9 \U0001F600 00-1A-2B-3C-4D-5E\r\n";
  expected += static_cast<char16_t>(0xD800);
  expected += u" 0A-1B-2C-3D-4E-5F";
  for (const bool big : {false, true})
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      const RunResult result = RunText(Extracting(), Utf16Bytes(text, big), piece);
      EXPECT_TRUE(result.out == Utf16Bytes(expected, big)) << "big " << big << ", piece " << piece;
      EXPECT_EQ(result.errors, "");
      // -o writes the addresses alone, in UTF-8.
      EXPECT_EQ(RunText(Extracting(true), Utf16Bytes(text, big), piece).out,
                "00-1A-2B-3C-4D-5E\n0A-1B-2C-3D-4E-5F\n");
    }
  // An odd last byte is half a unit: kept, and said.
  const RunResult odd = RunText(Extracting(), Utf16Bytes(u"a", false) + "Z", 2);
  EXPECT_EQ(odd.out, Utf16Bytes(u"a", false) + "Z");
  EXPECT_EQ(odd.errors, "macfmt: list: warning: the UTF-16 text ends in half a character (\"Z\"), which was "
                        "copied as it is\n");
}

// Text without addresses goes through -x unchanged, whatever units it holds
// and wherever the reads cut it.
TEST(MacfmtRunner, Utf16WithoutAddressesRoundTripsUnitForUnit) {
  // No digit and no letter from a to f, so no address can form. The surrogates come up paired,
  // alone or in the wrong order by chance, and FEFF may stand inside the text, where it is no
  // mark.
  const char16_t alphabet[] = {u'g', u'z', u' ', u'\n', u'\r', 0x00E9, 0x20AC, 0xFFFF, 0x0000,
                               0xD83D, 0xDE00, 0xDBFF, 0xDC00, 0xFEFF};
  unsigned seed = 12345;
  for (int round = 0; round < 40; ++round) {
    std::u16string text;
    for (int i = 0; i < 200; ++i) {
      // Unsigned arithmetic wraps and the seed is fixed, so each run of the test builds the same
      // texts. The upper bits choose the unit, since the low bits of such a generator repeat after
      // few steps.
      seed = seed * 1103515245u + 12345u;
      text += alphabet[(seed >> 16) % std::size(alphabet)];
    }
    const bool big = round % 2 == 1;
    // Sizes 1 to 7 against two byte orders: as 7 and 2 share no factor, 14 rounds meet every
    // pairing and 40 rounds meet each at least twice.
    const std::size_t piece = std::size_t{1} + static_cast<std::size_t>(round % 7);
    const std::string bytes = Utf16Bytes(text, big);
    const RunResult result = RunText(Extracting(), bytes, piece);
    ASSERT_TRUE(result.out == bytes) << "round " << round;
  }
}

TEST(MacfmtRunner, ByteOrderMarksAreNoPartOfTheFirstLine) {
  MacfmtSettings convert;
  const RunResult utf8 = RunText(convert, "\xEF\xBB\xBF" "00-1a-2b-3c-4d-5e\nnope\n", 2);
  EXPECT_EQ(utf8.out, "00:1a:2b:3c:4d:5e\n");
  EXPECT_EQ(utf8.errors, "macfmt: list:2: not a MAC address: \"nope\"\n");
  const RunResult utf16 = RunText(convert, Utf16Bytes(u"x\r\n 0a1b.2c3d.4e5f\r\n", true), 1);
  EXPECT_EQ(utf16.out, "0a:1b:2c:3d:4e:5f\n");
  EXPECT_EQ(utf16.errors, "macfmt: list:1: not a MAC address: \"x\"\n");
  // -x copies the mark through; -o does not write it.
  EXPECT_EQ(RunText(Extracting(), "\xEF\xBB\xBF" "a 1:2:3:4:5:6", 1).out, "\xEF\xBB\xBF" "a 01-02-03-04-05-06");
  EXPECT_EQ(RunText(Extracting(true), "\xEF\xBB\xBF" "1:2:3:4:5:6", 1).out, "01-02-03-04-05-06\n");
  // Too short for a mark, or only a mark.
  EXPECT_EQ(RunText(Extracting(), "\xEF\xBB", 1).out, "\xEF\xBB");
  EXPECT_EQ(RunText(Extracting(), "\xEF\xBB\xBF", 1).out, "\xEF\xBB\xBF");
}

TEST(MacfmtRunner, ColumnsCountCharacters) {
  MacfmtSettings settings = Extracting(true);
  settings.output = MacfmtSettings::Output::Csv;
  // Two-, three- and four-byte characters and a stray byte before the address.
  const std::string line = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80 1:2:3:4:5:6\n";
  // Three characters, the stray byte and a blank stand before the address: five columns, though 11
  // bytes, so it is at column 6. The UTF-16 text has no stray byte, and the two units of U+1F600
  // count once: column 5.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{1} << 20}) {
    EXPECT_EQ(RunText(settings, line, piece).out, "source,line,column,input,dash_upper\nlist,1,6,1:2:3:4:5:6,01-02-03-04-05-06\n");
    EXPECT_EQ(RunText(settings, Utf16Bytes(u"\u00e9\u20ac\U0001F600 1:2:3:4:5:6", false), piece).out,
              "source,line,column,input,dash_upper\nlist,1,5,1:2:3:4:5:6,01-02-03-04-05-06\n");
  }
}

TEST(MacfmtRunner, MessagesQuoteTextSafely) {
  // UTF-8 letters stay readable, quotation marks and backslashes get a backslash, and a control
  // character becomes visible text, so that it cannot steer the terminal.
  EXPECT_EQ(QuoteForMessage("caf\xc3\xa9 \"x\" \\ \x1b[31m"), "\"caf\xc3\xa9 \\\"x\\\" \\\\ \\x1b[31m\"");
  EXPECT_EQ(QuoteForMessage(std::string(100, 'a'), 4), "\"aaaa\"...");
  EXPECT_EQ(QuoteForMessage("\xed\xa0\x80\xc3"), "\"\\xed\\xa0\\x80\\xc3\""); // a surrogate, a cut-off sequence
}

// The command in this process, for the cases that need no files.
struct CommandResult {
  int status;
  std::string out;
  std::string errors;
};

// aInput stands for standard input and comes in reads of 5 bytes. It is read for "-i -" and by -x
// and -o without files; tests that pass addresses as arguments leave it empty.
CommandResult RunCommand(const std::vector<std::string> &aArguments, const std::string &aInput = {}) {
  TextSink out, errors;
  TextSource input(aInput, 5);
  const int status = macfmt::Run(aArguments, out, errors, &input);
  return {status, out.Text(), errors.Text()};
}

TEST(MacfmtEui64, WrittenInEveryNotationAndReadBack) {
  // All rows are one EUI-64. A notation named in capitals asks for capital digits, and the
  // modified form inverts bit 0x02 of the first byte, so 00 becomes 02.
  const struct {
    const char *format;
    const char *written;
  } cases[] = {
      {"colon", "00:0c:29:ff:fe:0c:47:d5"}, {"DASH", "00-0C-29-FF-FE-0C-47-D5"},
      {"bare", "000c29fffe0c47d5"},         {"cisco", "000c.29ff.fe0c.47d5"},
      {"eui64", "00:0c:29:ff:fe:0c:47:d5"}, {"modified-eui64", "020c:29ff:fe0c:47d5"},
  };
  for (const auto &c : cases) {
    const CommandResult result = RunCommand({"-f", c.format, "00-0C-29-FF-FE-0C-47-D5"});
    EXPECT_EQ(result.out, std::string(c.written) + "\n") << c.format;
  }
  // What -f eui64 and -f modified-eui64 write of a MAC address reads back.
  for (const std::string format : {"eui64", "modified-eui64", "link-local"}) {
    // The second address already has bit 0x02 set, so the modified forms turn its 02 into 00.
    // Reading back must therefore invert the bit again; just clearing it would bring back only the
    // first address.
    const CommandResult written = RunCommand({"-f", format, "00:0c:29:0c:47:d5", "02:00:5e:10:00:01"});
    const CommandResult back = RunCommand({"--reverse", "-i", "-"}, written.out);
    EXPECT_EQ(back.out, "00:0c:29:0c:47:d5\n02:00:5e:10:00:01\n") << format << ": " << written.out << back.errors;
    EXPECT_EQ(back.status, 0);
  }
}

TEST(MacfmtEui64, InfoNamesTheKindAndTheMacItCameFrom) {
  const CommandResult text = RunCommand({"--info", "--registry", "/nonexistent", "00:0c:29:ff:fe:0c:47:d5",
                                         "00:0c:29:12:34:0c:47:d5", "00:0c:29:0c:47:d5"});
  // ff:fe in the two middle bytes marks a derived EUI-64, and taking them out gives the MAC
  // address. No bit is inverted here: the first byte stays 00. With 12:34 in the middle nothing
  // can be derived.
  EXPECT_NE(text.out.find("kind            EUI-64, derived from the MAC address 00:0c:29:0c:47:d5\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("kind            EUI-64, not derived from a MAC address"), std::string::npos);
  EXPECT_NE(text.out.find("kind            MAC address (EUI-48)\n"), std::string::npos);
  const CommandResult json = RunCommand({"--info", "--json", "--registry", "/nonexistent", "000c.29ff.fe0c.47d5"});
  EXPECT_NE(json.out.find("\"kind\":\"EUI-64\",\"derived_from\":\"00:0c:29:0c:47:d5\""), std::string::npos)
      << json.out;
}

TEST(MacfmtEui64, ExtractionFromIpv6FindsOnlyAddressesFormedFromAMac) {
  const std::string log = "Dec 16 08:58:22 gw radvd: fe80::20c:29ff:fe0c:47d5 and 2001:db8::1 and "
                          "2001:db8:0:1:5054:ff:fe12:3456/64 and fe80::1c2b:3a4f:9d8e:7f61%eth0 x\n";
  // 5054:ff:fe12:3456 is 50 54 00 ff fe 12 34 56; without ff fe and with bit 0x02 inverted it is
  // 52-54-00-12-34-56. The network part goes with the address it belonged to, while /64 stays.
  // 2001:db8::1 and the last address lack ff:fe in that place and are left alone, zone included.
  const CommandResult rewritten = RunCommand({"-x", "--reverse", "-f", "DASH"}, log);
  EXPECT_EQ(rewritten.out, "Dec 16 08:58:22 gw radvd: 00-0C-29-0C-47-D5 and 2001:db8::1 and 52-54-00-12-34-56/64 "
                           "and fe80::1c2b:3a4f:9d8e:7f61%eth0 x\n");
  EXPECT_EQ(rewritten.status, 0);
  const CommandResult only = RunCommand({"-o", "--reverse"}, log);
  EXPECT_EQ(only.out, "00:0c:29:0c:47:d5\n52:54:00:12:34:56\n");
  // Under --reverse a plain MAC address in the text does not count, so nothing is found and -o
  // ends with 1.
  EXPECT_EQ(RunCommand({"-o", "--reverse"}, "fe80::1c2b:3a4f:9d8e:7f61 00:0c:29:0c:47:d5\n").status, 1);
}

// --- the real program -------------------------------------------------------

struct ProgramResult {
  // 0 when the work was done; 1 when an input was no address or nothing was found; 2 for wrong
  // usage or input that cannot be read; 3 when a filter had to stop.
  int exitCode;
  QByteArray out;
  QByteArray errors;
};

ProgramResult RunProgram(const QStringList &aArguments, const QByteArray &aInput = {}) {
  // The vendor index goes to a cache folder of the tests' own.
  static const TempDir cache;
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(MACFMT_PROGRAM_FILE), aArguments);
  EXPECT_TRUE(process.waitForStarted());
  process.write(aInput);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(30000));
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

TEST(MacfmtProgram, ExitCodesAndMessages) {
  const ProgramResult all = RunProgram({"-f", "cisco", "00:1A:2B:3C:4D:5E", "1:2:3:4:5:6"});
  EXPECT_EQ(all.exitCode, 0);
  EXPECT_EQ(all.out, "001a.2b3c.4d5e\n0102.0304.0506\n");
  EXPECT_EQ(all.errors, "");

  const ProgramResult some = RunProgram({"00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:5E:"});
  EXPECT_EQ(some.exitCode, 1);
  EXPECT_EQ(some.out, "00:1a:2b:3c:4d:5e\n");
  EXPECT_EQ(some.errors, "macfmt: argument 2: not a MAC address: \"00:1A:2B:3C:4D:5E:\"\n");

  TempDir folder;
  const QString list = folder.file("list.txt");
  {
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("00-1a-2b-3c-4d-5e\nnot one\n");
  }
  // Inputs are taken in the order given, and a missing one does not undo the others. The list has
  // a bad line as well, which alone would give 1; the unreadable file outweighs it with 2.
  const ProgramResult files = RunProgram({"-i", list, "-", folder.file("missing.txt")}, "0a1b.2c3d.4e5f\n");
  EXPECT_EQ(files.exitCode, 2); // a file that cannot be read
  EXPECT_EQ(files.out, "00:1a:2b:3c:4d:5e\n0a:1b:2c:3d:4e:5f\n");
  EXPECT_EQ(files.errors, ("macfmt: " + list + ":2: not a MAC address: \"not one\"\nmacfmt: " +
                           folder.file("missing.txt") + ": No such file or directory\n")
                              .toUtf8());

  const ProgramResult usage = RunProgram({"--csv", "--json"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_TRUE(usage.errors.startsWith("macfmt: --csv and --json cannot be used together\n"));
  EXPECT_TRUE(usage.out.isEmpty());

  const ProgramResult extract = RunProgram({"-x", "-o"}, "no address here\n");
  EXPECT_EQ(extract.exitCode, 1);
  EXPECT_EQ(extract.errors, "");
}

// A filter that copies the text through succeeds when it wrote the text,
// whether or not it held an address (split | xargs, Spark's pipe and
// Hadoop streaming fail a task on any other status).
TEST(MacfmtProgram, FiltersSucceedWithoutAddresses) {
  TempDir folder;
  const QString key = folder.file("key");
  ASSERT_EQ(RunProgram({"--new-key", key}).exitCode, 0);
  const QList<QStringList> filters = {
      {"-x"}, {"-x", "-f", "DASH"}, {"--annotate"}, {"--pseudonymise", key}, {"-x", "--reverse"}};
  for (const QStringList &filter : filters) {
    const ProgramResult result = RunProgram(filter, "no address here\nnor here\n");
    EXPECT_EQ(result.exitCode, 0) << filter.join(' ').toStdString();
    EXPECT_EQ(result.out, "no address here\nnor here\n") << filter.join(' ').toStdString();
  }
}

// A stretch longer than MaxRunLength without a break is never copied
// unsearched: the filters stop before it with a message and status 3, -o
// passes over it with a warning.
TEST(MacfmtProgram, StretchesTooLongToSearchStopTheFilters) {
  // The first line takes 7 + 17 + 1 = 25 bytes, which is the byte 25 of the messages, counted from
  // 0. The stretch is 3 << 20 letters a, three times the 1 MiB the messages name.
  const QByteArray text = "before 00:0c:29:0c:47:d5\n" + QByteArray(3 << 20, 'a') + ":00:0c:29:0c:47:d6 after\n";
  const ProgramResult filter = RunProgram({"-x", "-f", "DASH"}, text);
  EXPECT_EQ(filter.exitCode, 3);
  // What came before the stretch is written, so the reader sees how far the filter got; nothing of
  // the stretch itself is.
  EXPECT_EQ(filter.out, "before 00-0C-29-0C-47-D5\n");
  EXPECT_EQ(filter.errors, "macfmt: (standard input): more than 1 MiB without a blank, line break or other break "
                           "from byte 25 on, which cannot be searched whole; stopped before it\n");
  // --pseudonymise searches it in bounded memory and goes on.
  TempDir folder;
  const QString key = folder.file("key");
  ASSERT_EQ(RunProgram({"--new-key", key}).exitCode, 0);
  const ProgramResult pseudonyms = RunProgram({"--pseudonymise", key}, text);
  EXPECT_EQ(pseudonyms.exitCode, 0);
  EXPECT_EQ(pseudonyms.errors, "");
  // A pseudonym is as long as the address it replaces, so the sizes agree.
  EXPECT_EQ(pseudonyms.out.size(), text.size());
  EXPECT_FALSE(pseudonyms.out.contains("00:0c:29:0c:47:d5"));
  EXPECT_TRUE(pseudonyms.out.endsWith(" after\n"));
  const ProgramResult only = RunProgram({"-o"}, text);
  EXPECT_EQ(only.exitCode, 0);
  EXPECT_EQ(only.out, "00:0c:29:0c:47:d5\n");
  EXPECT_EQ(only.errors, "macfmt: (standard input): warning: more than 1 MiB without a blank, line break or other "
                         "break from byte 25 on, which was not searched\n");
}

TEST(MacfmtProgram, ReverseAndVersion) {
  // 021b:63ff:fe84:45e6 loses ff:fe, and 02 becomes 00, which gives 00-1B-63-84-45-E6. The zone
  // %eth0 plays no part.
  const ProgramResult reverse =
      RunProgram({"--reverse", "-f", "DASH", "fe80::21b:63ff:fe84:45e6%eth0", "fe80::1", "nonsense"});
  EXPECT_EQ(reverse.exitCode, 1);
  EXPECT_EQ(reverse.out, "00-1B-63-84-45-E6\n");
  EXPECT_EQ(reverse.errors, "macfmt: argument 2: no ff:fe in the interface identifier, so it was not formed from a "
                            "MAC address: \"fe80::1\"\n"
                            "macfmt: argument 3: not an IPv6 address, interface identifier or EUI-64: \"nonsense\"\n");
  const ProgramResult version = RunProgram({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.startsWith("macfmt " MACFORMATTER_VERSION "\n")) << version.out.toStdString();
}

TEST(MacfmtProgram, JsonLinesAreValidWhateverTheInputHolds) {
  const ProgramResult result =
      RunProgram({"-o", "--json", "-a", "--info", "-i", "-"},
                 QByteArray("[\"x\"] 01:80:c2:00:00:00 {\xff} 02:42:ac:11:00:02\n") + "33:33:00:00:00:01\n");
  EXPECT_EQ(result.exitCode, 0);
  // One object a line, so each line must parse by itself, although the input has quotation marks,
  // brackets and the byte FF around the addresses.
  const QList<QByteArray> lines = result.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 3);
  QJsonParseError error;
  const QJsonObject first = QJsonDocument::fromJson(lines[0], &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[0].toStdString();
  EXPECT_EQ(first["source"].toString(), "(standard input)");
  // The brackets with "x" and a blank are six characters, so the address is at 7. In the
  // link-local form 01 becomes 03 by inverting bit 0x02, hence 380.
  EXPECT_EQ(first["column"].toInt(), 7);
  EXPECT_EQ(first["link_local"].toString(), "fe80::380:c2ff:fe00:0");
  EXPECT_EQ(first["cast"].toString(), "multicast");
  EXPECT_TRUE(first["well_known"].toString().startsWith("Spanning Tree Protocol (STP"));
  const QJsonObject second = QJsonDocument::fromJson(lines[1], &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[1].toStdString();
  EXPECT_EQ(second["administration"].toString(), "locally administered");
  // isNull is false for a field that is absent, so the name has to be there with the value null.
  EXPECT_TRUE(second["organisation"].isNull());
  const QJsonObject third = QJsonDocument::fromJson(lines[2], &error).object();
  EXPECT_EQ(third["line"].toInt(), 2);
}

// The registry files in the test data folder. Handing this to --registry keeps the expected
// vendors independent of what the machine has installed.
QString VendorFixtures() { return qEnvironmentVariable("MACFORMATTER_TEST_DATA") + QStringLiteral("/vendors"); }

TEST(MacfmtProgram, InfoNamesVendorsByTheLongestBlock) {
  const ProgramResult json = RunProgram({"--registry", VendorFixtures(), "--info", "--json", "70:b3:d5:f2:f0:01",
                                         "a0:47:d7:00:00:01", "00:0c:29:0c:47:d5", "01:d0:ef:00:00:01"});
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_EQ(json.errors, "");
  const QList<QByteArray> lines = json.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 4);
  // The fields of CSV, under the same names.
  const QJsonObject block = QJsonDocument::fromJson(lines[0]).object();
  // 70:b3:d5 is also a 24-bit block of the registration authority in these files; the 36-bit block
  // 70B3D5F2F, nine digits of four bits, is the longer match and wins.
  EXPECT_EQ(block["organisation"].toString(), "Marlin Telemetry s.r.o.");
  EXPECT_EQ(block["registry"].toString(), "MA-S");
  EXPECT_EQ(block["assignment"].toString(), "70B3D5F2F");
  EXPECT_EQ(block["prefix_bits"].toInt(), 36);
  EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object()["organisation"].toString(),
            "Quill, Ink & Co. \"Stationers\"");
  EXPECT_TRUE(QJsonDocument::fromJson(lines[2]).object()["organisation"].isNull());
  EXPECT_TRUE(QJsonDocument::fromJson(lines[2]).object()["prefix_bits"].isNull());
  // A group address belongs to the block of its unicast twin.
  EXPECT_EQ(QJsonDocument::fromJson(lines[3]).object()["organisation"].toString(),
            "Fernwald Instruments");

  // The name has a comma and quotation marks, so the field is quoted and its quotation marks are
  // doubled. derived_from and well_known are empty cells, as the address has neither.
  const ProgramResult csv = RunProgram({"--registry", VendorFixtures(), "--info", "--csv", "a0:47:d7:00:00:01"});
  EXPECT_EQ(csv.out, "source,line,column,input,colon,kind,derived_from,cast,administration,well_known,"
                     "organisation,registry,assignment,prefix_bits\n"
                     "(argument),1,1,a0:47:d7:00:00:01,a0:47:d7:00:00:01,EUI-48,,unicast,universally administered,,"
                     "\"Quill, Ink & Co. \"\"Stationers\"\"\",MA-L,A047D7,24\n");
}

TEST(MacfmtProgram, RegistryInfoShowsFilesAndProblems) {
  const ProgramResult info = RunProgram({"--registry-info", "--registry", VendorFixtures()});
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_TRUE(info.out.startsWith(("MA-L  " + VendorFixtures() + "/oui.csv  ").toUtf8())) << info.out.toStdString();
  EXPECT_EQ(info.errors, "");

  // Each problem once, on the line of its file.
  TempDir empty;
  // A folder without registry files gives status 1, but the problems are part of the listing on
  // standard output, not messages.
  const ProgramResult missing = RunProgram({"--registry-info", "--registry", empty.path()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.errors, "");
  const QByteArray expected = ("MA-L  " + empty.path() + "/oui.csv: missing; no MA-L vendors\n" + "MA-M  " +
                               empty.path() + "/mam.csv: missing; no MA-M vendors\n")
                                  .toUtf8();
  EXPECT_TRUE(missing.out.startsWith(expected)) << missing.out.toStdString();
  // Four registry files are looked for, and each is named once.
  EXPECT_EQ(missing.out.count(empty.path().toUtf8()), 4);
  // Conversion goes on without vendors.
  const ProgramResult convert = RunProgram({"--registry", empty.path(), "--info", "00:d0:ef:00:00:01"});
  EXPECT_EQ(convert.exitCode, 0);
  EXPECT_TRUE(convert.out.contains("vendor          unknown (no registry data)\n")) << convert.out.toStdString();
}

// One vocabulary: the same fields under the same names, in the same order,
// with the same values (broadcast is broadcast and administered by no one in
// both); no two CSV columns differ only in case (sqlite's .import would
// rename one).
TEST(MacfmtProgram, CsvAndJsonNameTheirFieldsAlike) {
  for (const QStringList &options : {QStringList{"-a"}, QStringList{"-a", "--info"}}) {
    const ProgramResult csv = RunProgram(QStringList{"--csv"} + options + QStringList{"ff:ff:ff:ff:ff:ff"});
    const ProgramResult json = RunProgram(QStringList{"--json"} + options + QStringList{"ff:ff:ff:ff:ff:ff"});
    const QList<QByteArray> csvLines = csv.out.trimmed().split('\n');
    ASSERT_EQ(csvLines.size(), 2);
    // Splitting at each comma works because no field of this record holds one.
    const QStringList columns = QString::fromUtf8(csvLines[0]).split(',');
    const QStringList values = QString::fromUtf8(csvLines[1]).split(',');
    const QJsonObject record = QJsonDocument::fromJson(json.out).object();
    QStringList jsonNames;
    // QJsonObject sorts its keys, so the written order is taken from the raw text: the pieces
    // between quotation marks that are names in the record, each at its first place.
    for (const QByteArray &name : json.out.split('"'))
      if (record.contains(QString::fromUtf8(name)) && !jsonNames.contains(QString::fromUtf8(name)))
        jsonNames += QString::fromUtf8(name);
    EXPECT_EQ(jsonNames, columns);
    QSet<QString> folded;
    for (qsizetype i = 0; i < columns.size(); ++i) {
      EXPECT_TRUE(!folded.contains(columns[i].toLower())) << columns[i].toStdString();
      folded.insert(columns[i].toLower());
      const QJsonValue value = record[columns[i]];
      // null in JSON is an empty cell in CSV, and numbers are compared in their decimal form.
      EXPECT_EQ(value.isNull() ? QString() : value.isDouble() ? QString::number(value.toInt()) : value.toString(),
                values[i])
          << columns[i].toStdString();
    }
    if (options.contains("--info")) {
      EXPECT_EQ(record["cast"].toString(), "broadcast");
      EXPECT_EQ(record["administration"].toString(), "none (broadcast)");
    }
  }
  EXPECT_TRUE(RunProgram({"--csv", "-a", "1:2:3:4:5:6"})
                  .out.startsWith("source,line,column,input,dash,dash_upper,colon,colon_upper,bare,bare_upper,cisco,"));
}

// A registry whose vendor names are formulas or hold an escape sequence:
// CSV (of --info and of --vendor) keeps them from running, JSON writes them
// exactly, the text form escapes the control characters.
TEST(MacfmtProgram, HostileVendorNamesReachNoSpreadsheetOrTerminalAsTheyAre) {
  TempDir registry;
  const auto write = [&](const QString &aName, const QByteArray &aRecord) {
    QFile file(registry.file(aName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Registry,Assignment,Organization Name,Organization Address\n" + aRecord + "\n");
  };
  // Five blocks that do not overlap: four names starting with a character that can open a formula,
  // and one with an escape sequence. Assignments of six, seven and nine digits give 24, 28 and 36
  // bits.
  write("oui.csv", "MA-L,A0B2C3,\"=HYPERLINK(\"\"http://evil.example/\"\",\"\"Hostile\"\")\",1 Main St\n"
                   "MA-L,A0B2C4,Hostile Red\x1b[31m Corp,1 Main St");
  write("mam.csv", "MA-M,A0B2C50,+cmd|' /C calc'!A0 Hostile,");
  write("oui36.csv", "MA-S,A0B2C6000,@SUM(1) Hostile,");
  write("iab.csv", "IAB,A0B2C7000,-2+3 Hostile,");
  const QStringList addresses = {"a0:b2:c3:00:00:01", "a0:b2:c4:00:00:01", "a0:b2:c5:00:00:01",
                                 "a0:b2:c6:00:00:01", "a0:b2:c7:00:00:01"};

  const ProgramResult info = RunProgram(QStringList{"--registry", registry.path(), "--info", "--csv"} + addresses);
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_EQ(info.errors, "");
  const QByteArray row = ",EUI-48,,unicast,universally administered,,";
  // An apostrophe goes in front of a name starting with =, +, @ or -, and the field is quoted, so
  // a spreadsheet takes it as text. The escape character opens no formula and stays as it is in
  // CSV.
  EXPECT_EQ(info.out, "source,line,column,input,colon,kind,derived_from,cast,administration,well_known,"
                      "organisation,registry,assignment,prefix_bits\n"
                      "(argument),1,1,a0:b2:c3:00:00:01,a0:b2:c3:00:00:01" + row +
                          "\"'=HYPERLINK(\"\"http://evil.example/\"\",\"\"Hostile\"\")\",MA-L,A0B2C3,24\n"
                          "(argument),2,1,a0:b2:c4:00:00:01,a0:b2:c4:00:00:01" + row +
                          "Hostile Red\x1b[31m Corp,MA-L,A0B2C4,24\n"
                          "(argument),3,1,a0:b2:c5:00:00:01,a0:b2:c5:00:00:01" + row +
                          "\"'+cmd|' /C calc'!A0 Hostile\",MA-M,A0B2C50,28\n"
                          "(argument),4,1,a0:b2:c6:00:00:01,a0:b2:c6:00:00:01" + row +
                          "\"'@SUM(1) Hostile\",MA-S,A0B2C6000,36\n"
                          "(argument),5,1,a0:b2:c7:00:00:01,a0:b2:c7:00:00:01" + row +
                          "\"'-2+3 Hostile\",IAB,A0B2C7000,36\n");

  const ProgramResult search = RunProgram({"--registry", registry.path(), "--vendor", "hostile", "--csv"});
  EXPECT_EQ(search.exitCode, 0);
  EXPECT_EQ(search.out, "colon,prefix_bits,registry,assignment,organisation\n"
                        "a0:b2:c3:00:00:00,24,MA-L,A0B2C3,\"'=HYPERLINK(\"\"http://evil.example/\"\",\"\"Hostile\"\")\"\n"
                        "a0:b2:c4:00:00:00,24,MA-L,A0B2C4,Hostile Red\x1b[31m Corp\n"
                        "a0:b2:c5:00:00:00,28,MA-M,A0B2C50,\"'+cmd|' /C calc'!A0 Hostile\"\n"
                        "a0:b2:c6:00:00:00,36,MA-S,A0B2C6000,\"'@SUM(1) Hostile\"\n"
                        "a0:b2:c7:00:00:00,36,IAB,A0B2C7000,\"'-2+3 Hostile\"\n");

  // JSON holds each name exactly, its control characters as \u escapes.
  const QStringList names = {"=HYPERLINK(\"http://evil.example/\",\"Hostile\")", "Hostile Red\x1b[31m Corp",
                             "+cmd|' /C calc'!A0 Hostile", "@SUM(1) Hostile", "-2+3 Hostile"};
  // The five names stand in the order of the addresses, which is also the order of the search
  // result, so one list serves both commands.
  for (const QStringList &arguments : {QStringList{"--info", "--json"} + addresses,
                                       QStringList{"--vendor", "hostile", "--json"}}) {
    const ProgramResult json = RunProgram(QStringList{"--registry", registry.path()} + arguments);
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_FALSE(json.out.contains('\x1b'));
    EXPECT_TRUE(json.out.contains("Hostile Red\\u001b[31m Corp")) << json.out.toStdString();
    const QList<QByteArray> lines = json.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), names.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QJsonObject record = QJsonDocument::fromJson(lines[i]).object();
      EXPECT_EQ(record["organisation"].toString(), names[i]) << lines[i].toStdString();
    }
  }

  // In the text form the control character is written as the four characters \x1b, so a terminal
  // shows it and does not obey it.
  const ProgramResult text = RunProgram({"--registry", registry.path(), "--info", "a0:b2:c4:00:00:01"});
  EXPECT_TRUE(text.out.contains("vendor          Hostile Red\\x1b[31m Corp\n")) << text.out.toStdString();
  EXPECT_FALSE(text.out.contains('\x1b'));
}

TEST(MacfmtProgram, CsvQuotesFieldsThatNeedIt) {
  TempDir folder;
  const QString name = folder.file("a,\"b\".log");
  {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("host 00:1a:2b:3c:4d:5e\n");
  }
  const ProgramResult result = RunProgram({"-o", "--csv", "-i", name});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, ("source,line,column,input,colon\n\"" + folder.path() +
                         "/a,\"\"b\"\".log\",1,6,00:1a:2b:3c:4d:5e,00:1a:2b:3c:4d:5e\n")
                            .toUtf8());
}

TEST(MacfmtCsv, CellsASpreadsheetWouldRunAreReadAsText) {
  // A first character =, +, -, @, tab or CR gets an apostrophe and quotation marks: -2+3 becomes
  // "'-2+3". A comma, semicolon, tab or quotation mark further on gets quotation marks only, and
  // those inside are doubled. An empty field stays empty, without quotation marks.
  const struct {
    std::string_view field, written;
  } cases[] = {
      {"", ""},
      {"Acme, Inc.", "\"Acme, Inc.\""},
      {"A=B+C-D@E Corp", "A=B+C-D@E Corp"}, // only the first character counts
      {"=HYPERLINK(\"http://x.example/\",\"y\")", "\"'=HYPERLINK(\"\"http://x.example/\"\",\"\"y\"\")\""},
      {"+cmd|' /C calc'!A0", "\"'+cmd|' /C calc'!A0\""},
      {"-2+3", "\"'-2+3\""},
      {"-", "\"'-\""},
      {"@SUM(1)", "\"'@SUM(1)\""},
      {"\t=1+1", "\"'\t=1+1\""},
      {"\r=1+1", "\"'\r=1+1\""},
      {"a;=1+1", "\"a;=1+1\""}, // a cell of its own where ";" splits cells
      {"a\t=1+1", "\"a\t=1+1\""},
      {"Red\x1b[31m", "Red\x1b[31m"}, // other bytes as they are
  };
  for (const auto &c : cases) {
    TextSink sink;
    {
      OutputBuffer out(sink, 64);
      AppendCsvField(out, c.field);
    }
    EXPECT_EQ(sink.Text(), c.written) << c.field;
  }
}

// macfmt's JSON strings are the support library's, without going through a
// UTF-16 string: over random bytes (controls, quotation marks, valid and
// invalid UTF-8) the two agree.
TEST(MacfmtJson, TextsAsTheSupportLibraryWritesThem) {
  // The length 14 is given because the literal holds a NUL. The second part has characters of two,
  // three and four bytes, bytes that never occur in UTF-8, an encoded surrogate and a sequence cut
  // short. Single bytes are drawn from all this, so whole and broken sequences both turn up.
  const std::string alphabet = std::string("a\"\\/\b\t\n\f\r\x01\x1f\x7f\0", 14) +
                               "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xff\xc0\xed\xa0\x80\xe2\x82\xc2\x85";
  unsigned seed = 7;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = round % 23; i > 0; --i) {
      seed = seed * 1103515245u + 12345u;
      text += alphabet[(seed >> 16) % alphabet.size()];
    }
    // The library's side decodes the bytes first, which puts U+FFFD for invalid ones. JsonText has
    // to arrive at the same replacements from the bytes alone.
    const QString library = TResourceHelper::JSON::QuoteText(
        TResourceHelper::JSON::EscapeText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
    EXPECT_EQ(JsonText(text), library.toStdString()) << QByteArray::fromStdString(text).toHex().toStdString();
  }
}

} // namespace

namespace {

TEST(MacfmtProgram, VendorSearchListsBlocksInTheChosenNotation) {
  const ProgramResult text = RunProgram({"--registry", VendorFixtures(), "--vendor", "REGISTRATION authority"});
  EXPECT_EQ(text.exitCode, 0);
  // The search ignores case, so the mixed spelling finds the name. A block is written as an
  // address filled up with zeros and the length of its prefix in bits.
  EXPECT_EQ(text.out, "00:50:c2:00:00:00/24  MA-L  IEEE Registration Authority\n"
                      "70:b3:d5:00:00:00/24  MA-L  IEEE Registration Authority\n"
                      "74:1a:e0:00:00:00/24  MA-L  IEEE Registration Authority\n");
  const ProgramResult cisco =
      RunProgram({"--registry", VendorFixtures(), "--vendor", "gmbh|robotics", "--regex", "-f", "cisco"});
  // The bar separates alternatives because --regex is given. The block 741AE09 has seven digits,
  // so 28 bits, and is written 741a.e090.0000.
  EXPECT_EQ(cisco.out, "0050.c27d.5000/36  IAB   Brightwater Signal GmbH\n"
                       "70b3.d571.9000/36  MA-S  Greenview Robotics\n"
                       "741a.e090.0000/28  MA-M  Tern Avionics GmbH\n");
  const ProgramResult csv = RunProgram({"--registry", VendorFixtures(), "--vendor", "quill", "--csv"});
  EXPECT_EQ(csv.out, "colon,prefix_bits,registry,assignment,organisation\n"
                     "a0:47:d7:00:00:00,24,MA-L,A047D7,\"Quill, Ink & Co. \"\"Stationers\"\"\"\n");
  // "nat" finds a name spelt with an accented a: letters are compared without their accents, while
  // the output keeps the name as it is, in UTF-8.
  const ProgramResult json = RunProgram({"--registry", VendorFixtures(), "--vendor", "nat", "--json"});
  EXPECT_EQ(json.out, "{\"colon\":\"f4:a4:e0:00:00:00\",\"prefix_bits\":24,\"registry\":\"MA-L\",\"assignment\":"
                      "\"F4A4E0\",\"organisation\":\"Nordvik N\xc3\xa4t AB\"}\n");
  // A search without a result is status 1 without output; the unclosed bracket below is a wrong
  // argument and gives 2.
  const ProgramResult none = RunProgram({"--registry", VendorFixtures(), "--vendor", "nobody"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "");
  const ProgramResult invalid = RunProgram({"--registry", VendorFixtures(), "--vendor", "(", "--regex"});
  EXPECT_EQ(invalid.exitCode, 2);
  EXPECT_TRUE(invalid.errors.startsWith("macfmt: --vendor: not a valid regular expression")) << invalid.errors.toStdString();
}

} // namespace
