// The state of a system service, as the Windows service control manager
// numbers them: 1 stopped, 2 start pending, 3 stop pending, 4 running,
// 5 continue pending, 6 pause pending, 7 paused; 0 when it cannot be told.
#pragma once

#include <QString>

namespace platform {

// The state of the service aServiceName; 0 when there is no service manager,
// no such service or the query fails. Never raises.
quint8 ServiceState(const QString &aServiceName);

// Linux: the systemd unit a service name stands for, and how a unit's
// ActiveState, SubState and FreezerState map to the state codes.
QString SystemdUnitName(const QString &aServiceName);
quint8 SystemdStateCode(const QString &aActiveState, const QString &aSubState, const QString &aFreezerState);

} // namespace platform
