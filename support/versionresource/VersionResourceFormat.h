// The program's version resource as it is stored in its module file: a tree
// of keyed blocks in a named ELF section, written at compile time by the
// source that cmake/VersionResource.cmake generates, and read back by
// VersionResource.h. Standard library only, so the generated source stays
// small.
//
// Layout (integers little-endian, no padding):
//   magic     8 bytes "TVRSRC01"
//   root      one block
// A block:
//   u32 length        of the whole block: this header, key, value, children
//   u32 valueLength   in bytes
//   u16 valueType     0 binary, 1 text (UTF-8 with its terminating zero)
//   u16 keyLength     in bytes, no terminator
//   key, value, then the child blocks back to back up to length.
// The tree a resource holds:
//   "VS_VERSION_INFO"
//     "StringFileInfo"
//       "<language><code page>" (eight lower-case hexadecimal digits), one per table
//         "<field key>" = text
//     "VarFileInfo"
//       "Translation" = binary: (u16 language, u16 code page) per table, in table order
#pragma once

#include "platform/VersionInfoSection.h" // VERSION_RESOURCE_SECTION_NAME

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>


namespace versionresource {

inline constexpr std::string_view Magic{"TVRSRC01"};
inline constexpr std::size_t BlockHeaderSize = 12;
inline constexpr std::uint16_t BinaryValue = 0;
inline constexpr std::uint16_t TextValue = 1;

// One text field of a string table: its key ("CompanyName") and its text in UTF-8.
struct Field {
  std::string_view Key;
  std::string_view Value;
};

// The fields of one language and code page.
struct StringTable {
  std::uint16_t Language;
  std::uint16_t CodePage;
  std::span<const Field> Fields;
};

// A whole resource; its translation list names the tables in this order.
struct Resource {
  std::span<const StringTable> Tables;
};

namespace detail {

constexpr std::size_t BlockSize(std::size_t keyLength, std::size_t valueLength, std::size_t childrenSize) {
  return BlockHeaderSize + keyLength + valueLength + childrenSize;
}

inline constexpr std::string_view RootKey{"VS_VERSION_INFO"};
inline constexpr std::string_view StringFileInfoKey{"StringFileInfo"};
inline constexpr std::string_view VarFileInfoKey{"VarFileInfo"};
inline constexpr std::string_view TranslationKey{"Translation"};
inline constexpr std::size_t TableKeyLength = 8;

constexpr std::size_t FieldSize(const Field &field) {
  return BlockSize(field.Key.size(), field.Value.size() + 1, 0);
}

constexpr std::size_t TableSize(const StringTable &table) {
  std::size_t children = 0;
  for (const Field &field : table.Fields)
    children += FieldSize(field);
  return BlockSize(TableKeyLength, 0, children);
}

constexpr std::size_t StringFileInfoSize(const Resource &resource) {
  std::size_t children = 0;
  for (const StringTable &table : resource.Tables)
    children += TableSize(table);
  return BlockSize(StringFileInfoKey.size(), 0, children);
}

constexpr std::size_t VarFileInfoSize(const Resource &resource) {
  return BlockSize(VarFileInfoKey.size(), 0, BlockSize(TranslationKey.size(), 4 * resource.Tables.size(), 0));
}

constexpr std::size_t RootSize(const Resource &resource) {
  return BlockSize(RootKey.size(), 0, StringFileInfoSize(resource) + VarFileInfoSize(resource));
}

// Writes bytes at a moving position; usable in constant evaluation.
struct Writer {
  unsigned char *Out;

  constexpr void Byte(std::uint32_t value) { *Out++ = static_cast<unsigned char>(value & 0xFF); }
  constexpr void U16(std::uint32_t value) {
    Byte(value);
    Byte(value >> 8);
  }
  constexpr void U32(std::size_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  constexpr void Text(std::string_view text) {
    for (char c : text)
      Byte(static_cast<unsigned char>(c));
  }
  constexpr void Header(std::size_t length, std::size_t valueLength, std::uint16_t valueType, std::size_t keyLength) {
    U32(length);
    U32(valueLength);
    U16(valueType);
    U16(static_cast<std::uint32_t>(keyLength));
  }
  constexpr void Hex4(std::uint16_t value) {
    constexpr std::string_view digits{"0123456789abcdef"};
    for (int shift = 12; shift >= 0; shift -= 4)
      Byte(static_cast<unsigned char>(digits[(value >> shift) & 0xF]));
  }
};

} // namespace detail

// Bytes that Encode writes for resource: the magic and the root block.
constexpr std::size_t EncodedSize(const Resource &resource) { return Magic.size() + detail::RootSize(resource); }

// Writes resource to out, which must hold EncodedSize(resource) bytes.
constexpr void EncodeTo(const Resource &resource, unsigned char *out) {
  detail::Writer w{out};
  w.Text(Magic);
  w.Header(detail::RootSize(resource), 0, BinaryValue, detail::RootKey.size());
  w.Text(detail::RootKey);

  w.Header(detail::StringFileInfoSize(resource), 0, BinaryValue, detail::StringFileInfoKey.size());
  w.Text(detail::StringFileInfoKey);
  for (const StringTable &table : resource.Tables) {
    w.Header(detail::TableSize(table), 0, BinaryValue, detail::TableKeyLength);
    w.Hex4(table.Language);
    w.Hex4(table.CodePage);
    for (const Field &field : table.Fields) {
      w.Header(detail::FieldSize(field), field.Value.size() + 1, TextValue, field.Key.size());
      w.Text(field.Key);
      w.Text(field.Value);
      w.Byte(0);
    }
  }

  w.Header(detail::VarFileInfoSize(resource), 0, BinaryValue, detail::VarFileInfoKey.size());
  w.Text(detail::VarFileInfoKey);
  w.Header(detail::BlockSize(detail::TranslationKey.size(), 4 * resource.Tables.size(), 0),
           4 * resource.Tables.size(), BinaryValue, detail::TranslationKey.size());
  w.Text(detail::TranslationKey);
  for (const StringTable &table : resource.Tables) {
    w.U16(table.Language);
    w.U16(table.CodePage);
  }
}

// The encoded resource as an array; N must be EncodedSize(resource).
template <std::size_t N> constexpr std::array<unsigned char, N> Encode(const Resource &resource) {
  std::array<unsigned char, N> bytes{};
  EncodeTo(resource, bytes.data());
  return bytes;
}

} // namespace versionresource
