/*
 * Walks the enumerators for databases, tables and columns over a fake connection that answers
 * registered statements with prepared rows. The fixture registers the answers for the database and
 * table lists, and a test adds those for deeper levels before the enumerator asks for them. Next
 * moves to an entry, the getters describe it, and GetChildHierachicalEnumerator opens the level
 * below. A statement without an answer fails, so the expected SQL text, including its quoting, is
 * part of what is tested. The last test covers the metadata cache on its own.
 */
#include "MSSQLEnumerators.h"
#include "FakeMSSQLConnection.h"
#include "SizeData.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// The data source, srv1, becomes the first part of every full path expected below.
const QString Root =
    "sql://Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=master;Data Source=srv1";

// A column left out of the list is simply absent from the row, as the dates are in the table rows
// below.
QVariantHash Row(std::initializer_list<std::pair<const char*, QVariant>> pValues)
{
    QVariantHash row;
    for (const auto& [name, value] : pValues)
        row.insert(QString::fromLatin1(name), value);
    return row;
}

// The defaults describe a plain database that is online; state 6 is the one expected to give
// attrOffline.
QVariantHash Database(const char* pName, int pId, int pState = 0, int pShrink = 0, int pEncrypted = 0)
{
    return Row({{"create_date", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))},
                {"name", pName},
                {"database_id", pId},
                {"is_read_only", 0},
                {"is_auto_shrink_on", pShrink},
                {"state", pState},
                {"is_encrypted", pEncrypted},
                {"myowner", "sa"}});
}

// The fake is a member, so it exists before SetUp registers answers and lives until the test has
// ended.
class MSSQLEnumeratorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One database name holds a semicolon and a "Data Source=" of its own. Pasted unquoted
        // into a connection string it would lead to another server, so it must come through as a
        // mere name.
        TFakeMSSQLConnection::Answer(
            "select create_date, name, database_id, is_read_only, is_auto_shrink_on, state, is_encrypted, "
            "suser_sname(owner_sid) as myowner from sys.databases",
            {Database("master", 1), Database("tempdb", 2), Database("x;Data Source=elsewhere", 5),
             Database("sales", 6, 0, 1, 1), Database("old", 7, 6)});
        // Sizes are counted in pages of 8192 bytes, with one row per database and file type.
        // "master" has no row at all, which has to give a size of zero.
        TFakeMSSQLConnection::Answer(
            "select database_id, type, sum(cast(size as bigint)) as sumsize from sys.master_files group by "
            "database_id, type",
            {Row({{"database_id", 6}, {"type", 0}, {"sumsize", 100}}),
             Row({{"database_id", 6}, {"type", 1}, {"sumsize", 20}}),
             Row({{"database_id", 5}, {"type", 0}, {"sumsize", 1}})});
        // The names test quoting and matching: an apostrophe, a closing bracket in the schema, and
        // "Order" as the beginning of "OrderLines".
        TFakeMSSQLConnection::Answer(
            "select name, create_date, modify_date, object_id, SCHEMA_NAME(schema_id) as "
            "SCHEMA_NAME from sys.tables",
            {Row({{"name", "O'Brien"}, {"object_id", 11}, {"SCHEMA_NAME", "dbo"}}),
             Row({{"name", "Order"}, {"object_id", 12}, {"SCHEMA_NAME", "a]b"}}),
             Row({{"name", "OrderLines"}, {"object_id", 13}, {"SCHEMA_NAME", "dbo"}})});
    }
    TFakeMSSQLScope fake;
};

// Every entry of a level by name.
QStringList Names(IHierarchicalEnumerator& pEnumerator)
{
    // This uses up the enumerator. The table test runs through the same one again afterwards, so
    // it relies on Next starting over once it has returned false.
    QStringList names;
    while (pEnumerator.Next())
        names << pEnumerator.GetObjectName();
    return names;
}

} // namespace

TEST_F(MSSQLEnumeratorsTest, DatabasesCarryTheirFlagsAndOwnSizes)
{
    auto root = TKOVHierarchicalMSSQLDBEnumerator::CreateFor(Root, {});
    ASSERT_NE(root, nullptr);
    // A plain path is no database address, and the answer is null, not an exception.
    EXPECT_EQ(TKOVHierarchicalMSSQLDBEnumerator::CreateFor("/srv", {}), nullptr);
    QMap<QString, TAttributes> flags;
    QMap<QString, qint64> sizes, plain;
    while (root->Next()) {
        flags[root->GetFullPath()] = root->GetAttributes();
        sizes[root->GetObjectName()] = root->GetSize();
        plain[root->GetObjectName()] = root->GetPlainSize();
        EXPECT_EQ(root->GetOwner(), "sa");
    }
    // The flags are compared as a whole, so an attribute too many fails as well as a missing one.
    EXPECT_EQ(flags.value("srv1\\master"), attrDirectory | attrSystem);
    EXPECT_EQ(flags.value("srv1\\tempdb"), attrDirectory | attrSystem | attrTemporary);
    EXPECT_EQ(flags.value("srv1\\sales"), attrDirectory | attrCompressed | attrEncrypted);
    EXPECT_EQ(flags.value("srv1\\old"), attrDirectory | attrOffline);
    // Both file types count for the size, 100 + 20 = 120 pages or 983040 bytes, while the plain
    // size takes type 0 alone, 819200 bytes.
    EXPECT_EQ(sizes.value("sales"), 120 * 8192);
    EXPECT_EQ(plain.value("sales"), 100 * 8192);
    EXPECT_EQ(sizes.value("x;Data Source=elsewhere"), 8192);
    EXPECT_EQ(sizes.value("master"), 0);
}

TEST_F(MSSQLEnumeratorsTest, TablesColumnsAndIndexesWithQuotedNames)
{
    // The apostrophe is doubled because the bracketed name stands inside a string literal. The
    // sizes come back as text with a unit, one with a leading blank.
    TFakeMSSQLConnection::Answer("exec sp_spaceused N'[dbo].[O''Brien]'",
                                 {Row({{"data", "1024 KB"}, {"index_size", "512 KB"}, {"unused", " 8 KB"}})});
    TFakeMSSQLConnection::Answer("select object_id from sys.partitions where data_compression > 0",
                                 {Row({{"object_id", 13}})});
    // Only the seek date is filled in, so the access date of object 13 has to be found without the
    // other three columns.
    TFakeMSSQLConnection::Answer(
        "select object_id, max(last_user_update) as LastUpdate, max(last_user_seek) as LastSeek, "
        "max(last_user_scan) as LastScan, max(last_user_lookup) as LastLookup from "
        "sys.dm_db_index_usage_stats "
        "where database_id = db_id(N'x;Data Source=elsewhere') group by object_id",
        {Row({{"object_id", 13}, {"LastSeek", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))}})});
    // Inside a string literal the closing bracket of "a]b" stays single; only the apostrophe would
    // need doubling there.
    TFakeMSSQLConnection::Answer("select COLUMN_NAME, TABLE_SCHEMA from INFORMATION_SCHEMA.COLUMNS where "
                                 "TABLE_NAME = N'Order' and TABLE_SCHEMA = N'a]b' order by ORDINAL_POSITION",
                                 {Row({{"COLUMN_NAME", "id"}, {"TABLE_SCHEMA", "a]b"}}),
                                  Row({{"COLUMN_NAME", "it's]"}, {"TABLE_SCHEMA", "a]b"}})});
    // As bracketed identifiers the same names double the closing bracket: "it's]" becomes [it's]]]
    // and "a]b" becomes [a]]b]. One statement measures all columns, and the aliases c0 and c1 lead
    // each sum back to its column by position.
    TFakeMSSQLConnection::Answer("select sum(cast(datalength([id]) as bigint)) as c0, "
                                 "sum(cast(datalength([it's]]]) as bigint)) as c1 from [a]]b].[Order]",
                                 {Row({{"c0", 40}, {"c1", 7}})});
    TFakeMSSQLConnection::Answer(
        "select CONSTRAINT_NAME, CONSTRAINT_SCHEMA from INFORMATION_SCHEMA.TABLE_CONSTRAINTS "
        "where TABLE_NAME = N'Order' and TABLE_SCHEMA = N'a]b'",
        {Row({{"CONSTRAINT_NAME", "PK_Order"}, {"CONSTRAINT_SCHEMA", "a]b"}}),
         Row({{"CONSTRAINT_NAME", "FK_Order_Customer"}, {"CONSTRAINT_SCHEMA", "a]b"}})});
    // The statement multiplies the pages by 8 * 1024 itself, so 16384 is already in bytes.
    // FK_Order_Customer has no row here and must end up with size 0.
    TFakeMSSQLConnection::Answer(
        "select i.name as IndexName, 8 * 1024 * sum(a.used_pages) as IndexSize from sys.indexes i join "
        "sys.partitions p on p.object_id = i.object_id and p.index_id = i.index_id join sys.allocation_units "
        "a on "
        "a.container_id = p.partition_id where i.object_id = 12 group by i.object_id, i.index_id, i.name "
        "order by "
        "i.index_id",
        {Row({{"IndexName", "PK_Order"}, {"IndexSize", 16384}})});

    // The child level is taken while the wanted database is the current entry, and it has to stay
    // usable after the root has moved on.
    auto root = TKOVHierarchicalMSSQLDBEnumerator::CreateFor(Root, {});
    IHierarchicalEnumeratorPtr tables;
    while (root->Next())
        if (root->GetObjectName() == "x;Data Source=elsewhere") {
            // Its own connection, opened in exactly that database.
            TFakeMSSQLConnection::Answer(
                "select max(login_time) as login_time, dbid from sys.sysprocesses where "
                "program_name <> N'" +
                    QCoreApplication::applicationName() + "' group by dbid",
                {});
            // An empty list is still an answer, one without rows. Leaving the statement
            // unregistered would make it fail instead.
            TFakeMSSQLConnection::Answer(
                "select max(last_user_seek) as last_user_seek, max(last_user_scan) as last_user_scan, "
                "max(last_user_lookup) as last_user_lookup, max(last_user_update) as last_user_update, "
                "database_id "
                "from sys.dm_db_index_usage_stats group by database_id",
                {});
            TFakeMSSQLConnection::Answer(
                "select max(modify_date) as modify_date from [x;Data Source=elsewhere].sys.tables", {});
            tables = root->GetChildHierachicalEnumerator();
        }
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(Names(*tables), (QStringList{"O'Brien", "Order", "OrderLines"}));
    // The whole name arrives as the database, with its semicolon and what follows it.
    EXPECT_TRUE(TFakeMSSQLConnection::State().ConnectedDatabases.contains("x;Data Source=elsewhere"));

    IHierarchicalEnumeratorPtr columns;
    while (tables->Next()) {
        const QString name = tables->GetObjectName();
        if (name == "O'Brien") {
            // 1024 KB of data and 512 KB of indexes are 1536 * 1024 = 1572864 bytes. The unused 8
            // KB, 8192 bytes, count only in the full size.
            EXPECT_EQ(tables->GetPlainSize(), 1572864);
            EXPECT_EQ(tables->GetSize(), 1572864 + 8192);
            // A date of 0 stands for no recorded use; the usage answer has no row for object 11.
            EXPECT_EQ(tables->LastAccessDate().Date(), 0u);
        } else if (name == "Order") {
            // Not the usage of "OrderLines", whose name starts the same.
            EXPECT_EQ(tables->LastAccessDate().Date(), 0u);
            EXPECT_FALSE(tables->IsCompressed());
            // The columns are opened here, while "Order" is the current entry, and read after the
            // loop.
            columns = tables->GetChildHierachicalEnumerator();
        } else {
            EXPECT_NE(tables->LastAccessDate().Date(), 0u);
            EXPECT_TRUE(tables->IsCompressed());
        }
    }
    ASSERT_NE(columns, nullptr);
    QMap<QString, qint64> sizes;
    while (columns->Next()) {
        EXPECT_FALSE(columns->IsFolder());
        // A new object for every entry, so that the file count of 1 and the size belong to that
        // entry alone.
        TSizeData size;
        columns->CalculateObjectSize(size);
        EXPECT_EQ(size.GetFiles(), 1);
        sizes[columns->GetFullPath()] = size.GetSize();
    }
    // Columns and constraints come out of one level. The columns take their sizes from c0 and c1,
    // PK_Order from the index statement. Comparing the whole map also rules out extra entries.
    EXPECT_EQ(sizes, (QMap<QString, qint64>{{"srv1\\x;Data Source=elsewhere\\Order\\id", 40},
                                            {"srv1\\x;Data Source=elsewhere\\Order\\it's]", 7},
                                            {"srv1\\x;Data Source=elsewhere\\Order\\PK_Order", 16384},
                                            {"srv1\\x;Data Source=elsewhere\\Order\\FK_Order_Customer", 0}}));
}

TEST_F(MSSQLEnumeratorsTest, AStatementTheServerRefusesReachesTheCaller)
{
    auto root = TKOVHierarchicalMSSQLDBEnumerator::CreateFor(Root, {});
    // The listing itself succeeds with the fixture's answers, so the exception below can only come
    // from the date.
    ASSERT_TRUE(root->Next());
    // No answer for the process list: the error comes out of the date query.
    EXPECT_THROW(root->LastAccessDate(), EKOVDBConnection);
}

TEST_F(MSSQLEnumeratorsTest, ALevelThatCannotBeReadIsAFailedListing)
{
    // The fake knows no column query for this table: the level fails as a
    // listing does, so the scan keeps its rows.
    TKOVHierarchicalMSSQLColumnEnumerator columns(
        TKOVDBConnectData(), TKOVHierarchicalDBEnumerator::NewConnection(TKOVDBType::dtMSQL),
        TKOVParentData::Create("srv1\\master\\t", "unknown", attrDirectory, {}, {}, {}));
    // Caught by hand because the error code and the message are checked too, not just the type.
    try {
        columns.Next();
        FAIL() << "an unknown statement was answered";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), WinError::ACCESS_DENIED);
        EXPECT_FALSE(e.Message().isEmpty());
    }
}

TEST(SQLMetaDataCache, AnswersNothingForCatalogueObjects)
{
    TSQLMetaDataCache cache;
    // The running test program is a file that exists, so a cache that looked at the disk would
    // have something to report. It must stay empty for each column, whether asked synchronously or
    // not.
    const QString path = QCoreApplication::applicationFilePath();
    for (const TViewType column : {vt_Owner, vt_MD5, vt_Version, vt_FileType})
        for (const bool async : {false, true})
            EXPECT_EQ(cache.GetMetaData(path, column, async, true), QString())
                << ViewTypeName(column).toStdString();
}
