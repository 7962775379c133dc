// The pieces of the Linux network-path test, open to the tests: the file
// system magic numbers that mean a network, and the look-up of a mount's
// file system type in /proc/self/mountinfo.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace platform::linux_detail {

// True for the statfs f_type of a network file system.
bool IsNetworkFileSystemMagic(quint64 aMagic);
// The statfs f_type of FUSE: the real kind is in the mount table.
inline constexpr quint64 FuseMagic = 0x65735546;
// True for a FUSE file system type of the mount table ("fuse.sshfs") that
// reaches over the network.
bool IsNetworkFuseType(const QByteArray &aFileSystemType);
// The file system type of the mount with device aMajor:aMinor in the text of
// a mountinfo file; empty when no line has that device. Damaged lines are
// skipped.
QByteArray MountFileSystemType(const QByteArray &aMountInfo, quint32 aMajor, quint32 aMinor);

} // namespace platform::linux_detail
