// The writer's statements for every dialect, built on a writer without a
// database: each statement goes to a recorder that can also act as a
// failing server.
#include "CustomDataBase.h"
#include "DBExceptions.h"
#include "ServiceDataBase.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Sent {
    QString SQL;
    QVariantList Values;
};

// An offline writer with its recorder. A statement for which Fail answers
// true raises a database error instead of running.
struct Recorded {
    explicit Recorded(TDBType dialect, const QString& databaseName = QString(), int sqlServerMajor = 10)
    {
        TServiceDataBase::SetDatabaseFolder(TestEnv::sourceDir() + "/db/scripts");
        TServiceDataBase::TOffline o;
        o.Dialect = dialect;
        o.DataTablePreFix = "T_12_";
        o.DataBaseName = databaseName;
        o.SQLServerMajorVersion = sqlServerMajor;
        o.Recorder = [this](const QString& sql, const QVariantList& values) {
            sent.append({sql, values});
            if (Fail && Fail(sql))
                throw EDBError("engine says no", 42, "engine says no", sql, 30);
        };
        db = std::make_unique<TServiceDataBase>(o);
        SetDatabaseErrorLogWriter([this](const QString& text, int type) { logged.append({text, type}); });
        TServiceDataBase::SetEventLogWriter([this](const QString& text, int type) {
            events.append({text, type});
        });
    }
    ~Recorded()
    {
        SetDatabaseErrorLogWriter(nullptr);
        TServiceDataBase::SetEventLogWriter(nullptr);
    }
    QStringList SQL() const
    {
        QStringList list;
        for (const Sent& s : sent)
            list << s.SQL;
        return list;
    }
    // The statements other than the connection test.
    QStringList Statements() const
    {
        QStringList list = SQL();
        list.removeAll(TServiceDataBase::TestConnectionQuery(db->CurrentDB()));
        return list;
    }

    std::function<bool(const QString&)> Fail;
    QList<Sent> sent;
    QList<QPair<QString, int>> logged;
    QList<QPair<QString, int>> events;
    std::unique_ptr<TServiceDataBase> db;
};

const qint64 BigFRN = (1LL << 53) + 1; // a double would store 2^53

TFolderRow Folder()
{
    TFolderRow f;
    f.ParentID = 7;
    f.NSLeft = 3;
    f.FRN = BigFRN;
    f.Name = "it's";
    f.Owner = "root";
    f.Attributes = 16;
    f.FullPath = "/data/it's";
    f.CreationTime = 45000.5;
    return f;
}

TEST(WriterTexts, BuildInsertOneAndSeveralRows)
{
    const QString into = "INTO FV (NAME, FO_ID, ATTRIBUTES, OWNER) VALUES";
    const QString group = "(?,?,?,?)";
    struct Case {
        TDBType d;
        int rows;
        QString expected;
    } cases[] = {
        {FIREBIRD, 1, "INSERT " + into + " " + group},
        {ORACLE, 1, "INSERT " + into + " " + group},
        {ORACLE, 3,
         "INSERT ALL " + into + " " + group + " " + into + " " + group + " " + into + " " + group +
             " SELECT * FROM dual"},
        {MY_SQL, 3, "INSERT " + into + " " + group + "," + group + "," + group},
        {MS_SQL_SERVER, 2, "INSERT " + into + " " + group + "," + group},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TServiceDataBase::BuildInsert(c.d, tt_folderversion, "FV", c.rows), c.expected) << c.d;
    EXPECT_EQ(TServiceDataBase::BuildInsert(MY_SQL, tt_roots, "R", 1), QString());
    EXPECT_EQ(
        TServiceDataBase::BuildInsert(MY_SQL, tt_files, "FI", 1),
        "INSERT INTO FI (PARENT_ID,PARENT_NSLEFT,CURRENT_NAME,C_REAL_SIZE,C_ALLOCATED_SIZE,C_ATTRIBUTES,"
        "C_HARDLINKS,C_FILETYP,C_OWNER,DETECTEDWHILESCAN,C_LASTACCESS_TIME,C_LASTWRITE_TIME,CREATION_TIME) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    EXPECT_EQ(
        TServiceDataBase::BuildExecuteBlockInsert(tt_fileversion, "FIV", 2),
        "EXECUTE BLOCK (P0_0 INTEGER = ?, P0_1 BIGINT = ?, P0_2 BIGINT = ?, P0_3 INTEGER = ?, P0_4 "
        "VARCHAR(255) = ?, P0_5 DOUBLE PRECISION = ?, P0_6 DOUBLE PRECISION = ?, P1_0 INTEGER = ?, P1_1 "
        "BIGINT = ?, P1_2 BIGINT = ?, P1_3 INTEGER = ?, P1_4 VARCHAR(255) = ?, P1_5 DOUBLE PRECISION = ?, "
        "P1_6 DOUBLE PRECISION = ?) AS BEGIN INSERT INTO FIV (FI_ID, REAL_SIZE, ALLOCATED_SIZE, ATTRIBUTES, "
        "OWNER, LASTACCESS_TIME, LASTWRITE_TIME) VALUES (:P0_0, :P0_1, :P0_2, :P0_3, :P0_4, :P0_5, :P0_6); "
        "INSERT INTO FIV (FI_ID, REAL_SIZE, ALLOCATED_SIZE, ATTRIBUTES, OWNER, LASTACCESS_TIME, "
        "LASTWRITE_TIME) VALUES (:P1_0, :P1_1, :P1_2, :P1_3, :P1_4, :P1_5, :P1_6); END");
}

TEST(WriterTexts, ConnectionTestQueries)
{
    const QPair<TDBType, QString> cases[] = {
        {MS_SQL_SERVER, "SELECT getDate()"},
        {MS_ACCESS, "SELECT Date()"},
        {IBM_DB2, "SELECT CURRENT_TIMESTAMP FROM sysibm.sysdummy1"},
        {ORACLE, "SELECT SYSDATE FROM dual"},
        {MY_SQL, "SELECT CURDATE()"},
        {FIREBIRD, "SELECT CURRENT_DATE FROM RDB$DATABASE"},
        {UNDEF, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TServiceDataBase::TestConnectionQuery(c.first), c.second) << c.first;
    EXPECT_THROW(TServiceDataBase::TestConnectionQuery(TDBType(42)), ENotImplemented);
}

TEST(WriterTexts, SchemaPrefixesOnlyOnMySQL)
{
    Recorded my(MY_SQL, "scan");
    EXPECT_EQ(my.db->DBSchemaPreFix(), "`scan`.");
    EXPECT_EQ(my.db->FullDataTablePreFix(), "`scan`.T_12_");
    EXPECT_EQ(my.db->RootsTableName(), "`scan`.ROOTS");
    EXPECT_TRUE(my.db->Command(TServiceDataBase::pc_GetNestedSetsOfFolder)
                    .CommandText()
                    .contains("FROM `scan`.T_12_FOLDERS WHERE"));
    Recorded fb(FIREBIRD);
    EXPECT_EQ(fb.db->DBSchemaPreFix(), "");
    EXPECT_EQ(fb.db->FullDataTablePreFix(), "T_12_");
    EXPECT_EQ(fb.db->Command(TServiceDataBase::pc_GetNestedSetsOfFolder).CommandText(),
              "SELECT NS_RIGHT, NS_LEFT FROM T_12_FOLDERS WHERE FO_ID=?");
}

// The folder insert per dialect: how the procedure is called, and the file
// reference number bound whole (text on Access, a 64-bit integer elsewhere).
TEST(WriterTexts, InsertFolderPerDialect)
{
    const QString values = "(CURRENT_NAME, PARENT_ID, NS_LEFT, NS_RIGHT, C_OWNER, C_ATTRIBUTES, FRN, FLAGS, "
                           "FULL_PATH, CREATION_TIME) VALUES (?,?,?,?,?,?,?,?,?,?)";
    struct Case {
        TDBType d;
        QString database;
        QStringList sql;
        int frnPosition;
    } cases[] = {
        {FIREBIRD, "", {"EXECUTE PROCEDURE InsertT_12_FOLDERSProc(?, ?, ?, ?, ?, ?, ?, ?)"}, 5},
        {MY_SQL,
         "scan",
         {"SET @hm_name=?, @hm_parentID=?, @hm_nsLeft=?, @hm_owner=?, @hm_attributes=?, @hm_frn=?, "
          "@hm_fullpath=?, @hm_creationTime=?",
          "CALL `scan`.InsertT_12_FOLDERSProc(@hm_name, @hm_parentID, @hm_nsLeft, @hm_owner, @hm_attributes, "
          "@hm_frn, @hm_fullpath, @hm_creationTime)"},
         5},
        {MS_SQL_SERVER,
         "",
         {"SET NOCOUNT ON; DECLARE @RETURN_VALUE int; EXEC @RETURN_VALUE = InsertT_12_FOLDERSProc ?, ?, ?, "
          "?, "
          "?, ?, ?, ?; SELECT @RETURN_VALUE AS RETURN_VALUE"},
         5},
        {ORACLE, "", {"BEGIN InsertT_12_FOLDERSProc(?, ?, ?, ?, ?, ?, ?, ?, ?); END;"}, 5},
        {IBM_DB2, "", {"INSERT INTO T_12_FOLDERS " + values}, 6},
        {MS_ACCESS, "", {"INSERT INTO T_12_FOLDERS " + values}, 6},
    };
    for (const Case& c : cases) {
        Recorded r(c.d, c.database);
        r.db->AdjustInsertFolderProcedureOwner();
        r.sent.clear();
        TFolderRow f = Folder();
        r.db->ExecuteInsertFolderQuery(f, -1);
        ASSERT_EQ(r.SQL(), c.sql) << c.d;
        const QVariantList& v = r.sent.first().Values;
        ASSERT_GT(v.size(), c.frnPosition) << c.d;
        EXPECT_EQ(v[0], QVariant("it's")) << c.d;
        EXPECT_EQ(v[1], QVariant(7)) << c.d; // the parent object's ID
        if (c.d == MS_ACCESS) {
            EXPECT_EQ(v[c.frnPosition], QVariant(QString("9007199254740993")));
        } else {
            EXPECT_EQ(v[c.frnPosition].metaType().id(), QMetaType::LongLong) << c.d;
            EXPECT_EQ(v[c.frnPosition].toLongLong(), BigFRN) << c.d;
        }
        // Access appends the creation time for the run only.
        EXPECT_EQ(r.db->Command(TServiceDataBase::pc_InsertFolder).IndexOf("@creationTime") >= 0,
                  c.d != MS_ACCESS)
            << c.d;
    }
}

TEST(WriterTexts, AccessAppendsTimeParametersOnlyForARun)
{
    for (TDBType d : {MS_ACCESS, FIREBIRD}) {
        Recorded r(d);
        const int between = d == MS_ACCESS ? 6 : 9;
        EXPECT_EQ(r.db->Command(TServiceDataBase::pc_UpdateCachedFolderSizes).ParamCount(), between) << d;
        const int fileParams = r.db->Command(TServiceDataBase::pc_InsertFile).ParamCount();
        EXPECT_EQ(fileParams, d == MS_ACCESS ? 10 : 13);

        TFileRow file;
        file.Name = QString(300, 'n');
        file.FileType = "TXT";
        r.db->ExecuteInsertFileQuery(file);
        ASSERT_EQ(r.sent.size(), 1);
        EXPECT_EQ(r.sent[0].Values.size(), 13) << d;
        EXPECT_EQ(r.sent[0].Values[2].toString().size(), 254); // a longer name keeps 254 characters
        EXPECT_EQ(r.sent[0].Values[7], QVariant("txt"));

        // A failed run leaves exactly the prepared parameters.
        r.Fail = [](const QString&) { return true; };
        EXPECT_THROW(r.db->ExecuteInsertFileQuery(file), EBaseDBException);
        EXPECT_EQ(r.db->Command(TServiceDataBase::pc_InsertFile).ParamCount(), fileParams) << d;
    }
}

TEST(WriterTexts, FailingStatementIsRepeatedOnceAfterReconnect)
{
    // Fails once, then succeeds: the caller sees success and one log entry.
    {
        Recorded r(FIREBIRD);
        int failures = 1;
        r.Fail = [&](const QString& sql) { return sql.startsWith("DELETE") && failures-- > 0; };
        r.db->ExecuteStatement("DELETE FROM X", true, true, false, 2);
        // The reconnect looks whether ROOTS needs newer columns.
        EXPECT_EQ(r.Statements(),
                  QStringList({"DELETE FROM X",
                               "SELECT 1 FROM RDB$RELATIONS WHERE UPPER(RDB$RELATION_NAME) = 'ROOTS'",
                               "DELETE FROM X"}));
        ASSERT_EQ(r.logged.size(), 1);
        EXPECT_TRUE(r.logged[0].first.contains("engine says no (sql query: DELETE FROM X)"));
        EXPECT_TRUE(r.logged[0].first.contains("Command Timeout: 30 Seconds"));
    }
    // Always fails: one retry, then the error with the statement and time-out.
    {
        Recorded r(FIREBIRD);
        r.Fail = [](const QString& sql) { return sql.startsWith("DELETE"); };
        try {
            r.db->ExecuteStatement("DELETE FROM X", true, true, false, 2);
            FAIL() << "no error";
        } catch (const EBaseDBException& e) {
            EXPECT_EQ(e.Message(),
                      "engine says no (sql query: DELETE FROM X)\r\nCommand Timeout: 30 Seconds");
            EXPECT_EQ(e.ErrorCode(), 42);
        }
        EXPECT_EQ(r.Statements().size(), 3);
    }
    // Without reconnect: raised at once, nothing logged.
    {
        Recorded r(FIREBIRD);
        r.Fail = [](const QString&) { return true; };
        EXPECT_THROW(r.db->ExecuteStatement("DELETE FROM X", true, false, false, 2), EBaseDBException);
        EXPECT_EQ(r.SQL(), QStringList({"DELETE FROM X"}));
        EXPECT_TRUE(r.logged.isEmpty());
        r.sent.clear();
        r.db->SetNeverTryReconnect(true);
        EXPECT_THROW(r.db->ExecuteStatement("DELETE FROM X", true, true, false, 2), EBaseDBException);
        EXPECT_EQ(r.SQL().size(), 1);
    }
}

TEST(WriterTexts, TransactionsOnlyWhereTheDialectHasThem)
{
    {
        Recorded r(MS_ACCESS);
        EXPECT_TRUE(r.db->BeginTrans());
        EXPECT_TRUE(r.db->CommitTrans());
        EXPECT_TRUE(r.db->RollbackTrans());
        EXPECT_TRUE(r.sent.isEmpty());
    }
    {
        // The MySQL tables keep transactions.
        Recorded r(MY_SQL);
        EXPECT_TRUE(r.db->BeginTrans());
        EXPECT_TRUE(r.db->CommitTrans());
        EXPECT_EQ(r.SQL(), QStringList({"BeginTrans", "CommitTrans"}));
    }
    Recorded r(FIREBIRD);
    EXPECT_TRUE(r.db->CommitTrans()); // none open: nothing to do
    EXPECT_TRUE(r.sent.isEmpty());
    EXPECT_TRUE(r.db->BeginTrans());
    EXPECT_TRUE(r.db->InTransaction());
    r.Fail = [](const QString& sql) { return sql == "RollbackTrans"; };
    EXPECT_FALSE(r.db->RollbackTrans());
    ASSERT_EQ(r.logged.size(), 1);
    EXPECT_EQ(r.logged[0].second, 2);
    EXPECT_TRUE(r.logged[0].first.contains("SQL: RollbackTrans"));
    EXPECT_TRUE(r.logged[0].first.contains("Error Type: EDBError")) << r.logged[0].first.toStdString();
}

TEST(WriterTexts, ParameterisedStatementBindsOnlyItsOwnValues)
{
    Recorded r(ORACLE);
    r.db->ExecuteParamStatement("UPDATE A SET X=? WHERE Y=? AND Z=?", {1, 2, 3});
    r.db->ExecuteParamStatement("UPDATE B SET X=?", {"it's"});
    ASSERT_EQ(r.sent.size(), 2);
    EXPECT_EQ(r.sent[1].Values, QVariantList({"it's"}));
}

TEST(WriterTexts, DroppingTablesPerDialect)
{
    struct Case {
        TDBType d;
        QStringList sql;
    } cases[] = {
        {MS_SQL_SERVER, {"DROP TABLE T_1_FileVersion"}},
        {MY_SQL, {"DROP TABLE T_1_FileVersion"}},
        // Oracle asks before it drops the procedure and the sequence.
        {ORACLE,
         {"SELECT 1 FROM ALL_PROCEDURES WHERE OBJECT_NAME = 'INSERTT_1_FOLDERSPROC'",
          "DROP TABLE T_1_FileVersion",
          "select 1 from ALL_SEQUENCES where Sequence_name = 'T_1_FILEVERSION_SEQ'"}},
        {FIREBIRD,
         {"SELECT 1 FROM RDB$PROCEDURES WHERE UPPER(RDB$PROCEDURE_NAME) = 'INSERTT_1_FOLDERSPROC'",
          "DROP TABLE T_1_FileVersion", "DROP SEQUENCE \"T_1_FILEVERSION_SEQ\""}},
    };
    for (const Case& c : cases) {
        Recorded r(c.d);
        EXPECT_TRUE(
            r.db->DropDataTable(tt_fileversion, "T_1_", !(c.d == ORACLE || c.d == FIREBIRD), false, true));
        EXPECT_EQ(r.Statements(), c.sql) << c.d;
    }
    // A table that fails to drop does not stop the others.
    Recorded r(MS_SQL_SERVER);
    r.Fail = [](const QString& sql) { return sql == "DROP TABLE T_1_FileVersion"; };
    EXPECT_FALSE(r.db->DropDataTables("T_1_", QString(), false, true));
    EXPECT_EQ(r.Statements(),
              QStringList({"DROP TABLE T_1_FileVersion", "DROP TABLE T_1_FolderVersion",
                           "DROP TABLE T_1_FILES", "DROP TABLE T_1_FOLDERS",
                           "SELECT 1 FROM sysobjects WHERE ID = object_id('InsertT_1_FOLDERSProc')"}));
    ASSERT_EQ(r.events.size(), 1);
    EXPECT_TRUE(r.events[0].first.startsWith("Error while trying to delete table \"T_1_FileVersion\": "));
}

TEST(WriterTexts, TriggerAndSequenceNamesWithoutPrefix)
{
    Recorded r(ORACLE);
    r.db->CreateSequence(tt_folders, QString());
    r.db->CreateAutoKeyTrigger(tt_folders, QString());
    EXPECT_EQ(r.Statements(),
              QStringList({"CREATE SEQUENCE FOLDERS_SEQ",
                           "CREATE TRIGGER \"FOLDERS_AUTOKEY\" BEFORE INSERT ON FOLDERS FOR EACH ROW "
                           "BEGIN SELECT FOLDERS_SEQ.NEXTVAL INTO :NEW.FO_ID FROM DUAL; END;"}));
    // Failures are logged, never raised.
    r.Fail = [](const QString&) { return true; };
    r.db->CreateSequence(tt_files, "T_1");
    ASSERT_FALSE(r.logged.isEmpty());
    EXPECT_TRUE(r.logged.last().first.contains("Failed to create SEQUENCE for table FILES."));
    EXPECT_EQ(r.logged.last().second, 1);
}

// Moving a re-scan's tables: the old tables go and the new ones are filled
// inside one transaction; the source is dropped only after it committed.
TEST(WriterTexts, MoveDataTablesKeepsTheOldTablesWhenTheCopyFails)
{
    Recorded ok(MS_SQL_SERVER);
    ok.db->MoveDataTables("NEW_T_1_", "T_1_");
    QStringList sql = ok.Statements();
    const int commit = sql.indexOf("CommitTrans");
    ASSERT_GT(commit, 0);
    EXPECT_EQ(sql.first(), "BeginTrans");
    EXPECT_EQ(sql[commit - 1], "SET IDENTITY_INSERT T_1_FileVersion ON; INSERT INTO T_1_FileVersion (" +
                                   TableColumnList(tt_fileversion) + ")  SELECT " +
                                   TableColumnList(tt_fileversion) +
                                   " FROM NEW_T_1_FileVersion; SET IDENTITY_INSERT T_1_FileVersion OFF;");

    Recorded bad(MS_SQL_SERVER);
    bad.Fail = [](const QString& s) { return s.contains("INSERT INTO T_1_FILES"); };
    EXPECT_THROW(bad.db->MoveDataTables("NEW_T_1_", "T_1_"), EBaseDBException);
    sql = bad.Statements();
    EXPECT_TRUE(sql.contains("RollbackTrans"));
    EXPECT_FALSE(sql.contains("CommitTrans"));
    for (const QString& s : sql)
        EXPECT_FALSE(s.contains("DROP TABLE NEW_T_1_")) << s.toStdString();

    Recorded fb(FIREBIRD);
    fb.db->MoveAllContent("NEW_T_1_", "T_1_");
    fb.db->MoveDataTables("NEW_T_1_", "T_1_");
    EXPECT_TRUE(fb.Statements().isEmpty());
}

TEST(WriterTexts, IndexUpkeepPerDialect)
{
    {
        Recorded r(MS_ACCESS);
        r.db->CreateIndex("I", "T", "A", false, false);
        EXPECT_TRUE(r.Statements().isEmpty());
    }
    {
        Recorded r(MS_SQL_SERVER);
        r.db->CreateIndex("I", "T", "A, B", true, false, "C");
        r.db->RebuildIndex("I", "T");
        r.db->UpdateStatistics("T");
        EXPECT_EQ(r.Statements(), QStringList({"CREATE CLUSTERED INDEX I ON T (A, B) INCLUDE (C)",
                                               "ALTER INDEX I on T REBUILD", "UPDATE STATISTICS T"}));
    }
    {
        Recorded r(MY_SQL);
        r.db->RebuildIndex("I", "T");
        r.db->UpdateStatistics("T");
        r.db->RebuildFragmentedIndexes();
        EXPECT_TRUE(r.Statements().isEmpty());
    }
    {
        Recorded r(FIREBIRD);
        r.db->CreateIndex("I", "T", "A", true, false);
        r.db->RebuildIndex("I", "T");
        EXPECT_EQ(r.Statements(),
                  QStringList({"CREATE INDEX I ON T (A)", "ALTER INDEX I INACTIVE", "ALTER INDEX I ACTIVE"}));
        // Creation failures are warnings, never errors of the caller.
        r.Fail = [](const QString&) { return true; };
        r.db->CreateIndex("J", "T", "A", false, false);
        ASSERT_EQ(r.logged.size(), 1);
        EXPECT_TRUE(r.logged[0].first.contains("Error while creating database performance object:"));
        EXPECT_FALSE(r.db->DropIndex("J", "T", false));
    }
    {
        Recorded r(MS_SQL_SERVER);
        TServiceDataBase::SetMinIndexFragmentation(100);
        r.db->RebuildFragmentedIndexes();
        EXPECT_TRUE(r.Statements().isEmpty());
        TServiceDataBase::SetMinIndexFragmentation(20);
        r.db->RebuildFragmentedIndexes();
        ASSERT_EQ(r.Statements().size(), 1);
        EXPECT_TRUE(r.Statements()[0].endsWith("WHERE (indstats.avg_fragmentation_in_percent > 20) and "
                                               "(OBJECT_NAME(ind.OBJECT_ID) like 'T_12_%')"));
    }
}

TEST(WriterTexts, DatabaseNamesMustBeIdentifiers)
{
    for (const char* good : {"scan", "Scan_2024", "db-1", "x$"})
        EXPECT_EQ(TServiceDataBase::CheckedDatabaseName(good), QString(good));
    for (const char* bad : {"", "a b", "x]; DROP TABLE ROOTS --", "x`y", "x'y", "a.b"})
        EXPECT_THROW(TServiceDataBase::CheckedDatabaseName(bad), EInvalidArgumentValue) << bad;
    EXPECT_THROW(Recorded(MS_SQL_SERVER, "x] DROP"), EInvalidArgumentValue);

    Recorded r(MS_SQL_SERVER, "scan");
    r.db->AlterDatabaseSizeGrowth(51200);
    EXPECT_EQ(r.Statements(),
              QStringList({"ALTER DATABASE [scan] MODIFY FILE( NAME = N'scan' , FILEGROWTH = 51200KB )"}));
}

TEST(WriterTexts, RootStatusIsBound)
{
    Recorded r(FIREBIRD);
    r.db->SetRootStatus(4, "Scanning 'x'");
    ASSERT_EQ(r.sent.size(), 1);
    EXPECT_EQ(r.sent[0].SQL, "UPDATE ROOTS SET STATUS=? WHERE ROOT_ID=?");
    EXPECT_EQ(r.sent[0].Values, QVariantList({"Scanning 'x'", 4}));
}

} // namespace
