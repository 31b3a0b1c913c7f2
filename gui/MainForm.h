#pragma once

#include "GlobalOptionsHM.h"
#include "HarrowmerePresenter.h"
#include "KOVForm.h"
#include "StateDisplays.h"
#include "ViewContracts.h"

#include <QList>
#include <QPointer>

#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class TBaseDataHM;
class TFolderDataHM;
class TCustomRootData;
class TMainStatusBar;
class TMainTreeNodeHost;
class INodeTree;
class THarrowmereController;
class TWorkerThreadPool;

// The main window: the directory tree with the root combo and the list of
// scans on the left, the pages of the right-hand views, the tool bars on top
// and the status bar. It is the view of the view controller, owns the
// options object once the program hands it over, and stops every pool and
// thread before it frees what their work uses.
class TMainForm : public TKOVMainForm,
                  public IDiskSpaceManagementView,
                  public ISearch,
                  public IStateDisplaysHost {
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
    // Opens a path given on the command line as a root, without asking.
    virtual void PathEntered(const QString&) {}

    // ---- IDiskSpaceManagementView ----
    bool IsVisible(TDiskSpaceManagementViewType pViewType) const override;
    void ShowStatusText(const QString& pText) override;
    // ---- ISearch ----
    void StartSearch() override {}
    // ---- IStateDisplaysHost ----
    TGlobalOptionsHM* Options() const override { return fOptions; }
    TCustomRootData* CurrentRoot() const override;
    TBaseDataHM* SelectedElement() const override { return SelectedTreeNodeData(); }
    TViewType CurrentViewType() const override;
    bool ConnectionInterrupted() const override { return DBConnectionInterupted; }
    QString SearchInformation() const override { return QString(); }
    TMainStatusBar* StatusBar() const override { return MainStatusBar; }
    QWidget* OverviewPanel() const override { return OverViewPanel; }
    int FormWidth() const override { return width(); }
    void SetCaption(const QString& pCaption) override { setWindowTitle(pCaption); }

    // ---- views ----
    TDiskSpaceManagementViewTypes GetVisibleViews() const;
    int ActivePage() const;
    void SetActivePage(int pPage);
    void FillSelectedSheet();
    void ClearSelectedSheet();
    void RefillSelectedSheet();
    void RefreshSelectedSheet();
    void ClearLists(bool pOnlyPerDirectoryLists, bool pKeepActiveList);
    void ClearAllViews(bool pOnlyPerDirectoryLists, bool pKeepActiveList);
    void ClearAllCharts();
    void SetViewsToCurrentSettings();
    // The presenter of the chart the user sees; none when no chart is shown.
    IPresenterPtr GetChartPresenter() const;
    // Stops the size-change work items of the element (none: all) and waits
    // until they have ended.
    void TerminateSizeChangeWorkItems(TBaseDataHM* pElement = nullptr);
    TSizeUnit CurrentSizeUnit() const;

    // ---- state displays ----
    void ReloadStateViews() { fStateDisplays.ReloadStateViews(); }
    void UpdateCaption() { fStateDisplays.UpdateCaption(); }
    void ReloadOverViewPanel() { fStateDisplays.ReloadOverViewPanel(); }
    void UpdateStatusBar() { fStateDisplays.UpdateStatusBar(); }
    void UpdateSelectionStatus() { fStateDisplays.UpdateSelectionStatus(); }
    void ShowDatabaseInStatusBar(const QString& pText) { fStateDisplays.ShowDatabaseInStatusBar(pText); }
    TStateDisplays& StateDisplays() { return fStateDisplays; }

    // ---- selection ----
    TBaseDataHM* SelectedTreeNodeData() const;
    TFolderDataHM* SelectedFolder() const;
    QString SelectedNodePath() const;
    bool ElementOfScannedRoot(TBaseDataHM* pElement) const;
    // Selects the tree node of the element.
    void DirectoryChanged(TBaseDataHM* pElement);
    THarrowmereVTPresenter* TreePresenter() const { return fPresenter.get(); }
    IDiskSpaceManagementController* Controller() const;

    // ---- database and roots ----
    virtual QString ConnectionString() const { return QString(); }
    // The root database is connected.
    virtual bool Connected() const { return false; }
    // Upgrades the tables of every root; false when one fails.
    virtual bool UpdateDatabaseStructure() { return false; }
    virtual IScanRoots* ScanRoots() const { return nullptr; }
    // The directory tree as the nodes see it; none without.
    virtual INodeTree* NodeTree() const { return nullptr; }
    // Connects again after a lost connection; true when connected.
    virtual bool TryReConnect() { return false; }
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
    QTreeView* ScansList = nullptr;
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
    QAction* ShowDataToolBarAction = nullptr;
    QAction* ShowOverViewPanelAction = nullptr;
    QAction* ExitAction = nullptr;
    void SizeUnitActionExecute(int pTag);
    void SizeTypeActionExecute(int pTag);
    void DecimalsActionExecute(int pTag);
    void SortActionExecute(int pTag);
    // Checks and shows what the options say.
    void UpdateDisplayActions();

    // The connection to the database is lost (panel 3 shows the error).
    bool DBConnectionInterupted = false;
    bool RestrictedMode = false;

    // The environment variable that ends the program after its first paint
    // of a root with its first-level folders (used to time the start-up).
    static constexpr const char* ExitAfterFirstPaintVariable = "HARROWMERE_EXIT_AFTER_FIRST_PAINT";
    // The tree shows a root node, expanded, with its first-level folders.
    bool TreeShowsExpandedRoot() const;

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
    void CreateLayout();
    void CreateActions();
    void CreateTimers();
    void InitializeForm();
    void FormShow();
    void MainPageControlChange(int pPage);
    void StatusBarTimerTick();
    void StatusPanelDoubleClicked(int pPanel);
    void StopWork();

    TGlobalOptionsHM* fOptions;
    TKovGlobalOptionsPtr<TGlobalOptionsHM> fOwnedOptions;
    std::unique_ptr<THarrowmereController> fController;
    std::shared_ptr<THarrowmereVTPresenter> fPresenter;
    std::unique_ptr<TMainTreeNodeHost> fTreeNodeHost;
    TStateDisplays fStateDisplays{*this};
    std::unique_ptr<TWorkerThreadPool> fSizeChangesThreadPool;
    QTimer* fMainTimer = nullptr;
    QTimer* fDatabaseReconnectTimer = nullptr;
    QTimer* fUpdateStatusBarTimer = nullptr;
    int fStatusBarTimerTag = 0;
    int fStoredTabIndex = 0;
    bool fShowMainForm = true;
    bool fShown = false;
    bool fRootPainted = false;
};
