// TResourceHelper's process and session context: the answers of a desktop
// start, the logon-type and service-state rules, the boot time past 49.7
// days, and the logon session of the user running the tests.
#include "ResourceHelper.h"
#include "platform/LogonSession.h"
#include "platform/ServiceStatus.h"

#include <QApplication>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Reaches the protected class functions.
struct TExposedHelper : TResourceHelper {
  using TResourceHelper::getServiceStatus;
};

TEST(ProcessContext, DesktopStart) {
  TResourceHelper::ClassInitialize();
  EXPECT_FALSE(TResourceHelper::IsService());
  EXPECT_FALSE(TResourceHelper::IsLibrary());
  EXPECT_FALSE(TResourceHelper::IsConsole());
  EXPECT_FALSE(TResourceHelper::IsWebApp());
  EXPECT_FALSE(TResourceHelper::IsIsapi());
  EXPECT_FALSE(TResourceHelper::IsUniGUI());
  EXPECT_TRUE(TResourceHelper::HasGUI());
  EXPECT_EQ(TResourceHelper::GetOwner(), qApp);
}

TEST(ProcessContext, LogonInfoOfTheCurrentUser) {
  TResourceHelper::ClassInitialize();
  const auto &info = TResourceHelper::LogonInfo;
  // The SID is built from the effective user id: uid 1000 gives "S-1-22-1-1000".
  EXPECT_EQ(info.SID, QStringLiteral("S-1-22-1-%1").arg(geteuid()));
  EXPECT_FALSE(info.UserName.isEmpty());
  EXPECT_FALSE(info.HomeDirectory.isEmpty());
  // The tests may run from a desktop, a remote shell or a job, so each storable value passes: 0, 2
  // to 13, or -1.
  EXPECT_TRUE(info.LogonType == 0 || (info.LogonType >= 2 && info.LogonType <= 13) || info.LogonType == -1);
  EXPECT_GT(TResourceHelper::BootTime, 36526.0); // after 2000
}

TEST(ProcessContext, StoredLogonTypes) {
  // Pairs of system value and stored value: 0 and the tested values from 2 to 13 stay as they are,
  // while 1, 14 and -3, which lie outside, become -1.
  const std::pair<int, qint16> cases[] = {{0, 0}, {1, -1}, {2, 2}, {5, 5}, {10, 10}, {13, 13}, {14, -1}, {-3, -1}};
  for (const auto &[system, stored] : cases)
    EXPECT_EQ(TResourceHelper::LogonTypeFromSystem(system), stored) << system;
}

// One row of inputs for LogonTypeOfLogindSession with the expected type. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits or underscores.
struct SessionCase {
  const char *name;
  bool hasSession;
  QString sessionClass;
  bool remote;
  bool inSystemService;
  int logonType;
};

// For a "user" session the remote flag decides between 2 and 10. Without a session,
// inSystemService decides between 5 and 0. An unknown class gives -1, which keeps it apart from
// having no session.
const SessionCase sessionCases[] = {
    {"LocalUser", true, "user", false, false, 2},
    {"RemoteUser", true, "user", true, false, 10},
    {"LoginScreen", true, "greeter", false, false, 2},
    {"LockScreen", true, "lock-screen", false, false, 7},
    {"CronJob", true, "background", false, false, 4},
    {"UserManager", true, "manager", false, false, 5},
    {"UnknownClass", true, "spaceship", false, false, -1},
    {"SystemService", false, "", false, true, 5},
    {"NoSessionAtAll", false, "", false, false, 0},
};

class LogindSessionTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(LogindSessionTest, MapsToLogonType) {
  const SessionCase &c = GetParam();
  EXPECT_EQ(platform::LogonTypeOfLogindSession(c.hasSession, c.sessionClass, c.remote, c.inSystemService), c.logonType);
}

INSTANTIATE_TEST_SUITE_P(ProcessContext, LogindSessionTest, ::testing::ValuesIn(sessionCases),
                         [](const auto &row) { return std::string(row.param.name); });

struct ServiceStateCase {
  const char *name;
  QString active;
  QString sub;
  QString freezer;
  quint8 code;
};

// The sub-state matters while activating: "auto-restart" counts as stopped (1), "start-pre" as
// starting (2). A freezer state other than "running" or empty outranks an active unit, so active,
// running and "frozen" gives 7, not 4.
const ServiceStateCase serviceStateCases[] = {
    {"Inactive", "inactive", "dead", "running", 1},
    {"Failed", "failed", "failed", "running", 1},
    {"WaitingForRestart", "activating", "auto-restart", "running", 1},
    {"Starting", "activating", "start-pre", "running", 2},
    {"Stopping", "deactivating", "stop-sigterm", "running", 3},
    {"Running", "active", "running", "running", 4},
    {"ExitedOneShot", "active", "exited", "", 4},
    {"Reloading", "reloading", "reload", "running", 4},
    {"Thawing", "active", "running", "thawing", 5},
    {"Freezing", "active", "running", "freezing", 6},
    {"Frozen", "active", "running", "frozen", 7},
    {"UnknownState", "exploding", "", "", 0},
    {"NoState", "", "", "", 0},
};

class ServiceStateTest : public ::testing::TestWithParam<ServiceStateCase> {};

TEST_P(ServiceStateTest, MapsToStateCode) {
  const ServiceStateCase &c = GetParam();
  EXPECT_EQ(platform::SystemdStateCode(c.active, c.sub, c.freezer), c.code);
}

INSTANTIATE_TEST_SUITE_P(ProcessContext, ServiceStateTest, ::testing::ValuesIn(serviceStateCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A bare name gets ".service" appended; a name that already carries a unit suffix, even ".socket",
// stays unchanged.
TEST(ProcessContext, ServiceUnitNames) {
  EXPECT_EQ(platform::SystemdUnitName("cron"), "cron.service");
  EXPECT_EQ(platform::SystemdUnitName("dbus.socket"), "dbus.socket");
  EXPECT_EQ(platform::SystemdUnitName("ssh.service"), "ssh.service");
}

// A service that does not exist and an empty name both give 0, the same code that SystemdStateCode
// gives for an unknown state.
TEST(ProcessContext, MissingServiceIsZero) {
  EXPECT_EQ(TExposedHelper::getServiceStatus("no-such-service-macformatter-test"), 0);
  EXPECT_EQ(TExposedHelper::getServiceStatus(""), 0);
}

TEST(ProcessContext, BootTimePastTheTickCountWrap) {
  // 50 days and one hour of uptime: a 32-bit millisecond count would have
  // wrapped once and placed the start 49.7 days too late.
  const double now = 45000.5;
  // 1201 hours are 4,323,600,000 ms, just above the 32-bit limit of 4,294,967,296. The ULL suffix
  // keeps the product itself from overflowing int.
  const quint64 uptime = (50ULL * 24 + 1) * 3600 * 1000;
  // Times are in days, so the expected start is about 44950.4583, and the tolerance of 1e-9 days
  // is below a tenth of a millisecond.
  EXPECT_NEAR(TResourceHelper::CalcBootTime(now, uptime), now - 50.0 - 1.0 / 24, 1e-9);
  EXPECT_NEAR(TResourceHelper::CalcBootTime(now, 0), now, 1e-12);
}

} // namespace
