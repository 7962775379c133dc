// Service states from systemd over the system bus (sd-bus): one
// Properties.GetAll call gives the unit's LoadState, ActiveState, SubState
// and FreezerState, within a few seconds at most, on a connection that is
// kept for the next lookup while it works.
#include "platform/ServiceStatus.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long one lookup may take in all: connecting, the bus's greeting and
// the manager's answer. A hung service manager holds a caller no longer, and
// the state then reads as 0.
constexpr std::chrono::milliseconds lookupTimeout{3000};

struct UnitStates {
  QString load, active, sub, freezer;
};

// The system-bus connection, opened on first use and kept for later
// lookups. It belongs to the process that opened it: a forked child opens
// its own.
class SystemBus {
public:
  SystemBus() = default;
  SystemBus(const SystemBus &) = delete;
  SystemBus &operator=(const SystemBus &) = delete;
  ~SystemBus() { Drop(); }

  // The kept connection, or a new one when there is none (aFresh says
  // which); nullptr when the bus cannot be reached.
  sd_bus *Get(bool &aFresh) {
    if (FBus != nullptr && (FOwner != ::getpid() || sd_bus_is_open(FBus) <= 0))
      Drop();
    aFresh = FBus == nullptr;
    if (FBus == nullptr) {
      sd_bus *opened = nullptr;
      if (sd_bus_open_system(&opened) < 0)
        return nullptr;
      FBus = opened;
      FOwner = ::getpid();
    }
    return FBus;
  }

  // Closes the connection without waiting for anything still to be sent.
  void Drop() {
    if (FBus != nullptr)
      sd_bus_close_unref(FBus);
    FBus = nullptr;
  }

  std::mutex Lock; // sd-bus connections serve one thread at a time

private:
  sd_bus *FBus = nullptr;
  pid_t FOwner = 0;
};

// The string properties among aReply's a{sv}; others are passed over.
bool readUnitStates(sd_bus_message *aReply, UnitStates &aStates) {
  if (sd_bus_message_enter_container(aReply, 'a', "{sv}") < 0)
    return false;
  int entry;
  while ((entry = sd_bus_message_enter_container(aReply, 'e', "sv")) > 0) {
    const char *name = nullptr;
    if (sd_bus_message_read(aReply, "s", &name) < 0)
      return false;
    QString *target = std::strcmp(name, "LoadState") == 0     ? &aStates.load
                      : std::strcmp(name, "ActiveState") == 0  ? &aStates.active
                      : std::strcmp(name, "SubState") == 0     ? &aStates.sub
                      : std::strcmp(name, "FreezerState") == 0 ? &aStates.freezer
                                                               : nullptr;
    const char *value = nullptr;
    if (target != nullptr && sd_bus_message_read(aReply, "v", "s", &value) >= 0)
      *target = QString::fromUtf8(value);
    else if (sd_bus_message_skip(aReply, "v") < 0)
      return false;
    if (sd_bus_message_exit_container(aReply) < 0)
      return false;
  }
  return entry == 0 && sd_bus_message_exit_container(aReply) >= 0;
}

struct PendingAnswer {
  bool answered = false;
  bool read = false; // a good answer, read into states
  UnitStates states;
};

int onAnswer(sd_bus_message *aReply, void *aPending, sd_bus_error *) {
  auto *pending = static_cast<PendingAnswer *>(aPending);
  pending->answered = true;
  pending->read = !sd_bus_message_is_method_error(aReply, nullptr) && readUnitStates(aReply, pending->states);
  return 0;
}

// Asks the service manager on aBus for all properties of the unit at aPath
// and waits for the answer until aDeadline. True with aStates filled when a
// good answer came in time.
bool askUnit(sd_bus *aBus, const char *aPath, Clock::time_point aDeadline, UnitStates &aStates) {
  const auto remaining = [&aDeadline] {
    return std::chrono::duration_cast<std::chrono::microseconds>(aDeadline - Clock::now()).count();
  };
  sd_bus_message *call = nullptr;
  if (sd_bus_message_new_method_call(aBus, &call, "org.freedesktop.systemd1", aPath,
                                     "org.freedesktop.DBus.Properties", "GetAll") < 0)
    return false;
  PendingAnswer pending;
  sd_bus_slot *slot = nullptr;
  const bool sent = sd_bus_message_append(call, "s", "org.freedesktop.systemd1.Unit") >= 0 &&
                    remaining() > 0 &&
                    sd_bus_call_async(aBus, &slot, call, onAnswer, &pending, static_cast<uint64_t>(remaining())) >= 0;
  sd_bus_message_unref(call);
  // The connection's own work (greeting, authentication) runs in the same
  // loop, so the deadline bounds all of it.
  while (sent && !pending.answered && remaining() > 0) {
    const int processed = sd_bus_process(aBus, nullptr);
    if (processed < 0)
      break;
    if (processed == 0 && sd_bus_wait(aBus, static_cast<uint64_t>(std::max<long long>(remaining(), 0))) < 0)
      break;
  }
  sd_bus_slot_unref(slot); // an answer still to come is no longer awaited
  if (!pending.read)
    return false;
  aStates = pending.states;
  return true;
}

} // namespace

QString SystemdUnitName(const QString &aServiceName) {
  // Windows service names carry no type; a systemd name without one of the
  // unit types is taken as a service unit.
  static const QStringList unitTypes = {".service", ".socket", ".target", ".device", ".mount", ".automount",
                                        ".swap",    ".timer",  ".path",   ".slice",  ".scope"};
  for (const QString &suffix : unitTypes) {
    if (aServiceName.endsWith(suffix))
      return aServiceName;
  }
  return aServiceName + QStringLiteral(".service");
}

quint8 SystemdStateCode(const QString &aActiveState, const QString &aSubState, const QString &aFreezerState) {
  if (aActiveState == u"inactive" || aActiveState == u"failed" || aActiveState == u"maintenance")
    return 1;
  // Waiting to be restarted after a failure: stopped until the restart, as a
  // Windows service is during its recovery delay.
  if (aActiveState == u"activating")
    return aSubState == u"auto-restart" ? 1 : 2;
  if (aActiveState == u"deactivating")
    return 3;
  if (aActiveState == u"active" || aActiveState == u"reloading" || aActiveState == u"refreshing") {
    // A frozen unit is what a paused service is on Windows.
    if (aFreezerState == u"freezing")
      return 6;
    if (aFreezerState == u"frozen")
      return 7;
    if (aFreezerState == u"thawing")
      return 5;
    return 4;
  }
  return 0;
}

quint8 ServiceState(const QString &aServiceName) {
  if (aServiceName.isEmpty())
    return 0;
  const auto deadline = Clock::now() + lookupTimeout;
  char *path = nullptr;
  if (sd_bus_path_encode("/org/freedesktop/systemd1/unit", SystemdUnitName(aServiceName).toUtf8().constData(),
                         &path) < 0)
    return 0;
  const QByteArray unitPath(path);
  std::free(path);

  static SystemBus systemBus;
  const std::lock_guard<std::mutex> guard(systemBus.Lock);
  UnitStates states;
  for (;;) {
    bool fresh = false;
    sd_bus *bus = systemBus.Get(fresh);
    if (bus == nullptr)
      return 0;
    if (askUnit(bus, unitPath.constData(), deadline, states))
      break;
    // Start afresh next time: a hung manager's late answer must not linger,
    // and the bus may have gone. A kept connection that turns out closed
    // (the bus restarted) is replaced at once, within the same deadline.
    const bool closed = sd_bus_is_open(bus) <= 0;
    systemBus.Drop();
    if (fresh || !closed)
      return 0;
  }
  // Reading a unit's properties loads it when it is known but not loaded;
  // a name that systemd does not know reads as "not-found".
  if (states.load.isEmpty() || states.load == u"not-found")
    return 0;
  return SystemdStateCode(states.active, states.sub, states.freezer);
}

} // namespace platform
