// What the writer does with a root's rows, on an embedded Firebird file and
// on the private MariaDB server: nested-set numbering, folder and file rows,
// versions and the purge, ROOTS and EVENTLOG rows, schema upkeep.
#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBExceptions.h"
#include "FileErrors.h"
#include "FirebirdEmbedded.h"
#include "SchemaSQL.h"
#include "ServiceDataBase.h"
#include "TestEnv.h"
#include "TestMariaDB.h"
#include "WriterTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <future>

namespace {

// Tests add small offsets to this number to get distinct FRNs. The ones read back with care are
// odd, such as 2^53 + 3 or 2^53 + 45, because above 2^53 a double holds only even numbers and a
// detour through one would change them.
const qint64 RowsBigFRN = (1LL << 53) + 1; // a double would store 2^53

// Each test runs once per engine. The helpers set up and read rows through Check(), the test's own
// connection, while the calls under test go through the writer, so an expectation looks at what
// reached the database and not at what the writer remembers.
class RowsOnEngine : public TWriterTestFixture {
protected:
    void Run(const QString& sql, const QVariantList& values = {}) { Check()->Execute(sql, values); }

    // A folder row with the given numbers, parent (0: none) and FRN.
    int Folder(TServiceDataBase& db, const QString& name, int left, int right, int parent = 0, qint64 frn = 0)
    {
        TFolderRow f;
        f.Name = name;
        f.NSLeft = left;
        f.FRN = frn;
        f.FullPath = "/" + name;
        f.ParentID = -1;
        db.ExecuteInsertFolderQuery(f, parent > 0 ? parent : -1);
        // The insert fills in f.ID, which this statement needs. The right number is written
        // directly, so a test can lay out whatever numbers it wants, also ones that would not form
        // a proper tree, such as 2..20 beside 1..9.
        Run("UPDATE " + Prefix + "FOLDERS SET NS_RIGHT = ? WHERE FO_ID = ?", {right, f.ID});
        return f.ID;
    }
    // Answers (-1, -1) when there is no such row, which is how the purge test sees that a folder
    // is gone.
    QPair<int, int> Numbers(int id)
    {
        auto rows =
            Check()->Query("SELECT NS_LEFT, NS_RIGHT FROM " + Prefix + "FOLDERS WHERE FO_ID = ?", {id});
        return rows->Eof() ? qMakePair(-1, -1) : qMakePair(rows->Field(0).toInt(), rows->Field(1).toInt());
    }
    // The folder is not part of the condition, so a test that uses this must give its files names
    // that are unique across all of its folders.
    int FileID(const QString& name)
    {
        return Value("SELECT FI_ID FROM " + Prefix + "FILES WHERE CURRENT_NAME = ?", {name}).toInt();
    }
    // Two ROOTS rows (their keys are generated): rootId and otherId.
    void MakeRoots(TServiceDataBase& db)
    {
        db.CreateRootsTable();
        // This row carries the prefix of the tables under test, which ties it to them for calls
        // that find a root by its prefix. The old status, the 5 files and the first scan time
        // 40000 are start values the tests expect to be changed or kept.
        Run("INSERT INTO ROOTS (PATH, STATUS, SCANNED_FILES, NOTIFICATION, REFRESH_ROOTS, "
            "DATA_TABLE_PREFIX, FIRSTSCAN_TIME) VALUES ('/data', 'old', 5, 0, 0, ?, 40000)",
            {Prefix});
        // A second root whose columns stay null unless a statement reaches further than its own
        // root. Tests read it to see that an update aimed at one root left the other alone.
        Run("INSERT INTO ROOTS (PATH, DATA_TABLE_PREFIX) VALUES ('/other', 'T_8_')");
        rootId = Value("SELECT ROOT_ID FROM ROOTS WHERE PATH = '/data'").toInt();
        otherId = Value("SELECT ROOT_ID FROM ROOTS WHERE PATH = '/other'").toInt();
    }
    // The id -1 stands for rootId, because a default argument cannot name a non-static member.
    QVariant Root(const QString& column, int id = -1)
    {
        return Value("SELECT " + column + " FROM ROOTS WHERE ROOT_ID = ?", {id == -1 ? rootId : id});
    }
    int rootId = 0;
    int otherId = 0;
};

// ---------------------------------------------------------------- nested sets

TEST_P(RowsOnEngine, NewSiblingsOpenRoomBehindTheirParent)
{
    // Three folders are added under a parent that spans 5..9. They take 10, 11 and 12, and the
    // numbers of the rows around them must move by three to make room. The rows below are chosen
    // to sit on either side of each comparison.
    auto db = Writer();
    // "wide" encloses the parent with room to spare and "exact" ends on the same number 9, so the
    // widening must include equality.
    const int wide = Folder(*db, "wide", 2, 20);
    const int exact = Folder(*db, "exact", 1, 9);
    const int parent = Folder(*db, "parent", 5, 9);
    // Ends at 9 like the parent but starts at 8, behind the parent's 5. It encloses nothing new,
    // so a test on the right number alone would widen it wrongly.
    const int lastChild = Folder(*db, "last", 8, 9, parent);
    // Starts at 10, the first number behind the parent, which is exactly the place the new folders
    // need.
    const int behind = Folder(*db, "behind", 10, 10);

    TFolderRows added(3);
    for (int i = 0; i < 3; ++i) {
        added[i].Name = "new" + QString::number(i);
        added[i].FRN = RowsBigFRN + i;
    }
    // The call writes the new keys back into the list; the checks below find the rows by them.
    db->InsertFoldersOnUpdateScan(added, parent);
    for (int i = 0; i < 3; ++i) {
        // Each new folder is a leaf, so its left and right numbers are equal: 10, 11 and 12 in the
        // order of the list.
        EXPECT_EQ(Numbers(added[i].ID), qMakePair(10 + i, 10 + i)) << i;
        EXPECT_EQ(Value("SELECT PARENT_ID FROM " + Prefix + "FOLDERS WHERE FO_ID = ?", {added[i].ID}).toInt(),
                  parent);
    }
    // All by three: "behind" goes from 10 to 13 on both sides, while the enclosing folders keep
    // their left number and only their right one grows, 9 to 12 and 20 to 23.
    EXPECT_EQ(Numbers(behind), qMakePair(13, 13));
    EXPECT_EQ(Numbers(parent), qMakePair(5, 12));
    EXPECT_EQ(Numbers(wide), qMakePair(2, 23));
    EXPECT_EQ(Numbers(exact), qMakePair(1, 12));
    EXPECT_EQ(Numbers(lastChild), qMakePair(8, 9));
    // The third folder is checked because its FRN, 2^53 + 3, is odd and has no exact double.
    EXPECT_EQ(Value("SELECT FRN FROM " + Prefix + "FOLDERS WHERE FO_ID = ?", {added[2].ID}).toLongLong(),
              RowsBigFRN + 2);

    int left = 0, right = 0;
    db->GetNestedSetsOfFolder(parent, left, right);
    EXPECT_EQ(qMakePair(left, right), qMakePair(5, 12));
    // An unknown folder must overwrite both variables with -1. They still hold 5 and 12 from the
    // call before, so leaving them untouched would look like a real answer.
    db->GetNestedSetsOfFolder(99999, left, right);
    EXPECT_EQ(qMakePair(left, right), qMakePair(-1, -1));
    db->InsertFoldersOnUpdateScan(added = {}, parent); // nothing to do
    EXPECT_EQ(Numbers(parent), qMakePair(5, 12));

    // A pause ends walks over results, not single reads: a scan that goes on
    // until its next pause check still finds the parent's numbers.
    db->SetPaused(true);
    db->GetNestedSetsOfFolder(parent, left, right);
    EXPECT_EQ(qMakePair(left, right), qMakePair(5, 12));
    // The parent ends at 12 by now, so a folder added while paused must get 13. That works only if
    // the insert could read the parent's numbers despite the pause.
    TFolderRows paused(1);
    paused[0].Name = "whilePaused";
    paused[0].FRN = RowsBigFRN + 10;
    EXPECT_NO_THROW(db->InsertFoldersOnUpdateScan(paused, parent));
    EXPECT_EQ(Numbers(paused[0].ID), qMakePair(13, 13));
    db->SetPaused(false);
}

// A folder reported by the change journal names its parent by FRN. Under the leaf 7..7 it becomes
// 8..8, the leaf grows to 7..8 and the root from 9 to 10. File rows hold a copy of their folder's
// left number, so those above 7 have to move along.
TEST_P(RowsOnEngine, ChangeJournalFolderUnderALeafMovesTheFilesBehindIt)
{
    auto db = Writer();
    int left = 0, right = 0;
    // The same call with the same 7 answers -1 before and 1..9 after the root folder is inserted,
    // so the numbers come from the folder rows and an empty table is no error.
    db->GetNestedSetsOfRoot(7, left, right);
    EXPECT_EQ(qMakePair(left, right), qMakePair(-1, -1));
    const int root = Folder(*db, "root", 1, 9);
    const int leaf = Folder(*db, "leaf", 7, 7, root, RowsBigFRN);
    db->GetNestedSetsOfRoot(7, left, right);
    EXPECT_EQ(qMakePair(left, right), qMakePair(1, 9));
    // All four files belong to the leaf by their parent key; only the copied left number differs.
    // This is not a consistent tree, but it tests the shift on both sides of its border without
    // more folders.
    for (int n : {7, 8, 9, 10}) {
        TFileRow f = File(leaf, "at" + QString::number(n));
        f.ParentNSLeft = n;
        db->ExecuteInsertFileQuery(f);
    }
    TFolderRow added;
    added.Name = "added";
    // The parent is found by the FRN given here, so the record needs no parent key or number of
    // its own. The call fills in added.ID.
    db->AddFolder(added, RowsBigFRN);
    EXPECT_EQ(Numbers(added.ID), qMakePair(8, 8));
    EXPECT_EQ(Numbers(leaf), qMakePair(7, 8));
    // 7 is the leaf's own number and stays. Everything behind it moves up by one: 8 to 9, 9 to 10
    // and 10 to 11.
    EXPECT_EQ(Numbers(root), qMakePair(1, 10));
    for (auto [name, n] :
         {qMakePair("at7", 7), qMakePair("at8", 9), qMakePair("at9", 10), qMakePair("at10", 11)})
        EXPECT_EQ(
            Value("SELECT PARENT_NSLEFT FROM " + Prefix + "FILES WHERE CURRENT_NAME = ?", {name}).toInt(), n)
            << name;

    TFolderRow orphan;
    // FAIL() does not throw, it returns from the test, so the handler below sees only the writer's
    // exception and can compare its text.
    try {
        db->AddFolder(orphan, 123);
        FAIL() << "no error";
    } catch (const EFileNotFoundException& e) {
        EXPECT_EQ(e.Message(), "Could not detect folder (FRN: 123).");
    }
    EXPECT_EQ(Numbers(root), qMakePair(1, 10)); // nothing moved
}

// Right numbers are left too small here, as happens when children are added after their parents
// were numbered: the root says 1..1 and "a" says 2..2, although the deepest folder below them is
// 4.
TEST_P(RowsOnEngine, NumbersAreRepairedAfterAnUpdateScan)
{
    auto db = Writer();
    const int root = Folder(*db, "root", 1, 1);
    const int a = Folder(*db, "a", 2, 2, root);
    const int b = Folder(*db, "b", 3, 4, a);
    Folder(*db, "c", 4, 4, b);
    db->ExecuteInsertFileQuery(File(b, "f"));
    // Clears the copied left number in every file row, so the value 3 read below can only have
    // come from the folder "b".
    Run("UPDATE " + Prefix + "FILES SET PARENT_NSLEFT = NULL");
    db->SetFilesParentNSLeft();
    EXPECT_EQ(Value("SELECT PARENT_NSLEFT FROM " + Prefix + "FILES").toInt(), 3);
    // The 4 has to travel up more than one level. The root's direct child "a" itself ends at 2
    // before the repair, so a single look at the direct children would leave the root at 2 and not
    // at 4.
    db->UpdateFoldersNSRight();
    EXPECT_EQ(Numbers(a), qMakePair(2, 4));
    EXPECT_EQ(Numbers(root), qMakePair(1, 4));
    // An empty log is part of the expectation; if there is an entry, the first one is printed with
    // the failure.
    EXPECT_TRUE(logged.isEmpty()) << logged.value(0).first.toStdString();
}

TEST_P(RowsOnEngine, APartialFirstScanTreeTakesItsTotalsFromWhatLiesBelow)
{
    // A first scan that failed: "done" was left with its totals, "open" was
    // still being read (-1), and the top row holds the running totals shown
    // while scanning, which are never final.
    auto db = Writer();
    // The tree is top 1..1 with "done" 2..2 and "open" 3..3 below it. The top's right number is
    // stale as well and must become 3 when the tree is closed.
    const int top = Folder(*db, "top", 1, 1);
    const int done = Folder(*db, "done", 2, 2, top);
    const int open = Folder(*db, "open", 3, 3, top);
    for (int i = 0; i < 3; ++i)
        db->ExecuteInsertFileQuery(File(done, "d" + QString::number(i), 100));
    for (int i = 0; i < 2; ++i)
        db->ExecuteInsertFileQuery(File(open, "o" + QString::number(i), 10));
    // One file lies directly in the top folder, so its totals must add its own files to those of
    // its subfolders.
    db->ExecuteInsertFileQuery(File(top, "t", 1));
    const QString totals =
        "UPDATE " + Prefix + "FOLDERS SET C_FILE_COUNT = ?, C_REAL_SIZE = ?, C_ALLOCATED_SIZE = ? WHERE FO_ID = ?";
    // Count, real size and allocated size, then the folder. The totals of "done" match its three
    // files of 100 bytes, those of "open" are the -1 marker, and the zeros of the top would be
    // wrong if they were kept.
    Run(totals, {3, 300, 3 * 4096, done});
    Run(totals, {-1, -1, -1, open});
    Run(totals, {0, 0, 0, top});

    // "open" is counted from its two files: 2 files, 20 bytes, 8192 allocated. The top then gets 3
    // + 2 + 1 = 6 files, 300 + 20 + 1 = 321 bytes and 6 * 4096 allocated, with its old zeros
    // ignored.
    db->ClosePartialTree();
    auto row = [&](int id) {
        auto rows = Check()->Query(
            "SELECT C_FILE_COUNT, C_REAL_SIZE, C_ALLOCATED_SIZE FROM " + Prefix + "FOLDERS WHERE FO_ID = ?",
            {id});
        return QList<qint64>{rows->Field(0).toLongLong(), rows->Field(1).toLongLong(),
                             rows->Field(2).toLongLong()};
    };
    EXPECT_EQ(row(done), (QList<qint64>{3, 300, 3 * 4096}));
    EXPECT_EQ(row(open), (QList<qint64>{2, 20, 2 * 4096}));
    EXPECT_EQ(row(top), (QList<qint64>{6, 321, 6 * 4096}));
    EXPECT_EQ(Numbers(top), qMakePair(1, 3));
}

// ---------------------------------------------------------------- rows

TEST_P(RowsOnEngine, FolderAndFileRowsOfFirstAndUpdateScans)
{
    // One long walk through the life of a folder and its files: first scan, update scan, look-ups,
    // change journal. The steps build on each other, so the order matters; for instance, the
    // folder's FRN changes near the end and the look-ups by the old FRN must come before.
    auto db = Writer();
    TFolderRow top;
    top.Name = "/data";
    top.NSLeft = 1;
    top.ParentID = -1;
    // The top folder goes in first, because the next one needs its key as the parent. A parent of
    // -1 means none.
    db->InsertFolderOnInitialScan(top);
    TFolderRow sys;
    // The unusual letter case is deliberate. The folder must still be recognised as a system
    // folder, yet the look-up by name further down must accept exactly this spelling and no other.
    sys.Name = "system volume INFORMATION";
    sys.NSLeft = 2;
    sys.ParentID = top.ID;
    sys.FRN = RowsBigFRN;
    db->InsertFolderOnInitialScan(sys);
    ASSERT_GT(sys.ID, top.ID);

    // A quote ends a text literal and a backslash is an escape sign in MySQL literals, so these
    // names come through unchanged only if they are bound as values or escaped for the engine.
    db->InsertFiles({File(sys.ID, "it's"), File(sys.ID, "Back\\slash")});
    // The initial scan writes the sizes and the right number at the end.
    sys.RealSize = 2000;
    sys.AllocatedSize = 8192;
    sys.FileCount = 2;
    sys.NSRight = 2;
    sys.Owner = "o";
    db->UpdateCachedFolderSizes(sys, true);
    top.RealSize = 2000;
    top.FileCount = 2;
    top.NSRight = 2;
    db->UpdateCachedFolderSizes(top, true);
    EXPECT_EQ(Value("SELECT C_FILE_COUNT FROM " + Prefix + "FOLDERS WHERE FO_ID = ?", {sys.ID}).toInt(), 2);
    EXPECT_EQ(Numbers(top.ID), qMakePair(1, 2));

    // The update scan reads the rows below each folder.
    TFileRows files;
    // Only direct children count: both files lie in the subfolder, and the same call for the top
    // folder answers 0.
    EXPECT_EQ(db->GetFilesOfAFolder(sys.ID, files), 2);
    ASSERT_EQ(files.size(), 2);
    // Bit 31 is set, which is more than a signed 32-bit integer can hold, and the value must still
    // come back as it was written.
    EXPECT_EQ(files[0].Attributes, 0x80000020u);
    EXPECT_EQ(files[0].ParentID, sys.ID);
    TFolderRows folders;
    EXPECT_EQ(db->GetSubFoldersOfAFolder(top.ID, folders), 1);
    EXPECT_EQ(folders.value(0).Name, sys.Name);
    EXPECT_EQ(folders.value(0).FileCount, 2);
    EXPECT_EQ(db->GetFilesOfAFolder(top.ID, files), 0);

    // A grown file: its old values go to a version row, the MD5 columns are
    // emptied; a touched file keeps its sizes.
    const int grownId = FileID("it's");
    // Gives every file a checksum first, so that one row losing it and the other keeping it can be
    // told apart.
    Run("UPDATE " + Prefix + "FILES SET MD5_CHECKSUM_LOW = 1, MD5_CHECKSUM_HIGH = 2");
    TFileRow grown = File(sys.ID, "it's", 1100);
    grown.ID = grownId;
    grown.LastWriteTime = 45001;
    // What is written beyond the plain columns depends on these flags of each record. This one
    // grows from 1000 to 1100 bytes and asks for new sizes, a version row and an empty checksum.
    grown.ScanFlags = {TScanFlag::sfUpdateSizes, TScanFlag::sfCreateNewFileVersion, TScanFlag::sfResetMD5};
    // No flags here, so the size 5 must not be stored: the row keeps its 1000 bytes and its
    // checksum, and gets only the new attributes. It shares the call with the grown file, so flags
    // of one row must not spill over to the other.
    TFileRow touched = File(sys.ID, "Back\\slash", 5);
    touched.ID = FileID("Back\\slash");
    touched.Attributes = 1;
    db->UpdateFiles({grown, touched});
    EXPECT_EQ(Value("SELECT C_REAL_SIZE FROM " + Prefix + "FILES WHERE FI_ID = ?", {grownId}).toLongLong(),
              1100);
    EXPECT_TRUE(
        Value("SELECT MD5_CHECKSUM_LOW FROM " + Prefix + "FILES WHERE FI_ID = ?", {grownId}).isNull());
    // The version row takes the old 1000 bytes and the old time 45000.5. The record passed in
    // holds only the new values, so the old ones have to be saved from the database before the row
    // is overwritten.
    EXPECT_EQ(
        Value("SELECT REAL_SIZE FROM " + Prefix + "FileVersion WHERE FI_ID = ?", {grownId}).toLongLong(),
        1000);
    EXPECT_DOUBLE_EQ(Value("SELECT LASTWRITE_TIME FROM " + Prefix + "FileVersion").toDouble(), 45000.5);
    EXPECT_EQ(Value("SELECT C_REAL_SIZE FROM " + Prefix + "FILES WHERE FI_ID = ?", {touched.ID}).toLongLong(),
              1000);
    EXPECT_EQ(Value("SELECT C_ATTRIBUTES FROM " + Prefix + "FILES WHERE FI_ID = ?", {touched.ID}).toInt(), 1);
    EXPECT_EQ(Value("SELECT MD5_CHECKSUM_LOW FROM " + Prefix + "FILES WHERE FI_ID = ?", {touched.ID}).toInt(),
              1);
    // Exactly one version row, which also shows that the touched file made none and that the query
    // without a condition above read the right one.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + Prefix + "FileVersion").toInt(), 1);

    // Look-ups by FRN and name; names travel as values.
    bool isSystem = false;
    int nsLeft = 0;
    // The look-up by FRN answers three things at once: the full path, the folder's left number and
    // whether it is a system folder.
    EXPECT_EQ(db->GetFolderPathByFRN(RowsBigFRN, nsLeft, isSystem), "/data/system volume INFORMATION");
    EXPECT_TRUE(isSystem);
    EXPECT_EQ(nsLeft, 2);
    EXPECT_EQ(db->GetFolderPathByNsLeft(1, isSystem), "/data");
    EXPECT_FALSE(isSystem);
    EXPECT_EQ(db->GetFolderPathByNsLeft(2, Prefix, false), "/data/system volume INFORMATION");
    EXPECT_EQ(db->GetFileIDByNameAndParentFRN("it's", RowsBigFRN), grownId);
    // Filled by the call below and checked only after the failing look-ups, with the time the
    // touched file was stored with.
    TDateTime written = 0;
    EXPECT_EQ(db->GetFileIDAndLastWriteTimeByNameAndParentFRN("Back\\slash", RowsBigFRN, written),
              touched.ID);
    // Names are found exactly: another letter case is another name.
    EXPECT_THROW(db->GetFileIDByNameAndParentFRN("IT'S", RowsBigFRN), EFileNotFoundException);
    EXPECT_THROW(db->GetFileIDByNameAndParentFRN("back\\slash", RowsBigFRN), EFileNotFoundException);
    EXPECT_DOUBLE_EQ(written, 45000.5);
    EXPECT_TRUE(db->FRNExistsInDataBase(RowsBigFRN, sys.Name));
    // This spelling differs from the stored name in letter case only. The FRN alone matches, so
    // the answer is false because of the name.
    EXPECT_FALSE(db->FRNExistsInDataBase(RowsBigFRN, "System Volume Information")); // exact name
    try {
        db->GetFileIDByNameAndParentFRN("gone", RowsBigFRN);
        FAIL() << "no error";
    } catch (const EFileNotFoundException& e) {
        EXPECT_EQ(e.Message(), "Could not detect file (Name: gone; Parent-FRN :" + QString::number(RowsBigFRN));
    }
    EXPECT_THROW(db->GetFolderIDByNameAndParentFRN("x", 5), EFileNotFoundException);

    // Quote and backslash again, this time for a path in an update.
    db->UpdateFoldersFullPath(sys.ID, "/data/it's \\ here", Prefix);
    EXPECT_EQ(Value("SELECT FULL_PATH FROM " + Prefix + "FOLDERS WHERE FO_ID = ?", {sys.ID}).toString(),
              "/data/it's \\ here");
    db->SetFolderErrorCode(sys.ID, 5);
    EXPECT_EQ(Value("SELECT ERROR_CODE FROM " + Prefix + "FOLDERS WHERE FO_ID = ?", {sys.ID}).toInt(), 5);
    sys.Owner = "new owner";
    // The row is found by its key and gets the new FRN, so a folder whose FRN changed keeps its
    // row and everything that refers to it.
    sys.FRN = RowsBigFRN + 7;
    db->UpdateFolderByChangeJournal(sys);
    EXPECT_EQ(Value("SELECT FRN FROM " + Prefix + "FOLDERS WHERE FO_ID = ?", {sys.ID}).toLongLong(),
              RowsBigFRN + 7);
    EXPECT_TRUE(logged.isEmpty()) << logged.value(0).first.toStdString();
}

// Ancestors are found by their numbers: each folder whose range includes the file's left number 3.
// That is root 1..3, mid 2..3 and leaf 3..3. "aside" at 4..4 has the root as its parent but lies
// outside and must not change.
TEST_P(RowsOnEngine, AncestorTotalsFollowOneChangedElement)
{
    auto db = Writer();
    const int root = Folder(*db, "root", 1, 3);
    const int mid = Folder(*db, "mid", 2, 3, root, 11);
    const int leaf = Folder(*db, "leaf", 3, 3, mid, 12);
    const int aside = Folder(*db, "aside", 4, 4, root);
    // Gives all four folders the same start values, so each later difference comes from the calls
    // under test.
    Run("UPDATE " + Prefix + "FOLDERS SET C_REAL_SIZE = 1000, C_ALLOCATED_SIZE = 4096, C_FILE_COUNT = 1");
    auto real = [&](int id) {
        return Value("SELECT C_REAL_SIZE FROM " + Prefix + "FOLDERS WHERE FO_ID = ?", {id}).toLongLong();
    };

    TFileRow file = File(leaf, "f", 1000);
    // The folder is found by its FRN, 12, and the call fills in the file's parent key and left
    // number. Adding 1000 bytes and one file to each ancestor makes 2000 bytes and a count of 2.
    db->AddSingleFile(file, 12, true);
    EXPECT_EQ(file.ParentID, leaf);
    EXPECT_EQ(file.ParentNSLeft, 3);
    EXPECT_EQ(real(mid), 2000);
    EXPECT_EQ(Value("SELECT C_FILE_COUNT FROM " + Prefix + "FOLDERS WHERE FO_ID = ?", {root}).toInt(), 2);
    EXPECT_EQ(real(aside), 1000);

    file.ID = FileID("f");
    file.RealSize = 1100;
    file.LastWriteTime = 45002;
    // The change is the new size less the one stored in the file's row: 1100 - 1000 = 100, so the
    // ancestors go from 2000 to 2100. Adding the full 1100 would count the file twice. True tells
    // the caller that the totals changed.
    EXPECT_TRUE(db->UpdateParentFolderInfo(file, 3));
    EXPECT_EQ(real(root), 2100);
    EXPECT_EQ(real(leaf), 2100);
    EXPECT_EQ(file.RealSize, 1100); // the record keeps its own sizes
    // Equal sizes leave the totals alone and still refresh the times.
    Run("UPDATE " + Prefix + "FILES SET C_REAL_SIZE = 1100");
    file.LastWriteTime = 45003;
    // The test has set the stored size to 1100 too, so the difference is 0 and the answer false.
    // The time 45003 still has to reach the root.
    EXPECT_FALSE(db->UpdateParentFolderInfo(file, 3));
    EXPECT_EQ(real(root), 2100);
    EXPECT_DOUBLE_EQ(
        Value("SELECT C_LASTWRITE_TIME FROM " + Prefix + "FOLDERS WHERE FO_ID = ?", {root}).toDouble(),
        45003);
    // Without a stored row there is no old size to compare with, so an unknown file is an error
    // and not a change of zero.
    file.ID = 99999;
    EXPECT_THROW(db->UpdateParentFolderInfo(file, 3), EFileNotFoundException);
}

// The files are inserted with their folders mixed, b, root, a, a, b, and must come out with the
// files of a folder together.
TEST_P(RowsOnEngine, MD5SelectionHandsOverOneGroupPerFolder)
{
    auto db = Writer();
    const int root = Folder(*db, "root", 1, 3);
    const int a = Folder(*db, "a", 2, 2, root);
    const int b = Folder(*db, "b", 3, 3, root);
    db->InsertFiles({File(b, "b1"), File(root, "r1"), File(a, "a1"), File(a, "a2"), File(b, "b2")});
    // Low half first, then the high one. With a checksum stored, "r1" is no longer a candidate, so
    // the root's group is missing below and four files in two folders remain.
    db->SetMD5CheckSumOfFile(-5, 1LL << 62, root, FileID("r1"), Prefix + "FILES");
    EXPECT_EQ(
        Value("SELECT MD5_CHECKSUM_HIGH FROM " + Prefix + "FILES WHERE CURRENT_NAME = 'r1'").toLongLong(),
        1LL << 62);
    QList<TFileRows> groups;
    auto take = [&](TFileRows g) { groups << g; };
    EXPECT_TRUE(db->CalculateNextMD5CheckSum(100, Prefix, take));
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].size(), 2);
    EXPECT_EQ(groups[0][0].ParentID, a);
    EXPECT_EQ(groups[1].size(), 2);
    EXPECT_EQ(groups[1][0].ParentID, b);
    groups.clear();
    // With a limit of 3 the first group takes both files of "a" and only one is left for "b". A
    // group can therefore be an incomplete folder, whose other files are offered by a later call.
    EXPECT_TRUE(db->CalculateNextMD5CheckSum(3, Prefix, take)); // the limit cuts the last group
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[1].size(), 1);
    groups.clear();
    db->SetPaused(true);
    // A pause hands over nothing but still answers true. False is the answer when no file is left,
    // so a paused caller does not take the work for finished.
    EXPECT_TRUE(db->CalculateNextMD5CheckSum(3, Prefix, take));
    EXPECT_TRUE(groups.isEmpty());
}

// Covers three promises of the checksum stores: rows written in blocks get their own values, a
// store that fails does not take down those that share its transaction, and a paused writer stores
// nothing.
TEST_P(RowsOnEngine, ChecksumStoresWaitingTogetherShareATransactionAndFailAlone)
{
    auto db = Writer();
    const int root = Folder(*db, "root", 1, 3);
    const int a = Folder(*db, "a", 2, 2, root);
    const int b = Folder(*db, "b", 3, 3, root);
    // 45 files: two blocks of 20 where the dialect has them, and five alone.
    TFileRows files;
    for (int i = 0; i < 45; ++i)
        files << File(a, QString("a%1").arg(i));
    files << File(b, "b0") << File(b, "b1");
    db->InsertFiles(files);
    const QString table = Prefix + "FILES";
    // Each file gets its own pair of halves, so a value that lands in a neighbour's row shows up.
    // A failed record carries numbers as well, and these must not be stored.
    auto stored = [&](int folder, const QString& name, int i, bool failed = false) {
        TServiceDataBase::TStoredMD5 s;
        s.ParentID = folder;
        s.FileID = FileID(name);
        s.Failed = failed;
        s.Low = -1000 - i;
        s.High = (1LL << 62) + i;
        return s;
    };
    QList<TServiceDataBase::TStoredMD5> first, second;
    for (int i = 0; i < 45; ++i)
        first << stored(a, QString("a%1").arg(i), i);
    second << stored(b, "b0", 0) << stored(b, "b1", 1, true);

    // The writer's thread waits until all three stores wait behind it, so
    // that they go into one transaction, which the store into a missing
    // table breaks.
    std::promise<void> release;
    // A shared_future can be copied into the posted lambda, which a plain future cannot. The
    // lambda holds the writer's thread until release is set, so the three stores queue up behind
    // it.
    std::shared_future<void> released = release.get_future().share();
    db->WriterThread().Post([released] { released.wait(); });
    // -1 means not reported yet, 0 stored and 1 failed. The callbacks write here by reference, so
    // the list is read only after the writer's thread has worked through the queue.
    QList<int> outcomes(3, -1);
    // The index is captured by value, since it is a parameter that ends with the outer call, long
    // before the callback runs.
    auto report = [&](int i) { return [&outcomes, i](std::exception_ptr e) { outcomes[i] = e ? 1 : 0; }; };
    db->SetMD5CheckSumsLater(first, table, report(0));
    db->SetMD5CheckSumsLater(second, Prefix + "MISSING", report(1));
    db->SetMD5CheckSumsLater(second, table, report(2));
    release.set_value();
    db->InWriterThread([] {}); // behind the stores
    // The store into the missing table breaks the shared transaction, yet the ones before and
    // after it succeed, so they have to be written again without it.
    EXPECT_EQ(outcomes, QList<int>({0, 1, 0}));
    // The first and last file of each block of 20, 0 and 19, 20 and 39, and the ends of the five
    // single ones, 40 and 44. A block that is off by one shows at these places.
    for (int i : {0, 19, 20, 39, 40, 44}) {
        const QString where = " FROM " + table + " WHERE CURRENT_NAME = 'a" + QString::number(i) + "'";
        EXPECT_EQ(Value("SELECT MD5_CHECKSUM_LOW" + where).toLongLong(), -1000 - i) << i;
        EXPECT_EQ(Value("SELECT MD5_CHECKSUM_HIGH" + where).toLongLong(), (1LL << 62) + i) << i;
    }
    // The failed marker: no low half, 0 as the high half; offered no more.
    EXPECT_TRUE(Value("SELECT MD5_CHECKSUM_LOW FROM " + table + " WHERE CURRENT_NAME = 'b1'").isNull());
    EXPECT_EQ(Value("SELECT MD5_CHECKSUM_HIGH FROM " + table + " WHERE CURRENT_NAME = 'b1'").toLongLong(), 0);
    // Nothing is left to offer, although "b1" has no low half. The choice must therefore go by the
    // high half, or a file that cannot be read would come back for ever.
    EXPECT_FALSE(db->CalculateNextMD5CheckSum(100, Prefix, [](TFileRows) {}));

    // The waiting store raises its own failure only.
    EXPECT_THROW(db->SetMD5CheckSums(second, Prefix + "MISSING"), std::exception);
    // A paused writer drops what waits: those files are offered again.
    Run("UPDATE " + table + " SET MD5_CHECKSUM_LOW = null, MD5_CHECKSUM_HIGH = null");
    db->SetPaused(true);
    // The call returns without an exception even though nothing is written, so a caller cannot
    // tell a pause from success by it. It waits for its turn, which is why the pause can be lifted
    // straight after.
    db->SetMD5CheckSums(first, table);
    db->SetPaused(false);
    // All 45 files of "a" and the two of "b" are without a checksum again and will be offered once
    // more.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + table + " WHERE MD5_CHECKSUM_HIGH is null").toInt(), 47);
}

// ---------------------------------------------------------------- versions and purge

TEST_P(RowsOnEngine, PurgeThinsTheHistoryUpToTheDate)
{
    // The purge date is 500. Times below it are in the part of the history to be thinned, 800 and
    // 900 lie behind it and must stay. Each file, folder and version row is placed on one side or
    // the other.
    auto db = Writer();
    MakeRoots(*db);
    const int root = Folder(*db, "root", 1, 4);
    const int old = Folder(*db, "old", 2, 3, root);
    const int oldChild = Folder(*db, "oldchild", 3, 3, old);
    const int fresh = Folder(*db, "fresh", 4, 4, root);
    db->InsertFiles(
        {File(root, "a"), File(root, "b"), File(root, "c"), File(old, "gone"), File(fresh, "later")});
    auto version = [&](const QString& name, TDateTime written) {
        TFileRow v = File(root, name);
        v.ID = FileID(name);
        v.LastWriteTime = written;
        db->ExecuteInsertFileVersionQuery(v);
    };
    // Three versions before the date, of which one may remain. They are written first and in order
    // of time, so the smallest key belongs to the oldest, at 100.
    for (TDateTime t : {100.0, 200.0, 300.0})
        version("a", t);
    // A single version before the date has nothing to be thinned against and stays.
    version("b", 100);
    version("c", 100);
    version("c", 900); // after the date
    // The child was deleted before its parent; both lie before the date.
    Run("UPDATE " + Prefix + "FOLDERS SET DELETION_TIME = 400 WHERE FO_ID = ?", {old});
    // A child row refers to its parent's row, so removing both depends on the order or on the
    // reference being out of force. The check at the end of the test makes sure it is back.
    Run("UPDATE " + Prefix + "FOLDERS SET DELETION_TIME = 300 WHERE FO_ID = ?", {oldChild});
    Run("UPDATE " + Prefix + "FOLDERS SET DELETION_TIME = 800 WHERE FO_ID = ?", {fresh});
    Run("UPDATE " + Prefix + "FILES SET DELETION_TIME = 400 WHERE CURRENT_NAME = 'gone'");
    Run("UPDATE " + Prefix + "FILES SET DELETION_TIME = 800 WHERE CURRENT_NAME = 'later'");
    const int oldestOfA = Value("SELECT MIN(ID) FROM " + Prefix + "FileVersion").toInt();

    TWriterRootLink link;
    link.ID = rootId;
    bool before = false;
    // The variable is captured by reference, so setting it to true below changes the answer for
    // the second purge with the same link.
    link.FirstScanBefore = [&](TDateTime) { return before; };
    // The link says the first scan is not before the date, so there is no history to thin: all six
    // versions, 3 + 1 + 2, stay and the first scan time remains 40000.
    db->DeleteRootDataSince(link, 500);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + Prefix + "FileVersion").toInt(), 6);
    EXPECT_EQ(Root("FIRSTSCAN_TIME").toDouble(), 40000);

    before = true;
    // Now the same call works: "a" shrinks from three versions to its oldest, "b" keeps its one,
    // and "c" keeps both, the one at 100 as its oldest and the one at 900 as later than the date.
    db->DeleteRootDataSince(link, 500);
    EXPECT_TRUE(logged.isEmpty()) << logged.value(0).first.toStdString();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + Prefix + "FileVersion WHERE FI_ID = ?", {FileID("a")}).toInt(),
              1);
    EXPECT_EQ(Value("SELECT ID FROM " + Prefix + "FileVersion WHERE FI_ID = ?", {FileID("a")}).toInt(),
              oldestOfA);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + Prefix + "FileVersion WHERE FI_ID = ?", {FileID("b")}).toInt(),
              1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + Prefix + "FileVersion WHERE FI_ID = ?", {FileID("c")}).toInt(),
              2);
    // Of five files only "gone", deleted at 400, is removed. "later" was deleted at 800 and stays.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + Prefix + "FILES").toInt(), 4);
    EXPECT_EQ(Numbers(old), qMakePair(-1, -1));
    EXPECT_EQ(Numbers(oldChild), qMakePair(-1, -1));
    // The remaining folder keeps 4..4: the purge leaves a gap at 2 and 3 and does not renumber.
    EXPECT_EQ(Numbers(fresh), qMakePair(4, 4));
    // The first scan time moves up to the purge date, since the history before it is no longer
    // complete.
    EXPECT_DOUBLE_EQ(Root("FIRSTSCAN_TIME").toDouble(), 500);
    // The self-reference of the folders is in force again.
    EXPECT_THROW(Run("UPDATE " + Prefix + "FOLDERS SET PARENT_ID = 99999 WHERE FO_ID = ?", {fresh}),
                 Exception);
}

// ---------------------------------------------------------------- ROOTS and EVENTLOG

TEST_P(RowsOnEngine, StatusErrorsAndRequestsInRoots)
{
    auto db = Writer();
    MakeRoots(*db);
    ASSERT_EQ(Root("STATUS").toString(), "old");
    // A count of -1 means the file count is not touched, so the 5 stays. 0 is a real count and is
    // written by the call after it.
    db->SetRootStatus(rootId, "Scanning", -1);
    EXPECT_EQ(Root("STATUS").toString(), "Scanning");
    EXPECT_EQ(Root("SCANNED_FILES").toInt(), 5);
    db->SetRootStatus(rootId, "Counting", 0);
    EXPECT_EQ(Root("SCANNED_FILES").toInt(), 0);
    // A text of exactly 255 characters is stored whole, but a longer one is cut to 254, so 300
    // gives 254 and not 255.
    for (auto [length, stored] : {qMakePair(300, 254), qMakePair(255, 255)}) {
        db->SetRootStatus(rootId, QString(length, 'x'));
        EXPECT_EQ(Root("STATUS").toString().size(), stored) << length;
    }
    TFolderRow top;
    top.Name = "/data";
    top.ParentID = -1;
    db->InsertFolderOnInitialScan(top);
    top.FileCount = 42;
    top.RealSize = 1LL << 40;
    // One call writes to two tables: the count 42 goes to ROOTS, the size to the folder's own row.
    // 2^40 shows that the size is not cut to 32 bits.
    db->UpdateCurrentRootFolderInformation(top, "done", rootId);
    EXPECT_EQ(Root("SCANNED_FILES").toInt(), 42);
    EXPECT_EQ(Value("SELECT C_REAL_SIZE FROM " + Prefix + "FOLDERS").toLongLong(), 1LL << 40);

    // Errors: text bound, code and times only when given.
    QList<QPair<QString, int>> remembered;
    TWriterRootLink link;
    link.ID = rootId;
    // The callback gets the code as it was passed, so it sees -1 even where the column keeps its
    // old value.
    link.ErrorWritten = [&](const QString& m, int c) { remembered.append({m, c}); };
    link.NextScanTime = [] { return 46000.5; };
    // Start values that show what the next call does: SCANNOW must be cleared, while the code 3
    // must survive a call with -1.
    Run("UPDATE ROOTS SET SCANNOW = 1, ERROR_CODE = 3");
    db->SetRootError(link, "it's broken", -1, false, false);
    EXPECT_EQ(Root("ERROR").toString(), "it's broken");
    EXPECT_EQ(Root("SCANNOW").toInt(), 0);
    EXPECT_EQ(Root("ERROR_CODE").toInt(), 3);
    EXPECT_TRUE(Root("LASTSCAN_TIME").isNull());
    // An empty text clears the old error but still counts as a written one and reaches the
    // callback. With both flags set, the last scan time is filled in and the next one comes from
    // the link.
    db->SetRootError(link, "", 5, true, true);
    EXPECT_EQ(Root("ERROR").toString(), "");
    EXPECT_EQ(Root("ERROR_CODE").toInt(), 5);
    EXPECT_GT(Root("LASTSCAN_TIME").toDouble(), 40000);
    EXPECT_DOUBLE_EQ(Root("NEXTSCAN_TIME").toDouble(), 46000.5);
    EXPECT_EQ(remembered, (QList<QPair<QString, int>>{{"it's broken", -1}, {"", 5}}));

    // A request the GUI adds after the read stays for the next poll.
    Run("UPDATE ROOTS SET NOTIFICATION = 3, REFRESH_ROOTS = 1 WHERE ROOT_ID = ?", {rootId});
    // The row holds 3 but the caller had read 1, so nothing is cleared, not even the part it knew.
    // Only when the value still equals the one read, 3 below, are both columns reset.
    db->ClearRootNotifications(rootId, 1);
    EXPECT_EQ(Root("NOTIFICATION").toInt(), 3);
    EXPECT_EQ(Root("REFRESH_ROOTS").toInt(), 1);
    db->ClearRootNotifications(rootId, 3);
    EXPECT_EQ(Root("NOTIFICATION").toInt(), 0);
    EXPECT_EQ(Root("REFRESH_ROOTS").toInt(), 0);

    // The root is found by its table prefix and not by its key. 2^62 + 1 has no exact double, so
    // the number must travel as an integer.
    db->SetRootNextUSN(Prefix, (1LL << 62) + 1);
    EXPECT_EQ(Root("NEXT_USN").toLongLong(), (1LL << 62) + 1);
    db->SetRootNextUSN("T_99_", 5); // no row: nothing changes
    EXPECT_TRUE(Root("NEXT_USN", otherId).isNull());
    db->UpdateRootFullPathSet(rootId, true);
    EXPECT_EQ(Root("FULL_PATH_SET").toInt(), 1);
    EXPECT_TRUE(Root("FULL_PATH_SET", otherId).isNull());
    // The id 0 stands for all roots: both rows now hold 0, the one just set to 1 and the one that
    // was null.
    db->UpdateRootFullPathSet(0, false);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ROOTS WHERE FULL_PATH_SET = 0").toInt(), 2);

    bool done = false;
    link.Path = "/data";
    link.MD5CalculationDone = [&] { done = true; };
    // Drops the events of the steps above, so that exactly one is counted after the next call.
    agentEvents.Clear();
    // Finishing does three things: it calls back, empties the status and reports one event that
    // starts with the root's path.
    db->MarkRootMD5CalculationDone(link);
    EXPECT_TRUE(done);
    EXPECT_EQ(Root("STATUS").toString(), "");
    const auto events = Events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0], qMakePair(QString("/data\r\nFinished MD5 checksums."), 4));

    db->CreateLogEventTable(true);
    db->CreateLogEventTable(true); // there already: nothing
    // The destination is the archive folder followed by the original path, with one slash where
    // the two meet: "/archive/" and "/data/it's" give "/archive/data/it's".
    db->LogAction("/data/it's", rootId, 3, 45000.5, "Size > 1 MB", "/archive/");
    auto rows =
        Check()->Query("SELECT EVENT_ID, ROOT_ID, DISCRIBTION, ORIGINALPATH, DESTINATIONPATH FROM EVENTLOG");
    ASSERT_FALSE(rows->Eof());
    EXPECT_EQ(rows->Field(0).toInt(), 3);
    EXPECT_EQ(rows->Field(2).toString(), "Size > 1 MB");
    EXPECT_EQ(rows->Field(3).toString(), "/data/it's");
    EXPECT_EQ(rows->Field(4).toString(), "/archive/data/it's");
    rows->Close();
    EXPECT_TRUE(db->IndexExists("EventLog_Index_ROOT", "EVENTLOG"));
    EXPECT_TRUE(logged.isEmpty()) << logged.value(0).first.toStdString();
}

// Folder sizes whose connection went are written after a reconnect, or the
// caller learns that they were not written.
// Folders of a first scan and their sizes go many to a statement: a parent
// earlier in the same list (in the same block or in one before) and a
// parent known before give the same rows as one insert per folder.
TEST_P(RowsOnEngine, QueuedFoldersAndSizesGoTogetherWithTheirParents)
{
    auto db = Writer();
    TFolderRow known;
    known.Name = "/known";
    known.NSLeft = 1;
    known.ParentID = -1;
    db->InsertFolderOnInitialScan(known);
    TFolderRows folders;
    // For each folder the index of its parent in the same list, or -1 to use the ParentID already
    // in the record. Entries always point to an earlier place, since a parent needs its key first:
    // 43 has the parent 42, 44 has 22 and 42 has the known folder.
    QList<int> parentInList;
    for (int i = 0; i < 45; ++i) {
        TFolderRow f;
        f.Name = QString("f%1").arg(i);
        f.NSLeft = i + 2;
        f.FRN = RowsBigFRN + i;
        f.FullPath = "/known/" + f.Name;
        // Every record starts with the known folder as its parent. Where the list names another
        // one, the call has to replace this value in the record as well as in the row.
        f.ParentID = known.ID;
        folders << f;
        // In the same block, in a block before, or the folder known before.
        parentInList << (i % 3 == 0 ? -1 : i % 3 == 1 ? i - 1 : i / 2);
    }
    db->InsertFoldersOnInitialScan(folders, parentInList);
    for (int i = 0; i < folders.size(); ++i) {
        ASSERT_GT(folders[i].ID, 0) << i;
        const int parent = parentInList[i] < 0 ? known.ID : folders[parentInList[i]].ID;
        EXPECT_EQ(folders[i].ParentID, parent) << i;
        EXPECT_EQ(
            Value("SELECT PARENT_ID FROM " + Prefix + "FOLDERS WHERE CURRENT_NAME = ?", {folders[i].Name})
                .toInt(),
            parent)
            << i;
        // Each folder gets its own numbers, so sizes written to the wrong row of a block are
        // noticed.
        folders[i].NSRight = 100 + i;
        folders[i].FileCount = i;
        folders[i].RealSize = 1000LL * i;
    }
    // A folder insert also writes a version row: 45 from the list and one for the known folder.
    EXPECT_EQ(Value("SELECT count(*) FROM " + PrefixedTableName(tt_folderversion, Prefix)).toInt(), 46);
    EXPECT_EQ(Value("SELECT FRN FROM " + Prefix + "FOLDERS WHERE CURRENT_NAME = 'f44'").toLongLong(),
              RowsBigFRN + 44);

    db->UpdateCachedFolderSizes(folders, true);
    for (int i = 0; i < folders.size(); ++i) {
        auto rows = Check()->Query("SELECT C_FILE_COUNT, C_REAL_SIZE, NS_RIGHT FROM " + Prefix +
                                       "FOLDERS WHERE FO_ID = ?",
                                   {folders[i].ID});
        ASSERT_FALSE(rows->Eof());
        EXPECT_EQ(rows->Field(0).toInt(), i);
        EXPECT_EQ(rows->Field(1).toLongLong(), 1000LL * i);
        EXPECT_EQ(rows->Field(2).toInt(), 100 + i);
    }
}

// A lost connection may end in two ways only, a completed write or an exception. Both are forced
// here by dropping the writer's connection before the call.
TEST_P(RowsOnEngine, FolderSizesAreNeverSkippedSilently)
{
    auto db = Writer();
    TFolderRow top;
    top.Name = "/data";
    top.ParentID = -1;
    db->InsertFolderOnInitialScan(top);
    top.FileCount = 3;
    DropWriterConnection(*db);
    db->UpdateCachedFolderSizes(top, false);
    EXPECT_EQ(Value("SELECT C_FILE_COUNT FROM " + Prefix + "FOLDERS").toInt(), 3);

    // With reconnecting forbidden, the same loss must surface as an exception, and the row keeps
    // the 3 from the successful write.
    db->SetNeverTryReconnect(true);
    DropWriterConnection(*db);
    top.FileCount = 4;
    EXPECT_THROW(db->UpdateCachedFolderSizes(top, false), EBaseDBException);
    EXPECT_EQ(Value("SELECT C_FILE_COUNT FROM " + Prefix + "FOLDERS").toInt(), 3);
}

// ---------------------------------------------------------------- schema upkeep

TEST_P(RowsOnEngine, OldRootsTableGetsTheNewerColumns)
{
    const bool fb = GetParam() == FIREBIRD;
    {
        // The block closes this writer at its end. The table is made while it is already
        // connected, so the upkeep has to come from the next connect, which finds a table with
        // only two columns.
        auto db = Writer();
        Run("CREATE TABLE ROOTS (ROOT_ID INTEGER NOT NULL PRIMARY KEY, PATH VARCHAR(100))");
        Run("INSERT INTO ROOTS (ROOT_ID, PATH) VALUES (1, '/a')");
        Run("INSERT INTO ROOTS (ROOT_ID, PATH) VALUES (2, '/b')");
    }
    check.reset();      // metadata changes need the test's own connection gone on Firebird
    auto db = Writer(); // connecting brings the table up to date
    for (const char* column :
         {"SSH_SERVER_NAME", "SSH_USER_PWD", "REFRESH_ROOTS", "FULL_PATH_SET", "NOTIFICATION",
          "EXCLUDE_PATTERN", "FLAGS", "ROLE_READ_DATA", "COST_UNIT", "DIR_TREE_SIM"})
        EXPECT_TRUE(db->ColumnExistsInTable(db->RootsTableName(), column)) << column;
    // Rows that were there before get values too, not null: 0 for FULL_PATH_SET and 1 for FLAGS in
    // both.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ROOTS WHERE FULL_PATH_SET = 0").toInt(), 2);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ROOTS WHERE FLAGS = 1").toInt(), 2);
    // A row inserted later, without naming the column, shows that the added column also carries
    // its default.
    Run("INSERT INTO ROOTS (ROOT_ID, PATH) VALUES (3, '/c')");
    EXPECT_EQ(Value("SELECT EXCLUDE_PATTERN FROM ROOTS WHERE ROOT_ID = 3").toString(), "~snapshot");
    EXPECT_TRUE(logged.isEmpty()) << logged.value(0).first.toStdString();

    // With the newest column present nothing else is looked at.
    db.reset();
    Run("DROP TABLE ROOTS");
    // This table has the newest column but lacks the older ones, a state that normal upkeep does
    // not leave behind. If SSH_SERVER_NAME is still missing after the next connect, the check
    // ended at the newest column.
    Run("CREATE TABLE ROOTS (ROOT_ID INTEGER NOT NULL PRIMARY KEY, DIR_TREE_SIM " +
        QString(fb ? "NUMERIC(1,0)" : "TINYINT(1)") + ")");
    check.reset();
    db = Writer();
    EXPECT_FALSE(db->ColumnExistsInTable(db->RootsTableName(), "SSH_SERVER_NAME"));
}

// Texts compare byte for byte on every engine, as names do: extensions,
// owners and notes that differ only in accents or letter case stay apart. A
// MySQL table made with the server's default collation, as earlier versions
// made them, is given the binary one by the upkeep the writer runs.
TEST_P(RowsOnEngine, TextsThatDifferOnlyInAccentsStayApart)
{
    const bool mysql = GetParam() == MY_SQL;
    auto db = Writer();
    const QString files = db->DBSchemaPreFix() + Prefix + "FILES";
    if (mysql) {
        const QString old = " DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci";
        const QString text = " varchar(255) COLLATE utf8mb4_general_ci";
        const QString note = " varchar(2000) COLLATE utf8mb4_general_ci";
        // A table's default collation applies to columns added later and not to those it has, so
        // each text column is changed by name as well.
        db->ExecuteStatement("ALTER TABLE " + files + old + ", MODIFY C_FILETYP" + text + ", MODIFY C_OWNER" +
                             text + ", MODIFY ANNOTATION" + note);
        db->ExecuteStatement("ALTER TABLE " + db->DBSchemaPreFix() + Prefix + "FOLDERS" + old +
                             ", MODIFY C_OWNER" + text + ", MODIFY ANNOTATION" + note);
        for (const char* version : {"FileVersion", "FolderVersion"})
            db->ExecuteStatement("ALTER TABLE " + db->DBSchemaPreFix() + Prefix + version + old +
                                 ", MODIFY OWNER" + text);
    }
    // The two rows differ only in an accent or, in the note, in letter case: ".café" against
    // ".cafe", "josé" against "jose" and "Note" against "NOTE".
    Run("INSERT INTO " + Prefix + "FILES (CURRENT_NAME, C_FILETYP, C_OWNER, ANNOTATION) VALUES (?, ?, ?, ?)",
        {QString::fromUtf8("d.caf\xC3\xA9"), QString::fromUtf8(".caf\xC3\xA9"),
         QString::fromUtf8("jos\xC3\xA9"), "Note"});
    Run("INSERT INTO " + Prefix + "FILES (CURRENT_NAME, C_FILETYP, C_OWNER, ANNOTATION) VALUES (?, ?, ?, ?)",
        {"e.cafe", ".cafe", "jose", "NOTE"});
    auto distinct = [&](const char* column) {
        return Value("SELECT COUNT(DISTINCT " + QString(column) + ") FROM " + Prefix + "FILES").toInt();
    };
    // Makes sure the old state really was set up. If the two were already apart here, the checks
    // after the reconnect would prove nothing.
    if (mysql)
        EXPECT_EQ(distinct("C_FILETYP"), 1) << "the old table merges them";

    // The writer runs its upkeep while connecting, so the old connection is closed first and a new
    // one is made.
    db.reset();
    db = Writer();
    for (const char* column : {"C_FILETYP", "C_OWNER", "ANNOTATION"})
        EXPECT_EQ(distinct(column), 2) << column;
    if (mysql) {
        // An underscore is a wildcard in LIKE, so it is escaped to match only this root's tables.
        // Number columns have no collation; their null fails the comparison and they are not
        // counted.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                        "TABLE_NAME LIKE 'T\\_1\\_%' AND COLLATION_NAME <> 'utf8mb4_bin'")
                      .toInt(),
                  0);
        // The table default is checked apart from the columns, because a text column added later
        // would take it over.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                        "TABLE_NAME LIKE 'T\\_1\\_%' AND TABLE_COLLATION <> 'utf8mb4_bin'")
                      .toInt(),
                  0);
    }
}

TEST_P(RowsOnEngine, TablesAndIndicesOfAScan)
{
    const bool mysql = GetParam() == MY_SQL;
    auto db = Writer();
    // All four exist; a folders table from before the long-path column
    // gains it.
    const QString folders1 = db->DBSchemaPreFix() + Prefix + "FOLDERS";
    db->ExecuteStatement("ALTER TABLE " + folders1 + " DROP LONG_FULL_PATH");
    // False means that no table had to be created, yet the missing column was added on the way.
    // For the new prefix T_2_ the same call answers true.
    EXPECT_FALSE(db->CreateTableStructure(Prefix, db->DBSchema()));
    EXPECT_TRUE(db->ColumnExistsInTable(folders1, "LONG_FULL_PATH"));
    EXPECT_TRUE(db->CreateTableStructure("T_2_", db->DBSchema()));
    const QString files2 = db->DBSchemaPreFix() + "T_2_FILES";
    EXPECT_TRUE(db->ColumnExistsInTable(files2, "MD5_CHECKSUM_LOW"));
    EXPECT_TRUE(db->ColumnExistsInTable(files2, "MD5_CHECKSUM_HIGH"));
    db->CreateInsertProcedure(tt_folders); // there already: no error
    db->AddFullPathColumn(db->DBSchemaPreFix() + "T_2_FOLDERS");

    const QString files = db->DBSchemaPreFix() + Prefix + "FILES";
    const QString folders = db->DBSchemaPreFix() + Prefix + "FOLDERS";
    // Asks through the writer's connection, the one that creates and drops the indices.
    auto has = [&](const QString& index, const QString& table) { return db->IndexExists(index, table); };
    db->CreateIndexForTable(Prefix + "FILES", tt_files);
    db->CreateIndexForTable(Prefix + "FOLDERS", tt_folders);
    db->CreateIndexForTable(Prefix + "FileVersion", tt_fileversion);
    for (const char* i : {"INDEX_T_1_FILES_1", "INDEX_T_1_FILES_2", "INDEX_T_1_FILES_7"})
        EXPECT_TRUE(has(i, files)) << i;
    EXPECT_TRUE(has("INDEX_T_1_FOLDERS_3", folders));
    // The one index of these that only Firebird gets.
    EXPECT_EQ(has("INDEX_T_1_FOLDERS_4", folders), !mysql);
    EXPECT_TRUE(has("INDEX_T_1_FileVersion_3", db->DBSchemaPreFix() + Prefix + "FileVersion"));

    // Before a scan the GUI's indices go; an update scan has its own.
    db->DropIndizesBeforNSUpdate();
    EXPECT_EQ(has("INDEX_T_1_FILES_2", files), mysql); // MySQL's foreign key needs it
    // Brings back what the update scan itself needs, including the index just dropped on Firebird.
    db->EnsureScanIndices(false);
    EXPECT_TRUE(has("INDEX_T_1_FILES_2", files));
    EXPECT_TRUE(has("INDEX_T_1_FOLDERS_5", folders));
    // The index of the GUI's branch reads, made after a scan; once.
    db->EnsureIndexForFileTypeStatistics();
    db->EnsureIndexForFileTypeStatistics();
    EXPECT_TRUE(has("INDEX_T_1_FILES_FILE_TYPES", files));
    // After this only the index on FILES that the scan needs is left. Those for the GUI go, among
    // them the statistics index made just before.
    db->DropGUIIndizes();
    for (const char* i : {"INDEX_T_1_FILES_1", "INDEX_T_1_FILES_7", "INDEX_T_1_FILES_FILE_TYPES"})
        EXPECT_FALSE(has(i, files)) << i;
    EXPECT_FALSE(has("INDEX_T_1_FOLDERS_3", folders));
    EXPECT_FALSE(has("INDEX_T_1_FOLDERS_5", folders));
    EXPECT_TRUE(has("INDEX_T_1_FILES_2", files));
    // The index exists only between these two calls, so a caller has to pair them.
    db->EnsureUpdateNestedFoldersFlagsIndices();
    db->DropUpdateNestedFoldersFlagsIndices();
    EXPECT_FALSE(has("INDEX_T_1_FOLDERS_5", folders));

    db->CreateChangeJournalIndizes(Prefix, db->DBSchema());
    db->CreateChangeJournalIndizes(Prefix, db->DBSchema()); // there already: nothing
    EXPECT_TRUE(has("INDEX_T_1_FOLDERS_FRN", folders));
    db->DropChangeJournalIndizes();
    EXPECT_FALSE(has("INDEX_T_1_FOLDERS_FRN", folders));
    // There are no tables with this prefix. Indices that exist already are passed over quietly,
    // but a missing table must be reported.
    EXPECT_THROW(db->CreateChangeJournalIndizes("T_9_", db->DBSchema()), EBaseDBException);
    EXPECT_TRUE(logged.isEmpty()) << logged.value(0).first.toStdString();
}

// The last argument names the runs, so a failure shows its engine. The MY_SQL dialect is tested
// against a MariaDB server and is named after it.
INSTANTIATE_TEST_SUITE_P(Engines, RowsOnEngine, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const auto& info) { return info.param == FIREBIRD ? "Firebird" : "MariaDB"; });

} // namespace
