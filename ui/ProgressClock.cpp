/*
 * Supplies milliseconds from a replaceable function or from a timer started on first use.
 */
#include "ProgressClock.h"

#include <QElapsedTimer>
#include <QMutex>

namespace {

QMutex gClockLock;
std::function<qint64()> gClock;

qint64 realNow()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Never 0: callers take 0 for "not started".
    return timer.elapsed() + 1;
}

} // namespace

qint64 ProgressClock::NowMs()
{
    // The lock is held while gClock runs, so a replacement must not call NowMs or Set itself.
    QMutexLocker lock(&gClockLock);
    return gClock ? gClock() : realNow();
}

void ProgressClock::Set(std::function<qint64()> pClock)
{
    QMutexLocker lock(&gClockLock);
    gClock = std::move(pClock);
}
