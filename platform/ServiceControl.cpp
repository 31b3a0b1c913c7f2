/*
 * Controls services through one of two managers behind the same interface: a supervisor that
 * starts programs itself and tracks them by pid file, and one that passes the work to systemd over
 * the system bus. Both look up the unit file first when starting, stopping or querying, and both
 * ask the service's control socket for the finer state of a live process. Manager picks one on
 * first use and keeps it in a global guarded by a mutex. Pause and continue query the manager
 * first and then talk to the control socket directly.
 */
#include "ServiceControl.h"

#include "AppPaths.h"
#include "ChildProcess.h"
#include "FileNames.h"
#include "SysErrors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// Bounds each single wait of a channel request (connect, write, each read), so a slow exchange can
// take longer in all.
constexpr int ChannelTimeoutMs = 2000;

// Guards gManager, which stays null until Manager is first called and again after
// SetManager(null).
QMutex gManagerLock;
IServiceManagerPtr gManager;

// ---- Processes of the supervisor ----

// True while the process exists and has not ended (a zombie has ended).
bool processAlive(pid_t pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The second field is the program name in parentheses and may itself hold blanks or ")", so
    // the state letter is looked for after the last ")". In "42 (a) b) S 1" it is the S, two
    // places on.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0 || close + 2 >= text.size())
        return false;
    const char state = text[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

// Answers -1 for a missing file and for text that is not a positive number. Zero and negative
// numbers must not get through, because kill() in Stop would take them as process groups.
pid_t readPidFile(const QString& name)
{
    QFile f(ServiceControlChannel::PidFilePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 pid = f.readLine(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid_t(pid) : -1;
}

// QSaveFile replaces the file as a whole, so a reader meets the old number or the new one but
// never half of one. A failure to write is not reported to the caller.
void writePidFile(const QString& name, pid_t pid)
{
    AppPaths::Ensure(AppPaths::RuntimeDir());
    QSaveFile f(ServiceControlChannel::PidFilePath(name));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray::number(qint64(pid)) + "\n");
        f.commit();
    }
}

// The pid of the service's running process, or -1. A pid file whose process
// ended, or whose number now belongs to another program, is stale.
pid_t runningPid(const TServiceUnit& unit)
{
    const pid_t pid = readPidFile(unit.Name);
    if (!processAlive(pid))
        return -1;
    // Only a known and different program rules the pid out; when the process's details cannot be
    // read, the pid stands. Both paths are made canonical so that a service started through a link
    // still matches its unit.
    ChildProcess::TProcessInfo info;
    if (ChildProcess::ReadProcessInfo(pid, info) && !info.ExePath.isEmpty() &&
        QFileInfo(info.ExePath).canonicalFilePath() != QFileInfo(unit.ExecutablePath).canonicalFilePath())
        return -1;
    return pid;
}

// Closes every descriptor from the given number up with one system call where the kernel has it.
// Otherwise the numbers are closed one by one, and the loop is capped at 65536 because the limit
// can be unknown or very large.
void closeFrom(int first)
{
#ifdef SYS_close_range
    if (syscall(SYS_close_range, first, ~0U, 0) == 0)
        return;
#endif
    const long max = sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < (max > 0 && max < 65536 ? max : 65536); ++fd)
        ::close(int(fd));
}

// Reads exactly the given number of bytes, going on after short reads and interrupted calls. End
// of file before that is false, which spawnDetached uses to notice that the program was executed.
bool readFull(int fd, void* buffer, size_t size)
{
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Starts the program detached from this process: in a session of its own,
// with its standard streams on /dev/null, reparented to the system when the
// intermediate process ends. Answers 0 and the pid, or the errno of what
// failed (also a failed execution of the program).
int spawnDetached(const QString& program, const QStringList& arguments,
                  const std::optional<ChildProcess::TRunAs>& runAs, pid_t& pid)
{
    // The argument bytes and the pointer array are built before the fork, since memory must not be
    // allocated in the child of a process that may have threads. The pointers refer into words,
    // which therefore must not change afterwards.
    std::vector<QByteArray> words;
    words.push_back(FileNames::Encode(program));
    for (const QString& a : arguments)
        words.push_back(FileNames::Encode(a));
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const QByteArray path = FileNames::Encode(program);

    int fds[2];
    // Close-on-exec makes the pipe report success: the program's execution closes the write end
    // without a word being sent. It also keeps the pipe out of programs started elsewhere in this
    // process.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    const pid_t middle = fork();
    if (middle < 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return err;
    }
    if (middle == 0) {
        // Only async-signal-safe calls from here on.
        ::close(fds[0]);
        // The new session cuts the tie to the caller's terminal. The second fork then makes the
        // service a process that does not lead the session, so it cannot gain a controlling
        // terminal by opening one.
        setsid();
        const pid_t service = fork();
        if (service == 0) {
            // A blocked signal mask and an ignored SIGPIPE would both survive the execution of the
            // program. Without this reset the service could start with SIGTERM blocked, the very
            // signal Stop falls back on.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGPIPE, SIG_DFL);
            const int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            // The write end moves to 3 so that everything from 4 up can be closed in one sweep.
            // dup2 drops the close-on-exec flag from the copy, so it is set again below; otherwise
            // the service would hold the pipe open and the parent would wait on it.
            if (dup2(fds[1], 3) < 0)
                _exit(127);
            fcntl(3, F_SETFD, FD_CLOEXEC);
            closeFrom(4);
            int err = 0;
            // A working folder of "/" keeps the service from holding a mounted file system busy.
            if (chdir("/") != 0)
                err = errno;
            if (!err && runAs) {
                // The user id is changed last, because after it the process no longer has the
                // right to change its groups or group id.
                if (setgroups(runAs->Groups.size(), runAs->Groups.data()) != 0 || setgid(runAs->Gid) != 0 ||
                    setuid(runAs->Uid) != 0)
                    err = errno;
            }
            if (!err) {
                execv(path.constData(), argv.data());
                err = errno;
            }
            // A first word of 1 marks a failed start, with the errno as the second word. A missing
            // program, for example, sends {1, ENOENT}.
            const int message[2] = {1, err};
            [[maybe_unused]] ssize_t n = ::write(3, message, sizeof(message));
            _exit(127);
        }
        // A first word of 0 marks the report of the second fork: the service's pid, or the errno
        // negated when the fork failed. The sign tells them apart, as pids are positive.
        const int message[2] = {0, service < 0 ? -errno : int(service)};
        [[maybe_unused]] ssize_t n = ::write(fds[1], message, sizeof(message));
        // _exit leaves out the exit handlers and buffered output that the fork copied from the
        // parent.
        _exit(0);
    }
    ::close(fds[1]);
    // The intermediate process ends right after its report, so this wait is short. It is needed so
    // that no zombie stays behind.
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The parent's own write end is closed by now, so a read ends as soon as the children have
    // closed theirs. End of file on the second read therefore means that the program runs, and the
    // result stays 0.
    int message[2] = {0, 0};
    int result = 0;
    pid = -1;
    if (!readFull(fds[0], message, sizeof(message)) || message[0] != 0)
        result = ECHILD;
    else if (message[1] < 0)
        result = -message[1];
    else
        pid = message[1];
    // The program either executes (closing the pipe) or reports why not.
    if (result == 0 && readFull(fds[0], message, sizeof(message)) && message[0] == 1)
        result = message[1] ? message[1] : ECHILD;
    ::close(fds[0]);
    return result;
}

quint32 installedUnit(const QString& name, TServiceUnit& unit)
{
    return TServiceUnit::Load(name, unit) ? WinError::SUCCESS : WinError::SERVICE_DOES_NOT_EXIST;
}

// Turns the ways in which saving can fail into error numbers: a plain failure counts as no access,
// an exception as bad unit data. The error text from Save is dropped, since the interface answers
// numbers only.
quint32 saveUnit(const TServiceUnit& unit)
{
    QString error;
    try {
        return unit.Save(error) ? WinError::SUCCESS : WinError::ACCESS_DENIED;
    } catch (const std::exception&) {
        return WinError::INVALID_PARAMETER;
    }
}

// The state of a live service as its control socket tells it.
quint32 stateOfRunningService(const QString& name, quint32 whenUnreachable)
{
    quint32 state = 0;
    const quint32 rc = ServiceControlChannel::Request(name, QStringLiteral("STATE"), ChannelTimeoutMs, state);
    if (rc == WinError::SUCCESS && state >= ServiceState::Stopped && state <= ServiceState::Paused)
        return state;
    return rc == WinError::SERVICE_NOT_ACTIVE ? whenUnreachable : ServiceState::Running;
}

// ---- The built-in supervisor ----

class TSupervisor : public IServiceManager {
public:
    // Checks run from the cheapest refusal on: not installed, disabled, already running, then the
    // account. The pid file is written only after the program was really executed, so a failed
    // start leaves none from here.
    quint32 Start(const QString& name) override
    {
        TServiceUnit unit;
        if (const quint32 rc = installedUnit(name, unit))
            return rc;
        if (unit.StartType == TServiceStartType::stDisabled)
            return WinError::SERVICE_DISABLED;
        if (runningPid(unit) > 0)
            return WinError::SERVICE_ALREADY_RUNNING;
        std::optional<ChildProcess::TRunAs> runAs;
        if (!unit.User.isEmpty()) {
            struct passwd pw;
            struct passwd* found = nullptr;
            std::vector<char> buffer(16384);
            // A user that does not exist is not an error for getpwnam_r: it returns 0 and leaves
            // found null, so both are tested. The strings of the entry live in buffer, which must
            // outlast their use.
            if (getpwnam_r(unit.User.toLocal8Bit().constData(), &pw, buffer.data(), buffer.size(), &found) !=
                    0 ||
                !found)
                return WinError::NO_SUCH_USER;
            // Nothing is switched when the unit names the account this process already runs as, so
            // an ordinary user can start such a service. Any other account needs root.
            if (found->pw_uid != geteuid()) {
                if (geteuid() != 0)
                    return WinError::ACCESS_DENIED;
                ChildProcess::TRunAs account;
                if (!ChildProcess::LookUpRunAs(found->pw_uid, account))
                    return WinError::NO_SUCH_USER;
                runAs = account;
            }
        }
        pid_t pid = -1;
        if (const int err = spawnDetached(unit.ExecutablePath, unit.Arguments, runAs, pid))
            return WinErrorFromErrno(err);
        writePidFile(name, pid);
        return WinError::SUCCESS;
    }

    // The control socket is tried first so that the service can stop in its own way. Any failure
    // there, a refusal or a timeout included, leads to SIGTERM. Success means that the stop was
    // requested, not that the process has ended.
    quint32 Stop(const QString& name) override
    {
        TServiceUnit unit;
        if (const quint32 rc = installedUnit(name, unit))
            return rc;
        const pid_t pid = runningPid(unit);
        if (pid <= 0)
            return WinError::SERVICE_NOT_ACTIVE;
        quint32 state = 0;
        const quint32 rc =
            ServiceControlChannel::Request(name, QStringLiteral("STOP"), ChannelTimeoutMs, state);
        if (rc == WinError::SUCCESS)
            return rc;
        // A service without a listening control socket ends on the signal.
        return ::kill(pid, SIGTERM) == 0 ? WinError::SUCCESS : WinErrorFromErrno(errno);
    }

    quint32 QueryState(const QString& name) override
    {
        TServiceUnit unit;
        if (const quint32 rc = installedUnit(name, unit))
            return rc;
        // A pid file without a matching live process is stale, and the query removes it in
        // passing.
        if (runningPid(unit) <= 0) {
            QFile::remove(ServiceControlChannel::PidFilePath(name));
            return ServiceState::Stopped;
        }
        // Alive but not listening yet: still starting.
        return stateOfRunningService(name, ServiceState::StartPending);
    }

    quint32 Install(const TServiceUnit& unit) override { return saveUnit(unit); }

    quint32 Uninstall(const QString& name) override
    {
        TServiceUnit unit;
        if (const quint32 rc = installedUnit(name, unit))
            return rc;
        return QFile::remove(TServiceUnit::UnitFilePath(name)) ? WinError::SUCCESS : WinError::ACCESS_DENIED;
    }

    // Asks for an installed unit first, so that changing settings cannot create a service by
    // accident.
    quint32 Reconfigure(const TServiceUnit& unit) override
    {
        TServiceUnit existing;
        if (const quint32 rc = installedUnit(unit.Name, existing))
            return rc;
        return saveUnit(unit);
    }

    // A service that is not installed reads as stDemand, as this answer has no room for an error.
    TServiceStartType StartType(const QString& name) override
    {
        TServiceUnit unit;
        return TServiceUnit::Load(name, unit) ? unit.StartType : TServiceStartType::stDemand;
    }
};

// ---- systemd over D-Bus ----

const QString SystemdService = QStringLiteral("org.freedesktop.systemd1");
const QString SystemdPath = QStringLiteral("/org/freedesktop/systemd1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString UnitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");

// Maps the bus error names callers can act on to error numbers. Whatever is not listed, such as a
// bus that cannot be reached, becomes INVALID_FUNCTION.
quint32 codeForDBusError(const QDBusError& error)
{
    const QString name = error.name();
    if (name == QLatin1String("org.freedesktop.systemd1.NoSuchUnit") ||
        name == QLatin1String("org.freedesktop.systemd1.LoadFailed"))
        return WinError::SERVICE_DOES_NOT_EXIST;
    if (name == QLatin1String("org.freedesktop.systemd1.UnitMasked"))
        return WinError::SERVICE_DISABLED;
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
        name == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"))
        return WinError::ACCESS_DENIED;
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout)
        return WinError::SERVICE_REQUEST_TIMEOUT;
    return WinError::INVALID_FUNCTION;
}

// Keeps no state of its own: each call asks systemd and blocks until the reply. A name for which
// TServiceUnit::Load finds no unit is answered with SERVICE_DOES_NOT_EXIST before any job or
// property call goes out.
class TSystemdManager : public IServiceManager {
public:
    quint32 Start(const QString& name) override { return JobCall("StartUnit", name); }
    quint32 Stop(const QString& name) override { return JobCall("StopUnit", name); }

    quint32 QueryState(const QString& name) override
    {
        QString active;
        // Only a missing unit is an answer; any other failure (no access, a
        // manager that does not answer) leaves the state unknown: the error
        // numbers 1 and 5 would read as states.
        if (const quint32 rc = UnitProperty(name, "ActiveState", active))
            return rc == WinError::SERVICE_DOES_NOT_EXIST ? rc : ServiceState::Unknown;
        if (active == QLatin1String("activating"))
            return ServiceState::StartPending;
        if (active == QLatin1String("deactivating"))
            return ServiceState::StopPending;
        // systemd has no paused state and shows a paused service as active, so the service itself
        // is asked. When its socket is absent, systemd's word stands.
        if (active == QLatin1String("active") || active == QLatin1String("reloading"))
            return stateOfRunningService(name, ServiceState::Running);
        // "inactive" and "failed" both end here.
        return ServiceState::Stopped;
    }

    // The file must be on disk before the reload, and the reload makes systemd read it. A failure
    // in a later step is returned with the file left in place.
    quint32 Install(const TServiceUnit& unit) override
    {
        if (const quint32 rc = saveUnit(unit))
            return rc;
        if (const quint32 rc = Reload())
            return rc;
        return ApplyStartType(unit.Name, unit.StartType);
    }

    quint32 Uninstall(const QString& name) override
    {
        TServiceUnit unit;
        if (const quint32 rc = installedUnit(name, unit))
            return rc;
        // Disabling comes before the file is removed, so that no start-up link is left pointing at
        // a missing unit. Its reply does not decide the result; the removal and the reload do.
        Call("DisableUnitFiles", {QStringList{UnitName(name)}, false});
        if (!QFile::remove(TServiceUnit::UnitFilePath(name)))
            return WinError::ACCESS_DENIED;
        return Reload();
    }

    quint32 Reconfigure(const TServiceUnit& unit) override
    {
        TServiceUnit existing;
        if (const quint32 rc = installedUnit(unit.Name, existing))
            return rc;
        if (const quint32 rc = saveUnit(unit))
            return rc;
        if (const quint32 rc = Reload())
            return rc;
        return ApplyStartType(unit.Name, unit.StartType);
    }

    // systemd reports stDemand and stDisabled alike as not enabled, because ApplyStartType
    // disables the unit for both. The unit file tells those two apart. The prefix tests also take
    // in "enabled-runtime" and "masked-runtime".
    TServiceStartType StartType(const QString& name) override
    {
        QString state;
        if (UnitProperty(name, "UnitFileState", state) == WinError::SUCCESS) {
            if (state.startsWith(QLatin1String("enabled")))
                return TServiceStartType::stAuto;
            if (state.startsWith(QLatin1String("masked")))
                return TServiceStartType::stDisabled;
        }
        TServiceUnit unit;
        if (TServiceUnit::Load(name, unit) && unit.StartType == TServiceStartType::stDisabled)
            return TServiceStartType::stDisabled;
        return TServiceStartType::stDemand;
    }

private:
    static QString UnitName(const QString& name) { return name + ".service"; }

    static QDBusMessage Call(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(SystemdService, SystemdPath, ManagerInterface, method);
        call.setArguments(arguments);
        return QDBusConnection::systemBus().call(call);
    }

    // Success means that systemd queued the job, not that it finished. The mode "replace" lets the
    // new job displace a conflicting one already queued.
    static quint32 JobCall(const char* method, const QString& name)
    {
        TServiceUnit unit;
        if (const quint32 rc = installedUnit(name, unit))
            return rc;
        // systemd would start a disabled unit on request, since disabling only takes away its
        // start-up links. The refusal therefore has to come from here.
        if (QLatin1String(method) == QLatin1String("StartUnit") &&
            unit.StartType == TServiceStartType::stDisabled)
            return WinError::SERVICE_DISABLED;
        QDBusReply<QDBusObjectPath> reply =
            Call(QString::fromLatin1(method), {UnitName(name), QStringLiteral("replace")});
        return reply.isValid() ? WinError::SUCCESS : codeForDBusError(reply.error());
    }

    static quint32 Reload()
    {
        QDBusReply<void> reply = Call("Reload");
        return reply.isValid() ? WinError::SUCCESS : codeForDBusError(reply.error());
    }

    // LoadUnit also yields an object path for a unit that is not in memory, so a stopped service
    // can be queried. The property comes wrapped in a variant and is read as text; value is left
    // alone on failure.
    static quint32 UnitProperty(const QString& name, const char* property, QString& value)
    {
        TServiceUnit unit;
        if (const quint32 rc = installedUnit(name, unit))
            return rc;
        QDBusReply<QDBusObjectPath> path = Call("LoadUnit", {UnitName(name)});
        if (!path.isValid())
            return codeForDBusError(path.error());
        QDBusMessage get = QDBusMessage::createMethodCall(SystemdService, path.value().path(),
                                                          "org.freedesktop.DBus.Properties", "Get");
        get.setArguments({UnitInterface, QString::fromLatin1(property)});
        QDBusReply<QDBusVariant> reply = QDBusConnection::systemBus().call(get);
        if (!reply.isValid())
            return codeForDBusError(reply.error());
        value = reply.value().variant().toString();
        return WinError::SUCCESS;
    }

    // The first flag, false, makes the change permanent instead of lasting until the next boot;
    // the second, true, lets enabling replace links that are in the way. The reload makes the
    // changed links take effect in the running manager.
    static quint32 ApplyStartType(const QString& name, TServiceStartType type)
    {
        const QStringList units{UnitName(name)};
        QDBusMessage reply;
        if (type == TServiceStartType::stDisabled || type == TServiceStartType::stDemand)
            reply = Call("DisableUnitFiles", {units, false});
        else
            reply = Call("EnableUnitFiles", {units, false, true});
        if (reply.type() == QDBusMessage::ErrorMessage)
            return codeForDBusError(QDBusError(reply));
        return Reload();
    }
};

} // namespace

bool ServiceControlLayer::SystemdIsServiceManager()
{
    // systemd creates this folder at boot when it runs the system.
    struct stat st;
    // lstat does not follow links, so only a real folder counts.
    return ::lstat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode);
}

// The lock is held while the manager is made, so two threads cannot create one each. The caller
// gets a shared pointer, which keeps its manager alive even if SetManager replaces it meanwhile.
IServiceManagerPtr ServiceControlLayer::Manager()
{
    QMutexLocker lock(&gManagerLock);
    if (!gManager)
        gManager = SystemdIsServiceManager() ? CreateSystemdManager() : CreateSupervisor();
    return gManager;
}

void ServiceControlLayer::SetManager(IServiceManagerPtr manager)
{
    QMutexLocker lock(&gManagerLock);
    gManager = std::move(manager);
}

IServiceManagerPtr ServiceControlLayer::CreateSystemdManager()
{
    return std::make_shared<TSystemdManager>();
}

IServiceManagerPtr ServiceControlLayer::CreateSupervisor()
{
    return std::make_shared<TSupervisor>();
}

namespace {

// The not-installed number is passed on as it is, as it lies outside the states. Only a definite
// Stopped ends the request early; any other state lets the service accept or refuse. The state it
// answers with is not handed back.
quint32 channelControl(const QString& name, const QString& request)
{
    const quint32 state = ServiceControlLayer::Manager()->QueryState(name);
    if (state == WinError::SERVICE_DOES_NOT_EXIST)
        return state;
    // A state that could not be read leaves the answer to the service's own
    // control socket.
    if (state == ServiceState::Stopped)
        return WinError::SERVICE_NOT_ACTIVE;
    quint32 after = 0;
    return ServiceControlChannel::Request(name, request, ChannelTimeoutMs, after);
}

} // namespace

quint32 ServiceControlLayer::Pause(const QString& name)
{
    return channelControl(name, QStringLiteral("PAUSE"));
}

quint32 ServiceControlLayer::Continue(const QString& name)
{
    return channelControl(name, QStringLiteral("CONTINUE"));
}
