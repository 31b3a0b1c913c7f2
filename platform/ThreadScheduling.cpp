/*
 * Wraps the Linux calls for thread ids, nice values, I/O class and thread names in static methods
 * that share no state.
 */
#include "ThreadScheduling.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace {
// The I/O priority interface has no C library wrapper.
constexpr int kIoprioWhoProcess = 1; // with id 0: the calling thread
// The class sits above the 13 bits of the priority data: idle is 3 << 13 = 24576.
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassIdle = 3;
} // namespace

int TThreadScheduling::CurrentThreadId()
{
    return static_cast<int>(::syscall(SYS_gettid));
}

int TThreadScheduling::NiceValue(TThreadPriority priority)
{
    switch (priority) {
    case tpIdle:
        return 19;
    case tpLowest:
        return 10;
    case tpLower:
        return 5;
    case tpNormal:
        return 0;
    case tpHigher:
        return -5;
    case tpHighest:
        return -10;
    case tpTimeCritical:
        return -20;
    }
    return 0;
}

bool TThreadScheduling::SetPriority(int threadId, TThreadPriority priority)
{
    // setpriority takes id 0 as the caller itself, so an unset id would change the wrong thread.
    if (threadId <= 0)
        return false;
    // On Linux a thread id names the single thread for PRIO_PROCESS.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), NiceValue(priority)) == 0;
}

bool TThreadScheduling::SetCurrentThreadBackgroundMode(bool on)
{
    // 0 sets no I/O class, and the kernel then derives the I/O priority from the nice value.
    const long value = on ? (kIoprioClassIdle << kIoprioClassShift) : 0;
    return ::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, value) == 0;
}

void TThreadScheduling::SetCurrentThreadName(const QString& name)
{
    // pthread_setname_np refuses a longer name instead of shortening it, so the cut is made here,
    // in bytes.
    QByteArray bytes = name.toUtf8().left(15);
    ::pthread_setname_np(::pthread_self(), bytes.constData());
}

int TThreadScheduling::ProcessorCount()
{
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown; callers get at least 1.
    return n == 0 ? 1 : static_cast<int>(n);
}
