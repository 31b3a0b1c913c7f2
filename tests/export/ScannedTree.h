#pragma once

// A folder scanned into a fresh embedded database by the benchmark program
// (as the agent scans it) and its root loaded as the directory tree loads
// it. Exports walk it; it loads further levels on demand.
#include "CustomRootData.h"
#include "FirebirdEmbedded.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "MemoryNodeTree.h"
#include "NodeReads.h"
#include "OptionsTreeNodeHost.h"
#include "RootList.h"
#include "StatisticsCollections.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TreeNodeHost.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

// The tree as the window's sorts: a sort asked for while an update runs
// happens once when the outermost update ends. Counts the sorts done.
class TSortingNodeTree : public TMemoryNodeTree {
public:
    void BeginUpdate() override { ++fUpdates; }
    void EndUpdate() override
    {
        if (fUpdates > 0 && --fUpdates == 0 && fPending) {
            fPending = false;
            ++SortsDone;
        }
    }
    void SortTree() override
    {
        if (fUpdates > 0)
            fPending = true;
        else
            ++SortsDone;
    }
    int SortsDone = 0;

private:
    int fUpdates = 0;
    bool fPending = false;
};

class TScannedTreeHost : public TOptionsTreeNodeHost {
public:
    INodeTree* RootTree(const TCustomRootData*) override { return &View; }
    // With ReadsTotals, the nodes read their extension and owner statistics
    // from the database, as in the window.
    TNodeTotals QueryExtensionTotals(const TBaseDataHM* pNode) override
    {
        return ReadsTotals ? ReadNodeTotals(pNode, false, SearchFilter()) : TNodeTotals();
    }
    TNodeTotals QueryOwnerTotals(const TBaseDataHM* pNode) override
    {
        return ReadsTotals ? ReadNodeTotals(pNode, true, SearchFilter()) : TNodeTotals();
    }
    bool ReadsNodeTotals() override { return ReadsTotals; }
    TSortingNodeTree View;
    bool ReadsTotals = false;
};

class TScannedTree {
public:
    // Scans the folder; Error() tells what went wrong (the tree is then empty).
    // On MariaDB without a server, Unavailable() tells why.
    explicit TScannedTree(const QString& pFolder, TDBType pEngine = FIREBIRD)
    {
        SetTreeNodeHost(&fHost);
        TGUIDataBase::SetScriptFolder(TestEnv::binDir() + "/database");
        TGUIDataBase::LocalServerName = [] { return QString(); };
        fConnection =
            FreshTestDatabase(pEngine, fDatabaseFolder = TestEnv::makeTempDir("scandb"), &fUnavailable);
        if (fConnection.isEmpty()) {
            fError = "no database: " + fUnavailable;
            return;
        }
        QProcess bench;
        bench.start(HM_BENCH_PROGRAM, {"scan", pFolder, "--db", fConnection});
        if (!bench.waitForFinished(120000) || bench.exitCode() != 0) {
            fError = "scan failed: " + QString::fromUtf8(bench.readAllStandardError());
            return;
        }
        Open(fConnection);
    }
    // The scanned database opened again through another connection string
    // (another account, say); Error() tells what went wrong.
    void Open(const QString& pConnectionString)
    {
        if (fTop)
            fHost.View.DeleteNode(fTop->GetVirtualNode());
        fTop.reset();
        fRoots.reset();
        fDatabase = std::make_unique<TGUIDataBase>(pConnectionString);
        fRoots = std::make_unique<TRootList>(fDatabase->GetDBConnection(), nullptr, fDatabase.get());
        if (fRoots->Count() != 1) {
            fError = "the database holds no single root";
            return;
        }
        fTop = fDatabase->QueryRootFolderByRoot((*fRoots)[0], false, true);
        if (!fTop) {
            fError = "the root folder cannot be read";
            return;
        }
        fTop->AddToTree(fHost.View, true);
    }
    ~TScannedTree()
    {
        fTop.reset();
        fRoots.reset();
        fDatabase.reset();
        SetTreeNodeHost(nullptr);
        QDir(fDatabaseFolder).removeRecursively();
    }
    TScannedTree(const TScannedTree&) = delete;
    TScannedTree& operator=(const TScannedTree&) = delete;

    const QString& Error() const { return fError; }
    const QString& Unavailable() const { return fUnavailable; }
    const QString& ConnectionString() const { return fConnection; }
    // The root folder read again, nothing below it loaded.
    void Reload()
    {
        if (fTop)
            fHost.View.DeleteNode(fTop->GetVirtualNode());
        fTop = fDatabase->QueryRootFolderByRoot((*fRoots)[0], false, true);
        if (fTop)
            fTop->AddToTree(fHost.View, true);
    }
    TFolderDataHM* Top() const { return fTop.get(); }
    TCustomRootData* Root() const { return fRoots ? (*fRoots)[0] : nullptr; }
    TMemoryNodeTree& View() { return fHost.View; }
    TScannedTreeHost& Host() { return fHost; }
    TGUIDataBase* Database() const { return fDatabase.get(); }

private:
    TScannedTreeHost fHost;
    QString fConnection;
    QString fDatabaseFolder;
    QString fError;
    QString fUnavailable;
    std::unique_ptr<TGUIDataBase> fDatabase;
    std::unique_ptr<TRootList> fRoots;
    std::unique_ptr<TFolderDataHM> fTop;
};
