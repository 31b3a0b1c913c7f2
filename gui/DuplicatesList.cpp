/*
 * Keeps a two-level tree of duplicate files: group rows at the top and their file rows below, with
 * check boxes and a running total of the checked files. FillGroups reads the groups first; the
 * files come later, either together through LoadAllGroupFiles or group by group through the
 * OnLoadGroupFiles callback when a row is opened or checked. The maps fGroups and fFiles own the
 * objects by row pointer, and a row counts as a group when fGroups holds it. Rows and objects must
 * therefore leave together, through Clear, RemoveFileRow or DeleteNode.
 */
#include "DuplicatesList.h"

#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "NodeQueryTexts.h"
#include "ProgressControl.h"
#include "StatisticsCollections.h"
#include "TreeNodeHost.h"
#include "TreeViewExport.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

// Indexed by column number like Layout below, so a column must be added, moved or removed in both
// arrays and in ColumnCount alike.
constexpr TViewType Columns[TDuplicatesList::ColumnCount] = {vt_FullPath, vt_Size,  vt_Files,    vt_LastChange,
                                                           vt_LastAccess, vt_Owner, vt_Hardlinks};

struct TColumnLayout {
    const char* Caption;
    int Width;
    bool Right;
    bool Visible;
};
constexpr TColumnLayout Layout[TDuplicatesList::ColumnCount] = {
    {"Name", 250, false, true},           {"Size", 100, true, true},      {"Files", 100, true, true},
    {"Last Modified", 100, false, true},  {"Last Accessed", 100, false, false},
    {"Owner", 120, false, false},         {"Hardlinks", 100, false, false},
};

} // namespace

TDuplicatesList::TDuplicatesList(QWidget* pParent) : TVirtualStringTreeEx(pParent)
{
    setObjectName(QStringLiteral("DuplicatesList"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    Model()->CheckBoxes = true;
    QStringList captions;
    QList<Qt::Alignment> alignments;
    for (const TColumnLayout& column : Layout) {
        captions << tr(column.Caption);
        alignments << ((column.Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    Model()->Columns = captions;
    Model()->ColumnAlignments = alignments;
    // The header has to know the columns before the loop below can set their widths and hidden
    // states.
    Model()->HeaderChanged();
    for (int column = 0; column < ColumnCount; ++column) {
        setColumnWidth(column, Layout[column].Width);
        setColumnHidden(column, !Layout[column].Visible);
    }
    // Whole paths and dates, up to a sensible width.
    SetFitColumnsToContents(true);
    Model()->OnGetText = [this](const TVirtualNode* pNode, int pColumn) { return CellText(pNode, pColumn); };
    Model()->OnGetData = [this](const TVirtualNode* pNode, int pColumn, int pRole) {
        return Data(pNode, pColumn, pRole);
    };
    // A group shows its expander before its files are read; they are read
    // when it opens.
    Model()->OnHasChildren = [this](const TVirtualNode* pNode) { return GroupOf(pNode) != nullptr; };
    Model()->OnFetchChildren = [this](TVirtualNode* pNode) {
        // The check for existing children keeps a group that is closed and opened again from
        // getting its files twice.
        if (pNode->Children.empty() && GroupOf(pNode) && OnLoadGroupFiles)
            OnLoadGroupFiles(pNode, true);
    };
    connect(Model(), &TVirtualTreeModel::NodeChecked, this, &TDuplicatesList::Checked);
    // Rows of one kind compare by the column's value; a group and a file
    // stay where they are.
    OnCompareNodes = [this](const TVirtualNode* pLeft, const TVirtualNode* pRight, int pColumn) {
        const TSizeObject* left = ObjectOf(pLeft);
        const TSizeObject* right = ObjectOf(pRight);
        if (!left || !right || IsFileNode(pLeft) != IsFileNode(pRight))
            return 0;
        return left->Compare(right, ColumnViewType(pColumn));
    };
}

TDuplicatesList::~TDuplicatesList()
{
    // Signals are blocked so that emptying the model cannot call back into a list that is being
    // destroyed. The maps are still alive here, so the rows go before the objects they point to.
    Model()->blockSignals(true);
    Model()->Clear();
}

TViewType TDuplicatesList::ColumnViewType(int pColumn)
{
    // A column number outside 0 to 6, such as -1 from an invalid index, falls back to the path
    // column instead of reading past the array.
    return pColumn >= 0 && pColumn < ColumnCount ? Columns[pColumn] : vt_FullPath;
}

int TDuplicatesList::ViewTypeColumn(TViewType pViewType)
{
    for (int column = 0; column < ColumnCount; ++column)
        if (Columns[column] == pViewType)
            return column;
    return -1;
}

bool TDuplicatesList::FillGroups(const TDBConnectionPtr& pConnection, TBaseDataHM* pStart,
                                 IKovProgressControl* pProgress)
{
    TDuplicateFileGroupCollection groups(pConnection, pStart, true);
    // Only the order is reset, not the rows. If groups from an earlier fill are still listed,
    // LoadAllGroupFiles sees that the counts differ and refuses, so call Clear before filling
    // again.
    fFillOrder.clear();
    const int total = groups.Count();
    if (pProgress) {
        pProgress->SetMax(total);
        pProgress->Show();
    }
    int done = 0;
    while (std::unique_ptr<TDuplicateFileGroup> group = groups.GetNextData(this)) {
        // The row is noted before the group is moved away. A group without a row leaves a null
        // entry here, which makes LoadAllGroupFiles give up, while AddGroup still makes a row for
        // it.
        fFillOrder.push_back(group->GroupNode());
        AddGroup(std::move(group));
        ++done;
        if (pProgress) {
            pProgress->StepIt(1, tr("Files left:") + u' ' + QString::number(total - done),
                              tr("Files done:") + u' ' + QString::number(done));
            // Cancelling is tested after the group was added, so the groups read so far stay in
            // the list when this returns false.
            if (pProgress->IsCancelled())
                return false;
        }
    }
    return true;
}

void TDuplicatesList::LoadGroupFiles(TVirtualNode* pGroupNode, const TDBConnectionPtr& pConnection,
                                     TFolderDataHM* pFolder, bool pIncludeSubFolders)
{
    const TDuplicateFileGroup* group = GroupOf(pGroupNode);
    if (!group || !pFolder)
        return;
    // Bit 0x200 of the criteria turns the date check on; without it the files are added whatever
    // their date.
    const bool byDate = (NodeQueryScope(*pFolder).DuplicatesCriteria & 0x200) != 0;
    // The group's time is converted to the same form as the files' times, so that the two Date()
    // values can be compared directly.
    const quint64 groupTime = TKovFileTime::FromDateTime(group->GroupLastChange()).Date();
    for (std::unique_ptr<TFileDataHM>& file : group->Files(pConnection, pFolder, pIncludeSubFolders)->GenerateFileList()) {
        // The date criterion is checked here, not in SQL.
        if (byDate && file->GetLastChangeDate().Date() != groupTime)
            continue;
        AddFile(pGroupNode, std::move(file));
    }
    // The new rows follow the group's box.
    if (pGroupNode->CheckState != Qt::Unchecked)
        for (const auto& child : pGroupNode->Children)
            Model()->SetCheckState(child.get(), pGroupNode->CheckState);
}

// Works in two passes: the files are first sorted into byGroup and verified, and rows are made
// only after the last check has passed. An early return thus leaves the list untouched, and the
// caller can still load the groups singly.
bool TDuplicatesList::LoadAllGroupFiles(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder,
                                        bool pIncludeSubFolders)
{
    // The order must hold exactly the groups now listed. It is empty after Clear or after a group
    // row was deleted, and then nothing can be matched by position.
    if (!pFolder || fFillOrder.empty() || int(fFillOrder.size()) != GroupCount())
        return false;
    // A group that already has rows would get its files a second time, so one such group stops the
    // whole attempt.
    for (TVirtualNode* node : fFillOrder)
        if (!GroupOf(node) || !node->Children.empty())
            return false;
    const TNodeQueryScope scope = NodeQueryScope(*pFolder);
    const int criteria = scope.DuplicatesCriteria;
    TFileCollectionHM files(pConnection, pFolder,
                            TFolderQueryTexts(scope).GetAllDuplicateGroupFilesQuery(pIncludeSubFolders,
                                                                                   TreeNodeHost().SearchFilter()),
                            {}, pIncludeSubFolders);
    // Each group takes as many files as it counts; a file that does not fit
    // its group (the data changed between the statements) ends the attempt.
    std::vector<std::vector<std::unique_ptr<TFileDataHM>>> byGroup(fFillOrder.size());
    // For groups counting 2 and 3 files, files one and two go to group 0, the third finds it full
    // and moves index to 1, and a sixth file would move index to 2, past the last group, and end
    // the attempt.
    size_t index = 0;
    while (std::unique_ptr<TFileDataHM> file = files.GetNextFile()) {
        // A loop rather than a single step, so that groups counting no files are passed over as
        // well.
        while (index < fFillOrder.size() &&
               int(byGroup[index].size()) >= GroupOf(fFillOrder[index])->GetFileCount())
            ++index;
        if (index >= fFillOrder.size())
            return false;
        const TDuplicateFileGroup* group = GroupOf(fFillOrder[index]);
        // Catches files that slipped into a neighbouring group although the counts add up. Bit 0x4
        // compares the size and bit 0x1 the name; with neither set, the counts alone decide.
        if (((criteria & 0x4) && file->GetRealSize() != group->FileSize()) ||
            ((criteria & 0x1) && file->GetName() != group->Key()))
            return false;
        byGroup[index].push_back(std::move(file));
    }
    // Catches too few files: with groups of 2 and 3, four files leave the second group with 2 of
    // 3. It must run before the date filter below, which drops files the groups' counts were
    // matched with.
    for (size_t i = 0; i < fFillOrder.size(); ++i)
        if (int(byGroup[i].size()) != GroupOf(fFillOrder[i])->GetFileCount())
            return false;
    const bool byDate = (criteria & 0x200) != 0;
    for (size_t i = 0; i < fFillOrder.size(); ++i) {
        TVirtualNode* node = fFillOrder[i];
        const quint64 groupTime = TKovFileTime::FromDateTime(GroupOf(node)->GroupLastChange()).Date();
        for (std::unique_ptr<TFileDataHM>& file : byGroup[i]) {
            if (byDate && file->GetLastChangeDate().Date() != groupTime)
                continue;
            AddFile(node, std::move(file));
        }
        if (node->CheckState != Qt::Unchecked)
            for (const auto& child : node->Children)
                Model()->SetCheckState(child.get(), node->CheckState);
    }
    return true;
}

void TDuplicatesList::AddGroup(std::unique_ptr<TDuplicateFileGroup> pGroup)
{
    if (!pGroup)
        return;
    // The group has normally put its row into this list already; a row is made here only when it
    // has none, so that fGroups has a key to own the group by.
    TVirtualNode* node = pGroup->GroupNode();
    if (!node)
        node = Model()->AddChild(nullptr);
    fGroups[node] = std::move(pGroup);
}

void TDuplicatesList::AddFile(TVirtualNode* pGroupNode, std::unique_ptr<TFileDataHM> pFile)
{
    TFileDataHM* file = pFile.get();
    TVirtualNode* node = AddChild(pGroupNode, file);
    fFiles[node] = std::move(pFile);
}

// The rows go before the objects because FileOf reads the file through the row's Data pointer; a
// row outliving its file would lead a repaint to freed memory.
void TDuplicatesList::Clear()
{
    fFillOrder.clear();
    Model()->Clear();
    fFiles.clear();
    fGroups.clear();
    ResetCheckedTotal();
}

TDuplicateFileGroup* TDuplicatesList::GroupOf(const TVirtualNode* pNode) const
{
    // The row pointer serves only as a key and is not followed, so a null row simply finds no
    // group.
    const auto found = fGroups.find(pNode);
    return found == fGroups.end() ? nullptr : found->second.get();
}

TFileDataHM* TDuplicatesList::FileOf(const TVirtualNode* pNode) const
{
    // The cast relies on a rule: a row that is not in fGroups carries either no data or a
    // TFileDataHM. Putting another kind of element on such a row would break the callers.
    return pNode && pNode->Data && !GroupOf(pNode) ? static_cast<TFileDataHM*>(pNode->Data) : nullptr;
}

const TSizeObject* TDuplicatesList::ObjectOf(const TVirtualNode* pNode) const
{
    if (const TDuplicateFileGroup* group = GroupOf(pNode))
        return group;
    return FileOf(pNode);
}

TVirtualNode* TDuplicatesList::GroupNodeOf(TVirtualNode* pNode) const
{
    if (!pNode || GroupOf(pNode))
        return pNode;
    // A file row's parent is its group row. A top-level row that is no group gives null, so that
    // the model's hidden root never reaches a caller.
    return pNode->Parent && pNode->Parent != Model()->Root() ? pNode->Parent : nullptr;
}

std::vector<TFileDataHM*> TDuplicatesList::FilesOf(const TVirtualNode* pGroupNode) const
{
    std::vector<TFileDataHM*> files;
    if (pGroupNode)
        for (const auto& child : pGroupNode->Children)
            if (TFileDataHM* file = FileOf(child.get()))
                files.push_back(file);
    return files;
}

QList<TBaseDataHM*> TDuplicatesList::SelectedElements() const
{
    QList<TBaseDataHM*> elements;
    // Walks the whole tree in row order, so the result follows the display order and not the order
    // of selection. Selected group rows add nothing, as FileOf gives null for them.
    for (TVirtualNode* node = Model()->Root()->FirstChild(); node; node = node->NextInTree())
        if (node->Selected)
            if (TFileDataHM* file = FileOf(node))
                elements << file;
    return elements;
}

bool TDuplicatesList::RowSizes(const TVirtualNode* pNode, TSizeData& pSizes) const
{
    if (const TFileDataHM* file = FileOf(pNode)) {
        pSizes = file->SizeRecord();
        return true;
    }
    if (const TDuplicateFileGroup* group = GroupOf(pNode)) {
        pSizes = group->SizeRecord();
        return true;
    }
    return false;
}

QString TDuplicatesList::CellText(const TVirtualNode* pNode, int pColumn) const
{
    const TViewType type = ColumnViewType(pColumn);
    if (const TDuplicateFileGroup* group = GroupOf(pNode))
        return group->GetFormattedString(type, TreeNodeHost().ScreenSizeFormat());
    if (const TFileDataHM* file = FileOf(pNode)) {
        // The count column is filled for groups only; a file's cell stays blank.
        if (type == vt_Files)
            return QString();
        return file->GetFormattedString(type, TreeNodeHost().ScreenSizeFormat());
    }
    return QString();
}

QVariant TDuplicatesList::Data(const TVirtualNode* pNode, int pColumn, int pRole) const
{
    const TDuplicateFileGroup* group = GroupOf(pNode);
    const TFileDataHM* file = FileOf(pNode);
    // A value the element cannot give leaves the cell plain.
    try {
        switch (pRole) {
        case Qt::FontRole: {
            if (!group)
                return QVariant();
            QFont bold = font();
            bold.setBold(true);
            return bold;
        }
        case Qt::BackgroundRole:
            // Selected group rows give no brush, which leaves the selection colour visible.
            return group && !pNode->Selected ? QVariant(QBrush(GroupRowColor())) : QVariant();
        case Qt::ForegroundRole:
        case GreyedRole: {
            // A group is greyed only when its files are loaded and all of them are greyed. With
            // two files of which one is normal the group stays normal, and a group not yet loaded
            // is never greyed.
            bool greyed = file && file->ShowGreyedOut();
            if (group && !pNode->Children.empty()) {
                greyed = true;
                for (const auto& child : pNode->Children)
                    if (const TFileDataHM* member = FileOf(child.get()); member && !member->ShowGreyedOut())
                        greyed = false;
            }
            if (pRole == GreyedRole)
                return greyed;
            return greyed ? QVariant(palette().brush(QPalette::Disabled, QPalette::Text)) : QVariant();
        }
        case Qt::ToolTipRole: {
            const QString text = CellText(pNode, pColumn);
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case ImageIndexRole:
            if (pColumn != 0)
                return QVariant();
            if (file)
                return file->GetImageIndex();
            return QVariant();
        case TTreeViewExport::LinkPathRole: {
            // A file row's names open the file (or its folder) from an HTML list.
            const QString path = file ? LinkPathOf(file, ViewTypeOfColumn(pColumn)) : QString();
            return path.isEmpty() ? QVariant() : QVariant(path);
        }
        default:
            return QVariant();
        }
    } catch (...) {
        return QVariant();
    }
}

void TDuplicatesList::drawRow(QPainter* pPainter, const QStyleOptionViewItem& pOption,
                              const QModelIndex& pIndex) const
{
    // The base class paints first, so that the line is not covered by the row's background.
    TVirtualStringTreeEx::drawRow(pPainter, pOption, pIndex);
    // A black line along the top of every unselected group row.
    const TVirtualNode* node = Model()->NodeOf(pIndex);
    if (node && GroupOf(node) && !node->Selected && isVisible()) {
        pPainter->save();
        pPainter->setPen(Qt::black);
        pPainter->drawLine(pOption.rect.topLeft(), pOption.rect.topRight());
        pPainter->restore();
    }
}

void TDuplicatesList::keyPressEvent(QKeyEvent* pEvent)
{
    // Delete is taken with any modifiers, but only while a handler is set; otherwise the key goes
    // on to the base class.
    if (pEvent->key() == Qt::Key_Delete && OnDeleteKey) {
        OnDeleteKey();
        return;
    }
    const bool enter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier, so that one is masked out before
    // testing for none. While a cell is edited, Enter is left to the base class.
    if (enter && (pEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && OnEnterKey && !IsEditing()) {
        OnEnterKey();
        return;
    }
    TVirtualStringTreeEx::keyPressEvent(pEvent);
}

// pSign is 1 to add the file and -1 to take it off again, with the same rules for both so that the
// two cancel out in the sums.
void TDuplicatesList::AddToChecked(const TFileDataHM& pFile, int pSign)
{
    const TSizeData& size = pFile.SizeRecord();
    fCheckedTotal.Size += pSign * size.Size;
    fCheckedTotal.Allocated += pSign * size.Allocated;
    // A record with a file count of 0 still counts as one file, since the row stands for one.
    fCheckedTotal.Files += pSign * qMax(size.Files, 1);
    fCheckedTotal.Folders += pSign * size.Folders;
    fCheckedTotal.Compression |= size.Compression;
    // Unknown values (-1) count nothing.
    if (size.Wasted >= 0)
        fCheckedTotal.Wasted += pSign * size.Wasted;
    if (size.CDSectors >= 0)
        fCheckedTotal.CDSectors += pSign * size.CDSectors;
}

void TDuplicatesList::Checked(TVirtualNode* pNode)
{
    // A group row loads its files first: they follow its box.
    if (GroupOf(pNode) && pNode->Children.empty() && OnLoadGroupFiles) {
        // The state is remembered before the handler runs and set again afterwards, so the group
        // keeps its box whatever adding rows did to it, and the model can pass it on to the new
        // rows.
        const Qt::CheckState state = pNode->CheckState;
        OnLoadGroupFiles(pNode, false);
        Model()->SetCheckState(pNode, state);
    }
    // Counts anew from the rows instead of adding differences, because one click on a group can
    // change many files.
    RecalculateCheckedTotal();
    if (OnCheckedChanged)
        OnCheckedChanged();
}

void TDuplicatesList::RecalculateCheckedTotal()
{
    // File rows only: a group's box stands for its files.
    fCheckedTotal.Reset(0);
    for (TVirtualNode* node = Model()->Root()->FirstChild(); node; node = node->NextInTree())
        if (node->CheckState == Qt::Checked)
            if (const TFileDataHM* file = FileOf(node))
                AddToChecked(*file, 1);
}

// Works from the bottom up and leaves the rows themselves to the caller, who must delete them
// right afterwards, as their Data pointers are stale from here on.
void TDuplicatesList::FreeObjects(TVirtualNode* pNode)
{
    if (GroupOf(pNode))
        fFillOrder.clear(); // the order no longer holds every group
    for (const auto& child : pNode->Children)
        FreeObjects(child.get());
    // The link back to the row is cut before the entries are erased, because the file held by
    // DeleteNode lives a little longer and must not point to a deleted row.
    if (TBaseDataHM* element = FileOf(pNode))
        element->SetVirtualNode(nullptr);
    fFiles.erase(pNode);
    fGroups.erase(pNode);
}

void TDuplicatesList::RemoveFileRow(TVirtualNode* pNode)
{
    TFileDataHM* file = FileOf(pNode);
    if (!file)
        return;
    // Both totals need the file's sizes and the row's parent, so they are adjusted before
    // DeleteNode frees the file and the row. DeleteNode itself adjusts neither, so remove single
    // files through this method.
    if (TDuplicateFileGroup* group = GroupOf(GroupNodeOf(pNode)))
        group->SubSize(*file);
    if (pNode->CheckState == Qt::Checked)
        AddToChecked(*file, -1);
    DeleteNode(pNode);
}

// ---- INodeTree ----

PVirtualNode TDuplicatesList::AddChild(PVirtualNode pParent, TBaseDataHM* pData)
{
    // Links the row and the element both ways but takes no ownership; AddFile is what stores the
    // file in fFiles. A null parent makes a top-level row.
    TVirtualNode* node = Model()->AddChild(pParent);
    node->Data = pData;
    if (pData)
        pData->SetVirtualNode(node);
    return node;
}

void TDuplicatesList::DeleteNode(PVirtualNode pNode)
{
    if (!pNode)
        return;
    // The node's objects go with it (the group objects' own bookkeeping
    // already took the sizes off).
    std::unique_ptr<TFileDataHM> file;
    // The file is moved out of the map and held until this method returns, so it outlives the
    // removal of its row from the model. FreeObjects still finds it through the row's Data.
    if (auto found = fFiles.find(pNode); found != fFiles.end())
        file = std::move(found->second);
    FreeObjects(pNode);
    Model()->DeleteNode(pNode);
}

void TDuplicatesList::SetCheckState(PVirtualNode pNode, TCheckState pCheckState)
{
    // Pressed states count like their normal ones, and any state not named below ends as
    // unchecked.
    Qt::CheckState state = Qt::Unchecked;
    if (pCheckState == TCheckState::csCheckedNormal || pCheckState == TCheckState::csCheckedPressed)
        state = Qt::Checked;
    else if (pCheckState == TCheckState::csMixedNormal || pCheckState == TCheckState::csMixedPressed)
        state = Qt::PartiallyChecked;
    Model()->SetCheckState(pNode, state);
}

void TDuplicatesList::Expand(PVirtualNode pNode)
{
    if (!pNode)
        return;
    // The files are loaded before the row is opened, so that it has children to show. The silent
    // flag is passed as it is when the model fetches children.
    if (GroupOf(pNode) && pNode->Children.empty() && OnLoadGroupFiles)
        OnLoadGroupFiles(pNode, true);
    setExpanded(Model()->IndexOf(pNode), true);
}

PVirtualNode TDuplicatesList::FirstChild(PVirtualNode pNode)
{
    return (pNode ? pNode : Model()->Root())->FirstChild();
}

TBaseDataHM* TDuplicatesList::NodeData(PVirtualNode pNode)
{
    return FileOf(pNode);
}

bool TDuplicatesList::HasChildren(PVirtualNode pNode)
{
    return pNode && !pNode->Children.empty();
}

int TDuplicatesList::ChildCount(PVirtualNode pNode)
{
    return int((pNode ? pNode : Model()->Root())->Children.size());
}

int TDuplicatesList::TotalCount(PVirtualNode pNode)
{
    if (!pNode)
        return Model()->TotalCount();
    // The row itself is included: a group with 3 loaded files gives 4, and a file row gives 1.
    int count = 1;
    for (const auto& child : pNode->Children)
        count += TotalCount(child.get());
    return count;
}

PVirtualNode TDuplicatesList::SelectedNode()
{
    // With several rows selected, the topmost one in tree order is returned, be it a group or a
    // file.
    for (TVirtualNode* node = Model()->Root()->FirstChild(); node; node = node->NextInTree())
        if (node->Selected)
            return node;
    return nullptr;
}

PVirtualNode TDuplicatesList::NodeParent(PVirtualNode pNode)
{
    // Top-level rows report no parent, which keeps the model's hidden root out of the interface.
    return pNode && pNode->Parent != Model()->Root() ? pNode->Parent : nullptr;
}

void TDuplicatesList::MoveNode(PVirtualNode pNode, PVirtualNode pParent)
{
    Model()->MoveNode(pNode, pParent);
}

void TDuplicatesList::SetNodeData(PVirtualNode pNode, TBaseDataHM* pData)
{
    if (!pNode)
        return;
    // Changes the links only: fFiles keeps owning what it held for this row, and pData is not
    // taken over. On a row that is no group it must be a TFileDataHM, as FileOf casts it to that.
    pNode->Data = pData;
    if (pData)
        pData->SetVirtualNode(pNode);
}
