
/*
 * Holds one set of duplicate files, read from a grouping row or started empty, and refines such
 * sets by comparing contents. The group keeps no file list of its own: its files are the child
 * nodes of fGroupNode in fList, and common texts and the byte comparison read them from there.
 * CompareChildNodesByteByByte collects these children and hands them to the recursive
 * CompareFileListByteByByte, which takes files out of the group and may spread the others over new
 * groups.
 */
#include "DuplicateFileGroup.h"

#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "NodeQueryTexts.h"
#include "Streams.h"

#include <QCoreApplication>

TDuplicateFileGroup::TDuplicateFileGroup(const IFieldRow& pRow, const TSizeData& pParentSize,
                                         INodeTree* pList, bool pHasMD5Columns)
    : TSpecifiedDataHM(pRow, pParentSize, 0)
{
    // The key is column 0 and the six sizes are columns 1 to 6, so the file size follows at 7, the
    // last write at 8 and the checksum halves at 9 and 10.
    const QVariant size = pRow.Field(7);
    fFileSize = size.isNull() ? 0 : size.toLongLong();
    fGroupLastChange = pRow.Field(8).toDouble();
    if (pHasMD5Columns && !pRow.Field(9).isNull()) {
        fMD5Low = pRow.Field(9).toLongLong();
        fMD5High = pRow.Field(10).toLongLong();
    }
    if (const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance())
        fCriteria = options->DuplicatesCriteria();
    fParentSize = pParentSize;
    fList = pList;
    if (pList) {
        fGroupNode = pList->AddChild(nullptr, nullptr);
        pList->SetCheckType(fGroupNode, TCheckType::ctTriStateCheckBox);
        pList->SetHasChildren(fGroupNode, true);
    }
}

namespace {

// A row without values: a group made empty.
class TNoRow : public IFieldRow {
public:
    bool HasRecord() const override { return false; }
    // Null values convert to 0, so the row constructor needs no special case for size and last
    // write.
    QVariant Field(int) const override { return QVariant(); }
};

} // namespace

TDuplicateFileGroup::TDuplicateFileGroup(const TSizeData& pParentSize, INodeTree* pList)
    : TDuplicateFileGroup(TNoRow(), pParentSize, pList, false)
{
    // The base class has read a row of nulls by now. Sizes and key are put into a defined empty
    // state, because Add takes an empty key as the sign that no file has named the group yet.
    fSizeRecord.Reset(0);
    fKey.clear();
}

void TDuplicateFileGroup::Add(TFileDataHM* pFile)
{
    if (!pFile)
        return;
    if (fList && pFile->GetVirtualNode())
        fList->MoveNode(pFile->GetVirtualNode(), fGroupNode);
    AddSize(*pFile);
    if (fKey.isEmpty())
        fKey = pFile->GetName();
    // Zero stands for a size not known yet, so the first file that has one sets it and later files
    // leave it alone.
    if (fFileSize == 0)
        fFileSize = pFile->GetRealSize();
}

void TDuplicateFileGroup::Remove(TFileDataHM* pFile)
{
    if (!pFile)
        return;
    // Just the sizes are taken back; key and file size stay as they are, even when the last file
    // leaves.
    SubSize(*pFile);
    if (fList && pFile->GetVirtualNode())
        fList->MoveNode(pFile->GetVirtualNode(), nullptr);
}

QString TDuplicateFileGroup::CommonText(TViewType pViewType) const
{
    if (!fList || !fGroupNode)
        return QString();
    // The first file's text is the yardstick, and the first one that differs in more than letter
    // case ends the walk. Owners "Ann" and "ANN" give "Ann", while "Ann" and "Bob" give
    // "(Multiple)". A group without files gives an empty text.
    QString common;
    bool first = true;
    for (PVirtualNode node = fList->FirstChild(fGroupNode); node; node = fList->NextSibling(node)) {
        const TBaseDataHM* file = fList->NodeData(node);
        if (!file)
            continue;
        const QString text = file->GetFormattedString(pViewType);
        if (first)
            common = text;
        else if (text.compare(common, Qt::CaseInsensitive) != 0)
            return QCoreApplication::translate("TDuplicateFileGroup", "(Multiple)");
        first = false;
    }
    return common;
}

QString TDuplicateFileGroup::GetFormattedString(TViewType pViewType, const TSizeFormat& pSizeFormat,
                                                qint64 pParentSize) const
{
    switch (pViewType) {
    case vt_FullPath:
        return fKey;
    case vt_LastChange:
        if ((fCriteria & 0x200) && fGroupLastChange != 0)
            return TDateUtils::DateTimeToString(fGroupLastChange, TreeNodeHost().DateTimeFormat(), true);
        return CommonText(pViewType);
    case vt_LastAccess:
    case vt_Owner:
    case vt_Hardlinks:
        return CommonText(pViewType);
    default:
        return TSpecifiedDataHM::GetFormattedString(pViewType, pSizeFormat, pParentSize);
    }
}

int TDuplicateFileGroup::Compare(const TSizeObject* pOther, TViewType pViewType) const
{
    const auto* other = dynamic_cast<const TDuplicateFileGroup*>(pOther);
    if (!other)
        return TSpecifiedDataHM::Compare(pOther, pViewType);
    if (pViewType == vt_LastChange)
        return CompareValue(fGroupLastChange, other->fGroupLastChange);
    if (pViewType == vt_Owner)
        return CompareValue(CommonText(vt_Owner).compare(other->CommonText(vt_Owner), Qt::CaseInsensitive),
                            0);
    return TSpecifiedDataHM::Compare(pOther, pViewType);
}

QString TDuplicateFileGroup::GetDuplicateFilesQuery(TFolderDataHM* pFolder, bool pIncludeSubFolders,
                                                    QVariantList& pValues) const
{
    const TFolderQueryTexts texts(NodeQueryScope(*pFolder));
    pValues.clear();
    if (texts.Scope().DuplicatesCriteria & 0x1)
        pValues << fKey;
    return texts.GetDuplicateGroupFilesQuery(fFileSize, fMD5Low, fMD5High, pIncludeSubFolders,
                                             TreeNodeHost().SearchFilter());
}

std::unique_ptr<TFileCollectionHM> TDuplicateFileGroup::Files(const TDBConnectionPtr& pConnection,
                                                              TFolderDataHM* pFolder,
                                                              bool pIncludeSubFolders) const
{
    QVariantList values;
    const QString sql = GetDuplicateFilesQuery(pFolder, pIncludeSubFolders, values);
    // The statement is not run here; the collection does that at its first Open, Reset or
    // GetNextFile.
    return std::make_unique<TFileCollectionHM>(pConnection, pFolder, sql, values, pIncludeSubFolders);
}

namespace {

void Drop(TFileDataHM* pFile, INodeTree* pList)
{
    // The list may free the file with its row: the file lets go of the
    // node first.
    if (pList && pFile->GetVirtualNode()) {
        const PVirtualNode node = pFile->GetVirtualNode();
        pFile->SetVirtualNode(nullptr);
        pList->DeleteNode(node);
    }
}

} // namespace

// Each round compares the files with the first one, then the call repeats itself on those that
// differ. On return pFiles holds the files that remain and the result counts those dropped. With
// contents A, B, A, B, C the first round matches files 1 and 3; the next gets 2, 4 and 5, matches
// 2 and 4, drops the lone C and returns 1.
int TDuplicateFileGroup::CompareFileListByteByByte(
    std::vector<TFileDataHM*>& pFiles, INodeTree* pList, TDuplicateFileGroup* pGroup,
    bool pCreateNewFileGroup, std::vector<std::unique_ptr<TDuplicateFileGroup>>* pNewGroups)
{
    if (pFiles.size() < 2)
        return 0;
    const auto open = [](TFileDataHM* file) {
        return std::make_unique<TKovFileStream>(file->GetFullPath(),
                                                quint16(TFileMode::fmOpenRead | TFileMode::fmShareDenyNone));
    };
    std::unique_ptr<TKovFileStream> reference;
    try {
        reference = open(pFiles.front());
    } catch (const std::exception&) {
        // No reference content: the next file takes its place; this one
        // stays as it is.
        std::vector<TFileDataHM*> rest(pFiles.begin() + 1, pFiles.end());
        // The list is one shorter each time, so this ends. With a single file left the call
        // returns 0, and that file is neither dropped nor counted.
        const int count = CompareFileListByteByByte(rest, pList, pGroup, pCreateNewFileGroup, pNewGroups);
        pFiles.erase(pFiles.begin() + 1, pFiles.end());
        pFiles.insert(pFiles.end(), rest.begin(), rest.end());
        return count;
    }
    std::vector<TFileDataHM*> matched{pFiles.front()}, rest;
    TDuplicateFileGroup* newGroup = nullptr;
    // Runs from the back and stops before the first element, which is the reference itself.
    for (auto it = pFiles.rbegin(); it + 1 != pFiles.rend(); ++it) {
        bool equal = false;
        try {
            const std::unique_ptr<TKovFileStream> other = open(*it);
            // One reference stream serves the whole round, and the previous comparison has moved
            // its position.
            reference->Seek(0);
            equal = reference->ContentEquals(*other);
        } catch (const std::exception&) {
            continue; // unreadable: neither a match nor compared again
        }
        if (!equal) {
            rest.push_back(*it);
            continue;
        }
        matched.push_back(*it);
        if (!pCreateNewFileGroup || !pGroup || !pList || !pNewGroups)
            continue;
        // The group is made at the first match, so no empty group appears in the list; the
        // reference moves over together with that match.
        if (!newGroup) {
            pNewGroups->push_back(std::make_unique<TDuplicateFileGroup>(pGroup->fParentSize, pList));
            newGroup = pNewGroups->back().get();
            pGroup->Remove(pFiles.front());
            newGroup->Add(pFiles.front());
        }
        pGroup->Remove(*it);
        newGroup->Add(*it);
    }
    if (newGroup)
        pList->Expand(newGroup->GroupNode());
    int count = 0;
    const bool anyMatch = matched.size() > 1;
    if (!anyMatch) {
        // The sizes are subtracted before Drop, as the file may be freed along with its node.
        if (pGroup)
            pGroup->SubSize(*pFiles.front());
        Drop(pFiles.front(), pList);
        matched.clear();
        ++count;
    }
    // A single leftover has nothing to be compared with and so cannot be a duplicate.
    if (rest.size() == 1) {
        if (pGroup)
            pGroup->SubSize(*rest.front());
        Drop(rest.front(), pList);
        rest.clear();
        ++count;
    } else if (rest.size() > 1) {
        // The files were gathered from back to front; reversing restores their order, so the
        // earliest one becomes the next reference.
        std::reverse(rest.begin(), rest.end());
        // Once a set has matched, pGroup is taken and later sets need groups of their own. If
        // nothing matched, the caller's choice is passed on and the next set may still stay in
        // pGroup.
        count += CompareFileListByteByByte(rest, pList, pGroup, anyMatch || pCreateNewFileGroup, pNewGroups);
    }
    pFiles = matched;
    pFiles.insert(pFiles.end(), rest.begin(), rest.end());
    return count;
}

int TDuplicateFileGroup::CompareChildNodesByteByByte(
    std::vector<std::unique_ptr<TDuplicateFileGroup>>& pNewGroups)
{
    if (!fList || !fGroupNode)
        return 0;
    fList->Expand(fGroupNode);
    // The files are gathered before any is compared, because the comparison moves and deletes
    // nodes and would break a walk along the siblings.
    std::vector<TFileDataHM*> files;
    for (PVirtualNode node = fList->FirstChild(fGroupNode); node; node = fList->NextSibling(node))
        if (auto* file = dynamic_cast<TFileDataHM*>(fList->NodeData(node)))
            files.push_back(file);
    if (files.empty())
        return 0;
    return CompareFileListByteByByte(files, fList, this, false, &pNewGroups);
}
