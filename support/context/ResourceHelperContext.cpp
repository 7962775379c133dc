// TResourceHelper's process and session context, and the helper class's
// start-up and exit work.
#include "ResourceHelper.h"

#include "EarlyExaminer.h"
#include "platform/Clock.h"
#include "platform/LogonSession.h"
#include "platform/ModulePath.h"
#include "platform/ServiceStatus.h"

#include <QCoreApplication>
#include <QGuiApplication>

TResourceHelper::TLogonInfo TResourceHelper::LogonInfo;
TDateTime TResourceHelper::BootTime = 0;
TResourceHelperClass ResourceHelperClass = nullptr;

namespace {

bool classInitialized = false;
bool classFinalized = false;
// GetOwner's last resort when no application object exists.
std::unique_ptr<QObject> ownOwner;

TDateTime localNow() {
  return TResourceHelper::FileTimeToDateTime(FileTimeFromUnixMicroseconds(platform::UnixTimeMicroseconds()));
}

TResourceHelper::TLogonInfo readLogonInfo() {
  const platform::LogonSession session = platform::CurrentLogonSession();
  TResourceHelper::TLogonInfo info;
  info.SID = session.SID;
  info.UserName = session.UserName;
  info.Upn = session.Upn;
  info.LogonType = TResourceHelper::LogonTypeFromSystem(session.LogonType);
  info.UserFlags = session.UserFlags;
  info.LogonDomain = session.LogonDomain;
  info.DNSDomainName = session.DNSDomainName;
  if (session.LogonTimeUnixMicroseconds) {
    // A start time the conversion cannot represent leaves LogonTime zero
    // rather than ending the program's start.
    try {
      info.LogonTime =
          TResourceHelper::FileTimeToDateTime(FileTimeFromUnixMicroseconds(*session.LogonTimeUnixMicroseconds));
    } catch (const rtl::EConvertError &) {
      info.LogonTime = 0;
    }
  }
  info.LogonServer = session.LogonServer;
  info.LogonScript = session.LogonScript;
  info.ProfileDirextory = session.ProfileDirectory;
  info.HomeDirectory = session.HomeDirectory;
  info.HomeDrive = session.HomeDrive;
  return info;
}

} // namespace

bool TResourceHelper::IsService() { return EarlyExaminer::IsServiceProcess(); }
bool TResourceHelper::IsLibrary() { return platform::CurrentModuleIsLibrary(); }
bool TResourceHelper::IsConsole() {
  const QCoreApplication *application = QCoreApplication::instance();
  return application && !qobject_cast<const QGuiApplication *>(application);
}
bool TResourceHelper::IsWebApp() { return EarlyExaminer::IsWebProcess(); }
bool TResourceHelper::IsIsapi() { return IsWebApp() && IsLibrary(); }
bool TResourceHelper::IsUniGUI() { return false; }
bool TResourceHelper::HasGUI() { return EarlyExaminer::IsDesktopProcess(); }

QObject *TResourceHelper::GetOwner() {
  // A web framework's application object would own them; none exists here.
  if (IsWebApp())
    return nullptr;
  // A service's application object and a desktop program's are both Qt's.
  if (QCoreApplication *application = QCoreApplication::instance())
    return application;
  if (!ownOwner)
    ownOwner = std::make_unique<QObject>();
  return ownOwner.get();
}

quint8 TResourceHelper::getServiceStatus(const QString &ServiceName) {
  try {
    return platform::ServiceState(ServiceName);
  } catch (...) {
    return 0;
  }
}

qint16 TResourceHelper::LogonTypeFromSystem(int aLogonType) {
  return aLogonType == 0 || (aLogonType >= 2 && aLogonType <= 13) ? static_cast<qint16>(aLogonType) : qint16(-1);
}

TDateTime TResourceHelper::CalcBootTime(TDateTime aNow, quint64 aUptimeMilliseconds) {
  return aNow - static_cast<double>(aUptimeMilliseconds) / 86400000.0;
}

void TResourceHelper::ClassInitialize() {
  if (classInitialized)
    return;
  classInitialized = true;

  initializeFileTypes();
  initializeStrings();
  // The context is gathered without raising: a failure leaves values empty.
  try {
    LogonInfo = readLogonInfo();
  } catch (...) {
    LogonInfo = TLogonInfo();
  }
  try {
    BootTime = CalcBootTime(localNow(), platform::MillisecondsSinceBoot());
  } catch (...) {
    BootTime = 0;
  }
}

void TResourceHelper::ClassFinalize() {
  if (!classInitialized || classFinalized)
    return;
  classFinalized = true;

  finalizeStrings();
  finalizeFileTypes();
  ownOwner.reset();
  ClassIdentPattern.clear();
  LogonInfo = TLogonInfo();
}
