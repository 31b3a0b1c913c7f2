/*
 * Turns a thread priority into a priority class, the class into a nice value, and sets that on the
 * threads listed under /proc/self/task, together with a matching disk I/O priority. Both mappings
 * run before the first thread is touched, so an unknown priority raises with nothing changed. A
 * refusal on one thread does not stop the loop; it shows in the result and the log.
 */
#include "ServicePriority.h"

#include "CommonMessageManager.h"
#include "Exceptions.h"

#include <QDir>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioClassIdle = 3;

} // namespace

quint32 TServicePriority::ThreadPriorityToPriorityClass(TThreadPriority pPriority)
{
    switch (pPriority) {
    case tpIdle:
        return IDLE_PRIORITY_CLASS;
    case tpLowest:
    // Seven priorities map to six classes: this one and tpLowest share a class, so both end at
    // nice 10.
    case tpLower:
        return BELOW_NORMAL_PRIORITY_CLASS;
    case tpNormal:
        return NORMAL_PRIORITY_CLASS;
    case tpHigher:
        return ABOVE_NORMAL_PRIORITY_CLASS;
    case tpHighest:
        return HIGH_PRIORITY_CLASS;
    case tpTimeCritical:
        return REALTIME_PRIORITY_CLASS;
    }
    throw EUnknownEnumException(QStringLiteral("TThreadPriority"), int(pPriority));
}

int TServicePriority::PriorityClassNiceValue(quint32 pPriorityClass)
{
    switch (pPriorityClass) {
    case IDLE_PRIORITY_CLASS:
        return 19;
    case BELOW_NORMAL_PRIORITY_CLASS:
        return 10;
    case ABOVE_NORMAL_PRIORITY_CLASS:
        return -5;
    case HIGH_PRIORITY_CLASS:
        return -10;
    case REALTIME_PRIORITY_CLASS:
        return -20;
    default:
        // NORMAL_PRIORITY_CLASS lands here too, as does an unknown class.
        return 0;
    }
}

bool TServicePriority::Apply(TThreadPriority pPriority)
{
    const quint32 priorityClass = ThreadPriorityToPriorityClass(pPriority);
    const int nice = PriorityClassNiceValue(priorityClass);
    // The class sits above bit 13 and the level below it: idle gives 3 << 13 = 24576, best effort
    // at level 4 of 0..7 gives 16388.
    const long ioPriority = priorityClass == IDLE_PRIORITY_CLASS
                                ? (long(kIoprioClassIdle) << kIoprioClassShift)
                                : (long(kIoprioClassBestEffort) << kIoprioClassShift) | 4;
    // On Linux the nice value belongs to each thread, so every thread gets it.
    // A thread made during a pass by one not yet reached may have missed it:
    // the list is read again until it shows no thread not seen before.
    QSet<int> done;
    bool ok = true;
    int error = 0;
    // Without new threads the second pass ends the loop; the limit of four stops it when threads
    // keep appearing.
    for (int pass = 0; pass < 4; ++pass) {
        bool more = false;
        const QStringList threads =
            QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : threads) {
            bool isNumber = false;
            const int tid = name.toInt(&isNumber);
            if (!isNumber || done.contains(tid))
                continue;
            done.insert(tid);
            more = true;
            // A thread that ended meanwhile (ESRCH) needs nothing.
            if (::setpriority(PRIO_PROCESS, id_t(tid), nice) != 0 && errno != ESRCH) {
                ok = false;
                // Saved at once because the ioprio_set call below can overwrite errno; the last
                // failure is the one logged.
                error = errno;
            }
            ::syscall(SYS_ioprio_set, kIoprioWhoProcess, tid, ioPriority);
        }
        if (!more)
            break;
    }
    if (!ok)
        TCommonMessageManager::WriteWarning(QStringLiteral("The service priority %1 could not be applied: %2")
                                                .arg(int(pPriority))
                                                .arg(QString::fromLocal8Bit(std::strerror(error))));
    return ok;
}
