// Path lookup in an encoded version resource. Every length read from the
// bytes is checked against the block that holds it before it is used.
#include "VersionResource.h"

#include "VersionResourceFormat.h"

#include <QStringTokenizer>

#include <cstdint>

namespace versionresource {

namespace {

struct Block {
  qsizetype Begin = 0; // offset of the block's header
  qsizetype End = 0;   // offset just after the block
  QByteArray Key;
  qsizetype ValueBegin = 0;
  qsizetype ValueLength = 0;
  qsizetype ChildrenBegin = 0;
};

std::uint32_t ReadU16(const QByteArray &bytes, qsizetype at) {
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + at;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t ReadU32(const QByteArray &bytes, qsizetype at) { return ReadU16(bytes, at) | ReadU16(bytes, at + 2) << 16; }

// The block whose header starts at begin, which must lie wholly before end;
// nothing when its lengths do not fit.
std::optional<Block> ReadBlock(const QByteArray &bytes, qsizetype begin, qsizetype end) {
  if (end - begin < static_cast<qsizetype>(BlockHeaderSize))
    return std::nullopt;
  const qint64 length = ReadU32(bytes, begin);
  const qint64 valueLength = ReadU32(bytes, begin + 4);
  const qint64 keyLength = ReadU16(bytes, begin + 10);
  if (length > end - begin || static_cast<qint64>(BlockHeaderSize) + keyLength + valueLength > length)
    return std::nullopt;
  Block block;
  block.Begin = begin;
  block.End = begin + static_cast<qsizetype>(length);
  const qsizetype keyBegin = begin + static_cast<qsizetype>(BlockHeaderSize);
  block.Key = QByteArray::fromRawData(bytes.constData() + keyBegin, static_cast<qsizetype>(keyLength));
  block.ValueBegin = keyBegin + static_cast<qsizetype>(keyLength);
  block.ValueLength = static_cast<qsizetype>(valueLength);
  block.ChildrenBegin = block.ValueBegin + block.ValueLength;
  return block;
}

bool KeyMatches(const QByteArray &key, QStringView part) {
  if (key.size() != part.size())
    return false;
  for (qsizetype i = 0; i < key.size(); ++i) {
    const char16_t a = static_cast<unsigned char>(key[i]);
    const char16_t b = part[i].unicode();
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a) != lower(b))
      return false;
  }
  return true;
}

} // namespace

std::optional<QByteArray> QueryValue(const QByteArray &aResource, QStringView aPath) {
  const auto magicLength = static_cast<qsizetype>(Magic.size());
  if (aResource.size() < magicLength || QByteArrayView(aResource).first(magicLength) != QByteArrayView(Magic))
    return std::nullopt;
  std::optional<Block> current = ReadBlock(aResource, magicLength, aResource.size());
  if (!current)
    return std::nullopt;

  for (QStringView part : aPath.tokenize(u'\\', Qt::SkipEmptyParts)) {
    std::optional<Block> found;
    for (qsizetype at = current->ChildrenBegin; at < current->End && !found;) {
      const std::optional<Block> child = ReadBlock(aResource, at, current->End);
      if (!child)
        return std::nullopt;
      if (KeyMatches(child->Key, part))
        found = child;
      at = child->End;
    }
    if (!found)
      return std::nullopt;
    current = found;
  }
  return aResource.mid(current->ValueBegin, current->ValueLength);
}

} // namespace versionresource
