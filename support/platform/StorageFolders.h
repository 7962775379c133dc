// The folders where programs keep their data: one for the whole machine and
// one per user.
#pragma once

#include <QString>

namespace platform {

// The per-machine application-data folder: /var/lib.
QString CommonAppDataFolder();
// The per-user application-data folder: $XDG_DATA_HOME when it is an
// absolute path, else ~/.local/share (home from $HOME, else from the user
// database). Created, for the user alone, when missing, as the XDG base
// directory rules ask; the empty text when no home folder is known.
QString UserAppDataFolder();
// The per-user state folder (data that outlives a run but is no document):
// $XDG_STATE_HOME when it is an absolute path, else ~/.local/state; not
// created here. The empty text when no home folder is known.
QString UserStateFolder();

} // namespace platform
