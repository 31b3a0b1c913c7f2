// The writer on real engines: an embedded Firebird file and the private
// MariaDB server.
#include "ServiceDataBase.h"
#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBExceptions.h"
#include "FirebirdEmbedded.h"
#include "SchemaSQL.h"
#include "ServiceDataBaseList.h"
#include "TcpForwarder.h"
#include "TestEnv.h"
#include "TestMariaDB.h"
#include "WriterTestFixture.h"

#include <gtest/gtest.h>

namespace {

const qint64 BigFRN = (1LL << 53) + 1;

class WriterOnEngine : public TWriterTestFixture {
protected:
    // Through a forwarder, so that the address stays when the server restarts.
    QString MariaDBConnectionString() override
    {
        database = GetConnectionStringODBCDatabase(server->CreateDatabase());
        forwarder = std::make_unique<TcpForwarder>(server->Port());
        return BuildConnectionString(MY_SQL, "127.0.0.1", false, false, forwarder->Port(),
                                     "{MySQL ODBC 5.1 Driver}", database, server->Password(), server->User());
    }
    int Count(const QString& table) { return Value("SELECT COUNT(*) FROM " + table).toInt(); }

    // Sizes past 32 bits.
    static TFileRow File(int parent, const QString& name)
    {
        return TWriterTestFixture::File(parent, name, (1LL << 40) + 3, 32);
    }
    static TFolderRow TopFolder(TServiceDataBase& db)
    {
        TFolderRow top;
        top.ParentID = -1;
        top.Name = "top";
        db.ExecuteInsertFolderQuery(top, -1);
        return top;
    }

    static TFileRows Files(int parent, int n, const QString& stem)
    {
        TFileRows list;
        for (int i = 0; i < n; ++i)
            list << File(parent, stem + QString::number(i));
        return list;
    }

    std::unique_ptr<TcpForwarder> forwarder;
    QString database;
};

TEST_P(WriterOnEngine, SchemaObjectsAreMadeFromTheScriptsAndDroppedAgain)
{
    auto db = Writer();
    const TDBType d = GetParam();
    const QString schema = d == MY_SQL ? database : QString();
    for (TDBTableType t : {tt_folders, tt_files, tt_folderversion, tt_fileversion})
        EXPECT_TRUE(db->TableExists(PrefixedTableName(t, Prefix))) << t;
    EXPECT_TRUE(db->InsertProcedureExists(tt_folders));
    EXPECT_FALSE(db->TableExists("NO_SUCH_TABLE"));
    const QString foreignKeys = d == FIREBIRD
                                    ? "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                      "RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"
                                    : "SELECT COUNT(*) FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS WHERE "
                                      "CONSTRAINT_SCHEMA = '" +
                                          database + "'";
    EXPECT_EQ(Value(foreignKeys).toInt(), 4);
    if (d == FIREBIRD) {
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0").toInt(), 4);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0").toInt(), 4);
    }

    // Indexes of the tables, made once even when asked twice, and dropped.
    const QString files = db->FullDataTablePreFix() + "FILES";
    const auto indexes = StandardIndexes(tt_files, Prefix + "FILES", d, false);
    ASSERT_FALSE(indexes.isEmpty());
    for (const TIndexDefinition& i : indexes) {
        db->CreateIndex(i.Name, files, i.Columns, i.Clustered, true);
        db->CreateIndex(i.Name, files, i.Columns, i.Clustered, true);
        EXPECT_TRUE(db->IndexExists(i.Name, files)) << i.Name.toStdString();
    }
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_TRUE(db->DropIndex(indexes[0].Name, files, true));
    EXPECT_FALSE(db->IndexExists(indexes[0].Name, files));
    EXPECT_FALSE(db->DropIndex(indexes[0].Name, files, true)); // gone: false, no log entry
    EXPECT_TRUE(logged.isEmpty());

    EXPECT_TRUE(db->DropDataTables(db->DBSchemaPreFix() + Prefix, db->DBSchema(), true, true));
    const auto events = Events();
    EXPECT_TRUE(events.isEmpty()) << events.value(0).first.toStdString();
    for (TDBTableType t : {tt_folders, tt_files, tt_folderversion, tt_fileversion})
        EXPECT_FALSE(db->TableExists(PrefixedTableName(t, Prefix))) << t;
    EXPECT_FALSE(db->InsertProcedureExists(tt_folders));
    if (d == FIREBIRD) {
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0").toInt(), 0);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0").toInt(), 0);
    } else {
        EXPECT_EQ(
            Value("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = ?", {schema}).toInt(),
            0);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_SCHEMA = ?", {schema})
                      .toInt(),
                  0);
    }
    // Dropping what is not there with the existence check is no failure, and
    // the tables can be made again (nothing of the old ones is in the way).
    EXPECT_TRUE(db->DropDataTables(db->DBSchemaPreFix() + Prefix, db->DBSchema(), true, true));
    TServiceDataBase again(cs, 30, Prefix, QString(), true, true, false, true);
    EXPECT_TRUE(again.InsertProcedureExists(tt_folders));
}

TEST_P(WriterOnEngine, FoldersAndFilesLandWithTheirKeys)
{
    auto db = Writer();
    const QString p = db->FullDataTablePreFix();

    TFolderRow top;
    top.ParentID = -1;
    top.NSLeft = 1;
    top.FRN = BigFRN;
    top.Name = "top";
    top.FullPath = "/top";
    db->ExecuteInsertFolderQuery(top, -1);
    EXPECT_GT(top.ID, 0);

    // Names with quotes, backslashes and characters outside Latin-1 arrive whole.
    TFolderRow child;
    child.ParentID = top.ID;
    child.NSLeft = 2;
    child.FRN = BigFRN + 1;
    child.Name = QString::fromUtf8("it's \\ \xe6\x96\x87");
    child.FullPath = "/top/" + child.Name;
    db->ExecuteInsertFolderQuery(child, -1); // -1: the parent record's ID
    EXPECT_EQ(child.ID, top.ID + 1);
    EXPECT_EQ(Value("SELECT PARENT_ID FROM " + p + "FOLDERS WHERE FO_ID = ?", {child.ID}).toInt(), top.ID);
    EXPECT_EQ(Value("SELECT FRN FROM " + p + "FOLDERS WHERE FO_ID = ?", {child.ID}).toLongLong(), BigFRN + 1);
    EXPECT_EQ(
        Value("SELECT CURRENT_NAME FROM " + p + "FOLDERS WHERE FULL_PATH = ?", {child.FullPath}).toString(),
        child.Name);
    EXPECT_EQ(Count(p + "FolderVersion"), 2); // the procedure writes the version rows
    db->ExecuteInsertFolderVersionQuery(child);
    EXPECT_EQ(Count(p + "FolderVersion"), 3);

    // One row by itself, then a batch larger than one multi-row statement.
    TFileRow single = File(top.ID, QString(300, 'x'));
    db->ExecuteInsertFileQuery(single);
    const TFileRows batch = Files(child.ID, 120, "f");
    db->InsertFiles(batch);
    db->InsertFiles({});
    EXPECT_EQ(Count(p + "FILES"), 121);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + p + "FILES WHERE PARENT_ID = ?", {child.ID}).toInt(), 120);
    EXPECT_EQ(Value("SELECT MAX(CHAR_LENGTH(CURRENT_NAME)) FROM " + p + "FILES").toInt(), 254);
    auto rows = Check()->Query("SELECT C_REAL_SIZE, C_FILETYP, DETECTEDWHILESCAN, C_LASTWRITE_TIME FROM " +
                                   p + "FILES WHERE CURRENT_NAME = ?",
                               {"f119"});
    ASSERT_FALSE(rows->Eof());
    EXPECT_EQ(rows->Field(0).toLongLong(), (1LL << 40) + 3);
    EXPECT_EQ(rows->Field(1).toString(), "txt");
    EXPECT_EQ(rows->Field(2).toInt(), 1);
    EXPECT_DOUBLE_EQ(rows->Field(3).toDouble(), 45000.5);
    rows->Close();

    // Version rows: one by itself, then only the files flagged for one.
    TFileRow stored = File(top.ID, "v");
    stored.ID = Value("SELECT MIN(FI_ID) FROM " + p + "FILES").toInt();
    db->ExecuteInsertFileVersionQuery(stored);
    TFileRows changed = {stored, stored};
    changed[0].ScanFlags = {TScanFlag::sfUpdateSizes, TScanFlag::sfCreateNewFileVersion};
    changed[1].ScanFlags = {TScanFlag::sfUpdateSizes};
    db->ExecuteInsertFilesVersionQuery(changed);
    changed[0].ScanFlags = {};
    db->ExecuteInsertFilesVersionQuery(changed); // nothing selected: nothing sent
    EXPECT_EQ(Count(p + "FileVersion"), 2);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + p + "FileVersion WHERE FI_ID = ? AND REAL_SIZE = ?",
                    {stored.ID, qlonglong((1LL << 40) + 3)})
                  .toInt(),
              2);
}

TEST_P(WriterOnEngine, ErrorsCarryTheDatabaseTextTheStatementAndTheTimeOut)
{
    auto db = Writer();
    const QString sql = "INSERT INTO NO_SUCH_TABLE (X) VALUES (1)";
    try {
        db->ExecuteStatement(sql);
        FAIL() << "no error";
    } catch (const EBaseDBException& e) {
        const QString text = GetParam() == FIREBIRD ? "Table unknown" : "doesn't exist";
        EXPECT_TRUE(e.Message().contains(text, Qt::CaseInsensitive)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("(sql query: " + sql + ")"));
        EXPECT_TRUE(e.Message().contains("Command Timeout: 30 Seconds"));
    }
    // The connection was alive: the writer is still usable.
    EXPECT_EQ(db->TestConnection(), 0);

    // A failed folder insert is an error of the root, logged with the directory.
    char rootObject = 0;
    QStringList rootErrors;
    TWriterRootLink link;
    link.SetError = [&](const QString& m, int) { rootErrors << m; };
    db->SetRoot(reinterpret_cast<TCustomRootData*>(&rootObject), link);
    db->DropInsertProcedure(tt_folders, Prefix);
    TFolderRow f;
    f.Name = "lost";
    EXPECT_THROW(db->ExecuteInsertFolderQuery(f, -1), EBaseDBException);
    ASSERT_FALSE(rootErrors.isEmpty());
    EXPECT_TRUE(rootErrors.last().startsWith("Database error: "));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.last().first.contains("ExecuteInsertFolderQuery (Directory: lost):"));
    EXPECT_EQ(logged.last().second, 1);
    db->SetRoot(nullptr);
}

TEST_P(WriterOnEngine, WriterListSharesWritersByPrefix)
{
    TServiceDataBaseList list(Writer());
    TServiceDataBase* first = list.GetItem("T_2_");
    EXPECT_EQ(list.GetItem("T_2_"), first);
    EXPECT_NE(list.DefaultDatabase(), first);
    EXPECT_EQ(list.GetItem(QString()), list.DefaultDatabase());
    EXPECT_TRUE(first->TableExists("T_2_FILES"));
    // A clone takes the source's time-out when given 0.
    TServiceDataBase clone(*first, 0, true);
    EXPECT_EQ(clone.TimeOut(), 30);
    EXPECT_EQ(clone.DataTablePreFix(), "T_2_");
}

// A transaction whose connection goes is not reported as written, and a
// batch of new files is written again once, as a whole, after the reconnect.
TEST_P(WriterOnEngine, LostConnectionNeverLosesOrDoublesABatch)
{
    auto db = Writer();
    const QString p = db->FullDataTablePreFix();
    const TFolderRow top = TopFolder(*db);

    if (GetParam() == FIREBIRD) {
        ASSERT_TRUE(db->BeginTrans());
        db->ExecuteInsertFileQuery(File(top.ID, "in-transaction"), false);
        DropWriterConnection(*db);
        EXPECT_FALSE(db->CommitTrans());
        EXPECT_TRUE(db->IsConnected());
        EXPECT_EQ(
            Value("SELECT COUNT(*) FROM " + p + "FILES WHERE CURRENT_NAME = ?", {"in-transaction"}).toInt(),
            0);
        // A statement inside a transaction whose connection went is not
        // repeated alone: the caller learns that the transaction is gone.
        ASSERT_TRUE(db->BeginTrans());
        DropWriterConnection(*db);
        EXPECT_THROW(db->ExecuteInsertFileQuery(File(top.ID, "half")), EBaseDBException);
        EXPECT_FALSE(db->CommitTrans());
        EXPECT_EQ(Value("SELECT COUNT(*) FROM " + p + "FILES WHERE CURRENT_NAME = ?", {"half"}).toInt(), 0);
    }
    DropWriterConnection(*db);
    db->InsertFiles(Files(top.ID, 80, "b"));
    EXPECT_EQ(Count(p + "FILES"), 80);
    // Reconnecting is not tried when switched off: the batch fails loudly.
    db->SetNeverTryReconnect(true);
    DropWriterConnection(*db);
    EXPECT_THROW(db->InsertFiles(Files(top.ID, 3, "c")), EBaseDBException);
    EXPECT_EQ(Count(p + "FILES"), 80);
}

// A batch written as one transaction is repeated as a whole, once, after a
// failure: nothing of the failed attempt stays, nothing is written twice.
TEST_P(WriterOnEngine, OneTransactionIsRepeatedAsAWholeOnceAfterAFailure)
{
    auto db = Writer();
    const QString p = db->FullDataTablePreFix();
    const TFolderRow top = TopFolder(*db);

    int runs = 0;
    db->WriteAsOneTransaction([&] {
        ++runs;
        db->InsertFiles(Files(top.ID, 30, "w"));
        if (runs == 1)
            throw EBaseDBException("The statement failed.", -1);
        db->InsertFiles(Files(top.ID, 30, "x"));
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Count(p + "FILES"), 60);

    // Failing again raises, and the rows of both attempts are gone.
    runs = 0;
    EXPECT_THROW(db->WriteAsOneTransaction([&] {
        ++runs;
        db->InsertFiles(Files(top.ID, 5, "y"));
        db->ExecuteStatement("INSERT INTO NO_SUCH_TABLE VALUES (1)", false, false);
    }),
                 EBaseDBException);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Count(p + "FILES"), 60);

    // Without reconnecting there is no second attempt; the setting stays.
    db->SetNeverTryReconnect(true);
    runs = 0;
    EXPECT_THROW(db->WriteAsOneTransaction([&] {
        ++runs;
        throw EBaseDBException("The statement failed.", -1);
    }),
                 EBaseDBException);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(db->NeverTryReconnect());
    db->SetNeverTryReconnect(false);
    EXPECT_FALSE(db->InTransaction());
    db->InsertFiles(Files(top.ID, 2, "z"));
    EXPECT_EQ(Count(p + "FILES"), 62);
}

INSTANTIATE_TEST_SUITE_P(Engines, WriterOnEngine, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const auto& info) { return info.param == FIREBIRD ? "Firebird" : "MariaDB"; });

// The server dies between two batches and comes back: the writer reconnects
// once and writes the second batch exactly once.
TEST(WriterOnMariaDB, KilledServerIsReconnectedAndTheBatchWrittenOnce)
{
    QString whyNot;
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    TServiceDataBase::SetDatabaseFolder(TestEnv::binDir() + "/database");
    // What was committed before the crash must survive it.
    ASSERT_TRUE(server->RunAsRoot("SET GLOBAL innodb_flush_log_at_trx_commit=1"));
    const QString name = GetConnectionStringODBCDatabase(server->CreateDatabase());
    TcpForwarder forwarder(server->Port());
    const QString cs = BuildConnectionString(MY_SQL, "127.0.0.1", false, false, forwarder.Port(), "{MySQL}",
                                             name, server->Password(), server->User());
    TServiceDataBase db(cs, 30, TWriterTestFixture::Prefix, QString(), true, false, false, true);
    TFolderRow top;
    top.ParentID = -1;
    top.Name = "top";
    db.ExecuteInsertFolderQuery(top, -1);
    ASSERT_GT(top.ID, 0);
    TFileRows first, second;
    for (int i = 0; i < 90; ++i) {
        TFileRow f;
        f.ParentID = top.ID;
        f.Name = "a" + QString::number(i);
        first << f;
        f.Name = "b" + QString::number(i);
        second << f;
    }
    db.InsertFiles(first);

    server->Kill();
    server = TestMariaDB::Get(&whyNot);
    ASSERT_NE(server, nullptr) << whyNot.toStdString();
    forwarder.SetTarget(server->Port());

    db.InsertFiles(second);
    auto check = TDBConnection::Create(cs);
    check->Open();
    EXPECT_EQ(check->Query("SELECT COUNT(*) FROM " + TWriterTestFixture::Prefix + "FILES")->Field(0).toInt(),
              180);
    EXPECT_EQ(check->Query("SELECT COUNT(DISTINCT CURRENT_NAME) FROM " + TWriterTestFixture::Prefix + "FILES")
                  ->Field(0)
                  .toInt(),
              180);
    // The prepared commands were made anew: folders go in again.
    TFolderRow next;
    next.Name = "next";
    db.ExecuteInsertFolderQuery(next, top.ID);
    EXPECT_GT(next.ID, top.ID);
}

} // namespace
