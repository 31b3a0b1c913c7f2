/*
 * Shows the totals of a statistics object as rows, one per extension or user, with extensions
 * optionally gathered under file type group rows. Fill keeps a plain pointer to the statistics,
 * which must outlive the rows, and creates rows that carry just a key or a group index. Texts,
 * shares, colours and sort order are looked up when the view asks for them. Fill does nothing
 * while rows exist, so a refill needs Clear first. Asking for a growth cell's text or colour can
 * call OnGrowthNeeded, which is how missing growth values get requested.
 */
#include "GroupedList.h"

#include "DetailsList.h"
#include "FileTypeGroupData.h"
#include "FileTypeGroups.h"
#include "GroupedListDelegate.h"
#include "ListHeaderClickFilter.h"
#include "Quota.h"
#include "ShownValueText.h"
#include "SizeArrayTree.h"
#include "SizeArrays.h"
#include "SizeDisplaySettings.h"
#include "SizeIncrease.h"
#include "StandardFileTypes.h"
#include "TreeNodeHost.h"

#include <QBrush>
#include <QHeaderView>

#include <algorithm>

namespace {

// Caption is the untranslated text that the constructor passes through tr, and Width is a lower
// bound that a longer header can exceed.
struct TListColumn {
    const char* Caption;
    int Width;
    Qt::Alignment Alignment;
    TViewType ViewType;
    bool Hidden;
};

constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment Centre = Qt::AlignHCenter | Qt::AlignVCenter;

// The position in the table is the column index: fColumns, widths and hidden flags all follow it.
// The name has to stay first, because Data gives the image and the chart colour for column 0 only.
const TListColumn ExtensionColumns[] = {
    {"Extension", 160, Left, vt_Name, false},      {"Size", 100, Right, vt_Size, false},
    {"Allocated", 100, Right, vt_Alloc, false},    {"Percent", 100, Centre, vt_Percent, false},
    {"Files", 80, Right, vt_Files, false},         {"Size Growth", 100, Right, vt_SizeChange, false},
    {"Description", 200, Left, vt_FileType, false},
};

// The columns that start hidden still have their index and their place in fColumns, so they can be
// shown later without rebuilding the model.
const TListColumn UserColumns[] = {
    {"Name", 150, Left, vt_Name, false},
    {"Size", 100, Right, vt_Size, false},
    {"Allocated", 100, Right, vt_Alloc, false},
    {"Percent", 100, Centre, vt_Percent, false},
    {"Files", 80, Right, vt_Files, false},
    {"Size Growth", 100, Right, vt_SizeChange, false},
    {"Full User Name", 160, Left, vt_UserFullName, false},
    {"User Comment", 200, Left, vt_UserComment, true},
    {"Quota Usage", 80, Right, vt_UserQuotaUsage, true},
    {"Quota Limit", 80, Right, vt_UserQuotaLimit, true},
};

// A file name whose extension is the key (".txt"; "." for none): what the
// groups' patterns are matched against.
QString SampleFileName(const QString& pKey)
{
    // An empty key is treated like ".": both give "file", a name without a dot, while ".txt" gives
    // "file.txt".
    return pKey == QLatin1String(".") || pKey.isEmpty() ? QStringLiteral("file") : QStringLiteral("file") + pKey;
}

} // namespace

TGroupedList::TGroupedList(TKind pKind, QWidget* pParent) : TVirtualStringTreeEx(pParent), fKind(pKind)
{
    setObjectName(pKind == Extensions ? QStringLiteral("ExtensionsList") : QStringLiteral("UsersList"));
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setItemDelegate(new TGroupedListDelegate(this));
    Model()->CheckBoxes = false;
    Model()->OnGetText = [this](const TVirtualNode* pNode, int pColumn) { return CellText(pNode, pColumn); };
    Model()->OnGetData = [this](const TVirtualNode* pNode, int pColumn, int pRole) {
        return Data(pNode, pColumn, pRole);
    };
    OnCompareNodes = [this](const TVirtualNode* pLeft, const TVirtualNode* pRight, int pColumn) {
        return CompareRows(pLeft, pRight, pColumn);
    };
    QStringList captions;
    QList<Qt::Alignment> alignments;
    // Generic, because the two tables are arrays of different lengths; passing them by reference
    // keeps the length that std::size needs further down.
    const auto addColumns = [&](const auto& pColumns) {
        for (const TListColumn& column : pColumns) {
            captions << tr(column.Caption);
            alignments << column.Alignment;
            fColumns << column.ViewType;
        }
    };
    if (pKind == Extensions)
        addColumns(ExtensionColumns);
    else
        addColumns(UserColumns);
    Model()->Columns = captions;
    Model()->ColumnAlignments = alignments;
    // The header has to know its columns before the widths are set, since sectionSizeHint and
    // setColumnWidth work on existing sections.
    Model()->HeaderChanged();
    // A column at least as wide as its header and, for the growth, its words
    // for a value that is not there (yet), in the window's language: German
    // says "(nicht verfügbar)" where English says "(not available)".
    const auto fitted = [this](int pIndex, const TListColumn& pColumn) {
        // For example, a table width of 100 with a header hint of 120 gives 120. If the longer
        // growth word then measures 130 pixels, the 16 pixels of margin bring the column to 146.
        int width = std::max(pColumn.Width, header()->sectionSizeHint(pIndex));
        if (pColumn.ViewType == vt_SizeChange)
            for (const char* word : {"(not available)", "(calculating...)"})
                width = std::max(width, fontMetrics().horizontalAdvance(ShownValueText(QString::fromLatin1(word))) + 16);
        return width;
    };
    const auto sizeColumns = [&](const auto& pColumns) {
        for (int i = 0; i < int(std::size(pColumns)); ++i) {
            setColumnWidth(i, fitted(i, pColumns[i]));
            setColumnHidden(i, pColumns[i].Hidden);
        }
    };
    if (pKind == Extensions)
        sizeColumns(ExtensionColumns);
    else
        sizeColumns(UserColumns);
    // OnHeaderClick is looked up at each click, so a handler set after construction takes effect;
    // without one the answer is true.
    TListHeaderClickFilter::Install(this, [this](int pColumn) { return !OnHeaderClick || OnHeaderClick(pColumn); });
}

TGroupedList::~TGroupedList()
{
    // The nodes are removed while the rows their Data points to still exist. Blocking the signals
    // keeps the view and other listeners from reacting to the removal during destruction.
    Model()->blockSignals(true);
    Model()->Clear();
}

QColor TGroupedList::GroupRowColor()
{
    return QColor(0xD0, 0xD0, 0xFF);
}

void TGroupedList::Clear()
{
    // The nodes go first because their Data points into fRows; freeing the rows earlier would
    // leave the model with dangling pointers if it asked for a cell in between.
    Model()->Clear();
    fRows.clear();
    fGroupData.clear();
    fStatistics = nullptr;
    fReference = nullptr;
    fGroups = nullptr;
    // Back to the flat look; Fill turns the expanders on again when it fills by groups.
    setRootIsDecorated(false);
}

TVirtualNode* TGroupedList::AddRow(TVirtualNode* pParent, const QString& pKey, int pGroup)
{
    // Each row is allocated on its own, so the address stored in the node stays valid when the
    // vector grows. A key row has group -1; a group row has an index into fGroups and an empty
    // key.
    fRows.push_back(std::make_unique<TRow>(TRow{pKey, pGroup}));
    TVirtualNode* node = Model()->AddChild(pParent);
    node->Data = fRows.back().get();
    return node;
}

PVirtualNode TGroupedList::AddTopLevelNode(void* pUserData)
{
    // The pointer must be that of a QString holding the key, as the cast cannot check it. The row
    // is a key row at the top level, used for the flat list.
    return AddRow(Model()->Root(), *static_cast<const QString*>(pUserData), -1);
}

void TGroupedList::Fill(const TFillRequest& pRequest)
{
    // Rows already present are left as they are, together with the statistics they were made from.
    if (!pRequest.Statistics || RowCount() > 0)
        return;
    fStatistics = pRequest.Statistics;
    fReference = pRequest.Reference;
    fQuotaPath = pRequest.QuotaPath;
    // A user list ignores the groups in the request and is filled flat.
    fGroups = fKind == Extensions ? pRequest.Groups : nullptr;
    BeginUpdate();
    if (!fGroups) {
        FillVirtualTree(*fStatistics, *this, fReference);
    } else {
        // Calls for key rows pass no reference to the statistics, so it is stored there; group
        // rows pass ReferenceValue() themselves.
        fStatistics->RelativeValue = fReference;
        fGroupData.clear();
        // One slot per group, at the group's own index. A slot stays null until the first key
        // falls into its group, so a group without keys gets no row.
        fGroupData.resize(size_t(fGroups->Count()));
        for (const QString& key : fStatistics->Keys()) {
            const int group = fGroups->IndexOfFile(SampleFileName(key));
            // An extension that no group matches is left out of the grouped list.
            if (group < 0)
                continue;
            std::unique_ptr<TFileTypeGroupData>& data = fGroupData[size_t(group)];
            if (!data) {
                data = std::make_unique<TFileTypeGroupData>();
                data->Reset();
                data->Node = AddRow(Model()->Root(), QString(), group);
                data->Tree = this;
            }
            // The key row goes below its group, and its sizes are added to the group's sum:
            // extensions with 10 and 5 files make a group of 15.
            AddRow(data->Node, key, -1);
            if (const TBasicSizeData* sizes = fStatistics->Find(key))
                data->SizeData.Add(*sizes);
        }
        setRootIsDecorated(true);
    }
    // Expansion waits until the update has ended, when all rows are in place.
    EndUpdate();
    if (fGroups)
        expandAll();
}

int TGroupedList::RowCount() const
{
    // Counts the top level only: three groups holding ten extensions count as 3.
    return int(Model()->Root()->Children.size());
}

TGroupedList::TRow* TGroupedList::RowOf(const TVirtualNode* pNode) const
{
    return pNode ? static_cast<TRow*>(pNode->Data) : nullptr;
}

QString TGroupedList::KeyOf(const TVirtualNode* pNode) const
{
    const TRow* row = RowOf(pNode);
    // A group row answers with an empty key, just as a missing node does.
    return row && row->Group < 0 ? row->Key : QString();
}

bool TGroupedList::RowSizes(const TVirtualNode* pNode, TSizeData& pSizes) const
{
    const TRow* row = RowOf(pNode);
    // Group rows and keys the statistics do not know return false and leave pSizes untouched. On
    // success only size, allocated size and file count are taken over; the rest keeps its initial
    // value.
    const TBasicSizeData* sizes = row && row->Group < 0 && fStatistics ? fStatistics->Find(row->Key) : nullptr;
    if (!sizes)
        return false;
    pSizes = TSizeData(qint64(0));
    pSizes.Size = sizes->Size;
    pSizes.Allocated = sizes->Allocated;
    pSizes.Files = sizes->Files;
    return true;
}

int TGroupedList::NodeDataIndex(PVirtualNode pNode) const
{
    const TRow* row = RowOf(pNode);
    // Gives -1 for a key row and for a missing node alike, so callers that must tell them apart
    // have to check RowOf as well.
    return row ? row->Group : -1;
}

const TFileTypeGroupData* TGroupedList::GroupDataOf(const TVirtualNode* pNode) const
{
    const int index = NodeDataIndex(const_cast<TVirtualNode*>(pNode));
    // Null is what the other methods take as "not a group row", so a bad index, an unused slot and
    // a node the group data does not recognise all end the same way.
    if (index < 0 || size_t(index) >= fGroupData.size() || !fGroupData[size_t(index)])
        return nullptr;
    const TFileTypeGroupData* data = fGroupData[size_t(index)].get();
    return data->NodeIsFileTypeGroup(const_cast<TVirtualNode*>(pNode)) ? data : nullptr;
}

int TGroupedList::GroupOf(const TVirtualNode* pNode) const
{
    return GroupDataOf(pNode) ? NodeDataIndex(const_cast<TVirtualNode*>(pNode)) : -1;
}

QStringList TGroupedList::SelectedKeys() const
{
    QStringList keys;
    // NextInTree also descends into groups, so selected extensions below them are found. A
    // selected group adds nothing here, whereas SelectedPatterns takes in its children.
    for (const TVirtualNode* node = Model()->Root()->FirstChild(); node; node = node->NextInTree())
        if (node->Selected && GroupOf(node) < 0)
            keys << KeyOf(node);
    return keys;
}

QString TGroupedList::PatternOf(const TVirtualNode* pNode) const
{
    return fStatistics && GroupOf(pNode) < 0 && RowOf(pNode) ? fStatistics->GetPattern(KeyOf(pNode)) : QString();
}

QStringList TGroupedList::SelectedPatterns() const
{
    QStringList patterns;
    if (!fStatistics)
        return patterns;
    const auto add = [&](const TVirtualNode* pNode) {
        const QString pattern = PatternOf(pNode);
        // A pattern can be met twice, once through a selected group and once through its own
        // selected row; it is listed once, at its first place.
        if (!pattern.isEmpty() && !patterns.contains(pattern))
            patterns << pattern;
    };
    for (const TVirtualNode* node = Model()->Root()->FirstChild(); node; node = node->NextInTree()) {
        if (!node->Selected)
            continue;
        if (GroupOf(node) < 0)
            add(node);
        else
            for (const auto& child : node->Children)
                add(child.get());
    }
    return patterns;
}

bool TGroupedList::SelectionLimits() const
{
    // Selecting nothing or every top-level row means no limit. With three rows, one selected gives
    // true, while none or all three give false; an empty list gives false too.
    bool any = false, all = true;
    for (const auto& node : Model()->Root()->Children) {
        any = any || node->Selected;
        all = all && node->Selected;
    }
    // A selected key row below an unselected group limits as well.
    if (!any)
        for (const TVirtualNode* node = Model()->Root()->FirstChild(); node && !any; node = node->NextInTree())
            any = node->Selected;
    return any && !all;
}

TViewType TGroupedList::ViewTypeOfColumn(int pColumn) const
{
    // An index outside the columns yields vt_Name instead of failing.
    return fColumns.value(pColumn, vt_Name);
}

int TGroupedList::ColumnOfViewType(TViewType pViewType) const
{
    // Gives -1 for a value this kind of list has no column for, such as vt_UserComment in the
    // extensions list.
    return int(fColumns.indexOf(pViewType));
}

double TGroupedList::ReferenceValue() const
{
    if (!fReference)
        return 0;
    // Whatever the reference throws becomes 0, the same answer as for no reference, so callers
    // need no handling of their own.
    try {
        return double(fReference->GetPlainValue(SizeDisplaySettings().PercentViewType));
    } catch (...) {
        return 0;
    }
}

QString TGroupedList::CellText(const TVirtualNode* pNode, int pColumn) const
{
    const TRow* row = RowOf(pNode);
    if (!row || !fStatistics || pColumn < 0 || pColumn >= fColumns.size())
        return QString();
    const TViewType type = fColumns[pColumn];
    const TSizeDisplaySettings settings = SizeDisplaySettings();
    // The model calls this while the view paints, and Qt does not support exceptions passing
    // through its event handling, so a failing value becomes an empty cell.
    try {
        if (const TFileTypeGroupData* data = GroupDataOf(pNode)) {
            const TFileTypeGroupBase& group = fGroups->GroupAt(row->Group);
            switch (type) {
            case vt_Name:
                return TStandardFileTypes::ShownText(group.Caption());
            case vt_FileType:
                return TStandardFileTypes::ShownText(group.Description());
            // Growth is kept per key, and GrowthOf returns null for a group, so the group's cell
            // stays blank.
            case vt_SizeChange:
                return QString();
            default:
                return data->SizeData.GetFormattedString(type, settings.SizeFormat, ReferenceValue(),
                                                         settings.PercentViewType);
            }
        }
        // The result is not used: the call lets a missing growth be requested before its text is
        // read below.
        if (type == vt_SizeChange)
            GrowthOf(*row);
        if (type == vt_UserQuotaUsage || type == vt_UserQuotaLimit)
            return ShownValueText(TQuota::GetUserQuota(row->Key, fQuotaPath,
                                                       type == vt_UserQuotaUsage ? qvUsage : qvLimit, suAuto));
        // A growth text can be words instead of a number, so it goes through ShownValueText, the
        // same call the constructor measures the column with.
        if (type == vt_SizeChange)
            return ShownValueText(fStatistics->GetFormattedString(row->Key, type, settings.SizeFormat));
        return fStatistics->GetFormattedString(row->Key, type, settings.SizeFormat);
    } catch (const std::exception&) {
        return QString();
    }
}

// Besides returning the growth, this asks for its calculation when it is still needed. One that
// failed is not requested again, as otherwise each repaint of the cell would start another
// attempt.
const TSizeIncrease* TGroupedList::GrowthOf(const TRow& pRow) const
{
    if (pRow.Group >= 0 || !fStatistics || !fStatistics->ContainsKey(pRow.Key))
        return nullptr;
    // An entry without growth data fails the cast and gives null, which Data turns into the
    // default text colour.
    auto* entry = dynamic_cast<TSizeDataWithIncrease*>(&fStatistics->Items(pRow.Key));
    if (!entry)
        return nullptr;
    // Only keys with files have a growth worth a query.
    if (OnGrowthNeeded && entry->Files != 0 && entry->GetSizeIncrease().CalculationNeeded() &&
        !entry->GetSizeIncrease().CalculationFailed())
        OnGrowthNeeded(pRow.Key);
    return &entry->GetSizeIncrease();
}

QList<const TVirtualNode*> TGroupedList::KeyRows(bool pOnlyVisible) const
{
    QList<const TVirtualNode*> rows;
    for (const auto& top : Model()->Root()->Children) {
        // In a flat list the top-level rows are the keys themselves; in a grouped one the keys
        // follow group by group, in tree order.
        if (GroupOf(top.get()) < 0) {
            rows << top.get();
            continue;
        }
        // Visible means not inside a collapsed group; rows merely scrolled out of view are still
        // included.
        if (pOnlyVisible && !isExpanded(Model()->IndexOf(top.get())))
            continue;
        for (const auto& child : top->Children)
            rows << child.get();
    }
    return rows;
}

double TGroupedList::ShareOf(const TVirtualNode* pNode) const
{
    const TRow* row = RowOf(pNode);
    if (!row || !fStatistics)
        return 0;
    const TSizeDisplaySettings settings = SizeDisplaySettings();
    try {
        // A group has no entry in the statistics, so its share comes from its own sum and the
        // reference value.
        if (const TFileTypeGroupData* data = GroupDataOf(pNode)) {
            TSizeUnit unit = suDefault;
            return data->SizeData.GetFormattedValue(vt_Percent, settings.SizeFormat, ReferenceValue(),
                                                    settings.PercentViewType, unit);
        }
        return fStatistics->GetFormattedValue(row->Key, vt_Percent, settings.SizeFormat);
    } catch (const std::exception&) {
        return 0;
    }
}

QVariant TGroupedList::Data(const TVirtualNode* pNode, int pColumn, int pRole) const
{
    const TRow* row = RowOf(pNode);
    if (!row || pColumn < 0 || pColumn >= fColumns.size())
        return QVariant();
    switch (pRole) {
    case Qt::BackgroundRole:
        // A selected group row gives no colour, leaving the background to the selection.
        return GroupDataOf(pNode) && !pNode->Selected ? QVariant(QBrush(GroupRowColor())) : QVariant();
    case Qt::ToolTipRole: {
        const QString text = CellText(pNode, pColumn);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case TDetailsList::BarFractionRole:
        // A row larger than the reference would have a share above 1, say 1.2; the bar is then
        // drawn full and not beyond its cell.
        return fColumns[pColumn] == vt_Percent ? QVariant(qBound(0.0, ShareOf(pNode), 1.0)) : QVariant();
    case TDetailsList::ImageIndexRole:
        if (fKind != Extensions || GroupDataOf(pNode) || pColumn != 0)
            return QVariant();
        // The cast relies on the kind test above: an extensions list must be filled with a
        // TExtensionSizeArray.
        return static_cast<const TExtensionSizeArray*>(fStatistics)->GetImageIndex(row->Key);
    case TDetailsList::StateImageRole:
    case TDetailsList::OverlayRole:
        return -1;
    case Qt::ForegroundRole: {
        if (fColumns[pColumn] != vt_SizeChange || GroupDataOf(pNode))
            return QVariant();
        const TSizeIncrease* growth = GrowthOf(*row);
        return growth ? QVariant(QBrush(TreeNodeHost().ToColor(growth->GetIncreaseColor(vt_SizeChange))))
                      : QVariant();
    }
    case TGroupedListDelegate::ChartColorRole: {
        // The chart's height is asked each time, so the colours disappear from the rows as soon as
        // the chart has no height.
        if (GroupDataOf(pNode) || !fStatistics || pColumn != 0 || !ChartHeight ||
            ChartHeight() <= 0)
            return QVariant();
        const TChartColor color = fStatistics->GetChartColor(row->Key);
        return color == ChartColorNone ? QVariant() : QVariant(uint(color));
    }
    case TGroupedListDelegate::ColorBoxRole:
        return ChartHeight && ChartHeight() >= MinimumChartHeightForBoxes;
    default:
        return QVariant();
    }
}

int TGroupedList::CompareRows(const TVirtualNode* pLeft, const TVirtualNode* pRight, int pColumn) const
{
    const TRow* left = RowOf(pLeft);
    const TRow* right = RowOf(pRight);
    if (!left || !right || !fStatistics || pColumn < 0 || pColumn >= fColumns.size())
        return 0;
    // A group row and an extension row are never siblings.
    const TFileTypeGroupData* leftGroup = GroupDataOf(pLeft);
    const TFileTypeGroupData* rightGroup = GroupDataOf(pRight);
    if (bool(leftGroup) != bool(rightGroup))
        return 0;
    TViewType type = fColumns[pColumn];
    // Rows share one reference, so ordering by the underlying value gives the order of the
    // percentages: 200 and 300 of 1000 sort like 20% and 30%.
    if (type == vt_Percent)
        type = SizeDisplaySettings().PercentViewType;
    switch (type) {
    case vt_Name:
    case vt_FileType:
    case vt_UserFullName:
    case vt_UserComment:
    case vt_UserQuotaUsage:
    case vt_UserQuotaLimit:
        return CellText(pLeft, pColumn).compare(CellText(pRight, pColumn), Qt::CaseInsensitive);
    default:
        break;
    }
    // Mixed pairs have already returned, so rightGroup is set here as well.
    if (leftGroup) {
        // Groups show no growth and therefore count as equal in that column.
        if (type == vt_SizeChange)
            return 0;
        try {
            return leftGroup->SizeData.Compare(rightGroup->SizeData, type);
        } catch (const std::exception&) {
            return 0;
        }
    }
    try {
        return fStatistics->Compare(left->Key, right->Key, type);
    } catch (const std::exception&) {
        return 0;
    }
}
