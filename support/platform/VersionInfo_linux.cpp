// Version information on Linux: a named section of the module's ELF file,
// found through the section header table. The file is untrusted input: every
// offset and size is checked against the file before it is read, the tables
// read into memory are bounded, and 32/64-bit and both byte orders are read
// field by field rather than through structure casts.
#include "platform/VersionInfo.h"

#include "platform/VersionInfoSection.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Reads exactly aCount bytes at aOffset; false when they are not all there.
using ReadAt = std::function<bool(quint64 aOffset, void *aBuffer, quint64 aCount)>;

// Section header tables and name tables of real programs are a few KiB;
// anything beyond this is damage, not a reason to allocate.
constexpr quint64 MaxTableSize = quint64(16) << 20;

constexpr unsigned char ElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr int ElfClass32 = 1, ElfClass64 = 2;
constexpr int ElfDataLsb = 1, ElfDataMsb = 2;
constexpr quint32 SectionIndexEscape = 0xFFFF; // SHN_XINDEX: the real index is elsewhere
constexpr quint32 SectionTypeNoBits = 8;        // SHT_NOBITS: occupies no file space

class ElfReader {
public:
  ElfReader(quint64 aFileSize, ReadAt aReadAt) : FFileSize(aFileSize), FReadAt(std::move(aReadAt)) {}

  std::optional<QByteArray> Section(std::string_view aName);

private:
  struct SectionHeader {
    quint64 Name = 0, Type = 0, Offset = 0, Size = 0, Link = 0;
  };

  quint64 Field(const unsigned char *p, int aSize) const {
    quint64 value = 0;
    for (int i = 0; i < aSize; ++i) {
      const int at = FBigEndian ? i : aSize - 1 - i;
      value = value << 8 | p[at];
    }
    return value;
  }
  // The bytes [aOffset, aOffset + aSize) of the file, when they lie inside it.
  std::optional<QByteArray> ReadRange(quint64 aOffset, quint64 aSize) const {
    if (aOffset > FFileSize || aSize > FFileSize - aOffset)
      return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(aSize), Qt::Uninitialized);
    if (aSize != 0 && !FReadAt(aOffset, bytes.data(), aSize))
      return std::nullopt;
    return bytes;
  }
  SectionHeader Header(const QByteArray &aTable, quint64 aIndex) const {
    const auto *p = reinterpret_cast<const unsigned char *>(aTable.constData()) + aIndex * FEntrySize;
    SectionHeader h;
    h.Name = Field(p, 4);
    h.Type = Field(p + 4, 4);
    if (F64Bit) {
      h.Offset = Field(p + 24, 8);
      h.Size = Field(p + 32, 8);
      h.Link = Field(p + 40, 4);
    } else {
      h.Offset = Field(p + 16, 4);
      h.Size = Field(p + 20, 4);
      h.Link = Field(p + 24, 4);
    }
    return h;
  }

  quint64 FFileSize;
  ReadAt FReadAt;
  bool F64Bit = false;
  bool FBigEndian = false;
  quint64 FEntrySize = 0;
};

std::optional<QByteArray> ElfReader::Section(std::string_view aName) {
  unsigned char ident[64] = {};
  if (FFileSize < 52 || !FReadAt(0, ident, FFileSize < 64 ? 52 : 64))
    return std::nullopt;
  if (std::memcmp(ident, ElfMagic, sizeof ElfMagic) != 0)
    return std::nullopt;
  if ((ident[4] != ElfClass32 && ident[4] != ElfClass64) || (ident[5] != ElfDataLsb && ident[5] != ElfDataMsb))
    return std::nullopt;
  F64Bit = ident[4] == ElfClass64;
  FBigEndian = ident[5] == ElfDataMsb;
  if (F64Bit && FFileSize < 64)
    return std::nullopt;

  const quint64 tableOffset = F64Bit ? Field(ident + 40, 8) : Field(ident + 32, 4);
  FEntrySize = Field(ident + (F64Bit ? 58 : 46), 2);
  quint64 count = Field(ident + (F64Bit ? 60 : 48), 2);
  quint64 namesIndex = Field(ident + (F64Bit ? 62 : 50), 2);
  const quint64 minEntrySize = F64Bit ? 64 : 40;
  if (tableOffset == 0 || FEntrySize < minEntrySize || FEntrySize > 1024)
    return std::nullopt;

  // With very many sections the count and the name-table index live in the
  // first section header instead.
  if (count == 0 || namesIndex == SectionIndexEscape) {
    const std::optional<QByteArray> first = ReadRange(tableOffset, FEntrySize);
    if (!first)
      return std::nullopt;
    const SectionHeader zero = Header(*first, 0);
    if (count == 0)
      count = zero.Size;
    if (namesIndex == SectionIndexEscape)
      namesIndex = zero.Link;
  }
  if (count == 0 || count > MaxTableSize / FEntrySize || namesIndex >= count)
    return std::nullopt;
  const std::optional<QByteArray> table = ReadRange(tableOffset, count * FEntrySize);
  if (!table)
    return std::nullopt;

  const SectionHeader namesHeader = Header(*table, namesIndex);
  if (namesHeader.Type == SectionTypeNoBits || namesHeader.Size > MaxTableSize)
    return std::nullopt;
  const std::optional<QByteArray> names = ReadRange(namesHeader.Offset, namesHeader.Size);
  if (!names)
    return std::nullopt;

  for (quint64 i = 0; i < count; ++i) {
    const SectionHeader h = Header(*table, i);
    if (h.Name >= static_cast<quint64>(names->size()))
      continue;
    const char *name = names->constData() + h.Name;
    const std::size_t room = static_cast<std::size_t>(names->size()) - static_cast<std::size_t>(h.Name);
    const std::size_t length = ::strnlen(name, room);
    if (length == room || std::string_view(name, length) != aName)
      continue; // unterminated or another name
    if (h.Type == SectionTypeNoBits || h.Size > static_cast<quint64>(MaxVersionInfoSize))
      return std::nullopt;
    return ReadRange(h.Offset, h.Size);
  }
  return std::nullopt;
}

QByteArray VersionSection(quint64 aFileSize, ReadAt aReadAt) {
  ElfReader reader(aFileSize, std::move(aReadAt));
  return reader.Section(VERSION_RESOURCE_SECTION_NAME).value_or(QByteArray());
}

} // namespace

QByteArray ReadVersionInfo(const QString &aModuleFile) {
  const QByteArray path = QFile::encodeName(aModuleFile);
  if (path.isEmpty())
    return {};
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return {};
  QByteArray result;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    result = VersionSection(static_cast<quint64>(info.st_size), [fd](quint64 aOffset, void *aBuffer, quint64 aCount) {
      auto *out = static_cast<char *>(aBuffer);
      while (aCount > 0) {
        const ssize_t n = ::pread(fd, out, aCount, static_cast<off_t>(aOffset));
        if (n < 0 && errno == EINTR)
          continue;
        if (n <= 0)
          return false; // error, or the file shrank under us
        out += n;
        aOffset += static_cast<quint64>(n);
        aCount -= static_cast<quint64>(n);
      }
      return true;
    });
  }
  ::close(fd);
  return result;
}

QByteArray ReadVersionInfoFromImage(const QByteArray &aModuleImage) {
  return VersionSection(static_cast<quint64>(aModuleImage.size()),
                        [&aModuleImage](quint64 aOffset, void *aBuffer, quint64 aCount) {
                          const auto size = static_cast<quint64>(aModuleImage.size());
                          if (aOffset > size || aCount > size - aOffset)
                            return false;
                          std::memcpy(aBuffer, aModuleImage.constData() + aOffset, aCount);
                          return true;
                        });
}

} // namespace platform
