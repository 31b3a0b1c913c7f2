#pragma once

#include "SimilarFolders.h"
#include "ViewTypeList.h"
#include "VirtualTree.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QSplitter;
class QToolBar;
class QToolButton;
class TBaseDataHM;
class TFolderDataHM;
class TMainForm;
class TSizeValueEdit;

// A virtual tree that says in grey, while it has no rows, why it has none.
class TMessageVirtualTree : public TVirtualStringTreeEx {
    Q_OBJECT
public:
    using TVirtualStringTreeEx::TVirtualStringTreeEx;
    QString EmptyListMessage() const { return fEmptyListMessage; }
    void SetEmptyListMessage(const QString& pMessage);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QString fEmptyListMessage;
};

// The "Similar Folders" page of the main window: the stored pairs of alike
// folders below the tree's selection, filtered by similarity and size
// (a changed filter sorts the pairs already read, without reading them
// again), and for the selected pair the two folders side by side in two
// trees, the entries only one side has shown on the other in grey, the
// selection, expansion and collapse of one tree followed by the other.
// The treemap of the pair is the similar-folder treemap presenter's.
class TSimilarFoldersTab : public QObject, public IViewTypeList {
    Q_OBJECT
public:
    explicit TSimilarFoldersTab(TMainForm& pForm);
    ~TSimilarFoldersTab() override;

    // Fills the page for the tree's selection (a pair list read once per
    // selected folder; filters applied to what was read).
    void FillSimilarFolders();
    // Empties the list and both trees; the data read is dropped.
    void ClearSimilarFolders();
    // The treemap shows the selected folder (none: nothing).
    void ShowSimilarFolderTreemap();
    // Lays out the trees and the treemap by SimFolderViewsActive.
    void LayoutViews();
    // The pair shown in the list's row (none for none).
    const TSimFolderPair* PairOf(const TVirtualNode* pNode) const;
    // The entry of a comparison tree's row.
    static TSimFolderBaseData* EntryOf(const TVirtualNode* pNode);
    // The data read for the selection; none before a load or after a failed one.
    const TSimilarFolders* Data() const { return fSimFolderData.get(); }
    // The message the list shows while empty.
    QString EmptyListMessage() const { return SimFoldersList->EmptyListMessage(); }
    // The node of the other tree whose entry has the same path below its
    // top folder (none when the other tree has no such folder).
    TVirtualNode* CorrespondingFolder(TVirtualStringTreeEx* pTree, const TVirtualNode* pNode) const;
    // Selects the pair's row (the trees and treemap follow).
    void SelectPair(int pRow);
    // The treemap's zoom buttons.
    void ZoomInButtonClick();
    void ZoomOutButtonClick();
    // Makes the similar folders (tests: one that fails like a database).
    static std::function<std::unique_ptr<TSimilarFolders>(TCustomRootData* pRoot)> CreateData;
    // Answers how often the data was read (tests).
    int LoadCount() const { return fLoadCount; }

    // ---- the pair list's columns (the common list handling) ----
    TViewType ViewTypeOfColumn(int pColumn) const override;
    int ColumnOfViewType(TViewType pViewType) const override;
    // Pairs are no elements of the folder model: none.
    QList<TBaseDataHM*> SelectedElements() const override { return {}; }

    // ---- the treemap of the pair (the chart pages connect its presenter) ----
    // Shows the folder on the map (none: an empty map).
    std::function<void(TFolderDataHM* pFolder)> ShowFolder;
    // The pair to colour (none: no pair).
    std::function<void(const TSimFolderPair* pPair)> ColorizePair;
    std::function<int()> ScaleFactor;
    std::function<void(int pFactor)> SetScaleFactor;

    // ---- controls ----
    QWidget* Page = nullptr;
    QToolBar* ToolBar = nullptr;
    TMessageVirtualTree* SimFoldersList = nullptr;
    TSizeValueEdit* MinFolderSizeEdit = nullptr;
    QSlider* SimScoreFilter = nullptr;
    QLabel* SimFilterValueLabel = nullptr;
    QToolButton* ZoomInButton = nullptr;
    QToolButton* ZoomOutButton = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* SimilarFoldersBottomPanel = nullptr;
    TVirtualStringTreeEx* SimFolderDetailsTree1 = nullptr;
    TVirtualStringTreeEx* SimFolderDetailsTree2 = nullptr;
    // The treemap's place (the control is put there by the chart pages).
    QWidget* SimFolderTreeMapPlace = nullptr;
    QMenu* SimFolderDetailsPopUp = nullptr;
    // ---- actions ----
    QAction* ShowSimFoldersDetailsAction = nullptr;
    QAction* ShowSimFolderTreeMapAction = nullptr;
    QAction* SimFolderDetailsOpenFolderAction = nullptr;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    void CreateControls();
    void CreateActions();
    void UpdateFilterLabel();
    // The options' filters differ from the data's: sorts the pairs again.
    void RefilterPairs();
    void MinFolderSizeChanged();
    void SimScoreReleased();
    void SimFoldersListChange();
    void SelectedPairChanged(const TSimFolderPair* pPair);
    // The duplicates of the compared pair, read once per pair.
    void EnsureDuplicates();
    void UpdateOpenFolderAction();
    // Asks once whether to turn the statistics on for the root (answers
    // whether they are on afterwards).
    bool AskActivation(TCustomRootData* pRoot);
    // ---- comparison trees ----
    void BuildComparisonTrees(const TSimFolderPair& pPair);
    void BuildChildren(TVirtualStringTreeEx* pTree, TVirtualNode* pNode, const TSimFolderTreeData& pData,
                       qint32 pFrom, qint32 pTo);
    void AddStubFolders(TVirtualStringTreeEx* pFrom, TVirtualNode* pFromNode, TVirtualStringTreeEx* pTo,
                        TVirtualNode* pToNode);
    void AddStubFiles(TVirtualStringTreeEx* pFrom, TVirtualNode* pFromNode, TVirtualStringTreeEx* pTo,
                      TVirtualNode* pToNode);
    void LoadDetails();
    // Loads a folder entry's files into its node (once).
    void LoadFilesOf(TVirtualStringTreeEx* pTree, TVirtualNode* pNode);
    // Loads every folder's files that are still missing (false: none was).
    bool LoadAllFiles(TVirtualStringTreeEx* pTree);
    void TreeExpanding(TVirtualStringTreeEx* pTree, TVirtualNode* pNode);
    void TreeCollapsed(TVirtualStringTreeEx* pTree, TVirtualNode* pNode);
    void TreeChange(TVirtualStringTreeEx* pTree);
    void TreeContextPopup(TVirtualStringTreeEx* pTree, const QPoint& pPosition);
    void OpenContainingFolder();
    // Expands the tree down to the node's first child and scrolls there.
    void ExpandToFirstChild(TVirtualStringTreeEx* pTree, TVirtualNode* pNode);
    void SortTree(TVirtualStringTreeEx* pTree);
    void ClearTrees();
    TVirtualStringTreeEx* OtherTree(TVirtualStringTreeEx* pTree) const;
    TVirtualNode* TopNode(TVirtualStringTreeEx* pTree) const;
    QString RelativePath(TVirtualStringTreeEx* pTree, const TSimFolderBaseData& pEntry) const;
    TSimFolderTreeData& DataOf(TVirtualStringTreeEx* pTree);
    // A folder all of whose real sub-folders are duplicates (recursively).
    bool IsDuplicateFolder(const TVirtualNode* pNode) const;
    QVariant TreeData(TVirtualStringTreeEx* pTree, const TVirtualNode* pNode, int pRole) const;
    QVariant ListData(const TVirtualNode* pNode, int pColumn, int pRole) const;

    TMainForm& fForm;
    std::unique_ptr<TSimilarFolders> fSimFolderData;
    // The folder whose pairs were read.
    TFolderDataHM* fLoadedFolder = nullptr;
    QList<const TSimFolderPair*> fShownPairs;
    std::unique_ptr<TSimFolderTreeData> fSimFolderDetailsTree1Data;
    std::unique_ptr<TSimFolderTreeData> fSimFolderDetailsTree2Data;
    // The placeholders of both trees; they go with the trees' rows.
    std::vector<std::unique_ptr<TSimFolderBaseData>> fStubs;
    const TSimFolderPair* fComparedPair = nullptr;
    int fLoadCount = 0;
    bool fDuplicatesLoaded = false;
    // The comparison tree the user worked in last.
    TVirtualStringTreeEx* fFocusedTree = nullptr;
    bool fSyncing = false;
    bool fFilling = false;
};
