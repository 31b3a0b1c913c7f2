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
        RunSql("CREATE TABLE FO (FO_ID INTEGER NOT NULL PRIMARY KEY, PARENT_ID INTEGER, "
               "CURRENT_NAME VARCHAR(255), FULL_PATH VARCHAR(500))");
    }
    void TearDown() override
    {
        check.reset();
        QDir(folder).removeRecursively();
    }
    // A chain of folders below "/top", each named by its level, stored as
    // the writer stores them; the paths by level.
    QStringList StoreChain(int levels, const QString& name)
    {
        QStringList paths{"/top"};
        RunSql("INSERT INTO FO VALUES (1, NULL, '/top', ?)", {FolderFullPath::StoredValue("/top")});
        for (int level = 1; level <= levels; ++level) {
            paths << paths.last() + "/" + name.arg(level);
            RunSql("INSERT INTO FO VALUES (?, ?, ?, ?)",
                   {level + 1, level, name.arg(level), FolderFullPath::StoredValue(paths.last())});
        }
        return paths;
    }
    QString Read(int id) { return FolderFullPath::Read(*Check(), "FO", id); }

    QString folder;
};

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
