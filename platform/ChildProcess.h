#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <optional>
#include <vector>

// Starting programs and keeping track of processes, below the process class of
// the core library. Programs are started from an argument vector (fork and
// execve), never through a shell. Every child started here is reaped by a
// waiter thread of its own as soon as it ends, so no zombie is left behind and
// its exit code stays known to every handle that refers to it.
//
// A process handle is a small number of this table (never 0 or -1) that
// refers to one process for as long as the handle is open, also after the
// process ended: a pid that the system hands out again never makes an old
// handle refer to a new process (a pidfd sits underneath).
namespace ChildProcess {

// Another account to run the child under (set in the child before the
// program starts); HOME, USER and LOGNAME are set to match.
struct TRunAs {
    uid_t Uid = 0;
    gid_t Gid = 0;
    std::vector<gid_t> Groups;
    QString UserName;
    QString Home;
};

struct TSpawnSpec {
    QString Program;          // path of an existing program file; no search is made
    QStringList Arguments;    // argv[1..], handed over unchanged
    QString WorkingDirectory; // empty: the caller's
    bool PipeInput = false;   // the child reads a pipe; otherwise it inherits standard input
    bool PipeOutput = false;
    bool PipeError = false;
    std::optional<TRunAs> RunAs;
};

struct TSpawned {
    pid_t Pid = -1;
    qintptr Handle = 0; // an open handle on the child; the caller closes it
    int Input = -1;     // parent's ends of the pipes asked for, else -1
    int Output = -1;
    int Error = -1;
};

// Starts the program. Returns 0, or the errno of what failed (creating pipes,
// forking, changing account or folder in the child, or executing the program).
int Spawn(const TSpawnSpec& spec, TSpawned& spawned);

// Reads both descriptors (either may be -1) until each reaches its end,
// serving whichever has data so that neither pipe fills up, then closes them.
void DrainPipes(int output, int error, QByteArray& outputBytes, QByteArray& errorBytes);
// As DrainPipes, and meanwhile writes inputBytes to input (when not -1), then
// closes it. A child that stops reading early ends the writing, nothing more.
void ExchangePipes(int input, const QByteArray& inputBytes, int output, int error, QByteArray& outputBytes,
                   QByteArray& errorBytes);

// The account to run under for a user id: primary group and supplementary
// groups from the user database; false when the user is unknown.
bool LookUpRunAs(uid_t uid, TRunAs& runAs);

// ---- Handles ----

// Opens a handle on a running process; 0 when there is no such process (errno set).
qintptr OpenHandle(pid_t pid);
// False for a handle that is not open.
bool CloseHandle(qintptr handle);
// The process the handle refers to; -1 for a handle that is not open.
pid_t HandlePid(qintptr handle);
// Waits up to timeoutMs (negative: without limit) for the process to end.
// 1: it ended, 0: time-out, -1: no such handle.
int WaitHandle(qintptr handle, int timeoutMs);
// The exit code of a child of this process that ended (a child killed by
// signal n counts as 128 + n, one ended by KillHandle as 1); std::nullopt
// while it runs, for a handle that is not open, and for processes that are
// not our children (their codes cannot be read).
std::optional<int> HandleExitCode(qintptr handle);
// Ends the process at once (SIGKILL). Returns 0 (also when it had ended
// already), or the errno of the failed signal.
int KillHandle(qintptr handle);

// ---- Running processes, from /proc ----

struct TProcessInfo {
    pid_t Pid = 0;
    QString Name;    // file name of the program (no folder)
    QString ExePath; // full path of the program when it can be read, else empty
};

// The running processes; false when /proc cannot be read.
bool ListProcesses(QList<TProcessInfo>& list);
// The facts of one process; false when it does not exist.
bool ReadProcessInfo(pid_t pid, TProcessInfo& info);
// Effective user id of the process; false when it cannot be read (errno set).
bool ReadEffectiveUid(pid_t pid, uid_t& uid);
// Supplementary and primary group ids of the process.
bool ReadGroups(pid_t pid, std::vector<gid_t>& groups);
// Resident memory in bytes; -1 when it cannot be read.
qint64 ReadResidentBytes(pid_t pid);

} // namespace ChildProcess
