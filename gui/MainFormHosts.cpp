// The main window as the host of the units it is made of: the database
// connection, the root selection, the agent control, the directory tree and
// the container commands.
#include "MainForm.h"

#include "BaseDataHM.h"
#include "ConnectionString.h"
#include "CustomRootData.h"
#include "DirTreeModel.h"
#include "DuplicatesTab.h"
#include "FolderDataHM.h"
#include "HarrowmereController.h"
#include "ItemIdList.h"
#include "KovBrowseForFolder.h"
#include "MainStatusBar.h"
#include "RootList.h"
#include "ScansList.h"
#include "ServiceControlChannel.h"
#include "ShellNamespace.h"
#include "WinProgressDialog.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// ---- database and roots ----------------------------------------------------------------------

QString TMainForm::ConnectionString() const
{
    return fDatabase->ConnectionString();
}

bool TMainForm::Connected() const
{
    return fDatabase->Connected();
}

bool TMainForm::UpdateDatabaseStructure()
{
    return fRoots->UpdateAllRootsDatabaseStructure();
}

IScanRoots* TMainForm::ScanRoots() const
{
    return fRoots->RootList();
}

INodeTree* TMainForm::NodeTree() const
{
    return fDirTree ? &fDirTree->NodeTree() : nullptr;
}

bool TMainForm::TryReConnect()
{
    return fDatabase->TryReConnect();
}

bool TMainForm::ConnectionInterrupted() const
{
    return fDatabase && fDatabase->ConnectionInterrupted();
}

void TMainForm::PathEntered(const QString& pPath)
{
    if (!fDatabase->Connected()) {
        fPendingPaths << pPath;
        return;
    }
    fRoots->PathEntered(pPath, true, TScanType::st_Windows);
}

void TMainForm::ApplicationIdle()
{
    fDatabase->ApplicationIdle();
    if (fDatabase->Connected()) {
        const QStringList paths = std::exchange(fPendingPaths, {});
        for (const QString& path : paths)
            fRoots->PathEntered(path, true, TScanType::st_Windows);
    }
}

// ---- IDatabaseConnectionHost, IAgentControlHost ----------------------------------------------

bool TMainForm::ShowOptionsPage(int pPage)
{
    const IOptionsUIPtr options = fController->GetOptionsUI();
    return options && options->ShowModal(pPage) == 1;
}

void TMainForm::TerminateApplication()
{
    // Before the message loop runs too: the start-up asks afterwards.
    fTerminationRequested = true;
    // Tied to the window: a request of a window that is gone before the loop
    // runs must not end a later loop of the program.
    QTimer::singleShot(0, this, [] { QCoreApplication::exit(1); });
}

void TMainForm::SetRootComboEnabled(bool pEnabled)
{
    const bool wasEnabled = RootCombo->isEnabled();
    const QString typed = RootCombo->currentText();
    RootCombo->setEnabled(pEnabled);
    // Enabled again, the folder combo has read its own entries afresh: the
    // window's drives and roots come back, and the typed text stays.
    if (pEnabled && !wasEnabled && fRoots) {
        fDrivesInRootCombo = -1;
        SetRootComboRoots(fRoots->RootComboRoots());
        if (RootCombo->currentText() != typed)
            RootCombo->setEditText(typed);
    }
}

void TMainForm::ShowDatabaseInStatusBar()
{
    const QString connection = fDatabase->ConnectionString();
    const TDBType kind = fDatabase->CurrentDB();
    const QString database = kind == MY_SQL || kind == FIREBIRD ? GetConnectionStringODBCDatabase(connection)
                                                                : GetConnectionStringDatabase(connection);
    fStateDisplays.ShowDatabaseInStatusBar(
        DatabaseStatusBarText(kind, ConnectionStringTarget(connection), database).trimmed());
}

void TMainForm::ShowStatusPanelText(int pPanel, const QString& pText)
{
    if (pPanel >= 0 && pPanel < TMainStatusBar::PanelCount)
        MainStatusBar->SetPanelText(pPanel, pText);
}

void TMainForm::DecideRestrictedMode()
{
    fRoots->DecideRestrictedMode();
}

void TMainForm::RefreshGlobalRoots(bool pRecreate)
{
    fRoots->RefreshGlobalRoots(pRecreate);
    // A new root list after a connection: its roots are offered at once,
    // whoever made the connection (the idle handler, or a root of the
    // command line before the window shows).
    if (pRecreate)
        SetRootComboRoots(fRoots->RootComboRoots());
}

bool TMainForm::UpdateAllRootsDatabaseStructure()
{
    return fRoots->UpdateAllRootsDatabaseStructure();
}

void TMainForm::ClearAllRoots()
{
    fRoots->RemoveAllRootsFromTreeView();
    ClearAllViews(false, false);
    TerminateSizeChangeWorkItems();
    // Their gateway goes with the old connection, also when the new one
    // fails: no root may be read through it afterwards.
    fRoots->FreeRootList();
}

void TMainForm::ReopenLastRoots()
{
    fRoots->ReopenLastRoots();
}

void TMainForm::AbortScansOfStoppedLocalService()
{
    fRoots->AbortScansOfStoppedLocalService();
}

void TMainForm::EnableConfigScans()
{
    ConfigScansButton->setEnabled(true);
}

void TMainForm::RepaintStatusBar()
{
    const quint32 state = fAgent->QueryServiceState();
    static const QStyle::StandardPixmap icons[] = {QStyle::SP_MediaPlay, QStyle::SP_MediaPause,
                                                   QStyle::SP_MediaStop, QStyle::SP_MessageBoxQuestion};
    static const char* const names[] = {"running", "paused", "stopped", "not running"};
    const int image = TAgentControl::StateImageIndex(state);
    QLabel* panel = MainStatusBar->Panel(5);
    // The icon, and in red what keeps scans from running.
    const QString text = TAgentControl::StateText(state);
    const QPixmap icon = style()->standardIcon(icons[image]).pixmap(16, 16);
    const QFontMetrics metrics(panel->font());
    const int textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text) + 4;
    QPixmap drawn(icon.width() + textWidth, std::max(icon.height(), metrics.height()));
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.drawPixmap(0, (drawn.height() - icon.height()) / 2, icon);
        painter.setFont(panel->font());
        painter.setPen(Qt::red);
        painter.drawText(QRect(icon.width() + 4, 0, textWidth, drawn.height()), Qt::AlignVCenter, text);
    }
    panel->setPixmap(drawn);
    panel->setAccessibleDescription(text);
    panel->setToolTip(state == TAgentControl::NotInstalled
                          ? TAgentControl::InstallHint()
                          : QStringLiteral("Scan service: %1").arg(QLatin1String(names[image])));
    MainStatusBar->SetPanelWidth(5, std::max(41, drawn.width() + 10));
    fStateDisplays.LayoutStatusPanels();
    MainStatusBar->update();
    // The caption tells whether a requested scan waits for a service.
    UpdateCaption();
}

bool TMainForm::ScanServiceRuns(TCustomRootData* pRoot) const
{
    // Another computer's service, or the services of a remote client, are
    // not ours to see.
    if (TAgentControl::IsClient() || !pRoot || !TRootSelection::ObservedHere(pRoot))
        return true;
    const int state = fAgent->LastServiceState();
    return state < 0 || state == int(ServiceState::Running);
}

void TMainForm::ShowAgentMenu(const QPoint& pPosition)
{
    const TAgentControl::TMenuState state = TAgentControl::MenuState(fAgent->QueryServiceState());
    QMenu menu(this);
    const struct {
        const char* caption;
        int command;
        bool enabled;
    } entries[] = {{"Start Agent", TAgentControl::acStart, state.Start},
                   {"Pause Agent", TAgentControl::acPause, state.Pause},
                   {"Stop Agent", TAgentControl::acStop, state.Stop}};
    for (const auto& e : entries) {
        QAction* action = menu.addAction(QString::fromLatin1(e.caption));
        action->setEnabled(e.enabled);
        const int command = e.command;
        connect(action, &QAction::triggered, this, [this, command] { fAgent->AgentStateExecute(command); });
    }
    menu.exec(pPosition);
}

// ---- IRootSelectionHost ----------------------------------------------------------------------

void TMainForm::SetPresenterRoot(TCustomRootData* pRoot)
{
    fPresenter->SetCurrentRoot(pRoot);
    if (pRoot) {
        const QSignalBlocker block(RootCombo);
        const int entry = AddRootToRootCombo(pRoot);
        if (entry >= 0)
            RootCombo->setCurrentIndex(entry);
    }
    ReloadStateViews();
    // The boxes' and the stored check states' commands follow the root.
    UpdateTreeCheckActions();
}

int TMainForm::AddRootToRootCombo(TCustomRootData* pRoot)
{
    if (fDrivesInRootCombo < 0)
        FillRootComboDrives(fRoots->RestrictedMode());
    if (!pRoot || pRoot->IsXMLImport() || pRoot->IsVirtualRoot() || !pRoot->TestDatabaseAccess())
        return -1;
    const int byId = RootCombo->findData(pRoot->RootID());
    if (byId >= 0)
        return byId;
    // A drive that is scanned as a whole is its own entry.
    const int byPath = RootCombo->findText(pRoot->FullPath(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (byPath >= 0) {
        RootCombo->setItemData(byPath, pRoot->RootID());
        return byPath;
    }
    RootCombo->addItem(style()->standardIcon(QStyle::SP_DirClosedIcon), pRoot->FullPath(), pRoot->RootID());
    return RootCombo->count() - 1;
}

QStringList TMainForm::RootComboDrives()
{
    // The mount points of real file systems that are folders; the system's
    // own trees are no place to scan.
    QStringList drives;
    for (const TItemId& id : EnumerateChildIds(TKovItemIdList::CreateFromPath(QString()))) {
        const QString& path = id.Name;
        bool system = false;
        for (const char* area : {"/proc", "/sys", "/dev", "/run"})
            system = system || path == QLatin1String(area) || path.startsWith(QLatin1String(area) + u'/');
        if (!system && QFileInfo(path).isDir() && !drives.contains(path))
            drives << path;
    }
    return drives;
}

void TMainForm::AddToTree(TCustomRootData* pRoot, std::unique_ptr<TFolderDataHM> pFolder, bool pSelect, bool)
{
    pRoot->ShowRootFolder(std::move(pFolder), pSelect);
    // A selected root shows its first level; a kept node that was expanded
    // before its scan ended loads its folders now.
    if (pSelect && pRoot->TreeNode() && pRoot->HasBeenScanned()) {
        const QModelIndex index = fDirTree->Model()->IndexOf(pRoot->TreeNode());
        fDirTree->collapse(index);
        fDirTree->expand(index);
    }
}

void TMainForm::RemoveFromTree(TCustomRootData* pRoot, bool pKeepNode)
{
    pRoot->RemoveFromTree(pKeepNode);
}

void TMainForm::SelectRootNode(TCustomRootData* pRoot, bool pSelect)
{
    if (pSelect && pRoot && pRoot->TreeNode())
        fDirTree->SelectNode(pRoot->TreeNode());
}

bool TMainForm::SelectPathInTree(const QString& pPath)
{
    TCustomRootData* root = CurrentRoot();
    if (!root || !root->HasBeenScanned())
        return false;
    if (pPath.isEmpty() || pPath == root->FullPath()) {
        SelectRootNode(root, true);
        return true;
    }
    TFolderDataHM* folder = root->FindFolder(pPath, nullptr);
    if (!folder || !folder->GetVirtualNode())
        return false;
    ClearSelectedSheet();
    fDirTree->SelectNode(folder->GetVirtualNode());
    return true;
}

bool TMainForm::SelectPathInTreeWhenLoaded(const QString& pPath)
{
    TCustomRootData* root = CurrentRoot();
    // The root itself, or nothing read to walk: at once.
    if (!root || !root->HasBeenScanned() || pPath.isEmpty() || pPath == root->FullPath()) {
        SelectPathInTree(pPath);
        return true;
    }
    fDirTree->SelectPathWhenLoaded(root, pPath);
    return !fDirTree->SelectingPath();
}

bool TMainForm::SelectedNodeIsRoot() const
{
    TBaseDataHM* selected = SelectedTreeNodeData();
    return selected && selected->IsRoot();
}

TCustomRootData* TMainForm::SelectedNodeRoot() const
{
    TBaseDataHM* selected = SelectedTreeNodeData();
    return selected ? selected->GetRoot() : nullptr;
}

void TMainForm::EnsureSelectionInDirectoryTree()
{
    QAbstractItemModel* model = fDirTree->model();
    if (model->rowCount() == 0) {
        fPresenter->SetCurrentRoot(nullptr);
        fPresenter->SetCurrentFolder(nullptr);
        fStateDisplays.ClearStatusPanels();
        UpdateCaption();
        return;
    }
    if (!fDirTree->currentIndex().isValid())
        fDirTree->setCurrentIndex(model->index(0, 0));
}

void TMainForm::FillRootComboDrives(bool pRestricted)
{
    const QSignalBlocker block(RootCombo);
    const QString typed = RootCombo->currentText();
    RootCombo->clear();
    // The drives are offered only while new roots may be added.
    const QStringList drives = pRestricted ? QStringList() : RootComboDrives();
    for (const QString& drive : drives)
        RootCombo->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), drive);
    fDrivesInRootCombo = int(drives.size());
    RootCombo->setEditText(typed);
}

void TMainForm::SetRootComboRoots(const QList<TCustomRootData*>& pRoots)
{
    if (fDrivesInRootCombo < 0)
        FillRootComboDrives(fRoots->RestrictedMode());
    const QSignalBlocker block(RootCombo);
    const QString typed = RootCombo->currentText();
    // The roots after the drives are read again.
    while (RootCombo->count() > fDrivesInRootCombo)
        RootCombo->removeItem(RootCombo->count() - 1);
    for (int i = 0; i < RootCombo->count(); ++i)
        RootCombo->setItemData(i, QVariant());
    for (TCustomRootData* root : pRoots)
        AddRootToRootCombo(root);
    const int current = CurrentRoot() ? RootCombo->findData(CurrentRoot()->RootID()) : -1;
    if (current >= 0 && RootCombo->itemText(current) == typed)
        RootCombo->setCurrentIndex(current);
    else
        RootCombo->setEditText(typed);
}

void TMainForm::StartScanStateWorkItem(TCustomRootData* pRoot, int pRefreshDelaySeconds)
{
    TScanStateWorkItem::Start(pRoot, pRefreshDelaySeconds);
}

void TMainForm::StopRootWorkItems(TCustomRootData* pRoot)
{
    if (pRoot)
        GlobalThreadPool().TerminateWorkItems(pRoot->RootID());
}

bool TMainForm::BrowseForFolder(const QString& pTitle, QString& pPath)
{
    if (TKOVCommonGlobalOptions::AutomatedStart())
        return false;
    TKovBrowseForFolder browse(this);
    browse.Title = pTitle;
    browse.SetWindowTitle(pTitle);
    browse.SetPath(pPath);
    if (!browse.Execute() || browse.Path().isEmpty())
        return false;
    pPath = browse.Path();
    return true;
}

void TMainForm::ApplyRestrictedMode(bool pRestricted)
{
    FillRootComboDrives(pRestricted);
    SetRootComboRoots(fRoots->RootComboRoots());
    // Nothing that writes to the database is offered: no typed paths, no
    // scan commands, no container commands.
    if (QLineEdit* edit = RootCombo->lineEdit())
        edit->setReadOnly(pRestricted);
    if (ScanNowAction)
        UpdateScanActions();
    UpdateAddScanActions();
    if (fContainers)
        fContainers->UpdateActions();
    UpdateDetailsActions();
    if (fDuplicates)
        fDuplicates->UpdateActions();
    UpdateMoveActions();
    if (RootPopup)
        UpdateElementsActions();
}

// ---- IDirTreeHost ----------------------------------------------------------------------------

void TMainForm::SetCurrentRoot(TCustomRootData* pRoot)
{
    fRoots->SetCurrentRoot(pRoot);
}

void TMainForm::RefreshStatusAndOverview()
{
    ReloadOverViewPanel();
    UpdateStatusBar();
}

void TMainForm::SelectionLeft()
{
    // The Details list fills only when empty: it shows the new node on
    // this tab or on the next one shown.
    fDetailsAwaitLevel = nullptr;
    ClearDetailsList();
}

void TMainForm::ReloadAllRoots()
{
    fRoots->ReloadAllRoots(true, true);
}

std::unique_ptr<IKovProgressControl> TMainForm::CreateProgress()
{
    // Not while the window is being shown: the tree loads its first levels
    // from inside Qt's show and layout, and the progress window's event
    // processing there would delete objects that Qt is still walking.
    if (TKOVCommonGlobalOptions::AutomatedStart() || !isVisible() || !fShown)
        return nullptr;
    auto progress = std::make_unique<TWinProgressDialog>(this, ProgressDialogFlags::AutoTime |
                                                                   ProgressDialogFlags::NoMinimize);
    progress->SetCaption(QCoreApplication::applicationName() + QStringLiteral(" - Full Expand"));
    return progress;
}

bool TMainForm::AskInteger(const QString& pCaption, const QString& pPrompt, int& pValue, int pMin, int pMax)
{
    bool ok = false;
    const int value = QInputDialog::getInt(this, pCaption, pPrompt, pValue, pMin, pMax, 1, &ok);
    if (ok)
        pValue = value;
    return ok;
}

void TMainForm::SetShowCompareInTreeView(bool pValue)
{
    ShowCompareInTreeView = pValue;
    if (!pValue)
        TerminateSizeChangeWorkItems();
    // The current view type follows: the size-type marks and the caption.
    UpdateDisplayActions();
    UpdateCaption();
    fDirTree->viewport()->update();
}

// ---- IContainerHost --------------------------------------------------------------------------

TRootList* TMainForm::RootList()
{
    return fRoots->RootList();
}

bool TMainForm::RestrictedMode()
{
    return fRoots->RestrictedMode();
}

void TMainForm::RemoveRootFromDatabase(TCustomRootData* pRoot)
{
    fRoots->RemoveRootFromDatabase(pRoot, false);
}

void TMainForm::RemoveRootFromTreeView(TCustomRootData* pRoot, bool pKeepRootNode)
{
    fRoots->RemoveRootFromTreeView(pRoot, pKeepRootNode);
}

void TMainForm::ClearChartsAndRefreshStatus()
{
    ClearAllCharts();
    ReloadStateViews();
}

bool TMainForm::AskText(const QString& pCaption, const QString& pPrompt, QString& pValue)
{
    bool ok = false;
    const QString value = QInputDialog::getText(this, pCaption, pPrompt, QLineEdit::Normal, pValue, &ok);
    if (ok)
        pValue = value;
    return ok;
}

// ---- IScanStateHost --------------------------------------------------------------------------

void TMainForm::InvalidateScansList()
{
    ScansList->viewport()->update();
}

void TMainForm::ReloadRoot(TCustomRootData* pRoot)
{
    fRoots->ReloadRoot(pRoot, QString());
}

bool TMainForm::ShowDrivesPanel()
{
    return fOptions && fOptions->fShowDrivesPanel;
}
