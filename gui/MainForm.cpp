/*
 * Builds the main window from a tree, a list of scans and a set of pages, and keeps them in step
 * with the selected element and the options. Construction runs in a fixed order: the layout, the
 * helper objects that use its widgets, then actions, timers and presenters; the stored pane sizes
 * follow at the first show. A change of page stores the chart type that belongs to it and then
 * fills the page. Display commands write an option first, then redraw the views and set the check
 * marks from the options. The destructor stops background work before it frees what that work
 * uses.
 */
#include "MainForm.h"

#include "BaseDataHM.h"
#include "ChartTabs.h"
#include "CommonGlobalOptions.h"
#include "ConfigScansDLG.h"
#include "CustomRootData.h"
#include "DetailsList.h"
#include "DirTreeModel.h"
#include "ExportSizeChanges.h"
#include "FileMetaData.h"
#include "FolderDataHM.h"
#include "GroupedList.h"
#include "HarrowmereController.h"
#include "MainStatusBar.h"
#include "MainTreeNodeHost.h"
#include "PostScanList.h"
#include "ScansList.h"
#include "DuplicatesTab.h"
#include "SimilarFoldersTab.h"
#include "ItemIdList.h"
#include "KovFolderCombo.h"
#include "RootList.h"
#include "ShellNamespace.h"
#include "SystemUtils.h"
#include "ToolBarLayout.h"
#include "UpdateStatusAction.h"
#include "WorkerThreadPool.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Set at the start of the constructor and reset at the end of the destructor, so Instance() also
// answers while the window is being built and taken down.
TMainForm* gMainForm = nullptr;

// The captions of the pages, in their order (shown through the translation).
const char* const PageCaptions[TMainForm::PageCount] = {
    QT_TRANSLATE_NOOP("TMainForm", "Charts"),          QT_TRANSLATE_NOOP("TMainForm", "History"),
    QT_TRANSLATE_NOOP("TMainForm", "Details"),         QT_TRANSLATE_NOOP("TMainForm", "Extensions"),
    QT_TRANSLATE_NOOP("TMainForm", "Users"),           QT_TRANSLATE_NOOP("TMainForm", "Top 100 Files"),
    QT_TRANSLATE_NOOP("TMainForm", "Duplicate Files"), QT_TRANSLATE_NOOP("TMainForm", "Distributions"),
    QT_TRANSLATE_NOOP("TMainForm", "Similar Folders"), QT_TRANSLATE_NOOP("TMainForm", "Dash Board"),
    QT_TRANSLATE_NOOP("TMainForm", "Post Scan")};
const char* const PageNames[TMainForm::PageCount] = {
    "ChartSheet",        "HistorySheet",   "DetailsSheet",    "ExtensionsSheet",
    "UsersSheet",        "TopFilesSheet",  "DuplicatesSheet", "DistributionSheet",
    "SimilarFoldersTab", "DashBoardSheet", "PostScanTabSheet"};
// Covers the first eight pages only. CreateLayout gives a page a tool bar while its number is
// below the length of this array, so the order here must follow the page numbers, and PageToolBars
// can be indexed by page.
const char* const PageToolBarNames[] = {"ChartToolBar",      "HistoryToolBar",     "DetailsToolBar",
                                        "ExtensionsToolBar", "UsersToolBar",       "TopFilesToolBar",
                                        "DuplicatesToolBar", "DistributionToolBar"};

// Waits until the pool has no work left, handing the main thread's share
// (completion handlers) on meanwhile.
void WaitForPool(TWorkerThreadPool& pPool)
{
    // Polls without a time limit, so it returns only once the pool is idle. As events are
    // processed in between, slots and timers of the window can run in the middle of the wait.
    while (pPool.WorkActive()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// The root combo: a folder combo whose entries (the drives, then the roots)
// the window adds itself, read again each time its list opens. A typed path
// is the window's to handle (RootComboEntered), not a new entry.
class TRootComboBox : public TKovFolderCombo {
public:
    using TKovFolderCombo::TKovFolderCombo;
    // Runs before the base class opens the list, so entries it changes are already in the list
    // that opens.
    std::function<void()> BeforePopup;
    void showPopup() override
    {
        if (BeforePopup)
            BeforePopup();
        TKovFolderCombo::showPopup();
    }

protected:
    void DoSetSelectedFolder(const QString&) override {}
};

// The chart types the Charts page can show. GetChartPresenter throws for another type on that
// page, while IsVisible just answers false.
bool IsChartPageChart(TDiskSpaceManagementViewType pType)
{
    return pType == dvtPieChart || pType == dvtBarChart || pType == dvtTreemap ||
           pType == dvtExtensionsPieChart || pType == dvtUsersPieChart;
}

} // namespace

// Read once, by the constructor; a value set later does not reach a window that already exists.
std::function<void(int)> TMainForm::ConnectionWait;

TMainForm::TMainForm(TGlobalOptionsHM* pOptions, QWidget* pParent) : TKOVMainForm(pParent), fOptions(pOptions)
{
    gMainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QCoreApplication::applicationName());
    setMinimumSize(530, 440);
    // With 1920 x 1040 pixels available the window starts at 1770 x 840; on a small screen it
    // stays at its minimum of 530 x 440.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableGeometry().size();
        resize(std::max(530, available.width() - 150), std::max(440, available.height() - 200));
    }
    if (TKOVCommonGlobalOptions::AutomatedStart())
        fShowMainForm = false;
    // The nodes of the tree ask the window from the start.
    fTreeNodeHost = std::make_unique<TMainTreeNodeHost>(*this);
    // Dialogs ask only while the window is (to be) shown; hidden, they log
    // and answer their default.
    MainFormVisibleHook = [] {
        // Goes through Instance() and not a captured pointer. Without a window the answer is true;
        // once the destructor has set fGoing it is false, so a dialog asked for during the
        // shutdown takes its default.
        const TMainForm* form = TMainForm::Instance();
        return !form || (form->fShowMainForm && !form->fGoing);
    };
    SetTreeNodeHost(fTreeNodeHost.get());
    // A root's drive facts and icon arrive later: the scans list shows them.
    TCustomRootData::SetScansListInvalidator([this] {
        // The list is created in CreateLayout, later than this handler is set.
        if (ScansList)
            InvalidateScansList();
    });
    // Every column read from a file (permissions, documents, links) may wait
    // on a slow or stalled disk: the window reads them on the worker pool.
    for (TViewType column : {vt_Permissions, vt_InheritPermissions, vt_OwnPermissions, vt_LinkTarget,
                             vt_OfficeAuthor, vt_OfficeLastSaveDate})
        SlowMetaDataColumns().Include(column);
    // The tree and the lists draw the texts anew when they arrive; the
    // overview panel's labels are filled once, so it is filled again.
    fMetaDataArrived = TUpdateStatusAction::AddHandler([this](const TUpdateStatusAction& pAction) {
        // One label that still shows the calculating text is enough for a refill. The flag stays
        // set until the queued call runs, so a burst of arriving texts costs one refill and not
        // one each.
        if (pAction.UpdateLevel() == ualRepaint && !fOverviewRefill && OverViewPanel) {
            for (const QLabel* label : OverViewPanel->findChildren<QLabel*>())
                if (label->text().contains(CalculatingText())) {
                    fOverviewRefill = true;
                    QTimer::singleShot(0, this, [this] {
                        fOverviewRefill = false;
                        ReloadOverViewPanel();
                    });
                    break;
                }
        }
        return false;
    });
    CreateLayout();
    fDatabase = std::make_unique<TDatabaseConnection>(this);
    if (ConnectionWait)
        fDatabase->Wait = ConnectionWait;
    // Gets the plain pointer of the connection, so the connection is made before it and, in the
    // destructor, freed after it.
    fRoots = std::make_unique<TRootSelection>(this, fDatabase.get());
    fAgent = std::make_unique<TAgentControl>(this);
    fContainers = std::make_unique<TContainerCommands>(this);
    TScanStateWorkItem::SetHost(this);
    InstallRootGrowthWork();
    // A process-wide hook that captures the window; the destructor must clear it, or a later
    // option change would call into a window that is gone.
    TGlobalOptionsHM::ViewOptionChanged = [this](const char* pOption) { ApplyViewOption(pOption); };
    connect(RootCombo, &QComboBox::activated, this,
            [this](int pIndex) { fRoots->RootComboSelected(RootCombo->itemText(pIndex)); });
    connect(RootCombo->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { fRoots->RootComboEntered(RootCombo->currentText()); });
    connect(this, &TMainForm::FirstIdle, this, &TMainForm::ApplicationIdle);
    connect(MainStatusBar, &TMainStatusBar::PanelContextMenu, this,
            [this](int pPanel, const QPoint& pPosition) {
                if (pPanel == 5)
                    ShowAgentMenu(pPosition);
            });
    // The order of these three matters. CreateActions takes the virtual root action from
    // fContainers, and InitializeForm ends up in UpdateDisplayActions, which sets check marks on
    // the actions without testing them for null.
    CreateActions();
    CreateTimers();
    InitializeForm();
    // An item view paints on its viewport, so the filter has to sit there for eventFilter to see
    // the first paint of the tree.
    if (auto* tree = qobject_cast<QAbstractItemView*>(DirTree))
        tree->viewport()->installEventFilter(this);
    // With the variable set, the program ends with code 0 after the first paint that shows an
    // expanded root. The queued connection lets the emitting call return before the event loop is
    // told to exit.
    if (qEnvironmentVariableIsSet(ExitAfterFirstPaintVariable))
        connect(
            this, &TMainForm::FirstRootPaint, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// Works in stages: handlers that capture the window are removed, running work is stopped, the
// settings are stored while the widgets still have their sizes, and then the objects go, users
// before what they use. A new member with work or pointers of its own has to be fitted into this
// order.
TMainForm::~TMainForm()
{
    TUpdateStatusAction::RemoveHandler(fMetaDataArrived);
    fGoing = true;
    QObject::disconnect(fElementFocusWatch);
    TCustomRootData::SetSizeGrowthWork(nullptr);
    TCustomRootData::SetScansListInvalidator(nullptr);
    SetExportSizeChangeQuery(nullptr);
    TGlobalOptionsHM::ViewOptionChanged = nullptr;
    // Stops the timers of fAgent and fDatabase, so it must run before those two are reset.
    StopWork();
    // Reset only after StopWork, so that work items still ending there find their host.
    TScanStateWorkItem::SetHost(nullptr);
    // A run without a GUI and an automated start leave the stored page, the last opened roots and
    // the window layout as they were.
    if (fOptions && !fOptions->NOGUI() && !TKOVCommonGlobalOptions::AutomatedStart()) {
        fOptions->fTabIndex = ActivePage();
        if (fOptions->fLoadLastOpenedDirectories) {
            // The current root last: it is the one shown again.
            QStringList ids;
            TCustomRootData* current = CurrentRoot();
            // A root that has a container is not listed by itself. With the roots 3, 7 and 9 shown
            // and 7 the current one, the stored text is "3;9;7".
            for (TCustomRootData* root : ShownRoots())
                if (root != current && !root->Container())
                    ids << QString::number(root->RootID());
            if (current && !current->Container())
                ids << QString::number(current->RootID());
            fOptions->fLastOpenedRoots = ids.join(u';');
        }
        StoreRegisteredViewSettings();
        // The window is closed by now: what it had when it was shown counts.
        if (fShown) {
            fOptions->fVerticalSplitterLeft = LeftPanel->width();
            // The height is taken only while the option shows the list, so the last height in use
            // outlasts a session in which the list is hidden.
            if (fOptions->fShowDrivesPanel)
                fOptions->fScansListHeight = ScansList->height();
        }
        StoreWindowLayout();
    }
    // Closed before what it shows goes: hiding lays out the lists again,
    // and the Details rows read their elements then.
    hide();
    // Presenters and controller before the roots they point at; the roots
    // before the tree that shows them, the connections last.
    fController.reset();
    fChartTabs.reset();
    fSimilarFolders.reset();
    fPresenter.reset();
    // The list of scans shows the roots: its rows go with them, so that a
    // column fit still queued (the worker pools deliver queued calls as
    // they end) reads no root that is gone.
    if (ScansList)
        ScansList->Clear();
    fContainers.reset();
    fRoots.reset();
    // Deleted here and not with the window's other children, because those go only after this
    // body, when the roots are already cleared. DirTree points to the same widget, so both
    // pointers are set to null for the code that tests them.
    delete fDirTree;
    fDirTree = nullptr;
    DirTree = nullptr;
    ShownRoots().Clear();
    fDatabase->FreeDatabaseObjects(true);
    fDatabase.reset();
    fAgent.reset();
    SetTreeNodeHost(nullptr);
    MainFormVisibleHook = nullptr;
    // fOptions may point to the object freed here, so nothing below may read it.
    fOwnedOptions.reset();
    // If another window has been created meanwhile, the pointer is that window's and stays.
    if (gMainForm == this)
        gMainForm = nullptr;
}

TMainForm* TMainForm::Instance()
{
    return gMainForm;
}

// Makes the window the owner of the options: fOptions is the plain pointer the code reads,
// fOwnedOptions keeps the object alive until the destructor. The pointer is read first, since the
// move empties pOptions; it also means that fOptions already names the new object when an earlier
// owned one is freed.
void TMainForm::TakeOptions(TKovGlobalOptionsPtr<TGlobalOptionsHM> pOptions)
{
    fOptions = pOptions.get();
    fOwnedOptions = std::move(pOptions);
}

QString TMainForm::ApplicationPath()
{
    return QCoreApplication::applicationDirPath();
}

IDiskSpaceManagementController* TMainForm::Controller() const
{
    return fController.get();
}

// ---- construction ----------------------------------------------------------------------------

void TMainForm::CreateLayout()
{
    // Top: the menu bar, then the scan, data and overview bands.
    menuBar()->setObjectName(QStringLiteral("ActionMainMenuBar"));
    ScanToolBar = addToolBar(QStringLiteral("Scan"));
    ScanToolBar->setObjectName(QStringLiteral("ScanToolBar"));
    DataToolBar = addToolBar(QStringLiteral("Data"));
    DataToolBar->setObjectName(QStringLiteral("DataToolBar"));
    // The break puts the overview band on a row of its own below the other two bars.
    addToolBarBreak();
    OverViewBand = addToolBar(QStringLiteral("Overview"));
    fToolBarLayout = new TToolBarLayout(this, QStringLiteral("MainCoolBar"));
    OverViewBand->setObjectName(QStringLiteral("OverViewBand"));
    OverViewPanel = new QWidget(OverViewBand);
    OverViewPanel->setObjectName(QStringLiteral("OverViewPanel"));
    OverViewPanel->setMinimumWidth(400);
    OverViewPanel->setFixedHeight(23);
    OverViewPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    OverViewBand->addWidget(OverViewPanel);

    // Left: root combo and scan configuration, the tree, the list of scans.
    LeftPanel = new QWidget;
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    auto* leftLayout = new QVBoxLayout(LeftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    LeftTopPanel = new QWidget(LeftPanel);
    LeftTopPanel->setObjectName(QStringLiteral("LeftTopPanel"));
    auto* topLayout = new QHBoxLayout(LeftTopPanel);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* rootCombo = new TRootComboBox(LeftTopPanel);
    rootCombo->BeforePopup = [this] {
        RootCombo->setFocus();
        // fRoots is created after the layout and reset in the destructor while the combo still
        // exists, so it can be null at either end of the window's life.
        if (fRoots)
            fRoots->ReloadRootCombo();
    };
    RootCombo = rootCombo;
    RootCombo->setObjectName(QStringLiteral("RootCombo"));
    rootCombo->SetEditable(true);
    RootCombo->setInsertPolicy(QComboBox::NoInsert);
    RootCombo->setToolTip(QStringLiteral("Select or enter a path"));
    RootCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ConfigScansButton = new QToolButton(LeftTopPanel);
    ConfigScansButton->setObjectName(QStringLiteral("ConfigScansButton"));
    ConfigScansButton->setText(QStringLiteral("..."));
    topLayout->addWidget(RootCombo);
    topLayout->addWidget(ConfigScansButton);
    leftLayout->addWidget(LeftTopPanel);

    ScansListSplitter = new QSplitter(Qt::Vertical, LeftPanel);
    ScansListSplitter->setObjectName(QStringLiteral("ScansListSplitter"));
    fDirTree = new TDirTree(this, ScansListSplitter);
    DirTree = fDirTree;
    DirTree->setObjectName(QStringLiteral("DirTree"));
    ScansList = CreateScansList(ScansListSplitter);
    // The tree takes all the extra height when the pane grows; the list of scans keeps its own.
    ScansListSplitter->setStretchFactor(0, 1);
    ScansListSplitter->setStretchFactor(1, 0);
    leftLayout->addWidget(ScansListSplitter, 1);

    // Right: the pages.
    MainPageControl = new QTabWidget;
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    for (int i = 0; i < PageCount; ++i) {
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(PageNames[i]));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        if (i < int(std::size(PageToolBarNames))) {
            auto* bar = new QToolBar(page);
            bar->setObjectName(QLatin1String(PageToolBarNames[i]));
            bar->setIconSize(QSize(16, 16));
            layout->addWidget(bar);
            PageToolBars << bar;
        }
        if (i == ExtensionsSheet || i == UsersSheet) {
            auto* chart = new QWidget(page);
            chart->setObjectName(i == ExtensionsSheet ? QStringLiteral("ExtensionsChart")
                                                      : QStringLiteral("UsersChart"));
            (i == ExtensionsSheet ? ExtensionsChart : UsersChart) = chart;
            layout->addWidget(chart, 1);
        } else {
            // Holds the free room, so that a tool bar stays at the top of the page and is not
            // spread over it.
            layout->addStretch(1);
        }
        MainPageControl->addTab(page, tr(PageCaptions[i]));
        // Kept by number because SetPageVisible takes trailing pages out of the tab widget, which
        // does not delete them, and adds them again from here.
        fPages[i] = page;
    }

    MainVerticalSplitter = new QSplitter(Qt::Horizontal);
    MainVerticalSplitter->setObjectName(QStringLiteral("MainVerticalSplitter"));
    MainVerticalSplitter->addWidget(LeftPanel);
    MainVerticalSplitter->addWidget(MainPageControl);
    LeftPanel->setMinimumWidth(190);
    // The tree pane keeps the width it was given when the window changes
    // size (also when the window manager maximises it after it showed, at
    // every start); the pages take the change.
    MainVerticalSplitter->setStretchFactor(0, 0);
    MainVerticalSplitter->setStretchFactor(1, 1);
    setCentralWidget(MainVerticalSplitter);

    MainStatusBar = new TMainStatusBar(this);
    setStatusBar(MainStatusBar);
    connect(MainStatusBar, &TMainStatusBar::PanelDoubleClicked, this, &TMainForm::StatusPanelDoubleClicked);
    // Connected only after the pages were added. Adding the first tab changes the current index,
    // and MainPageControlChange would then reach UpdateScanActions, which reads fRoots before it
    // has been created.
    connect(MainPageControl, &QTabWidget::currentChanged, this, &TMainForm::MainPageControlChange);
    CreateStatisticsLists();
}

void TMainForm::CreateActions()
{
    CreateMainActions();
    ExitAction = FileMenu->addAction(QStringLiteral("Exit"), this, &TMainForm::close);
    ExitAction->setObjectName(QStringLiteral("ExitAction"));

    QMenu* scanMenu = ScanMenu;
    CreateAddScanActions(scanMenu);
    ScanNowAction = scanMenu->addAction(QStringLiteral("Scan &Now"), this, [this] {
        if (TCustomRootData* root = CurrentRoot()) {
            fRoots->ScanRootNow(root, false);
            // Whether a scan service takes the request shows at once.
            RepaintStatusBar();
        }
    });
    ScanNowAction->setObjectName(QStringLiteral("ScanNowAction"));
    // The selection may be a folder below the root; then nothing is deleted. The test repeats the
    // enabled state that UpdateScanActions gives the action, which may be older than the
    // selection.
    DeleteScanAction = scanMenu->addAction(QStringLiteral("&Delete Scan"), this, [this] {
        if (SelectedNodeIsRoot())
            fRoots->DeleteSelectedRoot();
    });
    DeleteScanAction->setObjectName(QStringLiteral("DeleteScanAction"));
    scanMenu->addSeparator();
    RebuildDirAction =
        scanMenu->addAction(QStringLiteral("Show Previous Scan Sizes"), this, [this] { ShowPreviousScanSizes(); });
    RebuildDirAction->setObjectName(QStringLiteral("RebuildDirAction"));
    DeactivateRebuildDirAction =
        scanMenu->addAction(QStringLiteral("Deactivate Previous Sizes"), this, [this] { DeactivatePreviousSizes(); });
    DeactivateRebuildDirAction->setObjectName(QStringLiteral("DeactivateRebuildDirAction"));
    DeactivateRebuildDirAction->setEnabled(false);
    scanMenu->addSeparator();
    scanMenu->addAction(fContainers->VirtualRootAction());
    ScanToolBar->addAction(ScanNowAction);
    ScanToolBar->addAction(DeleteScanAction);
    // The states are worked out each time the menu opens, as they depend on the current root and
    // selection. The scan and delete actions also stand on the tool bar, so FillSelectedSheet
    // updates those two as well.
    connect(scanMenu, &QMenu::aboutToShow, this, [this] {
        UpdateScanActions();
        RebuildDirAction->setEnabled(ShowPreviousScanSizesEnabled());
        DeactivateRebuildDirAction->setEnabled(CurrentRoot() && CurrentRoot()->PreviousSizesTime() != 0);
        fContainers->UpdateActions();
    });
    // For a scroll area the signal gives the position in viewport coordinates, which is what
    // indexAt expects and why the popup's place is mapped from the viewport and not from the tree.
    DirTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DirTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pPosition) {
        // A right click selects the folder under the mouse first.
        const QModelIndex index = fDirTree->indexAt(pPosition);
        // DirTreeChange is called directly, so that it has run for the new folder before the popup
        // is shown. A click on empty room or on the current row leaves the selection alone.
        if (index.isValid() && index != fDirTree->currentIndex()) {
            fDirTree->setCurrentIndex(index);
            fDirTree->DirTreeChange();
        }
        ShowTreePopup(fDirTree->viewport()->mapToGlobal(pPosition));
    });
    ConnectElementsActions();

    QMenu* viewMenu = ViewMenu;
    // Makes one exclusive set of checkable actions and puts it both in the View menu and on the
    // data bar. The tag serves twice: as the argument of pExecute, and as the action's data, by
    // which UpdateDisplayActions finds the one to check. The lambda copies the tag and the member
    // pointer, because both are gone when the action is triggered.
    auto addGroup = [&](QList<QAction*>& pList, const QList<QPair<QString, int>>& pItems,
                        void (TMainForm::*pExecute)(int)) {
        auto* group = new QActionGroup(this);
        for (const auto& [caption, tag] : pItems) {
            QAction* action = group->addAction(caption);
            action->setCheckable(true);
            action->setData(tag);
            connect(action, &QAction::triggered, this, [this, tag, pExecute] { (this->*pExecute)(tag); });
            viewMenu->addAction(action);
            DataToolBar->addAction(action);
            pList << action;
        }
        viewMenu->addSeparator();
        DataToolBar->addSeparator();
    };
    addGroup(SizeUnitActions,
             {{QStringLiteral("Byte"), suByte},
              {QStringLiteral("KB"), suKilo},
              {QStringLiteral("MB"), suMega},
              {QStringLiteral("GB"), suGiga},
              {QStringLiteral("TB"), suTera},
              {QStringLiteral("Mixed"), suAuto}},
             &TMainForm::SizeUnitActionExecute);
    addGroup(SizeTypeActions,
             {{QStringLiteral("Size"), vt_Size},
              {QStringLiteral("Allocated"), vt_Alloc},
              {QStringLiteral("Percent"), vt_Percent},
              {QStringLiteral("CD Size"), vt_CDSize},
              {QStringLiteral("Files"), vt_Files}},
             &TMainForm::SizeTypeActionExecute);
    QList<QAction*> sortActions;
    // Tag 0 sorts by name and tag 1 by value, as SortActionExecute reads them. The two actions are
    // then picked by their position, so the order of this list matters.
    addGroup(sortActions, {{QStringLiteral("Sort By &Name"), 0}, {QStringLiteral("Sort By &Size"), 1}},
             &TMainForm::SortActionExecute);
    AlphaBSortAction = sortActions.value(0);
    NumericSortAction = sortActions.value(1);
    QMenu* decimals = DecimalsMenu;
    auto* decimalsGroup = new QActionGroup(this);
    // Built like the groups above, but only for the Decimals menu; these four actions do not
    // appear on the data bar.
    for (int tag = 0; tag <= 3; ++tag) {
        QAction* action = decimalsGroup->addAction(QString::number(tag));
        action->setCheckable(true);
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] { DecimalsActionExecute(tag); });
        decimals->addAction(action);
        DecimalsActions << action;
    }
    viewMenu->addSeparator();
    // The member pointer names the option, so that one function serves the three bars. A click
    // only flips the option; UpdateDisplayActions then derives the check mark and the visibility
    // of the bar from it.
    auto toggle = [&](const QString& pCaption, QToolBar* pBar, bool TGlobalOptionsHM::*pOption) {
        QAction* action = viewMenu->addAction(pCaption);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, pOption] {
            if (fOptions)
                fOptions->*pOption = !(fOptions->*pOption);
            UpdateDisplayActions();
        });
        (void)pBar;
        return action;
    };
    ShowScanToolbarAction = toggle(QStringLiteral("Scan"), ScanToolBar, &TGlobalOptionsHM::fShowScanToolBar);
    ShowDataToolBarAction = toggle(QStringLiteral("Data"), DataToolBar, &TGlobalOptionsHM::fShowDataToolBar);
    ShowOverViewPanelAction =
        toggle(QStringLiteral("Overview"), OverViewBand, &TGlobalOptionsHM::fShowOverViewPanel);

    ShowActiveToolbarAction = new QAction(QStringLiteral("Show Toolbar"), this);
    ShowActiveToolbarAction->setObjectName(QStringLiteral("ShowActiveToolbarAction"));
    // Turns the bar on for the active page and its current chart kind; UpdatePageToolBars then
    // shows the bar and hides this action again.
    connect(ShowActiveToolbarAction, &QAction::triggered, this, [this] {
        if (fOptions)
            fOptions->SetToolbarVisible(PageToolbarIndex(ActivePage()), true);
        UpdatePageToolBars();
    });
    CreateListActions();
    CreateSearchActions();
    CreateTreeCheckActions(viewMenu);
    ConnectChecksActions();
    CreateListCommands();
    CreateListLimitActions();
    ConnectMenuActions();
    ConnectExportActions();
    ConnectMoveActions();
    ConnectDragCompActions();
}

// Gives the number under which the options keep a tool bar's visibility, which is not the page
// number. The Charts page has three, 0 for the bar chart, 2 for the treemap and 1 for any other
// type, and Distributions has two, 9 for ages and 10 for sizes. Its bar can therefore be hidden
// for one chart and shown for another. Pages without a case share 11.
int TMainForm::PageToolbarIndex(int pPage) const
{
    switch (pPage) {
    case ChartSheet: {
        const TDiskSpaceManagementViewType type = fOptions ? fOptions->fChartTypeOnChartPage : dvtPieChart;
        return type == dvtBarChart ? 0 : type == dvtTreemap ? 2 : 1;
    }
    case HistorySheet:
        return 3;
    case DetailsSheet:
        return 4;
    case ExtensionsSheet:
        return 5;
    case UsersSheet:
        return 6;
    case TopFilesSheet:
        return 7;
    case DuplicatesSheet:
        return 8;
    case DistributionSheet:
        return fOptions && !fOptions->fShowFileAges ? 10 : 9;
    default:
        return 11;
    }
}

// Has to run again after a change of page or of the chart type, since both decide which number
// PageToolbarIndex gives.
void TMainForm::UpdatePageToolBars()
{
    if (!fOptions)
        return;
    for (int page = 0; page < PageToolBars.size(); ++page)
        PageToolBars[page]->setVisible(fOptions->GetToolbarVisible(PageToolbarIndex(page)));
    // A page number past the last tool bar gives null here, and the command to show the bar is
    // then hidden too.
    QToolBar* active = PageToolBars.value(ActivePage());
    ShowActiveToolbarAction->setVisible(active && !fOptions->GetToolbarVisible(PageToolbarIndex(ActivePage())));
}

void TMainForm::CreateTimers()
{
    fUpdateStatusBarTimer = new QTimer(this);
    fUpdateStatusBarTimer->setInterval(500);
    connect(fUpdateStatusBarTimer, &QTimer::timeout, this, &TMainForm::StatusBarTimerTick);
    fUpdateStatusBarTimer->start();
}

QTimer* TMainForm::MainTimer()
{
    return fAgent->MainTimer();
}

QTimer* TMainForm::DatabaseReconnectTimer()
{
    return fDatabase->DatabaseReconnectTimer();
}

QTimer* TMainForm::UpdateStatusBarTimer()
{
    return fUpdateStatusBarTimer;
}

// Joins the presenters to the finished widgets, then applies the stored settings, then sets up the
// database. An automated start without a connection string leaves before the agent service is
// started; with one it opens the connection at the end, which a normal start does not do here.
void TMainForm::InitializeForm()
{
    // The directory tree's presenter first, then the charts'.
    fPresenter = std::make_shared<THarrowmereVTPresenter>(&fDirTree->NodeTree());
    fController = std::make_unique<THarrowmereController>(this);
    fController->RegisterPresenter(dvtDirectoryTree, fPresenter);
    // The similar folders' page first: its treemap gets its presenter with
    // the chart pages'.
    fSimilarFolders = std::make_unique<TSimilarFoldersTab>(*this);
    fDuplicates = std::make_unique<TDuplicatesTab>(*this);
    fChartTabs = std::make_unique<TChartTabs>(*this);
    fChartTabs->RegisterPresenters(*fController);
    AddDistributionLimitCommands();
    RegisterTreemapColors();
    BuildMainMenu();
    ReadWindowLayout();
    if (fOptions) {
        GlobalThreadPool().SetPriority(fOptions->WorkItemPriority());
        if (fOptions->HideUsersList())
            SetPageVisible(UsersSheet, false);
        // A stored number outside the pages is moved to the nearest one. The signals are blocked
        // so that nothing is filled yet; FormShow calls MainPageControlChange itself once the
        // window is shown.
        const int tab = std::clamp(fOptions->fTabIndex, 0, PageCount - 1);
        const QSignalBlocker block(MainPageControl);
        MainPageControl->setCurrentIndex(tab);
        fStoredTabIndex = tab;
    }
    UpdateDisplayActions();
    fRoots->InitRestrictedMode();
    fDatabase->FirstRunDatabaseSetUp();
    fDatabase->CheckDataAccessComponents();
    const bool automated = TKOVCommonGlobalOptions::AutomatedStart();
    if (automated && fDatabase->ConnectionString().isEmpty())
        return;
    fAgent->AutoStartService();
    if (automated)
        fDatabase->InitConnection();
}

// The lists whose columns are read at the start and written at the end. Null entries are left out,
// so the callers use each list untested. The destructor gets here before it resets
// fSimilarFolders, whose list is one of them.
QList<TVirtualStringTreeEx*> TMainForm::KeptColumnLists() const
{
    QList<TVirtualStringTreeEx*> lists;
    for (TVirtualStringTreeEx* list : {ExtensionsList, UsersList, TopFilesList, DuplicatesList,
                                       static_cast<TVirtualStringTreeEx*>(
                                           fSimilarFolders ? fSimilarFolders->SimFoldersList : nullptr),
                                       static_cast<TVirtualStringTreeEx*>(ScansList)})
        if (list)
            lists << list;
    return lists;
}

// Reads the objects that StoreWindowLayout writes; a list added to KeptColumnLists is covered by
// both.
void TMainForm::ReadWindowLayout()
{
    if (!fOptions)
        return;
    // Each object is read from its own section below the file's top.
    fOptions->OptionsReaderWriter().MoveToFirstLevelSection();
    for (TVirtualStringTreeEx* list : KeptColumnLists())
        fOptions->ReadObject(list);
    fOptions->ReadObject(fToolBarLayout);
}

// Uses fOptions without a test, as the destructor has made sure of it before the call.
void TMainForm::StoreWindowLayout()
{
    // The Details columns live in the options' column set, which is written
    // with the options.
    TakeDetailsColumns();
    // The Details columns have been taken over by now, whatever this option says; only the lists
    // and the tool bars depend on it.
    if (!fOptions->fWriteOptionsOnAppClose)
        return;
    fOptions->OptionsReaderWriter().MoveToFirstLevelSection();
    for (TVirtualStringTreeEx* list : KeptColumnLists())
        fOptions->WriteObject(list);
    fOptions->WriteObject(fToolBarLayout);
}

// ---- command line ----------------------------------------------------------------------------

bool TMainForm::IsPathArgument(const QString& pArgument)
{
    if (pArgument.isEmpty() || pArgument.startsWith(u'-'))
        return false;
    if (!pArgument.startsWith(u'/'))
        return true;
    // A leading slash can start a path or a switch. "/data/x" counts as a path for its second
    // slash, even if it does not exist; "/data" counts only if it exists, and is otherwise left to
    // be read as a switch.
    return QFileInfo::exists(pArgument) || pArgument.indexOf(u'/', 1) > 0;
}

void TMainForm::ProcessCommandLine(const QStringList& pArguments)
{
    // Starts at 1 because argument 0 is the program. Paths are entered one after the other, and
    // -EMBEDDING, in any case, keeps the window hidden. The first other argument ends the loop: of
    // "/a/b -x /c/d" only "/a/b" is entered.
    for (int i = 1; i < pArguments.size(); ++i) {
        const QString& argument = pArguments.at(i);
        if (IsPathArgument(argument)) {
            PathEntered(argument);
            continue;
        }
        if (argument.compare(QStringLiteral("-EMBEDDING"), Qt::CaseInsensitive) == 0) {
            fShowMainForm = false;
            TKovGlobalOptions::ApplicationShowMainForm = false;
            continue;
        }
        break;
    }
}

// ---- showing, sizing, closing ----------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* pEvent)
{
    TKOVMainForm::showEvent(pEvent);
    // The event comes again whenever the window is shown after being hidden; the set-up and
    // FirstIdle belong to the first time only. The destructor also reads the flag, to store pane
    // sizes only from a window that was shown.
    if (!fShown) {
        fShown = true;
        FormShow();
        // The application's idle handler: once, after the window shows.
        QTimer::singleShot(0, this, [this] { emit FirstIdle(); });
    }
}

void TMainForm::FormShow()
{
    UpdateDisplayActions();
    if (fDrivesInRootCombo < 0)
        FillRootComboDrives(fRoots->RestrictedMode());
    QFont overview = font();
    // setPointSizeF needs a value above 0, which the lower limit of 1 ensures.
    overview.setPointSizeF(std::max(1.0, overview.pointSizeF() - 1));
    OverViewPanel->setFont(overview);
    if (fOptions) {
        SetPageVisible(PostScanTabSheet, fOptions->fPostScanActions);
        ScansList->setVisible(fOptions->fShowDrivesPanel);
        // A negative stored width is replaced by a third of the window: 1770 pixels give 590.
        const int left = fOptions->fVerticalSplitterLeft < 0 ? width() / 3 : fOptions->fVerticalSplitterLeft;
        // Once the window's layout has placed the splitter: the sizes add up
        // to its room, so that the left pane gets exactly its width.
        QTimer::singleShot(0, this, [this, left] {
            // With a splitter 1000 pixels wide, a handle of 5 and a left width of 300, the panes
            // get 300 and 695. Sizes with another sum would be scaled by the splitter, and the
            // left pane would miss its width.
            const int room = MainVerticalSplitter->width() - MainVerticalSplitter->handleWidth();
            MainVerticalSplitter->setSizes({left, std::max(0, room - left)});
        });
        const int scans = fOptions->fScansListHeight;
        ScansListSplitter->setSizes({std::max(0, ScansListSplitter->height() - scans), scans});
        RegisterSimilarFoldersPanelHeight();
    }
    MainPageControlChange(MainPageControl->currentIndex());
    fAgent->ForgetServiceState();
    fStateDisplays.LayoutStatusPanels();
    if (!TAgentControl::IsClient())
        fAgent->StartMainTimer();
    RepaintStatusBar();
    UpdateCaption();
    if (!CurrentRoot())
        ClearAllViews(false, false);
}

void TMainForm::resizeEvent(QResizeEvent* pEvent)
{
    TKOVMainForm::resizeEvent(pEvent);
    // Before the window is shown the panes have no final sizes; FormShow sets them.
    if (!isVisible())
        return;
    ReloadOverViewPanel();
    fStateDisplays.LayoutStatusPanels();
    // Leaves at least 60 pixels of the left pane to what stands above the list. In a pane 300
    // high, a list of 260 is cut to 240; a pane lower than 60 leaves it nothing.
    if (LeftPanel->height() < ScansList->height() + 60) {
        const int scans = std::max(0, LeftPanel->height() - 60);
        ScansListSplitter->setSizes({std::max(0, ScansListSplitter->height() - scans), scans});
    }
}

void TMainForm::closeEvent(QCloseEvent* pEvent)
{
    fUpdateStatusBarTimer->stop();
    ClearAllCharts();
    TKOVMainForm::closeEvent(pEvent);
}

void TMainForm::StopWork()
{
    // Every pool and thread stops and is waited for before anything their
    // work items use goes: the timers first, then the work items of the
    // global pool and the size-change pool, however long they take.
    for (QTimer* timer : {fAgent->MainTimer(), fDatabase->DatabaseReconnectTimer(), fUpdateStatusBarTimer})
        timer->stop();
    GlobalThreadPool().TerminateWorkItems();
    WaitForPool(GlobalThreadPool());
    // The pool may not exist. Once it is reset, TerminateSizeChangeWorkItems returns at once.
    if (fSizeChangesThreadPool) {
        fSizeChangesThreadPool->TerminateWorkItems();
        WaitForPool(*fSizeChangesThreadPool);
        fSizeChangesThreadPool.reset();
    }
    ClearAllCharts();
}

// Looks at the first top-level row only. The row must be expanded and have children in the model,
// so an expanded root whose folders are not there yet does not count.
bool TMainForm::TreeShowsExpandedRoot() const
{
    auto* tree = qobject_cast<QTreeView*>(DirTree);
    QAbstractItemModel* model = tree ? tree->model() : nullptr;
    if (!model || model->rowCount() == 0)
        return false;
    const QModelIndex root = model->index(0, 0);
    return tree->isExpanded(root) && model->rowCount(root) > 0;
}

bool TMainForm::event(QEvent* pEvent)
{
    // QMainWindow would show the tip as a message of the status bar itself, over its panels.
    // Returning true keeps the event from getting there.
    if (pEvent->type() == QEvent::StatusTip) {
        fStateDisplays.ShowHint(static_cast<QStatusTipEvent*>(pEvent)->tip());
        return true;
    }
    return TKOVMainForm::event(pEvent);
}

bool TMainForm::eventFilter(QObject* pObject, QEvent* pEvent)
{
    // The inherited filter runs first and its answer is returned unchanged, so watching for the
    // paint has no influence on how the event is handled.
    const bool result = TKOVMainForm::eventFilter(pObject, pEvent);
    // The flag is tested first, so after the first hit the tree is no longer looked at. The test
    // of DirTree covers the time after the destructor has deleted the tree.
    if (!fRootPainted && pEvent->type() == QEvent::Paint && DirTree &&
        pObject == qobject_cast<QAbstractItemView*>(DirTree)->viewport() && TreeShowsExpandedRoot()) {
        fRootPainted = true;
        // After the paint has reached the screen.
        QTimer::singleShot(0, this, [this] { emit FirstRootPaint(); });
    }
    return result;
}

// ---- view interface --------------------------------------------------------------------------

int TMainForm::ActivePage() const
{
    return MainPageControl->currentIndex();
}

bool TMainForm::IsVisible(TDiskSpaceManagementViewType pViewType) const
{
    // These three are judged by their widgets. isVisibleTo(this) leaves aside whether the window
    // itself is shown, so they count in a hidden window too.
    switch (pViewType) {
    case dvtDirectoryTree:
        return DirTree && DirTree->isVisibleTo(this);
    case dvtDrivesList:
        return ScansList && ScansList->isVisibleTo(this);
    case dvtOverviewPanel:
        return OverViewBand && OverViewBand->isVisibleTo(this);
    default:
        break;
    }
    // The other types depend on the active page and mostly on the chart type in the options as
    // well. Both must agree: with the pie chart stored, the Charts page reports the pie chart
    // visible and not the treemap.
    const TDiskSpaceManagementViewType chartType = fOptions ? fOptions->ChartType() : dvtPieChart;
    switch (ActivePage()) {
    case ChartSheet:
        return IsChartPageChart(chartType) && pViewType == chartType;
    case HistorySheet:
        return pViewType == dvtHistory && chartType == dvtHistory;
    case DetailsSheet:
        return pViewType == dvtDetails;
    case ExtensionsSheet:
        return pViewType == dvtExtensionStats ||
               (pViewType == dvtExtensionsBarChart && chartType == dvtExtensionsBarChart &&
                ExtensionsChart->isVisibleTo(this));
    case UsersSheet:
        return pViewType == dvtUserStats || (pViewType == dvtUsersBarChart && chartType == dvtUsersBarChart &&
                                             UsersChart->isVisibleTo(this));
    case TopFilesSheet:
        return pViewType == dvtTop100Files;
    case DistributionSheet:
        return (pViewType == dvtAgeOfFiles || pViewType == dvtSizeOfFiles) && pViewType == chartType;
    case SimilarFoldersTab:
        return pViewType == dvtSimilarFolders;
    default:
        return false; // Duplicate Files is never reported visible
    }
}

TDiskSpaceManagementViewTypes TMainForm::GetVisibleViews() const
{
    TDiskSpaceManagementViewTypes views;
    for (int i = 0; i < DiskSpaceViewTypeCount; ++i)
        if (IsVisible(TDiskSpaceManagementViewType(i)))
            views.Include(TDiskSpaceManagementViewType(i));
    return views;
}

void TMainForm::ShowStatusText(const QString& pText)
{
    fStateDisplays.ShowStatusText(pText);
}

// ---- pages -----------------------------------------------------------------------------------

void TMainForm::MainPageControlChange(int pPage)
{
    fStoredTabIndex = pPage;
    if (fOptions) {
        fOptions->fTabIndex = pPage;
        // The type is stored before FillSelectedSheet runs, because IsVisible and
        // GetChartPresenter compare it with the active page. The Charts page brings back the type
        // it showed last. Pages without a case, such as Details, leave the stored type as it is.
        switch (pPage) {
        case ChartSheet:
            fOptions->SetChartType(fOptions->fChartTypeOnChartPage);
            break;
        case HistorySheet:
            fOptions->SetChartType(dvtHistory);
            break;
        case ExtensionsSheet:
            fOptions->SetChartType(dvtExtensionsBarChart);
            break;
        case UsersSheet:
            fOptions->SetChartType(dvtUsersBarChart);
            break;
        case DistributionSheet:
            fOptions->SetChartType(fOptions->fShowFileAges ? dvtAgeOfFiles : dvtSizeOfFiles);
            break;
        case SimilarFoldersTab:
            fOptions->SetChartType(dvtSimilarFolders);
            break;
        default:
            break;
        }
        UpdatePageToolBars();
    }
    FillSelectedSheet();
    UpdateListCommandActions();
    // The status bar tells what the page shows.
    RequestSelectionStatus();
}

void TMainForm::SetActivePage(int pPage)
{
    // Without a change of page no signal comes, so the option is written here in any case.
    // ActivePage() is read back because the tab widget ignores the number of a page that
    // SetPageVisible has taken out.
    MainPageControl->setCurrentIndex(std::clamp(pPage, 0, PageCount - 1));
    if (fOptions)
        fOptions->fTabIndex = ActivePage();
}

void TMainForm::SetPageVisible(int pPage, bool pVisible)
{
    if (pPage < 0 || pPage >= PageCount)
        return;
    fHiddenPages[pPage] = !pVisible;
    // The tab bar measures its scrolling up to its last tab even when that
    // one is hidden, and then leaves blank room before the first tab once a
    // far tab was shown. Hidden pages at the end therefore leave the bar
    // (no other page's number changes); the others are only hidden.
    int last = PageCount - 1;
    // If page 10 of 11 pages, counted from 0, is the only hidden one, last becomes 9 and one tab
    // is removed. If only page 4 is hidden, last stays 10 and the tab is merely made invisible.
    // Page 0 stays in the bar even when hidden.
    while (last > 0 && fHiddenPages[last])
        --last;
    while (MainPageControl->count() > last + 1)
        MainPageControl->removeTab(MainPageControl->count() - 1);
    // The number of tabs is also the number of the next page to add, since pages are only ever
    // taken from the end. Each returning page thus gets its old number.
    while (MainPageControl->count() <= last) {
        const int page = MainPageControl->count();
        MainPageControl->addTab(fPages[page], tr(PageCaptions[page]));
    }
    // Set anew for every tab left in the bar, because a tab that has just been added again starts
    // visible.
    for (int page = 0; page <= last; ++page)
        MainPageControl->setTabVisible(page, !fHiddenPages[page]);
}

// In restricted mode both actions stay disabled. Scanning needs a current root; deleting needs the
// root itself to be selected, not a folder below it.
void TMainForm::UpdateScanActions()
{
    const bool writable = !fRoots->RestrictedMode();
    ScanNowAction->setEnabled(writable && CurrentRoot());
    DeleteScanAction->setEnabled(writable && SelectedNodeIsRoot());
}

void TMainForm::FillSelectedSheet()
{
    UpdateScanActions();
    // The qualified name calls this class's own version without virtual dispatch, unlike the plain
    // call in DirectoryChanged.
    if (fPresenter)
        fPresenter->THarrowmerePresenter::SetCurrentFolder(SelectedTreeNodeData());
    TCustomRootData* root = CurrentRoot();
    if (fChartTabs)
        fChartTabs->PrepareVisibleCharts();
    // A container without members has nothing to show; with the option off
    // a selection fills nothing but the treemap, which shows the tree as far
    // as it is loaded.
    const bool fill = root && root->HasBeenScanned() && (!fOptions || fOptions->fFillSelectedSheet) &&
                      (!root->MemberRoots() || !root->MemberRoots()->IsEmpty());
    // A full fill needs a current root that has been scanned, an option that is on or no options
    // at all, and, for a root with members, at least one of them. Otherwise only the treemap on
    // the Charts page is updated, and only with a current root.
    if (!fill) {
        if (ActivePage() == ChartSheet && fOptions && fOptions->fChartTypeOnChartPage == dvtTreemap && root)
            fController->UpdatePresenters(ualFull, {});
        UpdateListActions();
        UpdateStatusBar();
        return;
    }
    // The Extensions and Users pages' charts show the totals their lists
    // read on a worker: read first, the charts find them and read nothing
    // themselves.
    if (ActivePage() == ExtensionsSheet || ActivePage() == UsersSheet)
        FillStatisticsListOfPage();
    fController->UpdatePresenters(ualFull, {});
    if (ActivePage() == DetailsSheet)
        FillDetailsList();
    if (ActivePage() == SimilarFoldersTab && fSimilarFolders)
        fSimilarFolders->FillSimilarFolders();
    if (ActivePage() == PostScanTabSheet)
        FillPostScanList();
    if (ActivePage() == DuplicatesSheet && fDuplicates)
        fDuplicates->FillDuplicatesList();
    FillStatisticsListOfPage();
    UpdateStatusBar();
}

void TMainForm::ClearSelectedSheet()
{
    // The tree keeps its rows.
    if (ActivePage() == DetailsSheet)
        ClearDetailsList();
    if (ActivePage() == ExtensionsSheet || ActivePage() == UsersSheet || ActivePage() == TopFilesSheet)
        ClearStatisticsLists();
}

// FillSelectedSheet does not clear the page itself, so content that must be built afresh is
// cleared here first.
void TMainForm::RefillSelectedSheet()
{
    ClearSelectedSheet();
    FillSelectedSheet();
}

// For changes in how values look, not in what is shown: the charts are cleared and the presenters
// get a repaint, where FillSelectedSheet asks them for a full update.
void TMainForm::RefreshSelectedSheet()
{
    ClearAllCharts();
    if (fController)
        fController->UpdatePresenters(ualRepaint, {});
}

void TMainForm::ClearLists(bool pOnlyPerDirectoryLists, bool pKeepActiveList)
{
    // -1 matches no page, so every comparison with kept below is then true and no list is spared
    // for being active.
    const int kept = pKeepActiveList ? ActivePage() : -1;
    // The duplicates and the Top 100 Files are the root's unless they are
    // loaded per folder: only then does a per-folder clearing take them.
    const bool duplicatesPerFolder = !fOptions || fOptions->fDuplicatesLoadPerDirectory;
    const bool topFilesPerFolder = !fOptions || fOptions->fTopFilesLoadPerDirectory;
    if (kept != DetailsSheet)
        ClearDetailsList();
    // A list that does not exist gives false here. fStatisticsElement is therefore reset only if
    // each of the three lists is either cleared now or missing: while the Extensions list is kept
    // as the active one, the element stays.
    const bool extensions = kept != ExtensionsSheet && fExtensionsList;
    const bool users = kept != UsersSheet && fUsersList;
    const bool topFiles = kept != TopFilesSheet && fTopFilesList && (!pOnlyPerDirectoryLists || topFilesPerFolder);
    // Serves both grouped lists and runs before their rows are cleared.
    if (extensions || users)
        ResetGroupedListSizeChanges();
    if (extensions)
        fExtensionsList->Clear();
    if (users)
        fUsersList->Clear();
    if (topFiles)
        fTopFilesList->Clear();
    // The lists show another element once none of them is kept.
    if ((extensions || !fExtensionsList) && (users || !fUsersList) && (topFiles || !fTopFilesList))
        fStatisticsElement = nullptr;
    if (kept != DuplicatesSheet && fDuplicates && (!pOnlyPerDirectoryLists || duplicatesPerFolder))
        fDuplicates->ClearDuplicatesList();
    // The post-scan results are the root's, not the folder's.
    if (kept != PostScanTabSheet && !pOnlyPerDirectoryLists && fPostScanList)
        fPostScanList->Clear();
    // Unlike the duplicates, the similar folders are cleared in a per-folder clearing as well,
    // whatever the options say; only being the kept page spares them.
    if (kept == SimilarFoldersTab)
        return;
    if (fSimilarFolders)
        fSimilarFolders->ClearSimilarFolders();
}

void TMainForm::ClearAllViews(bool pOnlyPerDirectoryLists, bool pKeepActiveList)
{
    ClearAllCharts();
    ClearLists(pOnlyPerDirectoryLists, pKeepActiveList);
}

void TMainForm::ClearAllCharts()
{
    if (fChartTabs)
        fChartTabs->ClearAllCharts();
}

IPresenterPtr TMainForm::GetChartPresenter() const
{
    if (!fController || !fOptions)
        return nullptr;
    // Only the Charts page takes its presenter from this type. The other pages name theirs
    // directly, so a stored type that belongs to another page does not lead them to the wrong
    // chart.
    const TDiskSpaceManagementViewType chartType = fOptions->ChartType();
    switch (ActivePage()) {
    case ChartSheet:
        if (!IsChartPageChart(chartType))
            throw EUnknownEnumException(QStringLiteral("TDiskSpaceManagementViewType"), qint64(chartType));
        return fController->GetPresenter(chartType);
    case ExtensionsSheet:
        return fController->GetPresenter(dvtExtensionsBarChart);
    case UsersSheet:
        return fController->GetPresenter(dvtUsersBarChart);
    case DistributionSheet:
        return fController->GetPresenter(fOptions->fShowFileAges ? dvtAgeOfFiles : dvtSizeOfFiles);
    case HistorySheet:
        return fController->GetPresenter(dvtHistory);
    case SimilarFoldersTab:
        // The pair's map is a chart only while the page shows it.
        return fOptions->fSimFolderViewsActive & (1 << sfv_TreeMap) ? fController->GetPresenter(dvtSimilarFolders)
                                                                    : nullptr;
    default:
        return nullptr;
    }
}

void TMainForm::SetViewsToCurrentSettings()
{
    // The list of scans shows every root, also with none opened.
    if (ScansList)
        ScansList->TextsChanged();
    if (!CurrentRoot())
        return;
    // The tree comes before the page, so that it is in its new order when the presenters repaint.
    ResortTree();
    RefreshSelectedSheet();
    ReloadStateViews();
}

// The order by name does not depend on the unit or the value shown, so the model is sorted again
// only when the tree is sorted by value; in both cases the rows are repainted.
void TMainForm::ResortTree()
{
    // Every row shows its value in the new form at once, not when it
    // happens to be painted again.
    if (fOptions && !fOptions->SortByName())
        fDirTree->Model()->SortTree();
    fDirTree->viewport()->update();
}

void TMainForm::TerminateSizeChangeWorkItems(TBaseDataHM* pElement)
{
    if (!fSizeChangesThreadPool)
        return;
    // Only the given element's node ID is passed on, or 0 without an element. The wait that
    // follows is for the whole pool, so on return no work item is left that could still use the
    // element, but the call can also last as long as the work for others.
    fSizeChangesThreadPool->TerminateWorkItems(pElement ? pElement->GetNodeID() : 0);
    WaitForPool(*fSizeChangesThreadPool);
}

// ---- display settings ------------------------------------------------------------------------

TViewType TMainForm::CurrentViewType() const
{
    // Without options the allocated size is shown. While the tree compares, the stored type is
    // turned into its growth: percent and files have growth types of their own, and the size types
    // share vt_SizeChange.
    const TViewType type = fOptions ? fOptions->ViewType() : vt_Alloc;
    if (!ShowCompareInTreeView)
        return type;
    // The tree shows the growth of what it shows otherwise.
    switch (type) {
    case vt_Percent:
        return vt_SizeChangePercent;
    case vt_Files:
        return vt_FilesChange;
    default:
        return vt_SizeChange;
    }
}

TSizeUnit TMainForm::CurrentSizeUnit() const
{
    return fOptions ? fOptions->SizeUnit() : suAuto;
}

void TMainForm::SizeUnitActionExecute(int pTag)
{
    // Clicking the action that is already checked triggers it again; an unchanged unit therefore
    // returns before all views are redrawn.
    if (!fOptions || TSizeUnit(pTag) == fOptions->SizeUnit())
        return;
    fOptions->SetSizeUnit(TSizeUnit(pTag));
    SetViewsToCurrentSettings();
    UpdateStatusBar();
    UpdateDisplayActions();
}

void TMainForm::SizeTypeActionExecute(int pTag)
{
    if (!fOptions || TViewType(pTag) == fOptions->ViewType())
        return;
    // Read before the new type replaces it. Only a switch into or out of the files view changes
    // which folders the tree holds; going from size to allocated size does not.
    const bool wasFilesView = fOptions->ViewType() == vt_Files;
    fOptions->SetViewType(TViewType(pTag));
    UpdatePercentColumnCaptions();
    // The files view shows folders holding only empty files, which the
    // other views hide as empty.
    if (!fOptions->ShowEmptyFolders() && wasFilesView != (TViewType(pTag) == vt_Files)) {
        // Leaving the files view only takes rows away. Entering it needs folders that the tree
        // does not hold, so the roots are loaded again.
        if (wasFilesView)
            fDirTree->HideEmptyTreeNodes();
        else
            ReloadAllRoots();
    }
    SetViewsToCurrentSettings();
    UpdateDisplayActions();
}

void TMainForm::DecimalsActionExecute(int pTag)
{
    if (!fOptions || pTag == fOptions->Decimals())
        return;
    fOptions->SetDecimals(pTag);
    SetViewsToCurrentSettings();
    UpdateDisplayActions();
}

void TMainForm::SortActionExecute(int pTag)
{
    if (!fOptions)
        return;
    fOptions->SetSortByName(pTag == 0);
    // The menu's sort replaces a column the user sorted the Details list by.
    fOptions->fDetailsSortViewType = -1;
    // Sorting by size means sorting by the value the tree shows, so with the percent view on, the
    // lists are sorted by vt_Percent.
    SortAllListsByViewType(pTag == 0 ? vt_Name : CurrentViewType());
    RefreshSelectedSheet();
    UpdateDisplayActions();
}

// Sets the check marks and the three bars from the options and is called after each change of
// them. The commands hang on triggered, which setChecked does not emit, so no command runs again
// from here.
void TMainForm::UpdateDisplayActions()
{
    if (!fOptions)
        return;
    for (QAction* action : SizeUnitActions)
        action->setChecked(action->data().toInt() == int(fOptions->SizeUnit()));
    // Compares with the type shown, not the stored one. While the tree compares, that is a growth
    // type, which none of these actions carries, so none is checked.
    for (QAction* action : SizeTypeActions)
        action->setChecked(action->data().toInt() == int(CurrentViewType()));
    for (QAction* action : DecimalsActions)
        action->setChecked(action->data().toInt() == fOptions->Decimals());
    AlphaBSortAction->setChecked(fOptions->SortByName());
    NumericSortAction->setChecked(!fOptions->SortByName());
    ShowScanToolbarAction->setChecked(fOptions->fShowScanToolBar);
    ShowDataToolBarAction->setChecked(fOptions->fShowDataToolBar);
    ShowOverViewPanelAction->setChecked(fOptions->fShowOverViewPanel);
    ScanToolBar->setVisible(fOptions->fShowScanToolBar);
    DataToolBar->setVisible(fOptions->fShowDataToolBar);
    OverViewBand->setVisible(fOptions->fShowOverViewPanel);
}

// ---- selection -------------------------------------------------------------------------------

TCustomRootData* TMainForm::CurrentRoot() const
{
    // Null before InitializeForm has made the presenter and after the destructor has reset it;
    // callers test the result.
    return fPresenter ? fPresenter->CurrentRoot() : nullptr;
}

TBaseDataHM* TMainForm::SelectedTreeNodeData() const
{
    return fDirTree ? fDirTree->SelectedElement() : nullptr;
}

TFolderDataHM* TMainForm::SelectedFolder() const
{
    // Null without a selection and also when the selected element is no folder.
    return dynamic_cast<TFolderDataHM*>(SelectedTreeNodeData());
}

QString TMainForm::SelectedNodePath() const
{
    TBaseDataHM* data = SelectedTreeNodeData();
    return data ? data->GetFullPath() : QString();
}

bool TMainForm::ElementOfScannedRoot(TBaseDataHM* pElement) const
{
    TCustomRootData* root = CurrentRoot();
    return pElement && root && root->HasBeenScanned();
}

void TMainForm::DirectoryChanged(TBaseDataHM* pElement)
{
    if (fPresenter)
        fPresenter->SetCurrentFolder(pElement);
}

void TMainForm::DragLeave()
{
    // The target is told before the reference is dropped, so a second call finds none and does
    // nothing.
    if (ShellDropTarget) {
        ShellDropTarget->DragLeave();
        ShellDropTarget.reset();
    }
}

// ---- status bar ------------------------------------------------------------------------------

void TMainForm::StatusBarTimerTick()
{
    if (QCoreApplication::closingDown())
        return;
    // The tag only says that an update is due, so requests made between two ticks end in a single
    // update, at most one every 500 ms.
    if (fStatusBarTimerTag > 0) {
        UpdateSelectionStatus();
        fStatusBarTimerTag = 0;
    }
}

void TMainForm::StatusPanelDoubleClicked(int pPanel)
{
    if (pPanel == 5)
        fAgent->PanelDoubleClicked();
    // An empty panel does not react. The local pointer keeps the dialog alive while it is open.
    if (pPanel == 4 && !MainStatusBar->PanelText(4).isEmpty()) {
        if (IOptionsUIPtr options = fController->GetOptionsUI())
            options->ShowModal(12);
    }
}
