/*
 * Connects to the database on demand and serves one root at a time from a tree in memory. Roots
 * opens the connection and reads the list; Show depends on both, since it queries the top folder
 * over that connection, and Expand and FindFolder then work on the folder Show left in fTop. The
 * first Show also swaps the current node host for one that hands out the session's tree, and the
 * destructor puts the old one back if nobody else has replaced it. RefreshRoots and Remove drop
 * the shown folders when their root object goes.
 */
#include "AutomationSession.h"

#include "CustomRootData.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "MainForm.h"
#include "MainTreeNodeHost.h"
#include "MemoryNodeTree.h"
#include "RootList.h"

#include <QCoreApplication>

namespace {

// The window's node host with the session's tree in place of the window's.
class TSessionNodeHost : public TMainTreeNodeHost {
public:
    TSessionNodeHost(TMainForm& pForm, TMemoryNodeTree& pTree) : TMainTreeNodeHost(pForm), fTree(pTree) {}
    // The root argument is ignored because the session has a single tree, whichever root is shown.
    INodeTree* RootTree(const TCustomRootData*) override { return &fTree; }

private:
    TMemoryNodeTree& fTree;
};

} // namespace

TAutomationSession::TAutomationSession(TMainForm& pForm) : fForm(pForm) {}

TAutomationSession::~TAutomationSession()
{
    // The folders go first, while the tree and the connection still exist, then the list, which
    // was built on the database's connection, and the database last.
    fTop.reset();
    fRoots.reset();
    fDatabase.reset();
    // Only while the session's host is still the current one: the window
    // clears its own when it goes.
    if (fNodeHost && &TreeNodeHost() == fNodeHost.get())
        SetTreeNodeHost(fOldNodeHost);
}

TRootList* TAutomationSession::Roots()
{
    if (fRoots)
        return fRoots.get();
    TGlobalOptionsHM* options = fForm.Options();
    const QString connectionString = options ? options->ReadConnectionString() : QString();
    if (connectionString.isEmpty()) {
        fLastError =
            QStringLiteral("No database connection configured for Harrowmere (connection string is empty).");
        return nullptr;
    }
    try {
        TGUIDataBase::SetScriptFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/database"));
        auto database = std::make_unique<TGUIDataBase>(connectionString);
        // As the window prepares its database: the ROOTS table made when missing.
        if (!database->CreateDatebaseStructure()) {
            fLastError = QStringLiteral("Cannot access/create database table \"ROOTS\".");
            return nullptr;
        }
        auto roots = std::make_unique<TRootList>(database->GetDBConnection(), nullptr, database.get());
        if (!roots->IsConnected()) {
            fLastError = roots->LastErrorMessage();
            return nullptr;
        }
        // The members are set only once both objects work, so a failed attempt leaves them empty
        // and the next call tries again. A non-null fRoots therefore implies a non-null fDatabase.
        fDatabase = std::move(database);
        fRoots = std::move(roots);
    } catch (const Exception& e) {
        fLastError = e.Message();
        return nullptr;
    }
    return fRoots.get();
}

void TAutomationSession::RefreshRoots()
{
    if (!fRoots)
        return;
    // The ID is taken before the refresh because fCurrent may dangle afterwards; from then on the
    // pointer is compared but not followed.
    const int currentId = fCurrent ? fCurrent->RootID() : -1;
    fRoots->Refresh(true);
    // A refresh may replace the root objects; the shown one is found again.
    if (fCurrent && fRoots->GetRootByID(currentId) != fCurrent) {
        fTop.reset();
        fCurrent = nullptr;
    }
}

void TAutomationSession::AddRoot(const QString& pPath, bool pScanNow)
{
    if (!Roots())
        throw EKovException(fLastError);
    fDatabase->InsertNewRoot(pPath, pScanNow, nullptr);
    RefreshRoots();
}

void TAutomationSession::Show(TCustomRootData* pRoot)
{
    // Showing the same root again keeps the loaded tree and the generation, so element IDs already
    // given out stay valid.
    if (pRoot == fCurrent && fTop)
        return;
    if (!fTree) {
        fTree = std::make_unique<TMemoryNodeTree>();
        fOldNodeHost = &TreeNodeHost();
        fNodeHost = std::make_unique<TSessionNodeHost>(fForm, *fTree);
        SetTreeNodeHost(fNodeHost.get());
    }
    // The old root is let go before the query, so a failed read leaves nothing shown rather than
    // the earlier root.
    fTop.reset();
    fCurrent = nullptr;
    std::unique_ptr<TFolderDataHM> top = fDatabase->QueryRootFolderByRoot(pRoot, false, true);
    if (!top)
        throw EKovException(QStringLiteral("The folders of the root \"%1\" cannot be read from the database.")
                                .arg(pRoot->FullPath()));
    top->AddToTree(*fTree, true);
    fTop = std::move(top);
    fCurrent = pRoot;
    ++fGeneration;
}

void TAutomationSession::Expand(int pLevels)
{
    if (fTop)
        Expand(fTop.get(), pLevels);
}

void TAutomationSession::Expand(TFolderDataHM* pFolder, int pLevels)
{
    if (pLevels <= 0)
        return;
    // With pLevels 2 the top folder and its direct subfolders are expanded; the calls for the
    // level below arrive with 0 and return.
    ExpandNode(pFolder);
    for (TBaseDataHM* child = pFolder->GetFirstChild(); child; child = child->GetNextSibling())
        if (auto* folder = dynamic_cast<TFolderDataHM*>(child))
            Expand(folder, pLevels - 1);
}

void TAutomationSession::ExpandNode(TFolderDataHM* pFolder)
{
    if (fTree && !pFolder->IsExpanded())
        pFolder->ExpandTreeNode(*fTree, nullptr, true, false);
}

// Walks down one level at a time, following the child whose path is a prefix of pPath. Both sides
// are compared with a closing slash, so "/data/a/" does not match "/data/ab/"; pPath must
// therefore end in a slash itself, or the folder is not found. The comparison is case-sensitive.
TFolderDataHM* TAutomationSession::FindFolder(const QString& pPath)
{
    TFolderDataHM* folder = fTop.get();
    while (folder) {
        QString here = folder->GetFullPath();
        if (!here.endsWith(QLatin1Char('/')))
            here += QLatin1Char('/');
        if (here == pPath)
            return folder;
        if (!pPath.startsWith(here))
            return nullptr;
        // Children exist only after the folder is expanded, so this has to precede GetFirstChild.
        ExpandNode(folder);
        TFolderDataHM* next = nullptr;
        for (TBaseDataHM* child = folder->GetFirstChild(); child && !next; child = child->GetNextSibling()) {
            auto* sub = dynamic_cast<TFolderDataHM*>(child);
            if (!sub)
                continue;
            QString path = sub->GetFullPath();
            if (!path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            if (pPath.startsWith(path))
                next = sub;
        }
        folder = next;
    }
    return nullptr;
}

void TAutomationSession::Remove(TCustomRootData* pRoot)
{
    // Copied up front for the error text, so that the message does not depend on pRoot after the
    // deletion was tried.
    const QString path = pRoot->FullPath();
    if (pRoot == fCurrent) {
        fTop.reset();
        fCurrent = nullptr;
        ++fGeneration;
    }
    pRoot->PrepareBeforeDelete();
    if (!pRoot->RemoveFromDatabase())
        throw EKovException(QStringLiteral("Could not remove \"%1\" from database.").arg(path));
    RefreshRoots();
}
