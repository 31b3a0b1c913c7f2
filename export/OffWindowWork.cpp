/*
 * Hands work to Runner when one is set and otherwise runs it directly on the calling thread. Run
 * and Read both end in RunStoppable, so that choice is made in one place.
 */
#include "OffWindowWork.h"

#include <QThread>

namespace {

// The run of a work nobody can stop: on the calling thread, or on a worker
// without progress window.
class TUnstoppable : public TOffWindowWork::TProgress {
public:
    bool Stopped() const override { return false; }
    void SetMax(qint64) override {}
    void StepBy(qint64) override {}
};

} // namespace

void TOffWindowWork::Run(const std::function<void()>& pWork)
{
    RunStoppable(QString(), QString(), [&](TProgress&) { pWork(); });
}

bool TOffWindowWork::RunStoppable(const QString& pCaption, const QString& pText, const TWork& pWork)
{
    if (Runner)
        return Runner(pCaption, pText, pWork);
    TUnstoppable progress;
    pWork(progress);
    return true;
}

void TOffWindowWork::Read(const TDBConnectionPtr& pConnection,
                          const std::function<void(const TDBConnectionPtr& pConnection)>& pReads)
{
    Run([&] {
        // The thread is compared inside the work, because Runner may execute it on another thread
        // than the caller's; there the reads get a connection from the pool instead of the
        // caller's own.
        const TDBConnectionPtr connection =
            pConnection->OwnerThread() == QThread::currentThread()
                ? pConnection
                : TDBConnectionPool::ForThread(pConnection->ConnectionString(), pConnection->ConnectionTimeout(),
                                               pConnection->CommandTimeout());
        pReads(connection);
    });
}
