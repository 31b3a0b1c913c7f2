#pragma once

#include "DateUtils.h"
#include "SizeData.h"
#include "SizeFormat.h"
#include "ViewTypes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#ifndef HARROWMERE_SERVICE
#include <QColor>
#include <QFont>
#include <QPoint>
#endif

class TBaseDataHM;
class TCustomMetaDataCache;
class TCustomRootData;
class TSearchOptionCollectionHM;
class IHierarchicalRoot;
class TKovPathList;
class TCheckedPathList;

// What a node needs to know about the scan root it belongs to. The nodes never
// call the root class themselves: the host reads these values from it, so the
// node classes build and test without the root, the main window or the options.
struct TNodeRootInfo {
    QChar PathDelimiter = u'\\';
    QString Title;
    bool HasBeenScanned = true;
    bool ScanPaused = false;
    bool InScanProgress = false;
    // A scan of the root is running (the root's scanning state).
    bool IsScanning = false;
    QString ErrorText;
    bool HasLastScanTime = true;
    int NotScannedOverlayIndex = -1;
    bool IsWindows = true;
    bool IsSSH = false;
    bool IsExchange = false;
    bool IsVirtual = false;
    bool IsXMLReport = false;
    qint64 RealSize = 0;
    // Time of the earlier state the root shows; 0 when it shows the current one.
    TDateTime PreviousSizesTime = 0;
    QString CostUnit;
    bool CleanCollect = true;
};

// An element whose compression is to change, as its rows know it: what the
// database needs once the disk changed, taken when the change is asked for
// (the element may be gone when the change ends).
struct TCompressionTarget {
    QString Path;
    bool Decompress = false;
    bool IsFolder = false;
    qint32 ElementID = 0;
    // A folder's nested-set range; a file's folder's left number twice.
    qint32 NSLeft = 0;
    qint32 NSRight = 0;
    QString TablePrefix;
    quint32 Attributes = 0;
};

// Rows of a grouped statistics query: the group's key and its totals.
using TNodeTotals = QList<QPair<QString, TBasicSizeData>>;

// The check marks of the tree and list controls.
enum class TCheckState {
    csUncheckedNormal,
    csUncheckedPressed,
    csCheckedNormal,
    csCheckedPressed,
    csMixedNormal,
    csMixedPressed
};
// The box a check state shows: the pressed states count like their normal ones.
inline Qt::CheckState ToQtCheckState(TCheckState pState)
{
    switch (pState) {
    case TCheckState::csCheckedNormal:
    case TCheckState::csCheckedPressed:
        return Qt::Checked;
    case TCheckState::csMixedNormal:
    case TCheckState::csMixedPressed:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}
enum class TCheckType { ctNone, ctTriStateCheckBox, ctCheckBox, ctRadioButton, ctButton };

#ifndef HARROWMERE_SERVICE
// A tree or list control's node, opaque to the model.
struct TVirtualNode;
using PVirtualNode = TVirtualNode*;

// The tree or list control a node is shown in, reduced to what nodes do with it.
class INodeTree {
public:
    virtual ~INodeTree() = default;
    // A new child of the parent (top level for none) carrying the node object.
    virtual PVirtualNode AddChild(PVirtualNode parent, TBaseDataHM* data) = 0;
    virtual void DeleteNode(PVirtualNode node) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void SetCheckType(PVirtualNode node, TCheckType checkType) = 0;
    virtual void SetCheckState(PVirtualNode node, TCheckState checkState) = 0;
    virtual void InvalidateNode(PVirtualNode node) = 0;
    virtual void Expand(PVirtualNode node) = 0;
    virtual void Select(PVirtualNode node) = 0;
    virtual PVirtualNode FirstChild(PVirtualNode node) = 0;
    virtual PVirtualNode NextSibling(PVirtualNode node) = 0;
    virtual TBaseDataHM* NodeData(PVirtualNode node) = 0;
    virtual bool HasChildren(PVirtualNode node) = 0;
    virtual int ChildCount(PVirtualNode node) = 0;
    // The node and everything below it.
    virtual int TotalCount(PVirtualNode node) = 0;
    // Marks whether the node shows an expander before its children are read.
    virtual void SetHasChildren(PVirtualNode, bool) {}
    // Sorts the whole tree again by the current column.
    virtual void SortTree() {}
    virtual PVirtualNode SelectedNode() { return nullptr; }
    virtual PVirtualNode NodeParent(PVirtualNode) { return nullptr; }
    // Moves the node with its children to the end of the parent's children
    // (none: the top level).
    virtual void MoveNode(PVirtualNode, PVirtualNode) {}
    // Deletes every child of the node (the node stays).
    virtual void DeleteNodeChildren(PVirtualNode node)
    {
        while (PVirtualNode child = FirstChild(node))
            DeleteNode(child);
    }
    // Lets the node carry another node object.
    virtual void SetNodeData(PVirtualNode, TBaseDataHM*) {}
    // The number by which views outside the tree name the node: positive and
    // even, the node's own for its life and never reused (TNodeIDMap); 0 for none.
    virtual qint64 NodeID(PVirtualNode node) = 0;
    // The node of such a number; none once the node has left the tree.
    virtual PVirtualNode NodeOfID(qint64 id) = 0;
};
#endif

// The environment of the node classes: the options, the root, the main window
// and the shell, as far as the nodes ask them. The GUI and the service each
// install one; without one a default host answers as a program without options
// and without main window.
class ITreeNodeHost {
public:
    virtual ~ITreeNodeHost() = default;

    // ---- Options ----
    // False while the program runs without options object.
    virtual bool HasOptions() = 0;
    virtual bool UseAlwaysUNC() = 0;
    virtual bool GreyOutDeletedFiles() = 0;
    virtual TDateFormat DateTimeFormat() = 0;
    // The size format of the screen medium (hints and captions).
    virtual TSizeFormat ScreenSizeFormat() = 0;
    // The columns the details list shows; the long hint lists these.
    virtual TViewTypes Columns() = 0;
    virtual bool ShowDetailsPlain() = 0;
    virtual bool ForceSyncCalculationOfMetaData() = 0;
    virtual TCheckState CheckStateByPath(const QString& path) = 0;

    // ---- Root ----
    virtual TNodeRootInfo RootInfo(const TCustomRootData* root) = 0;
    virtual double CostOfSize(const TCustomRootData* root, qint64 allocatedSize) = 0;
    // -1, 0 or 1: the roots in order of their paths.
    virtual int CompareRootPaths(const TCustomRootData* a, const TCustomRootData* b) = 0;

    // ---- Life of nodes ----
    // Called first when a node goes, so that caches keyed by it forget it.
    virtual void NodeDestroyed(const TBaseDataHM* node) = 0;

#ifndef HARROWMERE_SERVICE
    // ---- Display options ----
    virtual bool ColorForCompressed() = 0;
    // Folder icons by type only, without reading the folder.
    virtual bool DetermineIconsOnFileExt()
    {
        return true;
    }
    virtual bool PercentBoldMode() = 0;
    virtual double BoldValue() = 0;
    // The options' current view type (main size column).
    virtual TViewType OptionsViewType() = 0;
    virtual bool SearchMode() = 0;
    virtual bool WebClientMode() = 0;
    virtual QString SearchInformation() = 0;
    // Pixel width of a blank in the tree font.
    virtual int SpaceWidth() = 0;

    // ---- Main window ----
    virtual bool HasMainForm() = 0;
    virtual bool ShowCompareInTreeView() = 0;
    virtual TViewType CurrentViewType() = 0;
    virtual bool CurrentRootIsVirtual() = 0;
    // Whether the list is the main window's top-files list.
    virtual bool IsTopFilesList(const INodeTree*)
    {
        return false;
    }
    // Pixel width of the text on the main form's canvas.
    virtual int TextWidth(const QString& text) = 0;
    virtual bool IsAutomationServer() = 0;
    virtual QColor WindowTextColor() = 0;
    virtual QColor GrayTextColor() = 0;
    // The colour of a stored colour value (0x00BBGGRR or a system colour).
    virtual QColor ToColor(quint32 colorValue) = 0;

    // ---- Root's tree and shell ----
    // The directory tree the root's nodes are shown in; none without.
    virtual INodeTree* RootTree(const TCustomRootData* root) = 0;
    virtual bool CanRename(const TCustomRootData* root, const QString& path) = 0;
    // Renames the object; the shell may change the new name. False on a shell error.
    virtual bool ShellRename(const QString& path, QString& newName) = 0;
    virtual bool ShellInvokeVerb(const QString& path, const QString& verb) = 0;
    // Runs the verb on the objects at once (a shell object's MultiObjects),
    // the shell showing its own errors only when asked; false when it did
    // not run.
    virtual bool ShellInvokeVerbOnObjects(const QStringList&, const QString&, bool)
    {
        return false;
    }
    // Shows the shell's context menu of the objects at the screen position;
    // false when there is none to show.
    virtual bool ShowShellContextMenu(const QStringList&, const QPoint&)
    {
        return false;
    }
    // Queues the compression change of the object on the worker pool.
    virtual void QueueCompression(const QString& path, bool decompress) = 0;
    // The same for an element: a host with a database records the change in
    // the element's rows once the disk changed.
    virtual void QueueElementCompression(const TCompressionTarget& target)
    {
        QueueCompression(target.Path, target.Decompress);
    }
    virtual void SetRootCleanCollect(const TCustomRootData* root) = 0;
    // The totals of the files below the node grouped by extension (key
    // without dot) or by owner, read with the options' search filter at the
    // root's earlier-state time. Database errors are shown by the host and
    // give no rows.
    virtual TNodeTotals QueryExtensionTotals(const TBaseDataHM* node) = 0;
    virtual TNodeTotals QueryOwnerTotals(const TBaseDataHM* node) = 0;
    // Whether the two read the database (a program that shows statistics):
    // a reader of a whole branch reads them in bulk only then.
    virtual bool ReadsNodeTotals() { return false; }
    // The root as the charts and exports see it; none without.
    virtual IHierarchicalRoot* HierarchicalRoot(const TCustomRootData* root) = 0;
    // ---- Metadata ----
    // A new metadata cache for an element of the root: the root's own kind
    // (CreateMetaDataCache of the root), a plain local one without root.
    virtual std::unique_ptr<TCustomMetaDataCache> CreateMetaDataCache(const TCustomRootData* root);
    // The MD5 checksum the scan stored for the file when its root saves
    // them; empty when there is none (the file is read then).
    virtual QString StoredMD5CheckSum(const TBaseDataHM*)
    {
        return QString();
    }

    // ---- Loading ----
    // The options' current file filter; none when no filter is set.
    virtual const TSearchOptionCollectionHM* SearchFilter()
    {
        return nullptr;
    }
    // The options' list of checked paths; none without.
    virtual TCheckedPathList* GlobalCheckedPaths()
    {
        return nullptr;
    }
    // Asks the main window to connect again after a lost connection; true
    // when it is connected again.
    virtual bool TryReConnect()
    {
        return false;
    }
#endif
};

// Answers as a program without options, main window, shell or database.
class TDefaultTreeNodeHost : public ITreeNodeHost {
public:
    bool HasOptions() override { return false; }
    bool UseAlwaysUNC() override { return false; }
    bool GreyOutDeletedFiles() override { return false; }
    TDateFormat DateTimeFormat() override { return dfDateTimeShort; }
    TSizeFormat ScreenSizeFormat() override;
    TViewTypes Columns() override;
    bool ShowDetailsPlain() override { return false; }
    bool ForceSyncCalculationOfMetaData() override { return false; }
    TCheckState CheckStateByPath(const QString&) override { return TCheckState::csUncheckedNormal; }
    TNodeRootInfo RootInfo(const TCustomRootData*) override { return TNodeRootInfo(); }
    double CostOfSize(const TCustomRootData*, qint64) override { return 0; }
    int CompareRootPaths(const TCustomRootData*, const TCustomRootData*) override { return 0; }
    void NodeDestroyed(const TBaseDataHM*) override {}

#ifndef HARROWMERE_SERVICE
    bool ColorForCompressed() override
    {
        return false;
    }
    bool PercentBoldMode() override
    {
        return false;
    }
    double BoldValue() override
    {
        return 0;
    }
    TViewType OptionsViewType() override
    {
        return vt_Size;
    }
    bool SearchMode() override
    {
        return false;
    }
    bool WebClientMode() override
    {
        return false;
    }
    QString SearchInformation() override
    {
        return QString();
    }
    int SpaceWidth() override
    {
        return 4;
    }
    bool HasMainForm() override
    {
        return false;
    }
    bool ShowCompareInTreeView() override
    {
        return false;
    }
    TViewType CurrentViewType() override
    {
        return vt_Size;
    }
    bool CurrentRootIsVirtual() override
    {
        return false;
    }
    int TextWidth(const QString&) override
    {
        return 100;
    }
    bool IsAutomationServer() override
    {
        return false;
    }
    QColor WindowTextColor() override
    {
        return QColor(Qt::black);
    }
    QColor GrayTextColor() override
    {
        return QColor(0x6D, 0x6D, 0x6D);
    }
    QColor ToColor(quint32 colorValue) override;
    INodeTree* RootTree(const TCustomRootData*) override
    {
        return nullptr;
    }
    bool CanRename(const TCustomRootData*, const QString&) override
    {
        return false;
    }
    bool ShellRename(const QString&, QString&) override
    {
        return false;
    }
    bool ShellInvokeVerb(const QString&, const QString&) override
    {
        return false;
    }
    // Changes the compression on the worker pool; a failure is logged.
    void QueueCompression(const QString& path, bool decompress) override;
    void SetRootCleanCollect(const TCustomRootData*) override {}
    TNodeTotals QueryExtensionTotals(const TBaseDataHM*) override
    {
        return {};
    }
    TNodeTotals QueryOwnerTotals(const TBaseDataHM*) override
    {
        return {};
    }
    IHierarchicalRoot* HierarchicalRoot(const TCustomRootData*) override
    {
        return nullptr;
    }
#endif
};

// The installed host, or a shared default host when none is installed.
ITreeNodeHost& TreeNodeHost();
// Installs the host (none: back to the default); the caller keeps it alive.
void SetTreeNodeHost(ITreeNodeHost* host);
