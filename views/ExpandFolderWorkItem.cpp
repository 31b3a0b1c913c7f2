#include "ExpandFolderWorkItem.h"

#include "CustomRootData.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "FileCollectionHM.h"
#include "FolderDataHM.h"
#include "FolderLevelLoader.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "MainThread.h"
#include "TreeNodeHost.h"

#include <QElapsedTimer>

#include <atomic>
#include <mutex>

namespace {

std::mutex gHandlerLock;
std::function<void()> gAfterChildAdded;

// The read transaction a load of this thread left open, when it began and
// in which generation of the maps' data.
struct TKeptReadTransaction {
    TDBConnectionPtr Connection;
    QElapsedTimer Age;
    quint64 Generation = 0;
};
thread_local TKeptReadTransaction tKept;
std::atomic<quint64> gReadGeneration{0};
// A kept transaction reads what was committed before it began: later loads
// join it only this long, so that what they show is never older.
constexpr qint64 KeptReadTransactionMs = 1000;

void CommitQuietly(const TDBConnectionPtr& pConnection)
{
    try {
        if (pConnection && pConnection->InTransaction())
            pConnection->CommitTrans();
    } catch (const std::exception&) {
        // Nothing was written; a broken connection is opened anew by the next read.
    }
}

// Serialises folder expansions with the treemap's use of the folder model
// when the options ask for it.
std::recursive_mutex& ExpansionLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

TExpandFolderWorkItem::TExpandFolderWorkItem(TFolderDataHM* pFolder, TGUIDataBase* pDBAccess)
    : fFolder(pFolder), fDBAccess(pDBAccess ? pDBAccess->Clone() : nullptr),
      fTree(pFolder && pFolder->GetRoot() ? TreeNodeHost().RootTree(pFolder->GetRoot()) : nullptr)
{
    if (pFolder) {
        SetTag(pFolder->GetNodeID());
        SetGroupTag(pFolder->GetRoot() ? pFolder->GetRoot()->RootID() : 0);
    }
    // Done: the loaded children come in size order.
    SetOnTerminate([this](TBasicWorkItem*) {
        if (Terminated() || !fTree || !fFolder)
            return;
        if (fFolder->HasSubfolders() && fFolder->IsExpanded())
            fTree->SortTree();
    });
}

TExpandFolderWorkItem::~TExpandFolderWorkItem() = default;

void TExpandFolderWorkItem::EndKeptReadTransaction()
{
    const TDBConnectionPtr connection = std::move(tKept.Connection);
    tKept.Connection.reset();
    CommitQuietly(connection);
}

void TExpandFolderWorkItem::RenewReadTransactions()
{
    ++gReadGeneration;
}

void TExpandFolderWorkItem::SetAfterChildAdded(std::function<void()> pHandler)
{
    std::lock_guard lock(gHandlerLock);
    gAfterChildAdded = std::move(pHandler);
}

void TExpandFolderWorkItem::Hand(std::vector<std::unique_ptr<TBaseDataHM>>& pChildren, const TSizeData* pHidden)
{
    if (pChildren.empty() && !pHidden)
        return;
    // One trip to the main thread for the whole level: a trip per child
    // kept the workers waiting on the main thread's redraws.
    MainThread::Synchronize([this, &pChildren, pHidden] {
        if (pHidden && !Terminated())
            fFolder->SetHiddenChildren(*pHidden);
        std::function<void()> handler;
        {
            std::lock_guard lock(gHandlerLock);
            handler = gAfterChildAdded;
        }
        for (std::unique_ptr<TBaseDataHM>& child : pChildren) {
            if (Terminated())
                break;
            // The files node read here keeps this worker's connection.
            if (child->GetHierarchicalObjectType() == htFileCollection)
                child = TFolderLevelLoader::FilesNodeOn(static_cast<const TFileCollectionHM&>(*child),
                                                        fDBAccess->GetDBConnection());
            if (fTree && fFolder->AdoptLoadedChild(std::move(child), *fTree))
                ++fAdded;
            if (handler && !TKOVCommonGlobalOptions::AutomatedStart())
                handler();
        }
    });
    pChildren.clear();
}

void TExpandFolderWorkItem::DoWork()
{
    if (Terminated() || !fFolder || !fDBAccess || !fTree)
        return;
    if (!fFolder->IsFolder() || fFolder->IsExpanded() || !fFolder->HasSubfolders())
        return;
    fFolder->AddFolderState(fsExpanding);
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    std::unique_lock<std::recursive_mutex> serialised(ExpansionLock(), std::defer_lock);
    if (options && options->property("TreeMapUseCriticalSection").toBool())
        serialised.lock();
    // Left without expanding state in every case; expanded only as said below.
    struct TEnd {
        TFolderDataHM* Folder;
        bool Expanded = false;
        ~TEnd()
        {
            Folder->SubFolderState(fsExpanding);
            if (Expanded)
                Folder->AddFolderState(fsExpanded);
        }
    } end{fFolder};
    if (fFolder->IsVirtualRootFolder()) {
        end.Expanded = true;
        return;
    }

    // Once again on a new gateway for the program's connection string.
    TFolderLevelLoader loader(*fFolder, fDBAccess.get(), [this]() -> INodeReads* {
        try {
            fDBAccess = std::make_unique<TGUIDataBase>(fDBAccess->GetConnectionString());
            return fDBAccess.get();
        } catch (const EOleException&) {
            return nullptr;
        }
    });
    // The level's reads share one transaction: on a database that syncs
    // every commit to disk, a transaction per statement costs more than the
    // statements. A transaction this thread kept open is joined.
    struct TReadTransaction {
        TDBConnectionPtr Connection;
        bool Keep;
        TReadTransaction(TDBConnectionPtr pConnection, bool pKeep) : Connection(std::move(pConnection)), Keep(pKeep)
        {
            if (tKept.Connection && (tKept.Age.elapsed() > KeptReadTransactionMs ||
                                     tKept.Generation != gReadGeneration.load()))
                EndKeptReadTransaction();
            try {
                if (Connection && Connection == tKept.Connection && Connection->InTransaction())
                    return;
                if (Connection && !Connection->InTransaction()) {
                    if (Keep)
                        EndKeptReadTransaction();
                    Connection->BeginTrans();
                    if (Keep) {
                        tKept.Connection = Connection;
                        tKept.Age.start();
                        tKept.Generation = gReadGeneration.load();
                    }
                } else {
                    Connection.reset();
                }
            } catch (const std::exception&) {
                Connection.reset();
            }
        }
        ~TReadTransaction()
        {
            if (!Connection || (Keep && Connection == tKept.Connection))
                return;
            if (Connection == tKept.Connection)
                tKept.Connection.reset();
            CommitQuietly(Connection);
        }
    } transaction(fDBAccess->GetDBConnection(), fKeepsReadTransaction);
    try {
        loader.Open();
    } catch (...) {
        return;
    }
    if (Terminated())
        return;
    std::vector<std::unique_ptr<TBaseDataHM>> children;
    if (std::unique_ptr<TFileCollectionHM> files = loader.TakeFiles())
        children.push_back(std::move(files));
    try {
        bool shown = false;
        while (!Terminated()) {
            std::unique_ptr<TFolderDataHM> folder = loader.NextFolder(shown);
            if (!folder || Terminated())
                break;
            if (shown)
                children.push_back(std::move(folder));
        }
        Hand(children, Terminated() ? nullptr : &loader.Hidden());
        // A stop leaves the folder unexpanded with what was added: the next
        // request reads the level again and adds only what is missing (the
        // folder drops children it holds already).
        end.Expanded = !Terminated();
    } catch (...) {
        // A failure during the walk keeps what was read; asking again
        // would fail again.
        Hand(children);
        end.Expanded = true;
    }
}
