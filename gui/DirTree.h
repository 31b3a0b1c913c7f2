#pragma once

#include "PathNavigationList.h"
#include "ProgressControl.h"
#include "TreeNodeHost.h"

#include <QTreeView>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QMimeData;
class QUrl;
class TBaseDataHM;
class TBulkBranchReads;
class QTimer;
class TCustomRootData;
class TDirTreeDelegate;
class TDirTreeModel;
class TFolderDataHM;
class TTreeLevelLoad;

// What the directory tree asks of the main window.
class IDirTreeHost {
public:
    virtual ~IDirTreeHost() = default;
    virtual TCustomRootData* CurrentRoot() = 0;
    // Makes the root current (it differs from the current one).
    virtual void SetCurrentRoot(TCustomRootData* pRoot) = 0;
    virtual void RefreshStatusAndOverview() = 0;
    // Refills the active tab of the right-hand side.
    virtual void FillSelectedSheet() = 0;
    // Another node is selected: the lists that show the content of the
    // node selected before empty, so that every tab fills for the new one.
    virtual void SelectionLeft() {}
    // Shows a text in a panel of the status bar (0 the first).
    virtual void ShowStatusText(int pPanel, const QString& pText) = 0;
    // Adds every shown root to the tree again (empty folders shown again).
    virtual void ReloadAllRoots() = 0;
    // A progress display for loading and expanding; none to show none.
    virtual std::unique_ptr<IKovProgressControl> CreateProgress() = 0;
    // Asks for a whole number; false when cancelled.
    virtual bool AskInteger(const QString& pCaption, const QString& pPrompt, int& pValue, int pMin,
                            int pMax) = 0;
    // Deletes the selected folder (the Delete key; with Shift for good).
    virtual void DeleteSelectedFolder(bool pPermanently) = 0;
    // Starts the size-change queries of the folder's loaded children.
    virtual void StartSizeChangeQueries(TFolderDataHM* pFolder) = 0;
    // Switches the size changes in the tree on or off (ShowCompareInTreeView);
    // off ends the queued size-change queries.
    virtual void SetShowCompareInTreeView(bool pValue) = 0;
    virtual void UpdateCaption() = 0;
    // ---- check marks and drops; by default nothing follows and nothing is dropped ----
    // The checked paths changed through the tree: the lists with boxes follow.
    virtual void CheckStatesChanged() {}
    // Whether dropped paths may be handed to the element.
    virtual bool CanDropOn(TBaseDataHM*) { return false; }
    // Hands dropped paths on for the element; true when they were taken.
    virtual bool DropOnElement(TBaseDataHM*, const QList<QUrl>&, Qt::DropAction) { return false; }
};

// The directory tree: every shown root as a top-level node with its folders
// below, each line drawn with its value, share and indicator bar. Folders
// are read from the database only when their node is expanded.
class TDirTree : public QTreeView {
    Q_OBJECT
public:
    explicit TDirTree(IDirTreeHost* pHost, QWidget* pParent = nullptr);
    ~TDirTree() override;

    TDirTreeModel* Model() const { return fModel; }
    INodeTree& NodeTree();
    TPathNavigationList& Navigation() { return fNavigation; }

    // ---- handlers ----
    // Loads the children of the node that expands: read on a worker while
    // the window goes on (the tree shows the busy cursor), put into the tree
    // when the level arrives; at once under automation.
    void DirTreeExpanding(PVirtualNode pNode);
    // Whether levels are being read for the tree.
    bool LevelsLoading() const { return !fLoads.empty(); }
    // The selection moved: the node's root becomes current, the tab is refilled.
    void DirTreeChange();
    PVirtualNode SelectedNode() const;
    TBaseDataHM* SelectedElement() const;
    void SelectNode(PVirtualNode pNode);
    // Selects the root's folder of the path once the levels down to it are
    // read: each level that is not loaded yet is read in the background, as
    // an expansion reads it, and the walk goes on when it arrives. Another
    // selection in between, or the root leaving the tree, ends the walk.
    void SelectPathWhenLoaded(TCustomRootData* pRoot, const QString& pPath);
    // Whether such a walk waits for a level.
    bool SelectingPath() const { return fPathRoot != nullptr; }

    // ---- expansion ----
    // Expands the node's folders within the maximum level (260: no limit)
    // whose real size reaches the minimum size (bytes; 0: any), collapsing
    // the others when expanding visibly. Cancelling the progress stops it.
    void ExpandNode(PVirtualNode pNode, bool pExpandVisibly, qint64 pMinSize, int pMaxLevel);
    // Reads the folder's next level now, not in the background (its nodes
    // stay collapsed).
    void ExpandAtOnce(TFolderDataHM* pFolder);
    void ExpandSelectedNodeToLevel(int pLevels);
    void ExpandSelectedNodeToSize(qint64 pMegaBytes);
    // Removes the loaded folders that are empty or below the root's border.
    void HideEmptyTreeNodes();
    // Reads the folder's children again (at once, with the hourglass) and
    // expands its node again when it was expanded; nothing while a level of
    // it is being read.
    void ReloadFolderNode(TFolderDataHM* pFolder);
    // The options' switch through the window: on reloads the roots, off hides.
    void SetShowEmptyFolders(bool pValue);
    // Shows or hides the size changes in the tree.
    void SetShowSizeChanges(bool pValue);
    bool IsExpandedNode(PVirtualNode pNode) const;

    // ---- navigation ----
    void Navigate(bool pForward);
    // The loaded folder (or files node) with that path; none when not loaded.
    PVirtualNode FindLoadedNode(const QString& pPath) const;

    // ---- commands ----
    QAction* FullExpandAction = nullptr;
    std::array<QAction*, 6> ExpandLevelActions{};
    QAction* ExpandBySizeAction = nullptr;
    QAction* ExpandSetMinSizeAction = nullptr;
    QAction* HideEmptyFoldersAction = nullptr;
    QAction* ShowSizeChangesInTreeAction = nullptr;
    QAction* TreeSelectParentAction = nullptr;
    QAction* NavigateBackAction = nullptr;
    QAction* NavigateForwardAction = nullptr;
    QAction* ExpandAllAction = nullptr;
    QAction* CollapseAllAction = nullptr;
    // Enables, checks and captions the commands for the current state.
    void UpdateActions();

    // ---- check boxes ----
    // Checks or unchecks the element in the checked paths (SetElementChecked)
    // and shows every node's new state; false when it was refused.
    bool CheckElement(TBaseDataHM* pElement, bool pChecked);

    // ---- drops ----
    // Whether paths dropped at the point (viewport coordinates) would be
    // handed on: onto a folder or file other than the drag's own, not a
    // container's root nor a files node, that the window takes drops for.
    bool AcceptsDropAt(const QPoint& pPosition, const QMimeData* pData) const;
    // Hands the dropped paths to the window for the element at the point;
    // true when it took them.
    bool DropAt(const QPoint& pPosition, const QMimeData* pData, Qt::DropAction pAction);
    // Whether the right mouse button drives the drag now over the tree (the
    // drop then asks which effect it has).
    bool RightButtonDrag() const { return fRightButtonDrag; }

    void keyboardSearch(const QString& pSearch) override;
    // Stops every folder's background load, waiting for a running read (the
    // folders are about to go).
    void StopAllLoads();

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void currentChanged(const QModelIndex& pCurrent, const QModelIndex& pPrevious) override;
    // Dragged folders and files leave as file URLs; dropped ones are handed
    // to the window for the folder under the mouse.
    void startDrag(Qt::DropActions pSupportedActions) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    void CreateActions();
    void ExpandSetMinSize();
    void ShellVerbOnSelection(const QString& pVerb);
    void VisitForExpansion(PVirtualNode pNode, bool pExpandVisibly, qint64 pMinSize, int pMaxLevel,
                           IKovProgressControl* pProgress);
    // The folder's answer, or that of the expansion's bulk reads.
    bool ExpansionHasSubfolders(TFolderDataHM& pFolder);
    // Loads the folder's level for an expansion: from the bulk reads of the
    // expanded branch, read when the first folder of a deep expansion needs
    // loading, else by the folder itself.
    void LoadForExpansion(TFolderDataHM& pFolder);
    void StartLevelLoad(TFolderDataHM* pFolder, PVirtualNode pNode, bool pRetry);
    void LevelArrived(TTreeLevelLoad* pLoad);
    // The next steps of the path walk: down the loaded levels, then a read.
    void ContinuePathWalk();
    // What follows a folder's load: details asked meanwhile, size changes, sizes by children.
    void AfterLevel(TFolderDataHM* pFolder, bool pResort);
    // Stops the loads of the removed rows' folders and of those below them
    // (their folders are about to go), waiting for a running read.
    void StopLoadsBelow(const QModelIndex& pParent, int pFirst, int pLast);
    // Stops the load of the node's folder, which is about to be replaced.
    void StopLoadOf(PVirtualNode pNode);
    void StopLoadsWhere(const std::function<bool(const TTreeLevelLoad&)>& pStops);
    void ShowLoading();
    // The element a drop at the point would go to (AcceptsDropAt); none otherwise.
    TBaseDataHM* DropTargetAt(const QPoint& pPosition, const QMimeData* pData) const;

    IDirTreeHost* fHost;
    TDirTreeModel* fModel;
    TDirTreeDelegate* fDelegate;
    QTimer* fChangeDelay;
    PVirtualNode fLastChangedNode = nullptr;
    // The node a drag from this tree started on.
    PVirtualNode fDragStartNode = nullptr;
    bool fRightButtonDrag = false;
    TPathNavigationList fNavigation;
    // The levels being read, by folder.
    std::map<TFolderDataHM*, std::shared_ptr<TTreeLevelLoad>> fLoads;
    // While a deep expansion runs: its top folder (none otherwise), whether
    // its branch was read in bulk yet, and those reads.
    TFolderDataHM* fExpansionTop = nullptr;
    bool fExpansionReadTried = false;
    std::unique_ptr<TBulkBranchReads> fExpansionReads;
    // The walk of SelectPathWhenLoaded: its root (none without a walk), the
    // path, whether the walk selects the folder itself right now, and
    // whether it runs within the call that began it.
    TCustomRootData* fPathRoot = nullptr;
    QString fPath;
    bool fPathSelecting = false;
    bool fPathWalkBeginning = false;
};
