/*
 * Loads one folder's children from the database and adds them to the tree one at a time. DoWork
 * checks that the folder can be expanded, queries its files and subfolders with one retry, and
 * passes the children that meet the display options to Hand. Hand switches to the main thread to
 * attach a child and then calls a handler shared by all work items. Termination is checked between
 * the steps, so a cancelled run stops early and keeps the children it has attached.
 */
#include "ExpandFolderWorkItem.h"

#include "CustomRootData.h"
#include "DBExceptions.h"
#include "FileCollectionHM.h"
#include "FolderCollectionHM.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "MainThread.h"
#include "NodeQueryTexts.h"
#include "TreeNodeHost.h"

#include <mutex>

namespace {

// Guards gAfterChildAdded, which one thread may replace while another is about to copy it.
std::mutex gHandlerLock;
std::function<void()> gAfterChildAdded;

// Serialises folder expansions with the treemap's use of the folder model
// when the options ask for it.
std::recursive_mutex& ExpansionLock()
{
    // Recursive, so a thread that already holds the lock can take it again without blocking
    // itself.
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

// The item works on its own clone of the gateway. A null folder or gateway, or a folder without a
// root, is accepted here and makes DoWork return at once.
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
        // A terminated run skips the sort, even if some children were added.
        if (Terminated() || !fTree || !fFolder)
            return;
        if (fFolder->HasSubfolders() && fFolder->IsExpanded())
            fTree->SortTree();
    });
}

TExpandFolderWorkItem::~TExpandFolderWorkItem() = default;

void TExpandFolderWorkItem::SetAfterChildAdded(std::function<void()> pHandler)
{
    std::lock_guard lock(gHandlerLock);
    gAfterChildAdded = std::move(pHandler);
}

// Takes the child over and returns after it has been attached. The lambda refers to the local
// pChild, so this relies on Synchronize not returning before the lambda has run.
void TExpandFolderWorkItem::Hand(std::unique_ptr<TBaseDataHM> pChild)
{
    MainThread::Synchronize([this, &pChild] {
        if (fTree)
            fFolder->AdoptLoadedChild(std::move(pChild), *fTree);
        ++fAdded;
        // The handler is copied under the lock and called after its release, so it may itself call
        // SetAfterChildAdded without a deadlock.
        std::function<void()> handler;
        {
            std::lock_guard lock(gHandlerLock);
            handler = gAfterChildAdded;
        }
        if (handler && !TKOVCommonGlobalOptions::AutomatedStart())
            handler();
    });
}

void TExpandFolderWorkItem::DoWork()
{
    if (Terminated() || !fFolder || !fDBAccess || !fTree)
        return;
    if (!fFolder->IsFolder() || fFolder->IsExpanded() || !fFolder->HasSubfolders())
        return;
    fFolder->AddFolderState(fsExpanding);
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    // Declared before the end object below and therefore destroyed after it: the folder's final
    // state is set while the lock is still held.
    std::unique_lock<std::recursive_mutex> serialised(ExpansionLock(), std::defer_lock);
    if (options && options->property("TreeMapUseCriticalSection").toBool())
        serialised.lock();
    // Left without expanding state in every case; expanded only as said below.
    struct TEnd {
        TFolderDataHM* Folder;
        bool Expanded = false;
        ~TEnd()
        {
            // Runs on each way out of DoWork, so no return below has to reset the state itself.
            Folder->SubFolderState(fsExpanding);
            if (Expanded)
                Folder->AddFolderState(fsExpanded);
        }
    } end{fFolder};
    if (fFolder->IsVirtualRootFolder()) {
        end.Expanded = true;
        return;
    }

    const bool showEmpty = !options || options->ShowEmptyFolders();
    const QString onlyOwner = options ? options->property("OnlyFoldersOfThisOwner").toString() : QString();
    const double minSize = fFolder->GetMinSizeBorder();
    const TDateTime time = fFolder->GetPreviousSizesTime();
    const TSearchOptionCollectionHM* filter = TreeNodeHost().SearchFilter();

    std::unique_ptr<TFileCollectionHM> files;
    std::unique_ptr<TFolderCollectionHM> folders;
    for (int attempt = 0;; ++attempt) {
        try {
            const TDBConnectionPtr connection = fDBAccess->GetDBConnection();
            if (!connection)
                throw EBaseDBException(QStringLiteral("No connection to the database."));
            files = std::make_unique<TFileCollectionHM>(connection, fFolder, time, true, false, filter);
            // With empty folders hidden, the size must lie above the border: a border of 0 and
            // files of 0 bytes drop the file node.
            if (Terminated() || files->GetFileCount() == 0 ||
                (!showEmpty && !(files->GetRealSize() > minSize)))
                files.reset();
            folders = std::make_unique<TFolderCollectionHM>(
                connection, fFolder, time, FilterShowsReparsePoints(filter), !FilterIsSet(filter));
            break;
        } catch (const EOleException&) {
            // The first failure (attempt 0) leads to a new gateway and a second try; a failure at
            // attempt 1 gives up and leaves the folder unexpanded.
            if (attempt > 0)
                return;
            // Once again on a new gateway for the program's connection string.
            try {
                fDBAccess = std::make_unique<TGUIDataBase>(fDBAccess->GetConnectionString());
            } catch (const EOleException&) {
                return;
            }
        } catch (...) {
            return;
        }
    }
    if (Terminated())
        return;
    if (files)
        Hand(std::move(files));
    // Set before the walk, so a cancel or an exception from here on still leaves the folder marked
    // as expanded.
    end.Expanded = true;
    try {
        while (!Terminated()) {
            std::unique_ptr<TFolderDataHM> folder = folders->GetNextFolder();
            if (!folder)
                break;
            // The size test below needs the totals, so they are fetched first for a folder whose
            // file count is negative.
            if (folder->GetFileCount() < 0)
                fDBAccess->GetTotalFolderInfo(folder.get(), time, filter, TQueryColumns());
            if (Terminated())
                break;
            const bool shown =
                (showEmpty || folder->GetRealSize() > minSize) &&
                (onlyOwner.isEmpty() || onlyOwner.compare(folder->GetOwner(), Qt::CaseInsensitive) == 0);
            // A folder that is not shown is destroyed at the end of this turn.
            if (shown)
                Hand(std::move(folder));
        }
    } catch (...) {
        // A failure during the walk keeps what was added.
    }
}
