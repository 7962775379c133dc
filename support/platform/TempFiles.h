// Temporary files: the temporary folder, files named by the system, and the
// exclusive creation that decides which caller gets a chosen name.
#pragma once

#include <QString>

namespace platform {

// The user's temporary folder: $TMPDIR when set, else /tmp, in its canonical
// form when it exists (symbolic links resolved), without a trailing "/".
QString TempFolder();

// Creates a new empty file with a unique name that starts with aPrefix in
// aFolder, readable and writable by the user alone, and returns its path.
// The empty text with aError set to the system's reason when it cannot.
QString CreateUniqueFile(const QString &aFolder, const QString &aPrefix, QString &aError);

enum class NewFileResult {
  Created, // the file did not exist and has been created, empty and closed
  Exists,  // an entry of that name exists (a file, a folder or a link)
  Failed   // not created for another reason (no folder, no right, bad name)
};
// Creates aPath only if nothing of that name exists, atomically, so that of
// several processes trying the same name exactly one succeeds. The file is
// readable and writable by the user alone.
NewFileResult CreateNewFile(const QString &aPath);

// Creates the folder aPath, one level, readable, writable and searchable by
// the user alone (mode 0700 whatever the umask). False when it cannot: it
// exists already, its parent is missing, no right.
bool CreatePrivateFolder(const QString &aPath);

enum class FolderPrivacy {
  Private,         // a folder of the user's that nobody else may change
  NotAFolder,      // missing, or an entry of another kind (a file)
  SymbolicLink,    // the name is a symbolic link (not followed)
  NotOwnedByUser,  // a folder that belongs to another user
  WritableByOthers // the user's folder, but its group or others may write in it
};
// Whether aPath, taken as it stands (a symbolic link is not followed), is a
// folder in which only the user can add, rename or remove entries.
FolderPrivacy CheckFolderPrivacy(const QString &aPath);

} // namespace platform
