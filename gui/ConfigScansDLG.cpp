/*
 * Runs a dialog that lists scan roots in a tree, with containers grouping them, and shows the
 * settings of the selected roots below. Actions feed the buttons and the context menu; most of
 * them take their roots from SelectedNodeRoots, call the host, the roots or the settings pane, and
 * then go through RootListRefreshed or RebuildRootsTree. The tree's nodes hold plain pointers to
 * roots of the host's root list, while SelectedRoots and ExpandedRoots carry the selection and the
 * open containers over a rebuild. fRefreshLastSelectedRoots is switched off while code changes the
 * tree, so that RootsListChange reacts to the user only. Actions, layout and popup must be created
 * in that order, and what FormShow starts is ended again by FormClose.
 */
#include "ConfigScansDLG.h"

#include "AddScanDLG.h"
#include "BusyCursor.h"
#include "ConfigScansSettings.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "DetailsList.h"
#include "DetailsListDelegate.h"
#include "Dialog.h"
#include "Format.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "InputQuery.h"
#include "PageControl.h"
#include "RootKinds.h"
#include "SSHLoginInformation.h"
#include "RootsExport.h"
#include "SizeDisplaySettings.h"
#include "SystemIconPainter.h"
#include "VirtualRootData.h"
#include "VirtualStringTreeActions.h"
#include "VirtualTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QSplitter>
#include <QTabWidget>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Where a root has moved, asked with the Add Scan dialog showing only the
// page of the root's kind, preset with the root's settings. False on Cancel
// and when nothing was changed.
bool ChooseScanLocation(QWidget* pParent, TGlobalOptionsHM* pOptions, TCustomRootData* pRoot, QString& pPath,
                        TRootSSHLogin* pSSHLogin)
{
    TScanDirectoryDialog dialog(pParent);
    auto* ssh = dynamic_cast<TSSHRootData*>(pRoot);
    auto* exchange = dynamic_cast<TExchangeRootData*>(pRoot);
    // The kind of root decides which page is preset. The password is handed over in its encrypted
    // form in both directions, so no plain text of it passes through here. A root that is none of
    // the three kinds, such as a container, has no location to ask for.
    if (ssh) {
        dialog.SetSelectedScanType(TScanType::st_Linux);
        TSSHLoginInformation* login = dialog.SSHLogin();
        const TSSHLoginInformation* current = ssh->GetSSHLogin();
        login->ServerName = current->ServerName;
        login->Port = current->Port;
        login->UserName = current->UserName;
        login->SetEncryptedPwd(current->GetEncryptedPwd());
    } else if (exchange) {
        dialog.SetSelectedScanType(TScanType::st_Exchange);
        dialog.SetScanExchangeWithRedemption(exchange->GetScanWithRedemption());
    } else if (pRoot->IsWindowsScan())
        dialog.SetSelectedScanType(TScanType::st_Windows);
    else
        return false;
    // SSH and Exchange roots show their own path without the URL prefix; a Windows root shows the
    // path the caller passed in.
    dialog.EditDirectory->setText(ssh || exchange ? pRoot->GetPathWithoutURLPrefix() : pPath);
    // With the other tabs hidden the user cannot turn the root into one of another kind.
    for (int i = 0; i < dialog.PageControl->count(); ++i)
        dialog.PageControl->setTabVisible(i, dialog.PageControl->widget(i) == dialog.PageControl->currentWidget());
    // Unchanged settings count like Cancel, so the caller has a single "nothing to do" result.
    if (dialog.ShowModal() != QDialog::Accepted || dialog.SettingsEquals(pRoot))
        return false;
    // The new path and SSH login go back through the parameters and leave the SSH root untouched.
    // The Exchange option has no such parameter and is written to the root itself. For an SSH root
    // pSSHLogin must not be null.
    pPath = dialog.Path();
    if (ssh) {
        const TSSHLoginInformation* login = dialog.SSHLogin();
        pSSHLogin->ServerName = login->ServerName;
        pSSHLogin->Port = login->Port;
        pSSHLogin->UserName = login->UserName;
        pSSHLogin->EncryptedPassword = login->GetEncryptedPwd();
        // The login typed here is the one offered for the next SSH root.
        if (pOptions && pOptions->fDefaultSSHLogin) {
            pOptions->fDefaultSSHLogin->ServerName = login->ServerName;
            pOptions->fDefaultSSHLogin->Port = login->Port;
            pOptions->fDefaultSSHLogin->UserName = login->UserName;
            pOptions->fDefaultSSHLogin->SetEncryptedPwd(login->GetEncryptedPwd());
        }
    } else if (exchange)
        exchange->SetScanWithRedemption(dialog.ScanExchangeWithRedemption());
    return true;
}

// One column of the tree. Caption stays an untranslated literal until CreateLayout passes it to
// tr(), and Type selects both the cell's text and the comparison used when sorting.
struct TConfigScansColumn {
    const char* Caption;
    int Width;
    TRootViewType Type;
};

// The position in this table is the column number used all over the class, so the order has to
// agree with the column constants such as colLocation and colNextScan.
constexpr TConfigScansColumn ConfigScansColumns[TConfigScansDLG::ColumnCount] = {
    {"Location", 220, rt_Path},
    {"Update Frequency", 110, rt_ScanSchedule},
    {"First Scan", 110, rt_FirstScan},
    {"Last Scan", 110, rt_LastScan},
    {"Next Scan", 110, rt_NextScan},
    {"Last Duration", 80, rt_LastDuration},
    {"Scanned Files", 80, rt_Files},
    {"State", 120, rt_State},
    {"Observing Server", 110, rt_ObservingServer},
    {"Database", 100, rt_Database},
};

// Serves as a caption and as a marker: VirtualRootModifyActionExecute compares the name it gets
// with this text, without the ampersand, to know that a new name must be asked for.
const QString AddContainerCaption = QStringLiteral("Add C&ontainer...");
const QString ContainerExists = QStringLiteral("Container \"%s\" already exists. Please choose another name.");

QString Title()
{
    return QCoreApplication::applicationName();
}

// The state images of the roots' states (GetStateImageIndex): scanned,
// error, warning, not scanned yet, paused, first scan running.
QIcon StateIcon(int pIndex)
{
    // The position is the state image index. Indexes 0 and 1 share one picture, and an index
    // outside 0 to 6 gives a null icon, for which CellPixmap paints nothing.
    static const QStyle::StandardPixmap pixmaps[] = {
        QStyle::SP_DialogApplyButton,  QStyle::SP_DialogApplyButton,   QStyle::SP_MessageBoxCritical,
        QStyle::SP_MessageBoxWarning,  QStyle::SP_MessageBoxQuestion,  QStyle::SP_MediaPause,
        QStyle::SP_BrowserReload,
    };
    if (pIndex < 0 || pIndex >= int(std::size(pixmaps)))
        return QIcon();
    return QApplication::style()->standardIcon(pixmaps[pIndex]);
}

// The state image left of the root's icon, composed once per pair.
QPixmap CellPixmap(int pState, int pImage)
{
    // Painting a cell asks for this often, so a finished pixmap is kept under its state and image
    // pair and only copied afterwards.
    static QHash<QPair<int, int>, QPixmap> cache;
    const auto key = qMakePair(pState, pImage);
    auto found = cache.find(key);
    if (found != cache.end())
        return *found;
    // Two icons of 16 with a gap of 2 make a pixmap 34 wide: the state is painted from x = 0, the
    // root's icon from x = 18.
    constexpr int size = 16;
    QPixmap pixmap(2 * size + 2, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QIcon state = StateIcon(pState);
    if (!state.isNull())
        state.paint(&painter, QRect(0, 0, size, size));
    // A negative image index leaves the right half transparent, so the state icons still line up
    // from row to row.
    if (pImage >= 0)
        TSystemIconPainter::Icon(pImage, size).paint(&painter, QRect(size + 2, 0, size, size));
    // The painter has to let go of the pixmap before it is copied into the cache.
    painter.end();
    return *cache.insert(key, pixmap);
}

} // namespace

// The host is kept as a plain pointer and is still used in the destructor, so it must outlive the
// dialog.
TConfigScansDLG::TConfigScansDLG(IConfigScansHost* pHost, QWidget* pParent) : TKOVForm(pParent), fHost(pHost)
{
    setObjectName(QStringLiteral("ConfigScansDLG"));
    setWindowTitle(Title() + QStringLiteral(" - ") + tr("Configure Scans"));
    // The date question and the clock are function members, so they can be replaced from outside.
    // ScanLaterActionExecute uses only these two and never the global functions directly.
    AskDateTime = [](const QString& pCaption, const QString& pPrompt, TDateTime& pValue) {
        return TInputQuery::DatePicker(pCaption, pPrompt, pValue, 0, 0, TDateKind::dtkDate, false);
    };
    Now = [] { return ::Now(); };
    // The layout's buttons and the popup's entries are built from the actions, so the actions come
    // first.
    CreateActions();
    CreateLayout();
    CreatePopup();
    resize(900, 640);
}

// The interval refresh calls back into this object and therefore stops first. The tree is emptied
// with tracking off and the model's signals blocked; otherwise the vanishing selection could run
// RootsListChange and ask about modifications on a form that is being destroyed.
TConfigScansDLG::~TConfigScansDLG()
{
    if (TRootList* roots = fHost->RootList())
        roots->DeActivateIntervalRefresh();
    fRefreshLastSelectedRoots = false;
    RootsList->Model()->blockSignals(true);
    RootsList->Model()->Clear();
}

// The roots whose settings the lower pane shows. The settings pane gets the address of this list
// once, in CreateLayout, so the list is changed in place and must not be replaced by another
// object.
TCustomRootDataList& TConfigScansDLG::SelectedRoots()
{
    if (!fSelectedRoots)
        fSelectedRoots = std::make_unique<TCustomRootDataList>(false);
    return *fSelectedRoots;
}

// The containers that are open in the tree, filled and emptied by the expanded and collapsed
// handlers. RebuildRootsTree reads it to open them again. FormClose leaves it alone, so it lasts
// until the dialog object goes.
TCustomRootDataList& TConfigScansDLG::ExpandedRoots()
{
    if (!fExpandedRoots)
        fExpandedRoots = std::make_unique<TCustomRootDataList>(false);
    return *fExpandedRoots;
}

// Null while the host has no root list, even if it could name a database, so callers need to test
// only this one pointer.
TGUIDataBase* TConfigScansDLG::DBAccess() const
{
    return fHost->RootList() ? fHost->DBAccess() : nullptr;
}

// ---- form ---------------------------------------------------------------------------------------

void TConfigScansDLG::CreateActions()
{
    // Creates one action with its hint as tool tip and status tip. Actions passed with a null
    // method are connected by hand afterwards, because their work is a call into the settings pane
    // or a short loop. Settings is created later, in CreateLayout, which is fine as the lambdas
    // read it only when triggered.
    const auto make = [this](QAction*& pAction, const QString& pCaption, const QString& pHint,
                             void (TConfigScansDLG::*pExecute)()) {
        pAction = new QAction(pCaption, this);
        pAction->setToolTip(pHint);
        pAction->setStatusTip(pHint);
        if (pExecute)
            connect(pAction, &QAction::triggered, this, pExecute);
    };
    make(AddScanAction, tr("Add &Scan..."), tr("Select a directory to scan"), &TConfigScansDLG::AddScanActionExecute);
    make(ScanNowAction, tr("Scan &Now"), tr("Scan selected directory now"), &TConfigScansDLG::ScanNowActionExecute);
    make(ScanLaterAction, tr("Scan &Later..."), tr("Configure the time of the next scan for the selected directory"),
         &TConfigScansDLG::ScanLaterActionExecute);
    make(AbortScanAction, tr("A&bort Scan"), tr("Abort a running scan of the selected directory"),
         &TConfigScansDLG::AbortScanActionExecute);
    make(CancelNextScanAction, tr("&Cancel Next Scan"), tr("Call of the next scheduled scan for selected directory"),
         &TConfigScansDLG::CancelNextScanActionExecute);
    make(RemoveRootFromDBAction, tr("D&elete from Database"), tr("Remove selected directory from the database"),
         &TConfigScansDLG::RemoveRootFromDBActionExecute);
    make(UpdateServerNameAction, tr("Set &Observing Server..."),
         tr("Choose which server should execute scans for the selected directory"), nullptr);
    connect(UpdateServerNameAction, &QAction::triggered, this, [this] {
        Settings->SetObservingServer();
        // Makes RootListRefreshed go past its "nothing changed" test. As long as the number of
        // roots is the same it repaints the rows and keeps the tree.
        fForceReloadRootList = true;
        RootListRefreshed(true, fHost->Connected());
    });
    make(SetDatabaseAction, tr("&Set Database for this Scan..."),
         tr("Choose a database to store information of the selected scan in"), nullptr);
    connect(SetDatabaseAction, &QAction::triggered, this, [this] {
        Settings->SetDatabase();
        fForceReloadRootList = true;
        RootListRefreshed(true, fHost->Connected());
    });
    make(ChangeDirectoryAction, tr("C&hange Scan Location..."),
         tr("Change the location of a scan, e.g. if the directory was moved or renamed"),
         &TConfigScansDLG::ChangeDirectoryActionExecute);
    make(PropertiesAction, tr("Properties"), tr("Shows the Properties dialog of the selected item"), nullptr);
    connect(PropertiesAction, &QAction::triggered, this, [this] {
        // Containers have no directory of their own to show, so a mixed selection opens the dialog
        // only for the real roots.
        for (TCustomRootData* root : SelectedNodeRoots())
            if (!root->IsVirtualRoot())
                root->ShowPropDialog();
    });
    make(UpdateAfterScanValuesAction, tr("&Check Data Consistency"),
         tr("Update the cached database values, to synchronize merged statistics (e.g. Extensions, Users or File "
            "Ages)"),
         nullptr);
    connect(UpdateAfterScanValuesAction, &QAction::triggered, this, [this] { Settings->CheckDataConsistency(); });
    make(ExportToSQLServerAction, tr("E&xport to SQL Server"),
         tr("Copies the selected Scans to another sql server database."),
         &TConfigScansDLG::ExportToSQLServerActionExecute);
    make(ExportInsertRootsQueryAction, tr("Export Roots to SQL script"),
         tr("Exports the selected Roots as an SQL-Insert script. This script can be used to recreate the Roots "
            "table on another database."),
         &TConfigScansDLG::ExportInsertRootsQueryActionExecute);
    // This action needs a tree to copy from, which it gets in CreateLayout once RootsList exists.
    CopyRootsToClipboardAction = new TVirtualStringTreeCopy(this);
    CopyRootsToClipboardAction->setText(tr("&Copy to Clipboard"));
    CopyRootsToClipboardAction->setToolTip(tr("Copy the content of this list to the clipboard"));
    make(PostScanConditionalsAction, tr("Conditionals"), QString(), nullptr);
    connect(PostScanConditionalsAction, &QAction::triggered, this, [this] { Settings->PostScanConditionals(); });
    make(PostScanApplyAction, tr("Apply"), QString(), nullptr);
    connect(PostScanApplyAction, &QAction::triggered, this, [this] { Settings->PostScanApply(); });
    make(ApplySettingsAction, tr("&Apply Settings"), QString(), nullptr);
    // The rows show some of the settings, such as the update frequency, so they are repainted
    // after applying.
    connect(ApplySettingsAction, &QAction::triggered, this, [this] {
        Settings->ApplySettings();
        RootsList->viewport()->update();
        UpdateActions();
    });
    make(AddContainerAction, tr("Add &Container..."), tr("Add a new container to group existing scans."),
         &TConfigScansDLG::AddContainerActionExecute);
    // This entry and the next one change their caption, hint and effect with the selection.
    // RootsPopupPopup sets them anew before each opening of the menu.
    VirtualRootContextMenuItem = new QAction(AddContainerCaption, this);
    connect(VirtualRootContextMenuItem, &QAction::triggered, this, [this] {
        // With a submenu only its entries act.
        if (!VirtualRootContextMenuItem->menu())
            VirtualRootModifyActionExecute(QString());
    });
    VirtualRootContextMenuItem2 = new QAction(tr("Remove from C&ontainer"), this);
    connect(VirtualRootContextMenuItem2, &QAction::triggered, this,
            &TConfigScansDLG::VirtualRootContextMenuItem2Click);
}

void TConfigScansDLG::CreateLayout()
{
    // The tree and its buttons share the upper half of a splitter, the settings pane takes the
    // lower one, and the status line and closing buttons sit below.
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter, 1);

    TopPanel = new QWidget(splitter);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    auto* top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    RootsList = new TVirtualStringTreeEx(TopPanel);
    RootsList->setObjectName(QStringLiteral("RootsList"));
    RootsList->Model()->CheckBoxes = false;
    RootsList->AlwaysSelectNode = false;
    RootsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RootsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    RootsList->setDragEnabled(true);
    RootsList->setAcceptDrops(true);
    RootsList->setDropIndicatorShown(true);
    RootsList->setDragDropMode(QAbstractItemView::DragDrop);
    RootsList->setContextMenuPolicy(Qt::CustomContextMenu);
    RootsList->setItemDelegate(new TDetailsListDelegate(RootsList));
    for (const TConfigScansColumn& column : ConfigScansColumns)
        RootsList->Model()->Columns << tr(column.Caption);
    // The model stores no texts: it asks back for each cell, so a change in a root shows up with
    // the next repaint.
    RootsList->Model()->OnGetText = [this](const TVirtualNode* pNode, int pColumn) { return Text(pNode, pColumn); };
    RootsList->Model()->OnGetData = [this](const TVirtualNode* pNode, int pColumn, int pRole) {
        return Data(pNode, pColumn, pRole);
    };
    // Uses the column's own type, so rows sort by the root's value and not by the shown text.
    // Nodes without a root and unknown columns compare as equal.
    RootsList->OnCompareNodes = [this](const TVirtualNode* pLeft, const TVirtualNode* pRight, int pColumn) {
        TCustomRootData* left = RootOf(pLeft);
        TCustomRootData* right = RootOf(pRight);
        if (!left || !right || pColumn < 0 || pColumn >= ColumnCount)
            return 0;
        return left->Compare(right, ConfigScansColumns[pColumn].Type, false);
    };
    // Compares only as many characters as were typed, ignoring case: for "da" and the location
    // "Data", left(2) gives "Da" and the result is 0, a match.
    RootsList->OnIncrementalSearch = [this](const TVirtualNode* pNode, const QString& pText) {
        const QString text = Text(pNode, colLocation).left(pText.size());
        return QString::compare(text, pText, Qt::CaseInsensitive);
    };
    // The columns filled in above are announced here, before the header is asked for section sizes
    // and given widths.
    RootsList->Model()->HeaderChanged();
    RootsList->header()->setSortIndicatorShown(true);
    // At least as wide as the caption with its sort arrow in this font.
    for (int i = 0; i < ColumnCount; ++i)
        RootsList->header()->resizeSection(
            i, std::max(ConfigScansColumns[i].Width, RootsList->header()->sectionSizeHint(i)));
    // The rows' dates and sizes shown whole as well.
    RootsList->SetFitColumnsToContents(true);
    RootsList->header()->setSectionsClickable(true);
    connect(RootsList->header(), &QHeaderView::sectionClicked, this, &TConfigScansDLG::SortByColumn);
    connect(RootsList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TConfigScansDLG::RootsListChange);
    // Remembers which containers are open. The flag swallows one signal and clears itself, so it
    // must be set just before an expand or collapse that is not to be recorded. QTreeView also
    // sends this signal when code expands a node; the IndexOf test keeps a container from being
    // listed twice.
    connect(RootsList, &QTreeView::expanded, this, [this](const QModelIndex& pIndex) {
        if (fIgnoreCollapseExpand) {
            fIgnoreCollapseExpand = false;
            return;
        }
        if (TCustomRootData* root = RootOf(RootsList->Model()->NodeOf(pIndex)))
            if (ExpandedRoots().IndexOf(root) < 0)
                ExpandedRoots().Add(root);
    });
    connect(RootsList, &QTreeView::collapsed, this, [this](const QModelIndex& pIndex) {
        if (fIgnoreCollapseExpand) {
            fIgnoreCollapseExpand = false;
            return;
        }
        if (TCustomRootData* root = RootOf(RootsList->Model()->NodeOf(pIndex)))
            ExpandedRoots().Remove(root);
    });
    connect(RootsList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pPosition) {
        // Captions, visibility and the container submenu depend on the selection and have to be
        // ready before the menu opens.
        RootsPopupPopup();
        RootsPopup->popup(RootsList->viewport()->mapToGlobal(pPosition));
    });
    // Accepts only drags that started in this same tree, and only as a move. CanDropOn decides by
    // the node under the mouse, which is null over the empty area.
    RootsList->OnDragOver = [this](QDropEvent* pEvent, Qt::DropAction& pEffect) {
        fDropNode = RootsList->Model()->NodeOf(RootsList->indexAt(pEvent->position().toPoint()));
        pEffect = Qt::MoveAction;
        return pEvent->source() == RootsList && CanDropOn(fDropNode);
    };
    RootsList->OnDragDrop = [this](QDropEvent* pEvent, Qt::DropActions) {
        if (pEvent->source() == RootsList)
            DropOn(RootsList->Model()->NodeOf(RootsList->indexAt(pEvent->position().toPoint())));
    };
    // Keys arrive at the view itself but mouse events at its viewport, so eventFilter has to watch
    // both.
    RootsList->installEventFilter(this);
    RootsList->viewport()->installEventFilter(this);
    CopyRootsToClipboardAction->Tree = RootsList;
    top->addWidget(RootsList, 1);

    ButtonsPanel = new QWidget(TopPanel);
    ButtonsPanel->setObjectName(QStringLiteral("ButtonsPanel"));
    auto* buttons = new QVBoxLayout(ButtonsPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    // A QPushButton has no tie to a QAction, so both directions are wired by hand: a click
    // triggers the action, and the action's changed signal carries its enabled state to the
    // button. Later changes of the caption are not passed on.
    for (QAction* action : {ScanLaterAction, ScanNowAction, AddScanAction, AddContainerAction, AbortScanAction}) {
        auto* button = new QPushButton(action->text(), ButtonsPanel);
        button->setObjectName(action == ScanLaterAction   ? QStringLiteral("ScanLaterButton")
                              : action == ScanNowAction   ? QStringLiteral("ScanNowButton")
                              : action == AddScanAction   ? QStringLiteral("AddScanButton")
                              : action == AddContainerAction ? QStringLiteral("AddContainerButton")
                                                             : QStringLiteral("AbortScanButton"));
        button->setToolTip(action->toolTip());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    top->addWidget(ButtonsPanel);

    CenterPanel = new QWidget(splitter);
    CenterPanel->setObjectName(QStringLiteral("CenterPanel"));
    auto* center = new QVBoxLayout(CenterPanel);
    center->setContentsMargins(0, 0, 0, 0);
    Settings = new TConfigScansSettings(CenterPanel);
    Settings->setObjectName(QStringLiteral("Settings"));
    // Hands over the list's address, so later changes to SelectedRoots need no further call. The
    // settings must still be loaded again after each change.
    Settings->SetSelectedRoots(&SelectedRoots());
    Settings->OnScanRootNow = [this](TCustomRootData* pRoot) { fHost->ScanRootNow(pRoot); };
    // Lets the settings pane ask for a new location without knowing the Add Scan dialog; the
    // root's kind is sorted out in ChooseScanLocation.
    Settings->SetLocationChooser([this](TCustomRootData* pRoot, QString& pPath, TRootSSHLogin* pSSHLogin) {
        return ChooseScanLocation(this, fHost->Options(), pRoot, pPath, pSSHLogin);
    });
    Settings->OnScheduleApplied = [this] { UpdateActions(); };
    Settings->OnConsistencyCheckStarted = [this] { UpdateActions(); };
    // The flags are kept as well as applied, because UpdateActions sets the Apply action's state
    // again from fConfigChangedFlags at each of its many calls. Zero means there is nothing to
    // apply.
    connect(Settings, &TConfigScansSettings::ConfigChanged, this, [this](quint32 pFlags) {
        fConfigChangedFlags = pFlags;
        ApplySettingsAction->setEnabled(pFlags != 0);
    });
    connect(Settings, &TConfigScansSettings::PostScanActionChanged, this, [this](TCustomRootData*) {
        RootsList->viewport()->update();
    });
    center->addWidget(Settings);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    auto* bottom = new QHBoxLayout;
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    bottom->addWidget(StatusBar, 1);
    ApplySettingsButton = new QPushButton(ApplySettingsAction->text(), this);
    ApplySettingsButton->setObjectName(QStringLiteral("ApplySettingsButton"));
    connect(ApplySettingsButton, &QPushButton::clicked, ApplySettingsAction, &QAction::trigger);
    connect(ApplySettingsAction, &QAction::changed, ApplySettingsButton,
            [this] { ApplySettingsButton->setEnabled(ApplySettingsAction->isEnabled()); });
    bottom->addWidget(ApplySettingsButton);
    HelpButton = new QPushButton(tr("&Help"), this);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    // The dialog's own help page.
    setProperty("helpKeyword", QStringLiteral("configure-scans"));
    connect(HelpButton, &QPushButton::clicked, this, [this] { Behaviour()->ShowHelp(this); });
    bottom->addWidget(HelpButton);
    CloseButton = new QPushButton(tr("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    // Asks before closing; done() itself never asks, so whoever calls it must have settled pending
    // modifications.
    connect(CloseButton, &QPushButton::clicked, this, [this] {
        if (CanClose())
            done(QDialog::Accepted);
    });
    bottom->addWidget(CloseButton);
    bottom->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    layout->addLayout(bottom);
}

void TConfigScansDLG::CreatePopup()
{
    // The popup shares its actions with the buttons, so enabling is decided in one place for both.
    RootsPopup = new QMenu(this);
    RootsPopup->setObjectName(QStringLiteral("RootsPopup"));
    RootsPopup->addActions({ScanNowAction, ScanLaterAction, AbortScanAction, CancelNextScanAction});
    RootsPopup->addSeparator();
    RootsPopup->addAction(AddScanAction);
    RootsPopup->addAction(VirtualRootContextMenuItem);
    RootsPopup->addAction(VirtualRootContextMenuItem2);
    RootsPopup->addSeparator();
    ExportMenu = RootsPopup->addMenu(tr("Export"));
    ExportMenu->addActions({CopyRootsToClipboardAction, ExportToSQLServerAction, ExportInsertRootsQueryAction});
    ExpertMenu = RootsPopup->addMenu(tr("Expert Settings"));
    ExpertMenu->addActions({UpdateServerNameAction, SetDatabaseAction, ChangeDirectoryAction});
    ExpertMenu->addSeparator();
    ExpertMenu->addAction(UpdateAfterScanValuesAction);
    RootsPopup->addAction(RemoveRootFromDBAction);
    RootsPopup->addSeparator();
    RootsPopup->addAction(PropertiesAction);
    // Not part of the popup yet: RootsPopupPopup fills it and hangs it below
    // VirtualRootContextMenuItem when the selection calls for it.
    ContainerSubmenu = new QMenu(this);
    ContainerSubmenu->setObjectName(QStringLiteral("ContainerSubmenu"));
    // Runs once more after RootsPopupPopup, as the menu is about to appear. For the actions it
    // handles, the enabled state set by UpdateActions is therefore the one the user sees;
    // captions, visibility and the container entries keep what RootsPopupPopup gave them.
    connect(RootsPopup, &QMenu::aboutToShow, this, &TConfigScansDLG::UpdateActions);
}

void TConfigScansDLG::showEvent(QShowEvent* pEvent)
{
    TKOVForm::showEvent(pEvent);
    // Spontaneous show events come from the window system, for example when a minimized window
    // returns. They must not load everything again.
    if (!pEvent->spontaneous())
        FormShow();
}

// Brings the dialog into its starting state each time it is shown: stored column layout, active
// page, root list and interval refresh. The same dialog object can be shown again, so counters and
// flags are reset here and not just in the constructor.
void TConfigScansDLG::FormShow()
{
    // A filter on the application sees the events of every object, which the status line needs to
    // catch status tips. FormClose takes it off again.
    qApp->installEventFilter(this);
    RootsList->setFocus();
    TBusyCursor busy;
    if (TGlobalOptionsHM* options = fHost->Options()) {
        // The header's state is binary and is stored as Base64 text. If nothing is stored, the
        // widths from CreateLayout stay.
        const QByteArray layout =
            QByteArray::fromBase64(options->ReadString(QStringLiteral("ConfigScans"), QString()).toLatin1());
        if (!layout.isEmpty())
            RootsList->header()->restoreState(layout);
    }
    // No list has -1 roots, so the first refresh differs from this count and builds the tree. With
    // 0 here, an empty list would be taken for an unchanged one.
    fLastRootsCount = -1;
    fUpdatingScanNow = false;
    Settings->SetUpdatingScanNow(false);
    Settings->ResetConfigChangedFlags();
    if (TGlobalOptionsHM* options = fHost->Options()) {
        Settings->SetPostScanPageVisible(options->fPostScanActions);
        if (Settings->PageControl)
            Settings->PageControl->SetActivePageIndex(options->fConfigScanTabIndex);
    }
    if (TRootList* roots = fHost->RootList()) {
        // The tree is filled at once and the interval starts afterwards, so the user does not wait
        // for the first tick.
        fForceReloadRootList = true;
        RootListRefreshed(true, roots->IsConnected());
        // The callback holds a pointer to this dialog, so the interval has to be stopped before
        // the dialog goes; both FormClose and the destructor do that.
        roots->ActivateIntervalRefresh(RefreshInterval,
                                       [this](bool pChanged, bool pConnected) { RootListRefreshed(pChanged, pConnected); });
        roots->StartLocalServiceIfNeeded();
    }
    UpdateActions();
}

// Asks about unsaved settings and tells whether the dialog may close. Cancel gives false, No gives
// true, and Yes gives true only if the cost text was valid.
bool TConfigScansDLG::CanClose()
{
    // An invalid cost cannot be applied: Yes keeps the dialog open.
    const bool costValid = Settings->CostTextValid();
    const TKovDialogResult answer = Settings->AskToApplyModifications(true);
    // Remembered so that reject() does not ask a second time for the same closing; done() clears
    // it.
    fCloseAsked = answer != drCancel && !(answer == drYes && !costValid);
    return fCloseAsked;
}

void TConfigScansDLG::reject()
{
    // Escape and the window's close button ask as "Close" does (a close
    // event has asked already).
    if (fCloseAsked || CanClose())
        done(QDialog::Rejected);
}

// Every way of closing ends here. FormClose must run before the base class hides the window, and
// the visible test keeps it from running for a dialog that was never shown or is already closed.
void TConfigScansDLG::done(int pResult)
{
    fCloseAsked = false;
    if (isVisible())
        FormClose();
    TKOVForm::done(pResult);
}

// Undoes FormShow and stores the page and the column layout. The order matters: the callbacks stop
// first, the layout is saved next, and only then is the tree emptied.
void TConfigScansDLG::FormClose()
{
    qApp->removeEventFilter(this);
    if (TRootList* roots = fHost->RootList())
        roots->DeActivateIntervalRefresh();
    if (TGlobalOptionsHM* options = fHost->Options()) {
        if (Settings->PageControl)
            options->fConfigScanTabIndex = Settings->PageControl->ActivePageIndex();
        options->WriteString(QStringLiteral("ConfigScans"),
                             QString::fromLatin1(RootsList->header()->saveState().toBase64()));
    }
    // Emptying the tree drops the selection. With tracking off, RootsListChange returns at once
    // and does not ask about modifications again.
    fRefreshLastSelectedRoots = false;
    SelectedRoots().Clear();
    RootsList->Model()->Clear();
    fLastRootsCount = -1;
    fRefreshLastSelectedRoots = true;
}

// Serves three installations: on the tree for keys, on its viewport for the mouse, and on the
// whole application for status tips. True swallows the event; anything not handled goes on to the
// base class.
bool TConfigScansDLG::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pObject == RootsList && pEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(pEvent);
        // Delete goes through the action and not directly to its method, so a disabled action also
        // blocks the key.
        if (key->key() == Qt::Key_Delete) {
            RemoveRootFromDBAction->trigger();
            return true;
        }
        // While a cell is being edited, Ctrl+C belongs to the editor and is let through.
        if (key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier && !RootsList->IsEditing()) {
            CopyRootsToClipboardAction->trigger();
            return true;
        }
    }
    // The node under the mouse when a drag may begin. CanDropOn refuses it as a target. The event
    // is not swallowed, since the view still needs it for selecting.
    if (pObject == RootsList->viewport() && pEvent->type() == QEvent::MouseButtonPress)
        fDragStartNode =
            RootsList->Model()->NodeOf(RootsList->indexAt(static_cast<QMouseEvent*>(pEvent)->position().toPoint()));
    if (pObject == RootsList->viewport() && pEvent->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(pEvent);
        const QModelIndex index = RootsList->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            // Opens the roots in the main window's tree; the expand that
            // the double click also causes is not the user's choice.
            fIgnoreCollapseExpand = RootsList->Model()->hasChildren(index);
            bool added = false;
            for (TCustomRootData* root : SelectedNodeRoots()) {
                fHost->AddRootToTree(root, false, false);
                added = true;
            }
            // The dialog closes only if at least one root was handed over. Roots already added to
            // the main window's tree stay there even if the user then cancels the closing.
            if (added && CanClose())
                done(QDialog::Accepted);
            return true;
        }
    }
    // The status line shows the application's hint while the dialog is up.
    if (pEvent->type() == QEvent::StatusTip && isVisible())
        ShowHint();
    return TKOVForm::eventFilter(pObject, pEvent);
}

void TConfigScansDLG::ShowHint()
{
    // The application's hint goes first. Without one, the path of the topmost selected root is
    // shown, and with no selection either, the empty hint clears the line.
    const QList<TCustomRootData*> roots = SelectedNodeRoots();
    if (!TKOVFormBehaviour::ApplicationHint.isEmpty() || roots.isEmpty())
        StatusBar->showMessage(TKOVFormBehaviour::ApplicationHint);
    else
        StatusBar->showMessage(roots.first()->GetPathWithoutURLPrefix());
}

// ---- the tree -----------------------------------------------------------------------------------

TCustomRootData* TConfigScansDLG::RootOf(const TVirtualNode* pNode) const
{
    // AddRootNode stores the root in the node's untyped Data, and this is the one place that casts
    // it back. A null node gives null, so the result of a failed lookup can be passed straight in.
    return pNode ? static_cast<TCustomRootData*>(pNode->Data) : nullptr;
}

// Walks the whole tree, members of containers included, and gives null for a root that is not
// shown. Only addresses are compared and pRoot is never read, so the pointer of a root that has
// left the list may be looked up too. RebuildRootsTree relies on that when it cleans the
// selection.
TVirtualNode* TConfigScansDLG::NodeOf(const TCustomRootData* pRoot) const
{
    for (TVirtualNode* node = RootsList->Model()->Root()->FirstChild(); node; node = node->NextInTree())
        if (node->Data == pRoot)
            return node;
    return nullptr;
}

QString TConfigScansDLG::Text(const TVirtualNode* pNode, int pColumn) const
{
    TCustomRootData* root = RootOf(pNode);
    if (!root || pColumn < 0 || pColumn >= ColumnCount)
        return QString();
    // The location is shown without its URL prefix; the other columns leave the formatting to the
    // root, by the column's type.
    if (pColumn == colLocation)
        return root->GetPathWithoutURLPrefix();
    return root->GetFormattedString(ConfigScansColumns[pColumn].Type, TSizeFormat::Default, false);
}

QString TConfigScansDLG::CellText(const TCustomRootData* pRoot, int pColumn) const
{
    return Text(NodeOf(pRoot), pColumn);
}

QVariant TConfigScansDLG::Data(const TVirtualNode* pNode, int pColumn, int pRole) const
{
    TCustomRootData* root = RootOf(pNode);
    if (!root)
        return QVariant();
    switch (pRole) {
    // The state and the root's icon go into the first column only. Windows and SSH roots use their
    // image index, all other kinds, containers among them, the custom one.
    case Qt::DecorationRole:
        if (pColumn != colLocation)
            return QVariant();
        return CellPixmap(root->GetStateImageIndex(), root->IsWindowsScan() || root->IsSSHScan()
                                                            ? root->GetImageIndex()
                                                            : root->GetCustomImageIndex());
    case TDetailsList::BarFractionRole: {
        // The scan's progress under its next-scan time.
        if (pColumn != colNextScan || !root->InScanProgress())
            return QVariant();
        // A fraction and not a number out of 100: 0.4 draws a bar over two fifths, while 0, 1 and
        // anything beyond draw none.
        const double percent = root->GetPercentOfScan();
        return percent > 0 && percent < 1 ? QVariant(percent) : QVariant();
    }
    case Qt::ToolTipRole: {
        const QString text = Text(pNode, pColumn);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    default:
        return QVariant();
    }
}

void TConfigScansDLG::SortByColumn(int pColumn)
{
    // A second click on the same column turns ascending into descending, and a third turns it
    // back. Another column always starts ascending.
    fSortOrder = pColumn == fSortColumn && fSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    fSortColumn = pColumn;
    RootsList->header()->setSortIndicator(pColumn, fSortOrder);
    RootsList->SortTree();
}

// Adds a root to the tree, below its container if it has one. Null means it is not to be added: an
// XML import, a root already on the top level, or one without database access while such roots are
// hidden. pExpandMode 1 opens the container, 2 opens it only if it is listed in ExpandedRoots, and
// other values leave it as it is.
TVirtualNode* TConfigScansDLG::AddRootNode(TCustomRootData* pRoot, int pExpandMode)
{
    if (!pRoot || pRoot->IsXMLImport())
        return nullptr;
    TVirtualTreeModel* model = RootsList->Model();
    // The top level is compared by ID. This is also what ends the second visit to a container that
    // was added early for the sake of a member.
    for (const auto& top : model->Root()->Children)
        if (RootOf(top.get())->RootID() == pRoot->RootID())
            return nullptr;
    // A member already shown below its container.
    if (TVirtualNode* shown = NodeOf(pRoot))
        return shown;
    TGlobalOptionsHM* options = fHost->Options();
    if (options && options->fHideRootsWithNoAccess && !pRoot->TestDatabaseAccess())
        return nullptr;
    TVirtualNode* parent = model->Root();
    // A member can come before its container in the list. The container is then added first by a
    // recursive call: with the order "member, container" the first step creates both nodes and the
    // second finds the container present and adds nothing. If the container cannot be shown, the
    // member lands on the top level.
    if (TVirtualRootData* container = ContainerOf(pRoot)) {
        TVirtualNode* containerNode = NodeOf(container);
        if (!containerNode)
            containerNode = AddRootNode(container, 1);
        if (containerNode)
            parent = containerNode;
    }
    TVirtualNode* node = model->AddChild(parent);
    node->Data = pRoot;
    // Opened only after the child is in place, because a node without children has nothing to
    // expand.
    if (parent != model->Root()) {
        TCustomRootData* container = RootOf(parent);
        if (pExpandMode == 1 || (pExpandMode == 2 && ExpandedRoots().IndexOf(container) >= 0))
            RootsList->setExpanded(model->IndexOf(parent), true);
    }
    // A running scan gets its original sizes queried, as RootListRefreshed does for a tree that
    // stays.
    if (options && options->fShowDrivesPanel && pRoot->InScanProgress())
        pRoot->QueryOriginalSizes(fHost->RootList()->DBRootGateway(), true);
    return node;
}

// Builds the tree anew from the root list while keeping the sorting, the open containers and the
// selection. Roots that no longer have a node are dropped from SelectedRoots, looping over a copy
// because the list shrinks meanwhile. pSelectFirst applies only if nothing remains selected after
// that.
void TConfigScansDLG::RebuildRootsTree(bool pSelectFirst, int pExpandMode)
{
    TRootList* roots = fHost->RootList();
    // The former value is put back at the end instead of plain true, so a caller that had tracking
    // off keeps it off.
    const bool tracking = fRefreshLastSelectedRoots;
    fRefreshLastSelectedRoots = false;
    RootsList->BeginUpdate();
    RootsList->Model()->Clear();
    // RootListRefreshed compares against this count to tell whether a repaint is enough.
    fLastRootsCount = roots ? roots->Count() : 0;
    if (roots) {
        for (TCustomRootData* root : *roots)
            AddRootNode(root, pExpandMode);
        // Containers the user opened stay open.
        for (TCustomRootData* container : ExpandedRoots())
            if (TVirtualNode* node = NodeOf(container))
                RootsList->setExpanded(RootsList->Model()->IndexOf(node), true);
    }
    RootsList->EndUpdate();
    // Nodes were added in list order, so a chosen sorting has to be applied again. A negative
    // column means the user has not sorted yet.
    if (fSortColumn >= 0) {
        RootsList->header()->setSortIndicator(fSortColumn, fSortOrder);
        RootsList->SortTree();
    }
    // Roots gone from the list leave the selection.
    if (roots)
        for (TCustomRootData* root : QList<TCustomRootData*>(SelectedRoots().begin(), SelectedRoots().end()))
            if (!NodeOf(root))
                SelectedRoots().Remove(root);
    if (!SelectedRoots().IsEmpty())
        SelectRoots(QList<TCustomRootData*>(SelectedRoots().begin(), SelectedRoots().end()));
    else if (pSelectFirst && RootsList->Model()->Root()->FirstChild()) {
        // Tracking is still off, so RootsListChange will not pick up the new selection; the root
        // has to be entered into SelectedRoots by hand.
        TVirtualNode* first = RootsList->Model()->Root()->FirstChild();
        SelectRoots({RootOf(first)});
        SelectedRoots().Add(RootOf(first));
    }
    fRefreshLastSelectedRoots = tracking;
    // Loaded once here, in place of the loading that the suppressed selection changes would have
    // caused.
    LoadSettingsOfSelectedRoots();
    emit RootsTreeRebuilt();
}

// Selects the rows of the given roots and drops any other selection. SelectedRoots is not touched:
// with tracking on, RootsListChange fills it, otherwise that is up to the caller. Roots without a
// node are passed over, and an empty list just clears the selection.
void TConfigScansDLG::SelectRoots(const QList<TCustomRootData*>& pRoots)
{
    QItemSelection selection;
    for (TCustomRootData* root : pRoots)
        if (TVirtualNode* node = NodeOf(root)) {
            // A member of a closed container would be selected out of sight, so the way to it is
            // opened.
            RootsList->ExpandTo(node);
            const QModelIndex index = RootsList->Model()->IndexOf(node);
            selection.select(index, index.siblingAtColumn(ColumnCount - 1));
        }
    // One call for all rows, so that the selection changes once and not once per root, which would
    // ask about modifications and load the settings each time.
    RootsList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The current row follows the selection, since keyboard moves start from it. NoUpdate keeps
    // this from reducing the selection to that one row.
    if (!selection.isEmpty())
        RootsList->selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}

// The selected roots and containers in tree order, a container ahead of its members. The actions
// work on this fresh list, which stays valid as a list while they change the tree.
QList<TCustomRootData*> TConfigScansDLG::SelectedNodeRoots() const
{
    QList<TCustomRootData*> roots;
    for (TVirtualNode* node = RootsList->Model()->Root()->FirstChild(); node; node = node->NextInTree())
        if (node->Selected)
            if (TCustomRootData* root = RootOf(node))
                roots << root;
    return roots;
}

void TConfigScansDLG::RootsListChange()
{
    // The tree is being changed by code, which takes care of SelectedRoots and the settings
    // itself.
    if (!fRefreshLastSelectedRoots)
        return;
    // Must come before the list is replaced, because pending changes belong to the roots that were
    // selected until now. The tree has already moved on, so Cancel is not offered.
    AskToApplyModifications(false);
    SelectedRoots().Clear();
    for (TCustomRootData* root : SelectedNodeRoots())
        SelectedRoots().Add(root);
    LoadSettingsOfSelectedRoots();
    UpdateActions();
    ShowHint();
}

void TConfigScansDLG::LoadSettingsOfSelectedRoots()
{
    // The root list, database and restricted state go in first, as loading the settings may depend
    // on them.
    Settings->SetRootList(fHost->RootList());
    Settings->SetDataBase(DBAccess());
    Settings->SetRestricted(Restricted());
    Settings->LoadSettingsOfSelectedRoots();
}

bool TConfigScansDLG::AskToApplyModifications(bool pWithCancel)
{
    // True means "go on", with the changes applied or dropped; only Cancel gives false.
    return Settings->AskToApplyModifications(pWithCancel) != drCancel;
}

// Called by the interval refresh and by the actions after changes. It does one of three things:
// close the dialog when the connection is lost, repaint the rows, or rebuild the tree when the
// number of roots differs.
void TConfigScansDLG::RootListRefreshed(bool pChanged, bool pConnected)
{
    if (!pConnected) {
        // Goes through the Close button, so pending modifications are asked about as in a normal
        // closing.
        if (isVisible())
            CloseButton->click();
        return;
    }
    TRootList* roots = fHost->RootList();
    const bool treeEmpty = RootsList->Model()->Root()->Children.empty();
    // An empty tree is always given another try, even without a reported change, since roots may
    // have become available.
    if (pChanged || fForceReloadRootList || treeEmpty) {
        fForceReloadRootList = false;
        if (!roots) {
            RootsList->Model()->Clear();
            return;
        }
        // A caller that needs a rebuild whatever the count sets fLastRootsCount to -1 first, as
        // FormShow and RemoveRootFromDBActionExecute do.
        if (roots->Count() == fLastRootsCount) {
            TGlobalOptionsHM* options = fHost->Options();
            if (options && options->fShowDrivesPanel)
                for (TCustomRootData* root : *roots)
                    if (root->InScanProgress())
                        root->QueryOriginalSizes(roots->DBRootGateway(), true);
            // Same roots: their rows changed in place.
            RootsList->viewport()->update();
            UpdateActions();
            return;
        }
        RebuildRootsTree(true, 2);
    }
    // Reached on a tick without changes as well as after a rebuild; progress and state of the rows
    // may have moved on in either case.
    RootsList->viewport()->update();
    if (TGlobalOptionsHM* options = fHost->Options(); options && options->fShowDrivesPanel)
        fHost->RepaintScansList();
    UpdateActions();
}

// ---- enabling -----------------------------------------------------------------------------------

bool TConfigScansDLG::Restricted() const
{
    return fHost->RestrictedMode();
}

bool TConfigScansDLG::SelectionHasContainer() const
{
    // Not the opposite of SelectionHasRoot: a mixed selection makes both true and an empty one
    // makes both false.
    const QList<TCustomRootData*> roots = SelectedNodeRoots();
    return std::any_of(roots.begin(), roots.end(), [](auto* r) { return r->IsVirtualRoot(); });
}

bool TConfigScansDLG::SelectionHasRoot() const
{
    const QList<TCustomRootData*> roots = SelectedNodeRoots();
    return std::any_of(roots.begin(), roots.end(), [](auto* r) { return !r->IsVirtualRoot(); });
}

// Derives every enabled state from the selection, the restricted mode, the connection and the
// pending changes. It changes no data, so it can be called after anything that might matter, and
// it has to be, as nothing else keeps these states current.
void TConfigScansDLG::UpdateActions()
{
    const QList<TCustomRootData*> roots = SelectedNodeRoots();
    const bool writable = !Restricted();
    const bool any = !roots.isEmpty();
    const bool hasRoot = SelectionHasRoot();
    // On an empty selection anyOf gives false but allOf gives true, which is why conditions built
    // on allOf also ask for "any".
    const auto anyOf = [&](auto pTest) { return std::any_of(roots.begin(), roots.end(), pTest); };
    const auto allOf = [&](auto pTest) { return std::all_of(roots.begin(), roots.end(), pTest); };
    const bool anyScanning = anyOf([](TCustomRootData* r) { return r->InScanProgress(); });
    AddScanAction->setEnabled(writable && fHost->Connected());
    // Stays enabled as long as one selected entry is neither being scanned nor already marked for
    // scanning: with two roots, one of them running, the other can still be started.
    ScanNowAction->setEnabled(writable && any && hasRoot &&
                              !allOf([](TCustomRootData* r) { return r->InScanProgress() || r->ScanNow(); }));
    ScanLaterAction->setEnabled(writable && any);
    AbortScanAction->setEnabled(writable && hasRoot && anyScanning);
    // A next scan time of 0 means none is planned. CancelNextScanActionExecute applies the same
    // test to each root.
    CancelNextScanAction->setEnabled(
        writable && anyOf([](TCustomRootData* r) { return r->NextScanTime() != 0 || r->ScanNow(); }));
    RemoveRootFromDBAction->setEnabled(writable && any);
    UpdateServerNameAction->setEnabled(writable && any);
    // Without a root list the database type counts as UNDEF, which leaves Set Database disabled.
    const TRootList* list = fHost->RootList();
    const TDBType db = list ? list->CurrentDB() : UNDEF;
    SetDatabaseAction->setEnabled(writable && any && (db == MS_SQL_SERVER || db == MY_SQL));
    ChangeDirectoryAction->setEnabled(writable && roots.size() == 1);
    PropertiesAction->setEnabled(writable && hasRoot);
    // The check must not run beside a scan of the same roots or beside another check.
    UpdateAfterScanValuesAction->setEnabled(
        writable && any && !anyScanning &&
        !anyOf([](TCustomRootData* r) { return r->CheckDataConsistencyExecuting(); }));
    // The exports do not ask for "writable", so they remain available in restricted mode.
    // Containers and roots that have a remote database of their own rule the SQL Server export
    // out.
    ExportToSQLServerAction->setEnabled(
        any && !anyScanning && !SelectionHasContainer() &&
        !anyOf([](TCustomRootData* r) { return !r->GetRemoteDatabase().isEmpty(); }));
    // Needs no selection, because the script then covers the whole list.
    ExportInsertRootsQueryAction->setEnabled(list && !list->IsEmpty());
    ApplySettingsAction->setEnabled(fConfigChangedFlags != 0);
    AddContainerAction->setEnabled(writable);
    PostScanConditionalsAction->setEnabled(Settings->MoveFilesCheckBox && Settings->MoveFilesCheckBox->isChecked());
    // The pages follow Scan Now's enabling: writable with a node selected.
    Settings->UpdateControlsEnabled(writable && any);
}

// ---- scanning -----------------------------------------------------------------------------------

void TConfigScansDLG::ScanNowActionExecute()
{
    // Asks for each selected root, if the option wants it, and has the host scan the confirmed
    // ones. Containers are skipped; only roots selected themselves are scanned. The updating flags
    // are set for the whole run and must be cleared on the way out, which is why the loop is left
    // with break and not return.
    fUpdatingScanNow = true;
    Settings->SetUpdatingScanNow(true);
    TGlobalOptionsHM* options = fHost->Options();
    const QList<TCustomRootData*> roots = SelectedNodeRoots();
    QStringList buttons{tr("Yes"), tr("No")};
    // With a single root the "to All" answers would mean the same as the plain ones and are left
    // out.
    if (roots.size() > 1)
        buttons << tr("Yes to All") << tr("No to All");
    bool yesToAll = false;
    bool first = true;
    for (TCustomRootData* root : roots) {
        if (root->IsVirtualRoot())
            continue;
        // The answer that holds when no question is put, either because the option is off or
        // because Yes to All was given before.
        TModalResult answer = AnswerYesToAll;
        if (options && options->fShowScanNowConfirmationDialog && !yesToAll) {
            bool doNotShow = false;
            answer = TDialog::ShowTaskDialog(Format(tr("Do you want to scan \"%s\" now?"),
                                                    {root->GetPathWithoutURLPrefix()}),
                                             QString(), Title(), diQuestion, {}, buttons, {}, AnswerYes,
                                             tr("&Do not show again"), doNotShow);
            // A tick next to Cancel is not stored. Otherwise it counts at once: ticked together
            // with Yes on the first of three roots, the other two are scanned without a question.
            if (answer != mrCancel)
                options->fShowScanNowConfirmationDialog = !doNotShow;
        }
        if (answer == mrCancel || answer == AnswerNoToAll)
            break;
        if (answer == AnswerNo)
            continue;
        yesToAll = yesToAll || answer == AnswerYesToAll;
        // Done only once a root is really to be scanned: the service gets started and pending
        // settings are settled before the first scan begins. If every question is declined,
        // neither happens.
        if (first) {
            root->StartObservingServiceIfNotRunning();
            AskToApplyModifications(false);
            first = false;
        }
        fHost->ScanRootNow(root);
    }
    fUpdatingScanNow = false;
    Settings->SetUpdatingScanNow(false);
    UpdateActions();
    activateWindow();
}

void TConfigScansDLG::ScanLaterActionExecute()
{
    const QList<TCustomRootData*> roots = SelectedNodeRoots();
    if (roots.isEmpty())
        return;
    // The first selected root supplies the suggested time. 0 and 1 are not real times and are
    // replaced by one hour from now: TDateTime counts in days, so an hour is 1/24.
    TDateTime when = roots.first()->NextScanTime();
    if (when == 0 || when == 1)
        when = Now() + 1.0 / 24;
    if (!AskDateTime(Title(), tr("When do you want the directory to be scanned?"), when))
        return;
    // Checked before any root is touched, so a refused time leaves all of them as they were.
    if (when < Now()) {
        TDialog::ShowError(tr("The chosen scan time is in the past."));
        return;
    }
    for (TCustomRootData* root : roots) {
        // A root still marked for scanning now would not wait for the new time, so that mark is
        // cancelled first.
        if (root->ScanNow())
            root->CancleNextScan();
        root->UpdateNextScanTime(when);
    }
    if (TRootList* list = fHost->RootList())
        list->Refresh(false);
    RootsList->viewport()->update();
    UpdateActions();
}

void TConfigScansDLG::AbortScanActionExecute()
{
    for (TCustomRootData* root : SelectedNodeRoots())
        root->AbortScan();
    UpdateActions();
}

void TConfigScansDLG::CancelNextScanActionExecute()
{
    bool any = false;
    for (TCustomRootData* root : SelectedNodeRoots())
        if (root->NextScanTime() != 0 || root->ScanNow()) {
            root->CancleNextScan();
            any = true;
        }
    // The list is read again only if something was cancelled; a selection without planned scans
    // costs nothing.
    if (any) {
        if (TRootList* list = fHost->RootList())
            list->Refresh(false);
        fForceReloadRootList = true;
        RootListRefreshed(true, fHost->Connected());
    }
}

// Asks for a path, has the host create the scan, then reloads the list and selects the new root.
// Each early return leaves the tree and its selection alone.
void TConfigScansDLG::AddScanActionExecute()
{
    QString path;
    TGlobalOptionsHM* options = fHost->Options();
    TScanType scanType = options ? options->fLastSelectedScanType : TScanType::st_Windows;
    if (!fHost->ShowAddScanDialog(path, scanType))
        return;
    TBusyCursor busy;
    TCustomRootData* root = fHost->ScanDirectory(path, scanType);
    if (!root)
        return;
    // Only the path is carried over the refresh. The root is then looked up again by it, so the
    // pointer from before the refresh is not used any more.
    path = root->FullPath();
    TRootList* list = fHost->RootList();
    if (!list)
        return;
    list->Refresh(true);
    fForceReloadRootList = true;
    RootListRefreshed(true, fHost->Connected());
    TCustomRootData* added = nullptr;
    if (list->PathIsScanned(path, added, false, false, nullptr) == ps_IsRoot && added) {
        SelectedRoots().Clear();
        SelectedRoots().Add(added);
        SelectRoots({added});
    }
}

void TConfigScansDLG::ChangeDirectoryActionExecute()
{
    // The settings pane does the change and gets the new location through the chooser set in
    // CreateLayout. False means nothing changed, so nothing needs repainting.
    if (Settings->ChangeScanLocation()) {
        RootsList->viewport()->update();
        UpdateActions();
    }
}

// ---- deleting -----------------------------------------------------------------------------------

void TConfigScansDLG::RemoveRootFromDBActionExecute()
{
    TRootList* list = fHost->RootList();
    const QList<TCustomRootData*> selected = SelectedNodeRoots();
    if (!DBAccess() || !list || selected.isEmpty() || Restricted())
        return;
    const bool several = selected.size() > 1;
    const TKovDialogButtons buttons =
        several ? TKovDialogButtons{dbYes, dbNo, dbYesToAll, dbNoToAll} : TKovDialogButtons{dbYes, dbNo};
    TBusyCursor busy;
    // A tick in the middle could rebuild the tree while nodes and roots are being worked on, above
    // all while a question is open. ContinueIntervalRefresh at the end is its counterpart, so no
    // return may come between the two.
    list->PauseIntervalRefresh();
    fRefreshLastSelectedRoots = false;
    bool removed = false;
    bool yesToAll = false;
    // Set by No to All or Cancel. It ends the recursion and the outer loop, but roots deleted up
    // to then stay deleted.
    bool stop = false;
    // A container's selected members go first, then the container itself.
    std::function<void(TCustomRootData*)> handle = [&](TCustomRootData* pRoot) {
        if (stop)
            return;
        if (TVirtualNode* node = NodeOf(pRoot)) {
            // Members are collected before any is handled, because handling one removes its node
            // from node->Children.
            QList<TCustomRootData*> members;
            for (const auto& child : node->Children)
                if (child->Selected)
                    members << RootOf(child.get());
            for (TCustomRootData* member : members)
                handle(member);
        }
        TKovDialogResult answer = drYes;
        if (!yesToAll) {
            // The message's first line becomes the heading and the rest the body: "A\nB\nC" is
            // shown as "A" above "B" and "C". The declining button is the default, so Enter alone
            // deletes nothing.
            const QStringList message = pRoot->GetRemoveMessage().split(u'\n');
            answer = TDialog::Show(message.value(0), message.mid(1).join(u'\n'), TKovDialogType::dtWarning, buttons,
                                   several ? drNoToAll : drNo);
        }
        if (answer == drNoToAll || answer == drCancel) {
            stop = true;
            return;
        }
        if (answer != drYes && answer != drYesToAll)
            return;
        yesToAll = yesToAll || answer == drYesToAll;
        // Both lists hold plain pointers, so the root leaves them before it is removed.
        SelectedRoots().Remove(pRoot);
        ExpandedRoots().Remove(pRoot);
        if (TVirtualNode* node = NodeOf(pRoot)) {
            // The node goes before its root: the tree never shows a freed root.
            QList<TVirtualNode*> children;
            for (const auto& child : node->Children)
                children << child.get();
            // Members that are still there, because they were not selected or were declined, move
            // to the top level first. Deleting the container's node would otherwise take their
            // nodes along.
            for (TVirtualNode* child : children)
                RootsList->Model()->MoveNode(child, nullptr);
            RootsList->Model()->DeleteNode(node);
        }
        if (fHost->RemoveRootFromDatabase(pRoot))
            removed = true;
    };
    for (TCustomRootData* root : selected) {
        if (stop)
            break;
        // Members of a selected container were handled with it.
        if (TVirtualRootData* container = ContainerOf(root); container && selected.contains(container))
            continue;
        // An earlier step may already have taken this root away, so it must still be in the list
        // and in the tree.
        if (list->IndexOf(root) >= 0 && NodeOf(root))
            handle(root);
    }
    fRefreshLastSelectedRoots = true;
    if (removed) {
        fForceReloadRootList = true;
        // Forces a full rebuild, since the nodes were moved and deleted by hand.
        fLastRootsCount = -1;
        RootListRefreshed(true, fHost->Connected());
    }
    list->ContinueIntervalRefresh();
    UpdateActions();
}

// ---- containers ---------------------------------------------------------------------------------

TVirtualRootData* TConfigScansDLG::ContainerOf(const TCustomRootData* pRoot) const
{
    // A negative parent ID marks a root outside any container. The dynamic cast also gives null if
    // the parent is not found or is no container, so callers need just one test.
    TRootList* list = fHost->RootList();
    if (!pRoot || !list || pRoot->ParentID() < 0)
        return nullptr;
    return dynamic_cast<TVirtualRootData*>(list->GetRootByID(pRoot->ParentID()));
}

// Asks until the name is free and returns false if the user cancels or leaves it empty. pName goes
// both ways: it brings the suggestion, and after a clash the refused name is offered again for
// editing.
bool TConfigScansDLG::AskContainerName(const QString& pCaption, const QString& pPrompt, QString& pName)
{
    TRootList* list = fHost->RootList();
    for (;;) {
        if (!fHost->AskText(pCaption, pPrompt, pName))
            return false;
        pName = pName.trimmed();
        if (pName.isEmpty())
            return false;
        if (!list || !list->GetRootByDisplayName(pName))
            return true;
        TDialog::Show(Format(ContainerExists, {pName}), TKovDialogType::dtInformation, {dbOk}, drOk);
    }
}

void TConfigScansDLG::AddContainerActionExecute()
{
    TRootList* list = fHost->RootList();
    if (!list || Restricted())
        return;
    QString name = fHost->GetUniqueContainerName();
    if (!AskContainerName(tr("Container Name"), tr("Please enter a name of the new container:"), name))
        return;
    if (TVirtualRootData* container = list->GetVirtualRoot(name, false)) {
        // This empties SelectedRoots, so the container can be entered and selected only
        // afterwards.
        RefreshAfterContainerChange();
        SelectedRoots().Add(container);
        SelectRoots({container});
    }
}

void TConfigScansDLG::RefreshAfterContainerChange()
{
    // Emptied before the rebuild, which would otherwise select the moved roots again. With false
    // for the first parameter no other root takes their place, so the tree is left without a
    // selection.
    SelectedRoots().Clear();
    if (TRootList* list = fHost->RootList())
        list->Refresh(true);
    RebuildRootsTree(false, 2);
}

// Moves the selected roots into pTarget, or out of their containers if it is null. The host's tree
// view is brought into line on the way; the tree of this dialog is not, so callers run
// RefreshAfterContainerChange afterwards.
void TConfigScansDLG::MoveSelectedRootsToContainer(TVirtualRootData* pTarget)
{
    // Pending settings are settled while their roots are still selected, because the refresh that
    // follows clears the selection.
    AskToApplyModifications(false);
    Settings->ResetConfigChangedFlags();
    QList<TVirtualRootData*> formers;
    const bool targetShown = pTarget && ShownRoots().IndexOf(pTarget) >= 0;
    for (TCustomRootData* root : SelectedNodeRoots()) {
        if (root->IsVirtualRoot())
            continue;
        // Has to be read before the move, which changes the root's parent.
        TVirtualRootData* former = ContainerOf(root);
        // Already where it should be. This also covers null against null: a root without a
        // container that is to be taken out of one.
        if (former == pTarget)
            continue;
        if (former)
            formers << former;
        if (pTarget) {
            pTarget->AddRoot(root, true, false);
            if (!targetShown)
                fHost->RemoveRootFromTreeView(root);
        } else if (former) {
            former->RemoveRoot(root, true, true);
            fHost->RemoveRootFromTreeView(root);
        }
    }
    // Tested after all moves, since a container is known to be empty only when its last member has
    // left. Containers that still have members stay in the view.
    for (TVirtualRootData* former : formers)
        if (former->IsEmpty())
            fHost->RemoveRootFromTreeView(former);
    // Added again so that the view also shows the new members.
    if (targetShown)
        fHost->AddRootToTree(pTarget, true, true);
}

// Acts for the first container entry of the menu and for the entries of its submenu. pName is a
// container's name, or empty or the "Add Container" caption when a name has to be asked for.
void TConfigScansDLG::VirtualRootModifyActionExecute(const QString& pName)
{
    TRootList* list = fHost->RootList();
    if (!list || Restricted())
        return;
    const QList<TCustomRootData*> roots = SelectedNodeRoots();
    // With nothing but containers selected the entry reads "Delete Container", so the call is
    // passed on to the deletion.
    if (!roots.isEmpty() && std::all_of(roots.begin(), roots.end(), [](auto* r) { return r->IsVirtualRoot(); })) {
        RemoveRootFromDBActionExecute();
        return;
    }
    // The ampersand only marks the shortcut key and is taken out on both sides before comparing,
    // so "Add C&ontainer..." and "Add Container..." are the same request.
    QString name = QString(pName).remove(u'&') == QString(AddContainerCaption).remove(u'&') ? QString() : pName;
    if (name.isEmpty()) {
        name = fHost->GetUniqueContainerName();
        // AskContainerName is not used here because it refuses names that exist, whereas this
        // question allows an existing container as the target.
        if (!fHost->AskText(tr("Container Name"), tr("Please enter a name of a new or existing container:"), name))
            return;
        name = name.trimmed();
        if (name.isEmpty())
            return;
    }
    if (TVirtualRootData* target = list->GetVirtualRoot(name, false))
        MoveSelectedRootsToContainer(target);
    RefreshAfterContainerChange();
    fDropTargetVirtualRoot = nullptr;
}

void TConfigScansDLG::VirtualRootContextMenuItem2Click()
{
    // Has two meanings, matching the captions set in RootsPopupPopup: a single selected container
    // is renamed, any other selection is taken out of its containers.
    TRootList* list = fHost->RootList();
    if (!list || Restricted())
        return;
    const QList<TCustomRootData*> roots = SelectedNodeRoots();
    if (roots.size() == 1 && roots.first()->IsVirtualRoot()) {
        auto* container = static_cast<TVirtualRootData*>(roots.first());
        const QString current = container->GetPlainPath();
        QString name = current;
        for (;;) {
            if (!fHost->AskText(QString(tr("Rename C&ontainer...")).remove(u'&'),
                                tr("Please enter a new name for the container:"), name))
                return;
            name = name.trimmed();
            // Tested before the search for a clash, which would find the container itself under
            // its present name. Names that differ only in upper and lower case count as unchanged.
            if (name.isEmpty() || name.compare(current, Qt::CaseInsensitive) == 0)
                return;
            if (!list->GetRootByDisplayName(name))
                break;
            TDialog::Show(Format(ContainerExists, {name}), TKovDialogType::dtInformation, {dbOk}, drOk);
        }
        container->Rename(name);
    } else {
        // A null target takes each selected root out of the container it is in.
        MoveSelectedRootsToContainer(nullptr);
    }
    RefreshAfterContainerChange();
    if (!ShownRoots().IsEmpty())
        fHost->FillSelectedSheet();
}

// Decides whether the selection may be dropped here. Containers cannot be moved, so one in the
// selection rules out any target. Over the empty area, where pTarget is null, a drop means "take
// out" and needs every selected root to be in a container. Over a node, that node must be a
// container that is neither part of the selection nor the place where the drag began.
bool TConfigScansDLG::CanDropOn(const TVirtualNode* pTarget) const
{
    const QList<TCustomRootData*> roots = SelectedNodeRoots();
    if (roots.isEmpty() || SelectionHasContainer())
        return false;
    if (!pTarget)
        return std::all_of(roots.begin(), roots.end(), [this](auto* r) { return ContainerOf(r) != nullptr; });
    TCustomRootData* target = RootOf(pTarget);
    return target && target->IsVirtualRoot() && pTarget != fDragStartNode && !roots.contains(target);
}

void TConfigScansDLG::DropOn(TVirtualNode* pTarget)
{
    // Tested again, as the restricted mode is not part of the test made while dragging. Passing it
    // also means that a node given here holds a container, which the static_cast below depends on.
    if (!CanDropOn(pTarget) || Restricted())
        return;
    fDropTargetVirtualRoot = pTarget ? static_cast<TVirtualRootData*>(RootOf(pTarget)) : nullptr;
    MoveSelectedRootsToContainer(fDropTargetVirtualRoot);
    RefreshAfterContainerChange();
    fDropTargetVirtualRoot = nullptr;
    // The rebuild has deleted all former nodes, so the pointers kept from the drag must not be
    // compared with new ones.
    fDragStartNode = nullptr;
    fDropNode = nullptr;
}

void TConfigScansDLG::RootsPopupPopup()
{
    // Prepares the menu for the present selection. The entries are first put back to a plain
    // state, since they keep the captions, visibility and submenu of the last opening, and then
    // adapted to the kind of selection.
    UpdateActions();
    TRootList* list = fHost->RootList();
    SetDatabaseAction->setEnabled(SetDatabaseAction->isEnabled() && list && list->CurrentDB() != MS_ACCESS);
    RemoveRootFromDBAction->setVisible(true);
    VirtualRootContextMenuItem2->setVisible(false);
    // Without a submenu a click on the entry acts by itself; with one, its handler ignores the
    // click and leaves the work to the submenu's entries.
    VirtualRootContextMenuItem->setMenu(nullptr);
    const bool writable = !Restricted();
    VirtualRootContextMenuItem->setEnabled(writable);
    VirtualRootContextMenuItem2->setEnabled(writable);
    TCustomRootDataList selection(false);
    for (TCustomRootData* root : SelectedNodeRoots())
        selection.Add(root);
    // An empty selection is sorted out here and goes to the default branch, which offers a new
    // container.
    const TSelectionState state = selection.IsEmpty() ? TSelectionState::ssNone : selection.GetSelection();
    const auto set = [](QAction* pItem, const QString& pCaption, const QString& pHint) {
        pItem->setText(pCaption);
        pItem->setToolTip(pHint);
        pItem->setStatusTip(pHint);
    };
    switch (state) {
    case TSelectionState::ssOnlyRoots:
        set(VirtualRootContextMenuItem, tr("Add to C&ontainer"), tr("Add this scan to an existing or a new container."));
        break;
    case TSelectionState::ssOnlyRootsInContainers:
        set(VirtualRootContextMenuItem, tr("Move to C&ontainer"), tr("Move this scan to an existing or a new container."));
        set(VirtualRootContextMenuItem2, tr("Remove from C&ontainer"), tr("Remove this scan from the container."));
        VirtualRootContextMenuItem2->setVisible(true);
        break;
    case TSelectionState::ssOnlyRootsMixed:
        set(VirtualRootContextMenuItem, tr("Move to C&ontainer"), tr("Move this scan to an existing or a new container."));
        break;
    case TSelectionState::ssOnlyContainers:
        set(VirtualRootContextMenuItem, tr("Delete C&ontainer"),
            tr("Remove this container from the database. All included scans will persist."));
        // Renaming makes sense for one container only. The general delete entry is then hidden, as
        // "Delete Container" leads to the same deletion; with several containers both are shown.
        if (selection.Count() == 1) {
            set(VirtualRootContextMenuItem2, tr("Rename C&ontainer..."),
                tr("Rename this container. All included scans will persist."));
            VirtualRootContextMenuItem2->setVisible(true);
            RemoveRootFromDBAction->setVisible(false);
        }
        break;
    default:
        set(VirtualRootContextMenuItem, AddContainerCaption, tr("Add a new container to group existing scans."));
        break;
    }
    if (state == TSelectionState::ssOnlyRoots || state == TSelectionState::ssOnlyRootsInContainers ||
        state == TSelectionState::ssOnlyRootsMixed) {
        // Built anew at each opening, because containers may have come or gone. Clearing deletes
        // the former entries along with their connections.
        ContainerSubmenu->clear();
        QStringList names;
        if (list)
            list->GetAllVitrualRootNames(names);
        int index = 0;
        for (const QString& name : names) {
            QAction* item = ContainerSubmenu->addAction(VirtualRootContextMenuItem->icon(), name);
            item->setObjectName(QStringLiteral("SubMenuItem_") + QString::number(index++));
            item->setToolTip(name);
            item->setStatusTip(name);
            // The name is captured by value, since the list of names is gone when the entry is
            // clicked.
            connect(item, &QAction::triggered, this, [this, name] { VirtualRootModifyActionExecute(name); });
        }
        if (!names.isEmpty())
            ContainerSubmenu->addSeparator();
        QAction* add = ContainerSubmenu->addAction(AddContainerCaption);
        // Hands over the caption itself, which VirtualRootModifyActionExecute recognizes as the
        // wish for a new name.
        connect(add, &QAction::triggered, this, [this] { VirtualRootModifyActionExecute(AddContainerCaption); });
        ContainerSubmenu->setEnabled(writable);
        VirtualRootContextMenuItem->setMenu(ContainerSubmenu);
    }
}

// ---- exports ------------------------------------------------------------------------------------

void TConfigScansDLG::ExportToSQLServerActionExecute()
{
    // The export works on root IDs and a database. DBAccess gives null without a root list, and
    // then nothing happens.
    TGUIDataBase* db = DBAccess();
    if (!db)
        return;
    QList<int> ids;
    for (TCustomRootData* root : SelectedNodeRoots())
        ids << root->RootID();
    TRootsExport::ExportToSQLServer(ids, *db);
}

void TConfigScansDLG::ExportInsertRootsQueryActionExecute()
{
    TRootList* list = fHost->RootList();
    if (!list)
        return;
    QList<int> ids;
    for (TCustomRootData* root : SelectedNodeRoots())
        ids << root->RootID();
    // No selection means all roots of the list, also those that the tree leaves out, such as XML
    // imports.
    if (ids.isEmpty())
        for (TCustomRootData* root : *list)
            ids << root->RootID();
    TRootsExport::ExportInsertRootsQuery(ids, list->ConnectionString());
}
