#include "RootScan.h"

#include "CustomRootData.h"
#include "DBExceptions.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "RootsRecord.h"
#include "ScanJob.h"
#include "ServiceScanDataBase.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>

TRootScan::TResult TRootScan::Run(TCustomRootData& pRoot, const TWaitHook& pWhileWaiting)
{
    TServiceScanDataBase* db = TServiceScanDataBase::Of(pRoot);
    if (!db)
        throw EArgumentNilException(QStringLiteral("the root's scan database"));
    TScanJob::RegisterScanJobFactory();

    TResult result;
    result.InitialScan = pRoot.IsInitialScanDue();
    pRoot.ReadVolumeData();
    pRoot.SetRootFolder(nullptr);
    TFolderDataHM::CreateRootFolder(&pRoot, nullptr);
    // HM_SCAN_TIMES (set) writes the time of the scan's start, walk and
    // end to standard error, to see which of them a scan's time goes to.
    static const bool times = qEnvironmentVariableIsSet("HM_SCAN_TIMES");
    QElapsedTimer timer;
    timer.start();
    db->BeforeScan(&pRoot, false);
    const qint64 started = timer.nsecsElapsed();

    auto done = std::make_shared<std::atomic<bool>>(false);
    pRoot.Scan(nullptr, [done](TWorkerThreadPool*) { *done = true; });
    // The pool reports the end on the main thread; elsewhere its work count
    // tells the same.
    TWorkerThreadPool* pool = pRoot.ScanPool();
    for (;;) {
        if (*done || (pool && !pool->WorkActive()))
            break;
        // Events are handled, but the wait sleeps between looks: a busy
        // loop here would take a processor from the scan and its writer.
        if (QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(5);
        if (pWhileWaiting)
            pWhileWaiting();
    }

    // Rows still on their way belong to this scan: a failure among them
    // fails the scan, so nothing it did not write is taken for deleted.
    try {
        db->WriteBehind().Flush();
    } catch (const std::exception& e) {
        const auto* ole = dynamic_cast<const EOleException*>(&e);
        if (!pRoot.ErrorWritten())
            pRoot.ReportError(ExceptionMessage(e), ole ? static_cast<int>(ole->ErrorCode()) : -1, false);
    }
    const qint64 walked = timer.nsecsElapsed();
    const TServiceScanDataBase::TStoredRowsWaits waits = db->StoredRowsWaits();
    TFolderDataHM* rootFolder = pRoot.RootFolder();
    db->AfterScan(rootFolder->GetElementID(), rootFolder->GetFileCount(), !result.InitialScan);
    if (times)
        fprintf(stderr,
                "scan start_seconds=%.3f walk_seconds=%.3f end_seconds=%.3f stored_rows_seconds=%.3f "
                "blocks_read_ahead=%d blocks_read_by_walk=%d\n",
                started / 1e9, (walked - started) / 1e9, (timer.nsecsElapsed() - walked) / 1e9,
                waits.WalkSeconds, waits.BlocksReadAhead, waits.BlocksReadByWalk);
    result.Failed = pRoot.Aborted() || pRoot.ErrorWritten();
    result.ErrorMessage = pRoot.Aborted() ? pRoot.AbortMessage() : pRoot.ErrorText();
    return result;
}

std::unique_ptr<TCustomRootData> TRootScan::LoadRoot(const TDBConnectionPtr& pConnection, int pRootID,
                                                     const QString& pRootsPrefix)
{
    const TDBRecordSetPtr rows =
        pConnection->Query(TCustomRootData::GetRootsQuery(pRootsPrefix) + " WHERE ROOT_ID=?", {pRootID});
    if (!rows || rows->Eof())
        return nullptr;
    return std::unique_ptr<TCustomRootData>(
        TCustomRootData::CreateNewRoot(nullptr, TRootsRecord::FromRecordSet(*rows)));
}
