// A merged root over two scanned members (on MariaDB one of them in another
// database): summed sizes, union views whose rows keep their member, and
// views made anew when a member leaves.
#include "GatewayFixture.h"

#include "ConnectionString.h"
#include "FileDataHM.h"
#include "FileDictionary.h"
#include "FolderDataHM.h"
#include "NodeQueryTexts.h"
#include "RecordSetFieldRow.h"
#include "RootList.h"
#include "SizeData.h"
#include "SizeIncrease.h"
#include "TestMariaDB.h"
#include "TopFilesList.h"
#include "VirtualRootData.h"

namespace {

class TMergedRootTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        TRootList::SetUserIncludedTest([](const QString&, const QString&) { return true; });
        ASSERT_TRUE(db->CreateDatebaseStructure());
        first = db->InsertNewRoot("/data/first", false, nullptr);
        second = db->InsertNewRoot("/data/second", false, nullptr);
        otherCs = cs;
        if (GetParam() == MY_SQL) {
            QString whyNot;
            otherCs = TestMariaDB::Get(&whyNot)->CreateDatabase();
            RunSql("UPDATE ROOTS SET DATA_BASE=? WHERE ROOT_ID=?",
                   {GetConnectionStringDatabase(otherCs), second});
        }
        // Both members have a root folder with key 1 and a file with key 1:
        // keys repeat across members, as they do after real scans.
        Member(cs, first, "/data/first", {{"same.txt", 100}});
        Member(otherCs, second, "/data/second", {{"same.txt", 100}, {"other.bin", 50}});
        RunSql("UPDATE ROOTS SET FIRSTSCAN_TIME=46000, LASTSCAN_TIME=46001, LAST_DURATION=0.001");
        connection = TDBConnection::Create(cs);
        connection->Open();
        list = std::make_unique<TRootList>(connection, nullptr, db.get());
        for (int id : {first, second}) {
            TCustomRootData* member = list->GetRootByID(id);
            ASSERT_NE(member, nullptr);
            ASSERT_TRUE(member->QueryOriginalSizes(nullptr, true));
            member->SetSizeData(&member->GetOriginalSizeData());
        }
    }
    void TearDown() override
    {
        list.reset();
        connection.reset();
        TRootList::SetUserIncludedTest(nullptr);
        TGatewayFixture::TearDown();
    }
    void Member(const QString& connection, int id, const QString& path,
                const QList<QPair<QString, int>>& files)
    {
        TGUIDataBase gateway(connection);
        const QString prefix = PrefixOf(id) + "_";
        ASSERT_TRUE(gateway.CreateTableStructure(prefix.chopped(1), false));
        qint64 total = 0;
        for (const auto& file : files)
            total += file.second;
        auto c = TDBConnection::Create(connection);
        c->Open();
        c->Execute("INSERT INTO " + prefix +
                       "FOLDERS (FO_ID, NS_LEFT, NS_RIGHT, CURRENT_NAME, CREATION_TIME, C_REAL_SIZE, "
                       "C_ALLOCATED_SIZE, C_FILE_COUNT, FULL_PATH, FLAGS, CHECK_STATE) VALUES (1, 1, 2, ?, "
                       "46000, ?, ?, ?, ?, 1, 0)",
                   {path, total, total, static_cast<int>(files.size()), path});
        int key = 1;
        for (const auto& file : files)
            c->Execute(
                "INSERT INTO " + prefix +
                    "FILES (FI_ID, CURRENT_NAME, PARENT_ID, PARENT_NSLEFT, CREATION_TIME, C_REAL_SIZE, "
                    "C_ALLOCATED_SIZE, C_LASTWRITE_TIME, C_HARDLINKS, CHECK_STATE) VALUES (?, ?, 1, 1, "
                    "46000, ?, ?, 45000, 1, 0)",
                {key++, file.first, file.second, file.second});
    }
    TCustomRootData* Root(int id) { return list->GetRootByID(id); }

    int first = -1;
    int second = -1;
    QString otherCs;
    TDBConnectionPtr connection;
    std::unique_ptr<TRootList> list;
};

QStringList Rows(const TDBRecordSetPtr& rows)
{
    QStringList result;
    for (; !rows->Eof(); rows->MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rows->FieldCount(); ++i)
            fields << rows->Field(i).toString();
        result << fields.join('|');
    }
    return result;
}

} // namespace

TEST_P(TMergedRootTest, SumsItsMembersFindsDuplicatesWithTheirTruePathsAndRebuildsWhenOneLeaves)
{
    TVirtualRootData* merged = list->GetVirtualRoot("All", false);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(list->GetVirtualRoot("all", false), merged);
    merged->AddRoot(Root(first), false, false);
    merged->AddRoot(Root(second), true, false);
    EXPECT_EQ(merged->SizeData().Size, 250);
    EXPECT_EQ(merged->SizeData().Files, 3);
    EXPECT_EQ(merged->GetOriginalSizeData().Size, 250);
    EXPECT_EQ(Value("SELECT PARENT_ID FROM ROOTS WHERE ROOT_ID=?", {second}).toInt(), merged->RootID());

    // The pair of equal files, each with its own member's folder path.
    const QString files = merged->FilesTable(true);
    const QString folders = merged->FoldersTable(true);
    const QString duplicates =
        "SELECT f.ROOT_ID, fo.FULL_PATH, f.CURRENT_NAME FROM " + files + " f JOIN " + folders +
        " fo ON fo.ROOT_ID=f.ROOT_ID AND fo.FO_ID=f.PARENT_ID WHERE f.C_REAL_SIZE IN "
        "(SELECT C_REAL_SIZE FROM " +
        files + " GROUP BY CURRENT_NAME, C_REAL_SIZE HAVING COUNT(*) > 1) ORDER BY f.ROOT_ID";
    EXPECT_EQ(Rows(Check()->Query(duplicates)),
              QStringList({QString("%1|/data/first|same.txt").arg(first),
                           QString("%1|/data/second|same.txt").arg(second)}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + merged->FileVersionTable(true)).toInt(), 0);
    // The folder model's duplicates statement over the merged root's views
    // finds the pair as one group of two.
    TNodeQueryScope scope;
    scope.Dialect = GetParam();
    scope.Prefix = merged->FullDataTablePreFix();
    scope.VirtualRootFolder = true;
    scope.HasGlobalOptions = false;
    const QString groups = TFolderQueryTexts(scope).GetDuplicateFilesQuery(true, nullptr);
    EXPECT_EQ(Rows(Check()->Query(groups)).size(), 1) << groups.toStdString();
    {
        // Released before the views change: Firebird drops no view a reader holds.
        auto group = Check()->Query(groups);
        ASSERT_FALSE(group->Eof());
        EXPECT_EQ(group->Field(0).toString(), "same.txt");
        EXPECT_EQ(group->Field(1).toLongLong(), 200);
        EXPECT_EQ(group->Field(3).toInt(), 2);
    }

    // The group's files: each row names its member, whose tables give its
    // folder and take its edits.
    scope.MergedRoot = true;
    {
        auto rows =
            Check()->Query(TFolderQueryTexts(scope).GetDuplicateGroupFilesQuery(100, 0, 0, true, nullptr),
                           {QString("same.txt")});
        QStringList paths;
        TMultiRootFileDictionary moves(true);
        const auto top = TFolderDataHM::CreateRootFolder(nullptr, merged, true);
        for (; !rows->Eof(); rows->MoveNext()) {
            const TRecordSetFieldRow row(rows.get());
            TFileDataHM file(row, merged);
            paths << file.GetFullPath();
            // Below the merged root's top folder the file finds its own folder.
            EXPECT_EQ(TFileDataHM(row, top.get()).GetFullPath(), file.GetFullPath());
            if (file.GetRoot() == Root(second))
                file.UpdateAnnotation("second's");
            // A move or delete works per member: the files sort by theirs.
            moves.Add(new TFileDataHM(&file));
        }
        paths.sort();
        EXPECT_EQ(paths, QStringList({"/data/first/same.txt", "/data/second/same.txt"}));
        ASSERT_EQ(moves.Entries().size(), 2u);
        EXPECT_EQ(moves.Entries().count(first), 1u);
        EXPECT_EQ(moves.Entries().at(second)->Find(1)->GetFullPath(), "/data/second/same.txt");
    }
    // An earlier state joins version rows within their member.
    const QString earlier = TFolderQueryTexts(scope).GetFilesQuery(46000.5, true, nullptr);
    EXPECT_TRUE(earlier.contains("fi.ROOT_ID = fv.ROOT_ID")) << earlier.toStdString();
    EXPECT_EQ(Rows(Check()->Query(earlier)).size(), 0);
    EXPECT_EQ(Rows(Check()->Query("SELECT ROOT_ID, FI_ID, ANNOTATION FROM " + files +
                                  " WHERE CURRENT_NAME='same.txt' ORDER BY ROOT_ID")),
              QStringList({QString("%1|1|").arg(first), QString("%1|1|second's").arg(second)}));

    // The biggest files of both members, largest first, with their paths.
    merged->QueryTopFiles();
    ASSERT_EQ(merged->GetTopFiles().Count(), 3);
    EXPECT_EQ(merged->GetTopFiles().Item(0)->GetRealSize(), 100);
    EXPECT_EQ(merged->GetTopFiles().Item(2)->GetName(), "other.bin");
    QStringList topPaths;
    for (int i = 0; i < merged->GetTopFiles().Count(); ++i)
        topPaths << merged->GetTopFiles().Item(i)->GetFullPath();
    topPaths.sort();
    EXPECT_EQ(topPaths,
              QStringList({"/data/first/same.txt", "/data/second/other.bin", "/data/second/same.txt"}));

    // A member leaves for good: its sizes and rows go, its row is free again.
    merged->RemoveRoot(Root(second), true, false);
    EXPECT_EQ(merged->SizeData().Size, 100);
    EXPECT_TRUE(Value("SELECT PARENT_ID FROM ROOTS WHERE ROOT_ID=?", {second}).isNull());
    EXPECT_EQ(Rows(Check()->Query("SELECT ROOT_ID, CURRENT_NAME FROM " + files)),
              QStringList({QString("%1|same.txt").arg(first)}));

    // The merged root goes; the remaining member stays.
    list->RemoveVirtualRoot(merged, true);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ROOTS").toInt(), 2);
    EXPECT_NE(Root(first), nullptr);
    EXPECT_EQ(Root(first)->Container(), nullptr);
}

TEST_P(TMergedRootTest, AMemberWithoutSizesLeavesTheSumsUnset)
{
    TVirtualRootData* merged = list->GetVirtualRoot("Unset", false);
    ASSERT_NE(merged, nullptr);
    Root(second)->GetOriginalSizeData().Reset(-1);
    merged->AddRoot(Root(first), false, false);
    merged->AddRoot(Root(second), false, false);
    EXPECT_EQ(merged->GetOriginalSizeData().Size, -1);
    EXPECT_EQ(merged->SizeData().Size, 250);
}

// A root added to a second merged root leaves the first; growth values are
// the members' sums; the removal question names the container.
TEST_P(TMergedRootTest, AMemberMovesBetweenMergedRoots)
{
    TVirtualRootData* one = list->GetVirtualRoot("One", false);
    TVirtualRootData* two = list->GetVirtualRoot("Two", false);
    ASSERT_TRUE(one && two);
    one->AddRoot(Root(first), true, false);
    one->AddRoot(Root(second), true, false);
    two->AddRoot(Root(second), true, false);
    EXPECT_EQ(one->GetIncludedRoots()->Count(), 1);
    EXPECT_EQ(two->GetIncludedRoots()->Count(), 1);
    EXPECT_EQ(Root(second)->ParentID(), two->RootID());
    EXPECT_EQ(Value("SELECT PARENT_ID FROM ROOTS WHERE ROOT_ID=?", {second}).toInt(), two->RootID());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + one->FilesTable(true)).toInt(), 1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + two->FilesTable(true)).toInt(), 2);

    Root(first)->GetSizeIncrease(vt_SizeChange).SetValues(10, 1);
    one->CalculateSizeGrowth(0, vt_SizeChange, false);
    EXPECT_EQ(one->GetSizeIncrease(vt_SizeChange).Size(), 10);
    // A member whose value is not set yet leaves the sum unset; once it is
    // set, the values add up, related sizes included.
    two->AddRoot(Root(first), true, false);
    Root(first)->GetSizeIncrease(vt_SizeChangeLastWeek).SetValues(-5, 0);
    Root(first)->GetSizeIncrease(vt_SizeChangeLastWeek).SetRelatedSize(100);
    two->CalculateSizeGrowth(0, vt_SizeChangeLastWeek, false);
    EXPECT_FALSE(two->GetSizeIncrease(vt_SizeChangeLastWeek).IsSet());
    Root(second)->GetSizeIncrease(vt_SizeChangeLastWeek).SetValues(20, 2);
    Root(second)->GetSizeIncrease(vt_SizeChangeLastWeek).SetRelatedSize(150);
    two->CalculateSizeGrowth(0, vt_SizeChangeLastWeek, false);
    EXPECT_TRUE(two->GetSizeIncrease(vt_SizeChangeLastWeek).IsSet());
    EXPECT_EQ(two->GetSizeIncrease(vt_SizeChangeLastWeek).Size(), 15);
    EXPECT_EQ(two->GetSizeIncrease(vt_SizeChangeLastWeek).RelatedSize(), 250);
    EXPECT_EQ(one->GetRemoveMessage(),
              "Remove Container \"One\" from the database?\n\nNote: All included scans will persist.");
}

INSTANTIATE_TEST_SUITE_P(Engines, TMergedRootTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);
