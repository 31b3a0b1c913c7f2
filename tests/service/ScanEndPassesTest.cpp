// The end of an update scan dates and purges only what can need it: rows
// other writers left behind (a scan that ended without its end, the GUI's
// check stopped half way, the GUI's dating) are still dated and purged.
#include "CustomRootData.h"
#include "DBSchema.h"
#include "FileSystemEnumerator.h"
#include "IdleWorkTree.h"
#include "RootScan.h"
#include "ScannedRootFixture.h"
#include "SchemaSQL.h"
#include "ServiceScanDataBase.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <functional>

namespace {

class ScanEndPasses : public ScannedRootFixture {
protected:
    ScanEndPasses() : ScannedRootFixture("tree", "end") {}
    void SetUp() override
    {
        ScannedRootFixture::SetUp();
        if (IsSkipped())
            return;
        Write("top.txt", 100);
        Write("a/one.dat", 5000);
        Write("a/b/two.log", 70);
        Write("gone/x/old.txt", 300);
        Write("gone/keep.txt", 10);
    }

    void Write(const QString& relative, int size)
    {
        IdleWorkTree::Write(tree, relative, QByteArray(size, 'x'));
    }

    // A root of the tree in tables of its own, scanned once; history in
    // days (-1: kept for ever).
    void ScanFirst(int historyDays, const QString& tables = "E_1")
    {
        prefix = tables + '_';
        auto writer = NewWriter();
        writer->CreateRootsTable();
        RunSql("INSERT INTO ROOTS (PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, HISTORY_PERIOD, ERROR) "
               "VALUES (?, ?, '', 0, ?, '')",
               {tree, tables, historyDays});
        rootId = Value("SELECT max(ROOT_ID) FROM ROOTS").toInt();
        LoadRoot(std::move(writer));
        ASSERT_FALSE(TRootScan::Run(*root).Failed);
        // As a service started later reads it: with its first scan time.
        LoadRoot(NewWriter());
    }
    void LoadRoot(std::unique_ptr<TServiceScanDataBase> writer)
    {
        root.reset();
        root = TRootScan::LoadRoot(Check(), rootId);
        ASSERT_TRUE(root);
        TServiceScanDataBase::GiveTo(*root, std::move(writer));
    }
    std::unique_ptr<TServiceScanDataBase> NewWriter()
    {
        return std::make_unique<TServiceScanDataBase>(cs, 30, prefix, QString(), true, false, false, true);
    }
    QVariant File(const QString& name, const QString& column)
    {
        return Value("SELECT " + column + " FROM " + prefix + "FILES WHERE CURRENT_NAME = ?", {name});
    }
    int Dated(const QString& table, const QString& name)
    {
        return Value("SELECT count(*) FROM " + prefix + table +
                         " WHERE CURRENT_NAME = ? AND DELETION_TIME IS NOT NULL",
                     {name})
            .toInt();
    }
    // The folder and its sub-folders lose their detected state, as the
    // GUI's check does first.
    void FolderNotDetected(const QString& name)
    {
        const QString folders = prefix + "FOLDERS";
        RunSql("UPDATE " + folders + " SET FLAGS=FLAGS-1 WHERE " +
                   DetectedWhileScanSQL(GetParam(), tt_folders, false) +
                   " AND (CURRENT_NAME = ? OR PARENT_ID = "
                   "(SELECT FO_ID FROM " +
                   folders + " WHERE CURRENT_NAME = ?))",
               {name, name});
    }

    QString prefix;
    int rootId = 0;
};

// Rows not found and left undated by other writers: each is dated by the
// next scan, whatever it finds.
TEST_P(ScanEndPasses, RowsLeftUndatedByOthersAreDated)
{
    struct TCase {
        const char* Name;
        // Leaves rows undated; answers the files that must be dated.
        std::function<QStringList()> Leave;
    };
    const QList<TCase> cases = {
        {"a scan that ended without its end, the file back since",
         [this] {
             RunSql("UPDATE " + prefix + "FILES SET DETECTEDWHILESCAN=0 WHERE CURRENT_NAME='one.dat'");
             RunSql("UPDATE ROOTS SET ERROR='The scan was cancelled.' WHERE ROOT_ID=?", {rootId});
             return QStringList{"one.dat"};
         }},
        {"the GUI's check stopped before dating files",
         [this] {
             EXPECT_TRUE(QDir(tree + "/gone").removeRecursively());
             FolderNotDetected("gone");
             RunSql("UPDATE " + prefix + "FOLDERS SET DELETION_TIME=40000 WHERE " +
                    DetectedWhileScanSQL(GetParam(), tt_folders, true));
             RunSql("UPDATE " + prefix +
                    "FILES SET DETECTEDWHILESCAN=0 WHERE PARENT_ID IN (SELECT FO_ID FROM " + prefix +
                    "FOLDERS WHERE DELETION_TIME IS NOT NULL)");
             return QStringList{"old.txt", "keep.txt"};
         }},
    };
    int tables = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Write("gone/x/old.txt", 300);
        Write("gone/keep.txt", 10);
        ScanFirst(-1, "E_" + QString::number(++tables));
        Scan(); // the index and the root's row as every later scan finds them
        const QStringList dated = c.Leave();
        Scan();
        for (const QString& name : dated)
            EXPECT_FALSE(File(name, "DELETION_TIME").isNull()) << name.toStdString();
        EXPECT_TRUE(File("top.txt", "DELETION_TIME").isNull());
        // The next scan trusts this one again and finds nothing to date.
        Scan();
        EXPECT_TRUE(File("two.log", "DELETION_TIME").isNull());
    }
}

// A dating that fails does not pass as done: the root's row holds the
// error, so the next scan looks at the whole table.
TEST_P(ScanEndPasses, AFailedDatingIsTheRootsError)
{
    ScanFirst(-1);
    Scan();
    ASSERT_TRUE(QFile::remove(tree + "/top.txt"));
    RunSql("ALTER TABLE " + prefix + "FILES ADD CONSTRAINT E_NEVER_DATED CHECK (DELETION_TIME IS NULL)");
    TRootScan::Run(*root);
    EXPECT_TRUE(Value("SELECT ERROR FROM ROOTS WHERE ROOT_ID=?", {rootId})
                    .toString()
                    .startsWith("Error while setting the deletion time of files not found: "));
    EXPECT_TRUE(File("top.txt", "DELETION_TIME").isNull());
    RunSql("ALTER TABLE " + prefix + "FILES DROP CONSTRAINT E_NEVER_DATED");
    Scan();
    EXPECT_FALSE(File("top.txt", "DELETION_TIME").isNull());
}

// Every row dated before the end of the history is purged, whoever dated it
// and wherever it lies; later ones stay.
TEST_P(ScanEndPasses, EveryRowDatedBeforeTheHistoryIsPurged)
{
    ScanFirst(0);
    Scan();
    const QString files = prefix + "FILES";
    // Dated by the GUI: in a live folder, in a dated folder, in no folder.
    EXPECT_TRUE(QDir(tree + "/gone/x").removeRecursively());
    EXPECT_TRUE(QFile::remove(tree + "/a/one.dat"));
    RunSql("UPDATE " + files + " SET DELETION_TIME=40000 WHERE CURRENT_NAME IN ('one.dat', 'old.txt')");
    RunSql("UPDATE " + prefix + "FOLDERS SET DELETION_TIME=40000 WHERE CURRENT_NAME='x'");
    RunSql("INSERT INTO " + files +
           " (FI_ID, CURRENT_NAME, PARENT_ID, DELETION_TIME, DETECTEDWHILESCAN) "
           "VALUES (900001, 'orphan', NULL, 40000, 0)");
    // Dated after the scan begins: kept.
    RunSql("UPDATE " + files + " SET DELETION_TIME=90000 WHERE CURRENT_NAME='two.log'");
    EXPECT_TRUE(QFile::remove(tree + "/top.txt"));
    Scan();
    for (const char* name : {"one.dat", "old.txt", "orphan", "top.txt"})
        EXPECT_EQ(Value("SELECT count(*) FROM " + files + " WHERE CURRENT_NAME = ?", {name}).toInt(), 0)
            << name;
    EXPECT_EQ(Dated("FILES", "two.log"), 1);
    EXPECT_EQ(Value("SELECT count(*) FROM " + prefix + "FOLDERS WHERE CURRENT_NAME='x'").toInt(), 0);
    EXPECT_TRUE(File("keep.txt", "DELETION_TIME").isNull());
}

INSTANTIATE_TEST_SUITE_P(Engines, ScanEndPasses, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? "Firebird" : "MariaDB";
                         });

} // namespace
