#pragma once

#include "WorkItem.h"

#include <QString>

#include <memory>

class TCustomRootData;
class IRootGateway;

// What a scan-state item asks of the main window, on the main thread.
class IScanStateHost {
public:
    virtual ~IScanStateHost() = default;
    // False once the window is going.
    virtual bool MainFormExists() = 0;
    virtual TCustomRootData* CurrentRoot() = 0;
    // The caption, overview and status that show the current root's scan state.
    virtual void ReloadStateViews() = 0;
    // Repaints the list of scans.
    virtual void InvalidateScansList() = 0;
    // Loads the root again into the tree (its scan is done).
    virtual void ReloadRoot(TCustomRootData* pRoot) = 0;
    // Whether the drives panel (list of scans) is shown.
    virtual bool ShowDrivesPanel() = 0;
};

// Follows a root until its scan is complete: re-reads its ROOTS row every
// refresh delay (sooner while a scan runs, as the options say), refreshes
// the window's state displays, and loads the root into the window once the
// scan is done. Termination ends every wait at once.
class TScanStateWorkItem : public TBasicWorkItem {
public:
    // The item reads through its own gateway, a clone of the root's.
    TScanStateWorkItem(TCustomRootData* pRoot, int pRefreshDelay);
    ~TScanStateWorkItem() override;

    void DoWork() override;
    int RefreshDelay() const { return fRefreshDelay; }
    // How often the row was read.
    int Refreshes() const { return fRefreshes; }

    // The window the items report to; none: they report nothing.
    static void SetHost(IScanStateHost* pHost);
    // Starts an item for the root on the global pool.
    static std::shared_ptr<TScanStateWorkItem> Start(TCustomRootData* pRoot, int pRefreshDelay);

private:
    // Reads the row and applies it on the main thread; true while the root
    // still has no completed scan.
    bool RefreshRoot();
    bool FoldersTableReadable(class TDBConnection& pConnection) const;

    TCustomRootData* fRoot;
    std::weak_ptr<bool> fRootAlive;
    int fRootID = -1;
    QString fRootsTable;
    QString fQualifiedFoldersTable;
    int fRefreshDelay;
    int fRefreshes = 0;
    std::unique_ptr<IRootGateway> fDBAccess;
};
