// A scanned tree loaded as the GUI loads it: one level per expansion,
// counts and totals from the database, and what a failed load leaves.
#include "GatewayFixture.h"
#include "OptionsTreeNodeHost.h"

#include "ClipboardText.h"
#include "DBExceptions.h"
#include "DuplicateFileGroup.h"
#include "FileAge.h"
#include "FileCollectionHM.h"
#include "FileDictionary.h"
#include "FolderDataHM.h"
#include "FolderEnumerator.h"
#include "MemoryNodeTree.h"
#include "NodeReads.h"
#include "RootList.h"
#include "StatisticsCollections.h"
#include "StatisticsRow.h"
#include "TreeNodeHost.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <map>

namespace {

// A program with options: deleted rows are left out.
class TLoadingHost : public TOptionsTreeNodeHost {
public:
    // Decides by the end of the path alone, so the files need not exist in any check list.
    TCheckState CheckStateByPath(const QString& path) override
    {
        // The folder's entry is mixed; its files are checked.
        return path.endsWith("*.*") ? TCheckState::csMixedNormal : TCheckState::csCheckedNormal;
    }
};

// Both numbers start at 0, so an entry that a map creates for a missing key compares as empty and
// not as random values.
struct TTotals {
    qint64 Files = 0;
    qint64 Bytes = 0;
};

// What find and du -sb say: files and bytes below the folder (or of its own
// files only).
TTotals OnDisk(const QString& folder, bool ownOnly)
{
    // Counts on the disk itself, independently of the database, so it can serve as the expected
    // value for what the scan stored. With ownOnly the iterator does not descend into sub-folders.
    TTotals t;
    QDirIterator it(folder, QDir::Files | QDir::Hidden,
                    ownOnly ? QDirIterator::NoIteratorFlags : QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++t.Files;
        t.Bytes += it.fileInfo().size();
    }
    return t;
}

} // namespace

class FolderLoadingTest : public TGatewayFixture {
protected:
    // The tree has seven files with 36108 bytes in three sub-folders (a, a/x and b). Several tests
    // repeat these sizes as numbers, so a change here has to be carried through to them.
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        SetTreeNodeHost(&host);
        tree = TestEnv::makeTempDir("tree");
        WriteFile(tree + "/top.txt", 10);
        WriteFile(tree + "/a/one.bin", 5000);
        WriteFile(tree + "/a/two.bin", 1);
        WriteFile(tree + "/a/x/deep.dat", 3000);
        WriteFile(tree + "/b/three.dat", 4097);
        // A duplicate pair: same name, size and last write.
        WriteFile(tree + "/a/dup.bin", 12000);
        WriteFile(tree + "/b/dup.bin", 12000);
        // One moment is taken for both files so that their write times are equal. It is set after
        // the contents, because writing would change it again, and before the scan that stores it.
        const QDateTime when = QDateTime::currentDateTime().addDays(-3);
        for (const QString& dup : {tree + "/a/dup.bin", tree + "/b/dup.bin"}) {
            QFile f(dup);
            // ReadWrite opens the file without truncating it, and setFileTime needs an open file.
            // WriteOnly would leave an empty one.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
        Scan(false);
    }
    void TearDown() override
    {
        roots.reset();
        SetTreeNodeHost(nullptr);
        TGatewayFixture::TearDown();
    }
    void Scan(bool again) { ScanWithBench(tree, cs, again); }
    // The root list over the gateway and the root's top folder.
    std::unique_ptr<TFolderDataHM> LoadRootFolder()
    {
        // Each call replaces the root list. The root pointer is only borrowed from it, so folders
        // loaded through an earlier call must not be used afterwards.
        roots = std::make_unique<TRootList>(db->GetDBConnection(), nullptr, db.get());
        EXPECT_EQ(roots->Count(), 1);
        root = (*roots)[0];
        return db->QueryRootFolderByRoot(root, false, true);
    }
    static std::map<QString, TTotals> Children(const TFolderDataHM& folder)
    {
        // Names can serve as keys because siblings have different ones; the files node appears as
        // "[Files]".
        std::map<QString, TTotals> result;
        for (const auto& child : folder.LoadedChildren())
            result[child->GetName()] = {child->GetFileCount(), child->GetRealSize()};
        return result;
    }

    TLoadingHost host;
    QString tree;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
};

TEST_P(FolderLoadingTest, AnExpansionLoadsOneLevelThatMatchesTheTree)
{
    std::unique_ptr<TFolderDataHM> top = LoadRootFolder();
    ASSERT_TRUE(top);
    const TTotals all = OnDisk(tree, false);
    EXPECT_EQ(top->GetFileCount(), all.Files);
    EXPECT_EQ(top->GetRealSize(), all.Bytes);

    TMemoryNodeTree view;
    // The folder needs its node in the view first, because the expansion adds the children below
    // it.
    top->AddToTree(view, true);
    top->ExpandTreeNode(view, nullptr, true, false);
    ASSERT_TRUE(top->IsExpanded());
    // The three entries divide the tree without overlap: 1 file with 10 bytes, 4 files with 20001
    // and 2 files with 16097, together 7 files and 36108 bytes. A file counted twice or under the
    // wrong child breaks one of them.
    const std::map<QString, TTotals> expected{{"[Files]", OnDisk(tree, true)},
                                              {"a", OnDisk(tree + "/a", false)},
                                              {"b", OnDisk(tree + "/b", false)}};
    const std::map<QString, TTotals> got = Children(*top);
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, totals] : expected) {
        ASSERT_TRUE(got.count(name)) << name.toStdString();
        EXPECT_EQ(got.at(name).Files, totals.Files) << name.toStdString();
        EXPECT_EQ(got.at(name).Bytes, totals.Bytes) << name.toStdString();
    }
    EXPECT_EQ(view.ChildCount(top->GetVirtualNode()), 3);
    // One level only: the sub-folders are not loaded. Both show an expander:
    // "a" for its sub-folder, "b", which holds only files, for its files node.
    for (const auto& child : top->LoadedChildren())
        if (child->IsFolder()) {
            // The cast is valid only after the IsFolder test, since the files node among the
            // children is of another type.
            auto* folder = static_cast<TFolderDataHM*>(child.get());
            EXPECT_FALSE(folder->IsExpanded());
            EXPECT_TRUE(folder->LoadedChildren().empty());
            EXPECT_TRUE(view.HasChildren(folder->GetVirtualNode())) << folder->GetName().toStdString();
            EXPECT_EQ(folder->HoldsOnlyFiles(), folder->GetName() == "b");
        }

    // The files node lists the root folder's own file.
    TFileCollectionHM* files = top->LoadedFilesNode();
    ASSERT_TRUE(files);
    const auto list = files->GenerateFileList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetFullPath(), tree + "/top.txt");
    // The host calls a path ending in "*.*" mixed, so the checked state here has to come from the
    // files themselves, which the host calls checked.
    EXPECT_EQ(files->GetCheckState(), TCheckState::csCheckedNormal);
    QString copied;
    // The writer keeps a reference to the local string, so it is removed right after the copy and
    // cannot be called once the string is gone.
    SetClipboardWriter([&copied](const QString& text) {
        copied = text;
        return true;
    });
    EXPECT_TRUE(files->CopyToClipboard());
    SetClipboardWriter(nullptr);
    EXPECT_TRUE(copied.contains(tree + "/top.txt\t10\r\n")) << copied.toStdString();
    const QString saved = TestEnv::makeTempDir("saved") + "/paths.txt";
    // The separator follows each path, also the last one, which is why the expected content ends
    // in a semicolon.
    EXPECT_EQ(files->SaveFilesFullPath(saved, ";", false), 0u);
    QFile savedFile(saved);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(savedFile.readAll()), tree + "/top.txt;");
}

TEST_P(FolderLoadingTest, CountsCDSizeAndWastedSpaceComeFromTheRows)
{
    std::unique_ptr<TFolderDataHM> top = LoadRootFolder();
    ASSERT_TRUE(top);
    // The folders below the root are counted, a, a/x and b, but not the root folder itself.
    EXPECT_EQ(top->GetFolderCount(), 3);
    const qint64 cluster = root->GetClusterSize();
    qint64 sectors = 0, wasted = 0;
    for (qint64 size : {10, 5000, 1, 3000, 4097, 12000, 12000}) {
        // Rounds up to whole blocks of 2048 bytes: 4097 bytes need 3, as two hold only 4096. The
        // seven files take 1 + 3 + 1 + 2 + 3 + 6 + 6 = 22 blocks.
        sectors += (size + 2047) / 2048;
        // Only a partly filled last cluster is wasted: with clusters of 4096, a file of 5000 bytes
        // wastes 3192. A size that fills its clusters exactly wastes nothing, and the first test
        // avoids a division by zero.
        if (cluster > 0 && size % cluster)
            wasted += cluster - size % cluster;
    }
    // One block more for each of the three sub-folders and one for the top folder, so 26 blocks or
    // 53248 bytes.
    EXPECT_EQ(top->GetCDSize(), (sectors + 3 + 1) * 2048);
    EXPECT_EQ(top->GetWastedSpace(), wasted);

    // A leaf answers without a query.
    TMemoryNodeTree view;
    top->AddToTree(view, true);
    top->ExpandTreeNode(view, nullptr, true, false);
    const int before = db->ExecutionCount();
    for (const auto& child : top->LoadedChildren())
        if (child->GetName() == "b") {
            EXPECT_EQ(child->GetFolderCount(), 0);
        }
    EXPECT_EQ(db->ExecutionCount(), before);
}

TEST_P(FolderLoadingTest, ACancelledLoadLeavesTheFolderUnexpandedWithNothingRead)
{
    std::unique_ptr<TFolderDataHM> top = LoadRootFolder();
    TMemoryNodeTree view;
    top->AddToTree(view, true);
    TCancelAfterSteps progress(1);
    // Cancelling is not an error and throws nothing. The children read before it are dropped as
    // well, because a partly filled level could not be told from a complete one.
    top->ExpandTreeNode(view, &progress, true, false);
    EXPECT_FALSE(top->IsExpanded());
    EXPECT_FALSE(top->IsExpanding());
    EXPECT_TRUE(top->LoadedChildren().empty());
    EXPECT_EQ(view.ChildCount(top->GetVirtualNode()), 0);
    // Asked again without cancelling, the whole level comes.
    top->ExpandTreeNode(view, nullptr, true, false);
    EXPECT_EQ(view.ChildCount(top->GetVirtualNode()), 3);
}

TEST_P(FolderLoadingTest, AFailedReadLeavesTheFolderUnexpandedAndWarns)
{
    std::unique_ptr<TFolderDataHM> top = LoadRootFolder();
    TMemoryNodeTree view;
    top->AddToTree(view, true);
    // Checked while the tables can still be read, so the empty view below is the result of the
    // failed load and not of a folder without children.
    ASSERT_TRUE(top->HasSubfolders());
    if (GetParam() == MY_SQL) {
        // The server ends the gateway's own connection.
        const QVariant id = db->GetDBConnection()->Query("SELECT CONNECTION_ID()")->Field(0);
        RunSql("KILL " + id.toString());
    } else {
        // The root's tables are gone under it.
        RunSql("UPDATE ROOTS SET DATA_TABLE_PREFIX='GONE'");
        // The root object keeps the prefix it read earlier, so without a refresh the expansion
        // would still find the old tables.
        roots->Refresh(true);
    }
    EXPECT_THROW(top->ExpandTreeNode(view, nullptr, true, false), EOleException);
    EXPECT_FALSE(top->IsExpanded());
    EXPECT_FALSE(top->IsExpanding());
    EXPECT_EQ(view.ChildCount(top->GetVirtualNode()), 0);
    // Other messages may be logged as well, so any entry of type 2 with the right text is enough,
    // wherever it stands in the list.
    bool warned = false;
    for (const auto& [text, type] : logged)
        warned = warned || (type == 2 && text.contains("was not expanded"));
    EXPECT_TRUE(warned);
}

TEST_P(FolderLoadingTest, TheSizeAtTheFirstScansTimeIsTheFirstScansTotal)
{
    const qint64 firstTotal =
        Value("SELECT C_REAL_SIZE FROM B_1_FOLDERS WHERE PARENT_ID is null").toLongLong();
    // Read before the second scan replaces it. This is the moment for which the old totals are
    // asked later.
    const double firstScan = Value("SELECT LASTSCAN_TIME FROM ROOTS").toDouble();
    // Puts more than a second between the first scan and the change, so the two can be told apart
    // even where times are kept in whole seconds.
    QThread::msleep(1100);
    {
        QFile grow(tree + "/a/one.bin");
        // Append keeps the 5000 bytes and adds 700, so the file and the total both grow by exactly
        // 700.
        ASSERT_TRUE(grow.open(QIODevice::Append));
        grow.write(QByteArray(700, 'y'));
    }
    Scan(true);
    ASSERT_EQ(Value("SELECT C_REAL_SIZE FROM B_1_FOLDERS WHERE PARENT_ID is null").toLongLong(),
              firstTotal + 700);

    std::unique_ptr<TFolderDataHM> top = LoadRootFolder();
    // The call writes the totals of the given moment into the folder object; the one with time 0
    // further down puts the current totals back. Seven files existed at both moments.
    db->GetTotalFolderInfo(top.get(), firstScan, nullptr, TQueryColumns());
    EXPECT_EQ(top->GetRealSize(), firstTotal);
    EXPECT_EQ(top->GetFileCount(), 7);
    db->GetTotalFolderInfo(top.get(), 0, nullptr, TQueryColumns());
    EXPECT_EQ(top->GetRealSize(), firstTotal + 700);
}

TEST_P(FolderLoadingTest, StatisticsRowsDuplicatesAndTopFilesMatchTheTree)
{
    std::unique_ptr<TFolderDataHM> top = LoadRootFolder();
    const TDBConnectionPtr connection = db->GetDBConnection();

    std::map<QString, TTotals> types;
    TFileTypDataCollectionHM byType(connection, top.get(), 0, nullptr);
    // The collection hands out one row per call and ends with a null pointer.
    while (auto row = byType.GetNextData())
        types[row->Key()] = {row->GetFileCount(), row->GetRealSize()};
    // The keys are the extensions without the dot: "bin" covers 5000 + 1 + 12000 + 12000 = 29001
    // bytes, and "dat" 3000 + 4097 = 7097.
    const std::map<QString, TTotals> expectedTypes{{"txt", {1, 10}}, {"bin", {4, 29001}}, {"dat", {2, 7097}}};
    // Has to come before the loop, because types[key] would add a missing key and change the size.
    ASSERT_EQ(types.size(), expectedTypes.size());
    for (const auto& [key, totals] : expectedTypes) {
        EXPECT_EQ(types[key].Files, totals.Files) << key.toStdString();
        EXPECT_EQ(types[key].Bytes, totals.Bytes) << key.toStdString();
    }
    // The test wrote all the files itself, so there is one owner with seven files and no second
    // row.
    TUserDataCollectionHM byOwner(connection, top.get(), 0, nullptr);
    auto owner = byOwner.GetNextData();
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->GetFileCount(), 7);
    EXPECT_FALSE(byOwner.GetNextData());

    TDuplicateFileGroupCollection groups(connection, top.get());
    TMemoryNodeTree duplicatesList;
    auto group = groups.GetNextData(&duplicatesList);
    ASSERT_TRUE(group);
    EXPECT_FALSE(groups.GetNextData(nullptr));
    EXPECT_EQ(group->Key(), "dup.bin");
    EXPECT_EQ(group->GetFileCount(), 2);
    // The group's size covers both copies, 2 x 12000 bytes, while FileSize() is that of a single
    // one.
    EXPECT_EQ(group->GetRealSize(), 24000);
    EXPECT_EQ(group->FileSize(), 12000);
    auto members = group->Files(connection, top.get(), true)->GenerateFileList();
    QStringList paths;
    // Borrowed pointers for the comparison; members owns the files and has to outlive them.
    std::vector<TFileDataHM*> nodes;
    for (auto& file : members) {
        paths << file->GetFullPath();
        nodes.push_back(file.get());
    }
    paths.sort();
    EXPECT_EQ(paths, QStringList({tree + "/a/dup.bin", tree + "/b/dup.bin"}));
    for (auto& file : members)
        duplicatesList.AddChild(group->GroupNode(), file.get());
    EXPECT_EQ(group->GetFormattedString(vt_FullPath, TSizeFormat()), "dup.bin");
    EXPECT_EQ(group->GetFormattedString(vt_Owner, TSizeFormat()), members[0]->GetOwner());
    EXPECT_EQ(TDuplicateFileGroup::CompareFileListByteByByte(nodes, nullptr), 0);
    {
        // Replaces the first byte on the disk and keeps the length of 12000. Name and size still
        // agree, so only reading the contents reveals the difference, and the result changes from
        // 0 to 2.
        QFile change(tree + "/b/dup.bin");
        ASSERT_TRUE(change.open(QIODevice::ReadWrite));
        change.write("z");
    }
    EXPECT_EQ(TDuplicateFileGroup::CompareFileListByteByByte(nodes, nullptr), 2);

    // Size classes of the default borders.
    ASSERT_TRUE(db->FillDistribution(top.get(), false, 0));
    TFileAgeDistribution* classes = top->GetSizeDistribution();
    // The expected classes are filled through ClassOf with the same borders the database read
    // uses, so the check still holds when the default borders change.
    std::vector<TTotals> expectedClasses(size_t(classes->Count()));
    for (qint64 size : {10, 5000, 1, 3000, 4097, 12000, 12000}) {
        TTotals& c = expectedClasses[size_t(classes->FileAges()->ClassOf(double(size)))];
        ++c.Files;
        c.Bytes += size;
    }
    for (int i = 0; i < classes->Count(); ++i) {
        EXPECT_EQ(classes->GetFileAge(i).Files, expectedClasses[size_t(i)].Files) << i;
        EXPECT_EQ(classes->GetFileAge(i).Size, expectedClasses[size_t(i)].Bytes) << i;
    }

    // Twice the asked number, biggest first.
    auto biggest = TFileCollectionHM::CreateTopFiles(connection, top.get(), 2, 0, true)->GenerateFileList();
    QList<qint64> sizes;
    for (const auto& file : biggest)
        sizes << file->GetRealSize();
    EXPECT_EQ(sizes, QList<qint64>({12000, 12000, 5000, 4097}));
}

TEST_P(FolderLoadingTest, EnumeratorsWalkChildrenAndFilesByLevel)
{
    std::unique_ptr<TFolderDataHM> top = LoadRootFolder();
    // Walks the enumerator to its end and keeps only the last part of each path. The names are
    // sorted, so the tests say nothing about the order of the walk.
    auto names = [](const IElementEnumeratorPtr& e) {
        QStringList found;
        while (e->MoveNext())
            found << QFileInfo(e->GetCurrent()->GetFullPath()).fileName();
        found.sort();
        return found;
    };
    // The expanded level does not load a collapsed folder.
    EXPECT_TRUE(names(GetEnumeratorFiltered(top.get(), TRecursionLevel::Expanded())).isEmpty());
    EXPECT_FALSE(top->IsExpanded());
    // Folders and files (not the files node): loads the level first.
    const TRecursionLevel foldersAndFiles =
        TRecursionLevel::Create(vt_DirLevel, 2147483647, false, THierachicalObjectTypes{htFolder, htFile});
    EXPECT_EQ(names(GetEnumeratorFiltered(top.get(), foldersAndFiles)), QStringList({"a", "b", "top.txt"}));
    EXPECT_TRUE(top->IsExpanded());
    // Without a filter the files node itself is returned, as "*.*", and top.txt is not; the
    // filtered walk above gives the file in place of the node.
    EXPECT_EQ(names(GetEnumerator(top.get())), QStringList({"*.*", "a", "b"}));
    for (const auto& child : top->LoadedChildren())
        if (child->GetName() == "a") {
            // These are the files of "a" itself; deep.dat lies one level lower in a/x and is not
            // among them.
            EXPECT_EQ(names(GetEnumeratorFiltered(child.get(), TRecursionLevel::AllFiles())),
                      QStringList({"dup.bin", "one.bin", "two.bin"}));
        }
    // A file has nothing below it, so the walk is empty. The temporary list owns the file and
    // lives until the end of the full expression, which is long enough for the walk.
    EXPECT_TRUE(names(GetEnumerator(top->LoadedFilesNode()->GenerateFileList().front().get())).isEmpty());
}

TEST_P(FolderLoadingTest, EditsOfNodesReachTheRowsAndTheTotals)
{
    std::unique_ptr<TFolderDataHM> top = LoadRootFolder();
    const qint64 before = top->GetRealSize();
    TMemoryNodeTree view;
    top->AddToTree(view, true);
    top->ExpandTreeNode(view, nullptr, true, false);
    TFolderDataHM* b = nullptr;
    for (const auto& child : top->LoadedChildren())
        if (child->GetName() == "b")
            b = static_cast<TFolderDataHM*>(child.get());
    ASSERT_TRUE(b);
    // The collection is a temporary that ends with this statement; the returned list owns its
    // files and is used until the end of the test.
    auto files = TFileCollectionHM(db->GetDBConnection(), b, 0, false, false, nullptr).GenerateFileList();
    TFileDataHM* three = nullptr;
    for (auto& f : files)
        if (f->GetName() == "three.dat")
            three = f.get();
    ASSERT_TRUE(three);
    db->SetFileDeletionTime(three, 46000);
    db->SetFileDeletionTime(three, 46001); // a second mark changes nothing
    const QString rootSize = "SELECT C_REAL_SIZE FROM B_1_FOLDERS WHERE PARENT_ID is null";
    // The root folder's total drops by the file's 4097 bytes once, from 36108 to 32011. If the
    // second mark counted, another 4097 would be missing and the stored time would be 46001.
    EXPECT_EQ(Value(rootSize).toLongLong(), before - 4097);
    EXPECT_EQ(Value("SELECT DELETION_TIME FROM B_1_FILES WHERE FI_ID=?", {three->GetElementID()}).toDouble(),
              46000);

    // The sub-folder's file is included: dup.bin, one.bin, two.bin and x/deep.dat make four files.
    TFileDictionary belowA(true);
    for (const auto& child : top->LoadedChildren())
        if (child->GetName() == "a")
            static_cast<TFolderDataHM*>(child.get())->AddAllFilesToFileDictionary(belowA);
    EXPECT_EQ(belowA.Count(), 4);
    EXPECT_EQ(belowA.TotalFileSize(), 5000 + 1 + 3000 + 12000);

    // Created with false because the files already belong to the list above; a dictionary that
    // owned them as well would delete them a second time.
    TFileDictionary checked(false);
    for (auto& f : files)
        checked.Add(f.get());
    ASSERT_TRUE(db->UpdateFilesCheckState(checked, 4, QStringLiteral("B_1_")));
    // Equal to the number of files in "b", so the update reached each of them and no row of
    // another folder.
    EXPECT_EQ(Count("SELECT count(*) FROM B_1_FILES WHERE CHECK_STATE=4"), qint64(files.size()));
    auto checkedFiles =
        TFileCollectionHM::CreateCheckedFiles(db->GetDBConnection(), top.get(), 4)->GenerateFileList();
    EXPECT_EQ(checkedFiles.size(), files.size());
}

INSTANTIATE_TEST_SUITE_P(Engines, FolderLoadingTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);
