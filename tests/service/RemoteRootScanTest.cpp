// Scans of roots that are not local folders through the scan job into an
// embedded Firebird file: a share on the private Samba server and a SQL
// Server catalogue answered by the fake connection class.
#include "CustomRootData.h"
#include "FakeMSSQLConnection.h"
#include "FileSystemEnumerator.h"
#include "LoopbackPort.h"
#include "MSSQLEnumerators.h"
#include "MountTable.h"
#include "Network.h"
#include "RemoteEnumerators.h"
#include "RootKinds.h"
#include "RootScan.h"
#include "ServiceScanDataBase.h"
#include "SmbClient.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TestSmbd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

const QString RemotePrefix = "S_1_";

class RemoteRootScanTest : public ::testing::Test, protected TDatabaseCheck {
protected:
    void SetUp() override
    {
        // Fixes the time zone so that local times do not depend on the machine; tzset makes the C
        // library take up the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        // The scan gets its enumerator from a factory, so the local, the remote and the SQL kind
        // have to be registered before a root is scanned.
        TFileSystemEnumerator::RegisterWithFactory();
        RegisterRemoteEnumerators();
        RegisterMSSQLEnumerator();
        TServiceDataBase::SetDatabaseFolder(TestEnv::binDir() + "/database");
        QString whyNot;
        cs = FreshTestDatabase(FIREBIRD, TestEnv::makeTempDir("remote-scan"), &whyNot);
        // A skip in SetUp also keeps the test body from running, so no test sees an empty
        // connection string.
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
    }
    void TearDown() override { root.reset(); }
    // Stores the root's row and loads it back, so the root's class follows from its path. The
    // assertion leaves only this helper, with root still null.
    void MakeRoot(const QString& pPath)
    {
        auto writer =
            std::make_unique<TServiceScanDataBase>(cs, 30, RemotePrefix, QString(), true, false, false, true);
        writer->CreateRootsTable();
        RunSql("INSERT INTO ROOTS (PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, HISTORY_PERIOD, ERROR) "
               "VALUES (?, 'S_1', '', 0, 30, '')",
               {pPath});
        // The insert names no id, so the database assigns it; the highest one is the row just
        // added.
        rootId = Value("SELECT max(ROOT_ID) FROM ROOTS").toInt();
        root = TRootScan::LoadRoot(Check(), rootId);
        ASSERT_TRUE(root);
        // The root owns the writer from here on, and the scan stores through it.
        TServiceScanDataBase::GiveTo(*root, std::move(writer));
    }
    // What the controller does: check the root's reach, then scan.
    bool Scan() { return root->IsAccessible(0) && !TRootScan::Run(*root).Failed; }
    // The column name is pasted into the statement, so it must come from the test itself; only the
    // id is bound.
    QVariant RootValue(const QString& column)
    {
        return Value("SELECT " + column + " FROM ROOTS WHERE ROOT_ID = ?", {rootId});
    }
    // Names of the rows not marked as deleted. The root folder's own row has no parent and is left
    // out. The query promises no order, so the names are sorted here, capitals before small
    // letters: "PK_OBrien" comes before "id".
    QStringList Live(const QString& pTable)
    {
        QStringList names;
        auto rows = Check()->Query("SELECT CURRENT_NAME FROM " + RemotePrefix + pTable +
                                   " WHERE DELETION_TIME is null AND PARENT_ID is not null");
        for (; !rows->Eof(); rows->MoveNext())
            names << rows->Field(0).toString();
        names.sort();
        return names;
    }
    int rootId = 0;
    std::unique_ptr<TCustomRootData> root;
};

// Adds up file lengths, not the disk blocks used. Hidden files must be asked for, since
// QDir::Files alone leaves them out.
qint64 ApparentBytes(const QString& pFolder)
{
    qint64 total = 0;
    for (QDirIterator it(pFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        total += QFileInfo(it.next()).size();
    return total;
}

} // namespace

TEST_F(RemoteRootScanTest, AShareScansOverSmbAndARefusedLoginDeletesNothing)
{
    QString whyNot;
    TestSmbd* server = TestSmbd::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    // The test server does not listen on the standard port. The setting holds for later clients
    // too, until SetPort(0) takes it back at the end.
    TSmbClient::SetPort(quint16(server->Port()));
    const QString share = "//" + server->Address() + "/data";
    const QString folder = server->ShareFolder("data");
    // Written straight into the server's folder on disk, so only the scan itself goes over SMB.
    TestEnv::writeFile(folder + "/a/one.bin", QByteArray(5000, 'x'));
    TestEnv::writeFile(folder + "/a/b/it's two.txt", "22");
    TestEnv::writeFile(folder + "/top.txt", QByteArray(100, 'y'));

    // The root's stored login is its SMB login, checked when the root is.
    MakeRoot(share);
    // The login is set on the loaded root, not in its row, and before Scan, whose reach check
    // already uses it.
    root->SetUserName(server->User());
    root->SetPassword(server->Password());
    ASSERT_TRUE(Scan()) << root->ErrorText().toStdString();
    EXPECT_EQ(Live("FILES"), (QStringList{"it's two.txt", "one.bin", "top.txt"}));
    // The root folder's size covers the whole tree: 5000 + 2 + 100 = 5102 bytes.
    EXPECT_EQ(Value("SELECT C_REAL_SIZE FROM " + RemotePrefix + "FOLDERS WHERE PARENT_ID is null").toLongLong(),
              ApparentBytes(folder));

    // A wrong password is refused with the reason; nothing is taken for deleted.
    root->SetPassword("wrong");
    // The file is really gone, so a scan that got as far as comparing would mark its row as
    // deleted. That top.txt stays live below shows that a refused login stops before that.
    QFile::remove(folder + "/top.txt");
    EXPECT_FALSE(Scan());
    EXPECT_TRUE(RootValue("ERROR").toString().contains("access denied"))
        << RootValue("ERROR").toString().toStdString();
    EXPECT_EQ(Live("FILES"), (QStringList{"it's two.txt", "one.bin", "top.txt"}));

    // Without a login the guest is asked, and the share refuses it.
    root->SetUserName(QString());
    root->SetPassword(QString());
    EXPECT_FALSE(Scan());
    EXPECT_EQ(Live("FILES"), (QStringList{"it's two.txt", "one.bin", "top.txt"}));
    TSmbClient::SetPort(0);
}

TEST_F(RemoteRootScanTest, AMountedShareScansAtItsMountPoint)
{
    const QString mount = TestEnv::makeTempDir("cifs-mount");
    TestEnv::writeFile(mount + "/sub/file.txt", "12345");
    TestEnv::writeFile(mount + "/top.bin", QByteArray(300, 'z'));
    // A line in the format of the kernel's mountinfo: the share //srv/Share is mounted at the
    // temporary folder. The root is named //srv/share, so the match has to ignore case.
    TMountTable::SetFixture(
        QString("36 25 0:50 / %1 rw,relatime - cifs //srv/Share rw\n").arg(mount).toUtf8());
    // The mount carries its own login: nothing logs on with the stored one.
    MakeRoot("//srv/share");
    root->SetUserName("nobody-here");
    root->SetPassword("unused");
    // The result is kept and judged later, so that a failed assertion cannot return before the
    // fixture is cleared.
    const bool scanned = Scan();
    TMountTable::ClearFixture();
    ASSERT_TRUE(scanned) << root->ErrorText().toStdString();
    EXPECT_EQ(Live("FILES"), (QStringList{"file.txt", "top.bin"}));
    EXPECT_EQ(Live("FOLDERS"), (QStringList{"sub"}));
    // 5 bytes of file.txt and 300 of top.bin.
    EXPECT_EQ(Value("SELECT C_REAL_SIZE FROM " + RemotePrefix + "FOLDERS WHERE PARENT_ID is null").toLongLong(),
              305);
}

TEST_F(RemoteRootScanTest, ASqlServerCatalogueScansAsATree)
{
    // Declared first so that the fake stays in force until the scan and the checks are done.
    TFakeMSSQLScope fake;
    // Builds one result row from column names and values. Columns a test leaves out, such as
    // create_date below, are missing from the row, so the scan also has to cope without them.
    auto row = [](std::initializer_list<std::pair<const char*, QVariant>> values) {
        QVariantHash r;
        for (const auto& [name, value] : values)
            r.insert(QString::fromLatin1(name), value);
        return r;
    };
    // Answers are given per statement text, so a change to a query in the enumerator has to be
    // repeated here. The database_id 6 ties this row to the file sizes in the next answer.
    TFakeMSSQLConnection::Answer(
        "select create_date, name, database_id, is_read_only, is_auto_shrink_on, state, is_encrypted, "
        "suser_sname(owner_sid) as myowner from sys.databases",
        {row({{"name", "sales"}, {"database_id", 6}, {"state", 0}, {"myowner", "sa"}})});
    TFakeMSSQLConnection::Answer("select database_id, type, sum(cast(size as bigint)) as sumsize from "
                                 "sys.master_files group by database_id, type",
                                 {row({{"database_id", 6}, {"type", 0}, {"sumsize", 10}})});
    // The application's own sessions are left out of the login times, so the text contains this
    // process's name and has to be put together at run time.
    TFakeMSSQLConnection::Answer("select max(login_time) as login_time, dbid from sys.sysprocesses where "
                                 "program_name <> N'" +
                                     QCoreApplication::applicationName() + "' group by dbid",
                                 {});
    TFakeMSSQLConnection::Answer(
        "select max(last_user_seek) as last_user_seek, max(last_user_scan) as last_user_scan, "
        "max(last_user_lookup) "
        "as last_user_lookup, max(last_user_update) as last_user_update, database_id from "
        "sys.dm_db_index_usage_stats group by database_id",
        {});
    TFakeMSSQLConnection::Answer("select max(modify_date) as modify_date from [sales].sys.tables", {});
    // The quote in the table's name tests both ways of quoting: inside a string literal it is
    // doubled, N'O''Brien', while inside brackets it stays single, [O'Brien]. The object_id 11
    // returns in the index query below.
    TFakeMSSQLConnection::Answer(
        "select name, create_date, modify_date, object_id, SCHEMA_NAME(schema_id) as "
        "SCHEMA_NAME from sys.tables",
        {row({{"name", "O'Brien"}, {"object_id", 11}, {"SCHEMA_NAME", "dbo"}})});
    TFakeMSSQLConnection::Answer("select object_id from sys.partitions where data_compression > 0", {});
    TFakeMSSQLConnection::Answer("select object_id, max(last_user_update) as LastUpdate, max(last_user_seek) "
                                 "as LastSeek, max(last_user_scan) "
                                 "as LastScan, max(last_user_lookup) as LastLookup from "
                                 "sys.dm_db_index_usage_stats where database_id = "
                                 "db_id(N'sales') group by object_id",
                                 {});
    // This procedure reports sizes as text with a unit, so the scan has to parse "8 KB" and not
    // read a number.
    TFakeMSSQLConnection::Answer("exec sp_spaceused N'[dbo].[O''Brien]'",
                                 {row({{"data", "8 KB"}, {"index_size", "0 KB"}, {"unused", "0 KB"}})});
    TFakeMSSQLConnection::Answer(
        "select COLUMN_NAME, TABLE_SCHEMA from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = "
        "N'O''Brien' and TABLE_SCHEMA = N'dbo' order by ORDINAL_POSITION",
        {row({{"COLUMN_NAME", "id"}, {"TABLE_SCHEMA", "dbo"}})});
    // A column's size is the sum of its data lengths. The 12 given here is the size checked for
    // the file "id" at the end.
    TFakeMSSQLConnection::Answer("select sum(cast(datalength([id]) as bigint)) as c0 from [dbo].[O'Brien]",
                                 {row({{"c0", 12}})});
    TFakeMSSQLConnection::Answer(
        "select CONSTRAINT_NAME, CONSTRAINT_SCHEMA from INFORMATION_SCHEMA.TABLE_CONSTRAINTS "
        "where TABLE_NAME = N'O''Brien' and TABLE_SCHEMA = N'dbo'",
        {row({{"CONSTRAINT_NAME", "PK_OBrien"}, {"CONSTRAINT_SCHEMA", "dbo"}})});
    // SQL Server pages have 8 KB, so one used page gives 8 * 1024 * 1 = 8192 bytes.
    TFakeMSSQLConnection::Answer(
        "select i.name as IndexName, 8 * 1024 * sum(a.used_pages) as IndexSize from sys.indexes i join "
        "sys.partitions "
        "p on p.object_id = i.object_id and p.index_id = i.index_id join sys.allocation_units a on "
        "a.container_id = "
        "p.partition_id where i.object_id = 11 group by i.object_id, i.index_id, i.name order by i.index_id",
        {row({{"IndexName", "PK_OBrien"}, {"IndexSize", 8192}})});

    MakeRoot("sql://Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=master;Data Source=srv1");
    ASSERT_TRUE(dynamic_cast<TSQLRootData*>(root.get()));
    ASSERT_TRUE(Scan()) << root->ErrorText().toStdString();
    // The catalogue and its table are stored as folders, the column and the index as files.
    // PK_OBrien is answered both as a constraint and as an index but appears only once.
    EXPECT_EQ(Live("FOLDERS"), (QStringList{"O'Brien", "sales"}));
    EXPECT_EQ(Live("FILES"), (QStringList{"PK_OBrien", "id"}));
    EXPECT_EQ(Value("SELECT C_REAL_SIZE FROM " + RemotePrefix + "FILES WHERE CURRENT_NAME = 'id'").toLongLong(),
              12);
}

TEST_F(RemoteRootScanTest, AnUnreachableSqlServerIsTheRootsErrorWithoutItsPassword)
{
    // A port nobody listens on refuses the connection at once, so the test need not sit through a
    // network timeout.
    const int port = LoopbackPort::Free();
    ASSERT_NE(port, 0);
    // The password is part of the root's path here, and the port follows the address after a
    // comma, as SQL Server data sources write it.
    MakeRoot(QString("sql://Provider=SQLOLEDB.1;Password=s3cret-pw;Persist Security Info=True;User ID=sa;"
                     "Initial Catalog=master;Data Source=127.0.0.1,%1")
                 .arg(port));
    bool scanned = true;
    try {
        // An unreachable server has to come back as false with the reason in the ERROR column. An
        // exception leaving Scan counts as a failure of its own.
        scanned = Scan();
    } catch (const std::exception& e) {
        FAIL() << "the check raised: " << e.what();
    }
    EXPECT_FALSE(scanned);
    const QString error = RootValue("ERROR").toString();
    // The driver's own reason, with the server it could not reach.
    EXPECT_TRUE(error.contains("Unable to connect")) << error.toStdString();
    EXPECT_TRUE(error.contains("127.0.0.1")) << error.toStdString();
    // An error text that quoted the connection string would put the password into the ROOTS table
    // for anyone who reads the error.
    EXPECT_FALSE(error.contains("s3cret-pw")) << error.toStdString();
}
