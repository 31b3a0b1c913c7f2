// What a files node does with all its files at once: selection lists,
// compression, shell verbs, checked files and distributions, over a scanned
// tree on each engine.
#include "GatewayFixture.h"
#include "OptionsTreeNodeHost.h"

#include "FileAge.h"
#include "FileCollectionHM.h"
#include "FileDictionary.h"
#include "FolderDataHM.h"
#include "MemoryNodeTree.h"
#include "NodeReads.h"
#include "PathList.h"
#include "CheckedPathList.h"
#include "RootList.h"
#include "TreeNodeHost.h"

#include <QSet>

namespace {

// Stands in for the program around the tree nodes: it answers check states from a set and notes
// the requests that nodes make, so no file is compressed and no shell verb runs.
class TRecordingHost : public TOptionsTreeNodeHost {
public:
    TCheckState CheckStateByPath(const QString& path) override
    {
        // Only an exact path counts as checked; a folder in the set does not check the files below
        // it.
        return Checked.contains(path) ? TCheckState::csCheckedNormal : TCheckState::csUncheckedNormal;
    }
    void QueueCompression(const QString& path, bool decompress) override
    {
        // The sign keeps the direction with the path: "+" for compress, "-" for decompress.
        Compressed << (decompress ? "-" : "+") + path;
    }
    bool ShellInvokeVerbOnObjects(const QStringList& paths, const QString& verb, bool showErrors) override
    {
        VerbPaths = paths;
        Verb = verb;
        ShowErrors = showErrors;
        return true;
    }
    // The list belongs to the host, so the pointer is valid as long as the fixture object.
    TCheckedPathList* GlobalCheckedPaths() override { return &GlobalChecked; }

    QSet<QString> Checked;
    QStringList Compressed;
    QStringList VerbPaths;
    QString Verb;
    bool ShowErrors = false;
    TCheckedPathList GlobalChecked;
};

} // namespace

class FilesNodeOperationsTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        // A skip or a fatal failure inside a called function only leaves that function. Without
        // this check and the one after the scan, SetUp would go on without a database or without
        // scanned rows.
        if (IsSkipped())
            return;
        SetTreeNodeHost(&host);
        tree = TestEnv::makeTempDir("files-node");
        WriteFile(tree + "/a/one.bin", 5000);
        WriteFile(tree + "/a/two.bin", 1);
        WriteFile(tree + "/a/x/deep.dat", 3000);
        ScanWithBench(tree, cs);
        if (HasFatalFailure())
            return;
        roots = std::make_unique<TRootList>(db->GetDBConnection(), nullptr, db.get());
        ASSERT_EQ(roots->Count(), 1);
        top = db->QueryRootFolderByRoot((*roots)[0], false, true);
        ASSERT_TRUE(top);
        // Here the files of all sub-folders are included, so the list gets the three paths of the
        // tree; FilesOfA() passes the two flags the other way round and gets only the folder's
        // own.
        TFileCollectionHM below(db->GetDBConnection(), top.get(), 0, false, true, nullptr);
        for (const auto& file : below.GenerateFileList())
            all << file->GetFullPath();
    }
    void TearDown() override
    {
        // The files node refers to a folder below top, and top to a root of the list, so they are
        // released from the inside out. The host goes after them, since nodes may ask it for as
        // long as they exist.
        files.reset();
        top.reset();
        roots.reset();
        SetTreeNodeHost(nullptr);
        TGatewayFixture::TearDown();
    }
    // The files node of folder "a": its own two files.
    TFileCollectionHM* FilesOfA()
    {
        // The top folder needs its node in the view before it is expanded, and the expansion loads
        // the child "a". The returned node belongs to the fixture and is valid until the next call
        // or TearDown; nullptr means that "a" was not loaded.
        top->AddToTree(view, true);
        top->ExpandTreeNode(view, nullptr, true, false);
        for (const auto& child : top->LoadedChildren())
            if (child->GetName() == "a") {
                auto* folder = static_cast<TFolderDataHM*>(child.get());
                files = std::make_unique<TFileCollectionHM>(db->GetDBConnection(), folder, 0, true, false,
                                                            nullptr);
                return files.get();
            }
        return nullptr;
    }
    TRecordingHost host;
    TMemoryNodeTree view;
    QString tree;
    QStringList all;
    std::unique_ptr<TRootList> roots;
    std::unique_ptr<TFolderDataHM> top;
    std::unique_ptr<TFileCollectionHM> files;
};

TEST_P(FilesNodeOperationsTest, AFilesNodeHandsAllItsFilesOnAtOnce)
{
    TFileCollectionHM* own = FilesOfA();
    ASSERT_TRUE(own);
    const QStringList expected{tree + "/a/one.bin", tree + "/a/two.bin"};

    TKovPathList selection;
    own->AddToSelectionList(selection);
    EXPECT_EQ(selection.Strings(), expected);
    own->RemoveFromSelectionList(selection);
    EXPECT_TRUE(selection.IsEmpty());

    own->ApplyCompression(false);
    // The order in which files are queued is not part of the check, so the list is sorted to match
    // the expected paths, which are already in order.
    host.Compressed.sort();
    EXPECT_EQ(host.Compressed, (QStringList{"+" + expected[0], "+" + expected[1]}));

    EXPECT_TRUE(own->InvokeContextMenuCommand("copy"));
    host.VerbPaths.sort();
    EXPECT_EQ(host.VerbPaths, expected);
    EXPECT_EQ(host.Verb, "copy");
    EXPECT_TRUE(host.ShowErrors);

    // Only two.bin is checked, so the dictionary must hold one file with a total of 1 byte.
    host.Checked = {expected[1]};
    TFileDictionary checked(true);
    own->AddAllCheckedFilesToFileDictionary(checked);
    ASSERT_EQ(checked.Count(), 1);
    EXPECT_EQ(checked.TotalFileSize(), 1);

    std::vector<std::unique_ptr<TFileDataHM>> list;
    own->AddAllFilesToList(list);
    // The second call appends to the list and neither clears it nor looks for duplicates: 2 + 2 =
    // 4.
    own->AddAllFilesToList(list);
    EXPECT_EQ(list.size(), 4u);
}

TEST_P(FilesNodeOperationsTest, AFilesNodesDistributionCountsOnlyItsFoldersOwnFiles)
{
    TFileCollectionHM* own = FilesOfA();
    ASSERT_TRUE(own);
    for (bool fileAges : {true, false}) {
        // The counter runs on through the whole test, so only the difference around the call says
        // how many statements it took.
        const int before = db->ExecutionCount();
        ASSERT_TRUE(db->FillDistribution(own, fileAges, 0));
        TFileAgeDistribution* classes = fileAges ? own->GetFileAgeDistribution() : own->GetSizeDistribution();
        ASSERT_GT(classes->Count(), 0);
        // One statement per class: the classes are read once.
        EXPECT_EQ(db->ExecutionCount() - before, classes->Count()) << fileAges;
        // Summed over all classes the result does not depend on their borders: 5000 + 1 = 5001
        // bytes in two files. The 3000 bytes of a/x/deep.dat would show if sub-folders were
        // included.
        qint64 files = 0, bytes = 0;
        for (int i = 0; i < classes->Count(); ++i) {
            files += classes->GetFileAge(i).Files;
            bytes += classes->GetFileAge(i).Size;
        }
        EXPECT_EQ(files, 2) << fileAges;
        EXPECT_EQ(bytes, 5001) << fileAges;
    }
    // The folder's own distribution (the chart's) is read once as well.
    TFolderDataHM* folder = own->Folder();
    const int before = db->ExecutionCount();
    ASSERT_TRUE(db->FillDistribution(folder, true, 0));
    EXPECT_EQ(db->ExecutionCount() - before, folder->GetFileAgeDistribution()->Count());
    // Clearing drops the counts that the loop above filled in, so whatever classes are handed out
    // afterwards must be at zero.
    own->ClearSizeDistributionDataCollection();
    TFileAgeDistribution* sizes = own->GetSizeDistribution();
    for (int i = 0; i < sizes->Count(); ++i)
        EXPECT_EQ(sizes->GetFileAge(i).Files, 0);
}

TEST_P(FilesNodeOperationsTest, CheckedFilesOfARootReachSelectionListsAndDictionaries)
{
    ASSERT_EQ(all.size(), 3);
    TFileCollectionHM below(db->GetDBConnection(), top.get(), 0, false, true, nullptr);
    TFileDictionary marked(true);
    below.AddAllFilesToFileDictionary(marked);
    // Gives all three files the value 4 in the database. The later reads ask for 4 and find them,
    // or for 8 and find none.
    ASSERT_TRUE(db->UpdateFilesCheckState(marked, 4, PrefixOf((*roots)[0]->RootID())));

    TKovPathList selection;
    TFileCollectionHM::AddCheckedFilesToSelectionList(selection, 4, top.get(), db->GetDBConnection());
    QStringList sorted = all;
    sorted.sort();
    EXPECT_EQ(selection.Strings(), sorted);

    // Cancelled after the first file: that one is in, the walk stops.
    TKovPathList partial;
    TCancelAfterSteps progress(1);
    TFileCollectionHM::AddCheckedFilesToSelectionList(partial, 4, top.get(), db->GetDBConnection(),
                                                      &progress);
    EXPECT_EQ(partial.Count(), 1);
    // The maximum is the full number of files even though the walk ends after one, so it is known
    // before the walk begins.
    EXPECT_EQ(progress.Max, 3);
    EXPECT_TRUE(progress.Shown);
    EXPECT_TRUE(progress.Closed);

    // Another check list's bit marks nothing.
    TKovPathList none;
    TFileCollectionHM::AddCheckedFilesToSelectionList(none, 8, top.get(), db->GetDBConnection());
    EXPECT_TRUE(none.IsEmpty());

    TFileDictionary dictionary(true);
    // The sizes add up to 5000 + 1 + 3000 = 8001. The paths must also have reached the host's
    // global list, which the last line checks.
    TFileCollectionHM::AddCheckedFilesToDictionary(dictionary, 4, top.get(), db->GetDBConnection(), true);
    EXPECT_EQ(dictionary.Count(), 3);
    EXPECT_EQ(dictionary.TotalFileSize(), 8001);
    EXPECT_EQ(host.GlobalChecked.Strings(), sorted);
}

// Files read with their sub-folders get their folders' paths together, not
// with a statement each.
TEST_P(FilesNodeOperationsTest, FilesOfSeveralFoldersReadTheirPathsTogether)
{
    TFileCollectionHM below(db->GetDBConnection(), top.get(), 0, false, true, nullptr);
    // The counter is static and has already counted the scan's and the fixture's reads, so the
    // test compares it with its value just before the list is made.
    const qint64 before = TDBConnection::MainThreadStatements();
    QStringList paths;
    for (const auto& file : below.GenerateFileList())
        paths << file->GetFullPath();
    // The files' statement and one for the paths of their two folders.
    EXPECT_EQ(TDBConnection::MainThreadStatements() - before, 2);
    paths.sort();
    EXPECT_EQ(paths, QStringList({tree + "/a/one.bin", tree + "/a/two.bin", tree + "/a/x/deep.dat"}));
}

// A file whose folder's path cannot be read never becomes a bare name: the
// path list fails with the reason, naming the file.
TEST_P(FilesNodeOperationsTest, APathThatCannotBeReadFailsThePathListNamingTheFile)
{
    TFileCollectionHM below(db->GetDBConnection(), top.get(), 0, false, true, nullptr);
    std::vector<std::unique_ptr<TFileDataHM>> read = below.GenerateFileList();
    ASSERT_EQ(read.size(), 3u);
    // Returns the error text, or the listed paths behind "listed: ", so a single string tells both
    // outcomes apart. The copy's cached parent path is emptied to force a read from the database.
    // Nothing here deletes the copy, since the dictionary created with true owns it.
    const auto pathListError = [&](TFileDataHM* pFile) {
        TFileDictionary dictionary(true);
        auto* copy = new TFileDataHM(pFile);
        copy->SetParentPathCache(QString());
        dictionary.Add(copy);
        TKovPathList paths;
        try {
            dictionary.FillPathList(paths, false);
        } catch (const EKovException& e) {
            EXPECT_TRUE(paths.IsEmpty());
            return e.Message();
        }
        return "listed: " + paths.DelimitedText();
    };
    // Read again, the path is whole.
    EXPECT_TRUE(pathListError(read[0].get()).startsWith("listed: " + tree + "/a/"));
    // A folder without a row.
    read[0]->SetParentID(987654);
    // The lambda copies the node with its changed parent ID, so the lookup goes to a folder that
    // does not exist.
    QString error = pathListError(read[0].get());
    EXPECT_TRUE(error.contains(read[0]->GetName()) && error.contains("not in the database"))
        << error.toStdString();
    // The root's tables cannot be read: the database's error.
    RunSql("UPDATE ROOTS SET DATA_TABLE_PREFIX='T_9999'");
    // The changed prefix reaches the root object only through a refresh; before it, the old tables
    // would still be read. The next call takes read[1], because read[0] already has a wrong
    // parent.
    roots->Refresh(true);
    error = pathListError(read[1].get());
    EXPECT_TRUE(error.contains(read[1]->GetName()) && error.contains("T_9999", Qt::CaseInsensitive))
        << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, FilesNodeOperationsTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);
