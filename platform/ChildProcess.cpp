#include "ChildProcess.h"

#include "FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

extern char** environ;

namespace ChildProcess {

namespace {

// ---- Children and their waiter threads ----

struct Child {
    explicit Child(pid_t p) : pid(p) {}
    const pid_t pid;
    std::mutex m;
    std::condition_variable cv;
    bool exited = false;
    bool killedByUs = false;
    int code = -1;
};
using ChildPtr = std::shared_ptr<Child>;

struct Entry {
    pid_t pid = -1;
    int pidfd = -1; // -1 when the kernel offers no pidfds
    ChildPtr child; // set when the process is a child started here
};

// Lives to the very end of the process: waiter threads may still report to it
// while static objects are destroyed.
struct Table {
    std::mutex m;
    std::unordered_map<pid_t, ChildPtr> liveChildren;
    std::unordered_map<qintptr, Entry> handles;
    qintptr next = 0x100;
};

Table& table()
{
    static Table* t = new Table;
    return *t;
}

int pidfdOpen(pid_t pid)
{
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return -1;
    // Descriptors 0 to 2 stay free for the standard streams.
    if (fd < 3) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return moved;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

qintptr addHandle(const Entry& e)
{
    Table& t = table();
    std::lock_guard lock(t.m);
    const qintptr h = t.next;
    t.next += 4;
    t.handles.emplace(h, e);
    return h;
}

// A copy of the entry with its own duplicate of the pidfd, so that a handle
// closed by another thread meanwhile cannot pull the descriptor away.
bool borrow(qintptr handle, Entry& e)
{
    Table& t = table();
    std::lock_guard lock(t.m);
    auto it = t.handles.find(handle);
    if (it == t.handles.end())
        return false;
    e = it->second;
    if (e.pidfd >= 0)
        e.pidfd = ::fcntl(e.pidfd, F_DUPFD_CLOEXEC, 3);
    return true;
}

void giveBack(Entry& e)
{
    if (e.pidfd >= 0)
        ::close(e.pidfd);
    e.pidfd = -1;
}

void startWaiter(const ChildPtr& child)
{
    std::thread([child] {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(child->pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        {
            std::lock_guard lock(table().m);
            table().liveChildren.erase(child->pid);
        }
        std::lock_guard lock(child->m);
        if (r == child->pid) {
            if (WIFEXITED(status))
                child->code = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                child->code = (child->killedByUs && WTERMSIG(status) == SIGKILL) ? 1 : 128 + WTERMSIG(status);
        }
        child->exited = true;
        child->cv.notify_all();
    }).detach();
}

// ---- Spawning ----

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Async-signal-safe helpers for the forked child.
void childDup(int from, int to)
{
    if (from == to)
        ::fcntl(to, F_SETFD, 0);
    else
        ::dup2(from, to);
}

[[noreturn]] void childFail(int reportFd)
{
    const int err = errno;
    ssize_t ignored = ::write(reportFd, &err, sizeof err);
    (void)ignored;
    ::_exit(127);
}

std::vector<QByteArray> environmentFor(const std::optional<TRunAs>& runAs)
{
    std::vector<QByteArray> env;
    auto replaced = [&](const char* entry) {
        if (!runAs)
            return false;
        return ::strncmp(entry, "HOME=", 5) == 0 || ::strncmp(entry, "USER=", 5) == 0 ||
               ::strncmp(entry, "LOGNAME=", 8) == 0;
    };
    for (char** e = environ; e && *e; ++e)
        if (!replaced(*e))
            env.emplace_back(*e);
    if (runAs) {
        env.push_back("HOME=" + FileNames::Encode(runAs->Home));
        env.push_back("USER=" + runAs->UserName.toLocal8Bit());
        env.push_back("LOGNAME=" + runAs->UserName.toLocal8Bit());
    }
    return env;
}

std::vector<char*> pointers(std::vector<QByteArray>& items)
{
    std::vector<char*> p;
    p.reserve(items.size() + 1);
    for (QByteArray& b : items)
        p.push_back(b.data());
    p.push_back(nullptr);
    return p;
}

QByteArray readSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    return f.readAll();
}

// The value of a "Key:\t..." line of /proc/<pid>/status.
QByteArray statusField(const QByteArray& status, const char* key)
{
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).simplified();
    return QByteArray();
}

} // namespace

int Spawn(const TSpawnSpec& spec, TSpawned& spawned)
{
    spawned = TSpawned();
    // Absolute, because the child changes its folder before it executes the program.
    const QByteArray program = FileNames::Encode(QFileInfo(spec.Program).absoluteFilePath());
    std::vector<QByteArray> args;
    args.push_back(FileNames::Encode(spec.Program));
    for (const QString& a : spec.Arguments)
        args.push_back(FileNames::Encode(a));
    std::vector<char*> argv = pointers(args);
    std::vector<QByteArray> env = environmentFor(spec.RunAs);
    std::vector<char*> envp = pointers(env);
    const QByteArray folder = FileNames::Encode(spec.WorkingDirectory);
    std::vector<gid_t> groups = spec.RunAs ? spec.RunAs->Groups : std::vector<gid_t>();

    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
    auto closeAll = [&] {
        for (int* p : {in, out, err, report}) {
            closeFd(p[0]);
            closeFd(p[1]);
        }
    };
    if ((spec.PipeInput && ::pipe2(in, O_CLOEXEC) != 0) ||
        (spec.PipeOutput && ::pipe2(out, O_CLOEXEC) != 0) ||
        (spec.PipeError && ::pipe2(err, O_CLOEXEC) != 0) || ::pipe2(report, O_CLOEXEC) != 0) {
        const int e = errno;
        closeAll();
        return e;
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        closeAll();
        return e;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to execve.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &dfl, nullptr);
        if (in[0] >= 0)
            childDup(in[0], 0);
        if (out[1] >= 0)
            childDup(out[1], 1);
        if (err[1] >= 0)
            childDup(err[1], 2);
#ifdef SYS_close_range
        // Descriptors the parent opened without close-on-exec stay behind.
        ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
#endif
        if (spec.RunAs) {
            if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(spec.RunAs->Gid) != 0 ||
                ::setuid(spec.RunAs->Uid) != 0)
                childFail(report[1]);
        }
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            childFail(report[1]);
        ::execve(program.constData(), argv.data(), envp.data());
        childFail(report[1]);
    }

    closeFd(in[0]);
    closeFd(out[1]);
    closeFd(err[1]);
    closeFd(report[1]);
    int childErr = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &childErr, sizeof childErr);
    } while (n < 0 && errno == EINTR);
    closeFd(report[0]);
    if (n == sizeof childErr) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        closeAll();
        return childErr ? childErr : ENOEXEC;
    }

    auto child = std::make_shared<Child>(pid);
    {
        std::lock_guard lock(table().m);
        table().liveChildren[pid] = child;
    }
    Entry e;
    e.pid = pid;
    e.pidfd = pidfdOpen(pid);
    e.child = child;
    spawned.Handle = addHandle(e);
    startWaiter(child);
    spawned.Pid = pid;
    spawned.Input = in[1];
    spawned.Output = out[0];
    spawned.Error = err[0];
    return 0;
}

void DrainPipes(int output, int error, QByteArray& outputBytes, QByteArray& errorBytes)
{
    ExchangePipes(-1, QByteArray(), output, error, outputBytes, errorBytes);
}

void ExchangePipes(int input, const QByteArray& inputBytes, int output, int error, QByteArray& outputBytes,
                   QByteArray& errorBytes)
{
    // A child that ends without reading all of its input must not end this
    // process: SIGPIPE is held back in this thread while writing, and one
    // that was raised is taken before the mask is restored.
    sigset_t pipeSignal, oldMask;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    const bool writing = input >= 0;
    if (writing) {
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &oldMask);
        ::fcntl(input, F_SETFL, ::fcntl(input, F_GETFL) | O_NONBLOCK);
    }
    qsizetype written = 0;
    bool raisedPipe = false;
    if (writing && inputBytes.isEmpty())
        closeFd(input);
    int fds[2] = {output, error};
    QByteArray* sinks[2] = {&outputBytes, &errorBytes};
    char buf[65536];
    while (input >= 0 || fds[0] >= 0 || fds[1] >= 0) {
        pollfd p[3];
        int count = 0;
        int which[3];
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0) {
                p[count] = {fds[i], POLLIN, 0};
                which[count++] = i;
            }
        if (input >= 0) {
            p[count] = {input, POLLOUT, 0};
            which[count++] = 2;
        }
        if (::poll(p, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < count; ++k) {
            if (!(p[k].revents & (POLLIN | POLLOUT | POLLHUP | POLLERR | POLLNVAL)))
                continue;
            const int i = which[k];
            if (i == 2) {
                const ssize_t w =
                    ::write(input, inputBytes.constData() + written, size_t(inputBytes.size() - written));
                if (w > 0)
                    written += w;
                else if (w < 0 && errno == EPIPE)
                    raisedPipe = true;
                if (written == inputBytes.size() || (w < 0 && errno != EINTR && errno != EAGAIN))
                    closeFd(input);
                continue;
            }
            const ssize_t r = ::read(fds[i], buf, sizeof buf);
            if (r > 0)
                sinks[i]->append(buf, r);
            else if (r == 0 || (errno != EINTR && errno != EAGAIN))
                closeFd(fds[i]);
        }
    }
    closeFd(input);
    closeFd(fds[0]);
    closeFd(fds[1]);
    if (writing) {
        if (raisedPipe) {
            const timespec none{0, 0};
            ::sigtimedwait(&pipeSignal, nullptr, &none);
        }
        ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    }
}

bool LookUpRunAs(uid_t uid, TRunAs& runAs)
{
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found)
        return false;
    runAs.Uid = uid;
    runAs.Gid = pw.pw_gid;
    runAs.UserName = QString::fromLocal8Bit(pw.pw_name);
    runAs.Home = FileNames::Decode(pw.pw_dir);
    int count = 64;
    runAs.Groups.assign(count, 0);
    while (::getgrouplist(pw.pw_name, pw.pw_gid, runAs.Groups.data(), &count) < 0) {
        runAs.Groups.assign(count + 16, 0);
        count = static_cast<int>(runAs.Groups.size());
    }
    runAs.Groups.resize(count);
    return true;
}

qintptr OpenHandle(pid_t pid)
{
    if (pid <= 0) {
        errno = ESRCH;
        return 0;
    }
    Entry e;
    e.pid = pid;
    {
        std::lock_guard lock(table().m);
        auto it = table().liveChildren.find(pid);
        if (it != table().liveChildren.end())
            e.child = it->second;
    }
    e.pidfd = pidfdOpen(pid);
    if (e.pidfd < 0) {
        if (errno != ENOSYS)
            return 0;
        if (!processExists(pid)) {
            errno = ESRCH;
            return 0;
        }
    }
    return addHandle(e);
}

bool CloseHandle(qintptr handle)
{
    Entry e;
    {
        std::lock_guard lock(table().m);
        auto it = table().handles.find(handle);
        if (it == table().handles.end())
            return false;
        e = it->second;
        table().handles.erase(it);
    }
    giveBack(e);
    return true;
}

pid_t HandlePid(qintptr handle)
{
    std::lock_guard lock(table().m);
    auto it = table().handles.find(handle);
    return it == table().handles.end() ? -1 : it->second.pid;
}

int WaitHandle(qintptr handle, int timeoutMs)
{
    Entry e;
    if (!borrow(handle, e))
        return -1;
    int result = 0;
    if (e.child) {
        std::unique_lock lock(e.child->m);
        if (timeoutMs < 0)
            e.child->cv.wait(lock, [&] { return e.child->exited; });
        else
            e.child->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return e.child->exited; });
        result = e.child->exited ? 1 : 0;
    } else if (e.pidfd >= 0) {
        pollfd p{e.pidfd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, timeoutMs);
        } while (r < 0 && errno == EINTR);
        result = r > 0 ? 1 : 0;
    } else {
        // Without pidfds: look every few milliseconds.
        int waited = 0;
        while (processExists(e.pid) && (timeoutMs < 0 || waited < timeoutMs)) {
            ::usleep(5000);
            waited += 5;
        }
        result = processExists(e.pid) ? 0 : 1;
    }
    giveBack(e);
    return result;
}

std::optional<int> HandleExitCode(qintptr handle)
{
    Entry e;
    if (!borrow(handle, e))
        return std::nullopt;
    giveBack(e);
    if (!e.child)
        return std::nullopt;
    std::lock_guard lock(e.child->m);
    if (!e.child->exited)
        return std::nullopt;
    return e.child->code;
}

int KillHandle(qintptr handle)
{
    Entry e;
    if (!borrow(handle, e))
        return EBADF;
    if (e.child) {
        std::lock_guard lock(e.child->m);
        if (e.child->exited) {
            giveBack(e);
            return 0;
        }
        e.child->killedByUs = true;
    }
    int r = -1;
#ifdef SYS_pidfd_send_signal
    if (e.pidfd >= 0)
        r = static_cast<int>(::syscall(SYS_pidfd_send_signal, e.pidfd, SIGKILL, nullptr, 0));
    else
#endif
        r = ::kill(e.pid, SIGKILL);
    const int err = r == 0 ? 0 : errno;
    giveBack(e);
    if (err == ESRCH)
        return 0;
    if (err != 0 && e.child) {
        std::lock_guard lock(e.child->m);
        e.child->killedByUs = false;
    }
    return err;
}

bool ReadProcessInfo(pid_t pid, TProcessInfo& info)
{
    const QString dir = QStringLiteral("/proc/%1").arg(pid);
    if (!QFileInfo(dir).isDir())
        return false;
    info = TProcessInfo();
    info.Pid = pid;
    QString exe = QFile::symLinkTarget(dir + QStringLiteral("/exe"));
    if (exe.endsWith(QStringLiteral(" (deleted)")))
        exe.chop(10);
    info.ExePath = exe;
    if (!exe.isEmpty()) {
        info.Name = QFileInfo(exe).fileName();
        return true;
    }
    // Another account's program: the kernel's name is cut at 15 characters;
    // the program's first argument gives the whole name when it agrees.
    info.Name = QString::fromLocal8Bit(readSmallFile(dir + QStringLiteral("/comm")).trimmed());
    const QByteArray cmdline = readSmallFile(dir + QStringLiteral("/cmdline"));
    const QString first = QFileInfo(FileNames::Decode(cmdline.left(cmdline.indexOf('\0')))).fileName();
    if (!info.Name.isEmpty() && first.startsWith(info.Name))
        info.Name = first;
    return true;
}

bool ListProcesses(QList<TProcessInfo>& list)
{
    list.clear();
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return false;
    const QStringList names = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        TProcessInfo info;
        if (ok && pid > 0 && ReadProcessInfo(pid, info))
            list.append(info);
    }
    std::sort(list.begin(), list.end(),
              [](const TProcessInfo& a, const TProcessInfo& b) { return a.Pid < b.Pid; });
    return !list.isEmpty();
}

bool ReadEffectiveUid(pid_t pid, uid_t& uid)
{
    const QByteArray status = readSmallFile(QStringLiteral("/proc/%1/status").arg(pid));
    const QList<QByteArray> ids = statusField(status, "Uid").split(' ');
    bool ok = false;
    if (ids.size() >= 2)
        uid = ids[1].toUInt(&ok);
    if (!ok)
        errno = ESRCH;
    return ok;
}

bool ReadGroups(pid_t pid, std::vector<gid_t>& groups)
{
    groups.clear();
    const QByteArray status = readSmallFile(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.isEmpty())
        return false;
    const QList<QByteArray> gids = statusField(status, "Gid").split(' ');
    if (gids.size() >= 2)
        groups.push_back(gids[1].toUInt());
    for (const QByteArray& g : statusField(status, "Groups").split(' '))
        if (!g.isEmpty())
            groups.push_back(g.toUInt());
    return true;
}

qint64 ReadResidentBytes(pid_t pid)
{
    const QByteArray status = readSmallFile(QStringLiteral("/proc/%1/status").arg(pid));
    const QByteArray rss = statusField(status, "VmRSS"); // "1234 kB"
    bool ok = false;
    const qint64 kb = rss.split(' ').value(0).toLongLong(&ok);
    return ok ? kb * 1024 : -1;
}

} // namespace ChildProcess
