// The large buffer and array: contents kept across growth and shrinking,
// and small ones that take no huge page.
#include "platform/LargeBuffer.h"

#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

qint64 ResidentBytes() {
  QFile status(QStringLiteral("/proc/self/statm"));
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  const QList<QByteArray> fields = status.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

TEST(LargeBuffer, KeepsItsBytesAcrossGrowthTruncationAndShrinking) {
  platform::TLargeBuffer buffer;
  // Pieces of odd sizes, so that growth happens mid-piece, up to past the
  // size where huge pages are asked for.
  std::vector<char> expected;
  for (int piece = 0; expected.size() < (std::size_t(9) << 20); ++piece) {
    const qsizetype count = 1000 + piece * 7919 % 300000;
    char *at = buffer.Extend(count);
    for (qsizetype i = 0; i < count; ++i)
      at[i] = static_cast<char>(piece * 31 + i);
    expected.insert(expected.end(), at, at + count);
  }
  ASSERT_EQ(buffer.Size(), static_cast<qsizetype>(expected.size()));
  EXPECT_EQ(std::memcmp(buffer.Data(), expected.data(), expected.size()), 0);

  buffer.Truncate(5000001);
  buffer.ShrinkToFit();
  ASSERT_EQ(buffer.Size(), 5000001);
  EXPECT_EQ(std::memcmp(buffer.Data(), expected.data(), 5000001), 0);
  std::memset(buffer.Extend(3), 'x', 3); // grows again after shrinking
  EXPECT_EQ(buffer.Data()[5000003], 'x');

  buffer.Clear();
  EXPECT_EQ(buffer.Size(), 0);
  EXPECT_EQ(buffer.Data(), nullptr);
  buffer.ShrinkToFit(); // an empty buffer stays empty
  EXPECT_EQ(buffer.Data(), nullptr);
}

TEST(LargeBuffer, ReservedRoomIsFilledWithoutMoving) {
  platform::TLargeBuffer buffer;
  buffer.Reserve(qsizetype(10) << 20);
  char *first = buffer.Extend(1);
  *first = 'a';
  for (int i = 0; i < 9; ++i)
    std::memset(buffer.Extend(qsizetype(1) << 20), 'b', std::size_t(1) << 20);
  EXPECT_EQ(buffer.Data(), first);
  buffer.Reserve(qsizetype(1) << 30); // too late: changes nothing
  EXPECT_EQ(buffer.Data(), first);
  std::memset(buffer.Extend(qsizetype(2) << 20), 'c', std::size_t(2) << 20); // past the room: grows
  EXPECT_EQ(buffer.Data()[0], 'a');
  EXPECT_EQ(buffer.Data()[(qsizetype(9) << 20)], 'b');
  EXPECT_EQ(buffer.Data()[buffer.Size() - 1], 'c');
}

TEST(LargeArray, HoldsItsItemsAndSmallArraysTakeLittleMemory) {
  platform::TLargeArray<quint64> large;
  large.assign(std::size_t(1) << 20, 7);
  large[12345] = 8;
  EXPECT_EQ(large.size(), std::size_t(1) << 20);
  EXPECT_EQ(large[12345], 8u);
  EXPECT_EQ(large[(std::size_t(1) << 20) - 1], 7u);
  large.assign(3, 1); // made anew
  EXPECT_EQ(large.size(), 3u);
  EXPECT_EQ(large[2], 1u);
  large.clear();
  EXPECT_TRUE(large.empty());

  // Forty small tables, as forty small catalogues hold: a huge page each
  // would be 80 MB.
  const qint64 before = ResidentBytes();
  std::array<platform::TLargeArray<quint64>, 40> small;
  for (auto &table : small)
    table.assign(16, ~quint64(0));
  EXPECT_LT(ResidentBytes() - before, qint64(8) << 20);
}

} // namespace
