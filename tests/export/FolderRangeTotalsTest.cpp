// The totals of a whole range read at once equal what each folder's own
// queries give.
#include "AwkwardNameTree.h"
#include "ScannedTree.h"

#include "BulkBranchReads.h"
#include "FolderEnumerator.h"
#include "FolderRangeTotals.h"

#include <functional>

TEST(FolderRangeTotals, EveryFolderGetsWhatItsOwnQueriesGive)
{
    TAwkwardNameTree names;
    TScannedTree scan(names.Top());
    ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();
    // Every folder loaded.
    std::vector<TFolderDataHM*> folders;
    std::function<void(TFolderDataHM*)> load = [&](TFolderDataHM* pFolder) {
        folders.push_back(pFolder);
        pFolder->ExpandTreeNode(scan.View(), nullptr, true, false);
        for (const auto& child : pFolder->LoadedChildren())
            if (child->GetHierarchicalObjectType() == htFolder)
                load(static_cast<TFolderDataHM*>(child.get()));
    };
    load(scan.Top());
    // The top folder, one per awkward name, "plain" and "deeper".
    ASSERT_EQ(folders.size(), size_t(TAwkwardNameTree::Names().size()) + 3);

    struct TValues {
        qint32 Folders;
        qint64 Wasted;
        qint64 CDSize;
        bool operator==(const TValues&) const = default;
    };
    auto forget = [](TFolderDataHM* pFolder) {
        pFolder->SizeRecord().Folders = -1;
        pFolder->SubFolderState(fsWastedSpaceIsSet);
        pFolder->SubFolderState(fsCDSizeIsSet);
    };
    std::vector<TValues> queried;
    for (TFolderDataHM* folder : folders) {
        forget(folder);
        queried.push_back({folder->GetFolderCount(), folder->GetWastedSpace(), folder->GetCDSize()});
    }
    EXPECT_EQ(queried[0].Folders, int(TAwkwardNameTree::Names().size()) + 2);
    EXPECT_GT(queried[0].Wasted, 0);

    // Read by their own statement, and from the totals a bulk read of the
    // branch took with its files-node totals.
    TRecursionLevel every = TRecursionLevel::Full();
    every.HierarchicalObjectTypes.Include(htFile);
    TBulkBranchReads reads;
    ASSERT_TRUE(reads.Read(*scan.Top(), every));
    ASSERT_NE(reads.FileRangeTotals(), nullptr);
    TFolderRangeTotals own;
    TFolderRangeTotals fromBulk;
    ASSERT_TRUE(own.Read(*scan.Top()));
    ASSERT_TRUE(fromBulk.Read(*scan.Top(), reads.FileRangeTotals()));
    for (const TFolderRangeTotals* totals : {&own, &fromBulk}) {
        for (size_t i = 0; i < folders.size(); ++i) {
            SCOPED_TRACE(folders[i]->DisplayName().toStdString());
            forget(folders[i]);
            totals->Apply(*folders[i]);
            // Read from the record: no query runs now.
            const TSizeData& record = folders[i]->SizeRecord();
            EXPECT_TRUE(
                (TValues{record.Folders, record.Wasted, qint64(record.CDSectors) * 2048} == queried[i]))
                << record.Folders << " " << record.Wasted << " " << record.CDSectors;
        }
    }

    // A read of a branch gives its own folders only: the top above it keeps
    // what it has not read (its count is not the branch's). A read of the
    // counts alone leaves the file totals unread.
    TFolderRangeTotals branch;
    TFolderRangeTotals counts;
    ASSERT_TRUE(branch.Read(*folders[1]));
    ASSERT_TRUE(counts.Read(*scan.Top(), nullptr, TFolderRangeTotals::TParts::Counts));
    forget(folders[0]);
    forget(folders[1]);
    branch.Apply(*folders[0]);
    branch.Apply(*folders[1]);
    EXPECT_EQ(folders[0]->SizeRecord().Folders, -1);
    EXPECT_FALSE(folders[0]->HasFolderState(fsWastedSpaceIsSet));
    EXPECT_EQ(folders[1]->SizeRecord().Folders, queried[1].Folders);
    EXPECT_EQ(folders[1]->SizeRecord().Wasted, queried[1].Wasted);
    counts.Apply(*folders[0]);
    EXPECT_EQ(folders[0]->SizeRecord().Folders, queried[0].Folders);
    EXPECT_FALSE(folders[0]->HasFolderState(fsWastedSpaceIsSet));
    EXPECT_FALSE(folders[0]->HasFolderState(fsCDSizeIsSet));
}
