// Application-data folders on Linux, after the XDG base directory rules.
#include "platform/StorageFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString HomeFolder() {
  QString home = qEnvironmentVariable("HOME");
  if (!home.isEmpty())
    return home;
  // Reached when HOME is unset or empty. The entry lives in storage that a later password lookup
  // may overwrite, so its folder is copied out at once.
  const passwd *entry = ::getpwuid(::geteuid());
  return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
}

// Creates aPath and any missing parents; the new folders are the user's alone.
void CreatePrivatePath(const QString &aPath) {
  // Ends the climb at the nearest existing ancestor: with only /home/u present,
  // /home/u/.local/share first makes .local, then share.
  if (QFileInfo::exists(aPath))
    return;
  const QString parent = QFileInfo(aPath).path();
  if (parent != aPath)
    CreatePrivatePath(parent);
  ::mkdir(QFile::encodeName(aPath).constData(), 0700);
}

} // namespace

QString CommonAppDataFolder() { return QStringLiteral("/var/lib"); }

namespace {

QString XdgFolder(const char *aVariable, const QString &aUnderHome, bool aCreate) {
  QString folder = qEnvironmentVariable(aVariable);
  // An unset variable reads as empty, which is not absolute, so it takes the home default just as
  // a relative value does.
  if (!QDir::isAbsolutePath(folder)) {
    const QString home = HomeFolder();
    if (home.isEmpty())
      return {};
    folder = home + aUnderHome;
  }
  // A home of "/home/u/" would otherwise leave a double slash before ".local".
  folder = QDir::cleanPath(folder);
  if (aCreate)
    CreatePrivatePath(folder);
  return folder;
}

} // namespace

QString UserAppDataFolder() { return XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"), true); }

QString UserStateFolder() { return XdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"), false); }

} // namespace platform
