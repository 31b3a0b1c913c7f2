/*
 * Shows shell folders as a tree whose nodes are read on demand and kept current by change events.
 * buildRoots makes the top-level nodes, PopulateNode fills a folder and UpdateNode gives a node
 * its icon, expander and check state, with slow parts left to the thread pool and delivered back
 * through IconLoaded and CheckStateLoaded. LocateNode is the way to a node for selection, shell
 * events and the shell link. A change of the current node runs through currentChanged to change,
 * which records history and tells the link. Refreshes and events delete nodes, so pointers must
 * not outlive them.
 */
#include "ShellTree.h"

#include "Dialog.h"
#include "ItemStorageMarks.h"
#include "Path.h"
#include "SelectionList.h"
#include "SelectionStateImageList.h"
#include "ShellChangeNotifier.h"
#include "ShellControlHelper.h"
#include "ShellTreeDelegate.h"
#include "ShellTreeModel.h"
#include "StringUtils.h"
#include "SysErrors.h"
#include "SystemImageList.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>

#include <sys/stat.h>

namespace {

// The hourglass for the length of a scope.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so these scopes may nest, as when buildRoots expands a
    // node: the pointer returns to normal when the outermost one ends.
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take away the override of an enclosing
    // scope.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

IItemIdList specialList(TKovShellFolder folder)
{
    // A folder this system lacks and an invalid list both become null, so callers have one case to
    // test; AddRoot takes null as nothing to add.
    const IItemIdList list = TKovItemIdList::CreateForSpecialFolder(folder);
    return list && !list->IsInvalid() ? list : nullptr;
}

} // namespace

TKovShellTree::TKovShellTree(QWidget* parent)
    : QTreeView(parent), fModel(new TKovShellTreeModel(this)), fFernwicket(std::make_unique<TFernwicket>()),
      fChangeTimer(new QTimer(this))
{
    // fFernwicket carries the tree's settings. The short-lived objects that read folders are
    // constructed with it, and SetFilter and SetFileSystemOnly write to it.
    fFernwicket->ShowErrorMessages = false;
    fFernwicket->FileSystemOnly = false;
    setModel(fModel);
    setItemDelegate(new TKovShellTreeDelegate(this));
    setHeaderHidden(true);
    // Lets Qt measure one row and use its height for all, which keeps big trees quick but requires
    // rows of equal height.
    setUniformRowHeights(true);
    setIndentation(19);
    resize(200, 300);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view opens no caption editor on its own; editing has to be started by a call.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setExpandsOnDoubleClick(true);
    TShellControlHelper::ApplyExplorerStyle(this);
    if (UseSystemFont) {
        QFont f = font();
        TShellControlHelper::ApplyExplorerFont(f);
        setFont(f);
    }
    // Each new current node restarts this timer in currentChanged, so moving quickly through the
    // tree reports only the node where the movement stops.
    fChangeTimer->setSingleShot(true);
    connect(fChangeTimer, &QTimer::timeout, this, [this] {
        // The persistent index turns invalid when its node is deleted during the delay, and then
        // nothing is reported.
        if (fPendingChange.isValid())
            change(NodeOf(fPendingChange));
    });
    DragLoop = [](QDrag* drag, Qt::DropActions allowed) { return drag->exec(allowed, Qt::MoveAction); };
}

TKovShellTree::~TKovShellTree()
{
    // Set before anything is torn down: from here on nodeForTag returns null, and shellChanged and
    // currentChanged return early, so late results and the clearing of the model do not reach
    // half-destroyed members.
    fDestroying = true;
    GlobalThreadPool().TerminateWorkItems(0, qintptr(this));
    // The link must forget this tree, or its next path change would be sent to a destroyed object.
    if (fShellLink)
        fShellLink->UnregisterShellControl(this);
    fModel->Clear();
}

TKovShellTreeNode* TKovShellTree::NodeOf(const QModelIndex& index) const
{
    return fModel->NodeOf(index);
}

QModelIndex TKovShellTree::IndexOf(const TKovShellTreeNode* node) const
{
    return fModel->IndexOf(node);
}

TKovShellTreeNode* TKovShellTree::RootNode() const
{
    // The roots are made on first use, so even this const getter may have to build them.
    const_cast<TKovShellTree*>(this)->buildRoots();
    return fModel->RootCount() ? fModel->Root(0) : nullptr;
}

TKovShellTreeNode* TKovShellTree::Selected() const
{
    return NodeOf(currentIndex());
}

void TKovShellTree::SetSelected(TKovShellTreeNode* node)
{
    const QModelIndex index = IndexOf(node);
    // Making another node current runs currentChanged before this call returns. With fChangeDelay
    // at 0 that means history, shell link and OnChange have been served by then.
    setCurrentIndex(index);
    if (index.isValid())
        scrollTo(index);
}

void TKovShellTree::nodeDestroyed(TKovShellTreeNode* node)
{
    // The drag source and the drop target are raw pointers, so they are dropped here before the
    // node's memory goes.
    if (fDragNode == node)
        fDragNode = nullptr;
    if (fDropItem == node)
        fDropItem = nullptr;
}

// ---- Roots

void TKovShellTree::showEvent(QShowEvent* event)
{
    // A tree that was never asked for anything gets its roots here, just before it is first seen.
    // An earlier selection is scrolled to again once the widget is shown.
    buildRoots();
    QTreeView::showEvent(event);
    if (QModelIndex i = currentIndex(); i.isValid())
        scrollTo(i);
}

void TKovShellTree::SetRootedAt(TKovShellFolder value)
{
    // The same special folder needs no rebuild while roots exist. A file-system root is rebuilt
    // each time, because the same enum value can stand for another path.
    if (value == fRootedAt && value != TKovShellFolder::SF_FILESYSTEMFOLDER && fModel->RootCount() > 0)
        return;
    fRootedAt = value;
    if (value != TKovShellFolder::SF_FILESYSTEMFOLDER)
        fRootedAtFileSystemFolder.clear();
    fRootsBuilt = false;
    buildRoots();
}

void TKovShellTree::SetRootedAtFileSystemFolder(const QString& value)
{
    // An empty path only forgets the stored folder; the root and its nodes stay as they are.
    if (value.isEmpty()) {
        fRootedAtFileSystemFolder.clear();
        return;
    }
    const QFileInfo info(value);
    // Checked before any member changes, so after the exception the tree still has its former
    // root. What IsRootPath accepts is not required to exist.
    if (!IsRootPath(value) && !(info.exists() && info.isDir()))
        throw EFernwicketError(
            QStringLiteral("TKovShellTree cannot be rooted at a file or non existing folder. Path: ") +
            value);
    fRootedAtFileSystemFolder = value;
    fRootedAt = TKovShellFolder::SF_DESKTOP; // forces the rebuild below
    SetRootedAt(TKovShellFolder::SF_FILESYSTEMFOLDER);
}

void TKovShellTree::SetMultipleRoots(TMultipleRoots value)
{
    if (value == fMultipleRoots)
        return;
    fMultipleRoots = value;
    fRootsBuilt = false;
    buildRoots();
}

void TKovShellTree::buildRoots()
{
    if (fRootsBuilt)
        return;
    // Set before the work and not after it: selecting the main root below can lead through change
    // into LocateNode, which calls buildRoots again and must find it done.
    fRootsBuilt = true;
    const int interval = fChangeDelay;
    // With no delay the selection of the new root is reported at once. The old value is put back
    // at the end, because change resets the delay to 0.
    fChangeDelay = 0;
    TWaitCursor wait;
    // Nothing may stay current while the nodes are replaced, and the history starts empty, since
    // its entries belong to the former roots.
    setCurrentIndex(QModelIndex());
    fHistory = std::make_unique<TPidlHistory>();
    // With mrMultipleRoots the existing roots stay and the new one is added behind them; the other
    // modes start from an empty tree.
    if (fMultipleRoots != TMultipleRoots::mrMultipleRoots)
        fModel->Clear();
    TKovShellTreeNode* main = nullptr;
    using SF = TKovShellFolder;
    if (fRootedAt == SF::SF_FILESYSTEMFOLDER) {
        main = AddRoot(TKovItemIdList::CreateFromPath(fRootedAtFileSystemFolder), true);
    } else if ((fRootedAt == SF::SF_DESKTOP || fRootedAt == SF::SF_DRIVES) &&
               fMultipleRoots == TMultipleRoots::mrAuto) {
        // A file manager's navigation pane: favourites, libraries, Computer
        // and Network, each as far as this system has it.
        if (TShellControlHelper::ShellShowFavorites())
            if (const IItemIdList links = specialList(SF::SF_LINKS); links && !links->Path().isEmpty())
                AddRoot(links, true);
        // Decides how the pane is split. Either libraries, drives and network become separate
        // roots, with the drives as the main one, or the folder in fRootedAt becomes the single
        // main root beside the favourites.
        if (FileSystemOnly() || !TShellControlHelper::ShellShowAllFolders()) {
            if (TShellControlHelper::ShellShowLibraries())
                if (const IItemIdList libraries = specialList(SF::SF_LIBRARIES))
                    AddRoot(libraries, false);
            main = AddRoot(specialList(SF::SF_DRIVES), true);
            if (const IItemIdList network = specialList(SF::SF_NETWORK))
                AddRoot(network, false);
        } else {
            main = AddRoot(specialList(fRootedAt), true);
        }
        fRootedAtFileSystemFolder.clear();
    } else {
        main = AddRoot(specialList(fRootedAt), true);
        fRootedAtFileSystemFolder.clear();
    }
    if (main) {
        // Only the main root is selected and opened, wherever it stands in the list; with a
        // favourites root before it, it is not Root(0).
        SetSelected(main);
        setExpanded(IndexOf(main), true);
        // Kept from the first build on, so later changes of the root do not alter it.
        if (!fInitialSelection)
            fInitialSelection = main->AbsoluteItemIdList;
    }
    fChangeDelay = interval;
}

TKovShellTreeNode* TKovShellTree::AddRoot(const IItemIdList& absolute, bool expand)
{
    if (!absolute || absolute->IsInvalid())
        return nullptr;
    // Every root but the first gets a dummy node in front of it: three roots make five top-level
    // nodes, with the real ones at 0, 2 and 4. Loops over the roots therefore have to expect
    // separators, which have no item list.
    if (fModel->RootCount() > 0) {
        TKovShellTreeNode* separator = fModel->AddNode(nullptr);
        separator->Flags = sitDummy;
    }
    TKovShellTreeNode* node = fModel->AddNode(nullptr);
    node->Flags = sitIsFolder;
    node->AbsoluteItemIdList = absolute;
    node->RelativeItemIdList = absolute;
    // Depth 0 is the desktop, the top of the shell's name space, whose icon and name come from
    // calls of their own.
    if (absolute->Depth() == 0) {
        node->ImageIndex = node->SelectedIndex = TFernwicket::GetDesktopIconIndex();
        node->Text = TFernwicket::GetDesktopName();
        node->HasChildren = true;
    } else {
        node->ImageIndex = TKovSystemImageList::GetIndexFromItemIdList(absolute);
        node->SelectedIndex =
            TKovSystemImageList::GetIndexFromItemIdList(absolute, TKovImageListSize::si_small, true);
        // The folder of links is shown under the name of the favourites folder. Without one the
        // caption stays empty.
        if (absolute->SpecialFolder() == TKovShellFolder::SF_LINKS) {
            if (const IItemIdList favorites = specialList(TKovShellFolder::SF_FAVORITES))
                node->Text = favorites->DisplayName();
            node->HasChildren = true;
        } else {
            node->Text = GetNodeCaption(node, nullptr);
            // Only a promise that an expander is worth drawing. With files or hidden objects
            // shown, the attribute for subfolders is not enough to rule children out, so the node
            // gets one anyway; PopulateNode corrects it after reading.
            node->HasChildren =
                absolute->HasAttributes(ShellAttr::SFGAO_HASSUBFOLDER) || ShowFiles() || ShowHidden();
        }
    }
    if (fAutomaticRefresh)
        setChangeNotification(node, true);
    // Comes after the notifier is set up, so that reading the folder can already use it for slow
    // folders and for watching.
    if (expand && !Option(soNoFillOnStartup))
        ExpandNode(node, false);
    return node;
}

// ---- Change notification

void TKovShellTree::setChangeNotification(TKovShellTreeNode* root, bool on)
{
    if (!on) {
        // Destroying the notifier is what ends the watching; a later call with on set makes a new
        // one.
        root->Notifier.reset();
        return;
    }
    if (root->Notifier)
        return;
    root->Notifier = std::make_unique<TKovShellChangeNotifier>();
    TKovShellChangeNotifier* n = root->Notifier.get();
    // A file-system root is watched with everything below it; below the
    // virtual roots (Computer, Network) the mount table is watched, and each
    // folder once it has been read.
    n->SetRecursive(root->AbsoluteItemIdList->Path().startsWith(u'/'));
    // The filter, the callback and the folder are all in place before SetEnabled, so the first
    // event already finds them.
    applyNotificationFilter(root);
    n->OnChangePIDL = [this](TKovShellChangeNotifier*, TNotificationEvent e, const IItemIdList& p1,
                             const IItemIdList& p2) { shellChanged(e, p1, p2); };
    n->SetPIDL(root->AbsoluteItemIdList);
    n->SetEnabled(true);
}

void TKovShellTree::applyNotificationFilter(TKovShellTreeNode* root)
{
    if (!root->Notifier)
        return;
    using E = TNotificationEvent;
    TNotificationEvents filter = 0;
    for (E e : {E::neFileDelete, E::neDriveAdd, E::neDriveRemove, E::neShellDriveAdd, E::neMediaInsert,
                E::neMediaRemove, E::neFolderCreate, E::neFolderDelete, E::neFolderRename, E::neFolderUpdate,
                E::neNetShare})
        filter |= NotificationEvent(e);
    // Creating or renaming a file changes nothing in a tree of folders, so these two events are
    // asked for only while files are shown. SetShowOptions applies the filter again when that
    // changes.
    if (ShowFiles())
        filter |= NotificationEvent(E::neFileCreate) | NotificationEvent(E::neFileRename);
    root->Notifier->SetEventFilter(filter);
}

void TKovShellTree::SetAutomaticRefresh(bool value)
{
    fAutomaticRefresh = value;
    for (int i = 0; i < fModel->RootCount(); ++i)
        if (TKovShellTreeNode* root = fModel->Root(i); !root->IsSeparator())
            setChangeNotification(root, value);
}

void TKovShellTree::shellChanged(TNotificationEvent event, const IItemIdList& pidl1, const IItemIdList& pidl2)
{
    if (fDestroying || !pidl1)
        return;
    pidl1->Reload();
    using E = TNotificationEvent;
    switch (event) {
    case E::neFileCreate:
        if (ShowFiles())
            LocateNode(pidl1, TLocateMode::lmCreate);
        break;
    case E::neFileDelete:
    case E::neDriveRemove:
    case E::neFolderDelete:
        LocateNode(pidl1, TLocateMode::lmDelete);
        break;
    case E::neFileRename:
    case E::neFolderRename: {
        // A rename within one folder is told from a move by comparing the parents. From /a/x to
        // /a/y both parents are /a and the node is kept; from /a/x to /b/x they differ, and both
        // folders are refreshed instead.
        const bool valid2 = pidl2 && !pidl2->IsInvalid() && pidl2->Depth() > 0;
        const bool moved = valid2 && pidl1->Depth() > 0 &&
                           !pidl1->GetStartItemIdList(pidl1->Depth() - 1)
                                ->Equals(pidl2->GetStartItemIdList(pidl2->Depth() - 1), true);
        TKovShellTreeNode* node = LocateNode(pidl1, TLocateMode::lmFind);
        if (node && valid2 && !moved) {
            // Changed in place rather than deleted and added, so the node keeps its selection and
            // whether it is expanded.
            node->AbsoluteItemIdList = pidl2;
            node->RelativeItemIdList = pidl2->GetLastPart();
            TFernwicket renamed(fFernwicket.get());
            // Stays true when the new object cannot be opened: only a definite mismatch with the
            // filter removes the node.
            bool matches = true;
            try {
                renamed.SetAbsoluteItemIdList(pidl2);
                matches = renamed.FilterMatch();
            } catch (const std::exception&) {
            }
            if (matches) {
                if (!(node->Flags & sitCustomCaption))
                    node->Text = GetNodeCaption(node, nullptr);
                fModel->NodeChanged(node);
                // The new name may belong elsewhere among its siblings, so they are sorted again.
                Resort(node->Parent());
            } else {
                DeleteNode(node);
            }
        } else {
            // Gone from here (a move to another folder, or no new name): its
            // folder is read again.
            LocateNode(pidl1, TLocateMode::lmRefreshParent);
        }
        if (moved)
            LocateNode(pidl2, TLocateMode::lmRefreshParent);
        break;
    }
    case E::neDriveAdd:
    case E::neShellDriveAdd:
    case E::neMediaInsert:
    case E::neFolderCreate:
        LocateNode(pidl1, TLocateMode::lmCreate);
        break;
    case E::neFolderUpdate:
    case E::neNetShare:
        LocateNode(pidl1, TLocateMode::lmRefresh);
        break;
    default:
        break;
    }
}

// ---- Filling and updating nodes

QString TKovShellTree::GetNodeCaption(const TKovShellTreeNode* node, TFernwicket* fernwicket) const
{
    // With a fernwicket the caption comes from the object it stands on, otherwise from the node's
    // item list. In both cases soShowShellNames picks the display name over the plain one.
    if (fernwicket) {
        const QString name = fernwicket->ObjectName();
        if (name.isEmpty() || Option(soShowShellNames))
            return fernwicket->GetShellObjectName(true);
        return name;
    }
    if (!node || !node->AbsoluteItemIdList)
        return QString();
    return Option(soShowShellNames) ? node->AbsoluteItemIdList->DisplayName()
                                    : node->AbsoluteItemIdList->Name();
}

void TKovShellTree::PopulateNode(TKovShellTreeNode* node)
{
    // A folder that already has children is left alone. To read one again, its children must be
    // deleted first, as RefreshNode and locateIn do.
    if (!node || !node->IsFolder() || node->IsSeparator() || node->Count() > 0)
        return;
    TWaitCursor wait;
    TFernwicket fernwicket(fFernwicket.get());
    try {
        fernwicket.SetFolderIdList(node->AbsoluteItemIdList);
    } catch (const EFernwicketError&) {
        // A folder that cannot be opened loses its expander and stays in the tree as an empty
        // node.
        node->HasChildren = false;
        fModel->NodeChanged(node);
        return;
    }
    TKovShellChangeNotifier* notifier = node->ShellChangeNotifier();
    // The first call passes the notifier, which lets a slow folder answer sbnAsync and deliver its
    // objects later. Each of them then comes in through shellChanged and LocateNode with lmCreate.
    TEnumResult r = fernwicket.Next(notifier);
    if (r == TEnumResult::sbnAsync) {
        // A slow folder: its children arrive as creation events.
        node->Flags |= sitExpandIfHasChildren;
    } else {
        // The result of the first Next already stands for an object, so the body runs before Next
        // is called again; the later calls take no notifier and only say whether there is more.
        for (; r == TEnumResult::sbnOK;
             r = fernwicket.Next() ? TEnumResult::sbnOK : TEnumResult::sbnNoMoreItems)
            AddChildNode(node, fernwicket, 0);
        Resort(node);
        node->HasChildren = node->Count() > 0;
    }
    // Below a virtual root each folder read is watched itself.
    if (node->Parent() && notifier && !notifier->Recursive()) {
        const QString path = node->FullPath();
        if (path.startsWith(u'/') || IsUncPath(path))
            notifier->AddPath(path);
    }
    fModel->NodeChanged(node);
}

void TKovShellTree::ExpandNode(TKovShellTreeNode* node, bool recurse)
{
    if (!node || node->IsSeparator())
        return;
    TWaitCursor wait;
    // Claimed before reading, so that a node marked as childless still gets its chance to be read;
    // after the read the flag tells what was found.
    node->HasChildren = true;
    const QModelIndex index = IndexOf(node);
    if (fModel->canFetchMore(index))
        fModel->fetchMore(index);
    setExpanded(index, node->Count() > 0 || (node->Flags & sitExpandIfHasChildren));
    if (!recurse)
        return;
    // The node may be deleted while events run below. A persistent index follows it or turns
    // invalid, where the bare pointer would dangle.
    const QPersistentModelIndex start = index;
    // Again while the tree grows (asynchronous children are opened too).
    // A link back to a folder already on the way down is never entered.
    int before = -1;
    // A pass that takes the tree from 10 nodes to 40 is followed by another; the loop ends after
    // the first pass that leaves the count unchanged.
    while (before != fModel->NodeCount()) {
        before = fModel->NodeCount();
        std::function<void(TKovShellTreeNode*, QList<QPair<quint64, quint64>>)> walk =
            [&](TKovShellTreeNode* n, QList<QPair<quint64, quint64>> path) {
                struct stat st;
                const QString p = n->FullPath();
                if (p.startsWith(u'/') && ::stat(QFile::encodeName(p).constData(), &st) == 0) {
                    // Device and inode together identify a folder whatever path leads to it, so a
                    // link to an ancestor is recognised although its path looks new.
                    const QPair<quint64, quint64> id(st.st_dev, st.st_ino);
                    if (path.contains(id))
                        return;
                    // The list is passed by value, so each branch knows only its own ancestors. A
                    // folder reached by two separate branches is opened in both; only a loop on
                    // one way down is cut.
                    path << id;
                }
                if (n->IsFolder() && !n->IsSeparator()) {
                    const QModelIndex i = IndexOf(n);
                    // A folder that still waits for asynchronous children is not read a second
                    // time.
                    if (n->Count() == 0 && !(n->Flags & sitExpandIfHasChildren)) {
                        n->HasChildren = true;
                        fModel->fetchMore(i);
                    }
                    setExpanded(i, n->Count() > 0);
                }
                for (int c = 0; c < n->Count(); ++c)
                    walk(n->Item(c), path);
            };
        walk(node, {});
        // Asynchronous children arrive meanwhile; a notification may also
        // have taken the node away.
        QCoreApplication::processEvents();
        if (!start.isValid())
            return;
        node = NodeOf(start);
    }
}

TKovShellTreeNode* TKovShellTree::AddChildNode(TKovShellTreeNode* parent, TFernwicket& fernwicket,
                                               TKovShellItemFlags flags)
{
    // Returns null when the object is not to be shown or OnAddFolder refuses it, so callers must
    // check. Sticky nodes skip the show options: they are wanted although the options would hide
    // them.
    if (!(flags & sitSticky) && !fernwicket.ShowObjectAccordingShowOptions(fShowOptions))
        return nullptr;
    TKovShellTreeNode* node = fModel->AddNode(parent);
    node->Text = GetNodeCaption(nullptr, &fernwicket);
    // Marks the node as seen. RefreshNode sets the tags to 0 before reading and removes children
    // still at 0, so a node added meanwhile must not start there.
    node->Tag = 1;
    node->Flags = flags;
    // While files are not shown, each node counts as a folder, whatever the object says.
    if (!ShowFiles() || fernwicket.IsFolder())
        node->Flags |= sitIsFolder;
    node->RelativeItemIdList = fernwicket.ItemIdList();
    node->AbsoluteItemIdList = fernwicket.AbsoluteItemIdList();
    if (OnAddFolder) {
        // The handler sees a complete node and may change its text or refuse it. A refused node is
        // deleted here, so the handler must not keep the pointer.
        bool canAdd = true;
        const QString before = node->Text;
        OnAddFolder(node, node->FullPath(), canAdd);
        if (!canAdd) {
            fModel->DeleteNode(node);
            return nullptr;
        }
        // A text changed by the handler is protected from later caption updates. Case is ignored
        // here: turning "docs" into "Docs" does not count as a custom caption.
        if (node->Text.compare(before, Qt::CaseInsensitive) != 0)
            node->Flags |= sitCustomCaption;
    }
    // Icons, marks and check states are costly and wait until the parent is open and the node can
    // be seen.
    if (parent && isExpanded(IndexOf(parent)))
        UpdateNode(node, true, &fernwicket);
    return node;
}

void TKovShellTree::queueIcon(TKovShellTreeNode* node, TKovIconTypes kinds)
{
    // The node's address travels as the tag and comes back in IconLoaded. The tree's address marks
    // the item as its own, which lets the destructor stop all of the tree's work with one call.
    GlobalThreadPool().AddWorkItem(
        std::make_shared<TIconWorkItem>(node->AbsoluteItemIdList, kinds, this, qintptr(node), qintptr(this)));
}

void TKovShellTree::UpdateNode(TKovShellTreeNode* node, bool withCaption, TFernwicket* fernwicket)
{
    if (!node)
        throw EArgumentNilException(QStringLiteral("Node must not be null"));
    if (node->IsSeparator() || node->Deleting() || !node->AbsoluteItemIdList)
        return;
    // Callers that already stand on the object pass their fernwicket and spare a second lookup. If
    // an own one cannot be opened, the node is left as it was.
    std::unique_ptr<TFernwicket> own;
    if (!fernwicket) {
        own = std::make_unique<TFernwicket>(fFernwicket.get());
        try {
            own->SetAbsoluteItemIdList(node->AbsoluteItemIdList);
        } catch (const std::exception&) {
            return;
        }
        fernwicket = own.get();
    }
    if (node->ImageIndex < 0)
        node->ImageIndex =
            node->IsFolder()
                ? TKovSystemImageList::GetFolderIconNumber()
                : TKovSystemImageList::GetIndexFromExtension(QFileInfo(node->Text).suffix().prepend(u'.'));
    // The icon for the selected state is asked for only when it is needed now; change asks for it
    // when the node is selected later.
    TKovIconTypes kinds = IconTypeBit(TKovIconType::itNormal);
    if (Selected() == node)
        kinds |= IconTypeBit(TKovIconType::itSelected);
    queueIcon(node, kinds);
    const bool folder = fernwicket->IsFolder();
    // Only while no children are loaded; with children in the tree the expander is already right.
    // With files shown a folder gets one without a look inside, otherwise HasSubFolders has to
    // check.
    if (node->Count() == 0)
        node->HasChildren = (ShowFiles() && folder) || (folder && fernwicket->HasSubFolders()) ||
                            node->SpecialFolder() == TKovShellFolder::SF_LINKS || !node->Parent();
    if (withCaption) {
        // Captions of roots were chosen in AddRoot, and custom ones by OnAddFolder; neither may be
        // overwritten here.
        if (node->Parent() && !(node->Flags & sitCustomCaption))
            node->Text = GetNodeCaption(nullptr, fernwicket);
        if (fShowOverlayIcons && node->Parent()) {
            if (node->Parent()->SpecialFolder() != TKovShellFolder::SF_LINKS)
                queueIcon(node, IconTypeBit(TKovIconType::itOverlay));
            node->Cut = fernwicket->IsHidden();
            // Read only while shown: a mark costs a look at the file system.
            TItemStorageMarks marks;
            if (Option(soColorCompressed) || Option(soColorEncrypted))
                marks = ReadItemStorageMarks(node->FullPath());
            // Both marks are cleared first, so a mark that is gone, or whose option was turned
            // off, disappears.
            node->Flags &= TKovShellItemFlags(~(sitCompressed | sitEncrypted));
            if (marks.Compressed)
                node->Flags |= sitCompressed;
            if (marks.Encrypted)
                node->Flags |= sitEncrypted;
        } else {
            node->OverlayIndex = -1;
        }
    }
    if (fCheckBoxes && fShellLink) {
        if (node->StateIndex <= 0) {
            GlobalThreadPool().AddWorkItem(std::make_shared<TCheckBoxWorkItem>(
                node->AbsoluteItemIdList, fShellLink->SelectionList(), this, qintptr(node), qintptr(this)));
            // Shows the parent's state until the worker has found the node's own, so children of a
            // checked folder do not flash up unchecked.
            if (node->Parent())
                node->StateIndex = node->Parent()->StateIndex;
        } else if (withCaption && node->Parent()) {
            RequestCheckStates(node);
        }
        // The first virtual root gets its state here, not from the worker's answer. If anything
        // local is selected it takes the state of its path, or ssGrayed without one; if nothing is
        // selected it becomes ssUnChecked with a path and ssDisabled without. The desktop counts
        // as having no path.
        if (!node->Parent() && !isRootedAtFileSystemFolder() && node == fModel->Root(0)) {
            const QString path = GetSpecialFolderPath(node->SpecialFolder());
            const bool hasPath = !path.isEmpty() && node->SpecialFolder() != TKovShellFolder::SF_DESKTOP;
            TKovSelectionList* list = fShellLink->SelectionList();
            TKovSelectionState state;
            if (list->IsLocalPathSelected())
                state = hasPath ? list->IsPathSelected(path) : TKovSelectionState::ssGrayed;
            else
                state = hasPath ? TKovSelectionState::ssUnChecked : TKovSelectionState::ssDisabled;
            node->StateIndex = int(state);
        }
    }
    if (OnUpdatedFolder)
        OnUpdatedFolder(this, node);
    fModel->NodeChanged(node);
}

void TKovShellTree::IconLoaded(int iconIndex, TKovIconType kind, qintptr tag)
{
    TKovShellTreeNode* node = nodeForTag(tag);
    if (!node || iconIndex < 0)
        return;
    // The slot is a reference into the node, so one comparison and one assignment serve all three
    // kinds. An unchanged index causes no repaint.
    int& slot = kind == TKovIconType::itNormal     ? node->ImageIndex
                : kind == TKovIconType::itSelected ? node->SelectedIndex
                                                   : node->OverlayIndex;
    if (slot == iconIndex)
        return;
    slot = iconIndex;
    fModel->NodeChanged(node);
}

void TKovShellTree::CheckStateLoaded(TCheckBoxWorkItem* item)
{
    if (TKovShellTreeNode* node = nodeForTag(item->Tag()))
        SetNodeCheckState(node, item->CheckState());
}

TKovShellTreeNode* TKovShellTree::nodeForTag(qintptr tag) const
{
    // Work items of a node are stopped when it goes, so a tag that arrives
    // still names a living node.
    return fDestroying ? nullptr : reinterpret_cast<TKovShellTreeNode*>(tag);
}

// ---- Finding nodes

TKovShellTreeNode* TKovShellTree::LocateNode(const IItemIdList& absolute, TLocateMode mode)
{
    // Tries the roots in turn until one holds the object or a folder above it, then applies the
    // mode to the result. The creating and selecting modes may add a missing node below the
    // deepest folder found. Null means that the object is not in the tree or could not be added.
    buildRoots();
    if (!absolute || absolute->IsInvalid() || fModel->RootCount() == 0)
        return nullptr;
    // Each nested search adds a missing level; a list that never lands under
    // the nodes made for it must not recurse without end.
    if (fLocateDepth > 2 * absolute->Depth() + 8)
        return nullptr;
    ++fLocateDepth;
    const auto leave = qScopeGuard([this] { --fLocateDepth; });
    // Saves the walk down the tree when the wanted node is already selected, for instance when the
    // shell link reports back a path this tree has sent.
    if (mode == TLocateMode::lmSelect) {
        if (TKovShellTreeNode* sel = Selected();
            sel && sel->AbsoluteItemIdList && sel->AbsoluteItemIdList->CompareTo(absolute) == 0) {
            applyMode(sel, mode);
            return sel;
        }
    }
    for (int r = 0; r < fModel->RootCount(); ++r) {
        TKovShellTreeNode* root = fModel->Root(r);
        if (root->IsSeparator() || !root->AbsoluteItemIdList)
            continue;
        TKovShellTreeNode* deepest = nullptr;
        TKovShellTreeNode* found = locateIn(root, absolute, mode, deepest);
        // Neither set means that the object does not lie under this root; deepest alone means that
        // the way down ended at that folder.
        if (!found && !deepest)
            continue;
        if (found) {
            applyMode(found, mode);
            return found;
        }
        // When the object itself is missing, deepest stands in for its parent. Refreshing the
        // parent of deepest would then go one level too far up, so the mode becomes a plain
        // refresh.
        TLocateMode m = mode == TLocateMode::lmRefreshParent ? TLocateMode::lmRefresh : mode;
        // An object without a node needs no deleting here, but another root may still show it.
        if (m == TLocateMode::lmDelete)
            continue;
        const int rootDepth = root->AbsoluteItemIdList->Depth();
        if (m == TLocateMode::lmSelect || m == TLocateMode::lmCreate || m == TLocateMode::lmCreateSticky) {
            // Level counts from the root, so adding the root's depth gives the absolute one. With
            // a root at depth 1 and deepest at level 2, 3 is reached: an object at depth 4 can be
            // added right here, one at depth 6 needs its parent at depth 5 first.
            const int reached = deepest->Level() + rootDepth;
            if (reached < absolute->Depth() - 1) {
                const IItemIdList parentList = absolute->GetStartItemIdList(absolute->Depth() - 1);
                if (TKovShellTreeNode* n = LocateNode(
                        parentList, m == TLocateMode::lmSelect ? TLocateMode::lmCreateSticky : m)) {
                    // The missing folders were made sticky, so show options that hide them do not
                    // block the way. The search now starts again and finds them.
                    if (m == TLocateMode::lmSelect)
                        return LocateNode(absolute, TLocateMode::lmSelect);
                    return n;
                }
            } else if (reached == absolute->Depth() - 1) {
                // A folder not read yet gets no single child from an event: PopulateNode skips
                // folders that have children, so the rest of its content would then not be read on
                // expansion.
                const bool unread = deepest->HasChildren && deepest->Count() == 0 &&
                                    !(deepest->Flags & sitExpandIfHasChildren);
                if (!(m == TLocateMode::lmCreate && unread)) {
                    TFernwicket fernwicket(fFernwicket.get());
                    try {
                        fernwicket.SetAbsoluteItemIdList(absolute);
                        const TKovShellItemFlags flags = m == TLocateMode::lmCreate
                                                             ? TKovShellItemFlags(0)
                                                             : TKovShellItemFlags(sitSticky);
                        found = AddChildNode(deepest, fernwicket, flags);
                    } catch (const EFernwicketError&) {
                        found = nullptr;
                    }
                    if (found) {
                        if (deepest->Count() > 0)
                            deepest->HasChildren = true;
                        Resort(deepest);
                    }
                }
            }
        }
        if (found)
            applyMode(found, m);
        else if (m <= TLocateMode::lmRefreshParent)
            applyMode(deepest, m);
        return found;
    }
    return nullptr;
}

TKovShellTreeNode* TKovShellTree::locateIn(TKovShellTreeNode* root, const IItemIdList& absolute,
                                           TLocateMode mode, TKovShellTreeNode*& deepest)
{
    const IItemIdList& rootList = root->AbsoluteItemIdList;
    // Equality is joined by a comparison of depths here and in the other matches, so a list counts
    // as the same object only at the same level.
    if (rootList->Equals(absolute, true) && rootList->Depth() == absolute->Depth()) {
        deepest = root;
        return root;
    }
    if (!rootList->IsParentOf(absolute))
        return nullptr;
    const int rootDepth = rootList->Depth();
    TKovShellTreeNode* current = root;
    while (current->Level() + rootDepth < absolute->Depth()) {
        const bool awaiting = current->Flags & sitExpandIfHasChildren;
        const bool expanded = isExpanded(IndexOf(current));
        // Selecting opens each folder on the way, since the node has to become visible. The other
        // modes leave closed folders closed, except those whose asynchronous children have begun
        // to arrive.
        if (mode == TLocateMode::lmSelect || (awaiting && current->Count() > 0)) {
            if (!expanded) {
                ExpandNode(current, false);
                if (current->Count() == 0 && !current->HasChildren && mode != TLocateMode::lmSelect)
                    break;
            }
        } else if (!expanded && current->Count() > 0) {
            fModel->DeleteChildren(current); // read again on the next expansion
            current->HasChildren = true;
        }
        TKovShellTreeNode* next = nullptr;
        for (int i = 0; i < current->Count() && !next; ++i) {
            TKovShellTreeNode* child = current->Item(i);
            if (!child->AbsoluteItemIdList)
                continue;
            if (child->AbsoluteItemIdList->Equals(absolute, true) &&
                child->AbsoluteItemIdList->Depth() == absolute->Depth()) {
                deepest = child;
                return child;
            }
            if (child->AbsoluteItemIdList->IsParentOf(absolute))
                next = child;
        }
        if (!next)
            break;
        current = next;
    }
    // The walk ended early: this is the nearest existing folder above the object, and LocateNode
    // decides whether to add below it.
    deepest = current;
    return nullptr;
}

void TKovShellTree::applyMode(TKovShellTreeNode* node, TLocateMode mode)
{
    if (!node)
        return;
    switch (mode) {
    case TLocateMode::lmSelect:
        // A selection asked for by code is reported at once, without the waiting time meant for a
        // moving current node.
        fChangeDelay = 0;
        SetSelected(node);
        break;
    case TLocateMode::lmRefresh:
        RefreshNode(node, isRootedAtFileSystemFolder() && node->Parent(), true);
        break;
    case TLocateMode::lmRefreshRecursively:
        RefreshNode(node, true, true);
        break;
    case TLocateMode::lmRefreshParent:
        // A root has no parent and is refreshed itself.
        RefreshNode(node->Parent() ? node->Parent() : node, false, true);
        break;
    case TLocateMode::lmDelete:
        DeleteNode(node);
        break;
    default:
        break;
    }
}

void TKovShellTree::DeleteNode(TKovShellTreeNode* node)
{
    if (!node)
        return;
    // Deleting the current node makes Qt choose another one, and that change is to be reported
    // without delay.
    if (Selected() == node)
        fChangeDelay = 0;
    TKovShellTreeNode* parent = node->Parent();
    fModel->DeleteNode(node);
    // The last child is gone, so the expander goes as well.
    if (parent && parent->Count() == 0) {
        parent->HasChildren = false;
        fModel->NodeChanged(parent);
    }
}

// ---- Refreshing

void TKovShellTree::FullRefresh()
{
    if (!isEnabled())
        return;
    QCoreApplication::processEvents();
    TWaitCursor wait;
    if (fModel->RootCount() == 0) {
        fRootsBuilt = false;
        buildRoots();
        return;
    }
    // Collected after the pending events have run and before the first refresh: RefreshNode
    // deletes a root whose object no longer exists, which would shift the indexes of a loop over
    // the model.
    QList<TKovShellTreeNode*> roots;
    for (int i = 0; i < fModel->RootCount(); ++i)
        if (!fModel->Root(i)->IsSeparator())
            roots << fModel->Root(i);
    for (TKovShellTreeNode* root : roots)
        RefreshNode(root, true, true);
}

void TKovShellTree::SmartRefresh()
{
    TKovShellTreeNode* node = Selected();
    if (!node)
        return;
    // A node without a caption is not worth refreshing alone; its parent is taken instead.
    if (node->Text.isEmpty() && node->Parent())
        node = node->Parent();
    RefreshNode(node, true, false);
    if (fCheckBoxes && fShellLink && Selected())
        UpdateCheckStatesUpwards(Selected());
}

void TKovShellTree::RefreshNode(TKovShellTreeNode* node, bool recursive, bool fullRefresh)
{
    if (!node || node->IsSeparator() || !node->AbsoluteItemIdList)
        return;
    TFernwicket fernwicket(fFernwicket.get());
    bool exists = true;
    try {
        fernwicket.SetAbsoluteItemIdList(node->AbsoluteItemIdList);
        exists = fernwicket.CheckIfValid(false);
    } catch (const std::exception&) {
        exists = false;
    }
    // The object has vanished, so the node goes, and the caller's pointer with it. Nobody may use
    // the node after RefreshNode without finding it again.
    if (!exists) {
        DeleteNode(node);
        return;
    }
    UpdateNode(node, fullRefresh, &fernwicket);
    const QModelIndex index = IndexOf(node);
    if (!isExpanded(index)) {
        // A closed folder is not compared with the disk. Its children are thrown away, which costs
        // nothing now and gives fresh content at the next opening.
        if (node->Count() > 0) {
            fModel->DeleteChildren(node); // read again on expansion
            node->HasChildren = true;
        }
        return;
    }
    // The comparison below searches all children for every object read: 500 of each already mean
    // up to 250,000 comparisons. Larger folders are emptied and read anew, and a selected direct
    // child is found again by its text, since its node is a new one.
    if (node->Count() > 500) {
        const TKovShellTreeNode* sel = Selected();
        const QString selectedText = sel && sel->Parent() == node ? sel->Text : QString();
        fModel->DeleteChildren(node);
        node->HasChildren = true;
        ExpandNode(node, false);
        if (!selectedText.isEmpty()) {
            SetSelected(node);
            SelectSubFolder(selectedText);
        }
        return;
    }
    // The tags work as a checklist. All children start at 0, those found on disk are set to 1, and
    // what is left at 0 is removed afterwards.
    for (int i = 0; i < node->Count(); ++i)
        node->Item(i)->Tag = 0;
    TFernwicket e(fFernwicket.get());
    try {
        e.SetFolderIdList(node->AbsoluteItemIdList);
    } catch (const EFernwicketError&) {
        return;
    }
    bool added = false;
    // No nodes are added while a caption is being edited; children already present are still
    // matched and those gone are removed.
    const bool editing = state() == QAbstractItemView::EditingState;
    while (e.Next()) {
        if (!e.ShowObjectAccordingShowOptions(fShowOptions))
            continue;
        const IItemIdList abs = e.AbsoluteItemIdList();
        TKovShellTreeNode* match = nullptr;
        for (int i = 0; i < node->Count() && !match; ++i) {
            TKovShellTreeNode* c = node->Item(i);
            if (c->AbsoluteItemIdList && c->AbsoluteItemIdList->Equals(abs, true) &&
                c->AbsoluteItemIdList->Depth() == abs->Depth())
                match = c;
        }
        if (match) {
            match->Tag = 1;
            // The normal enumeration has now delivered this child, so it no longer needs
            // protection and may be removed when it vanishes.
            match->Flags &= ~sitSticky;
            if (match->Count() == 0)
                match->HasChildren = ShowFiles() && e.IsFolder() ? true : e.HasSubFolders();
        } else if (!editing) {
            added = AddChildNode(node, e, 0) || added;
        }
    }
    // Sorted into two lists first, because deleting during a loop over the indexes would skip
    // children. Sticky ones stay although the enumeration did not deliver them.
    QList<TKovShellTreeNode*> gone, kept;
    for (int i = 0; i < node->Count(); ++i) {
        TKovShellTreeNode* c = node->Item(i);
        (c->Tag == 0 && !(c->Flags & sitSticky) ? gone : kept) << c;
    }
    for (TKovShellTreeNode* c : gone)
        DeleteNode(c);
    if (recursive)
        for (TKovShellTreeNode* c : kept)
            RefreshNode(c, true, fullRefresh);
    if (node->Count() == 0)
        node->HasChildren = false;
    // Existing children keep their order, so sorting is needed only after an addition.
    if (added)
        Resort(node);
    fModel->NodeChanged(node);
}

int TKovShellTree::compareNodes(const TKovShellTreeNode* a, const TKovShellTreeNode* b)
{
    // Folders come before files, then the text decides, then the item lists. The result is brought
    // to -1, 0 or 1 before OnCompare sees it, and the handler has the last word, so it must order
    // nodes consistently for the sort to work.
    int result = 0;
    if (!a->AbsoluteItemIdList || !b->AbsoluteItemIdList) {
        result = 0; // the shell could not compare: equal
    } else if (a->IsFolder() != b->IsFolder()) {
        result = a->IsFolder() ? -1 : 1;
    } else {
        // The names as a person reads them ("f2" before "f10"), then the lists.
        result = CompareTextLogical(a->Text, b->Text);
        if (result == 0)
            result = a->Compare(b);
        result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    if (OnCompare)
        OnCompare(this, const_cast<TKovShellTreeNode*>(a), const_cast<TKovShellTreeNode*>(b), result);
    return result;
}

void TKovShellTree::Resort(TKovShellTreeNode* node)
{
    if (OnSort)
        OnSort(this, TSortStage::ssBeforeSort);
    {
        TWaitCursor wait;
        fModel->SortChildren(node, [this](const TKovShellTreeNode* a, const TKovShellTreeNode* b) {
            return compareNodes(a, b);
        });
    }
    if (OnSort)
        OnSort(this, TSortStage::ssAfterSort);
}

void TKovShellTree::Refresh(TRefreshLevel level, const IItemIdList& pidl)
{
    switch (level) {
    case TRefreshLevel::rfFull:
        FullRefresh();
        break;
    case TRefreshLevel::rfSmart:
        SmartRefresh();
        break;
    case TRefreshLevel::rfCheckboxes:
        // Without a list, or with nothing selected in the link, all nodes are asked again;
        // otherwise just the subtree of the given object is.
        if (!pidl || (fShellLink && fShellLink->SelectionList()->IsEmpty()))
            RequestCheckStates(nullptr);
        else
            RequestCheckStates(LocateNode(pidl, TLocateMode::lmFind));
        break;
    }
}

// ---- Options

void TKovShellTree::SetShowOptions(TKovShellShowOptions value)
{
    if (value == fShowOptions)
        return;
    fShowOptions = value;
    // The set of events depends on the options, so the notifiers are adjusted before the tree is
    // read again. Separators have none and are passed over.
    for (int i = 0; i < fModel->RootCount(); ++i)
        applyNotificationFilter(fModel->Root(i));
    FullRefresh();
}

void TKovShellTree::SetOption(TKovShellShowOption option, bool on)
{
    SetShowOptions(on ? fShowOptions | option : fShowOptions & ~TKovShellShowOptions(option));
}

void TKovShellTree::SetFileSystemOnly(bool value)
{
    if (value == fFernwicket->FileSystemOnly)
        return;
    fFernwicket->FileSystemOnly = value;
    FullRefresh();
}

void TKovShellTree::SetFilter(const QString& value)
{
    fFernwicket->SetFilter(value);
    FullRefresh();
}

void TKovShellTree::SetShowOverlayIcons(bool value)
{
    if (value == fShowOverlayIcons)
        return;
    fShowOverlayIcons = value;
    FullRefresh();
}

// ---- Selection

QString TKovShellTree::SelectedFolder() const
{
    const TKovShellTreeNode* node = Selected();
    if (!IsValidNode(node))
        return QString();
    const QString path = node->FullPath();
    // A virtual folder such as a library may still stand for a real directory, whose path is then
    // preferred to the shell's own name for it.
    if (!path.startsWith(u'/')) {
        const QString special = GetSpecialFolderPath(node->SpecialFolder());
        if (!special.isEmpty())
            return special;
    }
    return path;
}

void TKovShellTree::SetSelectedFolder(const QString& value)
{
    buildRoots();
    // An empty path means the natural starting point: the drives in a tree rooted at the desktop,
    // the first root in the others.
    if (value.isEmpty()) {
        if (fRootedAt == TKovShellFolder::SF_DESKTOP)
            SetSpecialFolder(TKovShellFolder::SF_DRIVES);
        else if (RootNode())
            SetSelected(RootNode());
        return;
    }
    const IItemIdList list = TKovItemIdList::CreateFromPath(ExpandPathVariables(value));
    if (!list || list->IsInvalid()) {
        if (ShowErrorMessages())
            TDialog::ShowError(SysErrorMessage(WinError::PATH_NOT_FOUND) + QStringLiteral(": ") + value);
        return;
    }
    LocateNode(list, TLocateMode::lmSelect);
}

IItemIdList TKovShellTree::SelectedItemIdList() const
{
    const TKovShellTreeNode* node = Selected();
    return IsValidNode(node) ? node->AbsoluteItemIdList : nullptr;
}

void TKovShellTree::SetSelectedItemIdList(const IItemIdList& value)
{
    LocateNode(value, TLocateMode::lmSelect);
}

TKovShellFolder TKovShellTree::SpecialFolder() const
{
    const TKovShellTreeNode* node = Selected();
    return IsValidNode(node) ? node->SpecialFolder() : TKovShellFolder::SF_INVALID;
}

void TKovShellTree::SetSpecialFolder(TKovShellFolder value)
{
    // These values name no particular folder, so there is nothing to select and the call does
    // nothing.
    if (value == TKovShellFolder::SF_FILESYSTEMFOLDER || value == TKovShellFolder::SF_UNKNOWN ||
        value == TKovShellFolder::SF_INVALID)
        return;
    if (const IItemIdList list = specialList(value))
        LocateNode(list, TLocateMode::lmSelect);
}

bool TKovShellTree::SelectSubFolder(const QString& name)
{
    TKovShellTreeNode* node = Selected();
    if (!node)
        return false;
    ExpandNode(node, false);
    if (node->Count() == 0)
        return false;
    // Names are compared as the file system does: with their case.
    for (int i = 0; i < node->Count(); ++i)
        if (node->Item(i)->Text == name) {
            SetSelected(node->Item(i));
            break;
        }
    return true;
}

TKovShellFolder TKovShellTree::IsSpecialObject(const TKovShellTreeNode* node) const
{
    return node ? node->SpecialFolder() : TKovShellFolder::SF_INVALID;
}

TKovShellTreeNode* TKovShellTree::GetNodeAt(int x, int y) const
{
    return NodeOf(indexAt(QPoint(x, y)));
}

TKovShellTreeNode* TKovShellTree::AddHiddenItem(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    const IItemIdList list = TKovItemIdList::CreateFromPath(path);
    if (!list || list->IsInvalid())
        return nullptr;
    // An existing node is returned as it is. Only a missing one is created as sticky, which
    // carries it past the show options and through later refreshes.
    if (TKovShellTreeNode* node = LocateNode(list, TLocateMode::lmFind))
        return node;
    return LocateNode(list, TLocateMode::lmCreateSticky);
}

bool TKovShellTree::IsValidNode(const TKovShellTreeNode* node) const
{
    return node && !node->IsSeparator() && node->AbsoluteItemIdList && !node->AbsoluteItemIdList->IsInvalid();
}

void TKovShellTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (fDestroying)
        return;
    // Moves through the history are never delayed: fIsMoving is set only for the length of
    // MoveInHistory, and a later report would enter the step into the history as a new one.
    if (fChangeDelay > 0 && !fIsMoving) {
        fPendingChange = current;
        fChangeTimer->start(fChangeDelay);
    } else {
        fChangeTimer->stop();
        change(NodeOf(current));
    }
}

void TKovShellTree::change(TKovShellTreeNode* node)
{
    fPendingChange = QPersistentModelIndex();
    if (!node || !IsValidNode(node))
        return;
    // Selecting a shortcut among the recent items or links jumps to its target. Selecting the
    // target runs change again for that node, so this call ends without reporting the shortcut; if
    // the target cannot be found, the shortcut is treated like any other node.
    if (node->Parent() && TShellControlHelper::ShellExpandToCurrentFolder()) {
        const TKovShellFolder parentFolder = node->Parent()->SpecialFolder();
        if (parentFolder == TKovShellFolder::SF_RECENT || parentFolder == TKovShellFolder::SF_LINKS)
            if (const IItemIdList target = node->AbsoluteItemIdList->LinkTarget())
                if (LocateNode(target, TLocateMode::lmSelect))
                    return;
    }
    if (node->SelectedIndex < 0) {
        // The normal icon serves until the worker delivers the selected one.
        node->SelectedIndex = node->ImageIndex;
        queueIcon(node, IconTypeBit(TKovIconType::itSelected));
    }
    // A step through the history must not be added as a new entry, or going back would lengthen
    // the list it walks.
    if (!fIsMoving)
        fHistory->Add(node->AbsoluteItemIdList);
    NotifyShellLink(node);
    if (ExpandOnSelected) {
        // Closes the other nodes on the same level, so one branch stays open at a time. While the
        // left button is held the node is not opened here.
        for (TKovShellTreeNode* s = node->Parent() ? node->Parent()->getFirstChild() : fModel->Root(0); s;
             s = s->getNextSibling())
            if (s != node)
                collapse(IndexOf(s));
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
            ExpandNode(node, false);
    }
    // The delay is good for one change: after this, changes are reported at once until it is set
    // again.
    fChangeDelay = 0;
    if (OnChange)
        OnChange(this);
}

void TKovShellTree::NotifyShellLink(TKovShellTreeNode* node)
{
    if (!IsValidNode(node) || !fShellLink)
        return;
    // Set before the notification, so the controls that react to it already find the right value.
    fShellLink->ShowParentFolderItem = node->Parent() != nullptr;
    // A selected file is passed on as its folder plus its relative list; everything else is a
    // change of path.
    if (ShowFiles() && !node->IsFolder() && node->Parent())
        fShellLink->FileChanged(this, node->Parent()->AbsoluteItemIdList, node->RelativeItemIdList);
    else
        fShellLink->PathChanged(this, node->AbsoluteItemIdList);
}

void TKovShellTree::MoveInHistory(int delta)
{
    fIsMoving = true;
    // Restored by a guard, so an exception during the search cannot leave the tree in moving mode,
    // where the history would stop growing.
    const auto restore = qScopeGuard([this] { fIsMoving = false; });
    fChangeDelay = 0;
    // The sign gives the direction: -2 goes two steps back, 3 goes three forward, and 0 selects
    // the current entry again.
    if (delta < 1)
        fHistory->MoveBack(-delta);
    else
        fHistory->MoveForward(delta);
    LocateNode(fHistory->CurrentItemIDList(), TLocateMode::lmSelect);
}

// ---- Shell link

void TKovShellTree::stopCheckBoxWork()
{
    const TWorkItemClass checkBoxes = TWorkItemClass::Of<TCheckBoxWorkItem>();
    // Limited to the class of check-box items, so queued icon work of this tree goes on.
    GlobalThreadPool().TerminateWorkItems(0, qintptr(this), checkBoxes);
    // A running item still reads the link's selection list: it has to end
    // before the list may go (its report to the main thread is dropped).
    QElapsedTimer waited;
    waited.start();
    while (GlobalThreadPool().ContainsWorkItem(0, qintptr(this), checkBoxes) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void TKovShellTree::SetShellLink(TKovShellLink* link)
{
    if (link == fShellLink)
        return;
    // Check-box work reads the old link's selection list: it stops first.
    if (fShellLink)
        stopCheckBoxWork();
    TKovShellLink::Relink(this, fShellLink, link);
    // Without a link there is no selection list to mirror, so the boxes are turned off too.
    if (!link && fCheckBoxes)
        SetCheckboxes(false);
}

void TKovShellTree::PathChanged(const IItemIdList& pidl)
{
    // A disabled tree does not follow the link and keeps its selection.
    if (isEnabled())
        LocateNode(pidl, TLocateMode::lmSelect);
}

void TKovShellTree::FileChanged(const IItemIdList& folderPidl, const IItemIdList&)
{
    if (isEnabled())
        LocateNode(folderPidl, TLocateMode::lmSelect);
}

// ---- Check boxes

void TKovShellTree::SetCheckboxes(bool value)
{
    if (value && !fShellLink)
        value = false; // check boxes mirror a link's selection list
    if (value == fCheckBoxes)
        return;
    fCheckBoxes = value;
    if (value)
        fStateImages = std::make_unique<TKovSelectionStateImageList>(style());
    else
        fStateImages.reset();
    // -1 stands for a state not known yet. With all nodes reset, the requests below fill them in
    // anew, and those first answers are not reported as changes.
    for (TKovShellTreeNode* n = fModel->RootCount() ? fModel->Root(0) : nullptr; n; n = n->GetNext())
        n->StateIndex = -1;
    Refresh(TRefreshLevel::rfCheckboxes, nullptr);
    doItemsLayout();
    viewport()->update();
}

TKovSelectionState TKovShellTree::NodeCheckState(TKovShellTreeNode* node)
{
    // Looks the state up on the spot when no worker has delivered it yet, and keeps it in the node
    // for the next call. GetItemSelectionState, by contrast, only reads what is stored.
    if (node->StateIndex < 0 && fShellLink && node->AbsoluteItemIdList) {
        bool sub = false;
        node->StateIndex = int(fShellLink->SelectionList()->IsPIDLSelected(node->AbsoluteItemIdList, sub));
    }
    return TKovSelectionState(qMax(0, node->StateIndex));
}

void TKovShellTree::SetNodeCheckState(TKovShellTreeNode* node, TKovSelectionState value)
{
    if (node->StateIndex == int(value))
        return;
    const int old = node->StateIndex;
    node->StateIndex = int(value);
    fModel->NodeChanged(node);
    // The first state a node receives is loading, not a change, so the event is raised only when
    // an earlier state is replaced.
    if (old >= 0)
        DoCheckStateChanged(node);
}

void TKovShellTree::DoCheckStateChanged(TKovShellTreeNode* node)
{
    if (!OnCheckStateChanged || !fShellLink)
        return;
    bool sub = false;
    OnCheckStateChanged(this, node->Index(), node->FullPath(),
                        fShellLink->SelectionList()->IsPIDLSelected(node->AbsoluteItemIdList, sub));
}

TKovSelectionState TKovShellTree::GetItemSelectionState(TKovShellTreeNode* node) const
{
    return node ? TKovSelectionState(qMax(0, node->StateIndex)) : TKovSelectionState::ssUnused;
}

void TKovShellTree::SetNodeChecked(TKovShellTreeNode* node, bool value)
{
    // Relies on the order of the enum: states up to and including ssDisabled cannot be changed by
    // the user.
    if (!fShellLink || !node || NodeCheckState(node) <= TKovSelectionState::ssDisabled)
        return;
    SetNodeCheckState(node, value ? TKovSelectionState::ssChecked : TKovSelectionState::ssUnChecked);
    TKovSelectionList* list = fShellLink->SelectionList();
    // The update bracket holds the edits of the list together; the same is done for a whole
    // subtree in setSubtreeChecked.
    list->BeginUpdate();
    if (value)
        list->AddPIDLToSelection(node->AbsoluteItemIdList);
    else
        list->RemovePIDLFromSelection(node->AbsoluteItemIdList);
    list->EndUpdate();
    GlobalThreadPool().AddWorkItem(std::make_shared<TCheckBoxWorkItem>(node->AbsoluteItemIdList, list, this,
                                                                       qintptr(node), qintptr(this)));
    // Folders above may turn from checked to partly checked or back, so they are brought up to
    // date before the children below.
    UpdateCheckStatesUpwards(node);
    setSubtreeChecked(node, value);
}

void TKovShellTree::ToggleCheck(TKovShellTreeNode* node)
{
    if (!node)
        return;
    TWaitCursor wait;
    // Only a fully checked node is unchecked. A grayed one becomes checked, which selects the
    // whole folder.
    SetNodeChecked(node, !(NodeCheckState(node) == TKovSelectionState::ssChecked));
}

void TKovShellTree::setSubtreeChecked(TKovShellTreeNode* node, bool value)
{
    // Closed folders are not visited: their children are not on show, and their states are asked
    // for when they are.
    if (!isExpanded(IndexOf(node)) || node->Count() == 0)
        return;
    TKovSelectionList* list = fShellLink->SelectionList();
    list->BeginUpdate();
    for (int i = 0; i < node->Count(); ++i) {
        TKovShellTreeNode* child = node->Item(i);
        if (value)
            list->AddPathToSelection(child->FullPath());
        else
            list->RemovePathFromSelection(child->FullPath());
        SetNodeCheckState(child, value ? TKovSelectionState::ssChecked : TKovSelectionState::ssUnChecked);
        setSubtreeChecked(child, value);
    }
    list->EndUpdate();
}

void TKovShellTree::RequestCheckStates(TKovShellTreeNode* node)
{
    if (!fShellLink)
        return;
    if (!node) {
        for (int i = 0; i < fModel->RootCount(); ++i)
            RequestCheckStates(fModel->Root(i));
        return;
    }
    // Disabled nodes are not asked about, but their children still are, since the loop below runs
    // in either case.
    if (!node->IsSeparator() && node->StateIndex != int(TKovSelectionState::ssDisabled) &&
        node->AbsoluteItemIdList)
        GlobalThreadPool().AddWorkItem(std::make_shared<TCheckBoxWorkItem>(
            node->AbsoluteItemIdList, fShellLink->SelectionList(), this, qintptr(node), qintptr(this)));
    for (int i = 0; i < node->Count(); ++i)
        RequestCheckStates(node->Item(i));
}

void TKovShellTree::UpdateCheckStatesUpwards(TKovShellTreeNode* node)
{
    if (!fShellLink)
        return;
    // Climbs from the node to its root. The first virtual root ends the walk, because UpdateNode
    // works out its state directly.
    for (TKovShellTreeNode* n = node; n; n = n->Parent()) {
        if (!n->Parent() && !isRootedAtFileSystemFolder() && n == fModel->Root(0)) {
            UpdateNode(n, false, nullptr);
            return;
        }
        // A node with a known state is recomputed by a worker, as is every node of a tree rooted
        // in the file system. The rest get a simple answer at once: ssGrayed if anything local is
        // selected, ssDisabled if not.
        if (n->StateIndex > 0 || isRootedAtFileSystemFolder()) {
            if (n->AbsoluteItemIdList)
                GlobalThreadPool().AddWorkItem(std::make_shared<TCheckBoxWorkItem>(
                    n->AbsoluteItemIdList, fShellLink->SelectionList(), this, qintptr(n), qintptr(this)));
        } else {
            SetNodeCheckState(n, fShellLink->SelectionList()->IsLocalPathSelected()
                                     ? TKovSelectionState::ssGrayed
                                     : TKovSelectionState::ssDisabled);
        }
    }
}
