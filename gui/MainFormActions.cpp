// The window's commands: every action of the menu bar and the bars, made in
// one place, and the menu bar that holds them.

#include "MainForm.h"

#include "AboutBox.h"
#include "ChartTabs.h"
#include "CheckForUpdateAction.h"
#include "DetailsPopup.h"
#include "DuplicatesTab.h"
#include "SoftwareCentre.h"
#include "ViewTypes.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// A plain action of the window: caption, shortcut, object name.
QAction* MakeWindowAction(QObject* pParent, const char* pName, const QString& pCaption,
                   const QKeySequence& pShortcut = QKeySequence())
{
    // The action belongs to pParent, which deletes it in time, so callers keep plain pointers and
    // never free them.
    auto* action = new QAction(pCaption, pParent);
    // The name is copied into the object, so pName need only live as long as this call.
    action->setObjectName(QLatin1String(pName));
    if (!pShortcut.isEmpty())
        action->setShortcut(pShortcut);
    return action;
}

// An export command; its medium is its data.
QAction* MakeExportAction(QObject* pParent, const char* pName, const QString& pCaption, TMediaType pMedium,
                         const QKeySequence& pShortcut = QKeySequence())
{
    // The medium is stored as a plain int, so a handler can read it with data().toInt(). It tells
    // only where the output goes, not what is exported: CopyToClipboardAction and
    // CopySubfolderToClipboardAction both carry cmScreen.
    QAction* action = MakeWindowAction(pParent, pName, pCaption, pShortcut);
    action->setData(int(pMedium));
    return action;
}

// A checkable action starts unchecked and has no shortcut here. Whoever keeps the state it shows
// has to set the check mark later.
QAction* MakeToggleAction(QObject* pParent, const char* pName, const QString& pCaption)
{
    QAction* action = MakeWindowAction(pParent, pName, pCaption);
    action->setCheckable(true);
    return action;
}

// Caption, shortcut and object name of an action another part of the window made.
void NameAction(QAction* pAction, const char* pName, const QString& pCaption,
           const QKeySequence& pShortcut = QKeySequence(), const QString& pButtonText = QString())
{
    // A part may not have made the action; it is then left out quietly, so BuildMainMenu can pass
    // its pointers on without testing each one.
    if (!pAction)
        return;
    pAction->setObjectName(QLatin1String(pName));
    pAction->setText(pCaption);
    // An empty sequence means "keep what is there": a shortcut given by the part that made the
    // action survives the renaming.
    if (!pShortcut.isEmpty())
        pAction->setShortcut(pShortcut);
    // Tool buttons show the icon text, menus the text. Without an icon text of its own the action
    // falls back on the caption, so a long menu caption such as "Values in &KB" would land on the
    // button instead of "KB".
    if (!pButtonText.isEmpty())
        pAction->setIconText(pButtonText);
}

// Takes every entry out of the menu; unlike QMenu::clear it deletes none of
// the actions the menu made (only its separators).
void EmptyMenu(QMenu* pMenu)
{
    // actions() returns a copy of the list, so entries can be removed while the loop runs over it.
    for (QAction* action : pMenu->actions()) {
        pMenu->removeAction(action);
        // Separators come from addSeparator, are owned by the menu and would pile up with each
        // refill, so they are deleted once they are out of the menu. The parent test spares a
        // separator that belongs to another object. A submenu's entry belongs to the submenu
        // itself, so that menu survives and can be added again.
        if (action->isSeparator() && action->parent() == pMenu)
            delete action;
    }
}

} // namespace

// Makes the window's own menus, still empty, and its own actions, and connects no signals. It has
// to run before BuildMainMenu and AdoptDetailsPopupActions, which use these pointers without
// testing them. It is meant for a single run: another would overwrite the pointers while the first
// set lived on as children of the window, with the same shortcuts registered twice.
void TMainForm::CreateMainActions()
{
    // The window owns each menu, also those that later hang in another menu as submenus, because
    // addMenu takes no ownership.
    auto menu = [this](const char* pName, const QString& pCaption) {
        auto* result = new QMenu(pCaption, this);
        result->setObjectName(QLatin1String(pName));
        return result;
    };
    FileMenu = menu("FileMenu", tr("&File"));
    ExportMenu = menu("ExportMenu", tr("&Export"));
    BranchMenu = menu("BranchMenu", tr("&Branch"));
    BranchExportMenu = menu("BranchExportMenu", tr("Export &Selected Folder"));
    ExpandMenu = menu("ExpandMenu", tr("E&xpand"));
    ScanMenu = menu("ScanMenu", tr("S&can"));
    ViewMenu = menu("ViewMenu", tr("&View"));
    ToolbarsMenu = menu("ToolbarsMenu", tr("Tool&bars"));
    RightPaneMenu = menu("RightPaneMenu", tr("&Right Pane"));
    DecimalsMenu = menu("DecimalsMenu", tr("D&ecimals"));
    SortMenu = menu("SortMenu", tr("&Sort"));
    ToolsMenu = menu("ToolsMenu", tr("&Tools"));
    HelpMenu = menu("HelpMenu", tr("&Help"));

    // These export commands have shortcuts where their counterparts for the selected folder have
    // none. Shifted keys leave the plain ones to the size units: Ctrl+Shift+T saves text, while
    // Ctrl+T is given to the TB unit in BuildMainMenu.
    CopyToClipboardAction = MakeExportAction(this, "CopyToClipboardAction", tr("&Copy to Clipboard"), cmScreen,
                                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    TextExportAction = MakeExportAction(this, "TextExportAction", tr("Save to &Text File..."), cmText,
                                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    CSVExportAction = MakeExportAction(this, "CSVExportAction", tr("&Save to CSV File..."), cmCSV);
    ExcelExportAction = MakeExportAction(this, "ExcelExportAction", tr("Save to &Excel File..."), cmExcel,
                                        QKeySequence(Qt::CTRL | Qt::Key_E));
    HTMLExportAction = MakeExportAction(this, "HTMLExportAction", tr("Save to &HTML File..."), cmHTML,
                                       QKeySequence(Qt::CTRL | Qt::Key_H));
    PDFExportAction = MakeExportAction(this, "PDFExportAction", tr("Save to &PDF File..."), cmPDF,
                                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    PrintAction = MakeExportAction(this, "PrintAction", tr("&Print Report..."), cmPrinter,
                                  QKeySequence(Qt::CTRL | Qt::Key_P));
    ExportEmailAction = MakeExportAction(this, "ExportEmailAction", tr("Send b&y email"), cmMail);

    // The selected folder's set repeats captions and media of the set above, so a handler must
    // tell the two apart by the action, not by its data. They get no shortcuts on purpose of
    // uniqueness: Qt treats a key shared by two enabled actions of one window as ambiguous and
    // triggers neither.
    CopySubfolderToClipboardAction =
        MakeExportAction(this, "CopySubfolderToClipboardAction", tr("&Copy to Clipboard"), cmScreen);
    TextSubfolderExportAction =
        MakeExportAction(this, "TextSubfolderExportAction", tr("Save to &Text File..."), cmText);
    CSVSubfolderExportAction = MakeExportAction(this, "CSVSubfolderExportAction", tr("Save to &CSV File..."), cmCSV);
    ExcelSubfolderExportAction =
        MakeExportAction(this, "ExcelSubfolderExportAction", tr("Save to &Excel File..."), cmExcel);
    HTMLSubfolderExportAction =
        MakeExportAction(this, "HTMLSubfolderExportAction", tr("Save to &HTML File..."), cmHTML);
    PDFSubFolderExportAction = MakeExportAction(this, "PDFSubFolderExportAction", tr("Save to &PDF File..."), cmPDF);
    PrintSubfolderAction = MakeExportAction(this, "PrintSubfolderAction", tr("&Print Report..."), cmPrinter);
    XMLExportAction = MakeExportAction(this, "XMLExportAction", tr("Save Report As &XML..."), cmXML,
                                      QKeySequence(Qt::CTRL | Qt::Key_S));
    // Import has no medium, and neither has CustomizeExportAction below. Their data stays invalid
    // and would read as 0 through toInt(), so neither should be connected to a handler that takes
    // the medium from the data.
    XMLImportAction = MakeWindowAction(this, "XMLImportAction", tr("&Load XML Report..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    // Carries the same medium as PrintAction, but is a separate action with its own name and no
    // shortcut. The scan bar shows this one, the File menu the other.
    DirectPrintAction = MakeExportAction(this, "DirectPrintAction", tr("&Print Report"), cmPrinter);
    CustomizeExportAction = MakeWindowAction(this, "CustomizeExportAction", tr("C&ustomize..."));

    ReloadSelectedNodeAction = MakeWindowAction(this, "ReloadSelectedNodeAction", tr("Reload Directory"));
    RemoveNodeTemporarAction = MakeWindowAction(this, "RemoveNodeTemporarAction", tr("Remove Node (temporarily)"));
    CompressAction = MakeWindowAction(this, "CompressAction", tr("Apply File System &Compression"));
    DecompressAction = MakeWindowAction(this, "DecompressAction", tr("&Decompress"));
    // The 1 marks the reverse direction. CompressAction has no data, which toInt() reads as 0, so
    // one handler can serve both commands and ask the sender's data which way to go.
    DecompressAction->setData(1);
    // A second pair with the same captions: these two take the place of the details pop-up's own
    // commands in AdoptDetailsPopupActions. Being separate actions, they can be enabled
    // independently of the pair above. The mark on the decompress command follows the same rule.
    CompressListAction = MakeWindowAction(this, "CompressListAction", tr("Apply File System &Compression"));
    DecompressListAction = MakeWindowAction(this, "DecompressListAction", tr("&Decompress"));
    DecompressListAction->setData(1);
    AddAnnotationAction = MakeWindowAction(this, "AddAnnotationAction", tr("Edit Annotation"));
    SaveCheckStatesToDatabaseAction =
        MakeWindowAction(this, "SaveCheckStatesToDatabaseAction", tr("Save Check States to Database"));
    LoadCheckStatesFromDatabaseAction =
        MakeWindowAction(this, "LoadCheckStatesFromDatabaseAction", tr("Load Check States from Database"));
    MoveAction = MakeWindowAction(this, "MoveAction", tr("&Move Checked Files..."));
    // This action and MoveDuplicatesAction replace the ones that the details pop-up and the
    // duplicates page made for themselves (AdoptAction). MoveAction goes into the Tools menu.
    MoveDetailsAction = MakeWindowAction(this, "MoveDetailsAction", tr("Move Checked Items..."));
    MoveDuplicatesAction = MakeWindowAction(this, "MoveDuplicatesAction", tr("Move Checked Duplicates..."));

    ReloadAction = MakeWindowAction(this, "ReloadAction", tr("&Reload"));
    RemoveRootAction = MakeWindowAction(this, "RemoveRootAction", tr("R&emove from Tree"));
    ConfigScansAction = MakeWindowAction(this, "ConfigScansAction", tr("C&onfigure Scans..."));

    // Two series of toggles with similar captions follow. Those with "Toolbar" in their names go
    // into the Toolbars submenu, the ones from ShowDetailsAction on mostly into the Right Pane
    // submenu. Both series use the same words, so check the pointer's name, not the caption, when
    // connecting them.
    ShowChartsToolbarAction = MakeToggleAction(this, "ShowChartsToolbarAction", tr("&Charts"));
    ShowHistoryToolbarAction = MakeToggleAction(this, "ShowHistoryToolbarAction", tr("&History"));
    ShowDetailsToolbarAction = MakeToggleAction(this, "ShowDetailsToolbarAction", tr("D&etails"));
    ShowExtensionsToolbarAction = MakeToggleAction(this, "ShowExtensionsToolbarAction", tr("E&xtensions"));
    ShowUsersToolbarAction = MakeToggleAction(this, "ShowUsersToolbarAction", tr("&Users"));
    ShowTop100FilesToolbarAction = MakeToggleAction(this, "ShowTop100FilesToolbarAction", tr("&Top 100 Files"));
    ShowDuplicateFilesToolbarAction = MakeToggleAction(this, "ShowDuplicateFilesToolbarAction", tr("Du&plicate Files"));
    ShowDistributionToolbarAction = MakeToggleAction(this, "ShowDistributionToolbarAction", tr("D&istributions"));
    ResetToolbarsAction = MakeWindowAction(this, "ResetToolbarsAction", tr("&Reset Toolbars"));

    ShowDetailsAction = MakeToggleAction(this, "ShowDetailsAction", tr("&Details"));
    ShowExtensionsAction = MakeToggleAction(this, "ShowExtensionsAction", tr("&Extensions"));
    ShowUsersAction = MakeToggleAction(this, "ShowUsersAction", tr("&Users"));
    ShowTopFilesAction = MakeToggleAction(this, "ShowTopFilesAction", tr("&Top 100 Files"));
    ShowDuplicateFilesAction = MakeToggleAction(this, "ShowDuplicateFilesAction", tr("Dup&licate Files"));
    ShowSimilarFoldersAction = MakeToggleAction(this, "ShowSimilarFoldersAction", tr("S&imilar Folders"));
    ShowDetailsPlainAction = MakeToggleAction(this, "ShowDetailsPlainAction", tr("S&how Details Flat"));
    ShowFilesAction = MakeToggleAction(this, "ShowFilesAction", tr("Show Files"));
    LoadPerDirectoryAction = MakeToggleAction(this, "LoadPerDirectoryAction", tr("Per Directory"));
    LoadPerDirectoryAction->setToolTip(tr("Reload the list for each directory selected in the tree"));

    // Two separate option commands: this one sits in the View menu and on the scan bar,
    // ToolsOptionsAction in the Tools menu. Enabling or hiding one leaves the other as it is.
    OptionsAction = MakeWindowAction(this, "OptionsAction", tr("&Options..."));
    ToolsOptionsAction = MakeWindowAction(this, "ToolsOptionsAction", tr("O&ptions..."));
    ConfigureFileGroupsAction = MakeWindowAction(this, "ConfigureFileGroupsAction", tr("Configure File Groups"));
    DistributionOptionsAction = MakeWindowAction(this, "DistributionOptionsAction", tr("Show Distribution Options "));

    EmptyRecycleBinAction = MakeWindowAction(this, "EmptyRecycleBinAction", tr("&Empty Trash"));
    SoftwareDLGAction = MakeWindowAction(this, "SoftwareDLGAction", tr("&Add/Remove Software"));
    NetworkDriveConnectAction = MakeWindowAction(this, "NetworkDriveConnectAction", tr("Connect &Network Drive"));
    // This command, like the update and about commands below, has a class of its own and so
    // bypasses MakeWindowAction. Its object name and shortcut therefore have to be set by hand.
    ShowHelpAction = new TShowHelpAction(this);
    ShowHelpAction->setObjectName(QStringLiteral("ShowHelpAction"));
    ShowHelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    ShowFAQAction = MakeWindowAction(this, "ShowFAQAction", tr("&F.A.Q."));
    ShowQuickStartAction = MakeWindowAction(this, "ShowQuickStartAction", tr("&Quickstart"));
    WebAccess = MakeWindowAction(this, "WebAccess", tr("W&eb Access"));
    ShowWhatsNewAction = MakeWindowAction(this, "ShowWhatsNewAction", tr("&What's New?"));
    // Enabled, and checking by itself every 14 days, only where the machine's
    // settings name a version service.
    CheckForUpdateAction = new TCheckForUpdateAction(this);
    CheckForUpdateAction->setObjectName(QStringLiteral("CheckForUpdateAction"));
    AboutAction = new TAboutAction(this);
    AboutAction->setObjectName(QStringLiteral("AboutAction"));
    AboutAction->setText(tr("&About..."));

    // Their shortcuts work wherever the focus is in the window.
    addActions({CopyToClipboardAction, TextExportAction, ExcelExportAction, HTMLExportAction, PDFExportAction,
                PrintAction, XMLExportAction, XMLImportAction, ShowHelpAction});
}

// Puts the window's action in the place of one that a part made for itself, wherever that one is
// shown, then deletes the old one and redirects the part's pointer. pOwned is a reference to the
// part's own member, so later calls through it reach the shared action. Other copies of the old
// pointer become invalid, and connections to the old action end with it, so the caller must
// connect the shared one where needed. pShared must not be null.
void TMainForm::AdoptAction(QAction*& pOwned, QAction* pShared)
{
    // Nothing to do when the part has no action or was already served. Without the second test a
    // repeated call would delete the shared action itself.
    if (!pOwned || pOwned == pShared)
        return;
    // The part may have set these states before the exchange, so they are carried over. Check
    // state, shortcut, caption and data are not: the shared action keeps its own.
    pShared->setEnabled(pOwned->isEnabled());
    pShared->setVisible(pOwned->isVisible());
    if (pShared->toolTip() == pShared->text() && !pOwned->toolTip().isEmpty() &&
        pOwned->toolTip() != pOwned->text())
        pShared->setToolTip(pOwned->toolTip());
    // The list is a copy, so the exchange below may change the associations while the loop runs.
    // Objects that are not widgets are passed over.
    for (QObject* object : pOwned->associatedObjects())
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            // Inserting before removing keeps the position, as the old action serves as the
            // marker: A, old, B becomes A, shared, old, B and then A, shared, B.
            widget->insertAction(pOwned, pShared);
            widget->removeAction(pOwned);
        }
    // The order matters: assigning first would make this delete the shared action.
    delete pOwned;
    pOwned = pShared;
}

// Gives the details pop-up the window's commands in place of its own. Since AdoptAction ends the
// old connections with the old actions, the move and annotation commands are connected anew to the
// pop-up's callbacks.
void TMainForm::AdoptDetailsPopupActions(TDetailsPopup* pPopup)
{
    AdoptAction(pPopup->MoveDetailsAction, MoveDetailsAction);
    AdoptAction(pPopup->EditAnnotationAction, AddAnnotationAction);
    AdoptAction(pPopup->CompressAction, CompressListAction);
    AdoptAction(pPopup->DecompressAction, DecompressListAction);
    // The pop-up's work stays where the list's commands put it.
    connect(MoveDetailsAction, &QAction::triggered, pPopup, [pPopup] {
        // The callback is looked up when the command runs, not when it is connected, so it may be
        // set or replaced after this method. While it is unset the command does nothing.
        if (pPopup->OnMoveChecked)
            pPopup->OnMoveChecked();
    });
    // The pop-up is the context object of the connection, so the connection ends when the pop-up
    // is destroyed and the captured pointer is not used after that.
    connect(AddAnnotationAction, &QAction::triggered, pPopup, [pPopup] {
        if (pPopup->OnEditAnnotation)
            pPopup->OnEditAnnotation();
    });
    // The compression commands serve every element list: the window runs
    // them on the active one (ConnectDragCompActions).
}

// Works in three steps: it names the actions made by other parts, exchanges the duplicates page's
// move command, then fills the menus, the menu bar and the two tool bars. The folder tree, chart
// tabs, containers and duplicates page must exist by then, as their members are read directly.
// Each menu it fills is emptied first, so entries do not double when it is filled again.
void TMainForm::BuildMainMenu()
{
    // Captions and shortcuts the menu gives the display actions.
    // The data bar's buttons keep short texts.
    struct TLabel {
        // Points at a string literal, so nothing has to own or free it.
        const char* Name;
        QString Caption;
        QString Button;
    };
    // Matched to SizeUnitActions by position alone, so the order here must follow the order in
    // which those actions were made.
    const QList<TLabel> units = {{"SizeUnitByteAction", tr("Values in B&ytes"), tr("Byte")},
                                 {"SizeUnitKBAction", tr("Values in &KB"), tr("KB")},
                                 {"SizeUnitMBAction", tr("Values in &MB"), tr("MB")},
                                 {"SizeUnitGBAction", tr("Values in &GB"), tr("GB")},
                                 {"SizeUnitTBAction", tr("Values in &TB"), tr("TB")},
                                 {"SizeUnitAutoAction", tr("Automat&ic Unit"), tr("Auto")}};
    // Parallel to the list above and not covered by the loop's bounds: a unit added there needs
    // its key here as well. Index 1, for instance, gives SizeUnitKBAction the caption "Values in
    // &KB", Ctrl+K and the button text "KB".
    const Qt::Key unitKeys[] = {Qt::Key_B, Qt::Key_K, Qt::Key_M, Qt::Key_G, Qt::Key_T, Qt::Key_I};
    for (int i = 0; i < SizeUnitActions.size() && i < units.size(); ++i)
        NameAction(SizeUnitActions[i], units[i].Name, units[i].Caption, QKeySequence(Qt::CTRL | unitKeys[i]),
              units[i].Button);
    const QList<TLabel> types = {{"SizeAction", tr("Si&ze"), tr("&Size")},
                                 {"AllocAction", tr("&Allocated Space"), tr("&Allocated Space")},
                                 {"PercentAction", tr("&Percent"), tr("&Percent")},
                                 {"CDSizeAction", tr("Optica&l media"), tr("Optical media")},
                                 {"FilesAction", tr("Number of &Files"), tr("Number of &Files")}};
    // The digit keys have consecutive codes, so the position gives the shortcut: index 0 gets
    // Ctrl+1 for the size, index 4 gets Ctrl+5 for the number of files. Reordering the list
    // changes the users' keys.
    for (int i = 0; i < SizeTypeActions.size() && i < types.size(); ++i)
        NameAction(SizeTypeActions[i], types[i].Name, types[i].Caption, QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)),
              types[i].Button);
    // Index 2 gives the name "Decimals2Action" and the caption "&2". The temporary byte array
    // behind constData() lives until the call returns, which is enough because NameAction copies
    // the name.
    for (int i = 0; i < DecimalsActions.size(); ++i)
        NameAction(DecimalsActions[i], QStringLiteral("Decimals%1Action").arg(i).toLatin1().constData(),
              QStringLiteral("&%1").arg(i));
    NameAction(AlphaBSortAction, "AlphaBSortAction", tr("Sort By &Name"));
    NameAction(NumericSortAction, "NumericSortAction", tr("Sort By &Size"));
    NameAction(ShowScanToolbarAction, "ShowScanToolbarAction", tr("&Scan"));
    NameAction(ShowDataToolBarAction, "ShowDataToolBarAction", tr("&Data"));
    NameAction(ShowOverViewPanelAction, "ShowOverViewPanelAction", tr("&Overview"));
    NameAction(ExitAction, "ExitAction", tr("Ex&it"), QKeySequence(Qt::ALT | Qt::Key_F4));
    NameAction(ScanNowAction, "ScanNowAction", tr("S&can Directory Now"));
    NameAction(DeleteScanAction, "DeleteScanAction", tr("&Delete Directory from Database"));
    NameAction(RebuildDirAction, "RebuildDirAction", tr("&Show Previous Scan Sizes"));
    NameAction(DeactivateRebuildDirAction, "DeactivateRebuildDirAction", tr("&Deactivate Previous Sizes"));
    NameAction(ShowScansListAction, "ShowScansListAction", tr("Show List of &Scans"));
    NameAction(ShowCheckboxesAction, "ShowCheckboxesAction", tr("Show Checkbo&xes"));
    NameAction(fDirTree->HideEmptyFoldersAction, "HideEmptyFoldersAction", tr("Hi&de Empty Folders"));
    NameAction(fDirTree->ShowSizeChangesInTreeAction, "ShowSizeChangesInTreeAction", tr("Sho&w size changes in tree"));
    NameAction(fDirTree->FullExpandAction, "FullExpandAction", tr("&Full Expand"));
    // Names and captions count from 1 while the container counts from 0: the first action becomes
    // "ExpandLevel1Action" with the caption "To Level &1".
    for (size_t i = 0; i < fDirTree->ExpandLevelActions.size(); ++i)
        NameAction(fDirTree->ExpandLevelActions[i], QStringLiteral("ExpandLevel%1Action").arg(i + 1).toLatin1().constData(),
              tr("To Level &%1").arg(i + 1));
    NameAction(fDirTree->ExpandBySizeAction, "ExpandBySizeAction", tr("Expand Folder &over: xxx MB"));
    NameAction(fDirTree->ExpandSetMinSizeAction, "ExpandSetMinSizeAction", tr("Set &Minimum Size"));
    NameAction(fDirTree->TreeSelectParentAction, "TreeSelectParentAction", tr("Select Parent Node"));
    NameAction(fDirTree->NavigateBackAction, "NavigateBackAction", tr("&Back"));
    NameAction(fDirTree->NavigateForwardAction, "NavigateForwardAction", tr("&Forward"));
    NameAction(fContainers->VirtualRootAction(), "VirtualRootAction", tr("Group all Scans in &Container"));
    NameAction(fChartTabs->PrintChartAction, "PrintChartAction", tr("P&rint Chart..."));
    NameAction(fChartTabs->ShowPieChartAction, "ShowPieChartAction", tr("&Pie Chart"));
    NameAction(fChartTabs->ShowBarChartAction, "ShowBarChartAction", tr("&Bar Chart"));
    NameAction(fChartTabs->ShowTreeMapChartAction, "ShowTreeMapChartAction", tr("Tree &Map"));
    NameAction(fChartTabs->ShowHistoryAction, "ShowHistoryAction", tr("&History"));
    NameAction(fChartTabs->ShowFileAgeDistributionAction, "ShowFileAgeDistributionAction", tr("Age of &Files"));
    NameAction(fChartTabs->ShowSizeDistributionAction, "ShowSizeDistributionAction", tr("&Size of Files"));

    // The duplicates page shows the window's move command.
    AdoptAction(fDuplicates->MoveDuplicatesAction, MoveDuplicatesAction);

    EmptyMenu(FileMenu);
    // The same action object also stands in the Scan menu and on the scan bar. Enabling, hiding or
    // renaming it in one place therefore shows in all three.
    FileMenu->addAction(ScanAction);
    FileMenu->addSeparator();
    FileMenu->addActions({XMLImportAction, XMLExportAction, ExportEmailAction});
    EmptyMenu(ExportMenu);
    ExportMenu->addActions({CopyToClipboardAction, TextExportAction, CSVExportAction, ExcelExportAction,
                            HTMLExportAction, PDFExportAction});
    ExportMenu->addSeparator();
    ExportMenu->addAction(CustomizeExportAction);
    FileMenu->addMenu(ExportMenu);
    FileMenu->addSeparator();
    FileMenu->addActions({PrintAction, fChartTabs->PrintChartAction});
    // The page setup command is made on first need. The test keeps an existing one, and the call
    // has to come before the entry is added below.
    if (!PageSetupAction)
        CreateFileMenuCommands();
    FileMenu->addAction(PageSetupAction);
    FileMenu->addSeparator();
    FileMenu->addMenu(RecentFilesMenu);
    FileMenu->addSeparator();
    FileMenu->addAction(ExitAction);

    EmptyMenu(BranchMenu);
    BranchMenu->addActions({ReloadAction, RemoveRootAction});
    BranchMenu->addSeparator();
    EmptyMenu(ExpandMenu);
    ExpandMenu->addAction(fDirTree->FullExpandAction);
    ExpandMenu->addSeparator();
    // Added in container order, so the menu runs from level 1 upwards.
    for (QAction* level : fDirTree->ExpandLevelActions)
        ExpandMenu->addAction(level);
    ExpandMenu->addSeparator();
    ExpandMenu->addActions({fDirTree->ExpandBySizeAction, fDirTree->ExpandSetMinSizeAction});
    BranchMenu->addMenu(ExpandMenu);
    // File > Export writes the whole root: the selected folder has its own.
    BranchMenu->addSeparator();
    EmptyMenu(BranchExportMenu);
    BranchExportMenu->addActions({CopySubfolderToClipboardAction, TextSubfolderExportAction, CSVSubfolderExportAction,
                                  ExcelSubfolderExportAction, HTMLSubfolderExportAction, PDFSubFolderExportAction});
    BranchExportMenu->addSeparator();
    BranchExportMenu->addAction(PrintSubfolderAction);
    BranchMenu->addMenu(BranchExportMenu);

    EmptyMenu(ScanMenu);
    ScanMenu->addAction(ScanAction);
    ScanMenu->addSeparator();
    ScanMenu->addActions({ScanNowAction, DeleteScanAction});
    ScanMenu->addSeparator();
    ScanMenu->addAction(ConfigScansAction);

    EmptyMenu(ViewMenu);
    EmptyMenu(ToolbarsMenu);
    ToolbarsMenu->addActions({ShowScanToolbarAction, ShowDataToolBarAction, ShowOverViewPanelAction});
    ToolbarsMenu->addSeparator();
    ToolbarsMenu->addActions({ShowChartsToolbarAction, ShowHistoryToolbarAction, ShowDetailsToolbarAction,
                              ShowExtensionsToolbarAction, ShowUsersToolbarAction, ShowTop100FilesToolbarAction,
                              ShowDuplicateFilesToolbarAction, ShowDistributionToolbarAction});
    ViewMenu->addMenu(ToolbarsMenu);
    ViewMenu->addAction(ShowScansListAction);
    ViewMenu->addSeparator();
    EmptyMenu(RightPaneMenu);
    RightPaneMenu->addActions(
        {fChartTabs->ShowPieChartAction, fChartTabs->ShowBarChartAction, fChartTabs->ShowTreeMapChartAction});
    RightPaneMenu->addSeparator();
    RightPaneMenu->addActions({fChartTabs->ShowHistoryAction, ShowDetailsAction, ShowExtensionsAction,
                               ShowUsersAction, ShowTopFilesAction, ShowDuplicateFilesAction,
                               fChartTabs->ShowFileAgeDistributionAction, fChartTabs->ShowSizeDistributionAction,
                               ShowSimilarFoldersAction});
    ViewMenu->addMenu(RightPaneMenu);
    // UpdateActions runs each time this submenu is about to open, so whatever it sets on the
    // actions is in place before the entries are seen.
    connect(RightPaneMenu, &QMenu::aboutToShow, fChartTabs.get(), &TChartTabs::UpdateActions);
    ViewMenu->addSeparator();
    EmptyMenu(DecimalsMenu);
    DecimalsMenu->addActions(DecimalsActions);
    ViewMenu->addMenu(DecimalsMenu);
    ViewMenu->addSeparator();
    // The menu offers every size type and unit, while the data bar at the end of this method shows
    // only a selection. An action left out there stays reachable here and by its shortcut.
    ViewMenu->addActions(SizeTypeActions);
    ViewMenu->addSeparator();
    ViewMenu->addActions(SizeUnitActions);
    ViewMenu->addSeparator();
    ViewMenu->addActions({ShowDetailsPlainAction, fDirTree->HideEmptyFoldersAction,
                          fDirTree->ShowSizeChangesInTreeAction, ShowCheckboxesAction});
    // The stored check states sit by the boxes; the menu's showing refreshes
    // their enabling (UpdateTreeCheckActions).
    ViewMenu->addActions({SaveCheckStatesToDatabaseAction, LoadCheckStatesFromDatabaseAction});
    ViewMenu->addSeparator();
    ViewMenu->addAction(OptionsAction);

    EmptyMenu(SortMenu);
    SortMenu->addActions({AlphaBSortAction, NumericSortAction});

    EmptyMenu(ToolsMenu);
    ToolsMenu->addActions({fContainers->VirtualRootAction(), MoveAction});
    ToolsMenu->addSeparator();
    ToolsMenu->addActions({RebuildDirAction, DeactivateRebuildDirAction});
    ToolsMenu->addSeparator();
    // The system's restore settings have no counterpart here.
    SoftwareDLGAction->setVisible(TSoftwareCentre::Available());
    // The software command is added even where it is unavailable: a hidden action takes no room in
    // the menu. As the scan bar uses the same action, it disappears there too.
    ToolsMenu->addActions({SoftwareDLGAction, EmptyRecycleBinAction, NetworkDriveConnectAction});
    ToolsMenu->addSeparator();
    ToolsMenu->addAction(ToolsOptionsAction);

    EmptyMenu(HelpMenu);
    HelpMenu->addActions({ShowHelpAction, ShowFAQAction, ShowQuickStartAction, WebAccess, ShowWhatsNewAction});
    HelpMenu->addSeparator();
    HelpMenu->addAction(CheckForUpdateAction);
    HelpMenu->addSeparator();
    HelpMenu->addAction(AboutAction);

    // The bar holds these menus alone (the pages' own menus are their pop-ups).
    for (QAction* entry : menuBar()->actions())
        menuBar()->removeAction(entry);
    // The order of this list is the order on the bar. SearchMenu is taken as it stands; it is
    // neither made nor filled in this file's methods. The loop before only detaches the old
    // entries, so the menus behind them live on.
    for (QMenu* top : {FileMenu, BranchMenu, ScanMenu, ViewMenu, SortMenu, ToolsMenu, SearchMenu, HelpMenu})
        menuBar()->addMenu(top);

    // QToolBar::clear only takes the actions off the bar and does not delete them, so the shared
    // ones can be put back at once and EmptyMenu's care is not needed here.
    ScanToolBar->clear();
    ScanToolBar->addActions({ScanAction, ReloadAction, RemoveRootAction, fDirTree->NavigateBackAction,
                             fDirTree->NavigateForwardAction, fDirTree->TreeSelectParentAction, DirectPrintAction,
                             SoftwareDLGAction, OptionsAction, FileSearchAction, ClearFileSearchAction, ShowCheckboxesAction});
    DataToolBar->clear();
    // The positions follow the list of types above: size, allocated space, percent and number of
    // files. Index 3, the optical media size, is left to the View menu. value() gives null instead
    // of failing if the list is shorter, and Qt refuses a null action with a warning.
    DataToolBar->addActions({SizeTypeActions.value(0), SizeTypeActions.value(1), SizeTypeActions.value(2),
                             SizeTypeActions.value(4)});
    DataToolBar->addSeparator();
    DataToolBar->addActions({AlphaBSortAction, NumericSortAction});
    DataToolBar->addSeparator();
    // Shows the units from position suKilo to the end of the list; any before it are found only in
    // the View menu. This relies on SizeUnitActions being in the order of the unit constants.
    DataToolBar->addActions(SizeUnitActions.mid(suKilo));
}
