#pragma once

#include "ServiceControlChannel.h"
#include "ServiceUnitFile.h"

#include <QString>

#include <memory>

// Starting, stopping and installing services. Where systemd runs the system
// it does the work (over its D-Bus interface); otherwise a built-in
// supervisor starts the service program detached and follows it through its
// pid file and control socket in the run folder. Pause and continue always go
// to the service's own control socket.
//
// Results are error numbers (0: done; 1060: the service is not installed);
// a state query answers a state (ServiceState), 1060, or ServiceState::Unknown
// when the state could not be read.
class IServiceManager {
public:
    virtual ~IServiceManager() = default;

    // Requests only: they return once the request was accepted.
    virtual quint32 Start(const QString& name) = 0;
    virtual quint32 Stop(const QString& name) = 0;
    virtual quint32 QueryState(const QString& name) = 0;

    // Writes the unit file and makes the manager see it.
    virtual quint32 Install(const TServiceUnit& unit) = 0;
    virtual quint32 Uninstall(const QString& name) = 0;
    // Rewrites the installed unit with changed settings (description, start
    // type, restart policy).
    virtual quint32 Reconfigure(const TServiceUnit& unit) = 0;
    virtual TServiceStartType StartType(const QString& name) = 0;
};
using IServiceManagerPtr = std::shared_ptr<IServiceManager>;

namespace ServiceControlLayer {

// True when systemd is the system's service manager (it runs as PID 1).
bool SystemdIsServiceManager();

// The manager for this machine: systemd's or the supervisor. Tests set
// their own (null restores the choice by machine).
IServiceManagerPtr Manager();
void SetManager(IServiceManagerPtr manager);

IServiceManagerPtr CreateSystemdManager();
IServiceManagerPtr CreateSupervisor();

// Pause and continue through the service's control socket.
quint32 Pause(const QString& name);
quint32 Continue(const QString& name);

} // namespace ServiceControlLayer
