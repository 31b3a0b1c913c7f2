/*
 * Shows event log entries as a two-level tree: entries with the same event time sit under one bold
 * group row, each as a child row of its own. Fill moves the entries into fEntries, while the nodes
 * keep only plain pointers to them in Data, so the nodes have to go before the entries do. The
 * callbacks set in the constructor answer the model's requests for text, fonts and colours and
 * compare rows for sorting, finding the entry through EntryOf.
 */
#include "PostScanList.h"

#include "CompareValue.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QLocale>
#include <QPalette>

namespace {

struct TPostScanColumn {
    const char* Caption;
    int Width; // 0: the header's default
};
// The position here is the column number that FilesColumn, the alignments and the fixed numbers in
// Text rely on, so a reordering has to change them together.
constexpr TPostScanColumn PostScanColumns[TPostScanList::ColumnCount] = {
    {"TimeStamp", 180}, {"Kind", 100}, {"Condition", 150}, {"Files", 0}, {"Original Path", 250}, {"Destination Path", 250},
};
constexpr int FilesColumn = 3;

} // namespace

TPostScanList::TPostScanList(QWidget* pParent) : TVirtualStringTreeEx(pParent)
{
    setObjectName(QStringLiteral("PostScanList"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    Model()->CheckBoxes = false;
    for (const TPostScanColumn& column : PostScanColumns)
        Model()->Columns << QString::fromLatin1(column.Caption);
    Model()->ColumnAlignments = {Qt::AlignLeft, Qt::AlignLeft,  Qt::AlignLeft,
                                 Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft};
    Model()->OnGetText = [this](const TVirtualNode* pNode, int pColumn) { return Text(pNode, pColumn); };
    Model()->OnGetData = [this](const TVirtualNode* pNode, int pColumn, int pRole) {
        return Data(pNode, pColumn, pRole);
    };
    OnCompareNodes = [this](const TVirtualNode* pLeft, const TVirtualNode* pRight, int pColumn) {
        return Compare(pLeft, pRight, pColumn);
    };
    // Announces the columns before the widths are set, since resizeSection needs existing
    // sections.
    Model()->HeaderChanged();
    for (int i = 0; i < ColumnCount; ++i)
        if (PostScanColumns[i].Width > 0)
            header()->resizeSection(i, PostScanColumns[i].Width);
    header()->setFont(QFont(QStringLiteral("Arial")));
}

TPostScanList::~TPostScanList()
{
    // The entries are freed only after this body, so the nodes pointing to them are dropped first,
    // without signals to a view already being destroyed.
    Model()->blockSignals(true);
    Model()->Clear();
}

void TPostScanList::Clear()
{
    Model()->Clear();
    fEntries.clear();
    RootId = 0;
}

// Adds to the rows already there, and the groups are matched within one call only; call Clear
// first to replace the contents.
void TPostScanList::Fill(std::vector<std::unique_ptr<TEventLogEntry>> pEntries, const QString& pRootPath)
{
    fRootPath = pRootPath;
    BeginUpdate();
    // Times must be exactly equal to share a group: 10.5, 10.75, 10.5 give two groups, with two
    // children and one, whatever the input order.
    QHash<double, TVirtualNode*> groups; // by event time
    for (auto& entry : pEntries) {
        TVirtualNode*& group = groups[entry->EventTime()];
        if (!group) {
            group = Model()->AddChild(Model()->Root());
            // The group borrows its first entry for its own texts and sorting; that entry still
            // gets a child row below.
            group->Data = entry.get();
        }
        Model()->AddChild(group)->Data = entry.get();
        // Must come last, as it empties the loop's pointer; the entry itself keeps its address, so
        // Data stays valid.
        fEntries.push_back(std::move(entry));
    }
    if (Header()->sortIndicatorSection() < 0)
        Header()->setSortIndicator(0, Qt::DescendingOrder);
    EndUpdate();
    SortTree();
}

const TEventLogEntry* TPostScanList::EntryOf(const TVirtualNode* pNode) const
{
    return pNode ? static_cast<const TEventLogEntry*>(pNode->Data) : nullptr;
}

QList<TVirtualNode*> TPostScanList::SelectedNodes() const
{
    QList<TVirtualNode*> nodes;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (TVirtualNode* node = Model()->NodeOf(index))
            nodes << node;
    return nodes;
}

int TPostScanList::GroupCount() const
{
    return int(Model()->Root()->Children.size());
}

QString TPostScanList::Text(const TVirtualNode* pNode, int pColumn) const
{
    const TEventLogEntry* entry = EntryOf(pNode);
    if (!entry)
        return QString();
    // Columns not handled here fall through and show the first entry's values.
    if (IsGroup(pNode)) {
        if (pColumn == FilesColumn)
            return QLocale().toString(qlonglong(pNode->Children.size()));
        if (pColumn == 4)
            return fRootPath;
        if (pColumn == 5)
            return QString();
    }
    const TEventLogData data = PostScanColumnToEventLogData(pColumn);
    if (data == el_eventtime)
        return TDateUtils::DateTimeToString(entry->EventTime(), DateFormat);
    return entry->GetText(data);
}

QVariant TPostScanList::Data(const TVirtualNode* pNode, int, int pRole) const
{
    if (pRole == Qt::FontRole && IsGroup(pNode)) {
        QFont bold = font();
        bold.setBold(true);
        return bold;
    }
    // A file whose moved copy is gone can no longer be restored.
    if (pRole == Qt::ForegroundRole && !IsGroup(pNode) && EntryOf(pNode) && !EntryOf(pNode)->DestinationExists())
        return palette().brush(QPalette::Disabled, QPalette::Text);
    return QVariant();
}

int TPostScanList::Compare(const TVirtualNode* pLeft, const TVirtualNode* pRight, int pColumn) const
{
    // File rows have no children, so among themselves they compare 0 with 0.
    if (pColumn == FilesColumn)
        return CompareValue(pLeft->Children.size(), pRight->Children.size());
    const TEventLogEntry* left = EntryOf(pLeft);
    const TEventLogEntry* right = EntryOf(pRight);
    if (!left || !right)
        return 0;
    return left->Compare(*right, PostScanColumnToEventLogData(pColumn));
}
