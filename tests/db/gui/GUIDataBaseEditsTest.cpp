// Element edits and check lists on a small stored tree, on both engines.
#include "GatewayFixture.h"

#include "SchemaSQL.h"

namespace {

// Stores three folders and three files under the prefix T_1 before each test. The helpers write
// and read rows with plain SQL, so totals are checked against what the tables hold.
class TEditsTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        // A skip in the base class only returns from that function, so without this check the
        // setup would go on and use db.
        if (IsSkipped())
            return;
        ASSERT_TRUE(db->CreateTableStructure("T_1", false));
        // root [1,6] holds a [2,3] with a1 (100) and b [4,5] with b1 (200) and b2 (300).
        root = Folder("/r", QVariant(), 1, 6, 3, 600);
        // Parents come first because a child's insert needs the parent's id. The totals are
        // already summed: b's 500 is 200 + 300, root's 600 is 100 + 500.
        a = Folder("a", root, 2, 3, 1, 100);
        b = Folder("b", root, 4, 5, 2, 500);
        // A file carries the left value of its folder, 2 for a and 4 for b, so a range over
        // folders also finds their files.
        a1 = File("a1", a, 2, 100);
        b1 = File("b1", b, 4, 200);
        b2 = File("b2", b, 4, 300);
    }
    // FULL_PATH is built from the name: b gets /r/b/, while the root, named /r, gets /r//r/.
    // Folders start with CHECK_STATE 1, files with 0.
    int Folder(const QString& name, const QVariant& parent, int left, int right, int files, qint64 size)
    {
        RunSql(
            "INSERT INTO T_1_FOLDERS (CURRENT_NAME, PARENT_ID, NS_LEFT, NS_RIGHT, C_FILE_COUNT, C_REAL_SIZE, "
            "C_ALLOCATED_SIZE, C_ATTRIBUTES, CHECK_STATE, FULL_PATH) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 1, ?)",
            {name, parent, left, right, files, size, size, "/r/" + name + "/"});
        // The insert gives no FO_ID, so the id is read back by name, which needs folder names that
        // are unique in the tree.
        return Value("SELECT FO_ID FROM T_1_FOLDERS WHERE CURRENT_NAME=?", {name}).toInt();
    }
    // Writes the file's row alone; the totals of the folders above it are not touched.
    int File(const QString& name, int parent, int parentLeft, qint64 size)
    {
        RunSql(
            "INSERT INTO T_1_FILES (CURRENT_NAME, PARENT_ID, PARENT_NSLEFT, C_REAL_SIZE, C_ALLOCATED_SIZE, "
            "C_ATTRIBUTES, CHECK_STATE) VALUES (?, ?, ?, ?, ?, 0, 0)",
            {name, parent, parentLeft, size, size});
        return Value("SELECT FI_ID FROM T_1_FILES WHERE CURRENT_NAME=?", {name}).toInt();
    }
    qint64 FolderSize(int id)
    {
        return Value("SELECT C_REAL_SIZE FROM T_1_FOLDERS WHERE FO_ID=?", {id}).toLongLong();
    }
    int FolderFiles(int id)
    {
        return Value("SELECT C_FILE_COUNT FROM T_1_FOLDERS WHERE FO_ID=?", {id}).toInt();
    }
    // Describes one file: the count of 1 is what a deletion takes from the folders' file counts.
    TBasicSizeData Size(qint64 bytes)
    {
        TBasicSizeData s(qint64(0));
        s.SetSize(bytes);
        s.SetAllocated(bytes);
        s.SetFiles(1);
        return s;
    }

    int root = 0, a = 0, b = 0, a1 = 0, b1 = 0, b2 = 0;
};

} // namespace

TEST_P(TEditsTest, DeletionMarksChangeOnlyUnmarkedRowsAndSubtractWhatTheyChanged)
{
    // The 200 bytes and one file leave b and the folder around it: b goes from 500 to 300, root
    // from 600 to 400 and from 3 files to 2.
    db->SetFileDeletionTime(b1, 4, Size(200), 46000.5, "T_1");
    EXPECT_EQ(FolderSize(b), 300);
    EXPECT_EQ(FolderSize(root), 400);
    EXPECT_EQ(FolderFiles(root), 2);
    // Again: the first time stays and nothing is subtracted twice.
    db->SetFileDeletionTime(b1, 4, Size(200), 47000.5, "T_1");
    EXPECT_EQ(FolderSize(root), 400);
    EXPECT_DOUBLE_EQ(Value("SELECT DELETION_TIME FROM T_1_FILES WHERE FI_ID=?", {b1}).toDouble(), 46000.5);
    // The mark also empties CURRENT_NAME, so a marked row has to be looked up by its id.
    EXPECT_TRUE(Value("SELECT CURRENT_NAME FROM T_1_FILES WHERE FI_ID=?", {b1}).isNull());

    // Of b's files just b2 is still unmarked, so root loses 300 and one file, not the 500 that b
    // held at first.
    db->SetFolderDeletionTime(b, 4, 5, 46001.0, "T_1", false);
    EXPECT_EQ(FolderSize(root), 100);
    EXPECT_EQ(FolderFiles(root), 1);
    EXPECT_FALSE(Value("SELECT DELETION_TIME FROM T_1_FILES WHERE FI_ID=?", {b2}).isNull());
    db->SetFolderDeletionTime(b, 4, 5, 48000.0, "T_1", false);
    EXPECT_EQ(FolderSize(root), 100);

    // The root folder's own row is never marked; while a scan runs only folders are.
    db->SetFolderDeletionTime(root, 1, 6, 46002.0, "T_1", true);
    EXPECT_TRUE(Value("SELECT DELETION_TIME FROM T_1_FOLDERS WHERE FO_ID=?", {root}).isNull());
    EXPECT_FALSE(Value("SELECT DELETION_TIME FROM T_1_FOLDERS WHERE FO_ID=?", {a}).isNull());
    EXPECT_TRUE(Value("SELECT DELETION_TIME FROM T_1_FILES WHERE FI_ID=?", {a1}).isNull());
    // Folder a is marked now, yet its 100 bytes stay in root's total.
    EXPECT_EQ(FolderSize(root), 100);
    EXPECT_TRUE(logged.isEmpty());
}

// Moved files are marked a batch at a time: the batch lands whole, and a
// statement that fails takes back the marks before it.
TEST_P(TEditsTest, ABatchOfDeletionMarksLandsWholeOrNotAtAll)
{
    // Both marks count: b falls by 200 + 300 to 0 and root from 600 to 100.
    ASSERT_TRUE(db->SetFilesDeletionTime({{b1, 4, Size(200)}, {b2, 4, Size(300)}}, 46000.5, "T_1"));
    EXPECT_EQ(FolderSize(b), 0);
    EXPECT_EQ(FolderSize(root), 100);
    EXPECT_FALSE(Value("SELECT DELETION_TIME FROM T_1_FILES WHERE FI_ID=?", {b2}).isNull());
    EXPECT_TRUE(logged.isEmpty());

    // The database refuses the second mark: the first mark goes too.
    const int a2 = File("a2", a, 2, 7);
    // The trigger refuses an update of a2's row alone. Firebird raises a named exception, which
    // must exist before the trigger does; MariaDB signals a state directly.
    if (GetParam() == FIREBIRD) {
        RunSql("CREATE EXCEPTION E_T_1_REFUSED 'refused'");
        RunSql(QStringLiteral("CREATE TRIGGER T_1_FILES_REFUSE FOR T_1_FILES BEFORE UPDATE AS BEGIN "
                              "IF (NEW.FI_ID = %1) THEN EXCEPTION E_T_1_REFUSED; END")
                   .arg(a2));
    } else {
        RunSql(QStringLiteral("CREATE TRIGGER T_1_FILES_REFUSE BEFORE UPDATE ON T_1_FILES FOR EACH ROW "
                              "BEGIN IF NEW.FI_ID = %1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                              "'refused'; END IF; END")
                   .arg(a2));
    }
    // The refused file comes second, so a mark has already been made when the batch fails and
    // there is something to take back.
    EXPECT_FALSE(db->SetFilesDeletionTime({{a1, 2, Size(100)}, {a2, 2, Size(7)}}, 47000.5, "T_1"));
    EXPECT_TRUE(Value("SELECT DELETION_TIME FROM T_1_FILES WHERE FI_ID=?", {a1}).isNull());
    EXPECT_TRUE(Value("SELECT DELETION_TIME FROM T_1_FILES WHERE FI_ID=?", {a2}).isNull());
    // File() added nothing to the totals, so a holds 100 and not 107. Had the mark on a1 stayed, a
    // and root would both be 0.
    EXPECT_EQ(FolderSize(a), 100);
    EXPECT_EQ(FolderSize(root), 100);
    EXPECT_FALSE(logged.isEmpty());
}

TEST_P(TEditsTest, CheckListsClearAndSetInRunsOfAThousandTouchingOnlyTheirBit)
{
    // The 2500 invented ids match no row. With a at the end there are 2501, in runs of 1000, 1000
    // and 501, so a is reached only if the last, short run is sent too.
    QList<int> many;
    for (int i = 0; i < 2500; ++i)
        many.append(100000 + i);
    many.append(a);
    const int before = db->ExecutionCount();
    ASSERT_TRUE(db->UpdateFoldersCheckState(many, 4, "T_1"));
    EXPECT_EQ(db->ExecutionCount() - before, 4); // one clearing, three setting
    // Bit 4 joins the 1 that the folder started with, giving 5. The next call lists b alone, so a
    // loses the bit and falls back to 1.
    EXPECT_EQ(Value("SELECT CHECK_STATE FROM T_1_FOLDERS WHERE FO_ID=?", {a}).toInt(), 5);
    ASSERT_TRUE(db->UpdateFoldersCheckState({b}, 4, "T_1"));
    EXPECT_EQ(Value("SELECT CHECK_STATE FROM T_1_FOLDERS WHERE FO_ID=?", {a}).toInt(), 1);
    EXPECT_EQ(Value("SELECT CHECK_STATE FROM T_1_FOLDERS WHERE FO_ID=?", {b}).toInt(), 5);
    // The stored path is /r/b/; the trailing separator is cut from the result.
    EXPECT_EQ(db->CheckedFolderPaths(4, "T_1"), QStringList{"/r/b"});
    // The root's path changed form (a mount seen under another path): the
    // stored start becomes the current one.
    RunSql("UPDATE T_1_FOLDERS SET FULL_PATH='/r/' WHERE FO_ID=?", {root});
    EXPECT_EQ(db->CheckedFolderPaths(4, "T_1", "/mnt/r"), QStringList{"/mnt/r/b"});
    EXPECT_EQ(db->CheckedFolderPaths(4, "T_1", "/r"), QStringList{"/r/b"});
    // An empty list still clears: b loses the bit and the three folders are back at 1.
    ASSERT_TRUE(db->UpdateFoldersCheckState({}, 4, "T_1"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_1_FOLDERS WHERE CHECK_STATE=1"), 3);
    ASSERT_TRUE(db->UpdateFilesCheckState({a1, b2}, 2, "T_1"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_1_FILES WHERE CHECK_STATE=2"), 2);
}

TEST_P(TEditsTest, RenamesAnnotationsAndCompressionStoreExactly)
{
    // The texts hold quotes, backslashes and LIKE wildcards. MariaDB reads a backslash in a
    // literal as an escape by default and Firebird does not, so a text escaped for the wrong
    // engine would come back changed.
    db->RenameFile(a1, "O'Neil\\x", "T_1");
    db->RenameFolder(b, "it's\\%_", "T_1");
    db->SetFileAnnotation(b2, "note 'quoted' \\ done", "T_1");
    // The edits may still be running in the background, and a read before they end could find the
    // old values.
    db->WaitForFireAndForgetQueries();
    EXPECT_EQ(Value("SELECT CURRENT_NAME FROM T_1_FILES WHERE FI_ID=?", {a1}).toString(), "O'Neil\\x");
    EXPECT_EQ(Value("SELECT CURRENT_NAME FROM T_1_FOLDERS WHERE FO_ID=?", {b}).toString(), "it's\\%_");
    EXPECT_EQ(Value("SELECT ANNOTATION FROM T_1_FILES WHERE FI_ID=?", {b2}).toString(),
              "note 'quoted' \\ done");

    // Done twice because the bit must be set, not added: adding would give 4096 the second time.
    for (int i = 0; i < 2; ++i)
        db->UpdateCompressionForAllSubItems(4, 5, false, "T_1");
    EXPECT_EQ(Value("SELECT C_ATTRIBUTES FROM T_1_FILES WHERE FI_ID=?", {b2}).toInt(), 2048);
    EXPECT_EQ(Value("SELECT C_ATTRIBUTES FROM T_1_FOLDERS WHERE FO_ID=?", {b}).toInt(), 2048);
    // a1 carries the left value 2, outside the range 4 to 5.
    EXPECT_EQ(Value("SELECT C_ATTRIBUTES FROM T_1_FILES WHERE FI_ID=?", {a1}).toInt(), 0);
    db->UpdateCompressionForAllSubItems(4, 5, true, "T_1");
    EXPECT_EQ(Value("SELECT C_ATTRIBUTES FROM T_1_FILES WHERE FI_ID=?", {b2}).toInt(), 0);
}

// Names are fitted to their column for the engine: cut to what it holds,
// never inside a character, and otherwise stored as given. The database
// holds Unicode, so a replacement character (what a scan stores for a name
// that is not UTF-8) stays, as a scan of the renamed file would store it.
TEST_P(TEditsTest, RenamedNamesAreFittedToTheirColumn)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x81");
    // The column takes 254 UTF-16 units and the emoji needs two. After 253 letters it would end at
    // 255, so it is dropped whole; after 252 it ends at 254 and stays.
    const struct {
        QString name, stored;
    } rows[] = {
        {QString("a") + QChar(0xFFFD) + "\\b", QString("a") + QChar(0xFFFD) + "\\b"},
        {QString(300, 'x'), QString(254, 'x')},
        {QString(253, 'y') + emoji + "tail", QString(253, 'y')},
        {QString(252, 'z') + emoji + "tail", QString(252, 'z') + emoji},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.left(4).toStdString());
        db->RenameFile(a1, row.name, "T_1");
        db->WaitForFireAndForgetQueries();
        EXPECT_EQ(Value("SELECT CURRENT_NAME FROM T_1_FILES WHERE FI_ID=?", {a1}).toString(), row.stored);
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.value(0).first.toStdString();
}

TEST_P(TEditsTest, PostScanActionsAreStoredWholeAndReadBack)
{
    QString actions, conditions;
    db->QueryFirstPostScanAction(1, actions, conditions);
    EXPECT_TRUE(actions.isEmpty() && conditions.isEmpty());
    EXPECT_FALSE(db->PostScanActionForRootExists(1));
    // 10009 characters with a quote and a backslash near the end, so a cut or a changed escape
    // shows in the comparison.
    const QString longXml = "<c>" + QString(10000, 'x') + "'\\</c>";
    db->InsertIntoPostScanActions(1, "<a/>", longXml, true);
    db->QueryFirstPostScanAction(1, actions, conditions);
    EXPECT_EQ(conditions, longXml);
    EXPECT_EQ(actions, "<a/>");
    // The last argument decides between replacing and adding: true leaves one row for the root,
    // false adds a second.
    db->InsertIntoPostScanActions(1, "<b/>", "<c/>", true);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM POSTSCANACTIONS"), 1);
    db->InsertIntoPostScanActions(1, "<b/>", "<c/>", false);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM POSTSCANACTIONS"), 2);
    db->DeletePostScanActions(1);
    EXPECT_FALSE(db->PostScanActionForRootExists(1));
}

// Runs the suite once for each engine. The TEST_P tests below this line are included too, since
// the suite is expanded when the program starts.
INSTANTIATE_TEST_SUITE_P(Engines, TEditsTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

TEST_P(TEditsTest, FolderFilesAndHardLinksCorrectTheTotalsByWhatChanged)
{
    db->SetFileDeletionTime(b1, 4, Size(200), 46000.5, "T_1");
    // b1 is marked already, so b loses just b2's 300 and ends at 0; taking its first total of 500
    // again would leave it at -200.
    db->SetDeletionTimeForAllFilesOfFolder(b, 4, 46001.0, "T_1", false);
    EXPECT_EQ(FolderSize(b), 0);
    EXPECT_EQ(FolderSize(root), 100);
    db->SetDeletionTimeForAllFilesOfFolder(b, 4, 46002.0, "T_1", false);
    EXPECT_EQ(FolderSize(root), 100);

    TBasicSizeData now = Size(40);
    // The folders are corrected by new minus old size: 40 - 100 takes 60 from a and from root. The
    // file count stays, as 1 - 1 is 0.
    db->UpdateFileHardLinks(a1, 2, 2, now, Size(100), "T_1");
    EXPECT_EQ(FolderSize(a), 40);
    EXPECT_EQ(FolderSize(root), 40);
    EXPECT_EQ(Value("SELECT C_HARDLINKS FROM T_1_FILES WHERE FI_ID=?", {a1}).toInt(), 2);
    EXPECT_EQ(FolderFiles(root), 1);
}

TEST_P(TEditsTest, ReadsPathsChecksumsAndDeletedSubFolders)
{
    EXPECT_EQ(db->QueryFolderPath(b, "T_1"), "/r/b/");
    EXPECT_EQ(db->QueryFolderPath(99999, "T_1"), "");
    // The checksum methods take the full table name with the database prefix, where the edit
    // methods take T_1.
    ASSERT_TRUE(db->AddMD5CheckSumColumns(db->DatabaseNamePrefix() + "T_1_FILES"));
    RunSql("UPDATE T_1_FILES SET MD5_CHECKSUM_LOW=?, MD5_CHECKSUM_HIGH=? WHERE FI_ID=?",
           {qint64(0x0102030405060708LL), qint64(0x1112131415161718LL), a1});
    RunSql("UPDATE T_1_FILES SET MD5_CHECKSUM_LOW=0, MD5_CHECKSUM_HIGH=0 WHERE FI_ID=?", {b1});
    const QString files = db->DatabaseNamePrefix() + "T_1_FILES";
    // The high half is printed first, and each half starts with its lowest byte:
    // 0x1112131415161718 becomes 1817161514131211.
    EXPECT_EQ(db->QueryMD5CheckSum(a1, files), "18171615141312110807060504030201");
    // Zero in both halves reads as no checksum, and the row does not count as waiting; just b2,
    // with nulls, does.
    EXPECT_EQ(db->QueryMD5CheckSum(b1, files), "");
    EXPECT_EQ(db->NumberOfMD5CheckSumsToCalculate(files), 1);
    // A file that could not be hashed is not waiting any more.
    RunSql("UPDATE T_1_FILES SET MD5_CHECKSUM_HIGH=0 WHERE MD5_CHECKSUM_LOW is null");
    EXPECT_EQ(db->NumberOfMD5CheckSumsToCalculate(files), 0);
    db->SetFolderDeletionTime(b, 4, 5, 46001.0, "T_1", false);
    QList<int> lefts, rights;
    // The two lists run in parallel, one entry for each deleted subfolder. Folder a is unmarked
    // and does not appear.
    db->QueryDeletedSubFolderNestedSetValues(root, db->DatabaseNamePrefix() + "T_1_FOLDERS", lefts, rights);
    EXPECT_EQ(lefts, QList<int>{4});
    EXPECT_EQ(rights, QList<int>{5});
}

TEST_P(TEditsTest, SizeReadsFallBackAsTheTreeExpects)
{
    EXPECT_EQ(db->QueryFolderCount(
                  "SELECT COUNT(*) FROM T_1_FOLDERS WHERE PARENT_ID=" + QString::number(root), 1, 6),
              2);
    // A failed query falls back on the nested set values: 6 - 1 = 5.
    EXPECT_EQ(db->QueryFolderCount("SELECT nonsense FROM NO_SUCH_TABLE", 1, 6), 5);
    // The result is the query's value plus the second argument plus one: 600 / 100 + 2 + 1 = 9. A
    // null counts as 0, so the next call gives 1, and a failed query gives the last argument.
    EXPECT_EQ(db->QueryFolderCDSize("SELECT SUM(C_REAL_SIZE) / 100 FROM T_1_FILES", 2, 7), 9);
    EXPECT_EQ(db->QueryFolderCDSize("SELECT MAX(C_REAL_SIZE) FROM T_1_FILES WHERE FI_ID < 0", 0, 7), 1);
    EXPECT_EQ(db->QueryFolderCDSize("SELECT broken FROM NO_SUCH_TABLE", 0, 7), 7);
    EXPECT_EQ(db->QueryFolderWastedSpace("SELECT MAX(C_REAL_SIZE) FROM T_1_FILES WHERE FI_ID < 0", 3), 0);
    EXPECT_EQ(db->QueryFolderWastedSpace("SELECT broken FROM NO_SUCH_TABLE", 3), 3);
    TBasicSizeData entry(qint64(5));
    EXPECT_TRUE(db->FillDistributionSizeData(
        "SELECT SUM(C_REAL_SIZE), SUM(C_ALLOCATED_SIZE), COUNT(*) FROM T_1_FILES WHERE PARENT_ID=" +
            QString::number(b),
        entry));
    EXPECT_EQ(entry.GetSize(), 500);
    EXPECT_EQ(entry.GetFiles(), 2);
    // Without a row the entry is set to 0 and does not keep the 500 from the call before.
    EXPECT_FALSE(db->FillDistributionSizeData(
        "SELECT C_REAL_SIZE, C_ALLOCATED_SIZE, 1 FROM T_1_FILES WHERE FI_ID < 0", entry));
    EXPECT_EQ(entry.GetSize(), 0);
}
