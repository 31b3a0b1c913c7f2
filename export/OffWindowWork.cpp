#include "OffWindowWork.h"

#include <QThread>

void TOffWindowWork::Run(const std::function<void()>& pWork)
{
    if (Runner)
        Runner(pWork);
    else
        pWork();
}

void TOffWindowWork::Read(const TDBConnectionPtr& pConnection,
                          const std::function<void(const TDBConnectionPtr& pConnection)>& pReads)
{
    Run([&] {
        const TDBConnectionPtr connection =
            pConnection->OwnerThread() == QThread::currentThread()
                ? pConnection
                : TDBConnectionPool::ForThread(pConnection->ConnectionString(), pConnection->ConnectionTimeout(),
                                               pConnection->CommandTimeout());
        pReads(connection);
    });
}
