/*
 * Keeps the directory tree as nodes below an invisible root and serves them to Qt views as a
 * one-column model. The folder model edits the tree through handles that are the node addresses
 * themselves, null standing for the invisible root. Each index carries the same address as its
 * internal pointer, so only a node's row has to be searched for. Expanding a marked but empty node
 * goes through fetchMore to the loader, after which the code looks whether children have arrived.
 * A sort asked for between BeginUpdate and EndUpdate waits until the outermost update ends.
 */
#include "DirTreeModel.h"

#include "BaseDataHM.h"
#include "DeletedDataHM.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "SizeData.h"
#include "SizeFormat.h"
#include "SystemIconPainter.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

#include <algorithm>

// Children owns the nodes below, so erasing an entry frees its whole subtree. Data and Parent are
// plain pointers and free nothing.
struct TDirTreeModel::TNode {
    TBaseDataHM* Data = nullptr;
    TNode* Parent = nullptr;
    std::vector<std::unique_ptr<TNode>> Children;
    // May be true while Children is empty: it then promises content that fetchMore has still to
    // load.
    bool HasChildren = false;
    // Loading was asked for once; a node whose load found nothing stays without expander.
    bool LoadAsked = false;
    TCheckType CheckType = TCheckType::ctCheckBox;
    TCheckState CheckState = TCheckState::csUncheckedNormal;
    // CheckState holds the element's state.
    bool CheckKnown = false;

    // Searches the siblings from the front, so the cost grows with their number. The invisible
    // root answers 0; -1 means the parent does not hold the node.
    int Row() const
    {
        if (!Parent)
            return 0;
        const auto& siblings = Parent->Children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == this)
                return int(i);
        return -1;
    }
};

namespace {

const TGlobalOptionsHM* ModelOptions()
{
    return TGlobalOptionsHM::Instance();
}

// The view types whose values may be negative.
bool IsSignedViewType(TViewType pViewType)
{
    return TSizeObject::IsSizeChangeViewType(pViewType);
}

// The topmost folder above the element: the root folder it belongs to.
const TBaseDataHM* RootFolderOf(const TBaseDataHM* pElement)
{
    // The element must not be null. One without a parent folder is its own result.
    const TBaseDataHM* top = pElement;
    while (top->GetParentFolder())
        top = top->GetParentFolder();
    return top;
}

} // namespace

TDirTreeModel::TDirTreeModel(QObject* pParent) : QAbstractItemModel(pParent), fRoot(std::make_unique<TNode>())
{
}

TDirTreeModel::~TDirTreeModel()
{
    // Elements can outlive the model, so their links to nodes are cut before fRoot frees the
    // nodes.
    ForgetSubtree(fRoot.get());
}

// Null gives the invisible root, not a null pointer. Methods that must not act on the root
// therefore test the handle itself as well.
TDirTreeModel::TNode* TDirTreeModel::Of(PVirtualNode pNode) const
{
    return pNode ? reinterpret_cast<TNode*>(pNode) : fRoot.get();
}

QModelIndex TDirTreeModel::IndexOfNode(TNode* pNode) const
{
    // Qt expects an invalid index for the invisible root; top-level nodes get it as their parent.
    if (!pNode || pNode == fRoot.get())
        return QModelIndex();
    return createIndex(pNode->Row(), 0, pNode);
}

QModelIndex TDirTreeModel::IndexOf(PVirtualNode pNode) const
{
    return IndexOfNode(pNode ? Of(pNode) : nullptr);
}

PVirtualNode TDirTreeModel::NodeOf(const QModelIndex& pIndex) const
{
    return pIndex.isValid() ? Handle(static_cast<TNode*>(pIndex.internalPointer())) : nullptr;
}

TBaseDataHM* TDirTreeModel::DataOf(const QModelIndex& pIndex) const
{
    return pIndex.isValid() ? static_cast<TNode*>(pIndex.internalPointer())->Data : nullptr;
}

// ---- INodeTree -----------------------------------------------------------------------------------

PVirtualNode TDirTreeModel::AddChild(PVirtualNode pParent, TBaseDataHM* pData)
{
    TNode* parent = Of(pParent);
    // The new node goes last, so its row is the present child count. Qt must be told before the
    // vector changes.
    const int row = int(parent->Children.size());
    beginInsertRows(IndexOfNode(parent), row, row);
    auto node = std::make_unique<TNode>();
    node->Data = pData;
    node->Parent = parent;
    TNode* added = node.get();
    parent->Children.push_back(std::move(node));
    parent->HasChildren = true;
    // Registered before endInsertRows, so whoever reacts to the insertion finds the node already
    // in the map.
    fIDs.Add(Handle(added));
    endInsertRows();
    return Handle(added);
}

// Removes what refers to the subtree from outside: the selection, the IDs and the elements' links.
// It frees no node; callers do that afterwards, since the walk needs the children alive. An
// element whose link already names another node keeps that link.
void TDirTreeModel::ForgetSubtree(TNode* pNode)
{
    if (fSelected == Handle(pNode))
        fSelected = nullptr;
    fIDs.Forget(Handle(pNode));
    // The elements stay (they belong to their folders); they only lose their node.
    if (pNode->Data && pNode->Data->GetVirtualNode() == Handle(pNode))
        pNode->Data->SetVirtualNode(nullptr);
    for (auto& child : pNode->Children)
        ForgetSubtree(child.get());
}

void TDirTreeModel::DeleteNode(PVirtualNode pNode)
{
    TNode* node = Of(pNode);
    if (!pNode || !node->Parent)
        return;
    TNode* parent = node->Parent;
    const int row = node->Row();
    beginRemoveRows(IndexOfNode(parent), row, row);
    // Must come before the erase, which frees the node. The parent's HasChildren mark stays as it
    // was, even when its last child goes.
    ForgetSubtree(node);
    parent->Children.erase(parent->Children.begin() + row);
    endRemoveRows();
}

void TDirTreeModel::DeleteNodeChildren(PVirtualNode pNode)
{
    TNode* node = Of(pNode);
    // Without children the last row would be -1, which is no valid range for beginRemoveRows. With
    // three children the range is 0 to 2.
    if (!node->Children.empty()) {
        beginRemoveRows(IndexOfNode(node), 0, int(node->Children.size()) - 1);
        for (auto& child : node->Children)
            ForgetSubtree(child.get());
        node->Children.clear();
        endRemoveRows();
    }
    // HasChildren is left alone, so a node that carries the mark can be loaded again at the next
    // expansion.
    node->LoadAsked = false;
}

void TDirTreeModel::BeginUpdate()
{
    // Holds back only sorting; rows added or removed meanwhile are still announced at once.
    ++fUpdateCount;
}

void TDirTreeModel::EndUpdate()
{
    // Updates nest: after two BeginUpdate calls the first EndUpdate leaves 1 and the second
    // reaches 0, which runs a waiting sort. A surplus EndUpdate is ignored, so the count never
    // goes negative.
    if (fUpdateCount > 0 && --fUpdateCount == 0 && fSortPending)
        SortTree();
}

void TDirTreeModel::SetCheckType(PVirtualNode pNode, TCheckType pCheckType)
{
    Of(pNode)->CheckType = pCheckType;
}

void TDirTreeModel::SetCheckState(PVirtualNode pNode, TCheckState pCheckState)
{
    TNode* node = Of(pNode);
    node->CheckState = pCheckState;
    // From here on data() shows this state and no longer asks the element, until ForgetCheckStates
    // clears the flag.
    node->CheckKnown = true;
    InvalidateNode(pNode);
}

void TDirTreeModel::InvalidateNode(PVirtualNode pNode)
{
    const QModelIndex index = IndexOf(pNode);
    if (index.isValid())
        emit dataChanged(index, index);
}

void TDirTreeModel::Expand(PVirtualNode pNode)
{
    if (pNode)
        emit ExpandRequested(IndexOf(pNode));
}

void TDirTreeModel::Select(PVirtualNode pNode)
{
    // Stored before the signal, so slots that call SelectedNode already get the new node. Null
    // clears the selection and sends an invalid index.
    fSelected = pNode;
    emit SelectRequested(IndexOf(pNode));
}

PVirtualNode TDirTreeModel::FirstChild(PVirtualNode pNode)
{
    TNode* node = Of(pNode);
    return node->Children.empty() ? nullptr : Handle(node->Children.front().get());
}

PVirtualNode TDirTreeModel::NextSibling(PVirtualNode pNode)
{
    TNode* node = Of(pNode);
    if (!pNode || !node->Parent)
        return nullptr;
    const int row = node->Row() + 1;
    const auto& siblings = node->Parent->Children;
    return row < int(siblings.size()) ? Handle(siblings[size_t(row)].get()) : nullptr;
}

TBaseDataHM* TDirTreeModel::NodeData(PVirtualNode pNode)
{
    return pNode ? Of(pNode)->Data : nullptr;
}

bool TDirTreeModel::HasChildren(PVirtualNode pNode)
{
    TNode* node = Of(pNode);
    return node->HasChildren || !node->Children.empty();
}

int TDirTreeModel::ChildCount(PVirtualNode pNode)
{
    return int(Of(pNode)->Children.size());
}

int TDirTreeModel::TotalCount(PVirtualNode pNode)
{
    TNode* node = Of(pNode);
    // The node counts itself, the invisible root does not: a folder with two files gives 3, and
    // null over a tree of just that folder also gives 3.
    int count = pNode ? 1 : 0;
    for (auto& child : node->Children)
        count += TotalCount(Handle(child.get()));
    return count;
}

void TDirTreeModel::SetHasChildren(PVirtualNode pNode, bool pHasChildren)
{
    TNode* node = Of(pNode);
    // Repeating a mark changes nothing, so a node whose load found nothing does not get its
    // expander back this way. It has to be cleared and set again.
    if (node->HasChildren == pHasChildren)
        return;
    node->HasChildren = pHasChildren;
    if (pHasChildren)
        node->LoadAsked = false;
    InvalidateNode(pNode);
}

PVirtualNode TDirTreeModel::NodeParent(PVirtualNode pNode)
{
    TNode* parent = Of(pNode)->Parent;
    // The invisible root is not handed out; top-level nodes answer null.
    return parent && parent != fRoot.get() ? Handle(parent) : nullptr;
}

void TDirTreeModel::MoveNode(PVirtualNode pNode, PVirtualNode pParent)
{
    TNode* node = Of(pNode);
    TNode* target = Of(pParent);
    if (!pNode || !node->Parent)
        return;
    // Climbs from the target to the root. Meeting the node on the way means the target is the node
    // itself or lies below it, and the move would cut the subtree off the tree.
    for (TNode* up = target; up; up = up->Parent)
        if (up == node)
            return; // never below itself
    TNode* source = node->Parent;
    const int row = node->Row();
    // The row the node has after the move. Among four siblings, row 1 moves to 3, because its own
    // departure shortens the list by one.
    const int destination = int(target->Children.size()) - (source == target ? 1 : 0);
    if (source == target && row == destination)
        return;
    // Qt counts the destination before the node is taken out, hence the extra 1 within the same
    // parent: 4 in the example with four siblings. A node already last was turned away above, as
    // Qt rejects such a move.
    beginMoveRows(IndexOfNode(source), row, row, IndexOfNode(target),
                  source == target ? destination + 1 : destination);
    // Ownership is taken out before the erase, which would otherwise free the node. The node keeps
    // its address, so handles and IDs stay valid.
    std::unique_ptr<TNode> moved = std::move(source->Children[size_t(row)]);
    source->Children.erase(source->Children.begin() + row);
    moved->Parent = target;
    target->Children.push_back(std::move(moved));
    target->HasChildren = true;
    endMoveRows();
}

void TDirTreeModel::SetNodeData(PVirtualNode pNode, TBaseDataHM* pData)
{
    if (!pNode)
        return;
    // Sent while the node still holds the old element, so listeners can let go of it. Setting the
    // same element again sends no such signal but still repaints.
    if (Of(pNode)->Data != pData)
        emit NodeDataAboutToChange(pNode);
    Of(pNode)->Data = pData;
    InvalidateNode(pNode);
}

void TDirTreeModel::ForgetData(const TBaseDataHM* pData)
{
    if (!pData)
        return;
    std::function<TNode*(TNode*)> find = [&](TNode* node) -> TNode* {
        for (auto& child : node->Children) {
            if (child->Data == pData)
                return child.get();
            if (TNode* found = find(child.get()))
                return found;
        }
        return nullptr;
    };
    // Several nodes may carry the element. The search starts again at the root after each
    // deletion, because the vectors it walked have changed.
    while (TNode* node = find(fRoot.get())) {
        // Cleared first so that ForgetSubtree does not touch the element through this node.
        node->Data = nullptr;
        DeleteNode(Handle(node));
    }
}

int TDirTreeModel::Level(PVirtualNode pNode) const
{
    // Starting at -1 makes the first step give 0 for a top-level node, 1 for its child. Null stays
    // at -1.
    int level = -1;
    for (TNode* node = Of(pNode); node && node != fRoot.get(); node = node->Parent)
        ++level;
    return level;
}

// ---- sorting -------------------------------------------------------------------------------------

TViewType TDirTreeModel::SortViewType()
{
    ITreeNodeHost& host = TreeNodeHost();
    return host.ShowCompareInTreeView() ? vt_SizeChange : host.CurrentViewType();
}

int TDirTreeModel::CompareNodes(const TBaseDataHM* pLeft, const TBaseDataHM* pRight, bool pTopLevel,
                                bool pSortByName, TViewType pViewType)
{
    // 0 means equal, and the stable sort leaves equal nodes in their present order.
    if (pTopLevel || !pLeft || !pRight)
        return 0;
    return TBaseDataHM::CompareSiblings(*pLeft, *pRight, pSortByName, pViewType);
}

void TDirTreeModel::SortChildren(TNode* pNode, bool pSortByName, TViewType pViewType)
{
    // The top level keeps its order, but the recursion below still sorts what lies under it. Only
    // owning pointers change places; the nodes stay where they are in memory.
    const bool topLevel = pNode == fRoot.get();
    if (!topLevel)
        std::stable_sort(pNode->Children.begin(), pNode->Children.end(),
                         [&](const std::unique_ptr<TNode>& a, const std::unique_ptr<TNode>& b) {
                             return CompareNodes(a->Data, b->Data, false, pSortByName, pViewType) < 0;
                         });
    for (auto& child : pNode->Children)
        SortChildren(child.get(), pSortByName, pViewType);
}

void TDirTreeModel::SortTree()
{
    if (fUpdateCount > 0) {
        fSortPending = true;
        return;
    }
    fSortPending = false;
    const TGlobalOptionsHM* options = ModelOptions();
    const bool byName = options && options->SortByName();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after layoutAboutToBeChanged, since views may create persistent indexes in answer to
    // that signal.
    const QModelIndexList before = persistentIndexList();
    // Persistent indexes hold rows that the sort makes stale. The node pointers survive it and
    // give the new rows: a node that sorts from row 0 to row 2 gets an index with row 2.
    std::vector<TNode*> nodes;
    nodes.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        nodes.push_back(static_cast<TNode*>(index.internalPointer()));
    SortChildren(fRoot.get(), byName, SortViewType());
    QModelIndexList after;
    after.reserve(before.size());
    // The order must match the list taken before, because Qt pairs old and new indexes by
    // position.
    for (TNode* node : nodes)
        after << IndexOfNode(node);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- QAbstractItemModel --------------------------------------------------------------------------

QModelIndex TDirTreeModel::index(int pRow, int pColumn, const QModelIndex& pParent) const
{
    if (pColumn != 0 || pRow < 0)
        return QModelIndex();
    TNode* parent = pParent.isValid() ? static_cast<TNode*>(pParent.internalPointer()) : fRoot.get();
    if (pRow >= int(parent->Children.size()))
        return QModelIndex();
    return createIndex(pRow, 0, parent->Children[size_t(pRow)].get());
}

QModelIndex TDirTreeModel::parent(const QModelIndex& pChild) const
{
    if (!pChild.isValid())
        return QModelIndex();
    return IndexOfNode(static_cast<TNode*>(pChild.internalPointer())->Parent);
}

int TDirTreeModel::rowCount(const QModelIndex& pParent) const
{
    const TNode* node = pParent.isValid() ? static_cast<TNode*>(pParent.internalPointer()) : fRoot.get();
    return int(node->Children.size());
}

int TDirTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TDirTreeModel::hasChildren(const QModelIndex& pParent) const
{
    const TNode* node = pParent.isValid() ? static_cast<TNode*>(pParent.internalPointer()) : fRoot.get();
    // True before anything is loaded, so the view offers an expander and can ask for the load.
    return !node->Children.empty() || (node->HasChildren && !node->LoadAsked);
}

bool TDirTreeModel::canFetchMore(const QModelIndex& pParent) const
{
    // Top-level nodes come through AddChild, so the invisible root never fetches.
    if (!pParent.isValid() || !fLoader)
        return false;
    const TNode* node = static_cast<TNode*>(pParent.internalPointer());
    return node->HasChildren && node->Children.empty() && !node->LoadAsked;
}

void TDirTreeModel::fetchMore(const QModelIndex& pParent)
{
    if (!canFetchMore(pParent))
        return;
    TNode* node = static_cast<TNode*>(pParent.internalPointer());
    // Set before the loader runs, so a request arriving during the load is refused by
    // canFetchMore.
    node->LoadAsked = true;
    fLoader(Handle(node));
    if (node->Children.empty()) {
        // A load that did not get through (no finished scan, a database
        // error) may be asked again; one that found nothing leaves no expander.
        const auto* folder = dynamic_cast<const TFolderDataHM*>(node->Data);
        if (folder && !folder->IsExpanded())
            node->LoadAsked = false;
        // No rows were inserted, so the view needs this signal to look at the node again.
        emit dataChanged(pParent, pParent);
    }
}

Qt::ItemFlags TDirTreeModel::flags(const QModelIndex& pIndex) const
{
    if (!pIndex.isValid())
        return Qt::NoItemFlags;
    // Further down, ShowsCheckBox is asked before the element's Exists. It is false for a node
    // without an element, so the pointer is not null there.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (CanDrag(pIndex))
        flags |= Qt::ItemIsDragEnabled;
    // An element gone from disk keeps a disabled box while deleted files are greyed out.
    if (ShowsCheckBox(pIndex) && !(TreeNodeHost().GreyOutDeletedFiles() && !DataOf(pIndex)->Exists()))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// ---- check boxes ---------------------------------------------------------------------------------

bool TDirTreeModel::ShowsCheckBox(const QModelIndex& pIndex) const
{
    const TGlobalOptionsHM* options = ModelOptions();
    const TBaseDataHM* element = DataOf(pIndex);
    if (!options || !options->ShowCheckBoxesInDetails() || !element)
        return false;
    if (static_cast<TNode*>(pIndex.internalPointer())->CheckType == TCheckType::ctNone)
        return false;
    // An element without a root cannot belong to a report, so its box shows.
    return !element->GetRoot() || !TreeNodeHost().RootInfo(element->GetRoot()).IsXMLReport;
}

// Reads no state itself: data() fetches each one when the view next asks. One signal per parent
// covers its children, rows 0 to 4 for five of them.
void TDirTreeModel::ForgetCheckStates(TNode* pNode)
{
    for (auto& child : pNode->Children) {
        child->CheckKnown = false;
        ForgetCheckStates(child.get());
    }
    if (!pNode->Children.empty()) {
        const QModelIndex parent = IndexOfNode(pNode);
        emit dataChanged(index(0, 0, parent), index(int(pNode->Children.size()) - 1, 0, parent),
                         {Qt::CheckStateRole});
    }
}

void TDirTreeModel::RefreshCheckStates()
{
    ForgetCheckStates(fRoot.get());
}

bool TDirTreeModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
    if (pRole != Qt::CheckStateRole || !fChecker || !(flags(pIndex) & Qt::ItemIsUserCheckable))
        return false;
    // A partly checked value counts as unchecked. The node is not changed here; the new state
    // shows through SetCheckState or RefreshCheckStates.
    const bool checked = pValue.toInt() == Qt::Checked;
    return fChecker(NodeOf(pIndex), checked);
}

// ---- dragging ------------------------------------------------------------------------------------

bool TDirTreeModel::CanDrag(const QModelIndex& pIndex) const
{
    const TBaseDataHM* element = DataOf(pIndex);
    if (!element || !pIndex.parent().isValid() || element->IsRoot())
        return false;
    const auto type = element->GetHierarchicalObjectType();
    return (type == htFolder || type == htFile) && element->Exists();
}

QStringList TDirTreeModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* TDirTreeModel::mimeData(const QModelIndexList& pIndexes) const
{
    QList<QUrl> urls;
    for (const QModelIndex& index : pIndexes) {
        // A root starts no drag, even among others.
        if (index.isValid() && !index.parent().isValid())
            return nullptr;
        if (CanDrag(index))
            urls << QUrl::fromLocalFile(DataOf(index)->GetFullPath());
    }
    // Without data the view starts no drag. Elements that CanDrag refuses are left out, and the
    // others still travel.
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions TDirTreeModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

QVariant TDirTreeModel::data(const QModelIndex& pIndex, int pRole) const
{
    const TBaseDataHM* element = DataOf(pIndex);
    if (!element)
        return QVariant();
    ITreeNodeHost& host = TreeNodeHost();
    // The same view type as the sort uses, so the values shown agree with the order of the lines.
    const TViewType viewType = SortViewType();
    switch (pRole) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return element->GetCaption(true, true);
    case ValueTextRole: {
        const TGlobalOptionsHM* options = ModelOptions();
        const TSizeFormat own = options ? options->SizeFormat() : TSizeFormat();
        // Keeps the user's unit and decimals but forces the unit to be shown.
        return element->GetFormattedString(viewType, TSizeFormat(own.SizeUnit, own.Decimals, iuAlways), -1);
    }
    case CaptionRole:
        return element->GetCaption(false, true);
    case BarFractionRole: {
        const qint64 reference = RootFolderOf(element)->GetPlainSizeValue(viewType);
        if (reference == 0)
            return -1.0;
        // A value of 50 under a root of 200 gives 0.25. Size changes may have opposite signs;
        // their negative quotient is raised to 0.
        return qBound(0.0, double(element->GetPlainSizeValue(viewType)) / double(reference), 1.0);
    }
    case PercentTextRole: {
        // In the Percent view the value already is the share of the parent:
        // a second percentage beside it would say the same without a label.
        const TBaseDataHM* parent = element->GetParentFolder();
        if (!parent || IsSignedViewType(viewType) || viewType == vt_Percent)
            return QString();
        const qint64 whole = parent->GetPlainSizeValue(viewType);
        if (whole <= 0)
            return QString();
        // A value of 50 in a parent of 400 gives 12.5.
        const double percent = 100.0 * double(element->GetPlainSizeValue(viewType)) / double(whole);
        // In the locale's digits, as the Details list shows the same share.
        return TSizeData::FormatPercent(percent, 1, iuAlways);
    }
    case BoldRole:
        return viewType != vt_Files && element->ShowFileBold();
    case IsRootRole:
        return element->IsRoot() || !pIndex.parent().isValid();
    case SignedRole:
        return IsSignedViewType(viewType);
    case GhostedRole: {
        const auto* folder = dynamic_cast<const TFolderDataHM*>(element);
        // The nodes of Unix roots and the root folders of containers are never ghosted.
        if (element->IsSSHScan() || (folder && folder->IsVirtualRootFolder()))
            return false;
        return dynamic_cast<const TDeletedDataHM*>(element) != nullptr || element->ShowGreyedOut();
    }
    case OverlayRole: {
        // The element's own overlay wins; the link arrow for a reparse point is only the fallback.
        const int overlay = element->GetOverlayImageIndex();
        if (overlay != -1)
            return overlay;
        const auto* folder = dynamic_cast<const TFolderDataHM*>(element);
        return folder && folder->IsReparsePoint() ? 1 : -1;
    }
    case StateImageRole:
        return element->GetCustomImageIndex();
    case Qt::CheckStateRole: {
        if (!ShowsCheckBox(pIndex))
            return QVariant();
        TNode* node = static_cast<TNode*>(pIndex.internalPointer());
        // The state is read at the first request and kept in the node, so repaints do not ask the
        // element again.
        if (!node->CheckKnown) {
            node->CheckState = element->GetCheckState();
            node->CheckKnown = true;
        }
        return ToQtCheckState(node->CheckState);
    }
    case Qt::ToolTipRole:
        return LongHints ? element->GetLongHintText() : data(pIndex, Qt::DisplayRole);
    case Qt::FontRole:
    case Qt::ForegroundRole: {
        // One call sets both font and colour, so the two roles share it and each returns its half.
        QFont font = QGuiApplication::font();
        QColor color = host.WindowTextColor();
        try {
            element->ApplyFormattingToFont(font, color, true);
        } catch (...) {
            // A formatting failure leaves the plain look.
        }
        if (pRole == Qt::FontRole)
            return font;
        return element->ShowGreyedOut() ? host.GrayTextColor() : color;
    }
    case Qt::DecorationRole: {
        const QImage image = TSystemIconPainter::Image(element->GetImageIndex(), 16);
        return image.isNull() ? QVariant() : QVariant(QIcon(QPixmap::fromImage(image)));
    }
    default:
        return QVariant();
    }
}
