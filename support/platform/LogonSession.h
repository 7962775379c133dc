// The logon session of the user who runs the process: who it is and how the
// session was opened, with the logon types numbered as Windows numbers them
// (0 undefined, 2 interactive, 3 network, 4 batch, 5 service, 7 unlock,
// 10 remote interactive ...).
#pragma once

#include <QString>
#include <optional>

namespace platform {

struct LogonSession {
  QString SID; // "S-1-22-1-<uid>", the form used for Unix users
  QString UserName;
  QString Upn;
  int LogonType = 0;
  quint32 UserFlags = 0;
  QString LogonDomain;
  QString DNSDomainName;
  std::optional<qint64> LogonTimeUnixMicroseconds; // when the session began, UTC
  QString LogonServer;
  QString LogonScript;
  QString ProfileDirectory;
  QString HomeDirectory;
  QString HomeDrive;
};

// The session of the current process's user. What cannot be found stays
// empty or zero; never raises, never waits.
LogonSession CurrentLogonSession();

// How a systemd-logind session maps to a logon type: by its class and
// whether it is remote (its type, tty, x11, wayland or web, does not change
// the kind of logon). aHasSession false means the process belongs to no
// session of its user; aInSystemService tells then whether a unit of the
// system manager runs it. Linux only.
int LogonTypeOfLogindSession(bool aHasSession, const QString &aClass, bool aRemote, bool aInSystemService);

} // namespace platform
