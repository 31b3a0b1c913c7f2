#pragma once

#include "NodeIDMap.h"
#include "TreeNodeHost.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

// The directory tree's data: one node per element of the folder model, in
// the order the folder model adds them and the sort puts them. The nodes do
// not own their elements (folders own what they load, roots their root
// folder). A node with the has-children mark and no children yet is loaded
// when the view expands it (fetchMore), through the loader the tree sets.
class TDirTreeModel : public QAbstractItemModel, public INodeTree {
    Q_OBJECT
public:
    // What the delegate draws besides the display text.
    enum TRole {
        // The element's formatted value for the current view type (unit always shown).
        ValueTextRole = Qt::UserRole + 1,
        // The caption without the value.
        CaptionRole,
        // The element's value over its root folder's, 0..1; -1 when the root's value is 0.
        BarFractionRole,
        // The value in percent of the parent's ("12.5 %"); empty for roots.
        PercentTextRole,
        // The element is shown bold.
        BoldRole,
        // A top-level node or the root folder of a member of a container.
        IsRootRole,
        // The value's view type is signed.
        SignedRole,
        // The icon is drawn ghosted: a deleted element, or one that no
        // longer exists while deleted files are greyed out.
        GhostedRole,
        // The overlay index drawn over the icon; -1 for none.
        OverlayRole,
        // The system image index drawn before the icon; -1 for none.
        StateImageRole
    };

    explicit TDirTreeModel(QObject* pParent = nullptr);
    ~TDirTreeModel() override;

    // Tooltips give the element's long hint; off, the node's text.
    bool LongHints = true;

    // Loads the children of a node that is being expanded.
    using TLoader = std::function<void(PVirtualNode pNode)>;
    void SetLoader(TLoader pLoader) { fLoader = std::move(pLoader); }
    // Applies a check the user gave a node's box; false refuses it.
    using TChecker = std::function<bool(PVirtualNode pNode, bool pChecked)>;
    void SetChecker(TChecker pChecker) { fChecker = std::move(pChecker); }

    // ---- check boxes ----
    // Boxes show while the options ask for them, on every node of a root
    // that is not an XML report. A node's state is its element's
    // (GetCheckState), read once and kept until RefreshCheckStates.
    bool ShowsCheckBox(const QModelIndex& pIndex) const;
    // The element's state is read again for every node (the checked paths changed).
    void RefreshCheckStates();

    // ---- INodeTree ----
    PVirtualNode AddChild(PVirtualNode pParent, TBaseDataHM* pData) override;
    void DeleteNode(PVirtualNode pNode) override;
    void DeleteNodeChildren(PVirtualNode pNode) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void SetCheckType(PVirtualNode pNode, TCheckType pCheckType) override;
    void SetCheckState(PVirtualNode pNode, TCheckState pCheckState) override;
    void InvalidateNode(PVirtualNode pNode) override;
    void Expand(PVirtualNode pNode) override;
    void Select(PVirtualNode pNode) override;
    PVirtualNode FirstChild(PVirtualNode pNode) override;
    PVirtualNode NextSibling(PVirtualNode pNode) override;
    TBaseDataHM* NodeData(PVirtualNode pNode) override;
    bool HasChildren(PVirtualNode pNode) override;
    int ChildCount(PVirtualNode pNode) override;
    int TotalCount(PVirtualNode pNode) override;
    void SetHasChildren(PVirtualNode pNode, bool pHasChildren) override;
    void SortTree() override;
    PVirtualNode SelectedNode() override { return fSelected; }
    PVirtualNode NodeParent(PVirtualNode pNode) override;
    void MoveNode(PVirtualNode pNode, PVirtualNode pParent) override;
    void SetNodeData(PVirtualNode pNode, TBaseDataHM* pData) override;
    qint64 NodeID(PVirtualNode pNode) override { return fIDs.IdOf(pNode); }
    PVirtualNode NodeOfID(qint64 pID) override { return fIDs.NodeOf(pID); }

    // ---- between nodes and indexes ----
    QModelIndex IndexOf(PVirtualNode pNode) const;
    PVirtualNode NodeOf(const QModelIndex& pIndex) const;
    TBaseDataHM* DataOf(const QModelIndex& pIndex) const;
    // The view tells the model which node is selected.
    void SetSelectedNode(PVirtualNode pNode) { fSelected = pNode; }
    // Every node that carries the element goes (its element is going).
    void ForgetData(const TBaseDataHM* pData);
    bool InUpdate() const { return fUpdateCount > 0; }
    // The node's level: 0 for top-level nodes.
    int Level(PVirtualNode pNode) const;
    // The sibling order: top-level nodes keep theirs (0); by name ascending
    // when sorting by name, else descending by the view type's value.
    static int CompareNodes(const TBaseDataHM* pLeft, const TBaseDataHM* pRight, bool pTopLevel,
                            bool pSortByName, TViewType pViewType);
    // The view type the sort and the values use: size changes when they are
    // shown in the tree, else the current view type.
    static TViewType SortViewType();

    // ---- QAbstractItemModel ----
    QModelIndex index(int pRow, int pColumn, const QModelIndex& pParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& pChild) const override;
    int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& pParent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& pParent) const override;
    void fetchMore(const QModelIndex& pParent) override;
    QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
    bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;
    // Dragged elements travel as their paths' file URLs.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& pIndexes) const override;
    Qt::DropActions supportedDragActions() const override;
    // Whether the node's element may start a drag: an existing folder or
    // file below a root.
    bool CanDrag(const QModelIndex& pIndex) const;

signals:
    void ExpandRequested(const QModelIndex& pIndex);
    void SelectRequested(const QModelIndex& pIndex);
    // The node is about to show another element; the one it shows may go
    // right after (a root read again hands its node a new folder).
    void NodeDataAboutToChange(PVirtualNode pNode);

private:
    struct TNode;
    TNode* Of(PVirtualNode pNode) const;
    static PVirtualNode Handle(TNode* pNode) { return reinterpret_cast<PVirtualNode>(pNode); }
    QModelIndex IndexOfNode(TNode* pNode) const;
    void ForgetSubtree(TNode* pNode);
    void SortChildren(TNode* pNode, bool pSortByName, TViewType pViewType);
    void ForgetCheckStates(TNode* pNode);

    std::unique_ptr<TNode> fRoot;
    // Forgets a node's number with the node (ForgetSubtree).
    TNodeIDMap fIDs;
    TLoader fLoader;
    TChecker fChecker;
    PVirtualNode fSelected = nullptr;
    int fUpdateCount = 0;
    bool fSortPending = false;
};
