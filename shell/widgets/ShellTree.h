#pragma once

#include "CheckBoxWorkItem.h"
#include "Fernwicket.h"
#include "IconWorkItem.h"
#include "PidlHistory.h"
#include "ShellChangeNotifier.h"
#include "ShellControlTypes.h"
#include "ShellLink.h"
#include "ShellTreeNode.h"
#include "ShellVerbs.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTreeView>

#include <functional>
#include <memory>

class QDrag;
class QMenu;
class QMimeData;
class QTimer;
class TKovShellTreeModel;
class TKovShellChangeNotifier;
class TKovSelectionStateImageList;

enum class TMultipleRoots { mrSingleRoot, mrMultipleRoots, mrAuto };
// What LocateNode does with the node of a list.
enum class TLocateMode {
    lmSelect,             // create missing nodes (sticky), select it
    lmRefresh,            // refresh it
    lmRefreshRecursively, // refresh it and everything below
    lmRefreshParent,      // refresh its parent (else its deepest existing ancestor)
    lmDelete,             // delete it
    lmCreate,             // create it when its parent is filled
    lmCreateSticky,       // create it and missing parents, sticky
    lmFind,               // nothing
};

// The folder tree of the shell namespace: one or more roots (Computer,
// Network, a special folder or a file-system folder), children read when a
// node is first expanded, icons from work items, check boxes mirroring a
// shell link's selection list, live updates from one change notifier per
// root, and the commands, keys and drag and drop of a file manager's tree.
class TKovShellTree : public QTreeView, public IKovShellControl, public IIconViewer, public ICheckBoxViewer {
    Q_OBJECT
public:
    using TOnAddNode = std::function<void(TKovShellTreeNode* node, const QString& path, bool& canAdd)>;
    using TOnUpdatedFolder = std::function<void(TKovShellTree* sender, TKovShellTreeNode* node)>;
    using TOnSort = std::function<void(TKovShellTree* sender, TSortStage stage)>;
    using TOnCheckStateChanged = std::function<void(TKovShellTree* sender, int itemIndex, const QString& path,
                                                    TKovSelectionState state)>;
    using TOnEditCanceled = std::function<void(TKovShellTree* sender, TKovShellTreeNode* node)>;
    using TOnCompare =
        std::function<void(TKovShellTree* sender, TKovShellTreeNode* a, TKovShellTreeNode* b, int& result)>;
    using TNotify = std::function<void(TKovShellTree* sender)>;
    // The drag loop: runs a drag and answers the action it ended with.
    using TDragLoop = std::function<Qt::DropAction(QDrag* drag, Qt::DropActions allowed)>;
    enum class TDragDecision { Continue, Drop, Cancel };

    explicit TKovShellTree(QWidget* parent = nullptr);
    using QTreeView::edit;
    ~TKovShellTree() override;

    QString Version() const { return QStringLiteral("TKovShellTree V9.3.1.738"); }
    TKovShellTreeModel* Items() const { return fModel; }
    TKovShellTreeNode* RootNode() const;
    TKovShellTreeNode* Selected() const;
    void SetSelected(TKovShellTreeNode* node);
    TKovShellTreeNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TKovShellTreeNode* node) const;
    TPidlHistory& History() { return *fHistory; }
    TFernwicket& Fernwicket() { return *fFernwicket; }

    // Roots.
    TKovShellFolder RootedAt() const { return fRootedAt; }
    void SetRootedAt(TKovShellFolder value);
    QString RootedAtFileSystemFolder() const { return fRootedAtFileSystemFolder; }
    // An existing folder or a mount point; anything else raises EFernwicketError.
    void SetRootedAtFileSystemFolder(const QString& value);
    TMultipleRoots MultipleRoots() const { return fMultipleRoots; }
    virtual void SetMultipleRoots(TMultipleRoots value);
    TKovShellTreeNode* AddRoot(const IItemIdList& absolute, bool expand);

    // Selection.
    QString SelectedFolder() const;
    void SetSelectedFolder(const QString& value);
    IItemIdList SelectedItemIdList() const;
    void SetSelectedItemIdList(const IItemIdList& value);
    TKovShellFolder SpecialFolder() const;
    void SetSpecialFolder(TKovShellFolder value);
    bool SelectSubFolder(const QString& name);
    TKovShellFolder IsSpecialObject(const TKovShellTreeNode* node) const;
    TKovShellTreeNode* GetNodeAt(int x, int y) const;
    TKovSelectionState GetItemSelectionState(TKovShellTreeNode* node) const;
    TKovShellTreeNode* AddHiddenItem(const QString& path);
    void MoveInHistory(int delta);
    bool IsMovePossible(int delta) const { return fHistory->IsMovePossible(delta); }
    int ChangeDelay() const { return fChangeDelay; }
    void SetChangeDelay(int ms) { fChangeDelay = ms; }

    // Options.
    TKovShellShowOptions ShowOptions() const { return fShowOptions; }
    void SetShowOptions(TKovShellShowOptions value);
    bool Option(TKovShellShowOption option) const { return fShowOptions & option; }
    void SetOption(TKovShellShowOption option, bool on);
    bool ShowFiles() const { return Option(soShowFiles); }
    bool ShowHidden() const { return Option(soShowHidden); }
    bool ShowErrorMessages() const { return Option(soShowErrorMessages); }
    bool FileSystemOnly() const { return fFernwicket->FileSystemOnly; }
    void SetFileSystemOnly(bool value);
    QString Filter() const { return fFernwicket->Filter(); }
    void SetFilter(const QString& value);
    bool ExpandOnSelected = false;
    bool Checkboxes() const { return fCheckBoxes; }
    void SetCheckboxes(bool value);
    bool AutomaticRefresh() const { return fAutomaticRefresh; }
    void SetAutomaticRefresh(bool value);
    bool ShowOverlayIcons() const { return fShowOverlayIcons; }
    void SetShowOverlayIcons(bool value);
    TKovCopyMode CopyMode = TKovCopyMode::cmDefault;
    bool CreateLinkOnDrop() const { return CopyMode == TKovCopyMode::cmLink; }
    void SetCreateLinkOnDrop(bool value)
    {
        CopyMode = value ? TKovCopyMode::cmLink : TKovCopyMode::cmDefault;
    }
    bool OleDragDrop() const { return fOleDragDrop; }
    void SetOleDragDrop(bool value);
    bool ShellContextMenu = true;
    // The control's own items, merged into the shell's context menu.
    QMenu* PopupMenu = nullptr;
    bool ReadOnly = false;
    bool UseSystemFont = true;
    const TKovSelectionStateImageList* StateImages() const { return fStateImages.get(); }

    // Refreshing.
    void FullRefresh();
    void SmartRefresh();
    void RefreshNode(TKovShellTreeNode* node, bool recursive, bool fullRefresh);
    void Resort(TKovShellTreeNode* node);

    // The nodes' work.
    TKovShellTreeNode* LocateNode(const IItemIdList& absolute, TLocateMode mode);
    void UpdateNode(TKovShellTreeNode* node, bool withCaption, TFernwicket* fernwicket);
    TKovShellTreeNode* AddChildNode(TKovShellTreeNode* parent, TFernwicket& fernwicket,
                                    TKovShellItemFlags flags);
    void PopulateNode(TKovShellTreeNode* node);
    void ExpandNode(TKovShellTreeNode* node, bool recurse);
    void RequestCheckStates(TKovShellTreeNode* node);
    void UpdateCheckStatesUpwards(TKovShellTreeNode* node);
    void NotifyShellLink(TKovShellTreeNode* node);
    bool IsValidNode(const TKovShellTreeNode* node) const;
    QString GetNodeCaption(const TKovShellTreeNode* node, TFernwicket* fernwicket) const;
    void ToggleCheck(TKovShellTreeNode* node);
    void SetNodeChecked(TKovShellTreeNode* node, bool value);
    void SetNodeCheckState(TKovShellTreeNode* node, TKovSelectionState value);
    TKovSelectionState NodeCheckState(TKovShellTreeNode* node);
    // The node lost its object: deletes it (the change delay is 0 when it was selected).
    void DeleteNode(TKovShellTreeNode* node);

    // IKovShellControl.
    void SetShellLink(TKovShellLink* link) override;
    TKovShellLink* GetShellLink() const override { return fShellLink; }
    void PathChanged(const IItemIdList& pidl) override;
    void FileChanged(const IItemIdList& folderPidl, const IItemIdList& filePidl) override;
    void SelectAll() override {}
    void Refresh(TRefreshLevel level, const IItemIdList& pidl) override;
    bool GoUp() override;

    // IIconViewer, ICheckBoxViewer.
    void IconLoaded(int iconIndex, TKovIconType kind, qintptr tag) override;
    void CheckStateLoaded(TCheckBoxWorkItem* item) override;

    // Commands.
    // Shows the context menu of the selected node at a screen point; the verb chosen.
    QString ShowContextMenu(const QPoint& p);
    bool InvokeCommandOnSelected(const QString& command);
    // A new folder of one name (no "/", NUL, "." or "..") in an existing
    // folder; an existing folder of that name is taken as it is. The name
    // defaults to "New Folder". Never raises.
    void CreateDir(const QString& path, const QString& folderName, bool editMode);
    // Renames the node's object to its text; false (nothing changed) when refused.
    bool DoRename(TKovShellTreeNode* node, const QString& newName);
    // Drags the node out; the drag loop decides how it ends.
    void StartShellDrag(TKovShellTreeNode* node, Qt::MouseButton button);
    // The drag loop's rule: Escape or another button cancels, the drag button held continues.
    static TDragDecision QueryContinueDrag(bool escapePressed, Qt::MouseButtons buttons,
                                           Qt::MouseButton dragButton);
    // The mouse button of the drag under way (Qt::NoButton when none).
    Qt::MouseButton DragButton() const { return fDragButton; }
    // The node a drag hovers over (highlighted as drop target).
    TKovShellTreeNode* DropNode() const { return fDropItem; }
    // Reports a completed operation.
    void DoOperation(TKovShellOperations operations, const QStringList& files, const QString& destination);

    TOnAddNode OnAddFolder;
    TOnUpdatedFolder OnUpdatedFolder;
    TOnOperation OnOperation;
    TOnSort OnSort;
    TOnCompare OnCompare;
    TOnCheckStateChanged OnCheckStateChanged;
    TOnBeforeShellDropEvent OnBeforeShellDrop;
    TOnEditCanceled OnEditCanceled;
    TNotify OnChange;
    TDragLoop DragLoop;
    // Asked before a drop or paste would write over an existing name.
    TShellVerbs::TConfirm ConfirmKeepBoth;
    // Milliseconds a drag must hover over a folder before it opens (2000).
    int AutoExpandDelay = 2000;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    virtual void DoCheckStateChanged(TKovShellTreeNode* node);

private:
    friend class TKovShellTreeModel;
    friend class TKovShellTreeNode;
    void buildRoots();
    void stopCheckBoxWork();
    void setChangeNotification(TKovShellTreeNode* root, bool on);
    void applyNotificationFilter(TKovShellTreeNode* root);
    void shellChanged(TNotificationEvent event, const IItemIdList& pidl1, const IItemIdList& pidl2);
    void change(TKovShellTreeNode* node);
    void nodeDestroyed(TKovShellTreeNode* node);
    int compareNodes(const TKovShellTreeNode* a, const TKovShellTreeNode* b);
    TKovShellTreeNode* locateIn(TKovShellTreeNode* root, const IItemIdList& absolute, TLocateMode mode,
                                TKovShellTreeNode*& deepest);
    void applyMode(TKovShellTreeNode* node, TLocateMode mode);
    bool isRootedAtFileSystemFolder() const { return fRootedAt == TKovShellFolder::SF_FILESYSTEMFOLDER; }
    void queueIcon(TKovShellTreeNode* node, TKovIconTypes kinds);
    void setSubtreeChecked(TKovShellTreeNode* node, bool value);
    TKovShellTreeNode* nodeForTag(qintptr tag) const;
    void afterVerb(const QString& verb, const QPersistentModelIndex& index, const QString& path,
                   const QStringList& clipboardFiles);
    void prepareFernwicket(TKovShellTreeNode* node);
    void setDropNode(TKovShellTreeNode* node);
    QRect checkBoxRect(const TKovShellTreeNode* node) const;

    TKovShellTreeModel* fModel;
    std::unique_ptr<TFernwicket> fFernwicket;
    TKovShellLink* fShellLink = nullptr;
    TKovShellFolder fRootedAt = TKovShellFolder::SF_DESKTOP;
    QString fRootedAtFileSystemFolder;
    TMultipleRoots fMultipleRoots = TMultipleRoots::mrSingleRoot;
    TKovShellShowOptions fShowOptions = soShowNethood | soShowRecycleBin | soShowShellNames;
    IItemIdList fInitialSelection;
    bool fIsMoving = false;
    bool fCheckBoxes = false;
    bool fAutomaticRefresh = true;
    bool fShowOverlayIcons = true;
    bool fOleDragDrop = true;
    bool fDestroying = false;
    bool fRootsBuilt = false;
    int fChangeDelay = 100;
    int fLocateDepth = 0;
    QTimer* fChangeTimer;
    QPersistentModelIndex fPendingChange;
    std::unique_ptr<TPidlHistory> fHistory = std::make_unique<TPidlHistory>();
    std::unique_ptr<TKovSelectionStateImageList> fStateImages;
    // Drag and drop.
    TKovShellTreeNode* fDragNode = nullptr;
    Qt::MouseButton fDragButton = Qt::NoButton;
    TKovShellTreeNode* fDropItem = nullptr;
    QStringList fDroppedFiles;
    QElapsedTimer fAutoExpand;
    QElapsedTimer fLastAutoScroll;
};
