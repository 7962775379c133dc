// TResourceHelper's digests against published vectors and OpenSSL's command
// line, over files, streams and texts; and its check number.
#include "ResourceHelper.h"

#include "FileBytes.h"
#include "TempDir.h"
#include "rtl/FileStream.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <random>

namespace {

// A seeded std::mt19937 gives the same sequence on every platform, so the same size and seed
// rebuild the same bytes and a failure can be repeated. Each byte is the low eight bits of one
// draw.
QByteArray randomBytes(qsizetype size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char &b : bytes)
    b = static_cast<char>(random());
  return bytes;
}

// The digest that `openssl dgst` prints for a file.
QString opensslDigest(const char *algorithm, const QString &path) {
  // Runs the tool and waits for it, so the file must have its final content before the call. A
  // failure comes back as a text that no hex digest can equal, which makes the caller's comparison
  // fail with a readable reason.
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-%1").arg(algorithm),
                                            QStringLiteral("-r"), path});
  // A program that cannot be started also makes waitForFinished return false, so a missing openssl
  // ends here as well.
  if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
    return QStringLiteral("openssl failed");
  // With -r the output is the digest, then a space and the file name; the part before the first
  // space is the digest alone.
  return QString::fromLatin1(openssl.readAllStandardOutput()).section(u' ', 0, 0);
}

// The digests are lower-case hex, and the comparison is case-sensitive.
struct VectorCase {
  const char *name;
  QByteArray data;
  const char *md5;
  const char *sha256;
};

// TwoBlocks has 56 bytes: with the padding mark and the eight length bytes that makes 65, one more
// than a 64-byte block, so the padding spills into a second block.
const VectorCase vectorCases[] = {
    {"Empty", "", "d41d8cd98f00b204e9800998ecf8427e",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Abc", "abc", "900150983cd24fb0d6963f7d28e17f72",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"MillionA", QByteArray(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

class PublishedVectorTest : public ::testing::TestWithParam<VectorCase> {};

// Takes each row through the path overloads first and then through the stream overloads, which
// must agree on the same bytes.
TEST_P(PublishedVectorTest, FileAndStream) {
  const VectorCase &c = GetParam();
  TempDir dir;
  const QString path = dir.file(QStringLiteral("data.bin"));
  WriteFileBytes(path, c.data);
  EXPECT_EQ(TResourceHelper::CalcMD5(path), c.md5);
  EXPECT_EQ(TResourceHelper::CalcSHA256(path), c.sha256);
  rtl::TMemoryStream stream(c.data);
  EXPECT_EQ(TResourceHelper::CalcSHA256(stream), c.sha256);
  // Hashing leaves the stream at its end. Without the rewind below, CalcMD5 would see no bytes and
  // give the digest of empty data.
  EXPECT_EQ(stream.Position(), c.data.size());
  stream.SetPosition(0);
  EXPECT_EQ(TResourceHelper::CalcMD5(stream), c.md5);
}
// The row's name becomes part of the test's name, so it must be unique in the table and made of
// characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Table, PublishedVectorTest, ::testing::ValuesIn(vectorCases),
                         [](const auto &row) { return std::string(row.param.name); });

// 55 bytes are the most that fit one block with their padding (55 + 1 + 8 = 64). 3 * 65536 + 17
// ends in a short read of 17 bytes after three full ones.
TEST(Digests, EqualOpensslCommandLineOnTheSameFiles) {
  TempDir dir;
  // Sizes around the hash's 64-byte blocks and the 64 KiB reads, and a large file.
  for (const qsizetype size : {0, 1, 55, 64, 4096, 65535, 65536, 65537, 3 * 65536 + 17, 3 << 20}) {
    const QString path = dir.file(QStringLiteral("file%1.bin").arg(size));
    WriteFileBytes(path, randomBytes(size, static_cast<unsigned>(size)));
    EXPECT_EQ(TResourceHelper::CalcMD5(path), opensslDigest("md5", path)) << size;
    EXPECT_EQ(TResourceHelper::CalcSHA256(path), opensslDigest("sha256", path)) << size;
  }
}

TEST(Digests, StreamFromItsPositionToItsEnd) {
  const QByteArray data = randomBytes(10000, 1);
  const QByteArray secondHalf = data.mid(5000);
  // Qt's own hash is the reference here, since the expected bytes are a part of the data and not a
  // whole file.
  const auto sha256 = [](const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  };
  const auto md5 = [](const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
  };

  rtl::TMemoryStream memory(data);
  memory.SetPosition(5000);
  EXPECT_EQ(TResourceHelper::CalcSHA256(memory), sha256(secondHalf));
  // The position is absolute: 5000 bytes were skipped and 5000 hashed, so it stands at 10000.
  EXPECT_EQ(memory.Position(), data.size());
  // At its end: the digest of nothing.
  EXPECT_EQ(TResourceHelper::CalcMD5(memory), md5(QByteArray()));

  TempDir dir;
  const QString path = dir.file(QStringLiteral("half.bin"));
  WriteFileBytes(path, data);
  rtl::TFileStream file(path, rtl::fmOpenRead);
  file.SetPosition(5000);
  EXPECT_EQ(TResourceHelper::CalcMD5(file), md5(secondHalf));
  EXPECT_EQ(file.Position(), data.size());
}

TEST(Digests, FileThatAnotherProcessHoldsOpenForWriting) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("busy.log"));
  WriteFileBytes(path, "first line\n");
  // The writer keeps the file open with a shared lock, which allows reading.
  QProcess writer;
  // The argument after the script fills $0, so the path arrives as $1. Descriptor 3 appends, and
  // the sleep keeps it open and locked while the digests are taken.
  writer.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                      QStringLiteral("exec 3>>\"$1\"; flock -s 3; echo second line >&3; echo ready; "
                                                     "sleep 30"),
                                      QStringLiteral("sh"), path});
  // "ready" is printed after the lock is taken and the second line is written, so from here on the
  // content no longer changes and both digests see the same 23 bytes.
  ASSERT_TRUE(writer.waitForReadyRead(10000));
  EXPECT_EQ(TResourceHelper::CalcSHA256(path), opensslDigest("sha256", path));
  EXPECT_EQ(TResourceHelper::CalcMD5(path), opensslDigest("md5", path));
  // This process may open it for writing too: the hash shares writing.
  rtl::TFileStream ownWriter(path, rtl::fmOpenWrite | rtl::fmShareDenyNone);
  EXPECT_EQ(TResourceHelper::CalcMD5(path), opensslDigest("md5", path));
  // Ends the shell without waiting for the sleep, then collects it before the QProcess object is
  // destroyed.
  writer.kill();
  writer.waitForFinished();
}

TEST(Digests, MissingFileRaisesOpenErrorNamingTheFile) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("missing.bin"));
  using FileDigest = QString (*)(const QString &);
  // The casts choose the overloads that take a path; the bare names also stand for the stream
  // overloads, so their address would be ambiguous.
  for (const FileDigest digest : {FileDigest(&TResourceHelper::CalcMD5), FileDigest(&TResourceHelper::CalcSHA256)}) {
    try {
      (void)digest(path);
      // FAIL returns from the test at once. An exception of another type is not caught below and
      // fails the test as well.
      FAIL() << "no error";
    } catch (const rtl::EFOpenError &e) {
      EXPECT_TRUE(e.message().contains(path)) << qPrintable(e.message());
    }
  }
}

TEST(SHA256, HashesTheUtf8OfTheText) {
  EXPECT_EQ(TResourceHelper::SHA256(QStringLiteral("abc")).toHex(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // U+00E4 is one UTF-16 unit but two bytes in UTF-8, so hashing the UTF-16 or Latin-1 form would
  // give another digest.
  EXPECT_EQ(TResourceHelper::SHA256(QString::fromUtf8("\xC3\xA4")),
            QCryptographicHash::hash("\xC3\xA4", QCryptographicHash::Sha256));
  // The result is the raw 32 bytes, not hex, and a null text still gives a full digest.
  EXPECT_EQ(TResourceHelper::SHA256(QString()).size(), 32);
}

TEST(CalcCheck, FixedStableAndNeverNegative) {
  EXPECT_EQ(TResourceHelper::CalcCheck(QString()), 0);
  // Pins the fixed values: a change would break every stored number.
  EXPECT_EQ(TResourceHelper::CalcCheck(QStringLiteral("abc")), 1459643135);
  // The same letters in another order must give another number, which a plain sum of the
  // characters would not do.
  EXPECT_NE(TResourceHelper::CalcCheck(QStringLiteral("abc")), TResourceHelper::CalcCheck(QStringLiteral("acb")));
  std::mt19937 random(3);
  for (int round = 0; round < 2000; ++round) {
    QString text;
    // One to twenty units. Odd rounds draw them from 0xFFF0 to 0xFFFF, the top of the range, and
    // even rounds from all 16-bit values, lone surrogates included.
    const int length = static_cast<int>(random() % 20) + 1;
    for (int i = 0; i < length; ++i)
      text.append(QChar(static_cast<char16_t>(round % 2 ? 0xFFFF - random() % 16 : random())));
    const int check = TResourceHelper::CalcCheck(text);
    ASSERT_GE(check, 0);
    // A second call on equal text must repeat the number, so the result may not depend on earlier
    // calls.
    ASSERT_EQ(TResourceHelper::CalcCheck(QString(text)), check);
  }
}

} // namespace
