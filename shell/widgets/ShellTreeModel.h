#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>

#include <functional>
#include <memory>
#include <vector>

class TKovShellTree;
class TKovShellTreeNode;

// The lazy model under the shell tree: its rows are the tree's nodes, and a
// node's children are read by the tree when the view first asks for them
// (fetchMore). Every change of the node structure goes through here.
class TKovShellTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Roles beyond Qt's own.
    enum { NodeRole = Qt::UserRole + 1, OverlayRole, StateImageRole, SeparatorRole, SelectedIconRole };

    explicit TKovShellTreeModel(TKovShellTree* tree);
    ~TKovShellTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    int RootCount() const { return int(fRoots.size()); }
    TKovShellTreeNode* Root(int index) const { return fRoots.at(std::size_t(index)).get(); }
    TKovShellTreeNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TKovShellTreeNode* node) const;
    // The number of nodes in the whole tree.
    int NodeCount() const;

    // Appends a new node below the parent (nullptr: a root).
    TKovShellTreeNode* AddNode(TKovShellTreeNode* parent);
    void DeleteNode(TKovShellTreeNode* node);
    void DeleteChildren(TKovShellTreeNode* node);
    void Clear();
    // Orders the children (nullptr: the roots) by a comparison that answers
    // below, equal or above zero; equal nodes keep their order.
    void SortChildren(TKovShellTreeNode* node,
                      const std::function<int(const TKovShellTreeNode*, const TKovShellTreeNode*)>& compare);
    void NodeChanged(const TKovShellTreeNode* node);

private:
    std::vector<std::unique_ptr<TKovShellTreeNode>>& siblingsOf(TKovShellTreeNode* parent);
    QIcon iconOf(int index) const;

    TKovShellTree* fTree;
    std::vector<std::unique_ptr<TKovShellTreeNode>> fRoots;
    mutable QHash<int, QIcon> fIcons;
};
