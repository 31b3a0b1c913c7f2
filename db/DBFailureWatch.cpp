/*
 * Keeps the calling thread's live watches in a linked list, innermost first: construction pushes,
 * destruction unlinks, and Note walks outwards.
 */
#include "DBFailureWatch.h"

namespace {
// Thread-local, so no lock is needed, but a watch must end on the thread that began it.
thread_local TDBFailureWatch* tInnermost = nullptr;
} // namespace

TDBFailureWatch::TDBFailureWatch() : fOuter(tInnermost)
{
    tInnermost = this;
}

TDBFailureWatch::~TDBFailureWatch()
{
    // Unlinked wherever it stands: an owner may end its watch before a
    // watch begun after it.
    for (TDBFailureWatch** link = &tInnermost; *link; link = &(*link)->fOuter)
        if (*link == this) {
            *link = fOuter;
            break;
        }
}

void TDBFailureWatch::Note(const QString& pMessage, qint64 pCode)
{
    for (TDBFailureWatch* watch = tInnermost; watch; watch = watch->fOuter) {
        // An outer watch may have failed earlier, so skip it and go on.
        if (watch->fFailed)
            continue;
        watch->fFailed = true;
        watch->fMessage = pMessage;
        watch->fCode = pCode;
    }
}

bool TDBFailureWatch::ThreadFailed()
{
    for (const TDBFailureWatch* watch = tInnermost; watch; watch = watch->fOuter)
        if (watch->fFailed)
            return true;
    return false;
}
