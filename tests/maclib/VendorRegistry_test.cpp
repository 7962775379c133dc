// The vendor registry on small registry files: longest-prefix
// lookups, missing and damaged files, the choice between the user's and the
// system's copies, and the index kept in the cache folder.
#include "VendorRegistry.h"
#include "MacWindowNotation.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mac;

namespace {

// An unset variable leaves just "/vendors", a folder at the root. readAll would then report the
// file it cannot open, while copyFixtures would find nothing to list and copy nothing.
QString fixtures() { return qEnvironmentVariable("MACFORMATTER_TEST_DATA") + QStringLiteral("/vendors"); }

// The parse result is dereferenced unchecked, so pass only text that parses. It suits the literals
// in this test, not input that may be malformed.
MacAddress mac(const char *aText) { return *ParseMacAddress(QString::fromLatin1(aText)); }

// EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so do not
// compile in a function that returns one. After a failed open the caller goes on with an empty
// array.
QByteArray readAll(const QString &aPath) {
  QFile file(aPath);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aPath.toStdString();
  return file.readAll();
}

// A failed ASSERT leaves only this function. The calling test is marked as failed but runs on. The
// file is closed, and so flushed, when the QFile goes out of scope, so a registry made afterwards
// sees all the bytes.
void writeAll(const QString &aPath, const QByteArray &aBytes) {
  QFile file(aPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << aPath.toStdString();
  ASSERT_EQ(file.write(aBytes), aBytes.size());
}

// Sets a file's modification time, so that tests do not depend on the
// clock's resolution between two writes.
void setModified(const QString &aPath, const QDateTime &aTime) {
  QFile file(aPath);
  // setFileTime needs an open file. ReadWrite keeps the contents, whereas WriteOnly alone would
  // truncate the file.
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(aTime, QFileDevice::FileModificationTime));
}

// Gives a test copies it may change or delete without touching the shared fixtures. The files are
// written anew, so their modification times are those of the copying, not of the fixtures. Tests
// that compare times set them explicitly afterwards.
void copyFixtures(const QString &aTarget) {
  QDir().mkpath(aTarget);
  for (const QString &name : QDir(fixtures()).entryList(QDir::Files))
    writeAll(aTarget + u'/' + name, readAll(fixtures() + u'/' + name));
}

// A registry over one folder, with its index in the test's own cache folder.
VendorRegistryOptions folderOptions(const QString &aFolder, const QString &aCache) {
  // The user and system folders keep their defaults here. Tests about the choice between copies
  // fill in those two instead and leave registryFolder alone.
  VendorRegistryOptions options;
  options.registryFolder = aFolder;
  options.cacheFolder = aCache;
  return options;
}

// Runs aWork in a child process that is killed after aSeconds, so that a
// registry that blocks fails the test rather than hanging it. What aWork
// returns comes back as the text; "timed out" when it was killed.
template <typename Work> std::string inChild(unsigned aSeconds, Work aWork) {
  // A gtest failure inside aWork is recorded only in the child's copy of the memory and never
  // reaches the parent. That is why aWork must put what it found into its return value, for the
  // parent to compare.
  int channel[2];
  if (::pipe(channel) != 0)
    return "no pipe";
  // The child gets a copy of the test's objects, so a registry made or changed there leaves the
  // parent's objects as they were. Files it writes do stay, which lets a second child read the
  // index a first one kept.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    ::alarm(aSeconds);
    // The alarm is already running here, so everything aWork does counts against the limit,
    // including the construction of a registry.
    const std::string result = aWork();
    // A short write ends in exit status 1, so a partial result is reported as "child failed" and
    // not taken for the whole. _exit skips the exit handlers and static destructors inherited from
    // the test program.
    const ssize_t written = ::write(channel[1], result.data(), result.size());
    ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  // The parent's write end had to be closed first: while any writer is open, read does not return
  // 0 and the loop below would never end.
  std::string result;
  char buffer[4096];
  ssize_t got;
  // Reading comes before waitpid. A child whose result is larger than the pipe's buffer blocks in
  // write until someone reads, and waiting for it first would deadlock.
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
    result.append(buffer, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // SIGALRM is not caught, so its default action ends the child, and that signal is what tells a
  // blocked registry from any other failure.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    return "timed out";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "child failed";
}

// --- Lookups on sound files ---------------------------------------------

struct LookupCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char *name;
  const char *address;
  // Empty when no block covers the address.
  std::optional<VendorBlock> expected;
};

// The expected prefix is the block's first address, with all bits after the prefix length zero.
// For 70:b3:d5:f2:f0:11 and 36 bits, nine hex digits stay, 70B3D5F2F, which gives 70 B3 D5 F2 F0
// 00. The first row is also used by index in BlocksListsEveryBlockInPrefixOrder, so it must stay
// first.
const LookupCase lookupCases[] = {
    {"SmallBlockInsideAuthorityBlock", "70:b3:d5:f2:f0:11",
     VendorBlock{"Marlin Telemetry s.r.o.", VendorRegistryKind::MaS, 36, {0x70, 0xB3, 0xD5, 0xF2, 0xF0, 0x00}}},
    {"AuthorityBlockOutsideSmallBlocks", "70:b3:d5:f3:00:01",
     VendorBlock{"IEEE Registration Authority", VendorRegistryKind::MaL, 24, {0x70, 0xB3, 0xD5, 0, 0, 0}}},
    {"MediumBlock", "74:1a:e0:9f:ff:ff",
     VendorBlock{"Tern Avionics GmbH", VendorRegistryKind::MaM, 28, {0x74, 0x1A, 0xE0, 0x90, 0, 0}}},
    {"IabBlock", "00:50:c2:7d:50:00",
     VendorBlock{"Brightwater Signal GmbH", VendorRegistryKind::Iab, 36, {0x00, 0x50, 0xC2, 0x7D, 0x50, 0x00}}},
    {"QuotedNameWithCommaAndQuotes", "a0:47:d7:00:00:01",
     VendorBlock{"Quill, Ink & Co. \"Stationers\"", VendorRegistryKind::MaL, 24, {0xA0, 0x47, 0xD7, 0, 0, 0}}},
    {"NameAfterMultiLineAddress", "3c:2e:f9:12:34:56",
     VendorBlock{"Padded Name Industries", VendorRegistryKind::MaL, 24, {0x3C, 0x2E, 0xF9, 0, 0, 0}}},
    {"Utf8Name", "f4:a4:e0:00:00:00",
     VendorBlock{QString::fromUtf8("Nordvik N\xC3\xA4t AB"), VendorRegistryKind::MaL, 24, {0xF4, 0xA4, 0xE0, 0, 0, 0}}},
    // A group address belongs to the block of its unicast twin.
    {"GroupAddressOfABlock", "01:d0:ef:00:00:01",
     VendorBlock{"Fernwald Instruments", VendorRegistryKind::MaL, 24, {0x00, 0xD0, 0xEF, 0, 0, 0}}},
    {"GroupAddressOfASmallBlock", "71:b3:d5:f2:f0:11",
     VendorBlock{"Marlin Telemetry s.r.o.", VendorRegistryKind::MaS, 36, {0x70, 0xB3, 0xD5, 0xF2, 0xF0, 0x00}}},
    {"Unassigned", "02:00:00:00:00:01", std::nullopt},
    {"JustBelowAnEntry", "00:d0:ee:ff:ff:ff", std::nullopt},
    {"LastAddressOfABlock", "00:d0:ef:ff:ff:ff",
     VendorBlock{"Fernwald Instruments", VendorRegistryKind::MaL, 24, {0x00, 0xD0, 0xEF, 0, 0, 0}}},
};

class VendorLookupTest : public ::testing::TestWithParam<LookupCase> {
protected:
  // gtest makes a new fixture object for each table row, so the first round of a row never meets
  // an index left by another row, while both rounds of one row share the folder.
  TempDir cache;
};

TEST_P(VendorLookupTest, LongestPrefixWins) {
  const LookupCase &c = GetParam();
  // Once building the index, once reading it back from the cache folder.
  for (int round = 0; round < 2; ++round) {
    // A new registry in each round. One kept across the rounds could answer from what it already
    // holds and would not show that the index can be read back.
    VendorRegistry registry(folderOptions(fixtures(), cache.path()));
    EXPECT_EQ(registry.lookup(mac(c.address)), c.expected) << "round " << round;
  }
}

// Without the name function gtest would number the rows. With it a failure reads as, for example,
// Table/VendorLookupTest.LongestPrefixWins/IabBlock.
INSTANTIATE_TEST_SUITE_P(Table, VendorLookupTest, ::testing::ValuesIn(lookupCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The assignment has one upper-case hex digit for every four prefix bits: 36 bits give nine
// digits, 28 give seven, 24 give six. For 74 1A E0 90 with 28 bits the final 0 lies outside the
// prefix, which leaves 741AE09.
TEST(VendorBlock, Assignment) {
  EXPECT_EQ((VendorBlock{"", VendorRegistryKind::MaS, 36, {0x70, 0xB3, 0xD5, 0xF2, 0xF0, 0}}.assignment()),
            "70B3D5F2F");
  EXPECT_EQ((VendorBlock{"", VendorRegistryKind::MaM, 28, {0x74, 0x1A, 0xE0, 0x90, 0, 0}}.assignment()), "741AE09");
  EXPECT_EQ((VendorBlock{"", VendorRegistryKind::MaL, 24, {0x00, 0xD0, 0xEF, 0, 0, 0}}.assignment()), "00D0EF");
}

TEST(VendorRegistry, SoundFilesGiveSourcesAndNoProblems) {
  TempDir cache;
  VendorRegistry registry(folderOptions(fixtures(), cache.path()));
  EXPECT_EQ(registry.problems(), QStringList());
  const auto sources = registry.sources();
  // Must stop the test on failure, since the loop below indexes expectedEntries, which has four
  // elements, by the position in sources.
  ASSERT_EQ(sources.size(), 4u);
  // In the order of the VendorRegistryKind values, which is also the order of sources(): oui.csv,
  // mam.csv, oui36.csv, iab.csv. Adding a row to a fixture file changes these counts and the list
  // of assignments in the next test but one.
  const qint64 expectedEntries[] = {7, 2, 2, 1};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(sources[i].registry, static_cast<VendorRegistryKind>(i));
    EXPECT_EQ(sources[i].path, fixtures() + u'/' + VendorRegistryFileName(sources[i].registry));
    EXPECT_TRUE(sources[i].present);
    EXPECT_EQ(sources[i].modified, QFileInfo(sources[i].path).lastModified());
    EXPECT_EQ(sources[i].entries, expectedEntries[i]) << sources[i].path.toStdString();
  }
  EXPECT_TRUE(registry.indexPath().startsWith(cache.path()));
}

TEST(VendorRegistry, DataDateIsTheLatestFileInUse) {
  TempDir folder;
  TempDir cache;
  copyFixtures(folder.path());
  // Ten days back, so that even the latest time set below, base plus five days, is still in the
  // past.
  const QDateTime base = QDateTime::currentDateTime().addDays(-10);
  setModified(folder.file("oui.csv"), base);
  setModified(folder.file("mam.csv"), base.addDays(2));
  setModified(folder.file("oui36.csv"), base.addDays(1));
  // A newer file that gives no block says nothing about the data.
  writeAll(folder.file("iab.csv"), "Registry,Assignment,Organization Name,Organization Address\n");
  setModified(folder.file("iab.csv"), base.addDays(5));
  // mam.csv, at base plus two days, is the latest of the three files that give blocks; iab.csv at
  // plus five is left out. The expected value is read back from the file because a file system may
  // store times more coarsely than they were set.
  EXPECT_EQ(VendorRegistry(folderOptions(folder.path(), cache.path())).dataDate(),
            QFileInfo(folder.file("mam.csv")).lastModified());
  TempDir empty;
  // With no file in use there is no date, and the invalid QDateTime says so.
  EXPECT_FALSE(VendorRegistry(folderOptions(empty.path(), cache.path())).dataDate().isValid());
}

TEST(VendorRegistry, BlocksListsEveryBlockInPrefixOrder) {
  TempDir cache;
  // Once building the index, once reading it back from the cache folder.
  for (int round = 0; round < 2; ++round) {
    VendorRegistry registry(folderOptions(fixtures(), cache.path()));
    const std::vector<VendorBlock> blocks = registry.blocks();
    std::vector<std::string> assignments;
    // This holds only while no longer block starts at the same address as a shorter one. In the
    // fixtures 741AE0 starts at 74:1a:e0:00:00:00 and its nearest inner block, 741AE09, at
    // 74:1a:e0:90:00:00, so each first address finds its own block.
    for (const VendorBlock &block : blocks) {
      assignments.push_back(block.assignment().toStdString());
      // Each block is what a lookup of its first address finds.
      EXPECT_EQ(registry.lookup(block.prefix), block) << assignments.back();
    }
    // Sorted by prefix over all four files together, an enclosing block before the ones inside it:
    // 70B3D5, then 70B3D5719, then 70B3D5F2F. The twelve are the 7 + 2 + 2 + 1 entries of the
    // files.
    EXPECT_EQ(assignments, (std::vector<std::string>{"0050C2", "0050C27D5", "00D0EF", "3C2EF9", "70B3D5", "70B3D5719",
                                                     "70B3D5F2F", "741AE0", "741AE09", "741AE0A", "A047D7", "F4A4E0"}))
        << "round " << round;
    // Compares a whole block, name and kind included, where the list above compares assignments
    // only. Position 6 is 70B3D5F2F.
    EXPECT_EQ(blocks[6], lookupCases[0].expected);
  }
  TempDir empty;
  EXPECT_TRUE(VendorRegistry(folderOptions(empty.path(), cache.path())).blocks().empty());
}

// The registry holds old blocks whose bits say locally administered or
// group (DEC's AA-00-04, 3Com's 02-60-8C, 11-11-11): they are named whatever
// their bits. A group address not listed itself is its unicast twin's; two
// organisations listed for one block are both named.
TEST(VendorRegistry, BlocksAreNamedWhateverTheirBits) {
  TempDir folder;
  TempDir cache;
  writeAll(folder.file("oui.csv"), "Registry,Assignment,Organization Name,Organization Address\n"
                                   "MA-L,02D0EF,Set Locally Ltd,x\nMA-L,111111,Private,x\nMA-L,00D0EF,Fernwald,x\n"
                                   "MA-L,080030,CERN,x\nMA-L,080030,NETWORK RESEARCH CORPORATION,x\n");
  VendorRegistry registry(folderOptions(folder.path(), cache.path()));
  // The second and fourth addresses are not listed themselves. Clearing the group bit, the lowest
  // of the first byte, turns 03 into 02 and 01 into 00, and those blocks are listed. 11:11:11 is
  // listed as it stands and is found without that step.
  for (const auto &[address, organisation] :
       {std::pair{"02:d0:ef:00:00:01", "Set Locally Ltd"}, {"03:d0:ef:00:00:01", "Set Locally Ltd"},
        {"11:11:11:00:00:01", "Private"}, {"01:d0:ef:00:00:01", "Fernwald"}})
    EXPECT_EQ(registry.lookup(mac(address))->organisation, organisation) << address;
  // 06 differs from the listed 02 in a bit other than the group bit, so no twin is tried. ff:ff:ff
  // has the twin fe:ff:ff, which is not listed. 10:11:11 shows that the step goes one way: a
  // unicast address does not fall back to a listed group block.
  for (const char *address : {"06:d0:ef:00:00:01", "ff:ff:ff:ff:ff:ff", "10:11:11:00:00:01"})
    EXPECT_EQ(registry.lookup(mac(address)), std::nullopt) << address;
  const std::optional<VendorBlock> shared = registry.lookup(mac("08:00:30:12:34:56"));
  ASSERT_TRUE(shared);
  // The row that comes first in the file gives the main name, and the later one goes to
  // alsoListed.
  EXPECT_EQ(shared->organisation, "CERN");
  EXPECT_EQ(shared->alsoListed, QStringList{"NETWORK RESEARCH CORPORATION"});
  // Five rows but four blocks, since the two rows for 080030 are merged into one.
  EXPECT_EQ(registry.blocks().size(), 4u);
}

// --- Missing and damaged files ------------------------------------------

TEST(VendorRegistry, MissingFilesAreNamedAndTheRestStillAnswers) {
  TempDir folder;
  TempDir cache;
  writeAll(folder.file("oui.csv"), readAll(fixtures() + "/oui.csv"));
  VendorRegistry registry(folderOptions(folder.path(), cache.path()));
  EXPECT_EQ(registry.lookup(mac("00:d0:ef:00:00:01"))->organisation, "Fernwald Instruments");
  // The 36-bit file is missing, so the authority's own 24-bit block answers.
  EXPECT_EQ(registry.lookup(mac("70:b3:d5:f2:f0:11"))->prefixBits, 24);
  // One message for each of the three absent files and none about oui.csv, which is present and
  // sound.
  const QStringList problems = registry.problems();
  ASSERT_EQ(problems.size(), 3);
  for (const char *name : {"mam.csv", "oui36.csv", "iab.csv"})
    EXPECT_EQ(problems.filter(folder.file(QString::fromLatin1(name)) + ": missing").size(), 1) << name;
}

TEST(VendorRegistry, NoFilesAtAllAnswersNothing) {
  TempDir folder;
  TempDir cache;
  VendorRegistry registry(folderOptions(folder.path(), cache.path()));
  EXPECT_EQ(registry.lookup(mac("00:d0:ef:00:00:01")), std::nullopt);
  EXPECT_EQ(registry.problems().size(), 4);
  // Nothing to index, so not even an empty index file is left in the cache folder.
  EXPECT_TRUE(QDir(cache.path()).isEmpty());
}

TEST(VendorRegistry, SystemFolderMissingSaysWhatToInstall) {
  TempDir empty;
  TempDir cache;
  // registryFolder stays unset, so the registry searches the user's and the system's folders.
  // Neither of the two named here exists.
  VendorRegistryOptions options;
  options.userFolder = empty.file("user");
  options.systemFolders = {empty.file("system")};
  options.cacheFolder = cache.path();
  VendorRegistry registry(options);
  const QStringList problems = registry.problems();
  ASSERT_EQ(problems.size(), 4);
  // Of the places searched, the message names the system's path, where an installed package would
  // put the file.
  EXPECT_TRUE(problems[0].startsWith(empty.file("system/oui.csv") + ": missing")) << problems[0].toStdString();
  EXPECT_TRUE(problems[0].contains("ieee-data"));
}

struct DamageCase {
  const char *name;
  // Replaces oui.csv only. The other three files stay sound in every case.
  QByteArray ouiCsv;
  const char *problem; // expected part of the one message about oui.csv
  // An address that must still be found in spite of the damage, or null when no row of the file
  // survives.
  const char *knownAddress;
  // An address that must no longer be found, or null when nothing is lost.
  const char *lostAddress;
};

const DamageCase damageCases[] = {
    {"CutOffInName",
     "Registry,Assignment,Organization Name,Organization Address\r\n"
     "MA-L,00D0EF,Fernwald Instruments,1 Quarry Road\r\n"
     "MA-L,A047D7,\"Quill, In",
     "cut off in line 3", "00:d0:ef:00:00:01", "a0:47:d7:00:00:01"},
    {"CutOffAfterName",
     "Registry,Assignment,Organization Name,Organization Address\r\n"
     "MA-L,00D0EF,Fernwald Instruments,1 Quarry Road\r\n"
     "MA-L,A047D7,Quill,12 Harb",
     nullptr, "a0:47:d7:00:00:01", nullptr},
    {"RowsThatAreNoEntries",
     "Registry,Assignment,Organization Name,Organization Address\n"
     "MA-L,00D0EF,Fernwald Instruments,x\n"
     "MA-L,00D0E,Short Assignment,x\n"
     "MA-X,A047D7,Unknown Registry,x\n"
     "MA-L,A047D7,,x\n"
     "MA-L,3C2EF9,Padded,x\n",
     "3 lines are no registry entries, the first is line 3", "3c:2e:f9:00:00:01", "a0:47:d7:00:00:01"},
    {"BinaryData", QByteArray("\x00\x01\x02\xff\xfe,\x00\n\x7f\x80\x81", 12), "no registry entries found", nullptr,
     "00:d0:ef:00:00:01"},
    {"Empty", "", "no registry entries found", nullptr, "00:d0:ef:00:00:01"},
};

class VendorDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(VendorDamageTest, OneMessageNamingTheFile) {
  const DamageCase &c = GetParam();
  TempDir folder;
  TempDir cache;
  copyFixtures(folder.path());
  writeAll(folder.file("oui.csv"), c.ouiCsv);
  VendorRegistry registry(folderOptions(folder.path(), cache.path()));
  const QStringList problems = registry.problems();
  if (c.problem) {
    // ASSERT, because problems[0] is read next and must exist. Exactly one message also means that
    // several bad rows are summed up, not listed one by one.
    ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith(folder.file("oui.csv") + ": damaged: ")) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(QString::fromLatin1(c.problem))) << problems[0].toStdString();
  } else {
    EXPECT_EQ(problems, QStringList());
  }
  if (c.knownAddress) {
    EXPECT_TRUE(registry.lookup(mac(c.knownAddress)).has_value());
  }
  if (c.lostAddress) {
    EXPECT_EQ(registry.lookup(mac(c.lostAddress)), std::nullopt);
  }
  // The other files still answer.
  EXPECT_EQ(registry.lookup(mac("70:b3:d5:f2:f0:11"))->organisation, "Marlin Telemetry s.r.o.");
}

INSTANTIATE_TEST_SUITE_P(Table, VendorDamageTest, ::testing::ValuesIn(damageCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A registry file that is a FIFO (or a device) is never opened: nobody may
// write to it, and a lookup must not wait for that. Also when the name
// becomes a FIFO after the registry looked at it, before it reads it.
TEST(VendorRegistry, FifoAsRegistryFileIsNotOpened) {
  TempDir folder;
  TempDir cache;
  copyFixtures(folder.path());
  const QString fifo = folder.file("oui.csv");
  // The old file has to go first, as mkfifo fails when the name is already taken.
  const auto makeFifo = [&fifo] {
    QFile::remove(fifo);
    return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0;
  };
  // Packs name, problems and entry count into one string, the only form in which the child can
  // hand its findings to the parent.
  const auto answers = [](VendorRegistry &aRegistry) {
    const auto found = aRegistry.lookup(mac("70:b3:d5:f2:f0:11"));
    return (found ? found->organisation : QStringLiteral("nothing")) + u'|' + aRegistry.problems().join(u'|') + u'|' +
           QString::number(aRegistry.sources()[0].entries);
  };
  // The name comes from oui36.csv, which still answers. The closing 0 is the entry count of
  // oui.csv, whose place in sources() is kept although the file is not used.
  const QString expected = "Marlin Telemetry s.r.o.|" + fifo + ": a FIFO, not a regular file; not used|0";

  ASSERT_TRUE(makeFifo());
  // Built, then read back from the index.
  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(inChild(20,
                      [&] {
                        // Made inside the child, so that a registry which blocks already while
                        // being constructed is caught too.
                        VendorRegistry registry(folderOptions(folder.path(), cache.path()));
                        return answers(registry).toStdString();
                      }),
              expected.toStdString())
        << "round " << round;

  // The FIFO must be gone before writeAll runs: opening it for writing would wait for a reader,
  // here in the parent, where no alarm is set.
  ASSERT_TRUE(QFile::remove(fifo));
  writeAll(fifo, readAll(fixtures() + "/oui.csv"));
  EXPECT_EQ(inChild(20,
                    [&] {
                      // At this point oui.csv is a regular file. The swap comes after construction
                      // and before the first lookup, so the expected message is the one from the
                      // failed read, "cannot be read: not a regular file", and not the one from
                      // the first look at the file.
                      VendorRegistry registry(folderOptions(folder.path(), cache.path()));
                      if (!makeFifo())
                        return std::string("no FIFO");
                      return answers(registry).toStdString();
                    }),
            ("Marlin Telemetry s.r.o.|" + fifo + ": cannot be read: not a regular file|0").toStdString());
}

TEST(VendorRegistry, FifoAmongTheCopiesIsPassedOverWithANote) {
  TempDir root;
  TempDir cache;
  copyFixtures(root.file("system"));
  // Makes the system's copy clearly older than the FIFO created below. By date alone the FIFO
  // would be chosen, so its type has to rule it out.
  setModified(root.file("system/oui.csv"), QDateTime::currentDateTime().addDays(-1));
  QDir().mkpath(root.file("user"));
  const QString fifo = root.file("user/oui.csv");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  VendorRegistryOptions options;
  options.userFolder = root.file("user");
  options.systemFolders = {root.file("system")};
  options.cacheFolder = cache.path();
  EXPECT_EQ(inChild(20,
                    [&] {
                      VendorRegistry registry(options);
                      const auto found = registry.lookup(mac("00:d0:ef:00:00:01"));
                      return ((found ? found->organisation : QStringLiteral("nothing")) + u'|' +
                              registry.sources()[0].path + u'|' + registry.problems().join(u'|'))
                          .toStdString();
                    }),
            ("Fernwald Instruments|" + root.file("system/oui.csv") + u'|' + fifo +
             ": a FIFO, not a regular file; ignored, " + root.file("system/oui.csv") + " is used")
                .toStdString());
}

// --- Which copy is used -------------------------------------------------

TEST(VendorRegistry, UserCopyWinsOnlyWhenNewer) {
  TempDir root;
  TempDir cache;
  copyFixtures(root.file("system"));
  QDir().mkpath(root.file("user"));
  writeAll(root.file("user/oui.csv"), "Registry,Assignment,Organization Name,Organization Address\n"
                                      "MA-L,00D0EF,Fernwald Instruments (renamed),x\n");
  VendorRegistryOptions options;
  options.userFolder = root.file("user");
  options.systemFolders = {root.file("system")};
  options.cacheFolder = cache.path();
  // Both times given to the user's copy are counted from this one, a day after and then a day
  // before, so the outcome does not rest on how fast the files were written.
  const QDateTime systemTime = QFileInfo(root.file("system/oui.csv")).lastModified();

  setModified(root.file("user/oui.csv"), systemTime.addDays(1));
  {
    VendorRegistry registry(options);
    EXPECT_EQ(registry.lookup(mac("00:d0:ef:00:00:01"))->organisation, "Fernwald Instruments (renamed)");
    EXPECT_EQ(registry.sources()[0].path, root.file("user/oui.csv"));
    // The other registries come from the system's folder.
    EXPECT_EQ(registry.sources()[2].path, root.file("system/oui36.csv"));
  }
  setModified(root.file("user/oui.csv"), systemTime.addDays(-1));
  {
    // The cache folder is the one used above, where the index was built from the user's copy. The
    // change of choice must be noticed, or the renamed entry would still be answered.
    VendorRegistry registry(options);
    EXPECT_EQ(registry.lookup(mac("00:d0:ef:00:00:01"))->organisation, "Fernwald Instruments");
    EXPECT_EQ(registry.sources()[0].path, root.file("system/oui.csv"));
  }
}

TEST(VendorRegistry, NewerCopyWithoutEntriesIsSkippedWithAWarning) {
  TempDir root;
  TempDir cache;
  copyFixtures(root.file("system"));
  QDir().mkpath(root.file("user"));
  // A header and a blank line: readable, but without a single entry. Being newer is not enough for
  // a copy to be chosen.
  writeAll(root.file("user/oui.csv"), "Registry,Assignment,Organization Name,Organization Address\n\n");
  setModified(root.file("user/oui.csv"), QFileInfo(root.file("system/oui.csv")).lastModified().addDays(1));
  VendorRegistryOptions options;
  options.userFolder = root.file("user");
  options.systemFolders = {root.file("system")};
  options.cacheFolder = cache.path();
  VendorRegistry registry(options);
  EXPECT_EQ(registry.lookup(mac("00:d0:ef:00:00:01"))->organisation, "Fernwald Instruments");
  EXPECT_EQ(registry.sources()[0].path, root.file("system/oui.csv"));
  // The complete list, so the skipped copy gives one message that names both the file passed over
  // and the one used instead.
  EXPECT_EQ(registry.problems(), QStringList{root.file("user/oui.csv") + ": newer but holds no entries; skipped, " +
                                             root.file("system/oui.csv") + " is used"});
  // The only copy is used, and said to hold nothing.
  VendorRegistry alone(folderOptions(root.file("user"), cache.path()));
  // Only checks that the message is among the others, because the three files this folder lacks
  // are reported as well.
  EXPECT_TRUE(alone.problems().contains(root.file("user/oui.csv") + ": holds no entries"));
}

TEST(VendorRegistry, UpdatedSystemCopyWinsWhenNewerNotWhenLinked) {
  // Debian installs the files in one folder and keeps links to them in the
  // folder where its update command puts newer ones.
  TempDir root;
  TempDir cache;
  copyFixtures(root.file("installed"));
  QDir().mkpath(root.file("updated"));
  // A link gives the same contents and the same modification time as its target, so neither copy
  // is newer. The path expected below shows that the folder listed first then wins.
  ASSERT_TRUE(QFile::link(root.file("installed/oui.csv"), root.file("updated/oui.csv")));
  VendorRegistryOptions options;
  options.userFolder = root.file("user");
  options.systemFolders = {root.file("installed"), root.file("updated")};
  options.cacheFolder = cache.path();
  {
    VendorRegistry registry(options);
    EXPECT_EQ(registry.sources()[0].path, root.file("installed/oui.csv"));
  }
  // The link has to be removed before writing. writeAll would otherwise follow it and overwrite
  // the installed copy.
  QFile::remove(root.file("updated/oui.csv"));
  writeAll(root.file("updated/oui.csv"), "Registry,Assignment,Organization Name,Organization Address\n"
                                         "MA-L,00D0EF,Fernwald Instruments (updated),x\n");
  setModified(root.file("updated/oui.csv"), QFileInfo(root.file("installed/oui.csv")).lastModified().addDays(1));
  VendorRegistry registry(options);
  EXPECT_EQ(registry.sources()[0].path, root.file("updated/oui.csv"));
  EXPECT_EQ(registry.lookup(mac("00:d0:ef:00:00:01"))->organisation, "Fernwald Instruments (updated)");
  // An older copy that is passed over is the normal case after an update and gives no message.
  EXPECT_EQ(registry.problems(), QStringList());
}

// --- The index ----------------------------------------------------------

class VendorIndexTest : public ::testing::Test {
protected:
  void SetUp() override { copyFixtures(folder.path()); }
  // Every call names the same two folders, so registries made one after the other in a test share
  // one index file.
  VendorRegistryOptions options() const { return folderOptions(folder.path(), cache.path()); }
  // Leaves a finished index in the cache folder and gives its path. The registry that built it is
  // gone on return, so whatever the test does next meets only the file. No lookup is made first:
  // asking for the note is enough to have the index built.
  QString builtIndex() {
    VendorRegistry registry(options());
    EXPECT_TRUE(registry.indexNote().startsWith("built: ")) << registry.indexNote().toStdString();
    return registry.indexPath();
  }
  TempDir folder;
  TempDir cache;
};

TEST_F(VendorIndexTest, KeptAndReused) {
  const QString path = builtIndex();
  ASSERT_TRUE(QFileInfo::exists(path));
  VendorRegistry registry(options());
  EXPECT_EQ(registry.lookup(mac("70:b3:d5:f2:f0:11"))->organisation, "Marlin Telemetry s.r.o.");
  // An empty note means that the kept index was used as it was. Any rebuild would leave a text
  // starting with "built: ".
  EXPECT_EQ(registry.indexNote(), QString());
  EXPECT_EQ(registry.sources()[0].entries, 7);
}

TEST_F(VendorIndexTest, StaleIndexIsRebuilt) {
  builtIndex();
  writeAll(folder.file("oui.csv"), "Registry,Assignment,Organization Name,Organization Address\r\n"
                                   "MA-L,00D0EF,Fernwald Instruments Holding,x\r\n");
  // A minute ahead, so the time surely differs from that of the copy made in SetUp, even where
  // file times are coarse.
  setModified(folder.file("oui.csv"), QDateTime::currentDateTime().addSecs(60));
  VendorRegistry registry(options());
  EXPECT_EQ(registry.lookup(mac("00:d0:ef:00:00:01"))->organisation, "Fernwald Instruments Holding");
  // This block was in the first version of the file only. Finding it would mean that the old index
  // still answers.
  EXPECT_EQ(registry.lookup(mac("a0:47:d7:00:00:01")), std::nullopt);
  EXPECT_EQ(registry.indexNote(), "built: the registry files have changed");
  EXPECT_EQ(registry.sources()[0].entries, 1);
}

TEST_F(VendorIndexTest, RemovedFileMakesTheIndexStale) {
  builtIndex();
  QFile::remove(folder.file("oui36.csv"));
  VendorRegistry registry(options());
  // None of the remaining files has changed, so the index must also notice that one is absent. The
  // answer falls back from the 36-bit block to the 24-bit one around it.
  EXPECT_EQ(registry.lookup(mac("70:b3:d5:f2:f0:11"))->prefixBits, 24);
  EXPECT_EQ(registry.problems().size(), 1);
}

struct IndexDamage {
  const char *name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*damage)(QByteArray &);
  // Compared as a whole with indexNote(), so a changed wording in the registry needs the same
  // change here.
  const char *note;
};

// Each row breaks the file so that a different check has to notice it. The XOR rows change their
// byte whatever it held before, so the damage does not depend on the index's contents. PageByte
// counts from the end: it flips one bit in byte 20 of the last 4096 bytes, far from the header.
const IndexDamage indexDamages[] = {
    {"Foreign", [](QByteArray &b) { b = "just some text\n"; }, "built: not a vendor index of this version"},
    {"Empty", [](QByteArray &b) { b.clear(); }, "built: not a vendor index of this version"},
    {"Truncated", [](QByteArray &b) { b.chop(100); }, "built: damaged (its sizes do not add up)"},
    {"HeaderByte", [](QByteArray &b) { b[40] = static_cast<char>(b[40] ^ 0x20); }, "built: damaged (header checksum)"},
    {"HugeHeaderSize", [](QByteArray &b) { b[11] = '\x7f'; }, "built: damaged (header size)"},
    // A page is checked only when a lookup reads it.
    {"PageByte", [](QByteArray &b) { b[b.size() - 4096 + 20] = static_cast<char>(b[b.size() - 4096 + 20] ^ 1); },
     "built: a page failed its check"},
};

// Takes the parameter through WithParamInterface because VendorIndexTest already derives from
// ::testing::Test. TestWithParam would bring in a second copy of that base.
class VendorIndexDamageTest : public VendorIndexTest, public ::testing::WithParamInterface<IndexDamage> {};

TEST_P(VendorIndexDamageTest, RebuiltNeverTrusted) {
  const QString path = builtIndex();
  QByteArray bytes = readAll(path);
  GetParam().damage(bytes);
  writeAll(path, bytes);

  VendorRegistry registry(options());
  EXPECT_EQ(registry.lookup(mac("a0:47:d7:00:00:01"))->organisation, "Quill, Ink & Co. \"Stationers\"");
  EXPECT_EQ(registry.lookup(mac("70:b3:d5:f2:f0:11"))->organisation, "Marlin Telemetry s.r.o.");
  // Asked only after the lookups, since damage in a page does not show before a lookup reads that
  // page. The answers above must be right even when the damage is found in the middle of a lookup.
  EXPECT_EQ(registry.indexNote(), GetParam().note);
  EXPECT_EQ(registry.problems(), QStringList());
  // The rebuilt index replaced the damaged one.
  VendorRegistry again(options());
  EXPECT_EQ(again.lookup(mac("00:d0:ef:00:00:01"))->organisation, "Fernwald Instruments");
  EXPECT_EQ(again.indexNote(), QString());
}

INSTANTIATE_TEST_SUITE_P(Table, VendorIndexDamageTest, ::testing::ValuesIn(indexDamages),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(VendorIndexTest, CacheFolderThatCannotBeWrittenWorksFromMemory) {
  // An ordinary file where a parent folder is needed makes creating the folder fail for every
  // user. Taking away write permission would not stop a test run by root.
  writeAll(cache.file("blocked"), "a file where a folder should be");
  VendorRegistryOptions blocked = options();
  blocked.cacheFolder = cache.file("blocked/macformatter");
  VendorRegistry registry(blocked);
  EXPECT_EQ(registry.lookup(mac("74:1a:e0:9f:ff:ff"))->organisation, "Tern Avionics GmbH");
  EXPECT_EQ(registry.indexPath(), QString());
  // Only the beginning is compared, as the reason in the parentheses is not what this test is
  // about.
  EXPECT_TRUE(registry.indexNote().startsWith("not kept (")) << registry.indexNote().toStdString();
}

// The index is the program's own file: a symbolic link at its name (planted
// to make the rebuild write elsewhere, or to feed a foreign index) is not
// followed but replaced; a FIFO there is neither read nor waited on.
TEST_F(VendorIndexTest, ALinkOrFifoAtTheIndexNameIsNotFollowed) {
  const QString path = builtIndex();
  const QString elsewhere = folder.file("elsewhere.idx");
  // What the link leads to is a valid and current index. If it were followed, the answers would
  // still be right and the note empty, so the note below is what tells the two cases apart.
  ASSERT_TRUE(QFile::rename(path, elsewhere));
  const QByteArray foreign = readAll(elsewhere);
  ASSERT_TRUE(QFile::link(elsewhere, path));
  {
    VendorRegistry registry(options());
    EXPECT_EQ(registry.lookup(mac("70:b3:d5:f2:f0:11"))->organisation, "Marlin Telemetry s.r.o.");
    EXPECT_EQ(registry.indexNote(), "built: is a symbolic link, not followed");
  }
  // Both checks are needed: isFile follows links and would also be true for a link to a regular
  // file.
  EXPECT_FALSE(QFileInfo(path).isSymLink());
  EXPECT_TRUE(QFileInfo(path).isFile());
  // The target is byte for byte what it was, so the rebuild did not write through the link.
  EXPECT_EQ(readAll(elsewhere), foreign);

  ASSERT_TRUE(QFile::remove(path));
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  // This registry runs in the test's own process, without the time limit of inChild, so one that
  // opened the FIFO and waited would hang the test.
  VendorRegistry registry(options());
  EXPECT_EQ(registry.lookup(mac("70:b3:d5:f2:f0:11"))->organisation, "Marlin Telemetry s.r.o.");
  EXPECT_EQ(registry.indexNote(), "built: not a regular file");
  EXPECT_TRUE(QFileInfo(path).isFile());
}

TEST_F(VendorIndexTest, WithoutIndexFileNothingIsWritten) {
  VendorRegistryOptions memoryOnly = options();
  memoryOnly.useIndexFile = false;
  VendorRegistry registry(memoryOnly);
  // The last address of the 36-bit block 0050C27D5: its twelve free bits, fff, are all set.
  EXPECT_EQ(registry.lookup(mac("00:50:c2:7d:5f:ff"))->registry, VendorRegistryKind::Iab);
  EXPECT_TRUE(QDir(cache.path()).isEmpty());
}

TEST(VendorIndex, ManyEntriesSpanManyPages) {
  // Enough entries for dozens of pages, so that lookups cross page borders.
  TempDir folder;
  TempDir cache;
  QByteArray oui = "Registry,Assignment,Organization Name,Organization Address\n";
  // The prefixes are multiples of three, so the one after each is free and can serve as a miss.
  // The largest is 4999 * 3 = 14997, or 003a95, so the first byte is always 00 and the group bit
  // never matters. Ascending prefixes also mean that row i is block i in prefix order.
  for (int i = 0; i < 5000; ++i)
    oui += QStringLiteral("MA-L,%1,Vendor number %2 with a longish name,x\n")
               .arg(i * 3, 6, 16, QLatin1Char('0'))
               .arg(i)
               .toUtf8();
  writeAll(folder.file("oui.csv"), oui);
  for (int round = 0; round < 2; ++round) {
    VendorRegistry registry(folderOptions(folder.path(), cache.path()));
    for (int i = 0; i < 5000; i += 7) {
      // Splits the 24-bit prefix into its three bytes and adds an arbitrary device part: 0x003A95
      // becomes 00:3a:95:01:02:03.
      const auto address = [](std::uint32_t aPrefix) {
        return MacAddress{static_cast<std::uint8_t>(aPrefix >> 16), static_cast<std::uint8_t>(aPrefix >> 8),
                          static_cast<std::uint8_t>(aPrefix), 1, 2, 3};
      };
      const auto prefix = static_cast<std::uint32_t>(i * 3);
      const auto found = registry.lookup(address(prefix));
      ASSERT_TRUE(found.has_value()) << i;
      EXPECT_EQ(found->organisation, QStringLiteral("Vendor number %1 with a longish name").arg(i));
      EXPECT_EQ(registry.lookup(address(prefix + 1)), std::nullopt) << i;
    }
  }

  // Every block from every page, also when a page in the middle is damaged
  // before any lookup has read it.
  QString indexPath;
  {
    // The index from the rounds above is still current, so this registry only serves to tell its
    // path, and it is gone before the file is changed.
    VendorRegistry registry(folderOptions(folder.path(), cache.path()));
    indexPath = registry.indexPath();
  }
  QByteArray bytes = readAll(indexPath);
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
  writeAll(indexPath, bytes);
  VendorRegistry registry(folderOptions(folder.path(), cache.path()));
  const std::vector<VendorBlock> blocks = registry.blocks();
  // blocks() is the first call that reads pages here, so it is the one that meets the damage and
  // has to cause the rebuild.
  EXPECT_EQ(registry.indexNote(), "built: a page failed its check");
  // Exactly 5000: blocks read before the damaged page was reached must be neither missing nor
  // given twice after the rebuild.
  ASSERT_EQ(blocks.size(), 5000u);
  for (int i = 0; i < 5000; i += 499) {
    EXPECT_EQ(blocks[std::size_t(i)].organisation, QStringLiteral("Vendor number %1 with a longish name").arg(i));
    // QString::arg writes hex in lower case, while assignment() gives upper case.
    EXPECT_EQ(blocks[std::size_t(i)].assignment(), QStringLiteral("%1").arg(i * 3, 6, 16, QLatin1Char('0')).toUpper());
  }
}

// Rows in random order filling four registry files of aBytes each.
void writeLargeRegistry(const QString &aFolder, qint64 aBytes) {
  // The fixed seed makes the rows the same on every run, so a failure can be repeated.
  std::mt19937_64 random(11);
  const struct {
    const char *file, *registry;
    int digits;
  } files[] = {{"oui.csv", "MA-L", 6}, {"mam.csv", "MA-M", 7}, {"oui36.csv", "MA-S", 9}, {"iab.csv", "IAB", 9}};
  for (const auto &f : files) {
    std::ofstream out(QFile::encodeName(aFolder + u'/' + QString::fromLatin1(f.file)).toStdString(), std::ios::binary);
    out << "Registry,Assignment,Organization Name,Organization Address\n";
    // The one prefix the memory test can rely on finding. It is the first row, so a random row
    // that happens to have the same prefix comes after it and does not take over the main name.
    if (f.digits == 6)
      out << "MA-L,000C29,Known Vendor,x\n";
    char row[160];
    // The byte count also serves as the vendor number. It grows with every row, so no two random
    // rows of a file share a name. The loop ends with the first row that reaches aBytes, so a file
    // is slightly larger than asked for.
    for (qint64 written = 0; written < aBytes;) {
      // The star takes the field width from f.digits, and the mask keeps the number within it: six
      // digits give (1 << 24) - 1, or FFFFFF. A row stays far below 160 characters, so nothing is
      // cut and the returned length is the number of bytes to write.
      const int length = std::snprintf(row, sizeof row, "%s,%0*llX,Vendor %llu of a longish name,%llu Road\n",
                                       f.registry, f.digits,
                                       static_cast<unsigned long long>(random() & ((1ull << (4 * f.digits)) - 1)),
                                       static_cast<unsigned long long>(written),
                                       static_cast<unsigned long long>(random() % 1000));
      out.write(row, length);
      written += length;
    }
  }
}

// Kilobytes of this process's resident memory: now, or at its peak since
// the peak was last reset.
long memoryKiB(const char *aField) {
  std::ifstream status("/proc/self/status");
  std::string line;
  // aField must include its colon and is matched at the start of a line only. stol skips the
  // blanks after it and stops before the unit.
  while (std::getline(status, line))
    if (line.rfind(aField, 0) == 0)
      return std::stol(line.substr(std::strlen(aField)));
  // No such field, or no /proc to read it from.
  return -1;
}

// AddressSanitizer holds freed memory back and maps memory of its own: the
// peak says nothing about the code's memory then.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool peakMeasuresTheCode = false;
#elif defined(__has_feature)
// Clang reports the sanitizer through __has_feature, which may only be called where it is defined.
// The macro tested first is the one GCC sets.
constexpr bool peakMeasuresTheCode = !__has_feature(address_sanitizer);
#else
constexpr bool peakMeasuresTheCode = true;
#endif

// Building the index takes the same memory whatever the registry files
// hold: here four files of 24 MiB (the whole files in memory would take
// several times the bound), the index kept in the cache folder or, when no
// index file is kept, in a temporary file.
TEST(VendorIndex, BuiltInBoundedMemory) {
  TempDir folder;
  TempDir cache;
  // 24 << 20 is 25,165,824 bytes for each of the four files, about 96 MiB together.
  writeLargeRegistry(folder.path(), 24 << 20);
  for (const bool keep : {true, false}) {
    // The child keeps the two rounds apart: memory that one build takes does not count as the
    // starting level of the other.
    const std::string result = inChild(240, [&] {
      VendorRegistryOptions options = folderOptions(folder.path(), cache.path());
      options.useIndexFile = keep;
      // The temporary stream is destroyed at the end of this statement, which flushes it, so the
      // peak has been reset before the starting value is read.
      std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts from here
      const long start = memoryKiB("VmRSS:");
      VendorRegistry registry(options);
      const auto found = registry.lookup(mac("00:0c:29:0c:47:d5"));
      // Read after the lookup, so that the build is included, and before the result text is put
      // together.
      const long peak = memoryKiB("VmHWM:");
      qint64 entries = 0;
      for (const VendorSource &source : registry.sources())
        entries += source.entries;
      return std::to_string(peak - start) + " KiB " + std::to_string(entries) + " entries " +
             (found ? found->organisation : QStringLiteral("nothing")).toStdString() + "|" +
             registry.problems().join(u'|').toStdString() + "|" + registry.indexNote().toStdString();
    });
    long grown = -1;
    long long entries = 0;
    // "timed out" and "child failed" do not fit this format, so those outcomes stop the test here
    // and are shown in the message.
    ASSERT_EQ(std::sscanf(result.c_str(), "%ld KiB %lld entries", &grown, &entries), 2) << result;
    // A random row takes at most 58 bytes, so the four files hold more than 1.7 million rows. The
    // bound makes sure that low memory use does not come from leaving out a large part of them.
    EXPECT_GT(entries, 1'500'000) << result;
    if (peakMeasuresTheCode) {
      // In KiB, so the process may grow by up to 64 MiB above its level at the start.
      EXPECT_LE(grown, 64 * 1024) << result;
    }
    // Nothing between the two bars means that no problems were reported. The index note follows
    // the second bar and is left unchecked, as it differs between the two rounds.
    EXPECT_NE(result.find(" entries Known Vendor||"), std::string::npos) << result;
  }
}

} // namespace
