// Readable GoogleTest output for Qt values (included into every test).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// GoogleTest finds PrintTo through the argument's namespace, so these overloads stay in the global
// one, where Qt's types live.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) {
  *os << '{';
  for (qsizetype i = 0; i < list.size(); ++i)
    *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
  *os << '}';
}
// Bytes 01 AB print as 0x01ab.
inline void PrintTo(const QByteArray &bytes, std::ostream *os) { *os << "0x" << bytes.toHex().toStdString(); }
