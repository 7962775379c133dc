// Whole files read and written by tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// The file's bytes; the empty array when it cannot be read.
inline QByteArray FileBytes(const QString &aPath) {
  QFile file(aPath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's bytes, or "<missing>" when it cannot be read: a missing file
// never passes for an empty one.
inline QByteArray FileBytesOrMissing(const QString &aPath) {
  QFile file(aPath); // no lock of our own: sees the file while a catalogue holds it
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// aBytes as the file's whole content; the test fails where it cannot be written.
inline void WriteFileBytes(const QString &aPath, const QByteArray &aBytes) {
  QFile file(aPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(aBytes), aBytes.size());
}
