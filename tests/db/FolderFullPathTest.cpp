// A folder's path longer than the path column is never stored cut, and
// every read of a folder's path gives the whole path, also for rows an
// earlier version stored cut, on embedded Firebird and MariaDB.
#include "FolderFullPath.h"

#include "TestDatabase.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class FolderFullPathTest : public ::testing::TestWithParam<TDBType>, protected TDatabaseCheck {
protected:
    void SetUp() override
    {
        folder = TestEnv::makeTempDir("fullpath");
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), folder, &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        // The table as an earlier version made it; AddLongColumnSQL brings
        // it up to date.
        RunSql("CREATE TABLE FO (FO_ID INTEGER NOT NULL PRIMARY KEY, PARENT_ID INTEGER, "
               "CURRENT_NAME VARCHAR(255), FULL_PATH VARCHAR(500))");
    }
    void TearDown() override
    {
        check.reset();
        QDir(folder).removeRecursively();
    }
    // A chain of folders below pTop, each named by its level, stored as the
    // writer stores them (the top row named by its path cut to the name
    // column, the long column when the table has it); the paths by level.
    QStringList StoreChain(int levels, const QString& name, const QString& pTop = "/top")
    {
        QStringList paths{pTop};
        for (int level = 0; level <= levels; ++level) {
            if (level > 0)
                paths << paths.last() + "/" + name.arg(level);
            const QVariantList row{level + 1, level > 0 ? QVariant(level) : QVariant(), level > 0 ? name.arg(level) : pTop.left(255),
                                   FolderFullPath::StoredValue(paths.last())};
            if (withLongColumn)
                RunSql("INSERT INTO FO VALUES (?, ?, ?, ?, ?)", row + QVariantList{FolderFullPath::LongValue(paths.last())});
            else
                RunSql("INSERT INTO FO VALUES (?, ?, ?, ?)", row);
        }
        return paths;
    }
    void AddLongColumn()
    {
        RunSql(FolderFullPath::AddLongColumnSQL("FO", GetParam()));
        withLongColumn = true;
    }
    bool withLongColumn = false;
    QString Read(int id) { return FolderFullPath::Read(*Check(), "FO", id); }

    QString folder;
};

// Rows an earlier version wrote (NULL for a long path, no long column) are
// read whole from the chain of names.
TEST_P(FolderFullPathTest, APathLongerThanTheColumnIsStoredAsNullAndReadWhole)
{
    const QStringList paths = StoreChain(300, "d%1");
    ASSERT_GT(paths.last().size(), 2 * FolderFullPath::ColumnLength);
    int nulls = 0;
    for (int id = 1; id <= 301; ++id) {
        const QVariant stored = Value("SELECT FULL_PATH FROM FO WHERE FO_ID = ?", {id});
        EXPECT_EQ(stored.isNull(), paths[id - 1].size() > FolderFullPath::ColumnLength) << id;
        nulls += stored.isNull();
    }
    EXPECT_GT(nulls, 100);
    for (int id : {1, 2, 99, 100, 101, 102, 200, 301})
        EXPECT_EQ(Read(id), paths[id - 1]) << id;
    EXPECT_EQ(Read(999), QString()); // no such folder
}

// A long path is kept whole in the long column, and read from there: also
// where the top row's name (the root's path) was cut to fit its column.
TEST_P(FolderFullPathTest, APathKeptInTheLongColumnIsReadFromIt)
{
    AddLongColumn();
    const QString top = "/" + QString(600, u'r');
    const QStringList paths = StoreChain(30, "d%1", top);
    for (int id = 1; id <= 31; ++id) {
        EXPECT_TRUE(Value("SELECT FULL_PATH FROM FO WHERE FO_ID = ?", {id}).isNull()) << id;
        EXPECT_EQ(Value("SELECT LONG_FULL_PATH FROM FO WHERE FO_ID = ?", {id}).toString(), paths[id - 1]) << id;
        EXPECT_EQ(Read(id), paths[id - 1]) << id;
    }
}

// A table of an earlier version gains the long column with every long path
// whole in it, those stored as NULL and those stored cut alike.
TEST_P(FolderFullPathTest, RowsOfEarlierVersionsGainTheirWholePathInTheLongColumn)
{
    const QStringList paths = StoreChain(300, "d%1");
    const int cut = 151;
    RunSql("UPDATE FO SET FULL_PATH = ? WHERE FO_ID = ?", {paths[cut - 1].left(FolderFullPath::ColumnLength - 1), cut});
    AddLongColumn();
    FolderFullPath::FillLongColumn(*Check(), "FO");
    for (int id = 1; id <= 301; ++id) {
        const QString path = paths[id - 1];
        const QVariant stored = Value("SELECT FULL_PATH FROM FO WHERE FO_ID = ?", {id});
        const QVariant kept = Value("SELECT LONG_FULL_PATH FROM FO WHERE FO_ID = ?", {id});
        EXPECT_EQ(stored.isNull(), !FolderFullPath::Fits(path)) << id;
        EXPECT_EQ(kept.isNull(), FolderFullPath::Fits(path)) << id;
        EXPECT_EQ(stored.isNull() ? kept.toString() : stored.toString(), path) << id;
    }
}

// Earlier versions cut a long path to one character less than the column.
TEST_P(FolderFullPathTest, APathStoredCutIsReadWhole)
{
    const QStringList paths = StoreChain(40, QString(20, u'n') + "%1");
    for (int id = 2; id <= 41; ++id)
        if (paths[id - 1].size() > FolderFullPath::ColumnLength)
            RunSql("UPDATE FO SET FULL_PATH = ? WHERE FO_ID = ?",
                   {paths[id - 1].left(FolderFullPath::ColumnLength - 1), id});
    for (int id = 1; id <= 41; ++id)
        EXPECT_EQ(Read(id), paths[id - 1]) << id;
}

TEST(FolderFullPath, StoredValuesAndJoins)
{
    const QString fits(FolderFullPath::ColumnLength, u'a');
    EXPECT_EQ(FolderFullPath::StoredValue(fits).toString(), fits);
    EXPECT_TRUE(FolderFullPath::StoredValue(fits + "b").isNull());
    EXPECT_TRUE(FolderFullPath::LongValue(fits).isNull());
    EXPECT_EQ(FolderFullPath::LongValue(fits + "b").toString(), fits + "b");
    EXPECT_FALSE(FolderFullPath::IsWhole(QVariant()));
    EXPECT_FALSE(FolderFullPath::IsWhole(fits.left(FolderFullPath::ColumnLength - 1)));
    EXPECT_TRUE(FolderFullPath::IsWhole(QString("/a")));
    EXPECT_EQ(FolderFullPath::Join("/", {"a", "b"}), "/a/b");
    EXPECT_EQ(FolderFullPath::Join("/top", {"a"}), "/top/a");
    EXPECT_EQ(FolderFullPath::Join("C:\\data", {"a", "b"}), "C:\\data\\a\\b");
    EXPECT_EQ(FolderFullPath::Join("/top", {}), "/top");
}

INSTANTIATE_TEST_SUITE_P(Engines, FolderFullPathTest, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const auto& info) { return std::string(info.param == FIREBIRD ? "Firebird" : "MariaDB"); });

} // namespace
