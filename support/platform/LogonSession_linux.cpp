// The logon session on Linux: the user from the effective uid and the
// password database, the session from systemd-logind (sd-login) where the
// process has one, its start from the session's record under /run/systemd.
#include "platform/LogonSession.h"

#include <QFile>

#include <cstdlib>
#include <pwd.h>
#include <systemd/sd-login.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Takes over a string that sd-login allocated.
QString takeString(char *aText) {
  const QString text = aText ? QString::fromUtf8(aText) : QString();
  std::free(aText);
  return text;
}

QString sessionOfProcess(uid_t aUid) {
  char *session = nullptr;
  if (sd_pid_get_session(0, &session) >= 0)
    return takeString(session);
  // Programs started from a desktop run in the user manager's units, outside
  // the session's own scope: the user's graphical session is theirs.
  if (sd_uid_get_display(aUid, &session) >= 0)
    return takeString(session);
  return {};
}

bool runsInSystemService() {
  char *unit = nullptr;
  if (sd_pid_get_user_unit(0, &unit) >= 0) {
    std::free(unit);
    return false;
  }
  if (sd_pid_get_unit(0, &unit) < 0)
    return false;
  std::free(unit);
  return true;
}

// The session's start in microseconds since 1970, from logind's record.
std::optional<qint64> sessionStart(const QString &aSession) {
  if (aSession.isEmpty() || aSession.contains(u'/'))
    return std::nullopt;
  QFile record(QStringLiteral("/run/systemd/sessions/") + aSession);
  if (!record.open(QIODevice::ReadOnly))
    return std::nullopt;
  for (int lines = 0; lines < 256 && !record.atEnd(); ++lines) {
    const QByteArray line = record.readLine(4096).trimmed();
    if (line.startsWith("REALTIME=")) {
      bool ok = false;
      const qint64 value = line.mid(9).toLongLong(&ok);
      return ok ? std::optional<qint64>(value) : std::nullopt;
    }
  }
  return std::nullopt;
}

QString shortHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0)
    return {};
  const QString host = QString::fromLocal8Bit(name);
  return host.left(host.indexOf(u'.'));
}

} // namespace

int LogonTypeOfLogindSession(bool aHasSession, const QString &aClass, bool aRemote, bool aInSystemService) {
  if (!aHasSession)
    return aInSystemService ? 5 : 0;
  if (aClass == u"user" || aClass == u"user-early" || aClass == u"user-incomplete" || aClass == u"greeter")
    return aRemote ? 10 : 2;
  if (aClass == u"lock-screen")
    return 7;
  if (aClass == u"background" || aClass == u"background-light")
    return 4;
  if (aClass == u"manager" || aClass == u"manager-early")
    return 5;
  return -1;
}

LogonSession CurrentLogonSession() {
  LogonSession info;
  const uid_t uid = geteuid();
  info.SID = QStringLiteral("S-1-22-1-%1").arg(uid);

  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd *found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    info.UserName = QString::fromLocal8Bit(found->pw_name);
    info.ProfileDirectory = QString::fromLocal8Bit(found->pw_dir);
    info.HomeDirectory = info.ProfileDirectory;
  }
  // A local account belongs to the machine itself, as on Windows, where its
  // logon domain and logon server are the computer's name.
  info.LogonDomain = shortHostName();
  info.LogonServer = info.LogonDomain;

  const QString session = sessionOfProcess(uid);
  const QByteArray sessionId = session.toUtf8();
  QString sessionClass;
  bool remote = false;
  if (!session.isEmpty()) {
    char *text = nullptr;
    if (sd_session_get_class(sessionId.constData(), &text) >= 0)
      sessionClass = takeString(text);
    remote = sd_session_is_remote(sessionId.constData()) > 0;
    info.LogonTimeUnixMicroseconds = sessionStart(session);
  }
  info.LogonType =
      LogonTypeOfLogindSession(!session.isEmpty(), sessionClass, remote, session.isEmpty() && runsInSystemService());
  return info;
}

} // namespace platform
