/*
 * Shows a tree of owned nodes in a Qt tree view, with texts, sorting, editing and drag and drop
 * answered by callbacks. The model owns the nodes; an index carries its node's pointer, and Index
 * must equal the node's row at all times Qt looks. The view copies Qt's selection into the nodes'
 * Selected marks, which the walks and bulk operations read. The header's sort indicator and master
 * check box act on the tree through signals. Work on many nodes is bracketed by BeginUpdate and
 * EndUpdate, which put off sorting, the master box and the forced selection.
 */
#include "VirtualTree.h"

#include "BusyCursor.h"
#include "ColorHelper.h"
#include "Exceptions.h"
#include "GraphicsUtils.h"
#include "OptionsReaderWriter.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionHeader>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Shared by all trees of the process: set by the tree that starts a right-button drag, set again
// by a tree the drag enters, and read when the drop comes.
bool gRightButtonDrag = false;

// Paints the sort column in a reduced shade of the tree's background and
// lets the owner change the check box a node is drawn with.
class TTreeDelegate : public QStyledItemDelegate {
public:
    explicit TTreeDelegate(TVirtualStringTreeEx* pTree) : QStyledItemDelegate(pTree), fTree(pTree) {}

    // The height is fixed for all rows, which the view's uniform row heights count on; the width
    // is still the style's own.
    QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
    {
        return {QStyledItemDelegate::sizeHint(pOption, pIndex).width(), fTree->DefaultNodeHeight};
    }

protected:
    // The base fills the option from the model first, and the changes below override it for this
    // painting alone. The callback works on a copy of the check state, so what it sets is drawn
    // but not stored in the node.
    void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const override
    {
        QStyledItemDelegate::initStyleOption(pOption, pIndex);
        TVTHeaderEx* header = fTree->Header();
        if (header->ColorizeSortColumn() && header->isSortIndicatorShown() &&
            pIndex.column() == header->sortIndicatorSection()) {
            const TColor base = FromQColor(fTree->palette().color(QPalette::Base));
            pOption->backgroundBrush = QBrush(ToQColor(TColorHelper::GetReducedColor(base)));
        }
        if (pIndex.column() == 0 && fTree->OnBeforeCheckBoxDraw &&
            (pOption->features & QStyleOptionViewItem::HasCheckIndicator)) {
            Qt::CheckState state = pOption->checkState;
            fTree->OnBeforeCheckBoxDraw(fTree->Model()->NodeOf(pIndex), state);
            pOption->checkState = state;
        }
    }

private:
    TVirtualStringTreeEx* fTree;
};

} // namespace

// ---- nodes ----

TVirtualNode* TVirtualNode::NextSibling() const
{
    // The root has no parent and so no sibling. The step trusts Index to be the node's place among
    // its parent's children, which is why removing, moving and sorting renumber it.
    if (!Parent || Index + 1 >= int(Parent->Children.size()))
        return nullptr;
    return Parent->Children[Index + 1].get();
}

// Climbs until the node or an ancestor has a next sibling; null means nothing follows in the tree.
// With A holding A1 and A2, and B after A, A2 leads to B.
TVirtualNode* TVirtualNode::NextAfterSubtree() const
{
    for (const TVirtualNode* n = this; n && n->Parent; n = n->Parent)
        if (TVirtualNode* sibling = n->NextSibling())
            return sibling;
    return nullptr;
}

// One step in pre-order. Started at the root's first child and repeated until null, it visits each
// loaded node once, those below collapsed nodes included.
TVirtualNode* TVirtualNode::NextInTree() const
{
    if (TVirtualNode* child = FirstChild())
        return child;
    return NextAfterSubtree();
}

int TVirtualNode::Level() const
{
    // Starts at -1 so that the root's children are at level 0 and their children at level 1; the
    // root itself gives -1.
    int level = -1;
    for (const TVirtualNode* n = Parent; n; n = n->Parent)
        ++level;
    return level;
}

// ---- model ----

TVirtualTreeModel::TVirtualTreeModel(QObject* pParent)
    : QAbstractItemModel(pParent), fRoot(std::make_unique<TVirtualNode>())
{
}

// The row is announced before it is linked in, as Qt requires. The insertion signal goes out
// before the caller receives the node, so callbacks run from it see the node before the caller
// could fill in Data; AddChildren sets Data first.
TVirtualNode* TVirtualTreeModel::AddChild(TVirtualNode* pParent)
{
    TVirtualNode* parent = pParent ? pParent : fRoot.get();
    const int row = int(parent->Children.size());
    beginInsertRows(IndexOf(parent), row, row);
    auto node = std::make_unique<TVirtualNode>();
    node->Parent = parent;
    node->Index = row;
    TVirtualNode* result = node.get();
    parent->Children.push_back(std::move(node));
    ++fTotalCount;
    endInsertRows();
    return result;
}

// Gives one insertion notice for the whole batch instead of one per node. Three entries under a
// parent with two children announce rows 2 to 4.
void TVirtualTreeModel::AddChildren(TVirtualNode* pParent, const std::vector<void*>& pData)
{
    if (pData.empty())
        return;
    TVirtualNode* parent = pParent ? pParent : fRoot.get();
    const int first = int(parent->Children.size());
    beginInsertRows(IndexOf(parent), first, first + int(pData.size()) - 1);
    parent->Children.reserve(parent->Children.size() + pData.size());
    for (void* data : pData) {
        auto node = std::make_unique<TVirtualNode>();
        node->Parent = parent;
        node->Index = int(parent->Children.size());
        node->Data = data;
        parent->Children.push_back(std::move(node));
    }
    fTotalCount += int(pData.size());
    endInsertRows();
}

// Replacing the root frees all nodes, so node pointers kept from before are dead, the old root's
// among them.
void TVirtualTreeModel::Clear()
{
    beginResetModel();
    fRoot = std::make_unique<TVirtualNode>();
    fTotalCount = 0;
    endResetModel();
}

namespace {

// Counts the node itself and everything below it, so that removing a node lowers the total by its
// whole subtree.
int SubtreeCount(const TVirtualNode* pNode)
{
    int count = 1;
    for (const auto& child : pNode->Children)
        count += SubtreeCount(child.get());
    return count;
}

// Takes the node out of its parent's children; the siblings after it move up.
std::unique_ptr<TVirtualNode> Detach(TVirtualNode* pNode)
{
    // The pointer is moved out first, so erasing the slot does not free the node. Later siblings
    // move up: taking 1 out of 0, 1, 2, 3 turns 2 and 3 into 1 and 2. The taken node keeps its old
    // Parent and Index until the caller changes them.
    auto& siblings = pNode->Parent->Children;
    std::unique_ptr<TVirtualNode> taken = std::move(siblings[size_t(pNode->Index)]);
    siblings.erase(siblings.begin() + pNode->Index);
    for (size_t i = size_t(pNode->Index); i < siblings.size(); ++i)
        siblings[i]->Index = int(i);
    return taken;
}

} // namespace

// Null and the root, which has no parent, are ignored. The index notice needs the node's row, so
// it comes before the detaching.
void TVirtualTreeModel::DeleteNode(TVirtualNode* pNode)
{
    if (!pNode || !pNode->Parent)
        return;
    beginRemoveRows(IndexOf(pNode->Parent), pNode->Index, pNode->Index);
    fTotalCount -= SubtreeCount(pNode);
    // Held until the method returns, so the node outlives endRemoveRows and anything that still
    // reaches it through an old index during that call.
    std::unique_ptr<TVirtualNode> gone = Detach(pNode);
    endRemoveRows();
}

// Moves the node with its subtree to the end of the new parent's children; a null parent means the
// root. The total count stays the same.
void TVirtualTreeModel::MoveNode(TVirtualNode* pNode, TVirtualNode* pParent)
{
    TVirtualNode* parent = pParent ? pParent : fRoot.get();
    if (!pNode || !pNode->Parent || pNode == parent)
        return;
    for (const TVirtualNode* above = parent; above; above = above->Parent)
        if (above == pNode)
            return; // not below itself
    // The row after the move. Within the same parent the node leaves its place first, so among
    // three children the last row is 2. Qt counts the target before the removal and wants 3, hence
    // the row + 1 below. A node that is already last is left alone, as Qt does not allow a move
    // onto its own place.
    const int row = pNode->Parent == parent ? int(parent->Children.size()) - 1 : int(parent->Children.size());
    if (pNode->Parent == parent && pNode->Index == row)
        return;
    beginMoveRows(IndexOf(pNode->Parent), pNode->Index, pNode->Index, IndexOf(parent),
                  pNode->Parent == parent ? row + 1 : row);
    std::unique_ptr<TVirtualNode> node = Detach(pNode);
    node->Parent = parent;
    // Taken after the detaching, so the size no longer counts the node when it stays under the
    // same parent.
    node->Index = int(parent->Children.size());
    parent->Children.push_back(std::move(node));
    endMoveRows();
}

// Going from no columns to 3 announces columns 1 and 2, since one was reported already; going from
// none to 1 announces nothing. Hints and alignments are then filled up to the same length as the
// captions.
void TVirtualTreeModel::EnsureColumnCount(int pCount)
{
    const int before = int(Columns.size());
    if (pCount > before) {
        // columnCount() answers at least 1: only columns beyond that are new.
        const int shown = columnCount();
        if (pCount > shown)
            beginInsertColumns(QModelIndex(), shown, pCount - 1);
        while (Columns.size() < pCount)
            Columns.append(QString());
        if (pCount > shown)
            endInsertColumns();
    }
    while (ColumnHints.size() < Columns.size())
        ColumnHints.append(QString());
    while (ColumnAlignments.size() < Columns.size())
        ColumnAlignments.append(Qt::AlignLeft);
}

// Growing is left to EnsureColumnCount; shrinking cuts all three lists between the removal
// notices. From 5 to 2 the columns 2 to 4 go. A count below 1 is raised to 1.
void TVirtualTreeModel::SetColumnCount(int pCount)
{
    pCount = std::max(1, pCount);
    if (pCount >= columnCount()) {
        EnsureColumnCount(pCount);
        return;
    }
    beginRemoveColumns(QModelIndex(), pCount, columnCount() - 1);
    Columns = Columns.mid(0, pCount);
    ColumnHints = ColumnHints.mid(0, pCount);
    ColumnAlignments = ColumnAlignments.mid(0, pCount);
    endRemoveColumns();
}

// An invalid index stands for the root, which lets the other methods treat the top level like any
// other parent.
TVirtualNode* TVirtualTreeModel::NodeOf(const QModelIndex& pIndex) const
{
    return pIndex.isValid() ? static_cast<TVirtualNode*>(pIndex.internalPointer()) : fRoot.get();
}

// The reverse of NodeOf: null and the root give the invalid index that Qt uses for the top level.
QModelIndex TVirtualTreeModel::IndexOf(const TVirtualNode* pNode, int pColumn) const
{
    if (!pNode || pNode == fRoot.get())
        return QModelIndex();
    return createIndex(pNode->Index, pColumn, const_cast<TVirtualNode*>(pNode));
}

// For changes made by code: views are told to repaint, but NodeChecked is not emitted, so the
// tree's master box does not react. A click by the user goes through setData, which does emit it.
void TVirtualTreeModel::SetCheckState(TVirtualNode* pNode, Qt::CheckState pState)
{
    if (!pNode || pNode->CheckState == pState)
        return;
    pNode->CheckState = pState;
    const QModelIndex index = IndexOf(pNode);
    emit dataChanged(index, index, {Qt::CheckStateRole});
}

// Works through the levels with a list instead of recursion and renumbers each level once it is
// sorted. The predicate must be a strict ordering; nodes it holds equal keep their order. Without
// pRecursive just the direct children of the given node are sorted.
void TVirtualTreeModel::SortChildren(
    TVirtualNode* pNode, const std::function<bool(const TVirtualNode*, const TVirtualNode*)>& pLess,
    bool pRecursive)
{
    TVirtualNode* top = pNode ? pNode : fRoot.get();
    emit layoutAboutToBeChanged();
    std::vector<TVirtualNode*> work{top};
    while (!work.empty()) {
        TVirtualNode* n = work.back();
        work.pop_back();
        std::stable_sort(n->Children.begin(), n->Children.end(),
                         [&](const auto& a, const auto& b) { return pLess(a.get(), b.get()); });
        for (int i = 0; i < int(n->Children.size()); ++i) {
            n->Children[i]->Index = i;
            if (pRecursive && !n->Children[i]->Children.empty())
                work.push_back(n->Children[i].get());
        }
    }
    // Indexes name their node: only the rows move.
    const QModelIndexList before = persistentIndexList();
    // Persistent indexes, such as those behind the view's selection and expanded rows, still hold
    // the old rows here. Each gets its node's new row, with column and pointer unchanged, so it
    // follows its node.
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(createIndex(NodeOf(i)->Index, i.column(), i.internalPointer()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

QModelIndex TVirtualTreeModel::index(int pRow, int pColumn, const QModelIndex& pParent) const
{
    const TVirtualNode* parent = NodeOf(pParent);
    if (pRow < 0 || pRow >= int(parent->Children.size()) || pColumn < 0 || pColumn >= columnCount())
        return QModelIndex();
    return createIndex(pRow, pColumn, parent->Children[pRow].get());
}

// The parent of a top-level node is the root, which IndexOf turns into an invalid index.
QModelIndex TVirtualTreeModel::parent(const QModelIndex& pIndex) const
{
    if (!pIndex.isValid())
        return QModelIndex();
    return IndexOf(NodeOf(pIndex)->Parent);
}

// By Qt's convention children hang under column 0 alone, so the other columns report none.
int TVirtualTreeModel::rowCount(const QModelIndex& pParent) const
{
    if (pParent.column() > 0)
        return 0;
    return int(NodeOf(pParent)->Children.size());
}

int TVirtualTreeModel::columnCount(const QModelIndex&) const
{
    return std::max<int>(1, int(Columns.size()));
}

// A node without loaded children can still claim some through OnHasChildren, which gives it an
// expander before they exist.
bool TVirtualTreeModel::hasChildren(const QModelIndex& pParent) const
{
    if (pParent.column() > 0)
        return false;
    const TVirtualNode* node = NodeOf(pParent);
    return !node->Children.empty() || (OnHasChildren && pParent.isValid() && OnHasChildren(node));
}

// Fetching is offered while no child is loaded and OnHasChildren still says yes. As soon as
// OnFetchChildren has added one, this turns false and the node is not fetched again. The root is
// never fetched this way.
bool TVirtualTreeModel::canFetchMore(const QModelIndex& pParent) const
{
    if (!pParent.isValid() || pParent.column() > 0 || !OnFetchChildren || !OnHasChildren)
        return false;
    const TVirtualNode* node = NodeOf(pParent);
    return node->Children.empty() && OnHasChildren(node);
}

void TVirtualTreeModel::fetchMore(const QModelIndex& pParent)
{
    if (canFetchMore(pParent))
        OnFetchChildren(NodeOf(pParent));
}

// The order decides who answers: text, check state, editor text and alignment are settled here.
// Whatever is not taken goes on to OnGetData, for example the check state while CheckBoxes is off.
QVariant TVirtualTreeModel::data(const QModelIndex& pIndex, int pRole) const
{
    if (!pIndex.isValid())
        return QVariant();
    const TVirtualNode* node = NodeOf(pIndex);
    if (pRole == Qt::DisplayRole)
        return OnGetText ? OnGetText(node, pIndex.column()) : QString();
    if (pRole == Qt::CheckStateRole && pIndex.column() == 0 && CheckBoxes)
        return int(node->CheckState);
    // The editor starts with the text as shown.
    if (pRole == Qt::EditRole && OnCanEdit && OnCanEdit(node, pIndex.column()))
        return OnGetText ? OnGetText(node, pIndex.column()) : QString();
    if (pRole == Qt::TextAlignmentRole && pIndex.column() < ColumnAlignments.size())
        return int(ColumnAlignments.at(pIndex.column()) | Qt::AlignVCenter);
    return OnGetData ? OnGetData(node, pIndex.column(), pRole) : QVariant();
}

// Takes two kinds of change. Edited text goes to OnNewText, which may refuse it, and the whole row
// is announced afterwards because other cells may show values that depend on it. A check state is
// accepted in column 0 unless OnCanCheck objects, and NodeChecked then lets the tree adjust its
// master box.
bool TVirtualTreeModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
    if (pIndex.isValid() && pRole == Qt::EditRole) {
        TVirtualNode* node = NodeOf(pIndex);
        if (!OnCanEdit || !OnNewText || !OnCanEdit(node, pIndex.column()) ||
            !OnNewText(node, pIndex.column(), pValue.toString()))
            return false;
        emit dataChanged(pIndex.siblingAtColumn(0), pIndex.siblingAtColumn(columnCount() - 1));
        return true;
    }
    if (!pIndex.isValid() || pRole != Qt::CheckStateRole || pIndex.column() != 0)
        return false;
    TVirtualNode* node = NodeOf(pIndex);
    if (OnCanCheck && !OnCanCheck(node))
        return false;
    node->CheckState = Qt::CheckState(pValue.toInt());
    emit dataChanged(pIndex, pIndex, {Qt::CheckStateRole});
    emit NodeChecked(node);
    return true;
}

// The defaults differ: without OnCanCheck each node can be checked, while without OnCanEdit no
// cell can be edited.
Qt::ItemFlags TVirtualTreeModel::flags(const QModelIndex& pIndex) const
{
    if (!pIndex.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (pIndex.column() == 0 && CheckBoxes && (!OnCanCheck || OnCanCheck(NodeOf(pIndex))))
        f |= Qt::ItemIsUserCheckable;
    if (!hasChildren(pIndex))
        f |= Qt::ItemNeverHasChildren;
    if (OnCanEdit && OnCanEdit(NodeOf(pIndex), pIndex.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QStringList TVirtualTreeModel::mimeTypes() const
{
    return OnGetDragData ? DragMimeTypes : QAbstractItemModel::mimeTypes();
}

QMimeData* TVirtualTreeModel::mimeData(const QModelIndexList& pIndexes) const
{
    if (!OnGetDragData)
        return QAbstractItemModel::mimeData(pIndexes);
    // One entry per row, however many of its cells are given.
    QList<TVirtualNode*> nodes;
    for (const QModelIndex& index : pIndexes) {
        TVirtualNode* node = index.isValid() ? NodeOf(index) : nullptr;
        if (node && !nodes.contains(node))
            nodes << node;
    }
    return nodes.isEmpty() ? nullptr : OnGetDragData(nodes);
}

Qt::DropActions TVirtualTreeModel::supportedDragActions() const
{
    // Files may be copied, moved or linked wherever they are dropped.
    return OnGetDragData ? Qt::CopyAction | Qt::MoveAction | Qt::LinkAction
                         : QAbstractItemModel::supportedDragActions();
}

QVariant TVirtualTreeModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const
{
    if (pOrientation != Qt::Horizontal)
        return QVariant();
    // Answers an empty text for a section beyond the list, which happens when no column is set and
    // one is still reported.
    if (pRole == Qt::DisplayRole)
        return Columns.value(pSection);
    if (pRole == Qt::ToolTipRole && pSection < ColumnHints.size())
        return ColumnHints.at(pSection);
    if (pRole == Qt::TextAlignmentRole && pSection < ColumnAlignments.size())
        return int(ColumnAlignments.at(pSection) | Qt::AlignVCenter);
    return QVariant();
}

// ---- walks ----

bool TVirtualNodeHelper::Matches(const TVirtualNode* pNode, TMarkState pState)
{
    // A partially checked node counts as not checked.
    switch (pState) {
    case TMarkState::msAll:
        return true;
    case TMarkState::msChecked:
        return pNode->CheckState == Qt::Checked;
    case TMarkState::msSelected:
        return pNode->Selected;
    case TMarkState::msNotChecked:
        return pNode->CheckState != Qt::Checked;
    case TMarkState::msNotSelected:
        return !pNode->Selected;
    }
    return false;
}

// Goes along the later siblings without looking below them; null in gives null out.
TVirtualNode* TVirtualNodeHelper::NextSibling(const TVirtualNode* pNode, TMarkState pState)
{
    TVirtualNode* n = pNode ? pNode->NextSibling() : nullptr;
    while (n && !Matches(n, pState))
        n = n->NextSibling();
    return n;
}

TVirtualNode* TVirtualNodeHelper::FirstChild(const TVirtualNode* pNode, TMarkState pState)
{
    TVirtualNode* n = pNode ? pNode->FirstChild() : nullptr;
    if (n && !Matches(n, pState))
        n = NextSibling(n, pState);
    return n;
}

// Goes on in tree order from pNode, which is not tested itself. Searches for checked or selected
// nodes look below nodes that do not match: an unchecked A over a checked A1 yields A1. Searches
// for the opposite pass over the subtree: with a checked A over an unchecked A1, and an unchecked
// B after it, the result is B.
TVirtualNode* TVirtualNodeHelper::Next(const TVirtualNode* pNode, TMarkState pState)
{
    if (!pNode)
        return nullptr;
    switch (pState) {
    case TMarkState::msAll:
    case TMarkState::msChecked:
    case TMarkState::msSelected: {
        TVirtualNode* n = pNode->NextInTree();
        while (n && !Matches(n, pState))
            n = n->NextInTree();
        return n;
    }
    case TMarkState::msNotChecked:
    case TMarkState::msNotSelected: {
        // A node that does not match takes its subtree with it; the walk
        // goes on after that subtree.
        TVirtualNode* n = pNode->NextInTree();
        while (n && !Matches(n, pState))
            n = n->NextAfterSubtree();
        return n;
    }
    }
    // Reached by a value outside the enumeration, since each state listed above returns.
    EUnknownEnumException e(QStringLiteral("TMarkState"), int(pState));
    e.SetMessage(QStringLiteral("Unknown Enumerator of type TMarkState: ") + QString::number(int(pState)));
    throw e;
}

// Counts direct children, not all descendants; msAll needs no walk.
int TVirtualNodeHelper::ChildCount(const TVirtualNode* pNode, TMarkState pState)
{
    if (!pNode)
        return 0;
    if (pState == TMarkState::msAll)
        return int(pNode->Children.size());
    int count = 0;
    for (TVirtualNode* n = FirstChild(pNode, pState); n; n = NextSibling(n, pState))
        ++count;
    return count;
}

// ---- header ----

TVTHeaderEx::TVTHeaderEx(TVirtualStringTreeEx* pTree) : TSortArrowHeader(Qt::Horizontal, pTree), fTree(pTree)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setSortIndicatorShown(true);
    // Section -1 means no sort column, so SortTree returns at once until a column is chosen.
    setSortIndicator(-1, Qt::AscendingOrder);
    setHighlightSections(true);
}

// The shade is painted by the tree's delegate, so the tree's viewport needs the repaint and not
// the header's.
void TVTHeaderEx::SetColorizeSortColumn(bool pValue)
{
    if (fColorizeSortColumn == pValue)
        return;
    fColorizeSortColumn = pValue;
    if (fTree)
        fTree->viewport()->update();
}

// Changes what the box shows and leaves the nodes alone. They are changed by the tree's answer to
// MasterCheckBoxClicked, which this method does not emit.
void TVTHeaderEx::SetMasterCheckState(Qt::CheckState pState)
{
    if (fMasterCheckState == pState)
        return;
    fMasterCheckState = pState;
    viewport()->update();
}

// Follows the scroll position of section 0, so that painting and the hit test on a click agree. A
// box of 16 pixels in a header 24 high sits 4 pixels from the top.
QRect TVTHeaderEx::MasterCheckBoxRect() const
{
    const int size = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int x = sectionViewportPosition(0) + 4;
    return QRect(x, (height() - size) / 2, size, size);
}

void TVTHeaderEx::paintSection(QPainter* pPainter, const QRect& pRect, int pLogicalIndex) const
{
    if (pLogicalIndex != 0 || !fTree->ShowMasterCheckbox()) {
        QHeaderView::paintSection(pPainter, pRect, pLogicalIndex);
        return;
    }
    // The box in front of the caption.
    const QRect box = MasterCheckBoxRect();
    // The strip kept for the box. With the section at 0, a 16 pixel box covers 4 to 19 and the
    // strip is 19 - 0 + 4 = 23 wide; caption and sort mark are painted from there on.
    const int boxWidth = box.right() - pRect.left() + 4;
    QStyleOptionHeader back;
    back.initFrom(this);
    back.rect = QRect(pRect.left(), pRect.top(), boxWidth, pRect.height());
    back.position = QStyleOptionHeader::Beginning;
    style()->drawControl(QStyle::CE_HeaderSection, &back, pPainter, this);
    pPainter->save();
    QHeaderView::paintSection(pPainter, pRect.adjusted(boxWidth, 0, 0, 0), pLogicalIndex);
    pPainter->restore();
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = QRect(box.left(), box.top(), box.width(), box.height());
    option.state |= fMasterCheckState == Qt::Checked     ? QStyle::State_On
                    : fMasterCheckState == Qt::Unchecked ? QStyle::State_Off
                                                         : QStyle::State_NoChange;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, pPainter, this);
}

// Clicks on the box and right clicks for the menu are kept from QHeaderView, or a click on the box
// would also count as a click on the section and sort. A partially checked box becomes checked.
void TVTHeaderEx::mousePressEvent(QMouseEvent* pEvent)
{
    const QPoint pos = pEvent->position().toPoint();
    if (pEvent->button() == Qt::RightButton && ShowColumnPopupMenu) {
        ColumnMenu()->popup(mapToGlobal(pos));
        return;
    }
    if (pEvent->button() == Qt::LeftButton && fTree->ShowMasterCheckbox() && logicalIndexAt(pos) == 0 &&
        MasterCheckBoxRect().contains(pos)) {
        const Qt::CheckState next = fMasterCheckState == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        SetMasterCheckState(next);
        emit MasterCheckBoxClicked(next);
        return;
    }
    QHeaderView::mousePressEvent(pEvent);
}

// A negative end means the last column, and both ends are clamped: with five columns, 2 to 9 fits
// columns 2 to 4. Hidden columns are skipped.
void TVTHeaderEx::AutoFitColumns(int pRangeStartCol, int pRangeEndCol)
{
    TBusyCursor busy;
    const int last = pRangeEndCol < 0 ? count() - 1 : std::min(pRangeEndCol, count() - 1);
    for (int c = std::max(pRangeStartCol, 0); c <= last; ++c)
        if (!isSectionHidden(c))
            fTree->resizeColumnToContents(c);
}

// Built anew for each popup, so the check marks and captions show the present state. The header
// keeps the menu, and the next call deletes it.
QMenu* TVTHeaderEx::ColumnMenu()
{
    delete fMenu;
    fMenu = new QMenu(this);
    for (int c = 0; c < count(); ++c) {
        QAction* action =
            fMenu->addAction(model() ? model()->headerData(c, Qt::Horizontal).toString() : QString());
        action->setCheckable(true);
        const bool visible = !isSectionHidden(c);
        action->setChecked(visible);
        // The captured value is the visibility when the menu was built. Passing it on as "hidden"
        // flips the column: a visible one is hidden, and the callback is told false.
        connect(action, &QAction::triggered, this, [this, c, visible] {
            setSectionHidden(c, visible);
            if (fTree->OnColumnVisibilityChanged)
                fTree->OnColumnVisibilityChanged(c, !visible);
        });
    }
    return fMenu;
}

// ---- tree ----

TVirtualStringTreeEx::TVirtualStringTreeEx(QWidget* pParent)
    : QTreeView(pParent), fModel(new TVirtualTreeModel(this)), fHeader(new TVTHeaderEx(this))
{
    // The header goes in before the model, because setModel sets up whichever header is installed.
    // The sort connection comes last, so nothing sorts during construction.
    setHeader(fHeader);
    setModel(fModel);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setMouseTracking(true); // hot tracking
    setItemDelegate(new TTreeDelegate(this));
    connect(fModel, &TVirtualTreeModel::NodeChecked, this, &TVirtualStringTreeEx::NodeChecked);
    connect(fHeader, &TVTHeaderEx::MasterCheckBoxClicked, this,
            [this](Qt::CheckState state) { SetAllCheckStates(state, false); });
    connect(fHeader, &QHeaderView::sortIndicatorChanged, this, [this] {
        TBusyCursor busy;
        SortTree();
        viewport()->update();
    });
}

// Columns can grow here but not shrink. With a limit of 500, content of 620 and a width of 300 the
// column becomes 500; one that is already 600 wide stays so.
void TVirtualStringTreeEx::WidenColumnsToContents(int pMaxWidth)
{
    QHeaderView* h = header();
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        const int wanted = std::min(pMaxWidth, std::max(h->sectionSizeHint(c), sizeHintForColumn(c)));
        if (h->sectionSize(c) < wanted)
            h->resizeSection(c, wanted);
    }
}

void TVirtualStringTreeEx::SetFitColumnsToContents(bool pValue)
{
    if (fFitColumnsToContents == pValue)
        return;
    fFitColumnsToContents = pValue;
    if (!pValue)
        return;
    // Rows come in bursts: one fit after the burst, on the event loop.
    connect(fModel, &QAbstractItemModel::modelReset, this, &TVirtualStringTreeEx::ScheduleColumnFit);
    connect(fModel, &QAbstractItemModel::layoutChanged, this, &TVirtualStringTreeEx::ScheduleColumnFit);
    connect(fModel, &QAbstractItemModel::rowsInserted, this, &TVirtualStringTreeEx::ScheduleColumnFit);
    connect(fModel, &QAbstractItemModel::dataChanged, this, &TVirtualStringTreeEx::ScheduleColumnFit);
    connect(fModel, &QAbstractItemModel::headerDataChanged, this, &TVirtualStringTreeEx::ScheduleColumnFit);
    ScheduleColumnFit();
}

// The pending flag folds any number of changes into one run of the timer. The setting is tested
// again in that run, as it may have been switched off meanwhile. With the tree as context object
// the call is dropped if the tree is gone.
void TVirtualStringTreeEx::ScheduleColumnFit()
{
    if (!fFitColumnsToContents || fColumnFitPending)
        return;
    fColumnFitPending = true;
    QTimer::singleShot(0, this, [this] {
        fColumnFitPending = false;
        if (fFitColumnsToContents)
            WidenColumnsToContents();
    });
}

// Each column has a section named by its logical index, so it is found again wherever the user has
// moved it. Position holds the place on screen.
void TVirtualStringTreeEx::WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    TSectionGuard prefix(pWriter, pPrefix, true);
    pWriter.EraseCurrentSection();
    pWriter.WriteObjectType(QString::fromLatin1(metaObject()->className()));
    const QHeaderView* h = header();
    for (int c = 0; c < h->count(); ++c) {
        TSectionGuard column(pWriter, QStringLiteral("Column") + QString::number(c), true);
        const bool visible = !h->isSectionHidden(c);
        pWriter.WriteInteger(QStringLiteral("Position"), h->visualIndex(c));
        pWriter.WriteBool(QStringLiteral("Visible"), visible);
        // A hidden section answers no width of its own.
        if (visible)
            pWriter.WriteInteger(QStringLiteral("Width"), h->sectionSize(c));
    }
}

// Missing sections and values leave the column as it is; a width of zero or less is not taken.
void TVirtualStringTreeEx::ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    TSectionGuard prefix(pReader, pPrefix, false);
    if (!prefix.Ok())
        return;
    QHeaderView* h = header();
    // Places are collected first and applied after the loop, since moving one column shifts
    // others.
    QList<std::pair<int, int>> places; // position, column
    for (int c = 0; c < h->count(); ++c) {
        TSectionGuard column(pReader, QStringLiteral("Column") + QString::number(c), false);
        if (!column.Ok())
            continue;
        int width = 0;
        if (pReader.ReadInteger(QStringLiteral("Width"), width) && width > 0)
            h->resizeSection(c, width);
        bool visible = true;
        if (pReader.ReadBool(QStringLiteral("Visible"), visible))
            h->setSectionHidden(c, !visible);
        int position = 0;
        if (pReader.ReadInteger(QStringLiteral("Position"), position))
            places.append({std::clamp(position, 0, h->count() - 1), c});
    }
    // The nearest place first: each move leaves the places already given.
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& pLeft, const auto& pRight) { return pLeft.first < pRight.first; });
    // Saved places 2, 0, 1 for columns 0, 1, 2 are worked off as column 1 to 0, column 2 to 1,
    // column 0 to 2. The order goes from 0 1 2 to 1 0 2 and then 1 2 0, where the last move
    // changes nothing.
    for (const auto& [position, c] : places)
        h->moveSection(h->visualIndex(c), position);
}

void TVirtualStringTreeEx::setModel(QAbstractItemModel* pModel)
{
    QTreeView::setModel(pModel);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
}

// QTreeView's setModel installs a new selection model through this virtual method, so the Selected
// marks are connected here. The unique connection keeps a repeated call with the same selection
// model from running SyncSelection twice per change.
void TVirtualStringTreeEx::setSelectionModel(QItemSelectionModel* pSelectionModel)
{
    QTreeView::setSelectionModel(pSelectionModel);
    if (pSelectionModel)
        connect(pSelectionModel, &QItemSelectionModel::selectionChanged, this,
                &TVirtualStringTreeEx::SyncSelection, Qt::UniqueConnection);
}

// Underscores become blanks, and a blank goes between a small and a capital letter:
// "fileList_Main" becomes "file List Main".
QString TVirtualStringTreeEx::AccessibleNameOf(const QString& pComponentName)
{
    QString name = pComponentName;
    name.replace(u'_', u' ');
    static const QRegularExpression camel(QStringLiteral("([a-z])([A-Z])"));
    return name.replace(camel, QStringLiteral("\\1 \\2"));
}

bool TVirtualStringTreeEx::RightButtonDrag()
{
    return gRightButtonDrag;
}

// The name is derived when none is set yet, so an accessible name given by the owner is kept.
bool TVirtualStringTreeEx::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::DynamicPropertyChange || pEvent->type() == QEvent::Polish ||
        pEvent->type() == QEvent::Show)
        if (!objectName().isEmpty() && accessibleName().isEmpty())
            setAccessibleName(AccessibleNameOf(objectName()));
    return QTreeView::event(pEvent);
}

// NodeChecked and EndUpdate leave the box alone while it is hidden, so its state is worked out
// from the nodes when it is switched on.
void TVirtualStringTreeEx::SetShowMasterCheckbox(bool pValue)
{
    fShowMasterCheckbox = pValue;
    if (pValue)
        fHeader->SetMasterCheckState(GetCommonCheckState());
    fHeader->viewport()->update();
}

// Calls nest, and each needs its EndUpdate. Until the outermost one ends, a sort of the whole tree
// and the forced selection are only noted.
void TVirtualStringTreeEx::BeginUpdate()
{
    ++fUpdateCount;
}

// The outermost call does the work put off: sort, master box, forced selection. A call too many
// does not take the counter below 0.
void TVirtualStringTreeEx::EndUpdate()
{
    if (fUpdateCount > 0)
        --fUpdateCount;
    if (fUpdateCount > 0)
        return;
    if (std::exchange(fSortPending, false)) {
        SortTree();
        viewport()->update();
    }
    if (fShowMasterCheckbox)
        fHeader->SetMasterCheckState(GetCommonCheckState());
    // The flag must be cleared before the call, because EnsureNodeSelected does nothing while it
    // is set.
    if (std::exchange(fChangePending, false))
        EnsureNodeSelected();
}

// Compares each node with the first one and stops at the first difference. An empty tree counts as
// unchecked.
Qt::CheckState TVirtualStringTreeEx::GetCommonCheckState() const
{
    const TVirtualNode* first = fModel->Root()->FirstChild();
    if (!first)
        return Qt::Unchecked;
    for (const TVirtualNode* n = first->NextInTree(); n; n = n->NextInTree())
        if (n->CheckState != first->CheckState)
            return Qt::PartiallyChecked;
    return first->CheckState;
}

// Writes the states directly without a signal per node; one repaint and the recount in EndUpdate
// follow at the end. The local object does this on leaving the scope, also after an exception. On
// an empty tree the recount sets a clicked master box back to unchecked.
void TVirtualStringTreeEx::SetAllCheckStates(Qt::CheckState pValue, bool pSelectedOnly)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BeginUpdate();
    struct Done {
        TVirtualStringTreeEx* t;
        ~Done()
        {
            t->EndUpdate();
            QApplication::restoreOverrideCursor();
            t->viewport()->update();
        }
    } done{this};
    for (TVirtualNode* n = fModel->Root()->FirstChild(); n; n = n->NextInTree())
        if (!pSelectedOnly || n->Selected)
            n->CheckState = pValue;
}

// Avoids walking the tree where the old master state settles the answer. A checked master with one
// node now unchecked must be partial. From a partial master a single change may have made all
// nodes alike, so the full comparison is needed.
void TVirtualStringTreeEx::NodeChecked(TVirtualNode* pNode)
{
    if (IsUpdating() || !fShowMasterCheckbox)
        return;
    if (fModel->TotalCount() == 1) {
        fHeader->SetMasterCheckState(pNode->CheckState);
        return;
    }
    const Qt::CheckState master = fHeader->MasterCheckState();
    if ((master == Qt::Checked && pNode->CheckState != Qt::Checked) ||
        (master == Qt::Unchecked && pNode->CheckState != Qt::Unchecked))
        fHeader->SetMasterCheckState(Qt::PartiallyChecked);
    else if (master == Qt::PartiallyChecked)
        fHeader->SetMasterCheckState(GetCommonCheckState());
}

// Copies Qt's selection changes into the nodes. Deselected ranges go first, so a row in both ends
// up marked. The second bound keeps a range that reaches past the children now present from being
// read beyond their end.
void TVirtualStringTreeEx::SyncSelection(const QItemSelection& pSelected, const QItemSelection& pDeselected)
{
    const auto mark = [this](const QItemSelection& s, bool selected) {
        for (const QItemSelectionRange& r : s) {
            const TVirtualNode* parent = fModel->NodeOf(r.parent());
            for (int row = r.top(); row <= r.bottom() && row < int(parent->Children.size()); ++row)
                parent->Children[row]->Selected = selected;
        }
    };
    mark(pDeselected, false);
    mark(pSelected, true);
    if (IsUpdating())
        fChangePending = true;
    else
        EnsureNodeSelected();
}

// Acts when AlwaysSelectNode is on, nothing is selected and no update is running its course. It
// selects the current row, or the first one if there is none. The selection change leads back here
// through SyncSelection, where the existing selection ends it.
void TVirtualStringTreeEx::EnsureNodeSelected()
{
    if (!AlwaysSelectNode || SelectionLocked || fChangePending || !selectionModel() ||
        selectionModel()->hasSelection() || model() != fModel || fModel->TotalCount() == 0)
        return;
    QModelIndex index = currentIndex();
    if (!index.isValid())
        index = fModel->IndexOf(fModel->Root()->FirstChild());
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool TVirtualStringTreeEx::IsNodeSelected() const
{
    return selectionModel()->hasSelection();
}

// Counts over all levels; partially checked nodes are not included.
int TVirtualStringTreeEx::UnCheckedCount() const
{
    int count = 0;
    for (const TVirtualNode* n = fModel->Root()->FirstChild(); n; n = n->NextInTree())
        count += n->CheckState == Qt::Unchecked;
    return count;
}

int TVirtualStringTreeEx::UnSelectedCount() const
{
    int count = 0;
    for (const TVirtualNode* n = fModel->Root()->FirstChild(); n; n = n->NextInTree())
        count += !n->Selected;
    return count;
}

// With an indentation of 20, a decorated root and icons 16 wide, a node at level 1 starts at 20 +
// 20 + 16 = 56.
int TVirtualStringTreeEx::GetTextOffset(const TVirtualNode* pNode) const
{
    int offset = pNode->Level() * indentation();
    if (rootIsDecorated())
        offset += indentation();
    if (!iconSize().isEmpty() && iconSize().width() > 0)
        offset += iconSize().width();
    return offset;
}

bool TVirtualStringTreeEx::IsExpanded(const TVirtualNode* pNode) const
{
    return isExpanded(fModel->IndexOf(pNode));
}

// Looks at loaded children, so a node that merely claims some through OnHasChildren does not
// count.
bool TVirtualStringTreeEx::HasNonExpandedItems() const
{
    for (const TVirtualNode* n = fModel->Root()->FirstChild(); n; n = n->NextInTree())
        if (!n->Children.empty() && !IsExpanded(n))
            return true;
    return false;
}

// Expands the given subtree, or the whole tree for null, in tree order. Nodes without loaded
// children are passed over, so nothing is fetched for them. After a cancel the nodes expanded so
// far stay open.
void TVirtualStringTreeEx::FullExpand(TVirtualNode* pNode)
{
    IKovProgressControl* progress = ProgressDialog;
    if (progress) {
        if (progress->GetMax() <= 0)
            progress->SetMax(fModel->TotalCount());
        progress->Show();
    }
    // Declared ahead of the empty-tree return, so a progress window just shown is closed there
    // too. On the normal way out it runs after the guard below, when the tree is being painted
    // again.
    struct Close {
        IKovProgressControl* p;
        ~Close()
        {
            if (p)
                p->Close();
        }
    } close{progress};
    if (fModel->TotalCount() == 0)
        return;
    BeginUpdate();
    setUpdatesEnabled(false);
    struct End {
        TVirtualStringTreeEx* t;
        ~End()
        {
            t->setUpdatesEnabled(true);
            t->EndUpdate();
        }
    } end{this};
    // One layout at the end: until then an expansion is only recorded.
    scheduleDelayedItemsLayout();
    // The first node after the subtree ends the walk; it is null when the subtree is the last one,
    // and then the walk runs to the end of the tree.
    TVirtualNode* stop = pNode ? pNode->NextAfterSubtree() : nullptr;
    for (TVirtualNode* n = pNode ? pNode : fModel->Root()->FirstChild(); n && n != stop;
         n = n->NextInTree()) {
        if (!n->Children.empty()) {
            const QModelIndex index = fModel->IndexOf(n);
            if (!isExpanded(index))
                expand(index);
        }
        if (progress) {
            if (progress->IsCancelled())
                break;
            progress->StepIt();
        }
    }
}

// Opens the ancestors, from the nearest one up, and leaves the node itself as it is.
void TVirtualStringTreeEx::ExpandTo(TVirtualNode* pNode)
{
    if (!pNode || fModel->TotalCount() == 0)
        return;
    BeginUpdate();
    for (TVirtualNode* p = pNode->Parent; p && p != fModel->Root(); p = p->Parent)
        expand(fModel->IndexOf(p));
    EndUpdate();
}

void TVirtualStringTreeEx::SelectNodeSecure(TVirtualNode* pNode)
{
    const QModelIndex index = fModel->IndexOf(pNode);
    if (!index.isValid())
        return;
    // The selection is set first; the current row then follows with NoUpdate, so that it does not
    // alter the selection again. Null and the root have returned above.
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

// Builds one range per parent, since a selection range cannot span several, and toggles them in a
// single call. Rows below collapsed nodes are included, and the ranges reach the last column so
// that whole rows change.
void TVirtualStringTreeEx::InvertSelection()
{
    if (SelectionLocked)
        return;
    if (selectionMode() != QAbstractItemView::MultiSelection &&
        selectionMode() != QAbstractItemView::ExtendedSelection)
        return;
    BeginUpdate();
    QItemSelection all;
    const int last = fModel->columnCount() - 1;
    std::vector<const TVirtualNode*> parents{fModel->Root()};
    while (!parents.empty()) {
        const TVirtualNode* p = parents.back();
        parents.pop_back();
        if (p->Children.empty())
            continue;
        all.select(fModel->IndexOf(p->Children.front().get()),
                   fModel->IndexOf(p->Children.back().get(), last));
        for (const auto& c : p->Children)
            if (!c->Children.empty())
                parents.push_back(c.get());
    }
    selectionModel()->select(all, QItemSelectionModel::Toggle);
    EndUpdate();
}

// The selected nodes are listed before the first one is expanded, which gives the progress its
// maximum and keeps the loop independent of later selection changes.
void TVirtualStringTreeEx::ExpandSelected(bool pExpand)
{
    QList<TVirtualNode*> selected;
    for (TVirtualNode* n = fModel->Root()->FirstChild(); n; n = n->NextInTree())
        if (n->Selected)
            selected.append(n);
    BeginUpdate();
    IKovProgressControl* progress = ProgressDialog;
    struct End {
        TVirtualStringTreeEx* t;
        IKovProgressControl* p;
        ~End()
        {
            if (p)
                p->Close();
            t->EndUpdate();
        }
    } end{this, progress};
    if (progress) {
        progress->SetMax(int(selected.size()));
        progress->Show();
    }
    for (TVirtualNode* n : selected) {
        setExpanded(fModel->IndexOf(n), pExpand);
        if (progress) {
            progress->StepIt();
            if (progress->IsCancelled())
                break;
        }
    }
}

// Null sorts all levels and is put off during an update; a given node has just its direct children
// sorted, and at once. Without a valid sort column nothing happens.
void TVirtualStringTreeEx::SortTree(TVirtualNode* pNode)
{
    const int column = fHeader->sortIndicatorSection();
    if (column < 0 || column >= fModel->columnCount())
        return;
    if (!pNode && IsUpdating()) {
        fSortPending = true; // sorted when the update ends
        return;
    }
    const bool descending = fHeader->sortIndicatorOrder() == Qt::DescendingOrder;
    const auto compare = [this, column](const TVirtualNode* a, const TVirtualNode* b) {
        if (OnCompareNodes)
            return OnCompareNodes(a, b, column);
        const QString ta = fModel->OnGetText ? fModel->OnGetText(a, column) : QString();
        const QString tb = fModel->OnGetText ? fModel->OnGetText(b, column) : QString();
        return QString::localeAwareCompare(ta, tb);
    };
    fModel->SortChildren(
        pNode,
        [&](const TVirtualNode* a, const TVirtualNode* b) {
            // Descending turns the test around instead of reversing the result, so equal nodes
            // keep their order in both directions.
            const int c = compare(a, b);
            return descending ? c > 0 : c < 0;
        },
        pNode == nullptr);
}

void TVirtualStringTreeEx::keyboardSearch(const QString& pSearch)
{
    if (!OnIncrementalSearch) {
        QTreeView::keyboardSearch(pSearch);
        return;
    }
    if (pSearch.isEmpty())
        return;
    // The typed text grows within the application's interval; after a
    // pause the search starts anew after the current row.
    const bool growing = fSearchTimer.isValid() &&
                         fSearchTimer.elapsed() <= QApplication::keyboardInputInterval();
    fSearchText = growing ? fSearchText + pSearch : pSearch;
    fSearchTimer.start();
    // Rows the user can reach: indexBelow steps over the children of collapsed nodes.
    std::vector<TVirtualNode*> rows;
    for (QModelIndex index = fModel->index(0, 0); index.isValid(); index = indexBelow(index))
        rows.push_back(fModel->NodeOf(index));
    if (rows.empty())
        return;
    const TVirtualNode* current = fModel->NodeOf(currentIndex());
    // While the text grows, the current row is tried again, as it may still match. A new search
    // starts one row further: with the current row 4 of 0 to 4 the start is 5, which the remainder
    // below turns into 0. Without a current row it starts at 0.
    size_t start = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == current)
            start = growing ? i : i + 1;
    for (size_t n = 0; n < rows.size(); ++n) {
        TVirtualNode* node = rows[(start + n) % rows.size()];
        // Zero from the callback means a match; without any match the current row stays.
        if (OnIncrementalSearch(node, fSearchText) == 0) {
            const QModelIndex found = fModel->IndexOf(node);
            setCurrentIndex(found);
            scrollTo(found);
            return;
        }
    }
}

bool TVirtualStringTreeEx::edit(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent)
{
    // The view calls this for many events that open no editor. OnBeforeEdit is therefore asked
    // only when the trigger would open one and the cell can be edited; its false keeps the editor
    // closed.
    const bool opens = pTrigger == AllEditTriggers || editTriggers().testFlag(pTrigger);
    if (opens && OnBeforeEdit && pIndex.isValid() && fModel->flags(pIndex).testFlag(Qt::ItemIsEditable) &&
        !OnBeforeEdit(fModel->NodeOf(pIndex), pIndex.column()))
        return false;
    return QTreeView::edit(pIndex, pTrigger, pEvent);
}

void TVirtualStringTreeEx::keyPressEvent(QKeyEvent* pEvent)
{
    // With several rows selected, Right and Left expand or collapse all of them; a single row is
    // left to QTreeView.
    if ((pEvent->key() == Qt::Key_Right || pEvent->key() == Qt::Key_Left) &&
        selectionModel()->selectedRows().size() > 1)
        ExpandSelected(pEvent->key() == Qt::Key_Right);
    QTreeView::keyPressEvent(pEvent);
}

// The press position is kept as the start for measuring the drag distance in mouseMoveEvent.
void TVirtualStringTreeEx::mousePressEvent(QMouseEvent* pEvent)
{
    fRightPressed = pEvent->button() == Qt::RightButton;
    if (fRightPressed)
        fRightPressPos = pEvent->position().toPoint();
    QTreeView::mousePressEvent(pEvent);
}

void TVirtualStringTreeEx::mouseMoveEvent(QMouseEvent* pEvent)
{
    // Qt drags with the left button only; the right button's drag offers
    // every effect and lets the drop target ask which one.
    if (fRightPressed && (pEvent->buttons() & Qt::RightButton) &&
        (pEvent->position().toPoint() - fRightPressPos).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Cleared at once, so one press starts at most one drag.
        fRightPressed = false;
        const QModelIndexList rows = selectionModel()->selectedRows();
        if (!rows.isEmpty()) {
            // Rows that carry nothing start no drag.
            QMimeData* data = fModel->mimeData(rows);
            if (!data)
                return;
            // exec returns when the drag is over, so the flag covers the whole drag, including a
            // drop on another tree of the program.
            gRightButtonDrag = true;
            auto* drag = new QDrag(this);
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
            gRightButtonDrag = false;
        }
        return;
    }
    QTreeView::mouseMoveEvent(pEvent);
}

// Entering accepts the proposed action provisionally when a callback is set; dragMoveEvent then
// decides for each position.
void TVirtualStringTreeEx::dragEnterEvent(QDragEnterEvent* pEvent)
{
    // One flag for every tree: whether the right button drives this drag.
    gRightButtonDrag = (pEvent->buttons() & Qt::RightButton) != 0;
    if (OnDragOver || OnDragDrop)
        pEvent->acceptProposedAction();
    else
        QTreeView::dragEnterEvent(pEvent);
}

// The effect settled here is kept in fLastDropEffect, because dropEvent reports it as the outcome.
// A refused position resets it to IgnoreAction.
void TVirtualStringTreeEx::dragMoveEvent(QDragMoveEvent* pEvent)
{
    if (!OnDragOver) {
        QTreeView::dragMoveEvent(pEvent);
        fLastDropEffect = pEvent->isAccepted() ? pEvent->dropAction() : Qt::IgnoreAction;
        return;
    }
    Qt::DropAction effect = pEvent->proposedAction();
    if (OnDragOver(pEvent, effect)) {
        pEvent->setDropAction(effect);
        pEvent->accept();
        fLastDropEffect = effect;
    } else {
        pEvent->ignore();
        fLastDropEffect = Qt::IgnoreAction;
    }
}

// The handler runs first and the event's action is set afterwards, so an action the handler sets
// on the event is replaced. If the last position answered Move, the source is told Move; with
// IgnoreAction left there, the proposed action is reported.
void TVirtualStringTreeEx::dropEvent(QDropEvent* pEvent)
{
    if (!OnDragDrop) {
        QTreeView::dropEvent(pEvent);
        return;
    }
    const Qt::DropActions allowed =
        gRightButtonDrag ? Qt::CopyAction | Qt::MoveAction | Qt::LinkAction : pEvent->possibleActions();
    OnDragDrop(pEvent, allowed);
    pEvent->setDropAction(fLastDropEffect == Qt::IgnoreAction ? pEvent->proposedAction() : fLastDropEffect);
    pEvent->accept();
}
