// Files and folders: existence tests, one-level folder creation, the search
// for the first entry that matches a name with wildcards, and the test
// whether a path lies on a network.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform {

// True when aPath names an existing entry that is not a folder (symbolic
// links are followed).
bool FileExists(const QString &aPath);
// True when aPath names an existing folder (symbolic links are followed).
bool DirectoryExists(const QString &aPath);
// Creates the folder aPath; its parent must exist. False when it was not
// created (it exists already, no parent, no right).
bool CreateFolder(const QString &aPath);

// A directory entry that a search found.
struct FoundEntry {
  QString Name;
  bool IsFolder = false;
  qint64 Size = 0; // bytes; 0 for a folder
};

// The first entry that aPattern names. Wildcards ("*" any run of characters,
// "?" exactly one) are allowed in the last part of the path only; the folder
// part is taken as it is. Without wildcards the path itself is looked up.
// Entries are taken in the order the folder lists them, hidden ones
// included, "." and ".." excluded; names compare with regard to letter case.
// Sizes follow symbolic links (a link whose target is missing counts with
// size 0). Nothing when no entry matches or the folder cannot be read.
std::optional<FoundEntry> FindFirstEntry(const QString &aPattern);

// True when aPath is a network path: written as a share (//server/share or
// \\server\share), or lying on a network file system (NFS, SMB/CIFS, AFS,
// Ceph, 9P, or a FUSE file system of a network kind such as sshfs or rclone).
// aPath should exist; a path whose file system cannot be determined is
// treated as a network path, since it cannot be shown to be local.
bool IsNetworkPath(const QString &aPath);

} // namespace platform
