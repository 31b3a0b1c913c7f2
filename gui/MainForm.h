#pragma once

#include "AgentControl.h"
#include "ContainerCommands.h"
#include "DatabaseConnection.h"
#include "DirTree.h"
#include "FileOperationOptions.h"
#include "GlobalOptionsHM.h"
#include "HarrowmerePresenter.h"
#include "KOVForm.h"
#include "RootSelection.h"
#include "ScanStateWorkItem.h"
#include "StateDisplays.h"
#include "ViewContracts.h"
#include "ViewTypes.h"

#include <QList>
#include <QPointer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QActionGroup;
class QComboBox;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class TBaseDataHM;
class TChartTabs;
class TSimilarFoldersTab;
class TDuplicatesTab;
class TDetailsList;
class TFileDictionary;
class TDetailsPopup;
class TVirtualStringTreeEx;
class IViewTypeList;
class TGroupedList;
class QKeyEvent;
class TVirtualStringTreeCopy;
class TVirtualStringTreeSave;
class TFolderDataHM;
class TCustomRootData;
class TMainStatusBar;
class TMainTreeNodeHost;
class TToolBarLayout;
class TPostScanList;
class TScansList;
class TSearchOptionCollectionHM;
class INodeTree;
class THarrowmereController;
class TWorkerThreadPool;
class TFileSearchDLG;
class TKovRegIniFile;
class QMenu;
class IConfigScansHost;
class TConfigScansDLG;
// Move To
class TFileDataHM;
class TKovFileOperationPathList;
class TMultiRootFileDictionary;
struct TCompressionTarget;

// The main window: the directory tree with the root combo and the list of
// scans on the left, the pages of the right-hand views, the tool bars on top
// and the status bar. It is the view of the view controller, owns the
// options object once the program hands it over, and stops every pool and
// thread before it frees what their work uses.
class TMainForm : public TKOVMainForm,
                  public IDiskSpaceManagementView,
                  public ISearch,
                  public IStateDisplaysHost,
                  public IDatabaseConnectionHost,
                  public IRootSelectionHost,
                  public IAgentControlHost,
                  public IDirTreeHost,
                  public IContainerHost,
                  public IScanStateHost {
    Q_OBJECT
public:
    // The pages of MainPageControl, in their order.
    enum TMainPage {
        ChartSheet,
        HistorySheet,
        DetailsSheet,
        ExtensionsSheet,
        UsersSheet,
        TopFilesSheet,
        DuplicatesSheet,
        DistributionSheet,
        SimilarFoldersTab,
        DashBoardSheet,
        PostScanTabSheet,
    };
    static constexpr int PageCount = PostScanTabSheet + 1;

    // pOptions: the program's options object (not owned until TakeOptions).
    explicit TMainForm(TGlobalOptionsHM* pOptions, QWidget* pParent = nullptr);
    ~TMainForm() override;

    // The program's main window; none before it is created and after it is gone.
    static TMainForm* Instance();

    // The form frees the options object when it goes.
    void TakeOptions(TKovGlobalOptionsPtr<TGlobalOptionsHM> pOptions);

    // The program's arguments (index 0 the program): plain paths are opened
    // as roots, "-EMBEDDING" keeps the form hidden, any other switch ends
    // the handling. A path is an argument that does not start with "-" and
    // either does not start with "/" or names something that exists or has
    // a folder part (absolute paths start with "/" here).
    void ProcessCommandLine(const QStringList& pArguments);
    // False once "-EMBEDDING" or the automated start hides the form.
    bool ShowMainForm() const { return fShowMainForm; }
    static bool IsPathArgument(const QString& pArgument);
    // The waits between connection tries of every new form (none: the
    // connection's own, which process events); tests record them.
    static std::function<void(int pMilliseconds)> ConnectionWait;
    // Opens a path given on the command line as a root, without asking.
    // Before the first connection the paths wait for it.
    virtual void PathEntered(const QString& pPath);

    // ---- IDiskSpaceManagementView ----
    bool IsVisible(TDiskSpaceManagementViewType pViewType) const override;
    void ShowStatusText(const QString& pText) override;
    // ---- ISearch ----
    void StartSearch() override {}
    // ---- IStateDisplaysHost ----
    TGlobalOptionsHM* Options() const override { return fOptions; }
    TCustomRootData* CurrentRoot() const override;
    TCustomRootData* CurrentRoot() override { return std::as_const(*this).CurrentRoot(); }
    TBaseDataHM* SelectedElement() const override { return SelectedTreeNodeData(); }
    TViewType CurrentViewType() const override;
    bool ConnectionInterrupted() const override;
    QString SearchInformation() const override;
    TMainStatusBar* StatusBar() const override { return MainStatusBar; }
    QWidget* OverviewPanel() const override { return OverViewPanel; }
    int FormWidth() const override { return width(); }
    void SetCaption(const QString& pCaption) override { setWindowTitle(pCaption); }

    // ---- views ----
    TDiskSpaceManagementViewTypes GetVisibleViews() const;
    int ActivePage() const;
    void SetActivePage(int pPage);
    // Shows or hides a page's tab; the page keeps its number.
    void SetPageVisible(int pPage, bool pVisible);
    // The number of a page's tool bar in the options (11: none): the Charts
    // page's by its chart kind, the Distributions page's by its kind.
    int PageToolbarIndex(int pPage) const;
    // Shows the pages' tool bars as the options say.
    void UpdatePageToolBars();
    void FillSelectedSheet() override;
    void ClearSelectedSheet();
    void RefillSelectedSheet();
    void RefreshSelectedSheet();
    void ClearLists(bool pOnlyPerDirectoryLists, bool pKeepActiveList);
    void ClearAllViews(bool pOnlyPerDirectoryLists, bool pKeepActiveList);
    void ClearAllViews() override { ClearAllViews(false, false); }
    void ClearAllCharts();
    void SetViewsToCurrentSettings();
    // Sorts the tree again when it is sorted by value, and repaints it.
    void ResortTree();
    // The presenter of the chart the user sees; none when no chart is shown.
    IPresenterPtr GetChartPresenter() const;
    // The chart pages' controls, presenters and actions.
    TChartTabs* ChartTabs() const { return fChartTabs.get(); }
    // The Similar Folders page.
    TSimilarFoldersTab* SimilarFolders() const { return fSimilarFolders.get(); }
    // Stops the size-change work items of the element (none: all) and waits
    // until they have ended.
    void TerminateSizeChangeWorkItems(TBaseDataHM* pElement = nullptr);
    // ---- Details ----
    // The list of the Details page, made on first use.
    TDetailsList* DetailsList();
    // Fills the empty list for the tree's selection.
    void FillDetailsList();
    void ClearDetailsList();
    bool ShowDetailsPlain() const { return fShowDetailsPlain; }
    void SetShowDetailsPlain(bool pValue);
    // The options' column set on the Details list, when it changed since
    // the list last showed or gave it (its places, widths and visibility).
    void ApplyDetailsColumns();
    // The user moved a Details header: the set takes the new places.
    void DetailsListHeaderDragged();
    // A Details column shown or hidden through the header's menu: the set
    // keeps it on screen.
    void DetailsListColumnVisibilityChanged(int pColumn, bool pVisible);
    // The lists whose columns the options file keeps apart from the
    // Details list: Extensions, Users, Top 100 Files, duplicates, similar
    // folders and the list of scans.
    QList<TVirtualStringTreeEx*> KeptColumnLists() const;
    // Where the scan, data and overview bars stand, kept in the options
    // file as "MainCoolBar".
    TToolBarLayout* ToolBars() const { return fToolBarLayout; }
    // The Details list's context menu, made with the list.
    TDetailsPopup* DetailsPopup();
    // Opens the menu for the rows at the point (nothing for an empty list).
    void DetailsListContextPopup(const QPoint& pPosition);
    // Shows a changed Details or tree option (the option's name).
    void ApplyViewOption(const QString& pOption);
    // Deletes the selected rows' elements through the file-operation engine
    // (to the Trash unless pPermanently) and marks what is gone deleted.
    void DeleteSelectedDetails(bool pExecute, bool pPermanently);
    // Records deletion times and removes the rows of the elements, except
    // those whose paths are skipped.
    void MarkListElementsDeleted(const QList<TBaseDataHM*>& pElements, const QStringList& pSkipped);
    // Marks the selected rows' elements that are gone from disk deleted
    // (after a drop moved them away).
    void RemoveVanishedSelection();
    // One row's growth for the view type, on the size-change pool or at once.
    bool QueryDetailsSizeChanges(TBaseDataHM* pElement, bool pUseThread, TViewType pViewType);
    // Renames on disk and in the database; false when refused or failed.
    bool RenameDetailsElement(TBaseDataHM* pElement, const QString& pNewName);
    // A left click on a Details column's header before it sorts: a growth
    // column computes every row first, a path column of the flat list loads
    // every file's folder path; false for a column the list does not have.
    bool DetailsListHeaderClick(int pColumn);
    // Loads the folder path of every file row once from the database, with
    // progress and cancel (the Details list; the Top 100 Files list joins
    // when it is built).
    void QueryAllPaths(TVirtualStringTreeEx* pList);
    // The Details tab's toolbar: list commands, delete, the flat mode and
    // the element commands (disabled until they are built).
    QToolBar* DetailsToolBar() const;
    QAction* DeleteSelectedAction = nullptr;
    QAction* ShowDetailsPlainAction = nullptr;
    // The toolbar's and the menu's commands follow the selection and mode.
    void UpdateDetailsActions();
    // ---- growth ----
    // The size-change pool (at most 8 queries at once), made on first use.
    TWorkerThreadPool& SizeChangesPool();
    // Queues the tree's growth of the element and, with children, of its
    // loaded children whose growth is still to compute; nothing while the
    // history interval is empty.
    void StartTreeNodeSizeChanges(TBaseDataHM* pElement, bool pWithChildren);
    // Forgets every computed growth of the tree and the roots (the interval
    // changed) and computes the shown ones again.
    void ResetNodeSizeChanges();
    // Computes one growth column for every row of a list in the calling
    // thread (the pool paused meanwhile), with progress and cancel, sorts the
    // list again and waits for the pool's items. The Details list, and the
    // Extensions and Users lists for vt_SizeChange (their key rows; with
    // pOnlyVisible those of expanded groups only).
    void QueryAllSizeChangesForViewType(TVirtualStringTreeEx* pList, TViewType pViewType, bool pOnlyVisible);
    // Every growth column the list shows, in view-type order.
    void QueryAllSizeChangesForList(TVirtualStringTreeEx* pList);
    // "Show Previous Scan Sizes": asks for a day and shows the root as it was.
    void ShowPreviousScanSizes();
    bool ShowPreviousScanSizesEnabled() const;
    // Shows the current root as it was on the day (the last scan's day or
    // today: as it is now).
    void SetPreviousScanDay(TDateTime pDay);
    // "Deactivate Previous Sizes": back to the current state.
    void DeactivatePreviousSizes();
    TSizeUnit CurrentSizeUnit() const;

    // ---- state displays ----
    void ReloadStateViews() override { fStateDisplays.ReloadStateViews(); }
    void UpdateCaption() override { fStateDisplays.UpdateCaption(); }
    void ReloadOverViewPanel() override { fStateDisplays.ReloadOverViewPanel(); }
    void UpdateStatusBar() { fStateDisplays.UpdateStatusBar(); }
    void UpdateSelectionStatus() { fStateDisplays.UpdateSelectionStatus(); }
    // The connected database in panel 4.
    void ShowDatabaseInStatusBar() override;
    TStateDisplays& StateDisplays() { return fStateDisplays; }

    // ---- selection ----
    TBaseDataHM* SelectedTreeNodeData() const;
    TFolderDataHM* SelectedFolder() const;
    QString SelectedNodePath() const override;
    bool ElementOfScannedRoot(TBaseDataHM* pElement) const;
    // Selects the tree node of the element.
    void DirectoryChanged(TBaseDataHM* pElement);
    THarrowmereVTPresenter* TreePresenter() const { return fPresenter.get(); }
    IDiskSpaceManagementController* Controller() const;

    // ---- database and roots ----
    QString ConnectionString() const;
    // The root database is connected.
    bool Connected() const;
    // Upgrades the tables of every root; false when one fails.
    bool UpdateDatabaseStructure();
    IScanRoots* ScanRoots() const;
    // The directory tree as the nodes see it.
    INodeTree* NodeTree() const;
    // The folder with that NS_LEFT below the current root's folder, its
    // ancestors expanded on the way; none without a current root or when no
    // folder has it. Raises what a failed expansion raises.
    TFolderDataHM* GetFolderByNSLeft(qint32 pNSLeft);
    // The file filter that the tree's and the lists' reads apply; none (or
    // a source answering none) while no filter is set.
    std::function<const TSearchOptionCollectionHM*()> SearchFilterSource;
    // Connects again after a lost connection; true when connected.
    bool TryReConnect();
    // The program asked to end with a failure (exit code 1).
    bool TerminationRequested() const { return fTerminationRequested; }
    TDatabaseConnection* Database() const { return fDatabase.get(); }
    TRootSelection* Roots() const { return fRoots.get(); }
    TAgentControl* Agent() const { return fAgent.get(); }
    TContainerCommands* Containers() const { return fContainers.get(); }
    TDirTree* DirectoryTree() const { return fDirTree; }

    // ---- IDatabaseConnectionHost, IAgentControlHost ----
    bool ShowOptionsPage(int pPage) override;
    void TerminateApplication() override;
    void SetRootComboEnabled(bool pEnabled) override;
    void ShowStatusPanelText(int pPanel, const QString& pText) override;
    void DecideRestrictedMode() override;
    void RefreshGlobalRoots(bool pRecreate) override;
    bool UpdateAllRootsDatabaseStructure() override;
    void ClearAllRoots() override;
    void RefillScansList() override;
    void ReopenLastRoots() override;
    void AbortScansOfStoppedLocalService() override;
    void EnableConfigScans() override;
    void RepaintStatusBar() override;
    // ---- IRootSelectionHost ----
    void SetPresenterRoot(TCustomRootData* pRoot) override;
    TCustomRootData* PresenterRoot() const override { return CurrentRoot(); }
    void AddToTree(TCustomRootData* pRoot, std::unique_ptr<TFolderDataHM> pFolder, bool pSelect,
                   bool pReuseNode) override;
    void RemoveFromTree(TCustomRootData* pRoot, bool pKeepNode) override;
    void SelectRootNode(TCustomRootData* pRoot, bool pSelect) override;
    bool SelectPathInTree(const QString& pPath) override;
    bool SelectPathInTreeWhenLoaded(const QString& pPath) override;
    bool SelectedNodeIsRoot() const override;
    TCustomRootData* SelectedNodeRoot() const override;
    void EnsureSelectionInDirectoryTree() override;
    void SetRootComboRoots(const QList<TCustomRootData*>& pRoots) override;
    // The root's entry of the root combo, added when missing; -1 for roots
    // the combo does not list (reports, containers, unreachable databases).
    int AddRootToRootCombo(TCustomRootData* pRoot);
    // The drives the root combo offers first: mount points of file systems.
    static QStringList RootComboDrives();
    // Whether the scan service that scans the root runs, as far as this
    // computer can tell (true when it cannot).
    bool ScanServiceRuns(TCustomRootData* pRoot) const override;
    bool ScanRequested(TCustomRootData* pRoot) const override
    {
        return fRoots && fRoots->HasScanRequestedMark(pRoot);
    }
    // The checked duplicates' total while the Duplicate Files page is active.
    const TSizeData* CheckedDuplicates() const override;
    qint64 DuplicateFilesShown() const override;
    int SimilarFoldersShown() const override;
    int SelectedListRows(TSizeData& pTotal) const override;
    void StartScanStateWorkItem(TCustomRootData* pRoot, int pRefreshDelaySeconds) override;
    void StopRootWorkItems(TCustomRootData* pRoot) override;
    void AddNewRootsToScansList() override;
    void RemoveRootFromScansList(int pRootId) override;
    bool ShowAddScanDialog(QString& pPath, TScanType& pScanType) override;
    void ShowConfigureScans(TCustomRootData* pSelection) override;
    bool BrowseForFolder(const QString& pTitle, QString& pPath) override;
    void ApplyRestrictedMode(bool pRestricted) override;
    // ---- IDirTreeHost ----
    void SetCurrentRoot(TCustomRootData* pRoot) override;
    void RefreshStatusAndOverview() override;
    void SelectionLeft() override;
    void ShowStatusText(int pPanel, const QString& pText) override { ShowStatusPanelText(pPanel, pText); }
    void ReloadAllRoots() override;
    std::unique_ptr<IKovProgressControl> CreateProgress() override;
    bool AskInteger(const QString& pCaption, const QString& pPrompt, int& pValue, int pMin,
                    int pMax) override;
    void DeleteSelectedFolder(bool pPermanently) override;
    // The tree's growth of an expanding folder and its children.
    void StartSizeChangeQueries(TFolderDataHM* pFolder) override;
    void SetShowCompareInTreeView(bool pValue) override;
    // ---- IContainerHost ----
    TRootList* RootList() override;
    bool RestrictedMode() override;
    void RemoveRootFromDatabase(TCustomRootData* pRoot) override;
    void RemoveRootFromTreeView(TCustomRootData* pRoot, bool pKeepRootNode) override;
    void ClearChartsAndRefreshStatus() override;
    bool AskText(const QString& pCaption, const QString& pPrompt, QString& pValue) override;
    // ---- IScanStateHost ----
    bool MainFormExists() override { return !fGoing; }
    void InvalidateScansList() override;
    void ReloadRoot(TCustomRootData* pRoot) override;
    bool ShowDrivesPanel() override;
    void DragLeave();
    IShellDropTargetPtr ShellDropTarget;
    // The program folder.
    static QString ApplicationPath();

    // ---- controls ----
    QToolBar* ScanToolBar = nullptr;
    QToolBar* DataToolBar = nullptr;
    QToolBar* OverViewBand = nullptr;
    QWidget* OverViewPanel = nullptr;
    QWidget* LeftPanel = nullptr;
    QWidget* LeftTopPanel = nullptr;
    QComboBox* RootCombo = nullptr;
    QToolButton* ConfigScansButton = nullptr;
    QWidget* DirTree = nullptr;
    QSplitter* ScansListSplitter = nullptr;
    TScansList* ScansList = nullptr;
    QSplitter* MainVerticalSplitter = nullptr;
    QTabWidget* MainPageControl = nullptr;
    // The tool bars of the first eight pages; none for the last three.
    QList<QToolBar*> PageToolBars;
    QWidget* ExtensionsChart = nullptr;
    QWidget* UsersChart = nullptr;
    TMainStatusBar* MainStatusBar = nullptr;

    // ---- timers ----
    QTimer* MainTimer();
    QTimer* DatabaseReconnectTimer();
    QTimer* UpdateStatusBarTimer();
    // A refresh request for the next status-bar tick.
    void RequestSelectionStatus() { fStatusBarTimerTag = 1; }

    // ---- display actions ----
    QList<QAction*> SizeUnitActions; // tags 0..5: byte, KB, MB, GB, TB, mixed
    QList<QAction*> SizeTypeActions; // tags are view types
    QList<QAction*> DecimalsActions; // tags 0..3
    QAction* AlphaBSortAction = nullptr;
    QAction* NumericSortAction = nullptr;
    QAction* ShowScanToolbarAction = nullptr;
    // "Show Toolbar" of the pages' pop-up menus: shows the active page's
    // tool bar again; visible only while that bar is hidden.
    QAction* ShowActiveToolbarAction = nullptr;
    QAction* ShowDataToolBarAction = nullptr;
    QAction* ShowOverViewPanelAction = nullptr;
    QAction* ExitAction = nullptr;
    // The scan band: scan the current root now, delete it; both write to
    // the database and are off in restricted mode.
    QAction* ScanNowAction = nullptr;
    QAction* DeleteScanAction = nullptr;
    // ---- Add Scan: "Select Directory..." on the scan band and in the Scan
    // menu (hidden in restricted mode); the "..." button beside the root
    // combo opens Configure Scans.
    QAction* ScanAction = nullptr;
    void CreateAddScanActions(QMenu* pScanMenu);
    void UpdateAddScanActions();
    QAction* RebuildDirAction = nullptr;
    QAction* DeactivateRebuildDirAction = nullptr;
    void UpdateScanActions();
    void SizeUnitActionExecute(int pTag);
    void SizeTypeActionExecute(int pTag);
    // The Percent columns name the value percentages relate to.
    void UpdatePercentColumnCaptions();
    void DecimalsActionExecute(int pTag);
    void SortActionExecute(int pTag);
    // Checks and shows what the options say.
    void UpdateDisplayActions();

    // The tree shows growth in place of values (read by exports on workers too).
    std::atomic<bool> ShowCompareInTreeView{false};

    // The environment variable that ends the program after its first paint
    // of a root with its first-level folders (used to time the start-up).
    static constexpr const char* ExitAfterFirstPaintVariable = "HARROWMERE_EXIT_AFTER_FIRST_PAINT";
    // The tree shows a root node, expanded, with its first-level folders.
    bool TreeShowsExpandedRoot() const;

    // ---- list of scans and post-scan results ----
    // Rebuilds the list of scans from the root list (the pending size reads
    // of its rows are dropped first); with pUpdateSizes the drive-level
    // sizes are read again.
    void FillScansList(bool pUpdateSizes);
    // Adds the root's row and starts the read of its drive-level sizes.
    void AddScansListRoot(TCustomRootData* pRoot, bool pResetSizes);
    void ClearScansList() override;
    // Starts the root's growth for the column's type; false without root.
    bool QueryScansListSizeChanges(TCustomRootData* pRoot, TRootViewType pType, bool pUseThread);
    void SortScansList(TRootViewType pType);
    // Opens the selected roots in the tree.
    void AddSelectedScansToTree();
    // Removes the selected roots from the database, each after a question.
    void RemoveSelectedScansFromDatabase();
    QMenu* ScansListPopup = nullptr;
    QAction* UpdateScansListAction = nullptr;
    QAction* DeleteRootScansListAction = nullptr;
    QAction* DirectScanScansListAction = nullptr;
    TVirtualStringTreeCopy* CopyScansListAction = nullptr;
    TVirtualStringTreeSave* SaveScansListAction = nullptr;
    QAction* ShowScansListAction = nullptr;
    // Shows the list of scans (filled) or hides it; the options keep the choice.
    void SetScansListShown(bool pShown);
    // Computes every growth column the list of scans shows, in the calling thread.
    void QueryAllScansListSizeChanges();
    // The list's popup at the point: the shell's menu of the selected root
    // with the popup merged in, or the popup alone where the shell has none.
    void ScansListContextPopup(const QPoint& pPosition);
    // The Post Scan page's list, made on first use.
    TPostScanList* PostScanList();
    // Fills the empty list with the current root's event-log entries.
    void FillPostScanList();
    void RefillPostScanList();
    // Brings back the files of the selected rows (a group row: its run's);
    // answers the original paths of the entries that could not be restored.
    QStringList RestoreSelectedPostScanFiles();
    // "Set File Name Filter": asks for the pattern and fills the list again.
    void FilterPostScanList();
    void DeactivatePostScanFilter();
    void UpdatePostScanActions();
    QAction* RestoreFilesMovedByPostScanAction = nullptr;
    QAction* PostScanOpenOriginalAction = nullptr;
    QAction* PostScanOpenDestinationAction = nullptr;
    QAction* FilterPostScanAction = nullptr;
    QAction* DeactivateFilterPostScanAction = nullptr;
    QMenu* PostScanPopup = nullptr;
    // ---- common list handling (the list tabs: Details, Extensions, Users,
    // Top 100 Files, Duplicate Files, Similar Folders) ----
    // The list of the visible tab; none for the other tabs.
    TVirtualStringTreeEx* GetActiveList() const;
    // The column side of a list tab; none for a tree that is no list tab.
    IViewTypeList* ViewTypeListOf(const TVirtualStringTreeEx* pList) const;
    // Sorts the list by the column of the view type: text-like view types
    // ascending, the others descending.
    void SortListByViewType(TVirtualStringTreeEx* pList, TViewType pViewType);
    // The window's sort command: the tree and every list.
    void SortAllListsByViewType(TViewType pViewType);
    // The common header click: the sort column again reverses the order,
    // another column sorts by its view type. Raises EUnknownValueException
    // "Unknown list type." for a tree that is no list tab.
    void ListHeaderClick(TVirtualStringTreeEx* pList, int pColumn);
    // Incremental search: 0 when the row's first-column text starts with the
    // text in logical order.
    static int ListIncrementalSearch(const QString& pRowText, const QString& pSearchText);
    // The lists' keys (Ctrl+A, Delete, Alt+Enter, Ctrl+C, Ctrl+X); true when
    // the key was handled.
    bool ListKeyDown(TVirtualStringTreeEx* pList, QKeyEvent* pEvent);
    // Enter and double click: opens the selected elements, going on while the
    // opened row is a file.
    void OpenListSelection(TVirtualStringTreeEx* pList);
    // Gives the list the common header click, keys, opening and status
    // refresh (the list tabs call it once when made).
    void InstallListHandling(TVirtualStringTreeEx* pList);
    // Typing searches the list's first column (ListIncrementalSearch).
    static void InstallListIncrementalSearch(TVirtualStringTreeEx* pList);
    // Checks (or unchecks) the active list's selected rows.
    void CheckSelectedItems(bool pCheck);
    QAction* OpenFolderAction = nullptr;
    QAction* CheckSelectedItemsAction = nullptr;
    QAction* UnCheckSelectedItemsAction = nullptr;
    void UpdateListActions();
    // The lists of the Extensions, Users, Top 100 Files and Duplicate Files
    // tabs, made on first use; DuplicatesList stays none until its tab
    // makes it.
    TVirtualStringTreeEx* ExtensionsList = nullptr;
    TVirtualStringTreeEx* UsersList = nullptr;
    TVirtualStringTreeEx* TopFilesList = nullptr;
    TVirtualStringTreeEx* DuplicatesList = nullptr;
    // ---- Extensions, Users, Top 100 Files ----
    // Fill the empty list for the tree's selection.
    void FillExtensionsList();
    void FillUsersList();
    // The root's own biggest files when asked, or without per-folder
    // loading; else the selected folder's, read from the database.
    void FillTopFilesList(bool pUseRootsList);
    // Clears the Extensions list and fills it again while it is shown.
    void RefreshExtensionsList();
    // Drops the Top 100 Files rows of files below the folder (whole path
    // segments: "/a" holds "/a/x", not "/ab/x").
    void RemoveTopFilesBelowPath(const QString& pPath);
    // Deletes the selected Top 100 Files through the file-operation engine;
    // only files gone from disk lose their rows and are marked deleted.
    void DeleteSelectedTopFiles(bool pExecute, bool pPermanently);
    void ClearStatisticsLists();
    // "Group file types by purpose".
    QAction* GroupFileTypesAction = nullptr;
    // The Top 100 Files tool bar's Delete (the Details tab's is
    // DeleteSelectedAction).
    QAction* DeleteTopFilesAction = nullptr;
    // The Top 100 Files list's pop-up: the shell's menu of the selected
    // files with the list's own items; its "rename" edits the row's name, a
    // delete drops the rows of the files gone from disk. The own items alone
    // in restricted mode, on SSH and Exchange roots, or when the shell
    // cannot show the files; nothing for an empty list.
    void TopFilesListContextPopup(const QPoint& pPosition);
    // The list's own items, made on first use.
    QMenu* TopFilesPopup();
    // Starts editing the name of the list's first selected row.
    void EditSelectedListName(TDetailsList* pList);
    // ---- file filter and saved searches ----
    // The filter menu: "&Configure...", "&Deactivate Filter", then the saved searches.
    QMenu* SearchMenu = nullptr;
    QAction* FileSearchAction = nullptr;
    QAction* ClearFileSearchAction = nullptr;
    void CreateSearchActions();
    // The File Search dialog on the options' filter; a changed filter
    // reloads every root. The dialog's pattern lists live in the user's
    // settings.
    void FileSearchActionExecute();
    // Removes every criterion of the filter and reloads the roots.
    void ClearFileSearchActionExecute();
    // One entry per saved search after the menu's first three; the search's
    // name is the entry's data.
    void InitPredefinedSearchesInMenu();
    // The saved search of the name (case ignored) becomes the filter; an
    // error is shown when none has it. False then.
    bool PredefinedSearchSelected(const QString& pName);
    // The criteria join the filter (a distribution chart's class): they take
    // the place of the criteria on their columns, the other limits stay. A
    // filter whose criteria are joined by "or" cannot keep them and gives
    // way to the new ones. The roots are reloaded; true.
    bool StartFileSearch(TBaseDataHM* pElement, const TSearchOptionCollectionHM& pOptions);
    // Limits the tree to the extensions the selected folder has of a
    // file-type group; an empty caption removes the extension limit. Raises
    // an Exception with the automation client's texts.
    void LimitTreeByExtensionGroup(const QString& pGroupCaption);
    // Limits the tree to the patterns of a list's selected rows (key
    // vt_FileType, vt_Owner or vt_Annotation; the same patterns keep the
    // criterion there is), then with pShowAllFiles shows the flat Details
    // list. No pattern: nothing happens.
    void LimitTreeByGroupedData(TViewType pKey, const QStringList& pPatterns, bool pShowAllFiles);
    // Removes the key's criteria (a list's or a distribution's limit); true,
    // and the roots reloaded, when there were some.
    bool UnLimitTreeByKey(TViewType pKey);
    // The limits of the Extensions and Users lists ("Limit to This
    // Extension", "S&how all Files of this Extension", "Show All Extensions"
    // and the Users list's), and "Show all Distribution intervals"; each
    // acts on the active list, or the current distribution.
    QAction* LimitTreeByGroupedDataAction = nullptr;
    QAction* ShowAllFilesOfGroupedDataAction = nullptr;
    QAction* UnLimitTreeByGroupedDataAction = nullptr;
    QAction* UnLimitDistributionAction = nullptr;
    // The pop-up menus of the Extensions and Users lists.
    QMenu* ExtensionsPopup = nullptr;
    QMenu* UsersPopup = nullptr;
    void CreateListLimitActions();
    // "Show all Distribution intervals" in the distribution chart's menu.
    void AddDistributionLimitCommands();
    // The filter key of the active list: vt_FileType (Extensions), vt_Owner
    // (Users), vt_Annotation (Details); -1 for any other list.
    int ActiveListLimitKey() const;
    // The active list's values for its key from the selected rows: the
    // extensions' or owners' patterns, the Details rows' annotations (empty
    // ones left out, each once).
    QStringList ActiveListLimitValues() const;
    // Some of the active list's rows are selected, yet not every top-level
    // one.
    bool ActiveListSelectionLimits() const;
    // "Copy List of Files of this Extension" (User, Annotation): the files
    // below the tree's selection whose key is one of the selected rows'
    // values, as text on the clipboard.
    QAction* ExportGroupedDataToClipbordAction = nullptr;
    void ExportGroupedDataToClipboard();
    // Limits the tree to the selected rows of the active list (nothing for
    // other lists, no selection or a selection of every row).
    void LimitTreeByGroupedDataActionExecute(bool pShowAllFiles);
    void UnLimitTreeByGroupedDataActionExecute();
    // The key of the distribution the chart page shows; -1 for none.
    int CurrentDistributionKey() const;
    void UpdateListLimitActions();
    // The dialog's pattern lists in the user's settings (section
    // "FileSearch", values pName + "0", "1", ... up to the first gap);
    // writing removes the surplus numbered values.
    static QStringList ReadFileSearchPatterns(TKovRegIniFile& pKey, const QString& pName);
    static void WriteFileSearchPatterns(TKovRegIniFile& pKey, const QString& pName, const QStringList& pPatterns);
    // Shows the dialog modally (replaceable: tests drive it).
    std::function<int(TFileSearchDLG& pDialog)> ExecFileSearchDialog;
    // After the filter changed: queued work stops, every root is read again.
    void SearchFilterChanged(bool pForceReload);
    // "Deactivate Filter" is enabled while a filter is active.
    void UpdateClearFileSearchAction();
    // ---- tree check marks and drops ----
    void CheckStatesChanged() override;
    // Only while a taker is set, never in restricted mode.
    bool CanDropOn(TBaseDataHM* pElement) override;
    bool DropOnElement(TBaseDataHM* pElement, const QList<QUrl>& pUrls, Qt::DropAction pAction) override;
    // What a drop of paths onto a tree element does; none: the tree takes no drops.
    std::function<bool(TBaseDataHM* pTarget, const QList<QUrl>& pUrls, Qt::DropAction pAction)> TreeDropHandler;
    // ---- drag and drop onto elements, compression ----
    // Whether paths may be dropped onto the element: an existing folder
    // (not a container's root folder, not a files node, not one of the
    // paths) of a root this computer writes, outside restricted mode, that
    // the action may go into (a folder never into itself).
    bool CanDropPathsOn(TBaseDataHM* pTarget, const QStringList& pPaths, Qt::DropAction pAction);
    // Pastes the paths into the folder element (copy, move, or symbolic
    // links under the free-name rule); a right-button drag asks which. After
    // a move the dragged elements that are gone are marked deleted; the
    // views are repainted once the paste returned. False when refused,
    // cancelled or nothing was done.
    bool DropPathsOnElement(TBaseDataHM* pTarget, const QStringList& pPaths, Qt::DropAction pAction,
                            bool pRightButton);
    // The effect a right-button drop chooses among those allowed (copy,
    // move, link), none to cancel; unset: a menu at the mouse. Tests answer it.
    std::function<Qt::DropAction(Qt::DropActions pAllowed)> ChooseDropAction;
    // The Details list's rows drag their files as the tree's nodes do, and
    // its folder rows take drops.
    void InstallDetailsDragDrop();
    // The Details menu's compression commands act on the list's selection.
    void InstallDetailsCompression();
    // F2 renames the row's file or folder on disk and in the database.
    void InstallDetailsEditing();
    // What the compression commands may do: switch on where some content is
    // uncompressed, off where some is compressed.
    struct TCompressionState {
        bool Compress = false;
        bool Decompress = false;
    };
    // For the tree's selection: no earlier point in time shown, a current
    // root whose file system keeps the per-file compression flag, an
    // existing element, outside restricted mode and not over SSH or a mail store.
    TCompressionState TreeCompressionState();
    // For the active list's selection (not the Extensions and Users lists),
    // item by item: an item counts when it exists or deleted files are not
    // greyed out.
    TCompressionState ListCompressionState();
    // Switch the compression of the tree's selection, of the active list's
    // selected items; nothing where the state above refuses it.
    void CompressSelectedElement(bool pDecompress);
    void CompressListSelection(bool pDecompress);
    // The actions of the tree, the lists and the Details menu follow the states.
    void UpdateCompressionActions();
    // Once the disk changed: the element's rows (with the whole branch's when
    // every object below changed) and its loaded nodes and list rows take
    // the new flag, so the commands follow without a scan.
    void RecordCompression(const TCompressionTarget& pTarget, bool pWholeBranch, bool pElementChanged);
    void ConnectDragCompActions();

private:
    // The dropped paths a move took away: their Details rows and loaded tree
    // nodes are marked deleted.
    void MarkDroppedAwayDeleted(const QStringList& pPaths);
    // The menu of a right-button drop at the mouse.
    Qt::DropAction AskDropAction(Qt::DropActions pAllowed);
    // The tree's drops go to DropPathsOnElement.
    void InstallTreeDrops();
    // Whether the current root lets this window switch compression.
    bool RootKeepsCompressionFlag();
    // The data of a drag of the elements: the file URLs of those that exist
    // (none when no element does).
    static QMimeData* ElementsDragData(const QList<TBaseDataHM*>& pElements);

public:
    // "Show Checkboxes": the boxes of the tree and the Details list on or off.
    QAction* ShowCheckboxesAction = nullptr;
    void CreateTreeCheckActions(QMenu* pViewMenu);
    // Checked while the boxes show; disabled for an XML report root.
    void UpdateTreeCheckActions();

    // ---- check states: the Details list's boxes, categories in the database ----
    // The options' check-state categories ("GUI default" ... "Custom 3");
    // category i is bit 2^i of CHECK_STATE.
    static constexpr int CheckStateCategoryCount = 5;
    // Checking in the list checks in the tree (CheckElement).
    void ConnectDetailsCheckBoxes(TDetailsList* pList);
    // The list shows boxes with the tree's: while the options ask for them
    // and the root is not an XML report.
    void ApplyDetailsCheckBoxes();
    // The category chosen in the list dialog (remembered in the options); -1 when cancelled.
    int AskCheckStateCategory(const QString& pText);
    // The two check-state commands get their work; saving is enabled while
    // the boxes show, loading while a root is current.
    void ConnectChecksActions();
    void UpdateChecksActions();
    // "Save Check States to Database" and "Load Check States from Database".
    void SaveCheckStatesToDatabase();
    void LoadCheckStatesFromDatabase();
    // The current root's checked folders (one row each, not their files)
    // and files get the category's bit, every other row of its tables loses
    // it; false when nothing could be written.
    bool SaveCheckStates(int pCategory);
    // The boxes shown, the current root's marks replaced by the category's
    // folders and files from the database.
    bool LoadCheckStates(int pCategory);

    // ---- Duplicate Files ----
    // The Duplicate Files page: its list, actions and deduplication.
    TDuplicatesTab* Duplicates() const { return fDuplicates.get(); }

    // ---- Move To: the checked (else selected) files moved, copied, zipped, deleted, burnt or run ----
    enum TMoveSource { msTree, msDetails, msDuplicates };
    // What the engine is asked for from the remembered Move To settings.
    struct TMoveRequest {
        TFileOperationType Type = foMove;
        TFileOperationFlags Flags;
        QString Destination;
        QString LogFile;
        QString UndoScript;
        int PreserveLevel = 0;
        TFileCollisionBehavior Collision = fcbKeepExisting;
        bool AppendToWrittenDisc = false;
    };
    // Raises for an operation the settings do not name; the empty-list and
    // empty-destination checks are the caller's.
    static TMoveRequest MoveRequestOf(const TGlobalOptionsHM& pOptions);
    // The source by the action (none: the list with the focus, else the
    // tree): collects, asks with the Move To dialog, runs and records.
    void MoveActionExecute(QAction* pSender);
    void MoveCheckedFiles(TMoveSource pSource);
    // Copies of the files of the source's checked items, else of its
    // selected ones: a folder gives every file below it through the filter,
    // a files node its folder's own files.
    void CollectMoveFiles(TMoveSource pSource, TMultiRootFileDictionary& pFiles);
    // After the engine: every file gone from its old place is dated deleted
    // and, for a move to a path that asked for it, gets a shortcut or link
    // there to where the engine wrote it; a file the run skipped, never
    // reached or left in place keeps its row. Answers how many were dated.
    // The marks go in batches of one root's files, each batch in one
    // transaction: a batch is recorded whole or not at all.
    int RecordMovedFiles(TMultiRootFileDictionary& pFiles, const TKovFileOperationPathList& pPaths);
    bool RecordMovedBatch(const std::vector<TFileDataHM*>& pFiles, TDateTime pTime,
                          const TKovFileOperationPathList& pPaths);
    void LeaveLinkToMovedFile(TFileDataHM* pFile, const QString& pWrittenTarget);
    static constexpr int MovedFilesPerTransaction = 500;
    // Off in restricted mode, without a current root, on SSH and Exchange roots.
    bool MoveCheckedFilesAllowed() const;
    // The move actions' work, and their enabling as the tree and the mode change.
    void ConnectMoveActions();
    void UpdateMoveActions();

    // ---- list commands: copy, save, print and send the active list, the tree's files ----
    // Every list command acts on the list of the active page (GetActiveList).
    TVirtualStringTreeCopy* CopyListAction = nullptr;
    TVirtualStringTreeSave* SaveListAction = nullptr;
    QAction* PrintListAction = nullptr;
    QAction* ListEmailAction = nullptr;
    QAction* CopyFullPathAction = nullptr;
    QAction* CopyFilesToClipboardAction = nullptr;
    // Makes the actions once.
    void CreateListCommands();
    // Copy, send, print and save in that order, for a list page's tool bar.
    void AddListCommands(QToolBar* pBar);
    // A list pop-up's first item: "Harrowmere" with Copy, Send, Print and
    // Save List and Show Toolbar; a separator after it.
    void AddListCommandsMenu(QMenu* pPopup);
    // The list commands follow the active list, its rows and the root.
    void UpdateListCommandActions();
    // Computes what an export of the list needs: growth columns, the files
    // of closed duplicate groups; metadata is computed in the calling
    // thread until FinishListExport.
    void PrepareListExport(QTreeView* pList, bool pSelectedOnly, bool pExpandedOnly);
    void FinishListExport();
    bool ForceSyncCalculationOfMetaData() const { return fForceSyncMetaData; }
    // The title the list's export writes above its rows (the list's window
    // title): its name, the date with pAddCurrentDate, and the path it
    // shows unless the file is a workbook or the list is the scans list.
    void ModifyListCaptionForExport(QTreeView* pList, const QString& pFileName, bool pAddCurrentDate);
    // "Details list", "Extensions list", ...; the active tab's caption for
    // another list.
    QString ListExportName(QTreeView* pList) const;
    // The path a list shows: the root's for the per-root Top 100 Files and
    // duplicates lists, else the selected element's.
    QString ListExportPath(QTreeView* pList) const;
    // Copy List, Save List, Print List, Send List on the active list.
    void CopyActiveList();
    void SaveActiveList();
    // Copy and Save on a given list with the given action (the scans list's
    // own actions use them too).
    void CopyList(QTreeView* pList, TVirtualStringTreeCopy& pAction);
    void SaveList(QTreeView* pList, TVirtualStringTreeSave& pAction);
    bool PrintActiveList();
    bool EmailActiveList();
    // Send List on the given list (automation sends the scans list, which is
    // no page's list).
    bool EmailList(QTreeView* pList);
    // Unattended (no-GUI or automation) sends run to their end before the
    // command returns; a send that failed, was refused or sent nothing notes
    // its reason here, so that a caller such as automation can fail. The
    // reason of the last such send since the previous call; empty when every
    // send went out.
    QString TakeLastMailError();
    void NoteMailError(const QString& pReason) { fLastMailError = pReason; }
    // The full path of every file of the selected folder or files node, one
    // a line; 0 or the system's error code, which is shown as a warning.
    // The paths of the shown files; pDatabaseError gets the database's
    // error when it could not be read.
    quint32 SaveFilesFullPath(const QString& pFileName, bool pAppend, QString* pDatabaseError = nullptr);
    // The files of the selected folder or files node onto the clipboard.
    bool CopyFilesToClipboard();
    // "Copy Full Path to Clipboard" and "Copy List of Files" of the selected
    // node; the tree's menus and the list commands share them.
    void CreateClipboardCommands();
    // Prints the node's tree report without dialog; false (the reason
    // shown) without root or printer.
    bool PrintCurrentRootSilent(TBaseDataHM* pNode);
    // The node's caption; empty without node.
    static QString GetTreeCaption(TBaseDataHM* pNode, bool pIncludeSize, bool pIncludePrefix);

    // ---- export: the tree's reports by medium, print, PDF, XML save and load ----
    // The writers of the text, CSV, HTML and Excel reports become the
    // controller's (at the window's start).
    static void RegisterReportWriters();
    // Connects the export commands and the XML report commands.
    void ConnectExportActions();
    // The export commands follow the root, the selection and the printer.
    void UpdateExportActions();
    // The same after rows came or went (an expansion adds thousands): the
    // print server's last answer stands, as rows do not change it.
    void UpdateExportActionsForRows();
    // Exports the element to the medium; metadata is computed in the calling
    // thread meanwhile. An empty file name asks for one where the medium
    // writes a file. False when nothing was exported: cancelled, failed, no
    // element, mail without a sender, or a medium that exports nothing
    // (cmTouchUI and above).
    bool Export(TBaseDataHM* pElement, TMediaType pMediaType, const QString& pFileName = QString());
    bool SaveCurrentRootToExcel(TBaseDataHM* pElement, const QString& pFileName, bool pAppend,
                                const QString& pSheetName);
    bool SaveCurrentRootToHTML(TBaseDataHM* pElement, const QString& pFileName);
    // cmCSV writes CSV, any other medium text.
    bool SaveCurrentRootToText(TBaseDataHM* pElement, const QString& pFileName, bool pAppend, TMediaType pMediaType);
    // The element's tree report as PDF file, without dialog.
    bool SaveCurrentRootToPDF(TBaseDataHM* pElement, const QString& pFileName);
    // The current root's XML report, without dialog.
    bool SaveCurrentRootToXML(const QString& pFileName);
    // The element's tree text (cmText columns) on the clipboard.
    bool ExportToClipboard(TBaseDataHM* pElement);
    // The element's tree report in the print preview (printed at once when
    // nobody can answer it).
    bool PrintTreeReport(TBaseDataHM* pElement);
    // The save dialog, then SaveCurrentRootToPDF; the file opened after
    // saving when its box is checked.
    bool ExportToPDF(TBaseDataHM* pElement);
    // "Save Report As XML...": the save dialog, then SaveCurrentRootToXML.
    bool XMLExportActionExecute();
    // "Load XML Report...": a saved report becomes a root of the tree.
    bool XMLImportActionExecute();
    // The report's roots join the tree (and the file the recently used
    // paths); false when it cannot be read.
    bool LoadXMLReport(const QString& pFileName);
    // "Page Setup...": the printer's paper, orientation and the report
    // margins, kept in the options.
    bool PageSetupActionExecute();
    // ---- recently used files ----
    // A file the window read or wrote joins the options' recently used paths.
    void AddRecentlyUsedPath(const QString& pPath);
    // "Recent Files" lists them; choosing one loads an XML report again or
    // opens any other file with its program.
    void FillRecentFilesMenu();
    // The menu can be opened while the list holds a path.
    void EnableRecentFilesMenu();
    void OpenRecentlyUsedPath(const QString& pPath);
    // "Customize...": the options on the page of the file type chosen in an
    // open save dialog, else on the printer page.
    void CustomizeExportActionExecute();
    // Whether the medium's report has columns; while it has none, asks to
    // customize them (Yes/No, for printing OK/Cancel) and shows the page.
    bool ExportColumnsChosen(TMediaType pMediaType);
    // With the medium's ExportFullBranch, loads every level below the
    // element's node (the tree on screen stays as it is).
    void LoadBranchForExport(TBaseDataHM* pElement, TMediaType pMediaType);
    // ---- main window actions: menus, tool bars and the commands they hold ----
    // Every command of the menu bar, the bars and the element, check, move
    // and export commands, made once by CreateMainActions (caption,
    // shortcut, object name = member name, an export's medium as data());
    // the topic files give them their work. BuildMainMenu places them once
    // the pages exist: the menu bar is "&File", "&Branch", "S&can",
    // "&View", "&Sort", "&Tools", "S&earch / Filter" and "&Help".
    QMenu* FileMenu = nullptr;
    QMenu* ExportMenu = nullptr;
    QMenu* BranchMenu = nullptr;
    // The exports of the folder selected in the tree.
    QMenu* BranchExportMenu = nullptr;
    QMenu* ExpandMenu = nullptr;
    QMenu* ScanMenu = nullptr;
    QMenu* ViewMenu = nullptr;
    QMenu* ToolbarsMenu = nullptr;
    QMenu* RightPaneMenu = nullptr;
    QMenu* DecimalsMenu = nullptr;
    QMenu* SortMenu = nullptr;
    QMenu* ToolsMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    // Exports of the current root (medium in data()).
    QAction* CopyToClipboardAction = nullptr;
    QAction* TextExportAction = nullptr;
    QAction* CSVExportAction = nullptr;
    QAction* ExcelExportAction = nullptr;
    QAction* HTMLExportAction = nullptr;
    QAction* PDFExportAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* ExportEmailAction = nullptr;
    // Exports of the selected branch (medium in data()).
    QAction* CopySubfolderToClipboardAction = nullptr;
    QAction* TextSubfolderExportAction = nullptr;
    QAction* CSVSubfolderExportAction = nullptr;
    QAction* ExcelSubfolderExportAction = nullptr;
    QAction* HTMLSubfolderExportAction = nullptr;
    QAction* PDFSubFolderExportAction = nullptr;
    QAction* PrintSubfolderAction = nullptr;
    QAction* XMLExportAction = nullptr;
    QAction* XMLImportAction = nullptr;
    QAction* PageSetupAction = nullptr;
    QMenu* RecentFilesMenu = nullptr;
    QAction* DirectPrintAction = nullptr;
    QAction* CustomizeExportAction = nullptr;
    // The tree's elements.
    QAction* ReloadSelectedNodeAction = nullptr;
    QAction* RemoveNodeTemporarAction = nullptr;
    QAction* CompressAction = nullptr;
    QAction* DecompressAction = nullptr;
    QAction* AddAnnotationAction = nullptr;
    // The active list's elements; the Details list's pop-up shows them (with
    // MoveDetailsAction) in place of its own, and runs its OnEditAnnotation,
    // OnCompression and OnMoveChecked when they are triggered.
    QAction* CompressListAction = nullptr;
    QAction* DecompressListAction = nullptr;
    // Check states in the database.
    QAction* SaveCheckStatesToDatabaseAction = nullptr;
    QAction* LoadCheckStatesFromDatabaseAction = nullptr;
    // Move To for the tree, the Details list and the duplicates (the
    // duplicates page shows MoveDuplicatesAction in place of its own).
    QAction* MoveAction = nullptr;
    QAction* MoveDetailsAction = nullptr;
    QAction* MoveDuplicatesAction = nullptr;
    // "&Branch": reload the selected root, take it out of the tree.
    QAction* ReloadAction = nullptr;
    QAction* RemoveRootAction = nullptr;
    // "C&onfigure Scans...".
    QAction* ConfigScansAction = nullptr;
    // The pages' tool bars, in "Tool&bars".
    QAction* ShowChartsToolbarAction = nullptr;
    QAction* ShowHistoryToolbarAction = nullptr;
    QAction* ShowDetailsToolbarAction = nullptr;
    QAction* ShowExtensionsToolbarAction = nullptr;
    QAction* ShowUsersToolbarAction = nullptr;
    QAction* ShowTop100FilesToolbarAction = nullptr;
    QAction* ShowDuplicateFilesToolbarAction = nullptr;
    QAction* ShowDistributionToolbarAction = nullptr;
    QAction* ResetToolbarsAction = nullptr;
    // The list pages of "&Right Pane".
    QAction* ShowDetailsAction = nullptr;
    QAction* ShowExtensionsAction = nullptr;
    QAction* ShowUsersAction = nullptr;
    QAction* ShowTopFilesAction = nullptr;
    QAction* ShowDuplicateFilesAction = nullptr;
    QAction* ShowSimilarFoldersAction = nullptr;
    QAction* ShowFilesAction = nullptr;
    // The per-directory loading of the Top 100 Files list.
    QAction* LoadPerDirectoryAction = nullptr;
    // The options dialog, whole ("&Options..." in View; ToolsOptionsAction,
    // "O&ptions..." in Tools, runs it) or on a page.
    QAction* OptionsAction = nullptr;
    QAction* ToolsOptionsAction = nullptr;
    QAction* ConfigureFileGroupsAction = nullptr;
    QAction* DistributionOptionsAction = nullptr;
    // Tools and Help ("Check for &Update..." stays disabled).
    QAction* EmptyRecycleBinAction = nullptr;
    // The desktop's software centre; hidden where none is installed.
    QAction* SoftwareDLGAction = nullptr;
    // Asks for a share and its login and connects it (TNetConnection).
    QAction* NetworkDriveConnectAction = nullptr;
    QAction* ShowHelpAction = nullptr;
    QAction* ShowFAQAction = nullptr;
    QAction* ShowQuickStartAction = nullptr;
    QAction* WebAccess = nullptr;
    QAction* ShowWhatsNewAction = nullptr;
    QAction* CheckForUpdateAction = nullptr;
    QAction* AboutAction = nullptr;
    void CreateMainActions();
    void BuildMainMenu();
    // pShared takes pOwned's place in every menu and bar that shows it, with
    // its enabled and visible state; pOwned goes and then points at pShared.
    static void AdoptAction(QAction*& pOwned, QAction* pShared);
    // The Details pop-up's writing commands become the window's.
    void AdoptDetailsPopupActions(TDetailsPopup* pPopup);
    // The work of the menu's own commands (the others' is their topic files').
    void ConnectMenuActions();
    // Checks, enables and shows the menu's own commands.
    void UpdateMenuActions();
    // The shared enabling: a current root; its first scan done; and a
    // selected tree node.
    bool ConditionalCurrentRootAssigned() const;
    bool ConditionalFirstScanDone() const;
    bool ConditionalSelectedNodeAssigned() const;
    // Shows the page (the chart kind first, when one is given; -1: none);
    // the page already shown is filled again.
    void ShowRightPane(int pPage, int pChartType);
    // Switches the page's tool bar option, shows the page and its bar.
    void ToggleTabToolbar(int pPage);
    // "&Reset Toolbars": the menu and every bar shown (the pages' but the
    // duplicates'), the data bar beside the scan bar on a work area at least
    // 1600 pixels wide, below it on a narrower one; the overview below.
    void ResetToolbars(int pScreenWidth);
    // "Show Details Flat": asks first (not under "NOGUI") when turning it on.
    void ShowDetailsPlainActionExecute();
    // "Show Files" of the current root; off also ends the flat list.
    void ShowFilesActionExecute();
    // The duplicates' or the Top 100 Files' loading per folder, by the page.
    void LoadPerDirectoryActionExecute();
    // Configure Scans while connected, else the offer to connect.
    void ConfigScansActionExecute();
    // The help topic of a Help command (F1: of the focused control).
    void ShowHelpOf(QAction* pAction);
    struct TTabToolbarToggle {
        QAction* Action;
        int Page;
        bool OffForReports;
    };
    QList<TTabToolbarToggle> TabToolbarToggles() const;
    struct TRightPaneCommand {
        QAction* Action;
        int Page;
        int ChartType;
        bool OffForReports;
    };
    QList<TRightPaneCommand> RightPaneCommands() const;
    // The bars' pop-up: the toggles of "Tool&bars" and "&Reset Toolbars".
    QMenu* createPopupMenu() override;

signals:
    // The form is shown and the event loop idles for the first time.
    void FirstIdle();
    // The tree was painted showing an expanded root for the first time.
    void FirstRootPaint();

protected:
    // Status tips of menus and tool bars are the application's hints.
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    QString fLastMailError;
    void CreateLayout();
    void CreateActions();
    void CreateTimers();
    void InitializeForm();
    // The Details list's places, widths and visibility into the options'
    // column set; false while the list shows another set (or none).
    bool TakeDetailsColumns();
    // The kept lists' columns and the tool bars' places from the options.
    void ReadWindowLayout();
    // What the window keeps when it goes: the Details columns always, the
    // other lists' columns and the tool bars when the options ask for it.
    void StoreWindowLayout();
    void FormShow();
    // The settings registered with the options (the treemap's colour sets,
    // the similar folders' bottom panel height): read and applied, and
    // handed back when the window closes.
    void RegisterTreemapColors();
    void RegisterSimilarFoldersPanelHeight();
    void StoreRegisteredViewSettings();
    // Page Setup and the Recent Files menu.
    void CreateFileMenuCommands();
    void MainPageControlChange(int pPage);
    void StatusBarTimerTick();
    void StatusPanelDoubleClicked(int pPanel);
    void StopWork();
    void ApplicationIdle();
    void ShowAgentMenu(const QPoint& pPosition);
    // The tree's popup: the root's commands and containers, the shell's
    // commands for any other element.
    void ShowTreePopup(const QPoint& pPosition);
    // The combo's entries become the drives (none when restricted).
    void FillRootComboDrives(bool pRestricted);

    TGlobalOptionsHM* fOptions;
    TKovGlobalOptionsPtr<TGlobalOptionsHM> fOwnedOptions;
    std::unique_ptr<THarrowmereController> fController;
    std::shared_ptr<THarrowmereVTPresenter> fPresenter;
    // The folder whose level the Details list waits for (its files are
    // listed meanwhile); compared, never used.
    const TFolderDataHM* fDetailsAwaitLevel = nullptr;
    std::unique_ptr<TSimilarFoldersTab> fSimilarFolders;
    std::unique_ptr<TChartTabs> fChartTabs;
    std::unique_ptr<TMainTreeNodeHost> fTreeNodeHost;
    // The handler that fills the overview again when metadata arrives.
    int fMetaDataArrived = 0;
    bool fOverviewRefill = false;
    TStateDisplays fStateDisplays{*this};
    std::unique_ptr<TWorkerThreadPool> fSizeChangesThreadPool;
    TDetailsList* fDetailsList = nullptr;
    // The column set as the Details list last showed or gave it: a set that
    // differs comes from elsewhere (the options dialog, automation).
    QByteArray fDetailsColumnsShown;
    TToolBarLayout* fToolBarLayout = nullptr;
    // Check states: the walk of a save (checked folders whole, mixed ones by their children).
    void CollectCheckedForSaving(TBaseDataHM* pElement, QList<int>& pFolderIds, TFileDictionary& pFiles);
    TDetailsPopup* fDetailsPopup = nullptr;
    bool fShowDetailsPlain = false;
    void FillDetailsToolBar();
    // Steps a walk's progress by one row (none at 0), with the rows left and done.
    static void StepEntries(IKovProgressControl* pProgress, int pDone, int pTotal);
    void ApplyPreviousSizesTime(TCustomRootData* pRoot, TDateTime pTime);
    // Lets the roots compute their growth (overview, list of scans).
    void InstallRootGrowthWork();
    QTimer* fUpdateStatusBarTimer = nullptr;
    int fStatusBarTimerTag = 0;
    int fStoredTabIndex = 0;
    std::array<QWidget*, PageCount> fPages{};
    std::array<bool, PageCount> fHiddenPages{};
    bool fShowMainForm = true;
    bool fShown = false;
    bool fRootPainted = false;
    bool fTerminationRequested = false;
    bool fGoing = false;
    TDirTree* fDirTree = nullptr;
    std::unique_ptr<TDatabaseConnection> fDatabase;
    std::unique_ptr<TRootSelection> fRoots;
    std::unique_ptr<TAgentControl> fAgent;
    std::unique_ptr<TContainerCommands> fContainers;
    // Paths of the command line, opened once the database is connected.
    QStringList fPendingPaths;
    // The drives at the top of the root combo; -1 before they are listed.
    int fDrivesInRootCombo = -1;
    // ---- list of scans and post-scan results ----
    TScansList* CreateScansList(QWidget* pParent);
    TPostScanList* fPostScanList = nullptr;
    // ---- Duplicate Files ----
    std::unique_ptr<TDuplicatesTab> fDuplicates;
    // ---- common list handling, Extensions, Users, Top 100 Files ----
    void CreateStatisticsLists();
    // Fills the Extensions, Users or Top 100 Files list when its page is
    // shown; one filled for another element is cleared first.
    void FillStatisticsListOfPage();
    TBaseDataHM* fStatisticsElement = nullptr;
    void CreateListActions();
    void FillGroupedList(TGroupedList* pList);
    bool GroupedListHeaderClick(TGroupedList* pList, int pColumn);
    // The growth of an extension row or owner row of the list, for the
    // element the list shows: nothing without a current root, for a report
    // or with an empty history interval, or when it is set or computing
    // already. On the size-change pool, or at once in the calling thread.
    void QueryExtensionUserSizeChanges(TGroupedList* pList, const QString& pKey, bool pUseThread);
    // Stops the growth queries of the two lists' rows and forgets the
    // element's growth per extension and per owner.
    void ResetGroupedListSizeChanges();
    void RemoveTopFilesOutside(const QString& pPath);
    // Deletes the list's selected elements; only what is gone from disk is
    // marked deleted and loses its row.
    void DeleteListSelection(TDetailsList* pList, bool pExecute, bool pPermanently);
    void MarkElementsDeleted(TDetailsList* pList, const QList<TBaseDataHM*>& pElements, const QStringList& pSkipped);
    // Runs a shell verb ("properties", "copy", "cut") on the active list's selection.
    void InvokeListVerb(TVirtualStringTreeEx* pList, const QString& pVerb);
    TGroupedList* fExtensionsList = nullptr;
    TGroupedList* fUsersList = nullptr;
    TDetailsList* fTopFilesList = nullptr;
    // The Top 100 Files rows are the root's own files (not freed with them).
    bool fTopFilesCached = false;
    // Lays the Top 100 Files columns out in the list's width.
    class TPathColumnFit* fTopFilesFit = nullptr;
    // F2 renames a row's file, a drag carries the files' URLs.
    void InstallTopFilesEditingAndDrag();
    QMenu* fTopFilesPopup = nullptr;
    // ---- list commands ----
    bool fForceSyncMetaData = false;
    // The print server's last answer to whether a printer is there; unknown
    // until it is first asked.
    std::optional<bool> fPrinterAvailable;
    // ---- Configure Scans ----
public:
    // The one Configure Scans dialog, made on first use and kept.
    TConfigScansDLG* ConfigScansDialog();
    // Replaceable modal run of the dialog (tests drive it).
    std::function<int(TConfigScansDLG& pDialog)> ExecConfigScansDialog;

private:
    std::unique_ptr<IConfigScansHost> fConfigScansHost;
    std::unique_ptr<TConfigScansDLG> fConfigScansDLG;

    // ---- element commands: the tree's menus, Delete, deletion marks, reload, removal, annotations ----
public:
    // Records the deletion of the node's element in the database (a folder
    // with its branch; of a files node only the files gone from disk) and
    // removes its node; the status and overview follow when it was selected.
    void MarkElementDeleted(PVirtualNode pNode);
    // Takes the node and its element out of the tree, and the Top 100 Files
    // rows below its path out of that list; the tree is sorted again.
    void RemoveTreeNode(PVirtualNode pNode);
    // Removes the node's first child folder whose name is exactly pName.
    void RemoveChildNodeByName(PVirtualNode pNode, const QString& pName);
    // "Reload Directory": a root node reloads its root; a folder reads its
    // totals and children again, a files node its files.
    void ReloadSelectedNode();
    // "Remove Node (temporarily)": the node leaves the tree, the data stays;
    // a root leaves the tree view.
    void RemoveNodeTemporarily();
    // What "Edit Annotation" acts on: the Details list's selection while it
    // has the focus or its pop-up is open, the tree's while the tree has it
    // (none on a files node); focus in another window (a progress window, a
    // dialog) keeps the view; none for a report root, a root not scanned
    // yet, or in restricted mode.
    QList<TBaseDataHM*> AnnotationElements() const;
    // Asks for the text (the first element's as default) and stores it for each.
    void EditAnnotation();
    // The popups of a root node and of the other nodes; the shell's verbs
    // merge into them ("Windows Explorer" takes them in a root's).
    QMenu* RootPopup = nullptr;
    QMenu* TreeViewPopup = nullptr;
    QAction* TreePopupWindowsExplorer = nullptr;
    void ConnectElementsActions();
    void UpdateElementsActions();

private:
    // Drops the Top 100 Files rows, and the root's own biggest files, that
    // pass the test.
    void RemoveTopFilesWhere(TCustomRootData* pRoot, const std::function<bool(TBaseDataHM*)>& pTest);
    void CreateElementPopups();
    // Deletes the paths through the file-operation engine: to the Trash
    // unless pPermanently (the engine asks before it deletes for good).
    static void DeleteThroughEngine(TKovFileOperationPathList& pPaths, bool pPermanently);
    // Shell verbs are offered outside restricted mode for roots on disk.
    bool ShellMenuAllowed(const TCustomRootData* pRoot) const;
    // Follows the focus: the tree or the Details list as the element view.
    void NoteElementView(QWidget* pNow);
    QPointer<QWidget> fElementView;
    // Let go first when the window goes: its widgets change the focus on the way.
    QMetaObject::Connection fElementFocusWatch;
};
