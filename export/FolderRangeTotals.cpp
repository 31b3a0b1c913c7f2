/*
 * Reads the folder lefts and the per-folder file totals of a whole nested-set range once, then
 * answers for each folder in it by binary search. Read fills the sorted lefts and the prefix sums,
 * and notes which top and range they belong to. Apply takes a folder's count as a difference of
 * positions and its sums as a difference of prefix sums. Until a Read has succeeded, Apply changes
 * nothing, and Complete leaves the count to the folder itself.
 */
#include "FolderRangeTotals.h"

#include "CustomRootData.h"
#include "DBConnection.h"
#include "FolderDataHM.h"
#include "NodeQueryTexts.h"
#include "NodeReads.h"
#include "OffWindowWork.h"
#include "TreeNodeHost.h"

#include <algorithm>

namespace {

// The object type is asked before the cast; null and other element types give null.
TFolderDataHM* FolderOf(IHierarchicalElement* pElement)
{
    return pElement && pElement->GetHierarchicalObjectType() == htFolder ? dynamic_cast<TFolderDataHM*>(pElement)
                                                                          : nullptr;
}

} // namespace

bool TFolderRangeTotals::Read(TFolderDataHM& pTop, const std::vector<TParentTotals>* pFileTotals,
                              TParts pParts)
{
    // Cleared before the first return: a read that fails must not leave the former range in force,
    // since IsReadFor and Covers both rest on fRead.
    fRead = false;
    fTop = nullptr;
    TCustomRootData* root = pTop.GetRoot();
    INodeReads* reads = NodeReadsOf(root);
    if (!reads || pTop.IsXMLImport() || pTop.GetNSLeft() < 0)
        return false;
    try {
        // No connection when the database cannot be reached (the failure is
        // noted for the report).
        const TDBConnectionPtr connection = reads->NodeConnection();
        if (!connection)
            return false;
        const TFolderQueryTexts texts(NodeQueryScope(pTop));
        const TSearchOptionCollectionHM* filter = TreeNodeHost().SearchFilter();
        const bool follow = FilterShowsReparsePoints(filter);
        fFolderLefts.clear();
        fParents.clear();
        // The sums start with a 0 and so have one entry more than fParents. Parents 3, 5, 8 with
        // 10, 4, 6 blocks give 0, 10, 14, 20. A folder with the range 4 to 8 finds first = 1 and
        // last = 3, and gets 20 - 10 = 10 blocks.
        fBlocks.assign(1, 0);
        fWasted.assign(1, 0);
        auto add = [this](qint32 pParent, qint64 pBlocks, qint64 pWasted) {
            fParents.push_back(pParent);
            fBlocks.push_back(fBlocks.back() + pBlocks);
            fWasted.push_back(fWasted.back() + pWasted);
        };
        // Rows of every folder of the branch: read on a worker while the
        // window answers, where the program has one.
        TOffWindowWork::Read(connection, [&](const TDBConnectionPtr& pConnection) {
            for (TDBRecordSetPtr rows = pConnection->Query(texts.GetRangeFolderLeftsQuery(0, follow), {});
                 !rows->Eof(); rows->MoveNext())
                fFolderLefts.push_back(rows->Field(0).toInt());
            // Leaves only the lambda: totals handed in by the caller are added after it, and a
            // read of counts needs none.
            if (pParts == TParts::Counts || pFileTotals)
                return;
            for (TDBRecordSetPtr rows =
                     pConnection->Query(texts.GetRangeFileTotalsByParentQuery(0, follow, filter), {});
                 !rows->Eof(); rows->MoveNext())
                add(rows->Field(0).toInt(), rows->Field(1).toLongLong(), rows->Field(2).toLongLong());
        });
        if (pParts == TParts::Counts) {
            // No file totals: every folder's share stays 0 and is not applied.
        } else if (pFileTotals) {
            // Sorted as a copy, since the caller's list is const and the binary search needs
            // ascending parents.
            std::vector<TParentTotals> byLeft = *pFileTotals;
            std::sort(byLeft.begin(), byLeft.end(), [](const TParentTotals& a, const TParentTotals& b) {
                return a.ParentLeft < b.ParentLeft;
            });
            for (const TParentTotals& totals : byLeft)
                add(totals.ParentLeft, totals.Blocks, totals.Wasted);
        }
        // The lefts stand alone and can be sorted now. The parents cannot, because the running
        // sums were built in their order; rows that came unsorted therefore make the read fail.
        std::sort(fFolderLefts.begin(), fFolderLefts.end());
        fRead = std::is_sorted(fParents.begin(), fParents.end());
        fParts = pParts;
        fTop = &pTop;
        fRoot = root;
        fTopLeft = pTop.GetNSLeft();
        fTopRight = pTop.GetNSRight();
    } catch (const std::exception&) {
        fRead = false;
    }
    return fRead;
}

bool TFolderRangeTotals::IsReadFor(const TFolderDataHM& pTop, TParts pParts) const
{
    // The range is compared as well as the top's address, so a top whose left or right has changed
    // since is read again. A read of all parts also serves a request for counts, but not the other
    // way round.
    return fRead && fTop == &pTop && fTopLeft == pTop.GetNSLeft() && fTopRight == pTop.GetNSRight() &&
           (fParts == TParts::All || pParts == TParts::Counts);
}

bool TFolderRangeTotals::Covers(const TFolderDataHM& pFolder) const
{
    // The last test refuses a folder whose right lies before its left; with it, the upper position
    // found in Apply is never below the lower one.
    return fRead && pFolder.GetRoot() == fRoot && !pFolder.IsXMLImport() && pFolder.GetNSLeft() >= fTopLeft &&
           pFolder.GetNSRight() <= fTopRight && pFolder.GetNSLeft() <= pFolder.GetNSRight();
}

void TFolderRangeTotals::Complete(TFolderDataHM& pFolder) const
{
    Apply(pFolder);
    pFolder.GetFolderCount();
}

void TFolderRangeTotals::ReadCountsOf(IHierarchicalElement* pTop)
{
    // The result can be dropped: after a failed read CompleteElement still works, as Apply then
    // does nothing and the folder is asked for its own count.
    if (auto* top = FolderOf(pTop))
        Read(*top, nullptr, TParts::Counts);
}

void TFolderRangeTotals::CompleteElement(IHierarchicalElement* pElement) const
{
    if (auto* folder = FolderOf(pElement))
        Complete(*folder);
}

void TFolderRangeTotals::Apply(TFolderDataHM& pFolder) const
{
    if (!Covers(pFolder))
        return;
    const qint32 left = pFolder.GetNSLeft();
    const qint32 right = pFolder.GetNSRight();
    TSizeData& sizes = pFolder.SizeRecord();
    // A count of 0 or more is known already and is kept.
    if (sizes.Folders < 0) {
        // As the count: the folders of the range but the folder itself.
        const auto first = std::lower_bound(fFolderLefts.begin(), fFolderLefts.end(), left);
        // Lefts 1, 2, 5, 9 and a folder from 2 to 6: first is position 1, last is position 3, and
        // 3 - 1 less the folder itself leaves 1 sub-folder. The max keeps the count at 0 when the
        // folder's own left is not in the list.
        const auto last = std::upper_bound(fFolderLefts.begin(), fFolderLefts.end(), right);
        sizes.Folders = left == right ? 0 : qint32(std::max<std::ptrdiff_t>(last - first - 1, 0));
    }
    if (fParts == TParts::Counts)
        return;
    const auto first = size_t(std::lower_bound(fParents.begin(), fParents.end(), left) - fParents.begin());
    const auto last = size_t(std::upper_bound(fParents.begin(), fParents.end(), right) - fParents.begin());
    // The state flag, not the value, tells whether the space is known, as 0 is a valid result.
    if (!pFolder.HasFolderState(fsWastedSpaceIsSet)) {
        sizes.Wasted = fWasted[last] - fWasted[first];
        pFolder.AddFolderState(fsWastedSpaceIsSet);
    }
    // Uses the folder count set above, so it has to come after it: 3 sub-folders and 10 file
    // blocks give 3 + 10 + 1 = 14.
    if (!pFolder.HasFolderState(fsCDSizeIsSet)) {
        // Every folder takes a block of its own, as in the folder's query.
        sizes.CDSectors = qint32(std::max(sizes.Folders, 0) + (fBlocks[last] - fBlocks[first]) + 1);
        pFolder.AddFolderState(fsCDSizeIsSet);
    }
}
