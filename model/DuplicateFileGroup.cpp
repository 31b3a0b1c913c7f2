/*
 * Represents one group of duplicate files read from a query row, fetches its files through a
 * second query and can narrow a file list down by real content. The size and hash taken in the
 * constructor later select the files that Files returns as a new collection, owned by the caller.
 * The byte comparison works only on the list it is given and reads no member of the group.
 */
#ifndef HARROWMERE_SERVICE

#include "DuplicateFileGroup.h"

#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "NodeQueryTexts.h"
#include "Streams.h"

TDuplicateFileGroup::TDuplicateFileGroup(const IFieldRow& pRow, const TSizeData& pParentSize,
                                         INodeTree* pList, bool pHasMD5Columns)
    : TSpecifiedDataHM(pRow, pParentSize, 0)
{
    const QVariant size = pRow.Field(7);
    fFileSize = size.isNull() ? 0 : size.toLongLong();
    fGroupLastChange = pRow.Field(8).toDouble();
    // A null in the first hash field leaves both halves at their initial values.
    if (pHasMD5Columns && !pRow.Field(9).isNull()) {
        fMD5Low = pRow.Field(9).toLongLong();
        fMD5High = pRow.Field(10).toLongLong();
    }
    if (pList) {
        fGroupNode = pList->AddChild(nullptr, nullptr);
        pList->SetCheckType(fGroupNode, TCheckType::ctTriStateCheckBox);
        // Marks the row as expandable although no child rows are added here.
        pList->SetHasChildren(fGroupNode, true);
    }
}

QString TDuplicateFileGroup::GetDuplicateFilesQuery(TFolderDataHM* pFolder, bool pIncludeSubFolders,
                                                    QVariantList& pValues) const
{
    const TFolderQueryTexts texts(NodeQueryScope(*pFolder));
    pValues.clear();
    // The key is bound only when this criterion is in use; size and hash go into the query builder
    // as arguments.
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
    return std::make_unique<TFileCollectionHM>(pConnection, pFolder, sql, values, pIncludeSubFolders);
}

namespace {

void Drop(TFileDataHM* pFile, INodeTree* pList)
{
    // Removes only the row and clears the file's pointer to it; the file object stays.
    if (pList && pFile->GetVirtualNode()) {
        pList->DeleteNode(pFile->GetVirtualNode());
        pFile->SetVirtualNode(nullptr);
    }
}

} // namespace

// Keeps files that share their content with another in the list and returns how many were dropped.
// With A equal to B, and C and D each unique, the first pass matches A and B, the recursion drops
// C and D, and the result is 2.
int TDuplicateFileGroup::CompareFileListByteByByte(std::vector<TFileDataHM*>& pFiles, INodeTree* pList)
{
    if (pFiles.size() < 2)
        return 0;
    std::unique_ptr<TKovFileStream> reference;
    try {
        reference = std::make_unique<TKovFileStream>(
            pFiles.front()->GetFullPath(), quint16(TFileMode::fmOpenRead | TFileMode::fmShareDenyNone));
    } catch (const std::exception&) {
        // No reference content: the next file takes its place.
        std::vector<TFileDataHM*> rest(pFiles.begin() + 1, pFiles.end());
        const int count = CompareFileListByteByByte(rest, pList);
        pFiles.erase(pFiles.begin() + 1, pFiles.end());
        pFiles.insert(pFiles.end(), rest.begin(), rest.end());
        return count;
    }
    std::vector<TFileDataHM*> matched{pFiles.front()}, rest;
    for (auto it = pFiles.rbegin(); it + 1 != pFiles.rend(); ++it) {
        try {
            TKovFileStream other((*it)->GetFullPath(),
                                 quint16(TFileMode::fmOpenRead | TFileMode::fmShareDenyNone));
            // The previous comparison moved the reference's read position.
            reference->Seek(0);
            (reference->ContentEquals(other) ? matched : rest).push_back(*it);
        } catch (const std::exception&) {
        }
    }
    int count = 0;
    // Only the reference itself is in the list, so it has no duplicate.
    if (matched.size() == 1) {
        Drop(pFiles.front(), pList);
        matched.clear();
        ++count;
    }
    if (rest.size() == 1) {
        Drop(rest.front(), pList);
        rest.clear();
        ++count;
    } else if (rest.size() > 1) {
        // The loop ran from the back; reversing restores list order for the next pass, which is
        // shorter by at least the reference.
        std::reverse(rest.begin(), rest.end());
        count += CompareFileListByteByByte(rest, pList);
    }
    pFiles = matched;
    pFiles.insert(pFiles.end(), rest.begin(), rest.end());
    return count;
}

#endif
