// The menu bar's own commands: the pages of the right pane, the bars and
// their reset, the dialogs, the tools and Help, the Details list's modes,
// and the enabling the commands of the window share.

#include "MainForm.h"

#include "ChartTabs.h"
#include "CustomRootData.h"
#include "Dialog.h"
#include "DuplicatesTab.h"
#include "Fernwicket.h"
#include "InputQuery.h"
#include "NetConnection.h"
#include "SoftwareCentre.h"
#include "BusyCursor.h"
#include "KOVForm.h"
#include "TrashStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

namespace {

// The question before the flat Details list, silenced by its key.
const char* const FlatDetailsQuestionKey = "{7745ACB9-FCA3-4290-98D9-FCB8890A321B}";

// From this work-area width on the data bar fits beside the scan bar.
constexpr int WideScreenWidth = 1600;

// "Connect Network Drive" asks for the share and its login in one form; a
// failed try shows its reason above the fields.
bool AskForShare(TNetConnectionRequest& pRequest)
{
    QString prompt = QCoreApplication::translate("TMainForm", "&Share (\\\\server\\share):");
    // The prompt's "&" marks its key: an ampersand of the reason stays one.
    if (!pRequest.Error.isEmpty())
        prompt =
            QString(pRequest.Error).replace(u'&', QStringLiteral("&&")) + QStringLiteral("\n\n") + prompt;
    return TInputQuery::Query3Strings(QCoreApplication::translate("TMainForm", "Connect Network Drive"), prompt,
                                      QCoreApplication::translate("TMainForm", "&User name:"),
                                      QCoreApplication::translate("TMainForm", "&Password:"), QChar('*'),
                                      pRequest.Share, pRequest.User, pRequest.Password);
}

} // namespace

bool TMainForm::ConditionalCurrentRootAssigned() const
{
    return CurrentRoot() != nullptr;
}

bool TMainForm::ConditionalFirstScanDone() const
{
    TCustomRootData* root = CurrentRoot();
    return root && root->HasBeenScanned();
}

// The scan test comes first, so the tree is asked for its selection only when there is a root that
// has been scanned.
bool TMainForm::ConditionalSelectedNodeAssigned() const
{
    return ConditionalFirstScanDone() && SelectedTreeNodeData() != nullptr;
}

// One row for each page bar: the action, its page, and whether the action is disabled while an
// imported report is the current root. The order of the rows is also the order in the bars'
// right-click menu.
QList<TMainForm::TTabToolbarToggle> TMainForm::TabToolbarToggles() const
{
    return {{ShowChartsToolbarAction, ChartSheet, false},
            {ShowHistoryToolbarAction, HistorySheet, true},
            {ShowDetailsToolbarAction, DetailsSheet, false},
            {ShowExtensionsToolbarAction, ExtensionsSheet, true},
            {ShowUsersToolbarAction, UsersSheet, true},
            {ShowTop100FilesToolbarAction, TopFilesSheet, false},
            {ShowDuplicateFilesToolbarAction, DuplicatesSheet, true},
            {ShowDistributionToolbarAction, DistributionSheet, true}};
}

// The third value is the chart type that goes with the page. -1 means that the page has none, and
// ShowRightPane then leaves the chart type as it is. The last value disables the command for
// reports, as with the bar toggles.
QList<TMainForm::TRightPaneCommand> TMainForm::RightPaneCommands() const
{
    return {{ShowDetailsAction, DetailsSheet, -1, false},
            {ShowExtensionsAction, ExtensionsSheet, dvtExtensionsBarChart, true},
            {ShowUsersAction, UsersSheet, dvtUsersBarChart, true},
            {ShowTopFilesAction, TopFilesSheet, -1, false},
            {ShowDuplicateFilesAction, DuplicatesSheet, -1, true},
            {ShowSimilarFoldersAction, SimilarFoldersTab, dvtSimilarFolders, true}};
}

// Must run once, after the actions, menus and page bars exist. A second run would double the
// connections, and a toggle would then switch twice for one click and end up where it began.
void TMainForm::ConnectMenuActions()
{
    // The handler captures a copy of the row, since the list returned by RightPaneCommands is gone
    // after the loop.
    for (const TRightPaneCommand& command : RightPaneCommands())
        connect(command.Action, &QAction::triggered, this,
                [this, command] { ShowRightPane(command.Page, command.ChartType); });
    for (const TTabToolbarToggle& toggle : TabToolbarToggles())
        connect(toggle.Action, &QAction::triggered, this, [this, toggle] { ToggleTabToolbar(toggle.Page); });
    // The pages' bars offer the same toggles on a right click.
    for (QToolBar* bar : std::as_const(PageToolBars)) {
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& pPosition) {
            // This menu is built on the spot and is not among those whose aboutToShow refreshes
            // the actions, so the check marks are brought up to date here.
            UpdateMenuActions();
            // The menu lives only for this call. It does not own the actions added to it, so they
            // outlast it and stay in the other menus.
            QMenu popup;
            for (const TTabToolbarToggle& toggle : TabToolbarToggles())
                popup.addAction(toggle.Action);
            popup.addSeparator();
            popup.addAction(ResetToolbarsAction);
            popup.exec(bar->mapToGlobal(pPosition));
        });
    }
    connect(ResetToolbarsAction, &QAction::triggered, this, [this] {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // Without a known screen the wide layout is used. The width is the work area's, without
        // panels or docks that the desktop reserves.
        ResetToolbars(screen ? screen->availableGeometry().width() : WideScreenWidth);
    });

    connect(ReloadAction, &QAction::triggered, this, [this] {
        if (CurrentRoot())
            fRoots->ReloadSelectedRoot();
    });
    connect(RemoveRootAction, &QAction::triggered, this, [this] {
        if (CurrentRoot())
            fRoots->RemoveSelectedRootFromTreeView();
    });
    connect(ConfigScansAction, &QAction::triggered, this, &TMainForm::ConfigScansActionExecute);
    connect(OptionsAction, &QAction::triggered, this, [this] { ShowOptionsPage(-1); });
    // Forwards to the other action instead of repeating its handler, so both entries run the same
    // code.
    connect(ToolsOptionsAction, &QAction::triggered, OptionsAction, &QAction::trigger);
    connect(ConfigureFileGroupsAction, &QAction::triggered, this, [this] { ShowOptionsPage(2); });
    connect(DistributionOptionsAction, &QAction::triggered, this, [this] {
        // The tab is chosen before the options open: 0 when file ages are shown, otherwise 1.
        if (fOptions)
            fOptions->fDistributionsTabIndex = fOptions->fShowFileAges ? 0 : 1;
        ShowOptionsPage(4);
    });
    connect(SoftwareDLGAction, &QAction::triggered, this, [] {
        if (!TSoftwareCentre::Open())
            TDialog::ShowError(tr("The software centre could not be started."), TKovDialogType::dtError, {dbOk},
                               drOk);
    });
    // Hands over the login form once, before the connect command below can be used.
    TNetConnection::SetPrompt(AskForShare);
    connect(NetworkDriveConnectAction, &QAction::triggered, this,
            [] { TFernwicket().ShowNetConnectionDialog(); });
    connect(EmptyRecycleBinAction, &QAction::triggered, this, [this] {
        TBusyCursor busy;
        // Zero means success and shows nothing; another value is kept in error and shown with the
        // message.
        if (const quint32 error = TTrashStore::EmptyTrash())
            TDialog::ShowError(error, tr("The Trash could not be emptied completely."));
    });
    // "Show help" runs by itself (TShowHelpAction).
    for (QAction* help : {ShowFAQAction, ShowQuickStartAction, ShowWhatsNewAction})
        connect(help, &QAction::triggered, this, [this, help] { ShowHelpOf(help); });
    // The keyword travels with the action as a property, so that the one handler ShowHelpOf can
    // serve all three. It is read only at the click, so setting it after the connection is early
    // enough.
    ShowFAQAction->setProperty("helpKeyword", QStringLiteral("faq"));
    ShowQuickStartAction->setProperty("helpKeyword", QStringLiteral("quickstart"));
    ShowWhatsNewAction->setProperty("helpKeyword", QStringLiteral("whatsnew"));
    connect(WebAccess, &QAction::triggered, this, [this] {
        if (fOptions && !fOptions->fWebAccessAddress.isEmpty())
            TDialog::OpenAddress(fOptions->fWebAccessAddress);
    });

    connect(ShowDetailsPlainAction, &QAction::triggered, this, &TMainForm::ShowDetailsPlainActionExecute);
    connect(ShowFilesAction, &QAction::triggered, this, &TMainForm::ShowFilesActionExecute);
    connect(LoadPerDirectoryAction, &QAction::triggered, this, &TMainForm::LoadPerDirectoryActionExecute);
    // The duplicates page puts it on its own bar with its commands (TDuplicatesTab).
    if (QToolBar* bar = PageToolBars.value(TopFilesSheet))
        bar->addAction(LoadPerDirectoryAction);

    // The states are worked out again just before a menu opens, so code that changes a root or an
    // option need not update the actions at once.
    for (QMenu* menu : {FileMenu, BranchMenu, ScanMenu, ViewMenu, ToolbarsMenu, RightPaneMenu, ToolsMenu, HelpMenu})
        connect(menu, &QMenu::aboutToShow, this, &TMainForm::UpdateMenuActions);
    // The previous sizes' commands moved to Tools with their enabling.
    connect(ToolsMenu, &QMenu::aboutToShow, this, [this] {
        RebuildDirAction->setEnabled(ShowPreviousScanSizesEnabled());
        // A previous-sizes time of 0 means there is nothing to deactivate, so the command is
        // disabled.
        DeactivateRebuildDirAction->setEnabled(CurrentRoot() && CurrentRoot()->PreviousSizesTime() != 0);
        fContainers->UpdateActions();
    });
    connect(MainPageControl, &QTabWidget::currentChanged, this, &TMainForm::UpdateMenuActions);
}

// Brings the check marks and enabled states in line with the current root, the options and the
// active page. Without a root or options it still runs: the marks that depend on them are cleared.
// Callers change the state first and then call this.
void TMainForm::UpdateMenuActions()
{
    TCustomRootData* root = CurrentRoot();
    const bool report = root && root->IsXMLImport();
    const bool rootAssigned = ConditionalCurrentRootAssigned();
    const bool scanned = ConditionalFirstScanDone();
    for (const TTabToolbarToggle& toggle : TabToolbarToggles()) {
        // setChecked does not emit triggered, so setting the marks here does not run the commands
        // connected to that signal.
        toggle.Action->setChecked(fOptions && fOptions->GetToolbarVisible(PageToolbarIndex(toggle.Page)));
        toggle.Action->setEnabled(!(toggle.OffForReports && report));
    }
    for (const TRightPaneCommand& command : RightPaneCommands()) {
        // A click on a checkable action switches its mark by itself. Setting it from the active
        // page restores the mark when the command of the page already shown is clicked again.
        command.Action->setChecked(ActivePage() == command.Page);
        command.Action->setEnabled(!(command.OffForReports && report));
    }
    // A report has no scan to repeat, so both reload commands are off for it; removing it stays
    // possible.
    ReloadAction->setEnabled(rootAssigned && !report);
    ReloadSelectedNodeAction->setEnabled(rootAssigned && !report);
    RemoveRootAction->setEnabled(rootAssigned);
    ConfigureFileGroupsAction->setEnabled(fOptions && fOptions->fGroupExtensionsByFileType);
    ShowDetailsPlainAction->setEnabled(scanned && !report);
    // Depends on the line above: a disabled command shows no mark even while the flat mode is
    // still set.
    ShowDetailsPlainAction->setChecked(ShowDetailsPlainAction->isEnabled() && fShowDetailsPlain);
    ShowFilesAction->setEnabled(rootAssigned);
    ShowFilesAction->setChecked(root && root->GetShowFiles());
    const bool duplicates = ActivePage() == DuplicatesSheet;
    // One action stands for two options. The duplicates page shows its own, and every other page
    // shows that of the top files.
    LoadPerDirectoryAction->setChecked(fOptions && (duplicates ? fOptions->fDuplicatesLoadPerDirectory
                                                               : fOptions->fTopFilesLoadPerDirectory));
    WebAccess->setVisible(fOptions && !fOptions->fWebAccessAddress.isEmpty());
    ShowScansListAction->setChecked(fOptions && fOptions->fShowDrivesPanel);
    UpdateDisplayActions();
}

void TMainForm::ShowRightPane(int pPage, int pChartType)
{
    // The chart type is stored before the page is filled or switched to below, so that filling can
    // already use it. A negative type changes nothing.
    if (fOptions && pChartType >= 0)
        fOptions->SetChartType(TDiskSpaceManagementViewType(pChartType));
    // A page shown anew fills itself (MainPageControlChange); the page
    // already shown is filled again.
    if (ActivePage() == pPage)
        FillSelectedSheet();
    else
        SetActivePage(pPage);
    UpdateMenuActions();
}

// Switches the stored visibility of the page's bar and in either case brings up that page. Hiding
// the bar of a page in the background therefore also changes to that page.
void TMainForm::ToggleTabToolbar(int pPage)
{
    if (fOptions) {
        const int bar = PageToolbarIndex(pPage);
        fOptions->SetToolbarVisible(bar, !fOptions->GetToolbarVisible(bar));
    }
    if (ActivePage() == pPage)
        MainPageControlChange(pPage);
    else
        SetActivePage(pPage);
    // The bars are updated after the page change, so they reflect both the new option and the new
    // page.
    UpdatePageToolBars();
    UpdateMenuActions();
}

// Restores the standard layout: the options first, then the order of the bars, then the actions
// that show both.
void TMainForm::ResetToolbars(int pScreenWidth)
{
    menuBar()->setVisible(true);
    if (fOptions) {
        fOptions->fShowScanToolBar = true;
        fOptions->fShowDataToolBar = true;
        fOptions->fShowOverViewPanel = true;
        // Every page's bar but the duplicates' (its own tool bar stays as it is).
        for (int bar : {0, 3, 4, 5, 6, 7, 9})
            fOptions->SetToolbarVisible(bar, true);
    }
    // The bars are taken out before they are added again, so that their order does not depend on
    // where the user had moved them. Removing a bar hides it, which is why show() is called for
    // each one afterwards.
    for (QToolBar* bar : {ScanToolBar, DataToolBar, OverViewBand})
        removeToolBar(bar);
    addToolBar(Qt::TopToolBarArea, ScanToolBar);
    // At a width of 1366 the data bar goes to a second row; at 1600 or more it stays beside the
    // scan bar. The overview gets its own row in both cases.
    if (pScreenWidth < WideScreenWidth)
        addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, DataToolBar);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, OverViewBand);
    ScanToolBar->setMinimumWidth(270);
    DataToolBar->setMinimumWidth(270);
    OverViewBand->setMinimumWidth(400);
    for (QToolBar* bar : {ScanToolBar, DataToolBar, OverViewBand})
        bar->show();
    UpdateDisplayActions();
    UpdatePageToolBars();
    UpdateMenuActions();
}

QMenu* TMainForm::createPopupMenu()
{
    // The bars' own pop-up: the toggles of "Tool&bars".
    UpdateMenuActions();
    // QMainWindow expects a new menu from each call and leaves it to the caller to delete. The
    // menu only borrows the actions, so deleting it does not remove them from the Toolbars menu.
    auto* popup = new QMenu(this);
    popup->addActions(ToolbarsMenu->actions());
    popup->addSeparator();
    popup->addAction(ResetToolbarsAction);
    return popup;
}

void TMainForm::ShowDetailsPlainActionExecute()
{
    // The new state comes from the stored flag and not from the action, whose mark the click may
    // already have switched.
    const bool on = !fShowDetailsPlain;
    // The question is asked only when switching on, and not when the options report a run without
    // user interface. Switching off goes straight through.
    if (on && !(fOptions && fOptions->NOGUI())) {
        const TKovDialogResult answer = TDialog::ShowDoNotAskAgainDialog(
            tr("This option could result in a long Details list.") + QStringLiteral("\r\n") +
                tr("Do you want to continue?"),
            diQuestion, {dbYes, dbNo}, drYes, QLatin1String(FlatDetailsQuestionKey));
        if (answer == drNo) {
            // The click has already changed the mark, so a refusal has to put it back to the
            // unchanged state.
            ShowDetailsPlainAction->setChecked(fShowDetailsPlain);
            return;
        }
    }
    SetShowDetailsPlain(on);
    // Reads the flag again instead of using the wanted value, so the mark shows what
    // SetShowDetailsPlain has really left.
    ShowDetailsPlainAction->setChecked(fShowDetailsPlain);
}

void TMainForm::ShowFilesActionExecute()
{
    TCustomRootData* root = CurrentRoot();
    if (!root)
        return;
    root->SetShowFiles(!root->GetShowFiles());
    // A flat list is a list of files: without files it goes too.
    if (!root->GetShowFiles() && fOptions && fOptions->ShowDetailsPlain())
        SetShowDetailsPlain(false);
    // The rows are dropped on every page because they no longer fit the setting, but filled again
    // only if Details is shown.
    ClearDetailsList();
    if (ActivePage() == DetailsSheet)
        FillDetailsList();
    UpdateMenuActions();
}

void TMainForm::LoadPerDirectoryActionExecute()
{
    if (!fOptions)
        return;
    if (ActivePage() == DuplicatesSheet) {
        fOptions->fDuplicatesLoadPerDirectory = !fOptions->fDuplicatesLoadPerDirectory;
        if (fDuplicates) {
            // The duplicates page has its own action for the same option; its mark is set here so
            // that the two agree before the reload starts.
            fDuplicates->LoadPerDirectoryAction->setChecked(fOptions->fDuplicatesLoadPerDirectory);
            fDuplicates->ReloadDuplicateFilesAction->trigger();
        }
    } else if (ActivePage() == TopFilesSheet) {
        fOptions->fTopFilesLoadPerDirectory = !fOptions->fTopFilesLoadPerDirectory;
        // The old rows were gathered under the other setting, so they are cleared before the page
        // is filled again.
        ClearStatisticsLists();
        FillStatisticsListOfPage();
        RefreshStatusAndOverview();
    }
    // On the other pages no option has changed; this call then puts back the mark that the click
    // switched.
    UpdateMenuActions();
}

void TMainForm::ConfigScansActionExecute()
{
    TBusyCursor busy;
    if (Connected()) {
        ShowConfigureScans(nullptr);
        return;
    }
    // Without a database there is nothing to configure: offer the connection.
    fDatabase->AskToConfigureConnection();
}

void TMainForm::ShowHelpOf(QAction* pAction)
{
    // The call comes from a signal, and Qt does not support exceptions passing through its event
    // handling, so a failure ends here as a message. An action without the property would ask for
    // an empty topic.
    try {
        TKOVHelp::ShowHelpTopic(this, 0, pAction->property("helpKeyword").toString());
    } catch (const std::exception& e) {
        TDialog::ShowError(e, QString());
    }
}
