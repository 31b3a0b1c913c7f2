/*
 * Shows one row per scan root, with figures read from the root whenever the view asks for them. A
 * constant table ties each column to a root view type, and texts, colours, bars, sorting and the
 * column lookups all go through it. The rows hold plain pointers to roots owned elsewhere, so a
 * root has to leave the list before it is freed. The owner supplies the size format and the
 * reactions to keys, double clicks and missing growth figures through callbacks, each of which may
 * be left empty.
 */
#include "ScansList.h"

#include "DetailsList.h"
#include "DetailsListDelegate.h"
#include "Exceptions.h"
#include "ShownValueText.h"
#include "SizeIncrease.h"
#include "TreeNodeHost.h"

#include <QBrush>
#include <QKeyEvent>

#include <algorithm>

namespace {

struct TScansColumn {
    const char* Caption;
    int Width;
    Qt::Alignment Alignment;
    bool Visible;
    TRootViewType Type;
};
// An entry's position is its column number, so reordering the entries reorders the list. Entries
// beyond ColumnCount do not compile, but with too few the rest would be zeroed, without a caption.
constexpr TScansColumn ScansColumns[TScansList::ColumnCount] = {
    {"Name", 130, Qt::AlignLeft, true, rt_LocalPath},
    {"Allocated", 90, Qt::AlignRight, true, rt_Alloc},
    {"Free Space", 90, Qt::AlignRight, true, rt_Free},
    {"Files", 80, Qt::AlignRight, true, rt_Files},
    {"% Size Growth", 85, Qt::AlignHCenter, true, rt_SizeChangePercent},
    {"Size Growth", 90, Qt::AlignRight, false, rt_SizeChange},
    {"Growth last week", 90, Qt::AlignRight, false, rt_SizeChangeLastWeek},
    {"Growth last month", 90, Qt::AlignRight, false, rt_SizeChangeLastMonth},
};

// The growth columns differ from the others in three ways: their values are requested before they
// are read, they are coloured by the root, and their texts can be words that need translating.
bool IsGrowth(TRootViewType pType)
{
    return pType == rt_SizeChange || pType == rt_SizeChangePercent || pType == rt_SizeChangeLastWeek ||
           pType == rt_SizeChangeLastMonth;
}

} // namespace

TScansList::TScansList(QWidget* pParent) : TVirtualStringTreeEx(pParent)
{
    setObjectName(QStringLiteral("ScansList"));
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    AlwaysSelectNode = false;
    Model()->CheckBoxes = false;
    setItemDelegate(new TDetailsListDelegate(this));
    for (const TScansColumn& column : ScansColumns) {
        Model()->Columns << tr(column.Caption);
        Model()->ColumnAlignments << (column.Alignment | Qt::AlignVCenter);
    }
    // The model stores no texts. It asks these callbacks, so a changed root needs only a
    // dataChanged signal to show its new figures.
    Model()->OnGetText = [this](const TVirtualNode* pNode, int pColumn) { return Text(pNode, pColumn); };
    Model()->OnGetData = [this](const TVirtualNode* pNode, int pColumn, int pRole) {
        return Data(pNode, pColumn, pRole);
    };
    OnCompareNodes = [this](const TVirtualNode* pLeft, const TVirtualNode* pRight, int pColumn) {
        TCustomRootData* left = RootOf(pLeft);
        TCustomRootData* right = RootOf(pRight);
        return left && right ? left->Compare(right, RootViewTypeOfColumn(pColumn), true) : 0;
    };
    // Widths and hidden flags belong to header sections, so the model announces its columns before
    // they are set.
    Model()->HeaderChanged();
    for (int i = 0; i < ColumnCount; ++i) {
        header()->resizeSection(i, ScansColumns[i].Width);
        header()->setSectionHidden(i, !ScansColumns[i].Visible);
    }
    // Counts, sizes and dates shown whole.
    SetFitColumnsToContents(true);
    // A click on another column sorts by it descending, except by the name.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int pColumn) {
        // The last column starts at -1, so the first click counts as a click on another column. A
        // repeated click on the same column is left alone here, which keeps the direction the
        // header has just toggled to.
        if (pColumn != fLastSortColumn)
            SortByRootViewType(RootViewTypeOfColumn(pColumn));
        fLastSortColumn = pColumn;
    });
}

TScansList::~TScansList()
{
    // With the signals blocked, nothing reacts to rows that go while the list is being destroyed.
    // The roots themselves are not deleted.
    Model()->blockSignals(true);
    Model()->Clear();
}

TRootViewType TScansList::RootViewTypeOfColumn(int pColumn)
{
    // A column out of range is treated as the name column.
    return pColumn >= 0 && pColumn < ColumnCount ? ScansColumns[pColumn].Type : rt_LocalPath;
}

int TScansList::ColumnOfRootViewType(TRootViewType pType)
{
    for (int i = 0; i < ColumnCount; ++i)
        if (ScansColumns[i].Type == pType)
            return i;
    // Both path types mean the name column: the table lists rt_LocalPath, and rt_Path is mapped to
    // it here.
    return pType == rt_Path ? 0 : -1;
}

int TScansList::ColumnOfViewType(TViewType pType)
{
    // A view type without a root counterpart makes the conversion throw, which here just means
    // that no column shows it.
    try {
        return ColumnOfRootViewType(TCustomRootData::ViewTypeToRootViewType(pType));
    } catch (const EUnknownEnumException&) {
        return -1;
    }
}

void TScansList::AddRoot(TCustomRootData* pRoot)
{
    // Null is ignored. A root added twice gets two rows, and the new row is not sorted in.
    if (pRoot)
        Model()->AddChild(Model()->Root())->Data = pRoot;
}

bool TScansList::RemoveRoot(int pRootId)
{
    // The model adds and clears only: the rows are laid anew without it.
    const QList<TCustomRootData*> roots = Roots();
    // Looking first keeps the rows untouched when the ID is not there. Each row's root is asked
    // for its ID, so the pointers must still be valid at this time.
    const auto it = std::find_if(roots.begin(), roots.end(), [&](auto* r) { return r->RootID() == pRootId; });
    if (it == roots.end())
        return false;
    BeginUpdate();
    Model()->Clear();
    for (TCustomRootData* root : roots)
        if (root->RootID() != pRootId)
            AddRoot(root);
    EndUpdate();
    SortTree();
    return true;
}

void TScansList::Clear()
{
    // Drops the rows without reading the roots, so it suits the moment just before the root list
    // goes.
    Model()->Clear();
}

bool TScansList::HasRoot(int pRootId) const
{
    const QList<TCustomRootData*> roots = Roots();
    return std::any_of(roots.begin(), roots.end(), [&](auto* r) { return r->RootID() == pRootId; });
}

TCustomRootData* TScansList::RootOf(const TVirtualNode* pNode) const
{
    return pNode ? static_cast<TCustomRootData*>(pNode->Data) : nullptr;
}

QList<TCustomRootData*> TScansList::Roots() const
{
    QList<TCustomRootData*> roots;
    for (const auto& node : Model()->Root()->Children)
        roots << RootOf(node.get());
    return roots;
}

QList<TCustomRootData*> TScansList::SelectedRoots() const
{
    QList<TCustomRootData*> roots;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (TCustomRootData* root = RootOf(Model()->NodeOf(index)))
            roots << root;
    return roots;
}

int TScansList::RowCount() const
{
    return int(Model()->Root()->Children.size());
}

QString TScansList::CellText(int pRow, int pColumn) const
{
    if (pRow < 0 || pRow >= RowCount())
        return QString();
    return Text(Model()->Root()->Children[size_t(pRow)].get(), pColumn);
}

void TScansList::RootChanged(TCustomRootData* pRoot)
{
    for (const auto& node : Model()->Root()->Children)
        if (node->Data == pRoot) {
            // Rows are found by pointer, not by ID, and the signal covers columns 0 to 7, since
            // one new size can change several figures.
            const QModelIndex first = Model()->IndexOf(node.get(), 0);
            emit Model()->dataChanged(first, first.siblingAtColumn(ColumnCount - 1));
        }
}

void TScansList::TextsChanged()
{
    // An empty list has no last row to name in the signal.
    if (const int rows = RowCount(); rows > 0)
        emit Model()->dataChanged(model()->index(0, 0), model()->index(rows - 1, ColumnCount - 1));
}

void TScansList::SortByRootViewType(TRootViewType pType)
{
    const int column = ColumnOfRootViewType(pType);
    if (column < 0)
        return;
    // Remembered here too, so that a click on this column after a sort from code toggles the
    // direction instead of starting afresh.
    fLastSortColumn = column;
    const Qt::SortOrder order =
        pType == rt_Path || pType == rt_LocalPath ? Qt::AscendingOrder : Qt::DescendingOrder;
    // The header signals only a changed indicator. If column and order are already set, as when
    // new rows were added, the sorting has to be started directly.
    if (Header()->sortIndicatorSection() == column && Header()->sortIndicatorOrder() == order)
        SortTree();
    else
        Header()->setSortIndicator(column, order);
}

void TScansList::keyPressEvent(QKeyEvent* pEvent)
{
    // Without a callback the key falls through to the tree's own handling.
    if (pEvent->key() == Qt::Key_Delete && OnDeleteKey) {
        OnDeleteKey();
        return;
    }
    if ((pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) && OnOpenSelected) {
        OnOpenSelected();
        return;
    }
    TVirtualStringTreeEx::keyPressEvent(pEvent);
}

void TScansList::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // A double click on the blank area below the rows opens nothing and goes to the base class.
    if (OnOpenSelected && indexAt(pEvent->position().toPoint()).isValid()) {
        OnOpenSelected();
        return;
    }
    TVirtualStringTreeEx::mouseDoubleClickEvent(pEvent);
}

QString TScansList::Text(const TVirtualNode* pNode, int pColumn) const
{
    TCustomRootData* root = RootOf(pNode);
    if (!root || pColumn < 0 || pColumn >= ColumnCount)
        return QString();
    const TRootViewType type = ScansColumns[pColumn].Type;
    // This runs each time a growth cell's text is read, tooltips included, so the callback must be
    // quick and cope with repeated calls for the same root and type.
    if (OnSizeChangeNeeded && IsGrowth(type))
        OnSizeChangeNeeded(root, type);
    const TSizeFormat format = SizeFormat ? SizeFormat() : TSizeFormat::Default;
    if (type == rt_Files) {
        // The count with the word in the window's language.
        const QString count = root->GetFormattedString(type, TSizeFormat(format.SizeUnit, format.Decimals, iuNoUnit), true);
        // A plain value of -1 means that there is no count. The formatted text then stands alone,
        // without the word for files behind it.
        if (root->GetOriginalSizeData().GetPlainValue(vt_Files) != -1)
            return count.trimmed() + u' ' + ShownViewTypeCaption(vt_Files, false);
        return count;
    }
    const QString text = root->GetFormattedString(type, TSizeFormat(format.SizeUnit, format.Decimals, iuAlways), true);
    return IsGrowth(type) ? ShownValueText(text) : text;
}

QVariant TScansList::Data(const TVirtualNode* pNode, int pColumn, int pRole) const
{
    TCustomRootData* root = RootOf(pNode);
    if (!root || pColumn < 0 || pColumn >= ColumnCount)
        return QVariant();
    const TRootViewType type = ScansColumns[pColumn].Type;
    switch (pRole) {
    // The first column: the root's image with its custom image as state
    // image; the growth in percent as a bar.
    case TDetailsList::ImageIndexRole:
        return pColumn == 0 ? QVariant(root->GetImageIndex()) : QVariant();
    case TDetailsList::StateImageRole:
        return pColumn == 0 ? QVariant(root->GetCustomImageIndex()) : QVariant();
    case TDetailsList::OverlayRole:
        return pColumn == 0 ? QVariant(-1) : QVariant();
    case TDetailsList::BarFractionRole: {
        if (type != rt_SizeChangePercent)
            return QVariant();
        const TSizeIncrease& growth = root->GetSizeIncrease(vt_SizeChangePercent);
        // The bar takes a fraction: 25 percent gives 0.25, 250 percent is cut to 1.0, and a
        // shrinking root or one without a value gives 0.0.
        return growth.IsSet() ? qBound(0.0, growth.Percent() / 100, 1.0) : 0.0;
    }
    case Qt::ForegroundRole:
        if (IsGrowth(type)) {
            return QBrush(TreeNodeHost().ToColor(root->GetIncreaseColor(type)));
        }
        return QVariant();
    case Qt::ToolTipRole: {
        // The tooltip repeats the cell's text, so it goes through the same request for growth
        // figures.
        const QString text = Text(pNode, pColumn);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    default:
        return QVariant();
    }
}
