#pragma once

#include "TreeNodeHost.h"

class TMainForm;

// The environment the tree's nodes see in the GUI program: the options, the
// roots, the main window's directory tree and fonts.
class TMainTreeNodeHost : public TDefaultTreeNodeHost {
public:
    explicit TMainTreeNodeHost(TMainForm& pForm) : fForm(pForm) {}

    bool HasOptions() override;
    bool UseAlwaysUNC() override { return false; }
    bool GreyOutDeletedFiles() override;
    // From the options' checked-path list.
    TCheckState CheckStateByPath(const QString& pPath) override;
    TCheckedPathList* GlobalCheckedPaths() override;
    TDateFormat DateTimeFormat() override;
    TSizeFormat ScreenSizeFormat() override;
    // The columns the options show on screen, in their order.
    TViewTypes Columns() override;
    TNodeRootInfo RootInfo(const TCustomRootData* pRoot) override;
    TViewType OptionsViewType() override;
    bool HasMainForm() override { return true; }
    bool ShowDetailsPlain() override;
    // While the window exports, metadata is computed where the export asks.
    bool ForceSyncCalculationOfMetaData() override;
    // The window's: the options' view type, or its growth while the tree
    // shows growth.
    TViewType CurrentViewType() override;
    bool ShowCompareInTreeView() override;
    bool CurrentRootIsVirtual() override;
    int SpaceWidth() override;
    int TextWidth(const QString& pText) override;
    bool IsAutomationServer() override;
    QColor WindowTextColor() override;
    QColor GrayTextColor() override;
    INodeTree* RootTree(const TCustomRootData* pRoot) override;
    const TSearchOptionCollectionHM* SearchFilter() override;
    bool TryReConnect() override;
    bool ShellInvokeVerbOnObjects(const QStringList& pPaths, const QString& pVerb, bool pShowErrors) override;
    // What the element's root allows.
    bool CanRename(const TCustomRootData* pRoot, const QString& pPath) override;
    // Renames the object on disk; the shell shows why it could not.
    bool ShellRename(const QString& pPath, QString& pNewName) override;
    bool ShowShellContextMenu(const QStringList& pPaths, const QPoint& pPosition) override;
    // Read from the database on the main thread when the file's root saves
    // checksums; empty elsewhere.
    QString StoredMD5CheckSum(const TBaseDataHM* pNode) override;
    // The extension and owner statistics of the charts and lists, read on
    // the root's connection at the node's point in time.
    TNodeTotals QueryExtensionTotals(const TBaseDataHM* pNode) override;
    TNodeTotals QueryOwnerTotals(const TBaseDataHM* pNode) override;
    bool ReadsNodeTotals() override { return true; }
    // A folder's compression changes with everything below it, on the worker
    // pool; every path that failed is logged as a warning.
    void QueueCompression(const QString& pPath, bool pDecompress) override;
    // The same, and then the element's rows and nodes take the new flag.
    void QueueElementCompression(const TCompressionTarget& pTarget) override;

private:
    TMainForm& fForm;
};
