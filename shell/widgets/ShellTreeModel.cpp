/*
 * Presents the tree's nodes to Qt views and carries out each insertion, removal and sort with the
 * signals Qt demands. An index holds a raw node pointer and the node's fRow, so fRow must equal
 * the node's place in its sibling list whenever views can ask. Roots live in fRoots and other
 * nodes in their parent's fChildren; siblingsOf hides the difference. Reading children, loading
 * images and renaming are passed on to the tree.
 */
#include "ShellTreeModel.h"

#include "ShellTree.h"
#include "ShellTreeNode.h"
#include "SystemIconPainter.h"

#include <QPixmap>

#include <algorithm>

TKovShellTreeModel::TKovShellTreeModel(TKovShellTree* tree) : QAbstractItemModel(tree), fTree(tree) {}

TKovShellTreeModel::~TKovShellTreeModel()
{
    // Node destructors run here, while the model's other members still exist.
    fRoots.clear();
}

TKovShellTreeNode* TKovShellTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TKovShellTreeNode*>(index.internalPointer()) : nullptr;
}

// Builds the index from the node alone, without a search, which is why a stale fRow would give a
// wrong index.
QModelIndex TKovShellTreeModel::IndexOf(const TKovShellTreeNode* node) const
{
    return node ? createIndex(node->fRow, 0, const_cast<TKovShellTreeNode*>(node)) : QModelIndex();
}

QModelIndex TKovShellTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // An invalid parent index stands for the invisible top level, whose children are the roots.
    const TKovShellTreeNode* p = NodeOf(parent);
    if (!p)
        return row < RootCount() ? createIndex(row, 0, fRoots[std::size_t(row)].get()) : QModelIndex();
    return row < p->Count() ? createIndex(row, 0, p->Item(row)) : QModelIndex();
}

QModelIndex TKovShellTreeModel::parent(const QModelIndex& child) const
{
    const TKovShellTreeNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TKovShellTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const TKovShellTreeNode* p = NodeOf(parent);
    return p ? p->Count() : RootCount();
}

int TKovShellTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// A node marked HasChildren counts as a parent before any child is read, so the view offers to
// expand it and fetchMore gets its chance.
bool TKovShellTreeModel::hasChildren(const QModelIndex& parent) const
{
    const TKovShellTreeNode* p = NodeOf(parent);
    if (!p)
        return !fRoots.empty();
    return p->Count() > 0 || (p->HasChildren && !p->IsSeparator());
}

bool TKovShellTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const TKovShellTreeNode* p = NodeOf(parent);
    // Turns false as soon as one child exists, so a filled node is not read again. Nodes flagged
    // sitExpandIfHasChildren are left out of fetching on demand.
    return p && p->HasChildren && p->Count() == 0 && p->IsFolder() && !p->IsSeparator() &&
           !(p->Flags & sitExpandIfHasChildren);
}

void TKovShellTreeModel::fetchMore(const QModelIndex& parent)
{
    if (TKovShellTreeNode* p = NodeOf(parent))
        fTree->PopulateNode(p);
}

// Keeps one 16-pixel icon per image index. An index without a picture is stored as well, so it is
// not looked up again.
QIcon TKovShellTreeModel::iconOf(int index) const
{
    if (index < 0)
        return {};
    auto it = fIcons.find(index);
    if (it == fIcons.end())
        it = fIcons.insert(index, QIcon(QPixmap::fromImage(TSystemIconPainter::Image(index, 16))));
    return *it;
}

QVariant TKovShellTreeModel::data(const QModelIndex& index, int role) const
{
    TKovShellTreeNode* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->Text;
    case Qt::DecorationRole:
        if (node->IsSeparator())
            return {};
        // ImageIndex is read again after this call, as the update may have set it; if it is still
        // negative, iconOf gives an empty icon.
        if (node->ImageIndex < 0)
            fTree->UpdateNode(node, true, nullptr); // drawn for the first time
        return iconOf(node->ImageIndex);
    case SelectedIconRole:
        return iconOf(node->SelectedIndex >= 0 ? node->SelectedIndex : node->ImageIndex);
    case Qt::ForegroundRole: {
        // Later tests win: a node both compressed and encrypted, with both options on, turns
        // green. Cut changes only the alpha, to 128 of 255, and so keeps whichever colour was
        // chosen.
        QColor color = node->TextColor;
        if (node->IsCompressed() && fTree->Option(soColorCompressed))
            color = Qt::blue;
        if (node->IsEncrypted() && fTree->Option(soColorEncrypted))
            color = QColor(0, 128, 0);
        if (node->Cut)
            color.setAlpha(128);
        return color;
    }
    case OverlayRole:
        return node->OverlayIndex;
    case StateImageRole:
        return node->StateIndex;
    case SeparatorRole:
        return node->IsSeparator();
    case NodeRole:
        return QVariant::fromValue<void*>(node);
    default:
        return {};
    }
}

// Success is whatever DoRename answers; no dataChanged is emitted here.
bool TKovShellTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TKovShellTreeNode* node = NodeOf(index);
    if (!node || role != Qt::EditRole)
        return false;
    return fTree->DoRename(node, value.toString());
}

Qt::ItemFlags TKovShellTreeModel::flags(const QModelIndex& index) const
{
    const TKovShellTreeNode* node = NodeOf(index);
    // The invalid index is the empty area of the view, which still takes drops.
    if (!node)
        return Qt::ItemIsDropEnabled;
    // A separator is a row nobody can pick.
    if (node->IsSeparator())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // Roots can be selected and dropped on, but not dragged or renamed.
    if (node->Parent()) {
        f |= Qt::ItemIsDragEnabled;
        if (!fTree->ReadOnly)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

int TKovShellTreeModel::NodeCount() const
{
    int count = 0;
    for (const auto& root : fRoots)
        for (const TKovShellTreeNode* n = root.get(); n; n = n->GetNext())
            ++count;
    return count;
}

std::vector<std::unique_ptr<TKovShellTreeNode>>& TKovShellTreeModel::siblingsOf(TKovShellTreeNode* parent)
{
    return parent ? parent->fChildren : fRoots;
}

// The new node comes back with default fields and is already visible to views, so changes made to
// it afterwards need NodeChanged to be shown.
TKovShellTreeNode* TKovShellTreeModel::AddNode(TKovShellTreeNode* parent)
{
    auto& siblings = siblingsOf(parent);
    const int row = int(siblings.size());
    beginInsertRows(IndexOf(parent), row, row);
    siblings.push_back(std::make_unique<TKovShellTreeNode>(fTree, parent));
    // Must be set before endInsertRows, because views may ask for the new row's index at once.
    siblings.back()->fRow = row;
    endInsertRows();
    return siblings.back().get();
}

void TKovShellTreeModel::DeleteNode(TKovShellTreeNode* node)
{
    // fDeleting is set by the node's destructor, so a call that comes back here during destruction
    // does nothing.
    if (!node || node->fDeleting)
        return;
    auto& siblings = siblingsOf(node->fParent);
    const int row = node->fRow;
    beginRemoveRows(IndexOf(node->fParent), row, row);
    // The node is taken out and the rest renumbered before it is destroyed, because its destructor
    // calls into the tree, which should find a consistent list. Deleting row 1 of 4 turns rows 2
    // and 3 into 1 and 2.
    std::unique_ptr<TKovShellTreeNode> taken = std::move(siblings[std::size_t(row)]);
    siblings.erase(siblings.begin() + row);
    for (std::size_t i = std::size_t(row); i < siblings.size(); ++i)
        siblings[i]->fRow = int(i);
    taken.reset();
    endRemoveRows();
}

void TKovShellTreeModel::DeleteChildren(TKovShellTreeNode* node)
{
    auto& siblings = siblingsOf(node);
    if (siblings.empty())
        return;
    beginRemoveRows(IndexOf(node), 0, int(siblings.size()) - 1);
    std::vector<std::unique_ptr<TKovShellTreeNode>> taken;
    // The list is emptied first, so code reached from the child destructors sees no half-destroyed
    // siblings.
    taken.swap(siblings);
    taken.clear();
    endRemoveRows();
}

// Drops the roots under a model reset, which makes views discard their indexes; the icon cache
// stays.
void TKovShellTreeModel::Clear()
{
    beginResetModel();
    std::vector<std::unique_ptr<TKovShellTreeNode>> taken;
    taken.swap(fRoots);
    taken.clear();
    endResetModel();
}

void TKovShellTreeModel::SortChildren(
    TKovShellTreeNode* node,
    const std::function<int(const TKovShellTreeNode*, const TKovShellTreeNode*)>& compare)
{
    auto& siblings = siblingsOf(node);
    if (siblings.size() < 2)
        return;
    const QModelIndex parentIndex = IndexOf(node);
    emit layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal, since views may create persistent indexes in answer to it. Node
    // pointers are remembered because they outlast the sort while rows do not. Deeper indexes need
    // no change: they hold their own node and row.
    const QModelIndexList before = persistentIndexList();
    std::vector<TKovShellTreeNode*> affected;
    QModelIndexList from;
    for (const QModelIndex& i : before)
        if (i.parent() == parentIndex) {
            from << i;
            affected.push_back(NodeOf(i));
        }
    std::stable_sort(siblings.begin(), siblings.end(),
                     [&](const auto& a, const auto& b) { return compare(a.get(), b.get()) < 0; });
    for (std::size_t i = 0; i < siblings.size(); ++i)
        siblings[i]->fRow = int(i);
    QModelIndexList to;
    // IndexOf now reads the new fRow: a node sorted from row 2 to row 0 has its persistent index
    // moved from 2 to 0.
    for (TKovShellTreeNode* n : affected)
        to << IndexOf(n);
    changePersistentIndexList(from, to);
    emit layoutChanged({QPersistentModelIndex(parentIndex)}, QAbstractItemModel::VerticalSortHint);
}

void TKovShellTreeModel::NodeChanged(const TKovShellTreeNode* node)
{
    const QModelIndex i = IndexOf(node);
    if (i.isValid())
        emit dataChanged(i, i);
}
