// macfmt --pseudonymise and --new-key: the stream in blocks and in UTF-16,
// the key file's rights, and the real program's pseudonyms across runs.
#include "MacPseudonym.h"
#include "MacfmtRun.h"
#include "TempDir.h"
#include "../../maclib/PseudonymLeakCheck.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QProcess>

#include <QElapsedTimer>

#include <random>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mac;
using namespace macfmt;

namespace {

// Checks pseudonymising from two sides. The first tests call MacfmtRunner in this process with a
// fixed key and hold its output against PseudonymiseText over the whole text, so the way the input
// is cut into reads must not show. The tests under the divider start the program itself on key
// files just made in a TempDir. They cannot know those keys' pseudonyms beforehand, so they
// compare runs with each other or search the output for the original addresses.
PseudonymKey TestKey() {
  PseudonymKey key;
  for (std::size_t i = 0; i < key.bytes.size(); ++i)
    key.bytes[i] = static_cast<std::uint8_t>(0xA5 ^ i);
  return key;
}

// What macfmt --pseudonymise writes for aInput read in pieces of aPiece
// bytes, from a file (read twice) or from a pipe (aFile false: once).
std::string Pseudonymised(const std::string &aInput, std::size_t aPiece, bool aKeepVendor = false,
                          bool aFile = true) {
  MacfmtSettings settings;
  settings.mode = MacfmtSettings::Mode::Extract;
  settings.blockSize = 1; // raised to the smallest block the runner uses
  settings.pseudonyms = MacfmtSettings::Pseudonyms{TestKey(), aKeepVendor};
  // The sinks are declared outside the block so that they outlive the buffers writing to them; the
  // text is read only once the buffers are gone and can hold nothing back.
  TextSink outSink, errorSink;
  {
    OutputBuffer out(outSink, 64), errors(errorSink, 64);
    MacfmtRunner runner(settings, out, errors);
    TextSource source(aInput, aPiece, aFile);
    EXPECT_TRUE(runner.RunSource(source, "log"));
    EXPECT_TRUE(runner.Succeeded());
  }
  EXPECT_EQ(errorSink.Text(), "");
  return outSink.Text();
}

// A round mixes the forms an address takes: fourteen groups after MAC=, one address with colons,
// the same one inside an fe80:: address (00 becomes 02, ff:fe goes in the middle) and a neighbour
// of it without leading zeros. The two bytes at the end are not valid UTF-8 and must pass through.
std::string Log() {
  std::string log;
  for (int i = 0; log.size() < 30000; ++i)
    log += "Dec 16 08:58:22 gw kernel: IN=eth0 MAC=00:11:22:33:44:" + std::to_string(10 + i % 90) +
           ":66:77:88:99:aa:bb:08:00 SRC=10.0.0.1\n192.168.1." + std::to_string(i % 250) +
           " lladdr 00:0C:29:0C:47:D5 from fe80::20c:29ff:fe0c:47d5%eth0 at 0:c:29:c:47:" + std::to_string(i % 10) +
           " \xff\xfe\n";
  return log;
}

TEST(MacfmtPseudonyms, StreamInBlocksEqualsTheWholeText) {
  const std::string log = Log();
  for (const bool keepVendor : {false, true}) {
    const std::string expected = PseudonymiseText(log, TestKey(), keepVendor);
    // Guards the comparison below: if the reference left the address alone, an unchanged copy
    // would pass. It holds with keepVendor too, since only the first three groups stay then.
    ASSERT_EQ(expected.find("00:0C:29:0C:47:D5"), std::string::npos);
    // Reads of 1 and 7 bytes end inside addresses, and 1 << 20 takes the whole log at once.
    // Comparing inside EXPECT_TRUE keeps a failure from printing 30000 bytes twice.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4093}, std::size_t{1} << 20})
      EXPECT_TRUE(Pseudonymised(log, piece, keepVendor) == expected) << "piece " << piece;
  }
}

// On a file every notation of an address is replaced before its first
// sighting too; on a pipe from the first sighting on.
TEST(MacfmtPseudonyms, FilesAreSearchedBeforeTheyAreWritten) {
  // One address in four notations. The bare digits of the first line are no sighting by
  // themselves; they are replaced because the dashed form on the second line makes the address
  // known.
  const std::string log = "Serial Number.......... 3CB0ED9A10EE\n"
                          "Login OK: cli 3C-B0-ED-9A-10-EE\n"
                          "Login OK: [3cb0ed9a10ee]\n"
                          "client-id 01:3c:b0:ed:9a:10:ee\n";
  const std::string expected = PseudonymiseText(log, TestKey(), false);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
    const std::string file = Pseudonymised(log, piece);
    EXPECT_EQ(file, expected) << "piece " << piece;
    for (const std::string_view original : {"3CB0ED9A10EE", "3cb0ed9a10ee", "3C-B0-ED-9A-10-EE", "3c:b0:ed:9a:10:ee"})
      EXPECT_EQ(file.find(original), std::string::npos) << original << " in " << file;
    // A pipe cannot be read twice: a line written before the first
    // sighting was read keeps it, the lines after are replaced.
    const std::string pipe = Pseudonymised(log, piece, false, false);
    // A read of 1 << 20 bytes holds the whole log, later sightings included, so the first line is
    // left unchecked for it.
    if (piece < 8) {
      EXPECT_EQ(pipe.substr(0, pipe.find('\n')), "Serial Number.......... 3CB0ED9A10EE") << "piece " << piece;
    }
    EXPECT_EQ(pipe.substr(pipe.find('\n')), file.substr(file.find('\n'))) << "piece " << piece;
  }
}

// Gives ASCII text as UTF-16 with the low byte first, after the mark FF FE: 'A' becomes 41 00.
// Only characters below 0x80 come out right.
std::string Utf16Le(const std::string &aAscii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : aAscii)
    bytes += c, bytes += '\0';
  return bytes;
}

TEST(MacfmtPseudonyms, Utf16IsWrittenBackAsUtf16) {
  const std::string text = "Interface: 10.0.0.5 --- 0x4\r\n  10.0.0.1  00-1a-2b-3c-4d-5e  dynamic\r\n";
  // A read of 3 bytes ends in the middle of a two-byte unit, so half a unit has to be carried over
  // to the next read.
  for (const std::size_t piece : {std::size_t{3}, std::size_t{1} << 20})
    EXPECT_EQ(Pseudonymised(Utf16Le(text), piece), Utf16Le(PseudonymiseText(text, TestKey(), false)));
}

// --- the real program -------------------------------------------------------

struct ProgramResult {
  int exitCode;
  QByteArray out;
  QByteArray errors;
};

ProgramResult RunProgram(const QStringList &aArguments, const QByteArray &aInput = {}) {
  QProcess process;
  process.start(QStringLiteral(MACFMT_PROGRAM_FILE), aArguments);
  EXPECT_TRUE(process.waitForStarted());
  process.write(aInput);
  // Gives the program its end of input; without it a filter would wait for more text until the 30
  // seconds below are over.
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(30000));
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray ReadAll(const QString &aPath) {
  QFile file(aPath);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aPath.toStdString();
  return file.readAll();
}

void WriteFile(const QString &aPath, const QByteArray &aContent) {
  QFile file(aPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(aContent);
}

TEST(MacfmtPseudonyms, NewKeyIsTheOwnersAloneAndNeverWrittenOver) {
  TempDir folder;
  const QString key = folder.file("log.key");
  const ProgramResult made = RunProgram({"--new-key", key});
  EXPECT_EQ(made.exitCode, 0);
  EXPECT_EQ(made.out, "");
  EXPECT_EQ(made.errors, "");
  struct stat status {};
  ASSERT_EQ(::stat(key.toLocal8Bit().constData(), &status), 0);
  // 07777 covers the set-id and sticky bits as well as the rights, so nothing but read and write
  // for the owner is accepted.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const QByteArray content = ReadAll(key);
  EXPECT_TRUE(ReadPseudonymKey(content.toStdString()));

  const ProgramResult again = RunProgram({"--new-key", key});
  EXPECT_EQ(again.exitCode, 3); // a failed write, not a usage error
  EXPECT_EQ(again.errors, "macfmt: " + key.toUtf8() +
                              ": the file exists, and a key is never written over (remove it to make a new one)\n");
  EXPECT_EQ(ReadAll(key), content);
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"log.key"}); // no temporary file left
  // Two keys are not the same key.
  RunProgram({"--new-key", folder.file("other.key")});
  EXPECT_NE(ReadAll(folder.file("other.key")), content);
}

TEST(MacfmtPseudonyms, KeysThatOthersMayReadOrThatAreDamagedAreRefused) {
  TempDir folder;
  const QString key = folder.file("log.key");
  ASSERT_EQ(RunProgram({"--new-key", key}).exitCode, 0);
  const QByteArray secret = ReadAll(key).trimmed();
  // After 0644, each mode gives a single right, reading or writing, to the group or to everyone
  // else, so each bit must be refused by itself. A failure prints the mode in decimal, 0640 as
  // 416.
  for (const mode_t mode : {0644, 0640, 0604, 0620, 0602}) {
    ::chmod(key.toLocal8Bit().constData(), mode);
    const ProgramResult refused = RunProgram({"--pseudonymise", key}, "00:0c:29:0c:47:d5\n");
    EXPECT_EQ(refused.exitCode, 2) << mode;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.errors.contains("may be read or written by others")) << refused.errors.toStdString();
    EXPECT_TRUE(refused.errors.contains("chmod 600")) << refused.errors.toStdString();
    EXPECT_FALSE(refused.errors.contains(secret));
  }
  ::chmod(key.toLocal8Bit().constData(), 0400);
  // 0400 is accepted: what counts is that group and others have no rights, not that the mode
  // equals 0600.
  EXPECT_EQ(RunProgram({"--pseudonymise", key}, "00:0c:29:0c:47:d5\n").exitCode, 0);

  const QString damaged = folder.file("damaged.key");
  // Only the first 40 characters of a good key. The mode is set to 0600 next, so that the content
  // and not the rights is the reason for the refusal.
  WriteFile(damaged, secret.left(40) + "\n");
  ::chmod(damaged.toLocal8Bit().constData(), 0600);
  const ProgramResult refused = RunProgram({"--pseudonymise", damaged}, "00:0c:29:0c:47:d5\n");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.errors, "macfmt: " + damaged.toUtf8() +
                                ": no pseudonym key (damaged, or not made by macfmt --new-key)\n");
  EXPECT_EQ(RunProgram({"--pseudonymise", folder.file("missing.key")}).exitCode, 2);
}

// The same key gives the same pseudonyms in separate runs over separate
// files; another key other ones.
TEST(MacfmtPseudonyms, StableAcrossRunsAndFiles) {
  TempDir folder;
  const QString key = folder.file("a.key"), otherKey = folder.file("b.key");
  ASSERT_EQ(RunProgram({"--new-key", key}).exitCode, 0);
  ASSERT_EQ(RunProgram({"--new-key", otherKey}).exitCode, 0);
  WriteFile(folder.file("one.log"), "lladdr 00:0c:29:0c:47:d5 REACHABLE\n");
  WriteFile(folder.file("two.log"), "Dec 16 dhcpd: DHCPACK to 10.0.0.7 (00-0C-29-0C-47-D5) via eth0\n");
  const ProgramResult one = RunProgram({"--pseudonymise", key, "-i", folder.file("one.log")});
  const ProgramResult two = RunProgram({"-x", "--pseudonymise", key, "-i", folder.file("two.log")});
  const ProgramResult other = RunProgram({"--pseudonymise", otherKey, "-i", folder.file("one.log")});
  ASSERT_EQ(one.exitCode, 0);
  ASSERT_EQ(two.exitCode, 0);
  // "lladdr " takes 7 bytes and a colon address 17 (six pairs and five colons), so this cuts out
  // what stands in the address's place.
  const QByteArray pseudonym = one.out.mid(7, 17);
  EXPECT_EQ(one.out, "lladdr " + pseudonym + " REACHABLE\n");
  EXPECT_NE(pseudonym, "00:0c:29:0c:47:d5");
  // The second file has the same address in capitals with dashes. It must get the same pseudonym
  // in that notation, so the result hangs on the address and not on its spelling.
  EXPECT_EQ(two.out, "Dec 16 dhcpd: DHCPACK to 10.0.0.7 (" + pseudonym.toUpper().replace(':', '-') + ") via eth0\n");
  EXPECT_NE(other.out, one.out);
  const ProgramResult vendor = RunProgram({"--pseudonymise", key, "--keep-vendor", "-i", folder.file("one.log")});
  // The three vendor groups stay and the rest changes; the next check would fail if the whole
  // address had been kept.
  EXPECT_TRUE(vendor.out.startsWith("lladdr 00:0c:29:")) << vendor.out.toStdString();
  EXPECT_NE(vendor.out, "lladdr 00:0c:29:0c:47:d5 REACHABLE\n");
}

// A key that belongs to another user is never used, not even by root: its
// owner could read it, or have put there a key whose pseudonyms he undoes.
TEST(MacfmtPseudonyms, KeysOfOtherUsersAreRefused) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a file to another user needs root";
  TempDir folder;
  const QString key = folder.file("theirs.key");
  ASSERT_EQ(RunProgram({"--new-key", key}).exitCode, 0);
  ASSERT_EQ(::chown(key.toLocal8Bit().constData(), 65534, 65534), 0);
  // The mode is still 0600 here, so the owner alone is the reason for the refusal. Given back to
  // root below, the same file is accepted.
  const ProgramResult refused = RunProgram({"--pseudonymise", key}, "00:0c:29:0c:47:d5\n");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(refused.errors.contains("belongs to another user (uid 65534)")) << refused.errors.toStdString();
  ASSERT_EQ(::chown(key.toLocal8Bit().constData(), 0, 0), 0);
  EXPECT_EQ(RunProgram({"--pseudonymise", key}, "00:0c:29:0c:47:d5\n").exitCode, 0);
}

// --new-key killed at any moment leaves no file, or the whole key; never a
// temporary file or a part of a key.
TEST(MacfmtPseudonyms, KilledNewKeyLeavesNothingBehind) {
  TempDir folder;
  // Makes a key at aKey and kills the program after the given time; a negative time lets it
  // finish.
  const auto run = [&](const QString &aKey, long aKillAfterMicroseconds) {
    const QByteArray path = aKey.toLocal8Bit();
    const char *const argv[] = {MACFMT_PROGRAM_FILE, "--new-key", path.constData(), nullptr};
    pid_t child = 0;
    EXPECT_EQ(::posix_spawn(&child, MACFMT_PROGRAM_FILE, nullptr, nullptr, const_cast<char *const *>(argv), environ), 0);
    if (aKillAfterMicroseconds >= 0) {
      ::usleep(static_cast<useconds_t>(aKillAfterMicroseconds));
      ::kill(child, SIGKILL);
    }
    // Waiting makes sure the child is gone before the folder is looked at. Until then its process
    // number stays taken, so a late kill cannot hit another process.
    int status = 0;
    ::waitpid(child, &status, 0);
  };
  // How long one run takes, so that the kills fall all over it.
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < 5; ++i)
    run(folder.file(QStringLiteral("timed%1.key").arg(i)), -1);
  // Nanoseconds for five runs, divided by 5 and by 1000: 25 ms in all give 5000 microseconds a
  // run.
  const long runMicroseconds = std::max<long>(1000, static_cast<long>(timer.nsecsElapsed() / 5000));
  std::mt19937 random(26);
  int made = 0;
  for (int i = 0; i < 150; ++i) {
    const QString key = folder.file(QStringLiteral("k%1.key").arg(i));
    // With 5000 microseconds a run the delays go from 0 to 6249, so about one kill in five comes
    // after the usual end and should find a whole key.
    run(key, static_cast<long>(random() % static_cast<unsigned>(runMicroseconds + runMicroseconds / 4)));
    if (QFile::exists(key)) {
      ++made;
      EXPECT_TRUE(ReadPseudonymKey(ReadAll(key).toStdString())) << "a part of a key in " << key.toStdString();
    }
  }
  const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &name : left)
    EXPECT_TRUE(name.endsWith(QLatin1String(".key"))) << name.toStdString();
  // The five timed keys and the whole keys counted above, and nothing else.
  EXPECT_EQ(left.size(), 5 + made);
}

// The real program over a large text of every notation (the generated lines,
// the project's corpus, a line of more than 1 MiB), as a file in UTF-8 and in
// UTF-16 of both byte orders: an independent search finds none of its
// addresses in the output.
TEST(MacfmtPseudonyms, NoAddressIsLeftInAFileInAnyEncoding) {
  TempDir folder;
  const QString key = folder.file("log.key");
  ASSERT_EQ(RunProgram({"--new-key", key}).exitCode, 0);
  leakcheck::Generated text = leakcheck::Generate(2027, 1500, true);
  const QString data = qEnvironmentVariable("MACFORMATTER_TEST_DATA") + QStringLiteral("/corpus/");
  const leakcheck::Generated corpus = leakcheck::FromCorpus(ReadAll(data + "corpus.txt").toStdString(),
                                                            ReadAll(data + "expected.txt").toStdString());
  ASSERT_GT(corpus.addresses.size(), 1000u);
  text.text += corpus.text;
  text.addresses.insert(text.addresses.end(), corpus.addresses.begin(), corpus.addresses.end());
  const QString utf8 = QString::fromStdString(text.text);
  for (const char *encoding : {"UTF-8", "UTF-16LE", "UTF-16BE"}) {
    QByteArray bytes = utf8.toUtf8();
    if (encoding != std::string_view("UTF-8")) {
      const bool little = encoding == std::string_view("UTF-16LE");
      bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
      for (const QChar c : utf8) {
        const char high = static_cast<char>(c.unicode() >> 8), low = static_cast<char>(c.unicode() & 0xff);
        bytes += little ? low : high;
        bytes += little ? high : low;
      }
    }
    const QString file = folder.file(QStringLiteral("log.txt"));
    WriteFile(file, bytes);
    const ProgramResult result = RunProgram({"--pseudonymise", key, "-i", file});
    ASSERT_EQ(result.exitCode, 0) << encoding << ": " << result.errors.toStdString();
    QString out;
    if (encoding == std::string_view("UTF-8")) {
      out = QString::fromUtf8(result.out);
    } else {
      ASSERT_TRUE(result.out.startsWith(bytes.left(2))) << encoding; // its byte order mark
      const bool little = encoding == std::string_view("UTF-16LE");
      for (qsizetype i = 2; i + 1 < result.out.size(); i += 2) {
        // unsigned char keeps a byte such as E9 from turning negative and filling the upper byte
        // when the two are joined.
        const auto first = static_cast<unsigned char>(result.out[i]), second = static_cast<unsigned char>(result.out[i + 1]);
        out += QChar(static_cast<char16_t>(little ? second << 8 | first : first << 8 | second));
      }
    }
    const std::vector<std::string> leaks = leakcheck::Leaks(out.toStdString(), text.addresses);
    EXPECT_TRUE(leaks.empty()) << encoding << ": " << leaks.size() << " left, the first: " << leaks.front();
    // An empty or shortened output would have no leaks either; the count of line breaks shows that
    // the text came through.
    EXPECT_EQ(out.count(QLatin1Char('\n')), utf8.count(QLatin1Char('\n'))) << encoding;
  }
}

} // namespace
