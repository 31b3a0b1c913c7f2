/*
 * Feeds hand-made rows to the folder constructor and checks which column ends up in which value,
 * then checks that copies of folder and file nodes carry over names, numbers and states.
 * TFolderRow plays the database record, so no database is needed. The order of the values in a row
 * is what is tested, and the boolean argument decides whether the size columns stand between the
 * times and the owner.
 */
#include "DateTime.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"

#include <gtest/gtest.h>

#include <QVariantList>

namespace {

class TFolderRow : public IFieldRow {
public:
    explicit TFolderRow(QVariantList pFields) : fFields(std::move(pFields)) {}
    bool HasRecord() const override { return true; }
    // Past the end of the list value() answers an invalid QVariant, so a short row can be read
    // without a range check.
    QVariant Field(int pIndex) const override { return fFields.value(pIndex); }

private:
    QVariantList fFields;
};

} // namespace

// The program's folder select list: ID, numbers, name, three times, six sizes,
// owner, attributes, error code, annotation and FLAGS.
TEST(FolderRecordsTest, FolderFromSelectListWithSizes)
{
    // A fixed time zone keeps the conversion between dates and file times the same on each
    // machine.
    setenv("TZ", "UTC", 1);
    tzset();
    // The three times differ, so a mix-up of columns would show: the last change is the third one,
    // created + 2.
    const TDateTime created = EncodeDate(2020, 1, 2);
    const TFolderRow row({10, 3, 8, "music", created, created + 1, created + 2, 5000, 8192, 12, 100, 4, 1,
                          "erin", 0x10, 5, "note", 3});
    TFolderDataHM folder(row, true, nullptr);
    EXPECT_EQ(folder.GetElementID(), 10);
    EXPECT_EQ(folder.GetNSLeft(), 3);
    EXPECT_EQ(folder.GetNSRight(), 8);
    EXPECT_EQ(folder.GetName(), "music");
    EXPECT_EQ(folder.GetLastChangeDate(), TKovFileTime::FromDateTime(created + 2));
    EXPECT_EQ(folder.GetRealSize(), 5000);
    EXPECT_EQ(folder.GetFileCount(), 12);
    EXPECT_EQ(folder.GetOwner(), "erin");
    EXPECT_EQ(folder.GetErrorCode(), 5u);
    EXPECT_EQ(folder.GetAnnotation(), "note");
    EXPECT_TRUE(folder.HasFolderState(fsScanComplete));
    EXPECT_EQ(folder.GetFileType(), "Folder");
    EXPECT_EQ(folder.GetHierarchicalObjectType(), htFolder);

    // Without sizes the owner follows the times; a short row ends there.
    TFolderDataHM small(TFolderRow({11, 4, 4, "empty", created, created, created, "frank"}), false, &folder);
    // The owner is at index 7 here, against index 13 in the row with sizes. The file count of -1
    // stands for a size that was not read, and equal nested-set numbers, 4 and 4, mean no
    // subfolders.
    EXPECT_EQ(small.GetOwner(), "frank");
    EXPECT_EQ(small.GetFileCount(), -1);
    EXPECT_EQ(small.GetTotalSubFoldersByNesteSets(), 0);
    EXPECT_FALSE(small.HasFolderState(fsScanComplete));
    EXPECT_EQ(small.GetParentFolder(), &folder);
}

TEST(FolderRecordsTest, CopiesKeepValuesAndStates)
{
    TFolderDataHM folder;
    folder.SetName("a");
    folder.InitNestSets(4);
    folder.SetNSRight(9);
    folder.AddFolderState(fsExpanded);
    const auto copy = folder.Clone();
    EXPECT_EQ(copy->GetName(), "a");
    EXPECT_EQ(copy->GetNSRight(), 9);
    EXPECT_TRUE(copy->IsExpanded());
    // Reset clears the states and sets the size back to -1, the mark for unknown.
    copy->Reset();
    EXPECT_FALSE(copy->IsExpanded());
    EXPECT_EQ(copy->GetRealSize(), -1);

    TFileDataHM file;
    file.SetName("x.tar.gz");
    file.SetParentID(4);
    const TFileDataHM fileCopy(&file);
    // Only the part after the last dot counts as the extension.
    EXPECT_EQ(fileCopy.GetExtension(), "gz");
    EXPECT_EQ(fileCopy.GetParentID(), 4);
    EXPECT_EQ(fileCopy.GetFileCount(), 1);
}
