// The service state through a real D-Bus: a private bus daemon stands in for
// the system bus, and a fake service manager on it answers the unit
// properties that systemd would, or hangs.
#include "ResourceHelper.h"
#include "platform/ServiceStatus.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <systemd/sd-bus.h>
#include <thread>
#include <vector>

namespace {

struct TExposedHelper : TResourceHelper {
  using TResourceHelper::getServiceStatus;
};

struct UnitState {
  const char *load;
  const char *active;
  const char *sub;
  const char *freezer;
};

// The units the fake service manager knows; any other name reads as "not-found".
const std::map<std::string, UnitState> fakeUnits = {
    {"cron.service", {"loaded", "active", "running", "running"}},
    {"backup.service", {"loaded", "inactive", "dead", "running"}},
    {"paused.service", {"loaded", "active", "running", "frozen"}},
    {"dbus.socket", {"loaded", "activating", "start-pre", "running"}},
    {"hidden.service", {"masked", "inactive", "dead", "running"}},
};

int getUnitProperty(sd_bus *, const char *aPath, const char *, const char *aProperty, sd_bus_message *aReply,
                    void *, sd_bus_error *) {
  char *name = nullptr;
  if (sd_bus_path_decode(aPath, "/org/freedesktop/systemd1/unit", &name) <= 0)
    return -EINVAL;
  const auto found = fakeUnits.find(name);
  std::free(name);
  const UnitState state = found != fakeUnits.end() ? found->second : UnitState{"not-found", "inactive", "dead", ""};
  const std::string property(aProperty);
  const char *value = property == "LoadState"     ? state.load
                      : property == "ActiveState" ? state.active
                      : property == "SubState"    ? state.sub
                                                  : state.freezer;
  return sd_bus_message_append(aReply, "s", value);
}

int findUnit(sd_bus *, const char *, const char *, void *, void **aFound, sd_bus_error *) {
  *aFound = nullptr;
  return 1; // every unit path exists, as systemd loads units on demand
}

const sd_bus_vtable unitVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("LoadState", "s", getUnitProperty, 0, 0),
    SD_BUS_PROPERTY("ActiveState", "s", getUnitProperty, 0, 0),
    SD_BUS_PROPERTY("SubState", "s", getUnitProperty, 0, 0),
    SD_BUS_PROPERTY("FreezerState", "s", getUnitProperty, 0, 0),
    SD_BUS_VTABLE_END,
};

class FakeServiceManager : public ::testing::Test {
protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
      GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps installs it)";
    FDaemon.start(daemon, {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(FDaemon.waitForStarted());
    ASSERT_TRUE(FDaemon.waitForReadyRead(10000));
    FAddress = FDaemon.readLine().trimmed();
    ASSERT_FALSE(FAddress.isEmpty());

    std::atomic<int> ready{0};
    FServer = std::thread([this, &ready] { serve(ready); });
    while (ready == 0)
      std::this_thread::yield();
    ASSERT_EQ(ready, 1) << "the fake service manager could not start";
    FSavedAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    FHadAddress = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", FAddress);
  }

  void TearDown() override {
    FStop = true;
    if (FServer.joinable())
      FServer.join();
    if (FHadAddress)
      qputenv("DBUS_SYSTEM_BUS_ADDRESS", FSavedAddress);
    else
      qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (FDaemon.state() != QProcess::NotRunning) {
      FDaemon.kill();
      FDaemon.waitForFinished();
    }
  }

  // The fake manager's own connection lives on its own thread.
  void serve(std::atomic<int> &aReady) {
    sd_bus *bus = nullptr;
    sd_bus_slot *slot = nullptr;
    const bool started = sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, FAddress.constData()) >= 0 &&
                         sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
                         sd_bus_request_name(bus, "org.freedesktop.systemd1", 0) >= 0 &&
                         sd_bus_add_fallback_vtable(bus, &slot, "/org/freedesktop/systemd1/unit",
                                                    "org.freedesktop.systemd1.Unit", unitVtable, findUnit,
                                                    nullptr) >= 0 &&
                         sd_bus_add_filter(bus, nullptr, recordCall, this) >= 0;
    aReady = started ? 1 : 2;
    while (started && !FStop) {
      if (FHang) { // reads nothing: callers wait for an answer that does not come
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      const int rc = sd_bus_process(bus, nullptr);
      if (rc < 0)
        break;
      if (rc == 0)
        sd_bus_wait(bus, 50000);
    }
    sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus);
  }

  struct Call {
    std::string member, sender;
  };
  static int recordCall(sd_bus_message *aMessage, void *aSelf, sd_bus_error *) {
    const char *path = sd_bus_message_get_path(aMessage);
    if (sd_bus_message_is_method_call(aMessage, nullptr, nullptr) > 0 && path != nullptr &&
        std::strncmp(path, "/org/freedesktop/systemd1/unit/", 31) == 0) {
      auto *self = static_cast<FakeServiceManager *>(aSelf);
      const std::lock_guard<std::mutex> guard(self->FCallsLock);
      self->FCalls.push_back({sd_bus_message_get_member(aMessage), sd_bus_message_get_sender(aMessage)});
    }
    return 0; // goes on to the unit objects
  }
  std::vector<Call> calls() {
    const std::lock_guard<std::mutex> guard(FCallsLock);
    return FCalls;
  }

  std::mutex FCallsLock;
  std::vector<Call> FCalls;
  std::atomic<bool> FHang{false};
  QProcess FDaemon;
  QByteArray FAddress;
  QByteArray FSavedAddress;
  bool FHadAddress = false;
  std::thread FServer;
  std::atomic<bool> FStop{false};
};

TEST_F(FakeServiceManager, StatesOverTheBus) {
  EXPECT_EQ(TExposedHelper::getServiceStatus("cron"), 4);
  EXPECT_EQ(TExposedHelper::getServiceStatus("cron.service"), 4);
  EXPECT_EQ(TExposedHelper::getServiceStatus("backup"), 1);
  EXPECT_EQ(TExposedHelper::getServiceStatus("paused"), 7);
  EXPECT_EQ(TExposedHelper::getServiceStatus("dbus.socket"), 2);
  EXPECT_EQ(TExposedHelper::getServiceStatus("hidden"), 1); // masked, but known
  EXPECT_EQ(TExposedHelper::getServiceStatus("no-such-service"), 0);
  // A name that is no valid unit name reaches the manager encoded, and is unknown.
  EXPECT_EQ(TExposedHelper::getServiceStatus("we/ird name"), 0);
}

// One call per lookup, all properties at once, and the connection is kept
// for the next lookup.
TEST_F(FakeServiceManager, OneCallPerLookupOnAKeptConnection) {
  EXPECT_EQ(TExposedHelper::getServiceStatus("cron"), 4);
  EXPECT_EQ(TExposedHelper::getServiceStatus("backup"), 1);
  const std::vector<Call> seen = calls();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].member, "GetAll");
  EXPECT_EQ(seen[1].member, "GetAll");
  EXPECT_EQ(seen[0].sender, seen[1].sender) << "a new connection for each lookup";
}

// A hung manager costs a caller a few seconds at most and reads as 0, on a
// new connection and on a kept one alike; once it answers again, so do we.
TEST_F(FakeServiceManager, HungManagerIsZeroWithinSeconds) {
  const auto hungLookup = [this](const char *aConnection) {
    FHang = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TExposedHelper::getServiceStatus("cron"), 0) << aConnection;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 6.0) << aConnection;
    FHang = false;
    EXPECT_EQ(TExposedHelper::getServiceStatus("cron"), 4) << aConnection;
  };
  hungLookup("new connection");
  hungLookup("kept connection");
}

TEST(ServiceStatus, NoBusIsZero) {
  const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
  const bool had = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/macformatter-test-bus");
  EXPECT_EQ(TExposedHelper::getServiceStatus("cron"), 0);
  if (had)
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
  else
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

} // namespace
