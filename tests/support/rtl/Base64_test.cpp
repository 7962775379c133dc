// The 8-bit and streaming Base64 of rtl: the same text as the one-call
// UTF-16 encoder whatever the pieces, and back again.
#include "rtl/Base64.h"

#include "VectorPathTest.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

QByteArray randomBytes(std::mt19937 &random, qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (char &b : bytes)
    b = static_cast<char>(random());
  return bytes;
}

const uchar *data(const QByteArray &bytes) { return reinterpret_cast<const uchar *>(bytes.constData()); }

// The one-call texts, UTF-16 narrowed and 8-bit; they must agree.
QByteArray oneCall(const QByteArray &bytes) {
  QString wide(rtl::Base64EncodedLength(bytes.size()), Qt::Uninitialized);
  rtl::Base64Encode(data(bytes), bytes.size(), reinterpret_cast<char16_t *>(wide.data()));
  QByteArray narrow(rtl::Base64EncodedLength(bytes.size()), Qt::Uninitialized);
  rtl::Base64Encode(data(bytes), bytes.size(), narrow.data());
  EXPECT_EQ(wide.toLatin1(), narrow);
  return narrow;
}

// aBytes through the streaming encoder in pieces of random sizes (0 to
// aLargestPiece bytes).
QByteArray streamed(const QByteArray &aBytes, rtl::TBase64LineBreak aBreak, std::mt19937 &random, int aLargestPiece) {
  rtl::TBase64Encoder encoder(aBreak);
  QByteArray text;
  qint64 at = 0;
  while (at < aBytes.size()) {
    const qint64 piece = std::min<qint64>(random() % (aLargestPiece + 1), aBytes.size() - at);
    QByteArray out(rtl::TBase64Encoder::MaxEncodedSize(piece), Qt::Uninitialized);
    out.truncate(encoder.Encode(data(aBytes) + at, piece, out.data()));
    text += out;
    at += piece;
  }
  char end[8];
  text.append(end, encoder.Finish(end));
  return text;
}

// aText through the streaming decoder in pieces of random sizes.
QByteArray decodedInPieces(const QByteArray &aText, std::mt19937 &random, int aLargestPiece) {
  rtl::TBase64Decoder decoder;
  QByteArray bytes;
  qint64 at = 0;
  while (at < aText.size()) {
    const qint64 piece = std::min<qint64>(random() % (aLargestPiece + 1), aText.size() - at);
    QByteArray out(rtl::TBase64Decoder::BufferSize(piece), Qt::Uninitialized);
    out.truncate(decoder.Decode(aText.constData() + at, piece, reinterpret_cast<uchar *>(out.data())));
    bytes += out;
    at += piece;
  }
  uchar end[2];
  bytes.append(reinterpret_cast<const char *>(end), decoder.Finish(end));
  return bytes;
}

// Sizes around the line (57 bytes) and the vector blocks (24 and 57 + 4),
// and a few large ones, in pieces small and large.
std::vector<qint64> sizes() {
  std::vector<qint64> result;
  for (qint64 size = 0; size <= 240; ++size)
    result.push_back(size);
  for (const qint64 size : {1000, 4096, 65537, 300000})
    result.push_back(size);
  return result;
}

class Base64StreamPaths : public VectorPathTest {};
INSTANTIATE_VECTOR_PATH_TEST(Base64StreamPaths);

TEST_P(Base64StreamPaths, PiecesGiveTheOneCallText) {
  std::mt19937 random(20);
  for (const qint64 size : sizes()) {
    const QByteArray bytes = randomBytes(random, size);
    const QByteArray whole = oneCall(bytes);
    for (const int largest : {3, 100, 70000})
      ASSERT_EQ(streamed(bytes, rtl::TBase64LineBreak::CrLf, random, largest), whole) << size << " " << largest;
  }
}

// With LF: standard Base64 in lines of 76 characters, each ended by LF, the
// last one too.
TEST(Base64Stream, LineFeedLines) {
  std::mt19937 random(21);
  for (const qint64 size : {0, 1, 2, 3, 54, 55, 56, 57, 58, 114, 1000}) {
    const QByteArray bytes = randomBytes(random, size);
    const QByteArray plain = bytes.toBase64();
    QByteArray expected;
    for (qint64 at = 0; at < plain.size(); at += 76)
      expected += plain.mid(at, 76) + '\n';
    EXPECT_EQ(streamed(bytes, rtl::TBase64LineBreak::Lf, random, 60), expected) << size;
  }
}

// Pieces of any size, groups and line breaks split between them, junk
// characters strewn in: the bytes of the one-call decoders, 8-bit and
// UTF-16 alike.
TEST_P(Base64StreamPaths, DecodeInPiecesGivesTheOneCallBytes) {
  std::mt19937 random(22);
  for (const qint64 size : sizes()) {
    const QByteArray bytes = randomBytes(random, size);
    QByteArray text = oneCall(bytes);
    if (size % 3 == 0) {
      for (int i = 0; i < 5 && !text.isEmpty(); ++i)
        text.insert(static_cast<qsizetype>(random() % text.size()), "= \xC3\xA9\x80"[random() % 4]);
    }
    if (size % 5 == 1)
      text.chop(1); // a last group of three, two or one characters
    QByteArray one(rtl::Base64DecodeBufferSize(text.size()), Qt::Uninitialized);
    one.truncate(rtl::Base64Decode(text.constData(), text.size(), reinterpret_cast<uchar *>(one.data())));
    const QString wide = QString::fromLatin1(text);
    QByteArray fromWide(rtl::Base64DecodeBufferSize(wide.size()), Qt::Uninitialized);
    fromWide.truncate(rtl::Base64Decode(reinterpret_cast<const char16_t *>(wide.utf16()), wide.size(),
                                        reinterpret_cast<uchar *>(fromWide.data())));
    ASSERT_EQ(one, fromWide) << size;
    if (size % 5 != 1) {
      ASSERT_EQ(one, bytes) << size; // junk is skipped, "=" ends nothing
    }
    for (const int largest : {1, 7, 100000})
      ASSERT_EQ(decodedInPieces(text, random, largest), one) << size << " " << largest;
  }
}

TEST(Base64Stream, FinishStartsANewText) {
  rtl::TBase64Encoder encoder;
  char out[32];
  qint64 n = encoder.Encode(reinterpret_cast<const uchar *>("a"), 1, out);
  n += encoder.Finish(out + n);
  EXPECT_EQ(QByteArray(out, n), "YQ==");
  n = encoder.Encode(reinterpret_cast<const uchar *>("bc"), 2, out);
  n += encoder.Finish(out + n);
  EXPECT_EQ(QByteArray(out, n), "YmM=");

  rtl::TBase64Decoder decoder;
  uchar bytes[40];
  qint64 m = decoder.Decode("YQ", 2, bytes);
  m += decoder.Finish(bytes + m);
  EXPECT_EQ(QByteArray(reinterpret_cast<char *>(bytes), m), "a");
  m = decoder.Decode("Ym", 2, bytes);
  m += decoder.Decode("M=", 2, bytes + m);
  m += decoder.Finish(bytes + m);
  EXPECT_EQ(QByteArray(reinterpret_cast<char *>(bytes), m), "bc");
}

} // namespace
