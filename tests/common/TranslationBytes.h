// Translation records built by hand, byte by byte, so that tests of the
// reader do not lean on the writer they check (and the other way round).
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <utility>
#include <vector>

namespace trn {

inline QByteArray U32(quint32 aValue) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(aValue, bytes.data());
  return bytes;
}

inline QByteArray Utf16(const QString &aText) {
  QByteArray bytes;
  for (const QChar c : aText) {
    bytes += static_cast<char>(c.unicode() & 0xFF);
    bytes += static_cast<char>(c.unicode() >> 8);
  }
  return bytes;
}

// A slot with both filler bytes.
inline QByteArray Slot(const QByteArray &aCode, const QString &aText) {
  return aCode.left(2) + U32(static_cast<quint32>(2 * aText.size())) + Utf16(aText) + QByteArray(2, '\0');
}

// A complete entry record (every slot with both filler bytes).
inline QByteArray Entry(const QString &aIdent, const std::vector<std::pair<QByteArray, QString>> &aSlots = {}) {
  QByteArray slotBytes;
  for (const auto &[code, text] : aSlots)
    slotBytes += Slot(code, text);
  return U32(static_cast<quint32>(2 * aIdent.size())) + Utf16(aIdent) +
         U32(static_cast<quint32>(8 + 2 * aIdent.size() + slotBytes.size())) + slotBytes;
}

// The worked example: entry Ok with EN Okay, as the writer leaves it (27 bytes).
inline QByteArray WorkedExample() {
  return QByteArray::fromHex("04000000" "4f006b00" "1c000000" "454e" "08000000" "4f006b0061007900" "00");
}

} // namespace trn
