// TMemoryStream and the buffer operations every stream shares.
#include "rtl/Stream.h"

#include <gtest/gtest.h>

namespace {

using rtl::TMemoryStream;
using rtl::TSeekOrigin;

TEST(MemoryStream, WritesReadsAndKeepsPosition) {
  TMemoryStream s;
  EXPECT_EQ(s.Write("abcdef", 6), 6);
  EXPECT_EQ(s.Position(), 6);
  EXPECT_EQ(s.Size(), 6);
  s.SetPosition(2);
  char buf[8] = {};
  // Position 2 of 6 leaves 4 bytes, so asking for 8 returns 4 without raising.
  EXPECT_EQ(s.Read(buf, 8), 4); // short only at the end
  EXPECT_EQ(QByteArray(buf, 4), "cdef");
  EXPECT_EQ(s.Read(buf, 8), 0);
  EXPECT_EQ(s.Read(buf, -1), 0);
}

TEST(MemoryStream, WritePastTheEndFillsTheGapWithZeros) {
  TMemoryStream s(QByteArray("ab"));
  // The offset counts from the size: 2 + 2 = 4. The write there then makes 5 bytes, with offsets 2
  // and 3 filled.
  EXPECT_EQ(s.Seek(2, TSeekOrigin::soEnd), 4);
  s.WriteBuffer("z", 1);
  // The length is given because a QByteArray built from the bare literal would end at its first
  // zero byte.
  EXPECT_EQ(s.Bytes(), QByteArray("ab\0\0z", 5));
}

TEST(MemoryStream, SetSizeExtendsWithZerosAndCutsWithoutMovingThePosition) {
  TMemoryStream s(QByteArray("abc"));
  s.SetPosition(3);
  s.SetSize(5);
  EXPECT_EQ(s.Bytes(), QByteArray("abc\0\0", 5));
  s.SetSize(1);
  EXPECT_EQ(s.Bytes(), QByteArray("a"));
  EXPECT_EQ(s.Position(), 3);
  char c = 'x';
  // Position 3 lies beyond the size of 1, so the read must return 0 and not a negative count.
  EXPECT_EQ(s.Read(&c, 1), 0);
  EXPECT_THROW(s.SetSize(-1), rtl::EWriteError);
}

TEST(MemoryStream, InvalidPositionsAreRefused) {
  TMemoryStream s(QByteArray("abc"));
  EXPECT_THROW(s.Seek(-1, TSeekOrigin::soBeginning), rtl::EStreamError);
  EXPECT_THROW(s.Seek(-4, TSeekOrigin::soEnd), rtl::EStreamError);
  s.SetPosition(1);
  // 1 plus the largest qint64 would overflow; the seek must raise and leave the position at 1.
  EXPECT_THROW(s.Seek(std::numeric_limits<qint64>::max(), TSeekOrigin::soCurrent), rtl::EStreamError);
  EXPECT_EQ(s.Position(), 1);
}

TEST(MemoryStream, ReadBufferRaisesOnAShortRead) {
  TMemoryStream s(QByteArray("abc"));
  char buf[4];
  try {
    s.ReadBuffer(buf, 4);
    FAIL() << "no error";
  } catch (const rtl::EReadError &e) {
    EXPECT_EQ(e.className(), "EReadError");
    // The message gives the bytes obtained and the bytes asked for.
    EXPECT_TRUE(e.message().contains(QLatin1String("3 of 4")));
  }
}

} // namespace
