/*
 * Keeps the roots shown in the tree in step with those in the database, and adds, opens, reloads,
 * scans and deletes them. fRootList owns the roots; the tree and the list of scans only point at
 * them, so their rows go before the list is freed. An entered path runs through PathEntered, which
 * opens a known root or hands a new path to AddScanForPath, ScanDirectory and AddRootToDatabase;
 * wildcards detour through ExpandPattern, which returns to these for each member. The host draws
 * everything and holds the current root. Restricted mode blocks adding, scanning and deleting.
 */
#include "RootSelection.h"

#include "BackgroundRead.h"
#include "CommonGlobalOptions.h"
#include "CustomDataBase.h"
#include "CustomRootData.h"
#include "DBExceptions.h"
#include "DatabaseConnection.h"
#include "DateTime.h"
#include "Dialog.h"
#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "Format.h"
#include "GlobalOptionsHM.h"
#include "MainThread.h"
#include "NodeReads.h"
#include "Path.h"
#include "PathList.h"
#include "RootKinds.h"
#include "RegUtils.h"
#include "RootGateway.h"
#include "ServiceControlChannel.h"
#include "ServiceUtils.h"
#include "SmbClient.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "VirtualRootData.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString AgentServiceName = QStringLiteral("Harrowmere_Agent");

// The context name is the key the translations are looked up under; texts moved to another context
// would fall back to English.
QString tr(const char* text)
{
    return QCoreApplication::translate("TRootSelection", text);
}

// Can be null, so callers test it or go through option(), which has a fallback.
TGlobalOptionsHM* options()
{
    return TGlobalOptionsHM::Instance();
}

// The login a new "ssh:" root gets: the options' default, which the Add Scan
// dialog has just set to what the user tested.
TRootSSHLogin DefaultRootSSHLogin()
{
    TRootSSHLogin login;
    // Without options or a default login the fields stay as TRootSSHLogin sets them up.
    if (const TGlobalOptionsHM* o = options(); o && o->fDefaultSSHLogin) {
        login.ServerName = o->fDefaultSSHLogin->ServerName;
        login.Port = o->fDefaultSSHLogin->Port;
        login.UserName = o->fDefaultSSHLogin->UserName;
        login.EncryptedPassword = o->fDefaultSSHLogin->GetEncryptedPwd();
    }
    return login;
}

// A root of the path that a new one would repeat: for a Unix host the same
// server, port and user; for an Exchange server the same mode. The same path
// with other settings is another root.
bool SameRootExists(const TRootList& pRoots, const QString& pPath, TScanType pScanType)
{
    const TRootSSHLogin login = DefaultRootSSHLogin();
    const TGlobalOptionsHM* o = options();
    for (TCustomRootData* root : pRoots) {
        // Only roots on the same path can be repeats; the settings are compared after this.
        if (!root || !root->PathEquals(pPath, false))
            continue;
        if (auto* ssh = dynamic_cast<TSSHRootData*>(root); ssh && pScanType == TScanType::st_Linux) {
            const TSSHLoginInformation* other = ssh->GetSSHLogin();
            // The server name ignores case, the user name does not: "HOST" and "host" are one
            // server, "Root" and "root" are two users.
            if (other->ServerName.compare(login.ServerName, Qt::CaseInsensitive) == 0 &&
                other->Port == login.Port && other->UserName == login.UserName)
                return true;
            // The same path under another login is no repeat, but a later root in the list still
            // may be one, so the search goes on.
            continue;
        }
        if (auto* exchange = dynamic_cast<TExchangeRootData*>(root); exchange && pScanType == TScanType::st_Exchange) {
            // Without an options object the mode cannot be compared, and the path alone decides.
            if (!o || exchange->GetScanWithRedemption() == o->ScanExchangeWithRedemption())
                return true;
            continue;
        }
        // For the other kinds, or when the stored root is of another kind than the one asked for,
        // the equal path is enough.
        return true;
    }
    return false;
}

// The fallback serves only when there is no options object. A property the object does not know
// gives an invalid variant, which toInt() turns into 0 and toBool() into false.
QVariant option(const char* name, const QVariant& fallback)
{
    TGlobalOptionsHM* o = options();
    return o ? o->property(name) : fallback;
}

bool hasPattern(const QString& path)
{
    return path.contains('*') || path.contains('?');
}

} // namespace

TRootSelection::TRootSelection(IRootSelectionHost* host, TDatabaseConnection* connection)
    : fHost(host), fConnection(connection)
{
    // A replaceable member, so that the pause in AddRootToDatabase can be exchanged. This default
    // blocks the calling thread.
    Wait = [](int ms) { QThread::msleep(ulong(ms)); };
}

TRootSelection::~TRootSelection()
{
    // The tree's roots belong to the list: nothing may point at them after it.
    ShownRoots().Clear();
}

bool TRootSelection::Automated() const
{
    return TKOVCommonGlobalOptions::AutomatedStart();
}

// ------------------------------------------------------------------ the root list

void TRootSelection::RefreshGlobalRoots(bool recreate)
{
    // Without a connection the present list stays as it is; otherwise it is made anew on request
    // or when there is none, and reread in the remaining case.
    TDBConnectionPtr connection = fConnection->NativeRootConnection();
    if (!connection)
        return;
    if (recreate || !fRootList) {
        FreeRootList();
        // The list receives the address of fAccessibleDatabases itself, or null when no names were
        // read from the restricted mode file.
        fRootList = std::make_unique<TRootList>(
            connection, fAccessibleDatabases.isEmpty() ? nullptr : &fAccessibleDatabases,
            fConnection->DBRootAccess());
        // A root another client deleted is freed by a later read: its row
        // goes first. A read on the interval refresh's own thread may not
        // touch the window.
        fRootList->SetBeforeDeleteRoot([this](TCustomRootData* root) {
            if (MainThread::IsMainThread())
                fHost->RemoveRootFromScansList(root->RootID());
        });
        return;
    }
    fRootList->Refresh(true);
}

// Frees the roots in a fixed order: tree, list of scans, then the objects. Removing a root from
// the tree still calls into it, so the reset has to come last.
void TRootSelection::FreeRootList()
{
    if (!fRootList)
        return;
    RemoveAllRootsFromTreeView();
    // The list of scans paints its rows from these roots: it must not keep
    // one past the reset, whatever runs before its refill.
    fHost->ClearScansList();
    fRootList.reset();
}

// The host holds the current root; no second copy is kept here that could differ from it.
TCustomRootData* TRootSelection::CurrentRoot() const
{
    return fHost->PresenterRoot();
}

void TRootSelection::SetCurrentRoot(TCustomRootData* root)
{
    // The work sits in a destructor so that it runs after SetPresenterRoot on both ways out, a
    // return and an exception. A null root leaves the connection on the database it has.
    struct TPointAtRootDatabase {
        TRootSelection* self;
        TCustomRootData* root;
        ~TPointAtRootDatabase()
        {
            // Also after a failure: the current root's statements must go to
            // its own database.
            if (root)
                self->fConnection->ChangeDatabaseOnConnectedSQLServer(root->GetRemoteDatabase(), true);
        }
    } pointAt{this, root};
    fHost->SetPresenterRoot(root);
}

// ------------------------------------------------------------------ the tree

bool TRootSelection::AddRootToTree(TCustomRootData* root, const QString& subDirectory, bool reloadSilently,
                                   bool refreshScansList, bool forceReload, bool select)
{
    // Shows the root in four stages: deal with a node already there, prepare the database, read
    // the root folder, hand it to the host. The answer is false when the root could not be shown,
    // when the user declined a reload, or when subDirectory was not found; in the last case the
    // root may still be in the tree.
    if (!root)
        return false;
    if (!fConnection->Connected()) {
        fConnection->AskToConfigureConnection();
        return false;
    }
    // Set when a former node is kept for the new folder, which lets the host refill it where it
    // stands.
    bool reuseNode = false;
    TCustomRootData* shown = nullptr;
    // Equals also finds a different object for the same root, so "shown" need not be the pointer
    // that was passed in. From here on the old object is taken out and the new one put in.
    for (TCustomRootData* r : ShownRoots())
        if (r == root || r->Equals(root))
            shown = r;
    if (shown) {
        // The question comes only when neither flag is set. Cancel keeps the loaded node, selects
        // it and reports that nothing was loaded.
        if (!reloadSilently && !forceReload &&
            TDialog::Show(Format(tr("Do you want to reload \"%s\"?"), {shown->GetTitle()}),
                          TKovDialogType::dtConfirmation, {dbOk, dbCancel}, drOk) == drCancel) {
            fHost->SelectRootNode(shown, select);
            fHost->ReloadOverViewPanel();
            return false;
        }
        // An automated start uses the node as it is instead of reading it again, unless
        // forceReload is set.
        if (!forceReload && Automated()) {
            fHost->ClearAllViews();
            fHost->SelectRootNode(shown, true);
            SetCurrentRoot(shown);
            return fHost->SelectPathInTree(subDirectory);
        }
        // Keeps the node but detaches the root, whose work items must not run on while its folders
        // are replaced. The views are cleared in there too, which is why only the other branch
        // does it itself.
        RemoveRootFromTreeView(shown, true);
        reuseNode = true;
    } else {
        fHost->ClearAllViews();
    }

    // Has to come before the structure update and the table checks below, since their statements
    // are meant for this root's database.
    fConnection->ChangeDatabaseOnConnectedSQLServer(root->GetRemoteDatabase(), true);
    if (!Automated())
        root->UpdateDatabaseStructure();
    // A root that is being scanned or was never scanned is left out, as is every root when the
    // option is off.
    if (option("EnsureGUIIndices", true).toBool() && !root->InScanProgress() && root->HasBeenScanned()) {
        // Indexing a large scan's rows takes seconds: it runs on a worker,
        // through a gateway of its own, while the window answers.
        IRootGateway* gateway = root->DataGateway();
        TCustomDataBase* db = root->GetDataBase();
        // Stays null when the root has no gateway or no database; the index calls then get that
        // null.
        const std::unique_ptr<IRootGateway> own =
            gateway && db ? gateway->CreateGateway(db->ConnectionString()) : nullptr;
        // The task refers to "own" and "root" of this scope, so this code depends on Run coming
        // back only when the task is finished.
        TBackgroundRead::Run(QApplication::activeWindow(),
                             QCoreApplication::applicationName() + QStringLiteral(" - ") + root->GetTitle(),
                             [&](TBackgroundRead::TTask&) {
                                 root->EnsureGUIIndices(own.get());
                                 root->EnsureIndexForFileTypeStatistics(own.get());
                             });
    }

    // The totals a filter (or an earlier day) shows are summed from every
    // file row of the root: on a worker, through a gateway of its own,
    // while the window answers.
    const auto readTotals = [root](TFolderDataHM& pFolder, TDateTime pTime,
                                   const TSearchOptionCollectionHM* pFilter) {
        IRootGateway* gateway = root->DataGateway();
        TCustomDataBase* db = root->GetDataBase();
        const std::unique_ptr<IRootGateway> own =
            gateway && db ? gateway->CreateGateway(db->ConnectionString()) : nullptr;
        INodeReads* reads = own ? own->NodeReads() : nullptr;
        // With no reader of its own the query runs right here through the root's shared gateway.
        // If that has none either, the folder keeps the totals it came with.
        if (!reads) {
            if (INodeReads* here = gateway ? gateway->NodeReads() : nullptr)
                here->GetTotalFolderInfo(&pFolder, pTime, pFilter, TQueryColumns());
            return;
        }
        TBackgroundRead::Run(QApplication::activeWindow(),
                             QCoreApplication::applicationName() + QStringLiteral(" - ") + root->GetTitle(),
                             [&](TBackgroundRead::TTask&) {
                                 reads->GetTotalFolderInfo(&pFolder, pTime, pFilter, TQueryColumns());
                             });
    };
    // readTotals is called from inside QueryRootFolder, if at all, so the totals are in the folder
    // before it reaches the tree.
    std::unique_ptr<TFolderDataHM> folder = root->QueryRootFolder(true, true, readTotals);
    if (!folder)
        return false;
    // Only a scanned root that is neither an import nor virtual is held to its two tables; for the
    // others a missing table is no error here.
    if (root->HasBeenScanned() && !root->IsXMLImport() && !root->IsVirtualRoot()) {
        TGUIDataBase* db = fConnection->DBAccess();
        const QString folders = root->FoldersTable(true);
        const QString files = root->FilesTable(true);
        if (!db || !db->TableExists(folders) || !db->TableExists(files)) {
            fConnection->ShowDatabaseError(
                Format(tr("Cannot access database table \"%s\" or \"%s\"."), {folders, files}) + CRLF + CRLF +
                    tr("Please ensure that these tables exist.") + CRLF +
                    tr("Please ensure that your database login has sufficient rights."),
                true);
            return false;
        }
    }
    // The folder passes to the host with the move; it must not be used in this method afterwards.
    fHost->AddToTree(root, std::move(folder), select, reuseNode);
    // The reads above let the window's events run: a view filled meanwhile
    // from the node's former folders holds rows of folders now gone.
    if (reuseNode)
        fHost->ClearAllViews();
    // The root may still be listed, for instance when a call made during the reads above has added
    // it; a second entry would make the loops over the shown roots handle it twice.
    if (ShownRoots().IndexOf(root) < 0)
        ShownRoots().Add(root);
    // An automated start makes the root current even when the caller did not ask for a selection.
    if (select || Automated())
        SetCurrentRoot(root);
    bool result = true;
    if (!subDirectory.isEmpty())
        result = fHost->SelectPathInTree(subDirectory);
    fHost->UpdateCaption();

    // The members go in below their container without selection and without a refill of their own.
    // A container with three members thus takes four calls of this method but refills the list of
    // scans at most once, and outside an automated start it stays the current root.
    if (const TCustomRootDataList* members = root->MemberRoots()) {
        for (TCustomRootData* member : *members)
            AddRootToTree(member, QString(), true, false, false, false);
        if (refreshScansList)
            fHost->RefillScansList();
    } else if (root->HasBeenScanned()) {
        if (refreshScansList)
            fHost->RefillScansList();
    } else if (!Automated()) {
        // A root whose scan was requested from this window is looked at with the delay for running
        // scans, any other unscanned root with the general one. The 1 and 5 count only when there
        // is no options object.
        const int delay = HasScanRequestedMark(root) ? option("ScanInPogressRefreshDelay", 1).toInt()
                                                     : option("ScanRefreshDelay", 5).toInt();
        fHost->StartScanStateWorkItem(root, delay);
    }
    return result;
}

// Takes a root out of the window only; the object stays in fRootList and the database is not
// touched. With keepRootNode the node and the current root stay, because AddRootToTree is about to
// refill them.
void TRootSelection::RemoveRootFromTreeView(TCustomRootData* root, bool keepRootNode)
{
    if (!root)
        return;
    // Work items go first, as they refer to a root whose node is removed below.
    fHost->StopRootWorkItems(root);
    if (const TCustomRootDataList* members = root->MemberRoots()) {
        // Members leave before their container. One that is not shown still has its work items
        // stopped, but there is no node to remove.
        for (TCustomRootData* member : *members) {
            fHost->StopRootWorkItems(member);
            if (ShownRoots().IndexOf(member) >= 0) {
                fHost->RemoveFromTree(member, false);
                ShownRoots().Extract(member);
            }
        }
    }
    fHost->ClearAllViews();
    // Asked before the node goes: the host keeps the current root, and removing the node is the
    // host's work too.
    const bool wasCurrent = CurrentRoot() == root;
    fHost->RemoveFromTree(root, keepRootNode);
    ShownRoots().Extract(root);
    if (wasCurrent && !keepRootNode)
        fHost->SetPresenterRoot(nullptr);
    fHost->EnsureSelectionInDirectoryTree();
}

void TRootSelection::RemoveSelectedRootFromTreeView()
{
    // Otherwise RootComboSelected would take the next choice of the same path for a repeat and not
    // open the root again.
    fLastComboPath.clear();
    TCustomRootData* root = CurrentRoot();
    // A member cannot be removed alone: its whole container goes with it.
    if (root && root->Container())
        root = root->Container();
    RemoveRootFromTreeView(root, false);
}

void TRootSelection::RemoveAllRootsFromTreeView()
{
    fLastComboPath.clear();
    // A copy, because each removal changes ShownRoots(). Removing a container also takes its
    // members out, so every root is looked up again first: with container C and members A and B
    // shown, handling C leaves nothing to do for A and B.
    const QList<TCustomRootData*> shown(ShownRoots().begin(), ShownRoots().end());
    for (TCustomRootData* root : shown)
        if (ShownRoots().IndexOf(root) >= 0)
            RemoveRootFromTreeView(root, false);
}

QList<TCustomRootData*> TRootSelection::RootComboRoots() const
{
    QList<TCustomRootData*> roots;
    if (!fRootList)
        return roots;
    for (TCustomRootData* root : *fRootList) {
        // The access test stands last, so that it is not run for imports and virtual roots, which
        // are left out anyway.
        if (root->IsXMLImport() || root->IsVirtualRoot() || !root->TestDatabaseAccess())
            continue;
        roots << root;
    }
    return roots;
}

// The list is read before the box is filled, since the box is given pointers into it.
void TRootSelection::ReloadRootCombo()
{
    RefreshGlobalRoots(false);
    fHost->SetRootComboRoots(RootComboRoots());
}

void TRootSelection::ReloadRoot(TCustomRootData* root, const QString& subPath)
{
    ReloadRootCombo();
    // Replaces a shown root without asking, refills the list of scans and makes the root current.
    AddRootToTree(root, subPath, true, true, false, true);
}

void TRootSelection::ReloadSelectedRoot()
{
    // The path is taken from the tree before ReloadRoot starts, because the reload replaces the
    // nodes it is read from. For the root's own node an empty path stands.
    if (TCustomRootData* root = CurrentRoot())
        ReloadRoot(root, fHost->SelectedNodeIsRoot() ? QString() : fHost->SelectedNodePath());
}

void TRootSelection::ReloadAllRoots(bool reloadSilently, bool forceReload)
{
    fHost->ClearAllViews();
    // Kept for the end of the method: the selected node does not outlive the reload.
    const QString path = fHost->SelectedNodeIsRoot() ? QString() : fHost->SelectedNodePath();
    if (Automated())
        RefreshGlobalRoots(false);
    else
        ReloadRootCombo();
    // Asked only after the refresh above, which may have freed roots that are gone from the
    // database.
    TCustomRootData* current = CurrentRoot();
    // Each root is added with selection, so the last one added ends up current, and the former
    // current root goes to the end. With A, B and C shown and B current the order is C, A, B.
    // Members are skipped because their container brings them along.
    QList<TCustomRootData*> order;
    for (TCustomRootData* root : ShownRoots())
        if (root != current && !root->Container())
            order.prepend(root);
    if (current)
        order << current;
    for (TCustomRootData* root : order)
        AddRootToTree(root, QString(), reloadSilently, false, forceReload, true);
    if (CurrentRoot()) {
        // A folder below the root is found again level by level as the tree
        // reads them, while the window answers (a filter's totals take a
        // query per folder).
        bool selected = true;
        // A false answer leaves the sheet unfilled here. An automated start searches at once and
        // fills the sheet whatever the search found.
        if (!path.isEmpty() && !Automated())
            selected = fHost->SelectPathInTreeWhenLoaded(path);
        else if (!path.isEmpty())
            fHost->SelectPathInTree(path);
        if (selected)
            fHost->FillSelectedSheet();
        fHost->ReloadOverViewPanel();
    }
}

// Answers true only when the current root really changed, so a move within one root costs no
// switch of the database.
bool TRootSelection::SelectRootOfSelectedNode()
{
    TCustomRootData* root = fHost->SelectedNodeRoot();
    if (!root || root == CurrentRoot())
        return false;
    SetCurrentRoot(root);
    return true;
}

void TRootSelection::RootComboSelected(const QString& path)
{
    // Drops trailing separators but leaves at least one character, so "/" stays "/". Together with
    // the comparison below, "/data/" after "/DATA" counts as the same choice.
    auto plain = [](QString p) {
        while (p.size() > 1 && (p.endsWith('/') || p.endsWith('\\')))
            p.chop(1);
        return p;
    };
    // A repeated choice of the same entry does nothing until another is chosen or a root is
    // removed from the tree, which clears fLastComboPath.
    if (!fLastComboPath.isEmpty() && plain(path).compare(plain(fLastComboPath), Qt::CaseInsensitive) == 0)
        return;
    fLastComboPath = path;
    PathEntered(path, false, TScanType::st_Windows);
}

void TRootSelection::RootComboEntered(const QString& path)
{
    // Typed text skips the repeat check, so entering the same path again does open it again.
    PathEntered(path, false, TScanType::st_Windows);
}

// ------------------------------------------------------------------ new roots

void TRootSelection::RefuseInRestrictedMode()
{
    TDialog::Show(tr("The database is opened in restricted mode: no scans can be added, started or deleted."),
                  TKovDialogType::dtInformation, {dbOk}, drOk);
}

void TRootSelection::ScanActionExecute()
{
    if (!fConnection->Connected()) {
        fConnection->AskToConfigureConnection();
        return;
    }
    if (fRestrictedMode) {
        RefuseInRestrictedMode();
        return;
    }
    QString path;
    // The type used last is the dialog's starting value; the dialog may change it along with the
    // path.
    TScanType type = TScanType(option("LastSelectedScanType", int(TScanType::st_Windows)).toInt());
    if (!fHost->ShowAddScanDialog(path, type))
        return;
    // Brings in roots added elsewhere in the meantime, so that the checks below do not work on an
    // old list.
    ReloadRootCombo();
    // The dialog has refused a root with the same settings; a Unix or
    // Exchange root on the path of another (another login, the other mode)
    // is a new root, not the old one to open.
    TCustomRootData* existing = nullptr;
    // PathIsRoot answers a position, negative when the path is no root. So this branch takes a
    // path that is a root already, but not with these settings; PathEntered would open the old
    // root instead.
    if ((type == TScanType::st_Linux || type == TScanType::st_Exchange) && fRootList &&
        fRootList->PathIsRoot(path, existing, false, false) >= 0 && !SameRootExists(*fRootList, path, type)) {
        // Answers given "for all" hold for one adding only. -1 and drNone mean that nothing was
        // answered yet.
        fApplyForAllAnswer = -1;
        fAddAnywayAnswer = drNone;
        AddScanForPath(path, false, type, false);
        return;
    }
    PathEntered(path, false, type);
}

// Tries the harmless outcomes first: a known root is opened, a folder inside one is offered for
// opening, and only then is a new root considered. That is why browsing works in restricted mode
// while adding is refused further down.
void TRootSelection::PathEntered(const QString& path, bool silent, TScanType scanType)
{
    if (path.isEmpty() || path == QStringLiteral("\\"))
        return;
    if (!fConnection->Connected()) {
        fConnection->AskToConfigureConnection();
        return;
    }
    QString p = path;
    // Variables are expanded for this type only; in other paths the same characters may belong to
    // the name.
    if (scanType == TScanType::st_Windows)
        p = ExpandPathVariables(p);
    if (!fRootList)
        RefreshGlobalRoots(false);
    // Still no list means that there is no root connection to read it from.
    if (!fRootList)
        return;
    TCustomRootData* root = nullptr;
    const TPathScannedType scanned = fRootList->PathIsScanned(p, root, true, false, CurrentRoot());
    if (scanned == ps_IsRoot && root) {
        AddRootToTree(root, QString(), true, true, false, true);
        return;
    }
    // Opens the enclosing root and selects the entered folder in it. If the user says no, the
    // method goes on and can add the folder as a root of its own.
    if (scanned == ps_Included && root) {
        if (silent ||
            TDialog::Show(Format(tr("Directory \"%s\" is included in the scanned directory \"%s\"."),
                                 {TRootList::ToLocal(p), root->FullPath()}) +
                              CRLF + tr("Do you want to open the scanned directory?"),
                          TKovDialogType::dtInformation, {dbYes, dbNo}, drYes) == drYes) {
            AddRootToTree(root, p, true, true, false, true);
            return;
        }
    }
    if (fRestrictedMode) {
        // Opening is browsing; adding a root writes.
        RefuseInRestrictedMode();
        return;
    }
    TCustomRootData* existing = nullptr;
    // Reached when the path was not opened above. Only a path that is no root yet goes on to be
    // added; an existing one is just reported.
    if (fRootList->PathIsRoot(p, existing, true, false) < 0) {
        fApplyForAllAnswer = -1;
        fAddAnywayAnswer = drNone;
        AddScanForPath(p, false, scanType, silent);
    } else {
        TDialog::Show(Format(tr("Directory \"%s\" is already scanned."), {p}), TKovDialogType::dtInformation,
                      {dbOk}, drOk);
    }
}

// Answers an empty text when the path can be used or is not checked at all, which goes for other
// scan types and for patterns. Otherwise the text is ready to be shown.
QString TRootSelection::UnreachableText(const QString& path)
{
    if (TRootList::GetScanTypeByPath(path) != TScanType::st_Windows || hasPattern(path))
        return QString();
    // A folder that is not there is named as such: the system's text for
    // the code would leave the user guessing what was wrong with the path.
    const auto failure = [&path](quint32 code) {
        if (code == WinError::FILE_NOT_FOUND || code == WinError::PATH_NOT_FOUND)
            return Format(tr("The folder \"%s\" does not exist."), {path});
        return Format(tr("Path \"%s\":"), {path}) + CRLF + SysErrorMessage(code);
    };
    QString server, share, rest;
    if (TSmbClient::SplitUnc(path, server, share, rest)) {
        // A share is asked over the network; a refused login or right still
        // leaves it reachable for the service's own account.
        QList<TSmbFileInfo> entries;
        QList<TSmbShareInfo> shares;
        QString error;
        // A server without a share is tested by listing its shares, a path with one by listing
        // that folder. The lists themselves are not used, only the code counts.
        const quint32 code = share.isEmpty() ? TSmbClient::ListShares(server, shares, error)
                                             : TSmbClient::ListFolder(server, share, rest, entries, error);
        if (code == 0 || code == 5 || code == 1326)
            return QString();
        return failure(code);
    }
    struct stat st {};
    // stat needs the name in the bytes of the file system's encoding.
    const QByteArray p = QFile::encodeName(path);
    // stat follows links, so a link to a folder passes as a folder.
    if (::stat(p.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return QString();
        // There, but a file.
        return Format(tr("Path \"%s\":"), {path}) + CRLF + SysErrorMessage(WinErrorFromErrno(ENOTDIR));
    }
    // Saved at once, since later calls may overwrite errno.
    const int err = errno;
    // A folder the user may not read is still reachable for the service.
    if (err == EACCES || err == EPERM)
        return QString();
    // A file on the way ("/etc/passwd/x") leaves the folder missing too.
    return failure(WinErrorFromErrno(err));
}

// Asks what to do with one path and does it. Null does not have to mean a failure: it also stands
// for a cancelled question, a root that exists already and a pattern, whose members are added one
// by one.
TCustomRootData* TRootSelection::AddScanForPath(const QString& path, bool offerApplyForAll,
                                                TScanType scanType, bool silent)
{
    if (fRestrictedMode)
        return nullptr;
    // Presets the answer so that no question appears. It stays in force until the next adding
    // resets it.
    if (silent)
        fApplyForAllAnswer = AddAndScanNow;
    if (scanType == TScanType::st_Windows) {
        if (hasPattern(path) || TKovPathList::IsUncServer(path)) {
            // A server alone stands for all of its shares.
            QString server = path;
            while (server.endsWith('/') || server.endsWith('\\'))
                server.chop(1);
            ExpandPattern(hasPattern(path) ? path : server + "/*", true, scanType);
            return nullptr;
        }
        // Checked before the question is asked. Unlike ScanDirectory, this place offers no way to
        // add the path anyway.
        const QString unreachable = UnreachableText(path);
        if (!unreachable.isEmpty()) {
            TDialog::ShowError(unreachable, TKovDialogType::dtError, {dbClose}, drClose);
            return nullptr;
        }
    }
    int answer;
    if (fApplyForAllAnswer != -1) {
        answer = fApplyForAllAnswer;
    } else {
        QString shown = TRootList::ToLocal(path);
        // Doubles the backslash before a small n, so that a folder such as "\new" does not read as
        // a line break in the message: it becomes "\\new".
        shown.replace(QStringLiteral("\\n"), QStringLiteral("\\\\n"));
        TKovDialogCustomButtons buttons;
        buttons.Add(tr("Add and &scan now"),
                    tr("Adds the scan to the database and executes the first scan now"), AddAndScanNow);
        buttons.Add(tr("Add to &database"),
                    tr("Adds the scan to the database and opens the scan configuration for further "
                       "settings/scheduling"),
                    AddToDatabase);
        buttons.Add(tr("&Cancel"), QString(), CancelAdding);
        bool applyForAll = false;
        answer =
            TDialog::ShowTaskDialog(Format(tr("Do you want to scan \"%s\" now?"), {shown}),
                                    tr("Scan directory"), QCoreApplication::applicationName(), diQuestion, {},
                                    std::make_shared<TKovDialogCustomButtons>(buttons), AddAndScanNow,
                                    offerApplyForAll ? tr("&Apply for all") : QString(), applyForAll);
        // Whatever was chosen is kept, Cancel included; the remaining members of a pattern are
        // then all passed over without a question.
        if (applyForAll)
            fApplyForAllAnswer = answer;
    }
    TCustomRootData* root = nullptr;
    if (answer == AddAndScanNow) {
        root = ScanDirectory(path, true, scanType);
        if (root)
            AddRootToTree(root, QString(), true, true, false, true);
    } else if (answer == AddToDatabase) {
        root = ScanDirectory(path, false, scanType);
        // With one answer for all, the configuration is not opened for each member; ExpandPattern
        // opens it once for the container.
        if (root && fApplyForAllAnswer != AddToDatabase)
            fHost->ShowConfigureScans(root);
    } else {
        // Nothing was added: the box is filled again from the known roots.
        ReloadRootCombo();
        QCoreApplication::processEvents();
    }
    return root;
}

// Only the last part of the path is a pattern; wildcards before it are taken literally. An empty
// result with an empty error means that nothing matched, while a filled error means that the
// server could not be asked.
QStringList TRootSelection::PatternMembers(const QString& path, QString& error)
{
    const int slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    // "/srv/da*" gives folder "/srv" and pattern "da*". For "/da*" the separator stands at 0, and
    // the folder must be "/" instead of an empty text.
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    const QString pattern = path.mid(slash + 1);
    QStringList members;
    if (TKovPathList::IsUncServer(folder)) {
        // The shares of the server; administrative ones ("$") are no roots.
        QString server, share, rest;
        TSmbClient::SplitUnc(folder, server, share, rest);
        QList<TSmbShareInfo> shares;
        if (const quint32 code = TSmbClient::ListShares(server, shares, error)) {
            // The text from the call is preferred; the system's text for the code stands in when
            // there is none.
            if (error.isEmpty())
                error = SysErrorMessage(code);
            return members;
        }
        // The expression made from the wildcard is anchored: the whole share name has to match, in
        // any case of letters.
        const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                       QRegularExpression::CaseInsensitiveOption);
        for (const TSmbShareInfo& s : shares)
            if (!s.Name.endsWith('$') && match.match(s.Name).hasMatch())
                members << "//" + server + "/" + s.Name;
        return members;
    }
    // Folders only, hidden ones included, sorted by name. A folder that does not exist gives no
    // entries and sets no error.
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        members << entry.absoluteFilePath();
    return members;
}

// Adds every member of a pattern and gathers the added ones under one virtual root named after the
// server. With askEach the user decides for each member and sees the container in the tree;
// without it the members go straight into the database.
TCustomRootData* TRootSelection::ExpandPattern(const QString& path, bool askEach, TScanType scanType)
{
    QString error;
    const QStringList members = PatternMembers(path, error);
    QString server;
    // A failed listing and a server name that cannot be found out end in the same message, before
    // anything is added.
    try {
        if (!error.isEmpty())
            throw Exception(error);
        const int slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
        server = GetServerNameOfPath(slash <= 0 ? QStringLiteral("/") : path.left(slash));
    } catch (const std::exception& e) {
        TDialog::ShowError(ExceptionMessage(e) + CRLF + Format(tr("Server name \"%s\""), {path}),
                           TKovDialogType::dtError, {dbClose}, drClose);
        return nullptr;
    }
    TVirtualRootData* container = nullptr;
    for (const QString& member : members) {
        // Without askEach the members are added without an immediate scan.
        TCustomRootData* root =
            askEach ? AddScanForPath(member, true, scanType, false) : ScanDirectory(member, false, scanType);
        // "No to all" was given for an unreachable folder and ends the whole pattern; members
        // added before stay.
        if (fAddAnywayAnswer == drNoToAll)
            break;
        // Null stands for a member that was declined or exists already; the next one may still be
        // added.
        if (!root || !fRootList)
            continue;
        // Asked for only once a member was really added, so a pattern that adds nothing brings up
        // no container.
        if (!container)
            container = fRootList->GetVirtualRoot(server, false);
        if (container)
            container->AddRoot(root, true, false);
    }
    if (container && askEach) {
        // Without askEach the caller gets the container and nothing is opened here.
        AddRootToTree(container, QString(), false, true, false, true);
        if (fApplyForAllAnswer == AddToDatabase)
            fHost->ShowConfigureScans(container);
    }
    return container;
}

// The leading "::" picks the free function of the same name; without it the method would call
// itself.
void TRootSelection::StartScanServiceIfStopped()
{
    ::StartScanServiceIfStopped();
}

// Adds the path without asking whether to scan it, after the checks its type needs. Answers null
// when nothing was added.
TCustomRootData* TRootSelection::ScanDirectory(const QString& path, bool scanNow, TScanType scanType)
{
    if (fRestrictedMode)
        return nullptr;
    // Done before the root is written, so that the service is asked to run by the time the scan
    // request exists.
    if (scanNow)
        StartScanServiceIfStopped();
    switch (scanType) {
    case TScanType::st_Windows: {
        // scanNow is not passed on: members found this way are only added.
        if (hasPattern(path))
            return ExpandPattern(path, false, scanType);
        // A path of exactly MaxPathLength characters is still accepted.
        if (path.size() > MaxPathLength) {
            TDialog::ShowError(Format(tr("Could not add path \"%s\" to database."), {path}) + CRLF +
                                   tr("Path has more than 255 characters."),
                               TKovDialogType::dtError, {dbClose}, drClose);
            return nullptr;
        }
        const QString unreachable = UnreachableText(path);
        // A plain "Yes" or "No" holds for this folder only, so the next unreachable one is asked
        // about again. The two answers for all skip the question: "Yes to all" lets every later
        // folder pass, "No to all" turns each away below.
        if (!unreachable.isEmpty() && fAddAnywayAnswer != drYesToAll && fAddAnywayAnswer != drNoToAll) {
            fAddAnywayAnswer =
                TDialog::Show(unreachable + CRLF + tr("Do you want to add the directory anyway?"),
                              TKovDialogType::dtError, {dbYes, dbNo, dbYesToAll, dbNoToAll}, drNo);
        }
        if (!unreachable.isEmpty() && (fAddAnywayAnswer == drNo || fAddAnywayAnswer == drNoToAll))
            return nullptr;
        if (fRootList && fRootList->RootExists(path))
            return nullptr;
        return AddRootToDatabase(path, scanNow);
    }
    // These types have no reachability test here. The settings are compared too, so one path can
    // be added once per login or mode.
    case TScanType::st_Linux:
    case TScanType::st_Exchange:
    case TScanType::st_SQL:
        if (fRootList && SameRootExists(*fRootList, path, scanType))
            return nullptr;
        return AddRootToDatabase(path, scanNow);
    default:
        throw EUnknownEnumException(QStringLiteral("TScanType"), qint64(scanType));
    }
}

// Writes the new row and then finds its object by reading the list again, because roots are made
// by the list and not here. Null means that nothing was written or that the new root was not
// found.
TCustomRootData* TRootSelection::AddRootToDatabase(const QString& path, bool scanNow)
{
    TGUIDataBase* db = fConnection->DBRootAccess();
    if (!db || fRestrictedMode)
        return nullptr;
    int id;
    try {
        // A Unix root without its login could never be scanned.
        const TRootSSHLogin login = DefaultRootSSHLogin();
        const bool unix = TRootList::GetScanTypeByPath(path) == TScanType::st_Linux;
        // The login goes along for a Unix path only, and the path decides that, not the scan type
        // the user picked.
        id = db->InsertNewRoot(path, scanNow, unix ? &login : nullptr, 2);
    } catch (const EOleException& e) {
        TDialog::ShowError(ExceptionMessage(e), TKovDialogType::dtError, {dbClose}, drClose);
        return nullptr;
    }
    if (!fRootList)
        RefreshGlobalRoots(false);
    else
        fRootList->Refresh(true);
    // A row was just inserted, so an empty list gets one more read after a pause of 100 ms. If it
    // is still empty, the method gives up.
    if (fRootList && fRootList->IsEmpty()) {
        Wait(100);
        fRootList->Refresh(true);
    }
    if (!fRootList || fRootList->IsEmpty())
        return nullptr;
    fHost->AddNewRootsToScansList();
    TCustomRootData* root = fRootList->GetRootByID(id);
    // The mark lives in memory only and needs the root to be found, so an id without an object
    // leaves none.
    if (root && scanNow)
        fScanRequested.insert(id);
    return root;
}

// Says that a scan was asked for through this object, not that it is still running: only deleting
// the root takes the mark away. AddRootToTree picks its refresh delay by it.
bool TRootSelection::HasScanRequestedMark(const TCustomRootData* root) const
{
    return root && fScanRequested.contains(root->RootID());
}

// ------------------------------------------------------------------ existing roots

void TRootSelection::DeleteSelectedRoot()
{
    TCustomRootData* root = CurrentRoot();
    if (!root) {
        TDialog::Show(tr("No directory is selected."), TKovDialogType::dtInformation, {dbOk}, drOk);
        return;
    }
    // A folder inside a root also has a current root. Without this check deleting it would delete
    // the whole scan.
    if (!fHost->SelectedNodeIsRoot()) {
        TDialog::Show(tr("The selected directory is no root directory.") + CRLF +
                          tr("Only root directories can be removed from the database."),
                      TKovDialogType::dtInformation, {dbOk}, drOk);
        return;
    }
    // An import leaves the tree without a question, as nothing is removed from the database for
    // it.
    if (root->IsXMLImport()) {
        RemoveRootFromTreeView(root, false);
        return;
    }
    RemoveRootFromDatabase(root, true);
}

// The row goes from the database first; only when that worked do the tree, the list of scans and
// the mark follow. After a failure the root therefore stays visible.
bool TRootSelection::RemoveRootFromDatabase(TCustomRootData* root, bool askForPermission)
{
    if (!root)
        return false;
    if (fRestrictedMode) {
        RefuseInRestrictedMode();
        return false;
    }
    if (askForPermission) {
        const QString message = root->GetRemoveMessage();
        // The first line becomes the title, the rest the text: "Delete?\r\nAll data is lost."
        // gives "Delete?" and "All data is lost.". Trimming takes off the "\r". A message of one
        // line has no text.
        const int lineEnd = message.indexOf('\n');
        const QString title = lineEnd < 0 ? message : message.left(lineEnd).trimmed();
        const QString text = lineEnd < 0 ? QString() : message.mid(lineEnd + 1).trimmed();
        if (TDialog::Show(title, text, TKovDialogType::dtWarning, {dbYes, dbNo}, drNo) != drYes)
            return false;
    }
    // Read while the root surely exists; both are needed after the removal has begun.
    const int id = root->RootID();
    const QString path = root->FullPath();
    root->PrepareBeforeDelete();
    if (!root->RemoveFromDatabase()) {
        TDialog::ShowError(
            Format(tr("Could not remove \"%s\" from database."), {path}) + CRLF +
                tr("Please ensure that the database tables are not accessed by any other process."),
            TKovDialogType::dtError, {dbClose}, drClose);
        return false;
    }
    // Needs the object, so it comes before ReloadRootCombo, whose refresh may free a root that is
    // gone from the database.
    RemoveRootFromTreeView(root, false);
    fHost->RemoveRootFromScansList(id);
    fScanRequested.remove(id);
    ReloadRootCombo();
    return true;
}

void TRootSelection::ScanRootNow(TCustomRootData* root, bool silent)
{
    if (!root)
        return;
    if (fRestrictedMode) {
        RefuseInRestrictedMode();
        return;
    }
    if (TSystem::InSaveMode()) {
        TDialog::ShowError(tr("Your operating Windows system was booted in save mode.") + CRLF +
                               tr("No scans can be executed in save mode."),
                           TKovDialogType::dtError, {dbClose}, drClose);
        return;
    }
    // Only a folder of a Windows scan is tested from here. "No" goes on with the scan all the
    // same, "Yes" only when the new location could be stored.
    if (root->IsWindowsScan() && !root->IsAccessible(0)) {
        const QString located =
            Format(tr("The directory \"%s\" could not be located on your file system."), {root->FullPath()}) +
            CRLF + CRLF +
            tr("You may not have sufficient access permissions or the directory no longer exists.");
        // Nobody is there to answer in an automated start, so the scan ends with the message.
        if (Automated()) {
            TDialog::ShowError(located, TKovDialogType::dtError, {dbClose}, drClose);
            return;
        }
        const TKovDialogResult answer = TDialog::Show(
            located + CRLF + CRLF +
                tr("If the directory was renamed or moved choose \"Yes\" to select the new location now.") +
                CRLF + tr("Choose \"Cancel\" to abort the scan.") + CRLF +
                tr("Choose \"No\" to proceed anyway."),
            TKovDialogType::dtInformation, {dbYes, dbNo, dbCancel}, drCancel);
        if (answer == drCancel)
            return;
        if (answer == drYes && !ChangeScanLocation(root))
            return;
    }
    TGlobalOptionsHM* o = options();
    if (!silent && o && o->property("ShowScanNowConfirmationDialog").toBool()) {
        bool doNotShowAgain = false;
        const TKovDialogResult answer =
            TDialog::ShowTaskDialog(Format(tr("Do you want to scan \"%s\" now?"), {root->GetLocalPath()}),
                                    QString(), QCoreApplication::applicationName(), diQuestion,
                                    {dbOk, dbCancel}, drOk, tr("&Do not show again"), doNotShowAgain);
        // Cancel leaves before the tick is looked at, so "Do not show again" is not remembered for
        // a cancelled scan.
        if (answer == drCancel)
            return;
        if (doNotShowAgain)
            o->setProperty("ShowScanNowConfirmationDialog", false);
    }
    if (!silent)
        root->StartObservingServiceIfNotRunning();
    try {
        root->Scan();
        // Set after Scan(), so that a request that could not be written leaves no mark.
        fScanRequested.insert(root->RootID());
    } catch (const EOleException& e) {
        TDialog::ShowError(tr("Error while trying to write to the Database!") + CRLF + ExceptionMessage(e),
                           TKovDialogType::dtError, {dbClose}, drClose);
    }
}

// Answers true only when the new path is stored. ScanRootNow gives up the scan on false, which
// includes a cancelled choice.
bool TRootSelection::ChangeScanLocation(TCustomRootData* root)
{
    if (!root || fRestrictedMode)
        return false;
    QString path;
    if (!fHost->BrowseForFolder(tr("Please select the new location.") + CRLF + tr("Former location: ") + '"' +
                                    root->FullPath() + '"',
                                path) ||
        path.isEmpty())
        return false;
    // Roots get their new path with a closing separator: "/data/new" is stored as "/data/new/".
    if (!path.endsWith('/'))
        path += '/';
    if (!root->UpdatePath(path)) {
        TDialog::ShowError(tr("Error while trying to write to the Database!"), TKovDialogType::dtError,
                           {dbClose}, drClose);
        return false;
    }
    // Shown roots that now match the path leave the tree, so that no node of the former location
    // stays. The loop runs over a copy, since each removal changes ShownRoots().
    for (TCustomRootData* shown : QList<TCustomRootData*>(ShownRoots().begin(), ShownRoots().end()))
        if (shown->PathEquals(path, true))
            RemoveRootFromTreeView(shown, false);
    return true;
}

// ------------------------------------------------------------------ after connecting

bool TRootSelection::UpdateAllRootsDatabaseStructure()
{
    // Stays true only when every root succeeded. The update stands before "&& ok" in the loop, so
    // a failure does not keep the remaining roots from being updated.
    bool ok = true;
    if (!fRootList)
        return ok;
    // A virtual root's views select the columns of its members' tables:
    // those are brought up to date first.
    for (bool virtualRoots : {false, true})
        for (TCustomRootData* root : *fRootList)
            if (root->IsVirtualRoot() == virtualRoots)
                ok = root->UpdateDatabaseStructure() && ok;
    return ok;
}

void TRootSelection::ReopenLastRoots()
{
    if (!fRootList || Automated() || !option("LoadLastOpenedDirectories", false).toBool())
        return;
    // Ids separated by ";". From "12;;x;7" the roots 12 and 7 are opened: empty parts are dropped
    // here, and "x" is no number.
    const QStringList ids = option("LastOpenedRoots", QString()).toString().split(';', Qt::SkipEmptyParts);
    for (const QString& text : ids) {
        bool ok = false;
        const int id = text.trimmed().toInt(&ok);
        if (!ok)
            continue;
        // An id whose root no longer exists is passed over. Each root is opened with selection, so
        // the last one found becomes current.
        if (TCustomRootData* root = fRootList->GetRootByID(id))
            AddRootToTree(root, QString(), false, true, false, true);
    }
}

// Only the first server of the list counts, compared with both names of this computer. No server
// at all counts as here, which a caller that writes must exclude itself.
bool TRootSelection::ObservedHere(TCustomRootData* root)
{
    const QStringList& servers = root->ServerNameList();
    if (servers.isEmpty())
        return true;
    const QString& server = servers.first();
    return server.compare(TSystem::GetComputerName(), Qt::CaseInsensitive) == 0 ||
           server.compare(TSystem::GetDnsHostName(), Qt::CaseInsensitive) == 0;
}

// Records an error for scans that still count as running although the local service is stopped. An
// automated start and restricted mode write nothing.
void TRootSelection::AbortScansOfStoppedLocalService()
{
    if (!fRootList || Automated() || fRestrictedMode)
        return;
    // Only the plain stopped state counts; a service that is missing or just starting leaves the
    // scans alone.
    if (TServiceControl::GetState(AgentServiceName) != ServiceState::Stopped)
        return;
    bool changed = false;
    for (TCustomRootData* root : *fRootList) {
        // The check for an empty server list is needed because ObservedHere answers true for it; a
        // root that names no server is not touched.
        if (!root->InScanProgress() || root->ServerNameList().isEmpty() || !ObservedHere(root))
            continue;
        root->UpdateLastScanTime(Now());
        root->UpdateLastError(
            tr("The scan was aborted: the scan service \"Harrowmere Agent\" is not running."));
        changed = true;
    }
    // One read after the loop is enough, and it must not happen inside: the refresh may change the
    // list being walked.
    if (changed)
        fRootList->Refresh(true);
}

// ------------------------------------------------------------------ restricted mode

TRootSelection::TRestrictedModeFile TRootSelection::ParseRestrictedModeText(const QString& text)
{
    // The text is an optional first line with the connection string, followed by database names.
    // "ConnectionString:;A=1;B=2" and a second line "Db1;Db2" give the string "A=1;B=2" and two
    // names. Without the key at the start the whole text is names.
    static const QString key = QStringLiteral("ConnectionString:");
    TRestrictedModeFile parsed;
    QString names = text;
    if (text.trimmed().startsWith(key)) {
        // Our connection strings hold ";" themselves: the string is the rest
        // of the line.
        const QString trimmed = text.trimmed();
        const int lineEnd = trimmed.indexOf('\n');
        // The length runs from behind the key to the line end; -1 takes the rest when there is
        // only one line.
        QString cs = trimmed.mid(key.size(), lineEnd < 0 ? -1 : lineEnd - key.size()).trimmed();
        if (cs.startsWith(';'))
            cs = cs.mid(1).trimmed();
        parsed.ConnectionString = cs;
        names = lineEnd < 0 ? QString() : trimmed.mid(lineEnd + 1);
    }
    // Semicolons and line ends both separate names, so they may stand on one line or on several.
    for (QString name : names.split(QRegularExpression(QStringLiteral("[;\r\n]")), Qt::SkipEmptyParts)) {
        name = name.trimmed();
        if (!name.isEmpty())
            parsed.AccessibleDatabases << name;
    }
    return parsed;
}

// The existence of the file is what counts. One that cannot be opened also answers true, with an
// empty connection string and no names.
bool TRootSelection::ReadRestrictedModeFile(QString* connectionString)
{
    TGlobalOptionsHM* o = options();
    if (!o)
        return false;
    QFile file(o->IniFileFullPath());
    if (!file.exists())
        return false;
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    const TRestrictedModeFile parsed = ParseRestrictedModeText(text);
    if (connectionString)
        *connectionString = parsed.ConnectionString;
    fAccessibleDatabases = parsed.AccessibleDatabases;
    return true;
}

// Decides with what is known without asking the database. The file goes before the machine setting
// and can also bring the connection string; an empty one keeps the string in use.
void TRootSelection::InitRestrictedMode()
{
    QString cs;
    fRestrictedModeFile = ReadRestrictedModeFile(&cs);
    if (fRestrictedModeFile) {
        if (!cs.isEmpty())
            fConnection->SetConnectionString(cs);
        SetRestrictedMode(true);
        return;
    }
    bool machine = false;
    if (TGlobalOptionsHM* o = options())
        if (TKovRegIniFile* reader = o->RegistryReaderHKLM())
            machine = reader->ReadBool(QString(), QStringLiteral("RestrictedMode"), false);
    SetRestrictedMode(machine);
}

// Decides again with the database's answer. Any one of three reasons is enough: the file, the
// machine setting, or a login without write access. The file is not read again, so
// InitRestrictedMode has to run first.
void TRootSelection::DecideRestrictedMode()
{
    bool on = fRestrictedModeFile;
    if (!on)
        if (TGlobalOptionsHM* o = options())
            if (TKovRegIniFile* reader = o->RegistryReaderHKLM())
                on = reader->ReadBool(QString(), QStringLiteral("RestrictedMode"), false);
    if (!on) {
        TGUIDataBase* db = fConnection->DBAccess();
        // Without a database nothing is known about the rights, and the mode stays off.
        on = db && !db->HasWriteAccess();
    }
    SetRestrictedMode(on);
}

// The host is told only about a change. The field is set first, so that whatever the host asks
// back during the call already sees the new value.
void TRootSelection::SetRestrictedMode(bool value)
{
    if (value == fRestrictedMode)
        return;
    fRestrictedMode = value;
    fHost->ApplyRestrictedMode(value);
}
