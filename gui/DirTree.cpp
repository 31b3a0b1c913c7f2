/*
 * Shows folders as a tree view and loads their levels as nodes are opened. Opening a node normally
 * reads its level on a pool worker, and LevelArrived puts the result into the model on the main
 * thread; unattended runs, reloads and the expand commands load at once instead. fLoads holds the
 * reads under way, keyed by folder, and they are stopped before their nodes or folders go away.
 * Selection changes rest on a short timer before the host refreshes its pages. A walk to a path
 * can span several level arrivals and goes on from each of them.
 */
#include "DirTree.h"

#include "BulkBranchReads.h"
#include "CheckMarks.h"
#include "CommonGlobalOptions.h"
#include "CustomRootData.h"
#include "DirTreeDelegate.h"
#include "DirTreeModel.h"
#include "FileCollectionHM.h"
#include "DBExceptions.h"
#include "FolderDataHM.h"
#include "FolderLevelLoader.h"
#include "GlobalOptionsHM.h"
#include "NodeReads.h"
#include "NodeReadsTransaction.h"
#include "Path.h"
#include "RootList.h"
#include "VirtualTree.h"
#include "WorkerThreadPool.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

namespace {

// Folders of any depth: the level limit that means none.
constexpr int NoLevelLimit = 260;
// This is added to the level of the selected node, so from level 2 the walk gets the limit 129.
// That is an ordinary limit, not NoLevelLimit.
constexpr int FullExpandLevels = 127;

TGlobalOptionsHM* Options()
{
    return TGlobalOptionsHM::Instance();
}

bool OptionSet(const char* pName)
{
    // Missing options count as not set, and so does an unknown property name, whose invalid
    // QVariant converts to false.
    const TGlobalOptionsHM* options = Options();
    return options && options->property(pName).toBool();
}

TFolderDataHM* AsFolder(TBaseDataHM* pElement)
{
    // The IsFolder test is what makes the static_cast valid. Null and non-folder elements both
    // give null, so callers need a single check.
    return pElement && pElement->IsFolder() ? static_cast<TFolderDataHM*>(pElement) : nullptr;
}

// The hourglass while it lives, unless the options keep the arrow.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack. fSet records whether this object pushed one, so the
    // destructor pops exactly that one even if the option changes in between.
    TWaitCursor() : fSet(!OptionSet("ForceCurserArrow") && qApp)
    {
        if (fSet)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (fSet)
            QApplication::restoreOverrideCursor();
    }

private:
    bool fSet;
};

} // namespace

// One level of a folder read on a worker of the pool, whole or not at all;
// the tree takes it on the main thread when it arrives. The worker reads
// through its own connection; a failed read is not retried here: the
// program reconnects on the main thread, and the tree starts a second read.
class TTreeLevelLoad : public TBasicWorkItem {
public:
    // The callback gives the loader no other connection; it merely notes the wish to reconnect. On
    // the first read it sets WantsReconnect to true, on the retry to false, so LevelArrived starts
    // at most one further read.
    TTreeLevelLoad(TFolderDataHM& pFolder, PVirtualNode pNode, INodeReads* pReads, bool pRetry)
        : Folder(pFolder), Node(pNode),
          fLoader(pFolder, pReads, [this, pRetry]() -> INodeReads* {
              WantsReconnect = !pRetry;
              return nullptr;
          })
    {
    }

    void DoWork() override
    {
        {
            // Stop looks at the state under the same lock. Either it finds the load still queued
            // and this worker leaves before it touches the folder, or it finds it running and
            // waits for Done.
            std::lock_guard lock(fLock);
            if (fState == TState::Stopped)
                return;
            fState = TState::Running;
        }
        try {
            fLoader.Open();
            // A read that was ended early must not count as complete, so termination is tested
            // before the read and again through the callback while it runs.
            Complete = !Terminated() && fLoader.ReadLevel(Level, [this] { return !Terminated(); });
            Hidden = fLoader.Hidden();
        } catch (const EOleException& e) {
            Failure = ExceptionMessage(e);
        } catch (const std::exception& e) {
            Failure = ExceptionMessage(e);
        } catch (...) {
        }
        // What was read on this thread's connection stays here.
        fLoader.Close();
        // Files nodes are replaced by ones made with a null reader, so that none goes to the other
        // thread tied to this worker's connection. LevelArrived binds the level to its own thread
        // later.
        for (auto& child : Level)
            if (child->GetHierarchicalObjectType() == htFileCollection)
                child = TFolderLevelLoader::FilesNodeOn(static_cast<const TFileCollectionHM&>(*child), nullptr);
        if (!Complete)
            Level.clear();
        {
            // Done is set last, after the results are written. The lock makes those writes visible
            // to a thread that waits in Stop.
            std::lock_guard lock(fLock);
            fState = TState::Done;
        }
        fDone.notify_all();
    }

    // Stops the read; a running one is waited for, as its folder may go next.
    void Stop()
    {
        // The request to end comes before the wait; otherwise a long read would run to its end
        // while the caller blocks.
        Terminate();
        std::unique_lock lock(fLock);
        // A queued load has no worker to wait for. Marking it Stopped makes DoWork return at once
        // when the pool gets to it. Such a load never reaches Done, so Stop must not be called on
        // it a second time.
        if (fState == TState::Queued) {
            fState = TState::Stopped;
            return;
        }
        // The predicate also covers a read that has already finished, in which case this returns
        // immediately.
        fDone.wait(lock, [this] { return fState == TState::Done; });
    }

    // The worker reads through this reference, so the folder has to outlive the read. The tree
    // ensures it by calling Stop before rows, node data or the whole model go.
    TFolderDataHM& Folder;
    const PVirtualNode Node;
    // Set by the worker, read on the main thread once it is done.
    std::vector<std::unique_ptr<TBaseDataHM>> Level;
    bool Complete = false;
    // The sizes of what the filters left out of the level.
    TSizeData Hidden{qint64(0)};
    // Set from the worker through the loader's callback, and read by LevelArrived to choose
    // between a retry and a failed load.
    bool WantsReconnect = false;
    QString Failure;

private:
    // A load goes from Queued to Running to Done, or from Queued to Stopped. A running load that
    // is told to stop still ends in Done.
    enum class TState { Queued, Running, Done, Stopped };
    TFolderLevelLoader fLoader;
    std::mutex fLock;
    std::condition_variable fDone;
    TState fState = TState::Queued;
};

TDirTree::TDirTree(IDirTreeHost* pHost, QWidget* pParent)
    : QTreeView(pParent), fHost(pHost), fModel(new TDirTreeModel(this)),
      fDelegate(new TDirTreeDelegate(this)), fChangeDelay(new QTimer(this))
{
    setObjectName(QStringLiteral("DirTree"));
    setHeaderHidden(true);
    setIndentation(20);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setMouseTracking(true);
    setAutoScroll(true);
    setModel(fModel);
    setItemDelegate(fDelegate);
    // The model calls back through this function when it needs the level below a node, which is
    // how an opened row reaches DirTreeExpanding.
    fModel->SetLoader([this](PVirtualNode node) { DirTreeExpanding(node); });
    fModel->SetChecker([this](PVirtualNode node, bool checked) {
        return CheckElement(fModel->NodeData(node), checked);
    });
    connect(fModel, &TDirTreeModel::ExpandRequested, this,
            [this](const QModelIndex& index) { expand(index); });
    connect(fModel, &TDirTreeModel::SelectRequested, this,
            [this](const QModelIndex& index) { setCurrentIndex(index); });
    // At this signal the rows still exist, so the loads below them can be found through their
    // indexes. The remembered node is forgotten because a later node could get the same address
    // and would then be taken for the one already handled.
    connect(fModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                fLastChangedNode = nullptr;
                StopLoadsBelow(parent, first, last);
            });
    connect(fModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { StopAllLoads(); });
    // A read holds a reference to the folder behind the node, so it must end before the node gets
    // other data.
    connect(fModel, &TDirTreeModel::NodeDataAboutToChange, this, &TDirTree::StopLoadOf);
    // The selection is handled once it rests for 100 ms.
    fChangeDelay->setSingleShot(true);
    fChangeDelay->setInterval(100);
    connect(fChangeDelay, &QTimer::timeout, this, &TDirTree::DirTreeChange);
    CreateActions();
}

TDirTree::~TDirTree()
{
    // Waits for running reads, since their workers use folders that may go once the tree is gone.
    StopAllLoads();
}

INodeTree& TDirTree::NodeTree()
{
    return *fModel;
}

// ---- loading ---------------------------------------------------------------------------------------

void TDirTree::DirTreeExpanding(PVirtualNode pNode)
{
    // Loads the level below a folder that is being opened. Elements that are not folders, folders
    // that cannot be read yet and folders whose read is under way leave early without changing the
    // tree.
    TFolderDataHM* folder = AsFolder(fModel->NodeData(pNode));
    if (!folder)
        return;
    ITreeNodeHost& nodeHost = TreeNodeHost();
    // A childless node has no level to read, but its size-change queries are still wanted when the
    // comparison is shown.
    if (!fModel->HasChildren(pNode)) {
        if (nodeHost.ShowCompareInTreeView() && fHost)
            fHost->StartSizeChangeQueries(folder);
        return;
    }
    TCustomRootData* root = folder->GetRoot();
    // Nothing to read before the first scan is complete; a report root holds everything already.
    if (!root || !root->HasBeenScanned() || root->IsXMLImport())
        return;
    // A level being read arrives on its own.
    if (fLoads.count(folder))
        return;
    // An unattended run goes on with the level loaded.
    if (TKOVCommonGlobalOptions::AutomatedStart()) {
        ExpandAtOnce(folder);
        return;
    }
    // An update that a caller has already begun is left for the caller to end. beganUpdate also
    // tells AfterLevel whether it may sort the tree itself.
    const bool beganUpdate = !fModel->InUpdate();
    if (beganUpdate)
        fModel->BeginUpdate();
    // The tree opens a folder that holds only files onto its files node.
    const bool read = TFolderLevelLoader::BeginLoad(*folder, *fModel, true, true);
    if (beganUpdate)
        fModel->EndUpdate();
    // A true result means the level remains to be read, so a worker is started and AfterLevel
    // follows on its arrival. Otherwise the follow-up runs right away.
    if (read)
        StartLevelLoad(folder, pNode, false);
    else
        AfterLevel(folder, beganUpdate);
}

// Loads one level on the calling thread and returns when it is in the tree. DirTreeExpanding uses
// it for unattended runs and ReloadFolderNode for rereading a folder.
void TDirTree::ExpandAtOnce(TFolderDataHM* pFolder)
{
    const bool beganUpdate = !fModel->InUpdate();
    {
        if (beganUpdate)
            fModel->BeginUpdate();
        TWaitCursor cursor;
        // Ends the update even if ExpandTreeNode throws. It is declared after the cursor and so
        // destroyed before it, which keeps the hourglass up while the model finishes its update.
        struct TEnd {
            TDirTreeModel* Model;
            bool Began;
            ~TEnd()
            {
                if (Began)
                    Model->EndUpdate();
            }
        } end{fModel, beganUpdate};
        pFolder->ExpandTreeNode(*fModel, nullptr, false, true, true);
    }
    AfterLevel(pFolder, beganUpdate);
}

// Throws away a folder's loaded level and reads it again at once, keeping the node itself. It does
// nothing for a folder without a node, or while a worker is reading the folder.
void TDirTree::ReloadFolderNode(TFolderDataHM* pFolder)
{
    const PVirtualNode node = pFolder ? pFolder->GetVirtualNode() : nullptr;
    if (!node || fLoads.count(pFolder))
        return;
    const QModelIndex index = fModel->IndexOf(node);
    // Both states are taken before the children are deleted, because the steps below change them.
    const bool wasExpanded = isExpanded(index);
    const bool hadChildren = fModel->HasChildren(node);
    fModel->BeginUpdate();
    // The nodes leave the model before the data behind them is cleared, so no node is left
    // pointing at an element that is gone.
    pFolder->RemoveDeletedNode(*fModel);
    fModel->DeleteNodeChildren(node);
    pFolder->ClearLoadedChildren();
    pFolder->SubFolderState(fsExpanded);
    fModel->SetHasChildren(node, hadChildren);
    fModel->EndUpdate();
    collapse(index);
    ExpandAtOnce(pFolder);
    // Opened again only after the new level is in place, so the row shows its fresh children.
    if (wasExpanded)
        expand(index);
}

// Does what has to follow a level, however it was loaded and also when the read failed. pResort is
// true when the caller opened the model update itself and has closed it again.
void TDirTree::AfterLevel(TFolderDataHM* pFolder, bool pResort)
{
    // Filling the details was put off until the level was there. The mark is dropped before the
    // host is called, so the request is served once.
    if (pFolder->FillDetailsAfterExpanding()) {
        pFolder->SubFolderState(fsFillDetailsAfterExpanding);
        if (fHost)
            fHost->FillSelectedSheet();
    }
    if (TreeNodeHost().ShowCompareInTreeView() && fHost)
        fHost->StartSizeChangeQueries(pFolder);
    // Only folders without a previous sizes time are corrected from their children, and not while
    // the connection is flagged as interrupted. A false result means the sizes differed, so the
    // order of the tree may have changed with them.
    if (!OptionSet("DBConnectionInterupted") && pFolder->GetPreviousSizesTime() == 0) {
        const bool changed = !pFolder->UpdateNodeSizeByChildSizes(*fModel);
        if (changed && pResort)
            fModel->SortTree();
    }
}

// Hands the level to the thread pool. pRetry marks the second attempt after a reconnect, which
// does not ask for another one.
void TDirTree::StartLevelLoad(TFolderDataHM* pFolder, PVirtualNode pNode, bool pRetry)
{
    auto load = std::make_shared<TTreeLevelLoad>(*pFolder, pNode, NodeReadsOf(pFolder->GetRoot()), pRetry);
    // The tree may be destroyed before the callback runs. The QPointer is then null and the
    // arrival is dropped.
    load->SetOnTerminate([tree = QPointer<TDirTree>(this)](TBasicWorkItem* pItem) {
        if (tree)
            tree->LevelArrived(static_cast<TTreeLevelLoad*>(pItem));
    });
    // The load is entered before the pool gets it, because LevelArrived ignores loads it does not
    // find here. The entry also keeps DirTreeExpanding from starting a second read of the folder.
    fLoads[pFolder] = load;
    ShowLoading();
    try {
        GlobalThreadPool().AddWorkItem(load);
    } catch (const std::exception& e) {
        // Without a worker nothing would ever arrive, so the entry is taken back and the folder is
        // finished as a failed load with the pool's message.
        fLoads.erase(pFolder);
        ShowLoading();
        TFolderLevelLoader::EndFailedLoad(*pFolder, fModel, QString::fromUtf8(e.what()), true);
    }
}

// Takes a finished read into the tree, or ends it as failed. This is where background results
// enter the model.
void TDirTree::LevelArrived(TTreeLevelLoad* pLoad)
{
    TFolderDataHM* folder = &pLoad->Folder;
    // Only the address of the folder is used until the entry is found, since the folder may no
    // longer exist. Comparing the load as well rejects a late arrival when a newer read of the
    // same folder has taken its place.
    const auto found = fLoads.find(folder);
    // A load stopped meanwhile: its folder may be gone.
    if (found == fLoads.end() || found->second.get() != pLoad)
        return;
    // This copy keeps the load alive, as erasing the entry drops the reference held by the map.
    const std::shared_ptr<TTreeLevelLoad> load = found->second;
    fLoads.erase(found);
    ShowLoading();
    // A failed read is tried once more after the program reconnected.
    if (!load->Complete && load->WantsReconnect && TreeNodeHost().TryReConnect()) {
        StartLevelLoad(folder, load->Node, true);
        return;
    }
    const bool beganUpdate = !fModel->InUpdate();
    if (beganUpdate)
        fModel->BeginUpdate();
    // The folder can have been loaded by another way while the worker was reading, for example by
    // an expand command. The level that arrives is then discarded, as adding it would show the
    // children twice.
    if (!load->Complete || folder->IsExpanded()) {
        TFolderLevelLoader::EndFailedLoad(*folder, fModel, load->Failure, true);
    } else {
        // The elements must be bound to this thread before EndLoad takes them over, because the
        // worker left them without its connection.
        TFolderLevelLoader::BindToThisThread(load->Level, *folder);
        TFolderLevelLoader::EndLoad(*folder, *fModel, std::move(load->Level), load->Hidden, true);
    }
    if (beganUpdate)
        fModel->EndUpdate();
    AfterLevel(folder, beganUpdate);
    // A walk to a path may have been waiting for this very level.
    if (fPathRoot)
        ContinuePathWalk();
}

// Stops the reads whose node lies in the given rows or anywhere beneath them. Each load climbs
// from its node to the top: if rows 2 to 4 are removed, a read three levels below row 3 is found
// when the climb reaches row 3.
void TDirTree::StopLoadsBelow(const QModelIndex& pParent, int pFirst, int pLast)
{
    StopLoadsWhere([&](const TTreeLevelLoad& pLoad) {
        for (PVirtualNode node = pLoad.Node; node; node = fModel->NodeParent(node)) {
            const QModelIndex index = fModel->IndexOf(node);
            if (index.parent() == pParent && index.row() >= pFirst && index.row() <= pLast)
                return true;
        }
        return false;
    });
}

void TDirTree::StopLoadOf(PVirtualNode pNode)
{
    StopLoadsWhere([pNode](const TTreeLevelLoad& pLoad) { return pLoad.Node == pNode; });
}

void TDirTree::StopLoadsWhere(const std::function<bool(const TTreeLevelLoad&)>& pStops)
{
    for (auto it = fLoads.begin(); it != fLoads.end();) {
        if (!pStops(*it->second)) {
            ++it;
            continue;
        }
        // Stop may block until the worker is done. Only then is the folder's state changed and the
        // entry erased, so the worker never sees the folder change under it.
        it->second->Stop();
        it->second->Folder.SubFolderState(fsExpanding);
        it = fLoads.erase(it);
    }
    ShowLoading();
}

void TDirTree::StopAllLoads()
{
    // The map is not altered while it is walked; all entries go together afterwards, when no
    // worker uses a folder any more.
    for (auto& [folder, load] : fLoads) {
        load->Stop();
        folder->SubFolderState(fsExpanding);
    }
    fLoads.clear();
    ShowLoading();
}

void TDirTree::ShowLoading()
{
    // The cursor follows from fLoads alone, so this has to be called after each change to that
    // map.
    if (fLoads.empty())
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::BusyCursor);
}

// ---- selection -------------------------------------------------------------------------------------

PVirtualNode TDirTree::SelectedNode() const
{
    return fModel->NodeOf(currentIndex());
}

TBaseDataHM* TDirTree::SelectedElement() const
{
    return fModel->DataOf(currentIndex());
}

void TDirTree::SelectNode(PVirtualNode pNode)
{
    fModel->Select(pNode);
}

// Starts a walk down to a path and returns without waiting for levels still to be read.
// fPathWalkBeginning is true only during this first step, which tells a walk that ends at once
// from one that ends after an arrival.
void TDirTree::SelectPathWhenLoaded(TCustomRootData* pRoot, const QString& pPath)
{
    fPathRoot = pRoot;
    fPath = pPath;
    fPathWalkBeginning = true;
    ContinuePathWalk();
    fPathWalkBeginning = false;
}

void TDirTree::ContinuePathWalk()
{
    // Each call starts again at the root and passes quickly through the loaded levels. For
    // /data/a/b below the root /data, it takes /data/a because that holds the path. If /data/a is
    // not loaded it starts the read and returns, and LevelArrived calls it again.
    TCustomRootData* root = fPathRoot;
    if (!root)
        return;
    // The root may have been taken out of the tree between two arrivals, so it is looked up among
    // the shown roots before it is used.
    TFolderDataHM* folder = ShownRoots().IndexOf(root) >= 0 ? root->GetRootFolder() : nullptr;
    const auto holds = [this](TFolderDataHM* pFolder) {
        const QString path = pFolder->GetFullPath();
        return TPath::Equals(path, fPath, true) || TPath::IsSubPathOf(path, fPath, true);
    };
    if (!folder || !folder->GetVirtualNode() || !holds(folder)) {
        fPathRoot = nullptr;
        return;
    }
    // Down the loaded levels, each step among the folder's loaded children
    // (the tree's sibling order puts the files node among the folders).
    while (!TPath::Equals(folder->GetFullPath(), fPath, true)) {
        if (!folder->IsExpanded()) {
            // The level is read in the background; its arrival goes on here.
            const PVirtualNode node = folder->GetVirtualNode();
            if (!fLoads.count(folder))
                DirTreeExpanding(node);
            // A read is under way, so fPathRoot is kept and the walk pauses here. If the folder is
            // neither loaded nor being read, no arrival would resume the walk, and it ends at this
            // folder.
            if (!folder->IsExpanded() && fLoads.count(folder))
                return;
            if (!folder->IsExpanded())
                break;
        }
        expand(fModel->IndexOf(folder->GetVirtualNode()));
        TFolderDataHM* next = nullptr;
        // Loaded children without a node are not shown and cannot be selected, so the walk passes
        // over them.
        for (const auto& loaded : folder->LoadedChildren()) {
            auto* child = dynamic_cast<TFolderDataHM*>(loaded.get());
            if (child && child->GetVirtualNode() && holds(child)) {
                next = child;
                break;
            }
        }
        if (!next)
            break;
        folder = next;
    }
    fPathRoot = nullptr;
    // A folder the filter hides now leaves the selection at its nearest
    // shown parent.
    const bool unchanged = SelectedNode() == folder->GetVirtualNode();
    fPathSelecting = true;
    SelectNode(folder->GetVirtualNode());
    fPathSelecting = false;
    // That parent can be the row selected already (the reload moved the
    // selection up to the root's row, which now holds the new folders): no
    // selection change fills the pages the reload emptied, so the walk
    // does. A walk that ends at once leaves that to its caller.
    if (unchanged && !fPathWalkBeginning && fHost)
        fHost->FillSelectedSheet();
}

void TDirTree::currentChanged(const QModelIndex& pCurrent, const QModelIndex& pPrevious)
{
    // The user's own selection ends a walk to a path.
    if (!fPathSelecting)
        fPathRoot = nullptr;
    QTreeView::currentChanged(pCurrent, pPrevious);
    // The model learns the selected node at once, while the costly refresh of the host waits for
    // the timer.
    fModel->SetSelectedNode(fModel->NodeOf(pCurrent));
    // Starting a running timer restarts it. Holding an arrow key that moves on every 50 ms
    // therefore causes a single DirTreeChange, 100 ms after the last move.
    fChangeDelay->start();
}

// Handles a selection that has come to rest: it records the path in the history, makes the
// element's root current and has the host fill its pages.
void TDirTree::DirTreeChange()
{
    fChangeDelay->stop();
    const PVirtualNode node = SelectedNode();
    TBaseDataHM* element = fModel->NodeData(node);
    // A node already handled is skipped. Navigate relies on this by setting fLastChangedNode
    // itself before it selects.
    if (!node || node == fLastChangedNode || !element)
        return;
    fLastChangedNode = node;
    fNavigation.Add(element->GetFullPath());
    if (fHost) {
        fModel->BeginUpdate();
        // The root is switched before the refresh below, so that the status and overview are drawn
        // for the root of the new selection.
        TCustomRootData* root = element->GetRoot();
        if (root && root != fHost->CurrentRoot())
            fHost->SetCurrentRoot(root);
        // The overview and the status bar follow every selection.
        fHost->RefreshStatusAndOverview();
        fModel->EndUpdate();
        fHost->SelectionLeft();
        fHost->FillSelectedSheet();
    }
    UpdateActions();
}

// ---- expansion -------------------------------------------------------------------------------------

bool TDirTree::IsExpandedNode(PVirtualNode pNode) const
{
    return isExpanded(fModel->IndexOf(pNode));
}

// Walks a branch from the top down, loading each folder before its children are visited. Folders
// beyond the level or size limit are not loaded or entered. Cancelling ends the walk but keeps
// what has been loaded.
void TDirTree::VisitForExpansion(PVirtualNode pNode, bool pExpandVisibly, qint64 pMinSize, int pMaxLevel,
                                 IKovProgressControl* pProgress)
{
    TFolderDataHM* folder = AsFolder(fModel->NodeData(pNode));
    if (!folder)
        return;
    const auto cancelled = [pProgress] { return pProgress && pProgress->IsCancelled(); };
    if (!ExpansionHasSubfolders(*folder)) {
        if (pProgress && !cancelled())
            pProgress->StepIt();
        return;
    }
    // The limit is an absolute level and is not itself opened. From a node at level 1 with the
    // limit 3, folders at levels 1 and 2 are opened and those at level 3 are collapsed.
    const bool withinLevel = pMaxLevel == NoLevelLimit || fModel->Level(pNode) < pMaxLevel;
    const bool bigEnough = pMinSize <= 0 || folder->GetRealSize() >= pMinSize;
    if (withinLevel && bigEnough) {
        LoadForExpansion(*folder);
        if (pExpandVisibly)
            expand(fModel->IndexOf(pNode));
        if (pProgress) {
            pProgress->StepIt();
            if (cancelled())
                return;
        }
        // The first child is asked for after LoadForExpansion, as the children may not have
        // existed before it.
        for (PVirtualNode child = fModel->FirstChild(pNode); child; child = fModel->NextSibling(child)) {
            if (cancelled())
                return;
            VisitForExpansion(child, pExpandVisibly, pMinSize, pMaxLevel, pProgress);
        }
        return;
    }
    // Folders past a limit are closed, so expanding to a lower level also shuts what was open
    // deeper down.
    if (pExpandVisibly)
        collapse(fModel->IndexOf(pNode));
    // The skipped branch still counts as progress: a folder with 12 folders below it advances the
    // bar by 13. A negative count is treated as zero.
    if (pProgress && !cancelled())
        pProgress->StepBy(qMax(folder->GetFolderCount(), 0) + 1);
}

// Runs one expansion walk with a progress display and a shared read transaction. pMaxLevel is an
// absolute tree level, not a number of levels below pNode.
void TDirTree::ExpandNode(PVirtualNode pNode, bool pExpandVisibly, qint64 pMinSize, int pMaxLevel)
{
    TFolderDataHM* folder = AsFolder(fModel->NodeData(pNode));
    if (!folder)
        return;
    fModel->BeginUpdate();
    // Every folder the walk opens reads a few rows: one transaction for all
    // of them instead of one per statement.
    TNodeReadsTransaction reads(folder->GetRoot());
    // A walk of more than a few levels reads the branch's folders in bulk
    // once it has one to load (see LoadForExpansion): a few statements in
    // place of several for every folder.
    const bool deep = pMaxLevel == NoLevelLimit || pMaxLevel - fModel->Level(pNode) > 3;
    // A null top switches the bulk read off. From level 1 the limit 4 gives a difference of 3 and
    // reads folder by folder, while the limit 5 reads in bulk.
    fExpansionTop = deep ? folder : nullptr;
    fExpansionReadTried = false;
    std::unique_ptr<IKovProgressControl> progress = fHost ? fHost->CreateProgress() : nullptr;
    if (progress) {
        progress->SetMax(qMax(folder->GetFolderCount(), 0));
        progress->SetCaption(QApplication::applicationName() + QStringLiteral(" - ") +
                             tr("Expanding Folders"));
        progress->Show();
    }
    try {
        VisitForExpansion(pNode, pExpandVisibly, pMinSize, pMaxLevel, progress.get());
    } catch (...) {
        fExpansionTop = nullptr;
        fExpansionReads.reset();
        throw;
    }
    // The bulk reads belong to this walk alone, as the next one can start from another folder.
    fExpansionTop = nullptr;
    fExpansionReads.reset();
    if (progress)
        progress->Close();
    if (pExpandVisibly)
        fModel->SortTree();
    fModel->EndUpdate();
}

// Tells whether a folder has sub-folders, from the bulk reads where they know the folder and
// otherwise from the folder itself. The value in has counts only when FolderHasSubfolders returns
// true.
bool TDirTree::ExpansionHasSubfolders(TFolderDataHM& pFolder)
{
    bool has = false;
    if (fExpansionReads && fExpansionReads->FolderHasSubfolders(pFolder, has))
        return has;
    return pFolder.HasSubfolders();
}

// Loads one folder for the walk. The bulk read is put off until a folder that is not yet loaded
// turns up, so a branch already in memory costs no statement for it.
void TDirTree::LoadForExpansion(TFolderDataHM& pFolder)
{
    if (fExpansionTop && !fExpansionReadTried && !pFolder.IsExpanded()) {
        // The bulk reads load into the tree of the root: this one.
        fExpansionReadTried = true;
        TCustomRootData* root = fExpansionTop->GetRoot();
        if (root && TreeNodeHost().RootTree(root) == static_cast<INodeTree*>(fModel)) {
            auto reads = std::make_unique<TBulkBranchReads>();
            if (reads->Read(*fExpansionTop, TRecursionLevel::Full()))
                fExpansionReads = std::move(reads);
        }
    }
    // Folders the bulk reads cannot load, or a walk without them, fall back to the ordinary load
    // of a single level.
    if (fExpansionReads && fExpansionReads->LoadFolder(pFolder))
        return;
    pFolder.ExpandTreeNode(*fModel, nullptr, false, false);
}

void TDirTree::ExpandSelectedNodeToLevel(int pLevels)
{
    const PVirtualNode node = SelectedNode();
    if (node)
        ExpandNode(node, true, 0, fModel->Level(node) + pLevels);
}

void TDirTree::ExpandSelectedNodeToSize(qint64 pMegaBytes)
{
    const PVirtualNode node = SelectedNode();
    // The size is turned from megabytes into bytes in 64 bits, so 10 becomes 10485760. Zero or
    // less removes the size limit in VisitForExpansion.
    if (node)
        ExpandNode(node, true, pMegaBytes * 1048576, NoLevelLimit);
}

// Takes the folders that count as empty out of the loaded tree. It searches for one such node,
// removes it and searches again until none is found.
void TDirTree::HideEmptyTreeNodes()
{
    if (fHost)
        fHost->RefreshStatusAndOverview();
    const TGlobalOptionsHM* options = Options();
    const bool filesView = options && options->ViewType() == vt_Files;
    // A folder above one the scan could not list or enter is not known to be
    // empty either: the marked folders of a top-level folder's tree are read
    // once, when a folder with sub-folders there would be hidden.
    std::map<const TFolderDataHM*, std::vector<qint32>> marked;
    const auto holdsMarked = [&](const TFolderDataHM& pFolder, const TFolderDataHM* pTop) {
        // A folder whose right bound is not above its left bound has no folder inside its range,
        // so no marked one can lie below it and no read is needed.
        if (!pTop || pFolder.GetNSRight() <= pFolder.GetNSLeft())
            return false;
        auto lefts = marked.find(pTop);
        if (lefts == marked.end()) {
            std::vector<qint32> read;
            try {
                read = TFolderLevelLoader::MarkedFolderLefts(*pTop, NodeReadsOf(pTop->GetRoot()),
                                                             pTop->GetPreviousSizesTime(),
                                                             TreeNodeHost().SearchFilter());
            } catch (const std::exception&) {
                // Not known: such a folder stays as it is.
                return true;
            }
            // The result is kept for each top-level folder for the rest of this call. A failed
            // read returns before this point, so the next candidate tries again.
            lefts = marked.emplace(pTop, std::move(read)).first;
        }
        return pFolder.RangeHoldsAnyOf(lefts->second);
    };
    // Tree order; after a removal the walk starts again from the first node.
    std::function<PVirtualNode(PVirtualNode, const TFolderDataHM*)> findHidden =
        [&](PVirtualNode parent, const TFolderDataHM* top) -> PVirtualNode {
        for (PVirtualNode node = fModel->FirstChild(parent); node; node = fModel->NextSibling(node)) {
            TFolderDataHM* folder = AsFolder(fModel->NodeData(node));
            // Roots and nodes without a parent stay, however empty they are. The marked folders
            // are checked last because that test may have to read them.
            if (folder && !folder->IsRoot() && fModel->NodeParent(node) &&
                TFolderDataHM::HiddenAsEmpty(*folder, folder->GetMinSizeBorder(), filesView) &&
                !holdsMarked(*folder, top))
                return node;
            // On the first level top is null, so a top-level folder becomes the top for everything
            // beneath it and serves as the key of the marked folders.
            if (PVirtualNode below = findHidden(node, top ? top : folder))
                return below;
        }
        return nullptr;
    };
    // Each pass deletes one node, so the loop ends. A fresh search is needed because the deletion
    // invalidates the position in the tree, and taking out a child can make its parent count as
    // empty.
    while (PVirtualNode hidden = findHidden(nullptr, nullptr)) {
        // A selection at or below the node goes to the node's top-level node first.
        for (PVirtualNode up = SelectedNode(); up; up = fModel->NodeParent(up))
            if (up == hidden) {
                // The hidden node has a parent, as findHidden requires, so this climb ends at
                // another node that survives the deletion.
                PVirtualNode top = hidden;
                while (fModel->NodeParent(top))
                    top = fModel->NodeParent(top);
                SelectNode(top);
                break;
            }
        // The parent's totals keep what its row showed.
        if (TFolderDataHM* parent = AsFolder(fModel->NodeData(fModel->NodeParent(hidden))))
            parent->AddHiddenChild(fModel->NodeData(hidden)->SizeRecord());
        fModel->DeleteNode(hidden);
    }
    if (fHost)
        fHost->FillSelectedSheet();
}

// The two directions differ: hidden folders are no longer in the tree and need a reload to come
// back, while hiding them works on the nodes already loaded.
void TDirTree::SetShowEmptyFolders(bool pValue)
{
    if (TGlobalOptionsHM* options = Options())
        options->SetShowEmptyFolders(pValue);
    if (pValue) {
        if (fHost)
            fHost->ReloadAllRoots();
    } else {
        HideEmptyTreeNodes();
    }
    UpdateActions();
}

// Switches the size comparison in the tree. The host is told first, because the nodes opened again
// below start their queries under the new setting.
void TDirTree::SetShowSizeChanges(bool pValue)
{
    if (fHost)
        fHost->SetShowCompareInTreeView(pValue);
    fModel->BeginUpdate();
    // The deleted elements of every loaded folder come or go.
    std::function<void(PVirtualNode)> walk = [&](PVirtualNode parent) {
        for (PVirtualNode node = fModel->FirstChild(parent); node; node = fModel->NextSibling(node)) {
            TFolderDataHM* folder = AsFolder(fModel->NodeData(node));
            // Folders not loaded yet have no level to change here. The change touches children of
            // this node and not its siblings, so the loop can go on with NextSibling.
            if (folder && folder->IsExpanded() && folder->HasSubfolders()) {
                if (pValue)
                    folder->AddDeletedNodeToTree(*fModel);
                else
                    folder->RemoveDeletedNode(*fModel);
            }
            walk(node);
        }
    };
    walk(nullptr);
    // The expanded nodes open again, which restarts their size-change queries.
    std::function<void(PVirtualNode)> reopen = [&](PVirtualNode parent) {
        for (PVirtualNode node = fModel->FirstChild(parent); node; node = fModel->NextSibling(node)) {
            const bool top = fModel->NodeParent(node) == nullptr;
            // Top-level nodes are opened here even if they were closed. Below them only nodes that
            // are open are closed and opened again.
            if (top || IsExpandedNode(node)) {
                collapse(fModel->IndexOf(node));
                expand(fModel->IndexOf(node));
                if (pValue && fHost)
                    if (TFolderDataHM* folder = AsFolder(fModel->NodeData(node)))
                        fHost->StartSizeChangeQueries(folder);
                reopen(node);
            }
        }
    };
    reopen(nullptr);
    fModel->EndUpdate();
    fModel->SortTree();
    if (fHost)
        fHost->UpdateCaption();
    viewport()->update();
}

// ---- navigation ------------------------------------------------------------------------------------

PVirtualNode TDirTree::FindLoadedNode(const QString& pPath) const
{
    // Searches depth first through the nodes that exist, without loading any. A path whose level
    // has not been read gives null.
    std::function<PVirtualNode(PVirtualNode)> find = [&](PVirtualNode parent) -> PVirtualNode {
        for (PVirtualNode node = fModel->FirstChild(parent); node; node = fModel->NextSibling(node)) {
            TBaseDataHM* element = fModel->NodeData(node);
            if (element && element->IsFolder() && TPath::Equals(element->GetFullPath(), pPath))
                return node;
            if (PVirtualNode below = find(node))
                return below;
        }
        return nullptr;
    };
    return find(nullptr);
}

void TDirTree::Navigate(bool pForward)
{
    // The history gives an empty path when there is nothing to go to in that direction. A path
    // without a loaded node leaves the selection alone, and only the actions are refreshed.
    const QString path = fNavigation.Navigate(pForward);
    if (path.isEmpty())
        return;
    if (const PVirtualNode node = FindLoadedNode(path)) {
        fLastChangedNode = node; // a visit of the history is not recorded again
        SelectNode(node);
        scrollTo(fModel->IndexOf(node));
        // DirTreeChange will skip this node, as it is already the last one handled, so switching
        // the root and filling the pages must be done here.
        if (fHost) {
            TBaseDataHM* element = fModel->NodeData(node);
            if (element->GetRoot() && element->GetRoot() != fHost->CurrentRoot()) {
                fHost->SetCurrentRoot(element->GetRoot());
                fHost->RefreshStatusAndOverview();
            }
            fHost->FillSelectedSheet();
        }
    }
    UpdateActions();
}

// ---- commands --------------------------------------------------------------------------------------

void TDirTree::CreateActions()
{
    FullExpandAction = new QAction(tr("&Full Expand"), this);
    connect(FullExpandAction, &QAction::triggered, this,
            [this] { ExpandSelectedNodeToLevel(FullExpandLevels); });
    for (int level = 1; level <= 6; ++level) {
        QAction* action = new QAction(tr("To Level &%1").arg(level), this);
        // The level is stored in the action too, so it can be read from the action as well as from
        // its place in ExpandLevelActions, where level 1 is at index 0.
        action->setData(level);
        connect(action, &QAction::triggered, this, [this, level] { ExpandSelectedNodeToLevel(level); });
        ExpandLevelActions[size_t(level - 1)] = action;
    }
    ExpandBySizeAction = new QAction(tr("Expand Folder &over: xxx MB"), this);
    connect(ExpandBySizeAction, &QAction::triggered, this, [this] {
        const TGlobalOptionsHM* options = Options();
        ExpandSelectedNodeToSize(options ? options->property("ExpandMinSize").toInt() : 10);
    });
    ExpandSetMinSizeAction = new QAction(tr("Set &Minimum Size"), this);
    connect(ExpandSetMinSizeAction, &QAction::triggered, this, &TDirTree::ExpandSetMinSize);
    HideEmptyFoldersAction = new QAction(tr("Hide Empty Folders"), this);
    HideEmptyFoldersAction->setCheckable(true);
    connect(HideEmptyFoldersAction, &QAction::triggered, this,
            [this](bool checked) { SetShowEmptyFolders(!checked); });
    ShowSizeChangesInTreeAction = new QAction(tr("Show size changes in tree"), this);
    ShowSizeChangesInTreeAction->setCheckable(true);
    connect(ShowSizeChangesInTreeAction, &QAction::triggered, this,
            [this](bool checked) { SetShowSizeChanges(checked); });
    TreeSelectParentAction = new QAction(tr("Select Parent Node"), this);
    connect(TreeSelectParentAction, &QAction::triggered, this, [this] {
        if (const PVirtualNode node = SelectedNode())
            if (const PVirtualNode parent = fModel->NodeParent(node))
                SelectNode(parent);
    });
    NavigateBackAction = new QAction(tr("&Back"), this);
    NavigateBackAction->setData(0);
    connect(NavigateBackAction, &QAction::triggered, this, [this] { Navigate(false); });
    NavigateForwardAction = new QAction(tr("&Forward"), this);
    NavigateForwardAction->setData(1);
    connect(NavigateForwardAction, &QAction::triggered, this, [this] { Navigate(true); });
    ExpandAllAction = new QAction(tr("Expand All"), this);
    connect(ExpandAllAction, &QAction::triggered, this, [this] {
        // The roots are expanded one after another, each as a walk with its own progress display
        // and bulk reads.
        for (PVirtualNode node = fModel->FirstChild(nullptr); node; node = fModel->NextSibling(node))
            ExpandNode(node, true, 0, NoLevelLimit);
        clearSelection();
    });
    CollapseAllAction = new QAction(tr("Collapse All"), this);
    connect(CollapseAllAction, &QAction::triggered, this, [this] {
        collapseAll();
        clearSelection();
    });
    UpdateActions();
}

void TDirTree::UpdateActions()
{
    const bool hasRoot = fHost && fHost->CurrentRoot();
    const TGlobalOptionsHM* options = Options();
    const QString caption = ExpandBySizeAction->text();
    // Everything up to the colon and the space after it is kept and the rest rewritten, so "over:
    // xxx MB" becomes "over: 10 MB". A translation without a colon gets one added, which the next
    // call then finds.
    const int colon = caption.indexOf(u':');
    const QString head = colon >= 0 ? caption.left(colon + 2) : caption + QStringLiteral(": ");
    ExpandBySizeAction->setText(head +
                                QString::number(options ? options->property("ExpandMinSize").toInt() : 10) +
                                QStringLiteral(" MB"));
    ExpandBySizeAction->setEnabled(hasRoot);
    // setChecked does not emit triggered, the signal the commands are connected to, so bringing
    // the mark in line does not hide or reload any folders.
    HideEmptyFoldersAction->setChecked(options && !options->ShowEmptyFolders());
    NavigateBackAction->setEnabled(fNavigation.CanNavigate(false));
    NavigateBackAction->setToolTip(fNavigation.GetNavigationHint(false));
    NavigateForwardAction->setEnabled(fNavigation.CanNavigate(true));
    NavigateForwardAction->setToolTip(fNavigation.GetNavigationHint(true));
    // hasRoot already implies a host, which is why the host can be used here without another
    // check.
    const bool history = hasRoot && !fHost->CurrentRoot()->HistoryIntervalEmpty();
    ShowSizeChangesInTreeAction->setEnabled(history);
    // Without a history there is nothing to compare, so a comparison still switched on is taken
    // back. The host has to be told directly, because setChecked does not run the command.
    if (!history && ShowSizeChangesInTreeAction->isChecked()) {
        ShowSizeChangesInTreeAction->setChecked(false);
        if (fHost)
            fHost->SetShowCompareInTreeView(false);
    }
}

void TDirTree::ExpandSetMinSize()
{
    TGlobalOptionsHM* options = Options();
    // The dialog starts from the stored size, or from 10 without options. It accepts 1 up to the
    // largest 32-bit integer, and the option is left as it is when the dialog is not confirmed.
    int value = options ? options->property("ExpandMinSize").toInt() : 10;
    if (fHost &&
        fHost->AskInteger(tr("Minimum Expand Size"),
                          tr("Specify the minimum size for expanding and removing in MB:"), value, 1,
                          2147483647) &&
        options)
        options->setProperty("ExpandMinSize", value);
    UpdateActions();
}

void TDirTree::ShellVerbOnSelection(const QString& pVerb)
{
    TBaseDataHM* element = SelectedElement();
    // The verb is carried out by the element's root, so an element without a root is left alone.
    if (element && element->GetRoot())
        element->GetRoot()->InvokeContextMenuCommand({element}, pVerb);
}

// ---- keyboard and mouse ----------------------------------------------------------------------------

void TDirTree::keyPressEvent(QKeyEvent* pEvent)
{
    // The keypad flag is removed so that Delete and Enter on the keypad match like the main keys.
    // The asterisk test further down reads the full modifiers, since it needs that flag.
    const Qt::KeyboardModifiers mods = pEvent->modifiers() & ~Qt::KeypadModifier;
    if (pEvent->key() == Qt::Key_A && mods == Qt::ControlModifier) {
        // The key is accepted even while a name is being edited, but the rows are then not
        // selected.
        if (state() != QAbstractItemView::EditingState)
            selectAll();
        pEvent->accept();
        return;
    }
    if (pEvent->key() == Qt::Key_Delete && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        if (fHost)
            fHost->DeleteSelectedFolder(mods == Qt::ShiftModifier);
        pEvent->accept();
        return;
    }
    if (pEvent->key() == Qt::Key_Asterisk && (pEvent->modifiers() & Qt::KeypadModifier)) {
        // Handled before the base class sees the key, because QTreeView has its own expansion on
        // the asterisk, which would bypass the limits and bulk reads of ExpandNode.
        ExpandSelectedNodeToLevel(FullExpandLevels);
        pEvent->accept();
        return;
    }
    if ((pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) && mods == Qt::AltModifier) {
        ShellVerbOnSelection(QStringLiteral("properties"));
        pEvent->accept();
        return;
    }
    if ((pEvent->key() == Qt::Key_C || pEvent->key() == Qt::Key_X) && mods == Qt::ControlModifier) {
        ShellVerbOnSelection(pEvent->key() == Qt::Key_C ? QStringLiteral("copy") : QStringLiteral("cut"));
        pEvent->accept();
        return;
    }
    QTreeView::keyPressEvent(pEvent);
}

void TDirTree::keyboardSearch(const QString& pSearch)
{
    if (pSearch.isEmpty())
        return;
    // The visible nodes after the current one, then from the top.
    QList<QModelIndex> visible;
    // indexBelow steps through the rows as displayed, so children of closed folders are not
    // searched.
    for (QModelIndex index = fModel->index(0, 0); index.isValid(); index = indexBelow(index))
        visible << index;
    const int start = qMax(0, int(visible.indexOf(currentIndex())));
    for (int i = 0; i < visible.size(); ++i) {
        // A single letter starts behind the current row, so typing it again moves to the next
        // match. With five rows and row 3 current, the order is 4, 0, 1, 2, 3. A longer text
        // starts at the current row, which may stay selected while it still fits.
        const QModelIndex index = visible[(start + i + (pSearch.size() == 1 ? 1 : 0)) % visible.size()];
        const TBaseDataHM* element = fModel->DataOf(index);
        if (element &&
            element->DisplayName().left(pSearch.size()).compare(pSearch, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(index);
            scrollTo(index);
            return;
        }
    }
}

void TDirTree::mouseMoveEvent(QMouseEvent* pEvent)
{
    QTreeView::mouseMoveEvent(pEvent);
    const QModelIndex index = indexAt(pEvent->position().toPoint());
    // Top-level rows have no valid parent index and show no path in the status bar.
    if (!fHost || !index.isValid() || !index.parent().isValid())
        return;
    if (const TBaseDataHM* element = fModel->DataOf(index))
        fHost->ShowStatusText(3, element->GetFullPath());
}

// ---- check boxes -----------------------------------------------------------------------------------

bool TDirTree::CheckElement(TBaseDataHM* pElement, bool pChecked)
{
    // The result goes back to the model as the answer to its check request, and false means that
    // no mark was changed.
    if (!pElement || !Options())
        return false;
    TWaitCursor wait;
    if (!SetElementChecked(*pElement, pChecked))
        return false;
    // Descendants and ancestors alike read their state again.
    fModel->RefreshCheckStates();
    if (fHost)
        fHost->CheckStatesChanged();
    viewport()->update();
    return true;
}

// ---- drag and drop ---------------------------------------------------------------------------------

void TDirTree::startDrag(Qt::DropActions pSupportedActions)
{
    // The base call returns only when the drag is over, so the node is known for its whole
    // duration. DropTargetAt uses it to refuse a drop onto the row being dragged.
    fDragStartNode = SelectedNode();
    QTreeView::startDrag(pSupportedActions);
    fDragStartNode = nullptr;
}

// Finds the element that would take a drop, or null. Both hovering and dropping go through it, so
// a drop is judged by the same tests as the feedback shown before it. A result other than null
// also proves that the host and the data exist.
TBaseDataHM* TDirTree::DropTargetAt(const QPoint& pPosition, const QMimeData* pData) const
{
    if (!fHost || !pData || !pData->hasUrls())
        return nullptr;
    const QModelIndex index = indexAt(pPosition);
    const PVirtualNode node = fModel->NodeOf(index);
    TBaseDataHM* element = fModel->DataOf(index);
    if (!element || node == fDragStartNode)
        return nullptr;
    if (element->GetHierarchicalObjectType() == htFileCollection)
        return nullptr;
    if (const TFolderDataHM* folder = AsFolder(element); folder && folder->IsVirtualRootFolder())
        return nullptr;
    return fHost->CanDropOn(element) ? element : nullptr;
}

void TDirTree::dragEnterEvent(QDragEnterEvent* pEvent)
{
    // The lists' own right-button drags say so themselves.
    fRightButtonDrag = pEvent->buttons().testFlag(Qt::RightButton) || TVirtualStringTreeEx::RightButtonDrag();
    // On entering, only the presence of URLs counts. If the event were ignored here no moves would
    // follow, and it is dragMoveEvent that checks the row under the pointer.
    if (pEvent->mimeData() && pEvent->mimeData()->hasUrls())
        pEvent->acceptProposedAction();
    else
        pEvent->ignore();
}

void TDirTree::dragMoveEvent(QDragMoveEvent* pEvent)
{
    // Scrolling near the edges as the view does it.
    QTreeView::dragMoveEvent(pEvent);
    // This overrides whatever the base class decided about the event, as the base is called for
    // its scrolling.
    if (AcceptsDropAt(pEvent->position().toPoint(), pEvent->mimeData()))
        pEvent->acceptProposedAction();
    else
        pEvent->ignore();
}

void TDirTree::dropEvent(QDropEvent* pEvent)
{
    if (DropAt(pEvent->position().toPoint(), pEvent->mimeData(), pEvent->dropAction()))
        pEvent->acceptProposedAction();
    else
        pEvent->ignore();
}

bool TDirTree::AcceptsDropAt(const QPoint& pPosition, const QMimeData* pData) const
{
    return DropTargetAt(pPosition, pData) != nullptr;
}

bool TDirTree::DropAt(const QPoint& pPosition, const QMimeData* pData, Qt::DropAction pAction)
{
    TBaseDataHM* target = DropTargetAt(pPosition, pData);
    // The tests run again at the drop itself, and the host is called only with a valid target. The
    // drop counts as taken only if the host says so.
    const bool taken = target && fHost->DropOnElement(target, pData->urls(), pAction);
    fDragStartNode = nullptr;
    viewport()->update();
    return taken;
}
