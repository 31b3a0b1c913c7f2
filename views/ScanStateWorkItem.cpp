#include "ScanStateWorkItem.h"

#include "CustomRootData.h"
#include "DBConnection.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "MainThread.h"
#include "RootList.h"
#include "RootsRecord.h"
#include "VirtualRootData.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>

#include <atomic>

namespace {

std::atomic<IScanStateHost*> gHost{nullptr};

} // namespace

TScanStateWorkItem::TScanStateWorkItem(TCustomRootData* pRoot, int pRefreshDelay)
    : fRoot(pRoot), fRefreshDelay(qMax(pRefreshDelay, 1))
{
    SetTag(pRoot ? pRoot->RootID() : 0);
    // What the pool thread needs of the root is taken here, on the root's thread.
    if (pRoot) {
        fRootAlive = pRoot->AliveToken();
        fRootID = pRoot->RootID();
        fRootsTable = pRoot->RootsTable(true);
        fQualifiedFoldersTable = pRoot->FoldersTable(true);
        // A gateway of its own for the pool thread: same connection string,
        // own connections and lock.
        if (IRootGateway* own = pRoot->DataGateway())
            fDBAccess = own->CreateGateway(own->DataBase()->ConnectionString());
    }
    // Done: the root comes into the window with its scan, unless the item was stopped.
    SetOnTerminate([this](TBasicWorkItem*) {
        IScanStateHost* host = gHost.load();
        if (QCoreApplication::closingDown() || !host || !host->MainFormExists())
            return;
        if (!Terminated() && !fRootAlive.expired()) {
            host->ReloadRoot(fRoot);
            if (auto* container = dynamic_cast<TVirtualRootData*>(fRoot->Container()))
                container->UpdateEnvironment();
        }
        host->ReloadStateViews();
    });
}

TScanStateWorkItem::~TScanStateWorkItem() = default;

void TScanStateWorkItem::SetHost(IScanStateHost* pHost)
{
    gHost = pHost;
}

std::shared_ptr<TScanStateWorkItem> TScanStateWorkItem::Start(TCustomRootData* pRoot, int pRefreshDelay)
{
    auto item = std::make_shared<TScanStateWorkItem>(pRoot, pRefreshDelay);
    GlobalThreadPool().AddWorkItem(item);
    return item;
}

bool TScanStateWorkItem::FoldersTableReadable(TDBConnection& pConnection) const
{
    // A probe on this thread's connection: it sees a table made after the
    // connection was opened.
    try {
        const TDBRecordSetPtr rows =
            pConnection.Query(QStringLiteral("SELECT COUNT(*) FROM ") + fQualifiedFoldersTable);
        if (rows)
            rows->Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TScanStateWorkItem::RefreshRoot()
{
    if (!fDBAccess)
        return false;
    const TDBConnectionPtr connection = fDBAccess->DataBase()->GetDBConnection();
    if (!connection)
        return true;
    const TDBRecordSetPtr rows =
        connection->Query(QStringLiteral("SELECT ") + TRootsRecord::ColumnList() + QStringLiteral(" FROM ") +
                              fRootsTable + QStringLiteral(" WHERE ROOT_ID=?"),
                          {fRootID});
    if (!rows || rows->Eof())
        return false; // the row is gone: nothing to follow
    const TRootsRecord record = TRootsRecord::FromRecordSet(*rows);
    rows->Close();
    const bool completed = record.AsDouble(rcLAST_DURATION) != 0 && FoldersTableReadable(*connection);
    ++fRefreshes;
    // The root belongs to the main thread: a root outside a root list takes
    // its row there; one in a list follows the list, which the root folder's
    // refresh reads again.
    bool inList = false;
    MainThread::Synchronize([this, &record, &inList] {
        if (fRootAlive.expired())
            return;
        inList = dynamic_cast<TRootList*>(fRoot->Owner()) != nullptr;
        if (!inList)
            fRoot->Refresh(&record, false);
    });
    TCustomRootData::RefreshRootFolder(fRoot, fRootAlive, fDBAccess.get());
    return !completed;
}

void TScanStateWorkItem::DoWork()
{
    if (!fRoot || fRootAlive.expired())
        return;
    int delay = fRefreshDelay;
    for (;;) {
        if (Terminated() || fRootAlive.expired())
            return;
        bool pending = false;
        try {
            pending = RefreshRoot();
            if (pending && !Terminated())
                // The drive-level sizes of the list of scans, read where the root lives.
                MainThread::Synchronize([this] {
                    IScanStateHost* host = gHost.load();
                    if (!fRootAlive.expired() && host && host->MainFormExists() && host->ShowDrivesPanel())
                        fRoot->QueryOriginalSizes(nullptr, true);
                });
        } catch (...) {
            return; // any failure ends the following
        }
        bool inProgress = false;
        MainThread::Synchronize([this, &inProgress] {
            IScanStateHost* host = gHost.load();
            if (fRootAlive.expired() || !host || !host->MainFormExists())
                return;
            TCustomRootData* current = host->CurrentRoot();
            inProgress = fRoot->InScanProgress();
            if (current && (current->Equals(fRoot) ||
                            (current->IsVirtualRoot() && fRoot->Container() == current && inProgress)))
                host->ReloadStateViews();
            host->InvalidateScansList();
            fRoot->InvalidateTreeNode();
        });
        if (inProgress)
            if (const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance())
                delay = qMin(delay, qMax(1, options->property("ScanInPogressRefreshDelay").toInt()));
        if (Terminated() || !pending)
            return;
        // One sleep of the delay; termination ends it at once.
        if (SleepUnlessTerminated(delay * 1000))
            return;
    }
}
