// Service states from systemd over the system bus (sd-bus): the unit's
// LoadState, ActiveState, SubState and FreezerState.
#include "platform/ServiceStatus.h"

#include <QStringList>

#include <cstdlib>
#include <memory>
#include <systemd/sd-bus.h>

namespace platform {
namespace {

struct BusDeleter {
  void operator()(sd_bus *bus) const { sd_bus_flush_close_unref(bus); }
};

// A string property of the unit at aPath; empty when it cannot be read
// (FreezerState, for one, is missing before systemd 246).
QString unitProperty(sd_bus *aBus, const char *aPath, const char *aName) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  char *value = nullptr;
  const int rc = sd_bus_get_property_string(aBus, "org.freedesktop.systemd1", aPath,
                                            "org.freedesktop.systemd1.Unit", aName, &error, &value);
  sd_bus_error_free(&error);
  if (rc < 0)
    return {};
  const QString text = QString::fromUtf8(value);
  std::free(value);
  return text;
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
  sd_bus *opened = nullptr;
  if (sd_bus_open_system(&opened) < 0)
    return 0;
  std::unique_ptr<sd_bus, BusDeleter> bus(opened);

  char *path = nullptr;
  if (sd_bus_path_encode("/org/freedesktop/systemd1/unit", SystemdUnitName(aServiceName).toUtf8().constData(),
                         &path) < 0)
    return 0;
  const QByteArray unitPath(path);
  std::free(path);

  // Reading a unit's properties loads it when it is known but not loaded;
  // a name that systemd does not know reads as "not-found".
  const QString loadState = unitProperty(bus.get(), unitPath.constData(), "LoadState");
  if (loadState.isEmpty() || loadState == u"not-found")
    return 0;
  return SystemdStateCode(unitProperty(bus.get(), unitPath.constData(), "ActiveState"),
                          unitProperty(bus.get(), unitPath.constData(), "SubState"),
                          unitProperty(bus.get(), unitPath.constData(), "FreezerState"));
}

} // namespace platform
