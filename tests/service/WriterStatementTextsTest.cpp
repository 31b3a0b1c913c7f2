// The writer's statements for every dialect, built on a writer without a
// database: each statement goes to a recorder that can also act as a
// failing server.
#include "AgentEventLog.h"
#include "CustomDataBase.h"
#include "DBExceptions.h"
#include "ScanController.h"
#include "ScanRecordsFixture.h"
#include "ServiceDataBase.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QHash>

#include <functional>

namespace {

// One statement as the writer handed it over, with the values bound to its placeholders in their
// order. Transaction steps arrive here too, as the texts "BeginTrans", "CommitTrans" and
// "RollbackTrans".
struct Sent {
    QString SQL;
    QVariantList Values;
};

// An offline writer with its recorder. A statement for which Fail answers
// true raises a database error instead of running; a query gets the rows
// Answers holds for its text.
struct Recorded {
    // The callbacks set up below capture this, so a Recorded has to stay where it was built. The
    // declared destructor and the unique_ptr member see to that: the type can be neither copied
    // nor moved. The default prefix T_12_ is the one most expected statements below carry.
    explicit Recorded(TDBType dialect, const QString& databaseName = QString(), int sqlServerMajor = 10,
                      const QString& tablePrefix = "T_12_")
    {
        TServiceDataBase::SetDatabaseFolder(TestEnv::sourceDir() + "/db/scripts");
        TServiceDataBase::TOffline o;
        o.Dialect = dialect;
        o.DataTablePreFix = tablePrefix;
        o.DataBaseName = databaseName;
        o.SQLServerMajorVersion = sqlServerMajor;
        // The statement is appended before Fail is asked, so a failing one shows up in the list as
        // well and repeated attempts can be counted. The 42 and the 30 come back in the tests as
        // the error code and as the "Command Timeout: 30 Seconds" line.
        o.Recorder = [this](const QString& sql, const QVariantList& values) {
            sent.append({sql, values});
            if (Fail && Fail(sql))
                throw EDBError("engine says no", 42, "engine says no", sql, 30);
        };
        // Looked up by the exact text, without regard to the bound values. A query without an
        // entry gets an empty list, which means no rows, so existence checks answer "not there"
        // unless a test says otherwise.
        o.Answer = [this](const QString& sql, const QVariantList&) { return Answers.value(sql); };
        db = std::make_unique<TServiceDataBase>(o);
        // Set after the writer is built: if make_unique throws, the destructor will not run, and
        // nothing must then be left pointing at the dead object. The log writer is one for the
        // whole process, so with several Recorded alive the one made last receives the entries.
        SetDatabaseErrorLogWriter([this](const QString& text, int type) { logged.append({text, type}); });
    }
    // Takes the callback back before the members go, since it captures this and would append to a
    // destroyed list.
    ~Recorded() { SetDatabaseErrorLogWriter(nullptr); }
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
        // A reconnect sends the connection test as well. Dropping its text, which depends on the
        // dialect, leaves the statements a test is about.
        list.removeAll(TServiceDataBase::TestConnectionQuery(db->CurrentDB()));
        return list;
    }

    // May stay empty, which means that nothing fails. The recorder tests for that first, because
    // calling an empty std::function throws.
    std::function<bool(const QString&)> Fail;
    QHash<QString, QList<QVariantList>> Answers;
    QList<Sent> sent;
    QList<QPair<QString, int>> logged;
    // What the writer wrote to the event log since it was made.
    QList<QPair<QString, int>> Events() const { return agentEvents.Read(); }
    TAgentEventLog agentEvents;
    // Declared last and therefore destroyed first: whatever the writer still sends while it closes
    // finds the recorder's lists and Fail alive.
    std::unique_ptr<TServiceDataBase> db;
};

const qint64 TextsBigFRN = (1LL << 53) + 1; // a double would store 2^53

// A folder row with distinct values, so that a value bound at the wrong position is noticed. The
// quote in the name and the path would break a statement that spliced them in as text.
TFolderRow Folder()
{
    TFolderRow f;
    f.ParentID = 7;
    f.NSLeft = 3;
    f.FRN = TextsBigFRN;
    f.Name = "it's";
    f.Owner = "root";
    f.Attributes = 16;
    f.FullPath = "/data/it's";
    f.CreationTime = 45000.5;
    return f;
}

TEST(WriterTexts, BuildInsertOneAndSeveralRows)
{
    // The expected texts are put together from these two pieces. Rows are separated by commas in
    // one VALUES list, except on Oracle, where the whole INTO clause is repeated under INSERT ALL
    // and a SELECT from dual closes the statement.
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
    // There is no insert text for ROOTS: the builder answers with an empty string instead of
    // raising an error.
    EXPECT_EQ(TServiceDataBase::BuildInsert(MY_SQL, tt_roots, "R", 1), QString());
    // Thirteen columns and thirteen placeholders. The order matters beyond the text, since the
    // file insert binds by position: the name is value 2 and the file type value 7.
    EXPECT_EQ(
        TServiceDataBase::BuildInsert(MY_SQL, tt_files, "FI", 1),
        "INSERT INTO FI (PARENT_ID,PARENT_NSLEFT,CURRENT_NAME,C_REAL_SIZE,C_ALLOCATED_SIZE,C_ATTRIBUTES,"
        "C_HARDLINKS,C_FILETYP,C_OWNER,DETECTEDWHILESCAN,C_LASTACCESS_TIME,C_LASTWRITE_TIME,CREATION_TIME) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Firebird's way to send several rows at once. Parameters are named P, row, underscore,
    // column: two rows of seven columns run from P0_0 to P1_6 and take 14 values, row after row.
    // The types are declared in the block's head, because a placeholder there has no column to
    // take its type from.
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
    // UNDEF is a known dialect without a test query and gives an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(TServiceDataBase::TestConnectionQuery(c.first), c.second) << c.first;
    // A number outside the enumeration is raised as an error instead of falling back to some
    // dialect's text.
    EXPECT_THROW(TServiceDataBase::TestConnectionQuery(TDBType(42)), ENotImplemented);
}

TEST(WriterTexts, SchemaPrefixesOnlyOnMySQL)
{
    // The schema is the quoted database name and stands in front of the data table prefix. ROOTS
    // gets the schema but no T_12_, since it is shared by all roots.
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
    // The plain insert for dialects that are not called through the procedure. It has ten columns:
    // NS_RIGHT and FLAGS come on top of the procedure's eight parameters. NS_RIGHT stands before
    // the file reference number and moves it from position 5 to 6.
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
        // A fresh recorder for each dialect, with a database name for MySQL alone, whose CALL
        // carries the schema.
        Recorded r(c.d, c.database);
        r.db->AdjustInsertFolderProcedureOwner();
        // Whatever was sent while the procedure's owner was adjusted does not belong to the
        // insert, and the list compared below has to hold the insert alone.
        r.sent.clear();
        TFolderRow f = Folder();
        r.db->ExecuteInsertFolderQuery(f, -1);
        ASSERT_EQ(r.SQL(), c.sql) << c.d;
        // MySQL needs two statements: the first binds the values to session variables, the CALL
        // then passes the variables. The values are therefore looked for in the first statement,
        // which is also right for the dialects with a single one.
        const QVariantList& v = r.sent.first().Values;
        // An assertion, since the positions read below would lie outside a shorter list.
        ASSERT_GT(v.size(), c.frnPosition) << c.d;
        EXPECT_EQ(v[0], QVariant("it's")) << c.d;
        EXPECT_EQ(v[1], QVariant(7)) << c.d; // the parent object's ID
        if (c.d == MS_ACCESS) {
            // 2^53 + 1 written out. A detour through a double would end in 992 instead of 993.
            EXPECT_EQ(v[c.frnPosition], QVariant(QString("9007199254740993")));
        } else {
            // The type is checked as well as the number: a double could hold a nearby value and
            // still convert to a 64-bit integer.
            EXPECT_EQ(v[c.frnPosition].metaType().id(), QMetaType::LongLong) << c.d;
            EXPECT_EQ(v[c.frnPosition].toLongLong(), TextsBigFRN) << c.d;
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
        // Access is prepared with three parameters fewer here, and likewise for the file insert,
        // with 10 instead of 13. The missing ones are appended when the statement runs.
        const int between = d == MS_ACCESS ? 6 : 9;
        EXPECT_EQ(r.db->Command(TServiceDataBase::pc_UpdateCachedFolderSizes).ParamCount(), between) << d;
        const int fileParams = r.db->Command(TServiceDataBase::pc_InsertFile).ParamCount();
        EXPECT_EQ(fileParams, d == MS_ACCESS ? 10 : 13);

        TFileRow file;
        file.Name = QString(300, 'n');
        file.FileType = "TXT";
        r.db->ExecuteInsertFileQuery(file);
        ASSERT_EQ(r.sent.size(), 1);
        // Both dialects send all 13 values: Access has 10 prepared and 3 appended for the run.
        EXPECT_EQ(r.sent[0].Values.size(), 13) << d;
        EXPECT_EQ(r.sent[0].Values[2].toString().size(), 254); // a longer name keeps 254 characters
        // The file type is stored in lower case, whatever the scan delivered.
        EXPECT_EQ(r.sent[0].Values[7], QVariant("txt"));

        // A failed run leaves exactly the prepared parameters.
        r.Fail = [](const QString&) { return true; };
        // The parameters appended for the run have to go on the error path too. On Access the
        // count rises from 10 to 13 and must be back at 10 after the throw, or the next run would
        // start with the old time values still in place.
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
        // Statements other than the DELETE do not touch the counter, because && stops before it.
        // The first DELETE sees 1 and fails, the repeated one sees 0 and passes. The counter is
        // captured by reference so that it survives between the calls.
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
        // Restricted to the DELETE, so that the reconnect itself succeeds and the second failure
        // is that of the repeated statement.
        r.Fail = [](const QString& sql) { return sql.startsWith("DELETE"); };
        try {
            r.db->ExecuteStatement("DELETE FROM X", true, true, false, 2);
            FAIL() << "no error";
        } catch (const EBaseDBException& e) {
            // The caller's message carries the statement and the time-out, separated by CR LF, and
            // the engine's own code stays readable beside it.
            EXPECT_EQ(e.Message(),
                      "engine says no (sql query: DELETE FROM X)\r\nCommand Timeout: 30 Seconds");
            EXPECT_EQ(e.ErrorCode(), 42);
        }
        // The same three as above: the DELETE, the look at ROOTS after the reconnect, and the
        // DELETE once more. A fourth would mean a second retry.
        EXPECT_EQ(r.Statements().size(), 3);
    }
    // Without reconnect: raised at once, nothing logged.
    {
        Recorded r(FIREBIRD);
        r.Fail = [](const QString&) { return true; };
        // The third argument permits the reconnect. Here it is false, so the first error goes
        // straight to the caller. SQL() is compared below so that a connection test would be
        // noticed as well.
        EXPECT_THROW(r.db->ExecuteStatement("DELETE FROM X", true, false, false, 2), EBaseDBException);
        EXPECT_EQ(r.SQL(), QStringList({"DELETE FROM X"}));
        EXPECT_TRUE(r.logged.isEmpty());
        r.sent.clear();
        // This switch overrules the argument: the next call asks for a reconnect with true and
        // still sends its statement just once.
        r.db->SetNeverTryReconnect(true);
        EXPECT_THROW(r.db->ExecuteStatement("DELETE FROM X", true, true, false, 2), EBaseDBException);
        EXPECT_EQ(r.SQL().size(), 1);
    }
}

TEST(WriterTexts, TransactionsOnlyWhereTheDialectHasThem)
{
    {
        Recorded r(MS_ACCESS);
        // On Access the three calls report success and send nothing, so callers can frame their
        // work in a transaction without asking for the dialect.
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
    // A commit without an open transaction counts as success and does not reach the server.
    EXPECT_TRUE(r.db->CommitTrans()); // none open: nothing to do
    EXPECT_TRUE(r.sent.isEmpty());
    EXPECT_TRUE(r.db->BeginTrans());
    EXPECT_TRUE(r.db->InTransaction());
    // Unlike a failing statement, a failing rollback is not raised: the caller gets false, and the
    // error goes to the log with its type and the text of the step. This matters because a
    // rollback mostly runs while another error is already being handled.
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
    // Three values first, then one. The second statement must not inherit values left over from
    // the first, or the count would no longer match its single placeholder.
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
        // No answers are set, so the existence queries find nothing. That is why no DROP PROCEDURE
        // follows the first query on Oracle and Firebird, and no DROP SEQUENCE follows the last
        // one on Oracle. Firebird sends its DROP SEQUENCE without asking.
        Recorded r(c.d);
        // The third argument is false for Oracle and Firebird, the two dialects whose expected
        // lists go on to the sequence after the table.
        EXPECT_TRUE(
            r.db->DropDataTable(tt_fileversion, "T_1_", !(c.d == ORACLE || c.d == FIREBIRD), false, true));
        EXPECT_EQ(r.Statements(), c.sql) << c.d;
    }
    // A table that fails to drop does not stop the others.
    Recorded r(MS_SQL_SERVER);
    r.Fail = [](const QString& sql) { return sql == "DROP TABLE T_1_FileVersion"; };
    // The result is false as soon as one table could not be dropped, although the remaining ones
    // are still worked through.
    EXPECT_FALSE(r.db->DropDataTables("T_1_", QString(), false, true));
    // The version tables go first, then the files, then the folders, so rows that refer to others
    // by ID disappear before the rows they name. The question for the insert procedure comes last.
    EXPECT_EQ(r.Statements(),
              QStringList({"DROP TABLE T_1_FileVersion", "DROP TABLE T_1_FolderVersion",
                           "DROP TABLE T_1_FILES", "DROP TABLE T_1_FOLDERS",
                           "SELECT 1 FROM sysobjects WHERE ID = object_id('InsertT_1_FOLDERSProc')"}));
    const auto events = r.Events();
    // One event for the one table that failed. The tables dropped after it add none.
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].first.startsWith("Error while trying to delete table \"T_1_FileVersion\": "));
}

TEST(WriterTexts, TriggerAndSequenceNamesWithoutPrefix)
{
    Recorded r(ORACLE);
    // With an empty prefix the names start with the table's own name and no leading underscore:
    // FOLDERS_SEQ and FOLDERS_AUTOKEY. The trigger takes the next number of exactly that sequence,
    // so both have to build the name alike.
    r.db->CreateSequence(tt_folders, QString());
    r.db->CreateAutoKeyTrigger(tt_folders, QString());
    EXPECT_EQ(r.Statements(),
              QStringList({"CREATE SEQUENCE FOLDERS_SEQ",
                           "CREATE TRIGGER \"FOLDERS_AUTOKEY\" BEFORE INSERT ON FOLDERS FOR EACH ROW "
                           "BEGIN SELECT FOLDERS_SEQ.NEXTVAL INTO :NEW.FO_ID FROM DUAL; END;"}));
    // Failures are logged, never raised.
    r.Fail = [](const QString&) { return true; };
    r.db->CreateSequence(tt_files, "T_1");
    // Just the last entry is examined below, as the attempts before it may have logged their own.
    ASSERT_FALSE(r.logged.isEmpty());
    EXPECT_TRUE(r.logged.last().first.contains("Failed to create SEQUENCE for table FILES."));
    EXPECT_EQ(r.logged.last().second, 1);
}

// Moving a re-scan's tables: the old tables go and the new ones are filled
// inside one transaction; the source is dropped only after it committed.
TEST(WriterTexts, MoveDataTablesKeepsTheOldTablesWhenTheCopyFails)
{
    Recorded ok(MS_SQL_SERVER);
    // The first prefix is the source, the second the target.
    ok.db->MoveDataTables("NEW_T_1_", "T_1_");
    QStringList sql = ok.Statements();
    const int commit = sql.indexOf("CommitTrans");
    // indexOf gives -1 when there was no commit. The assertion also keeps the index commit - 1
    // used below inside the list.
    ASSERT_GT(commit, 0);
    EXPECT_EQ(sql.first(), "BeginTrans");
    // FileVersion is filled last, so its copy stands directly before the commit. SQL Server
    // refuses explicit values for an identity column unless IDENTITY_INSERT is on, and the IDs
    // must survive because other rows refer to them. It can be on for just one table per session,
    // hence the OFF in the same statement.
    EXPECT_EQ(sql[commit - 1], "SET IDENTITY_INSERT T_1_FileVersion ON; INSERT INTO T_1_FileVersion (" +
                                   TableColumnList(tt_fileversion) + ")  SELECT " +
                                   TableColumnList(tt_fileversion) +
                                   " FROM NEW_T_1_FileVersion; SET IDENTITY_INSERT T_1_FileVersion OFF;");

    Recorded bad(MS_SQL_SERVER);
    // Fails in the middle of the move, when old tables have already been dropped or emptied inside
    // the transaction. Only the rollback brings them back.
    bad.Fail = [](const QString& s) { return s.contains("INSERT INTO T_1_FILES"); };
    EXPECT_THROW(bad.db->MoveDataTables("NEW_T_1_", "T_1_"), EBaseDBException);
    sql = bad.Statements();
    EXPECT_TRUE(sql.contains("RollbackTrans"));
    EXPECT_FALSE(sql.contains("CommitTrans"));
    // The source must still be there after the rollback, since it holds the new scan's rows.
    for (const QString& s : sql)
        EXPECT_FALSE(s.contains("DROP TABLE NEW_T_1_")) << s.toStdString();

    Recorded fb(FIREBIRD);
    // Neither call sends anything on Firebird: the move is not carried out there, and the caller
    // gets no error.
    fb.db->MoveAllContent("NEW_T_1_", "T_1_");
    fb.db->MoveDataTables("NEW_T_1_", "T_1_");
    EXPECT_TRUE(fb.Statements().isEmpty());
}

// The end of a rescan into fresh tables: a complete one moves them over the
// root's tables; an aborted or failed one, a first scan and a scan into the
// root's own tables move nothing.
TEST(WriterTexts, ACompleteRescanIntoFreshTablesReplacesTheRootsTables)
{
    class TRescannedRoot : public TTestRoot {
    public:
        // A root whose state is set directly instead of by a scan. A first value of 0 in
        // SetHistory stands for a root that was never scanned, 0.5 for one that was.
        TRescannedRoot(bool pScannedBefore, bool pAborted) : TTestRoot("/data", 12)
        {
            // Kept without the trailing underscore, while the writer's prefix has it. The
            // comparison has to allow for that: a writer on T_12_ counts as working in the root's
            // own tables, as the last case shows.
            fDataTablePrefix = "T_12";
            SetHistory(pScannedBefore ? 0.5 : 0, 0);
            fAborted = pAborted;
        }
    };
    struct Case {
        QString written;
        bool scannedBefore, aborted, failed, moved;
    };
    // The first case is the complete rescan. Each of the others changes one condition of it, and
    // that alone must prevent the move: aborted, failed, first scan, own tables.
    for (const Case& c :
         {Case{"NEW_T_12_", true, false, false, true}, Case{"NEW_T_12_", true, true, false, false},
          Case{"NEW_T_12_", true, false, true, false}, Case{"NEW_T_12_", false, false, false, false},
          Case{"T_12_", true, false, false, false}}) {
        SCOPED_TRACE(c.written.toStdString() + (c.scannedBefore ? " rescan" : " first scan") +
                     (c.aborted ? " aborted" : "") + (c.failed ? " failed" : ""));
        Recorded r(MS_SQL_SERVER, QString(), 10, c.written);
        TRescannedRoot root(c.scannedBefore, c.aborted);
        root.SetErrorWritten(c.failed);
        // The abort and the error are read from the root, the earlier scan is passed in, and the
        // source tables follow from the writer's prefix.
        EXPECT_EQ(TScanController::MoveRescannedTables(*r.db, root, c.scannedBefore), c.moved);
        const QStringList sql = r.Statements();
        if (!c.moved) {
            // Where nothing is moved, not even a transaction may be opened.
            EXPECT_TRUE(sql.isEmpty()) << sql.join('\n').toStdString();
            continue;
        }
        const int commit = sql.indexOf("CommitTrans");
        ASSERT_GT(commit, 0);
        EXPECT_EQ(sql[commit - 1],
                  "SET IDENTITY_INSERT T_12_FileVersion ON; INSERT INTO T_12_FileVersion (" +
                      TableColumnList(tt_fileversion) + ")  SELECT " + TableColumnList(tt_fileversion) +
                      " FROM NEW_T_12_FileVersion; SET IDENTITY_INSERT T_12_FileVersion OFF;");
    }
}

TEST(WriterTexts, IndexUpkeepPerDialect)
{
    {
        Recorded r(MS_ACCESS);
        // Access gets no index statement at all, and the call passes without an error.
        r.db->CreateIndex("I", "T", "A", false, false);
        EXPECT_TRUE(r.Statements().isEmpty());
    }
    {
        Recorded r(MS_SQL_SERVER);
        // The fourth argument asks for a clustered index, the last one names columns that are
        // stored in the index without being part of its key.
        r.db->CreateIndex("I", "T", "A, B", true, false, "C");
        r.db->RebuildIndex("I", "T");
        r.db->UpdateStatistics("T");
        EXPECT_EQ(r.Statements(), QStringList({"CREATE CLUSTERED INDEX I ON T (A, B) INCLUDE (C)",
                                               "ALTER INDEX I on T REBUILD", "UPDATE STATISTICS T"}));
    }
    {
        Recorded r(MY_SQL);
        // On MySQL all three upkeep calls do nothing, so callers need not ask for the dialect.
        r.db->RebuildIndex("I", "T");
        r.db->UpdateStatistics("T");
        r.db->RebuildFragmentedIndexes();
        EXPECT_TRUE(r.Statements().isEmpty());
    }
    {
        Recorded r(FIREBIRD);
        // Clustered is asked for here too, but Firebird has no such index and the word is left
        // out. A rebuild is done by switching the index off and on again, in this order.
        r.db->CreateIndex("I", "T", "A", true, false);
        r.db->RebuildIndex("I", "T");
        EXPECT_EQ(r.Statements(),
                  QStringList({"CREATE INDEX I ON T (A)", "ALTER INDEX I INACTIVE", "ALTER INDEX I ACTIVE"}));
        // Creation failures are warnings, never errors of the caller.
        r.Fail = [](const QString&) { return true; };
        r.db->CreateIndex("J", "T", "A", false, false);
        ASSERT_EQ(r.logged.size(), 1);
        EXPECT_TRUE(r.logged[0].first.contains("Error while creating database performance object:"));
        // Dropping reports its failure through the result and does not raise it either.
        EXPECT_FALSE(r.db->DropIndex("J", "T", false));
    }
    {
        Recorded r(MS_SQL_SERVER);
        // A threshold of 100 percent can never be exceeded, so the upkeep is skipped without
        // asking the server.
        TServiceDataBase::SetMinIndexFragmentation(100);
        r.db->RebuildFragmentedIndexes();
        EXPECT_TRUE(r.Statements().isEmpty());
        TServiceDataBase::SetMinIndexFragmentation(20);
        r.db->RebuildFragmentedIndexes();
        ASSERT_EQ(r.Statements().size(), 1);
        // The threshold goes into the condition as it was set, and the prefix confines the rebuild
        // to this writer's tables.
        EXPECT_TRUE(r.Statements()[0].endsWith("WHERE (indstats.avg_fragmentation_in_percent > 20) and "
                                               "(OBJECT_NAME(ind.OBJECT_ID) like 'T_12_%')"));
        // The threshold is static and outlives the writer, so it must not stay at 20 for tests
        // that run later in the same process.
        TServiceDataBase::SetMinIndexFragmentation(-1);
    }
}

TEST(WriterTexts, DatabaseNamesMustBeIdentifiers)
{
    // Letters, digits, underscore, hyphen and dollar sign pass, and the name comes back unchanged.
    for (const char* good : {"scan", "Scan_2024", "db-1", "x$"})
        EXPECT_EQ(TServiceDataBase::CheckedDatabaseName(good), QString(good));
    // Brackets, backticks, quotes, blanks and dots are refused, because the name is written into
    // statements, where it cannot be bound. The empty name fails this check, although a writer may
    // be built without a name, as Recorded does by default.
    for (const char* bad : {"", "a b", "x]; DROP TABLE ROOTS --", "x`y", "x'y", "a.b"})
        EXPECT_THROW(TServiceDataBase::CheckedDatabaseName(bad), EInvalidArgumentValue) << bad;
    // The name is refused while the writer is being made, before any statement could contain it.
    EXPECT_THROW(Recorded(MS_SQL_SERVER, "x] DROP"), EInvalidArgumentValue);

    Recorded r(MS_SQL_SERVER, "scan");
    // The growth is given in KB and appears in the statement with that unit, without conversion.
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
    // The values follow the placeholders, status before root ID, which is the reverse of the
    // method's arguments.
    EXPECT_EQ(r.sent[0].Values, QVariantList({"Scanning 'x'", 4}));
}

// ---------------------------------------------------------------- rows of a scan

QStringList Starting(const QStringList& list, const QString& head)
{
    // Keeps the order and any repetition of the list, which the tests rely on. The comparison is
    // case-sensitive.
    QStringList out;
    for (const QString& s : list)
        if (s.startsWith(head))
            out << s;
    return out;
}

TEST(WriterTexts, FailedNestedSetShiftIsRolledBackAndNothingInserted)
{
    for (TDBType d : {FIREBIRD, MY_SQL}) {
        Recorded r(d);
        // Matches the statement that makes room in the nested sets, before a folder could be
        // inserted.
        r.Fail = [](const QString& sql) { return sql.contains("NS_RIGHT=NS_RIGHT+?"); };
        TFolderRows folders(2);
        EXPECT_THROW(r.db->InsertFoldersOnUpdateScan(folders, 4), EBaseDBException);
        const QStringList sent = r.Statements();
        // One statement goes out ahead of the transaction, so BeginTrans is the second. value()
        // gives an empty string for a list that is too short, where an index would be invalid.
        EXPECT_EQ(sent.value(1), "BeginTrans") << d;
        EXPECT_EQ(sent.last(), "RollbackTrans") << d;
        EXPECT_FALSE(sent.contains("CommitTrans")) << d;
        // The folder insert starts differently by dialect: CALL on MySQL, EXECUTE PROCEDURE on
        // Firebird, a plain INSERT elsewhere. None of them may appear, because folders inserted
        // without the shift would overlap existing ranges.
        EXPECT_TRUE(Starting(sent, "INSERT").isEmpty() && Starting(sent, "CALL").isEmpty() &&
                    Starting(sent, "EXECUTE PROCEDURE").isEmpty())
            << sent.join("\n").toStdString();
        // The failed call must not leave its transaction open, or later statements would run
        // inside it unnoticed.
        EXPECT_FALSE(r.db->InTransaction());
    }
    // One statement that writes each moved row once, with its values.
    Recorded r(ORACLE);
    // Makes room for 3 behind a parent with left 5 and right 9. A folder at (10,11) moves to
    // (13,14), an ancestor at (1,12) grows to (1,15), and the parent becomes (5,12). A child at
    // (7,9) ends where its parent does but must stay as it is, which the condition NS_LEFT<=5
    // ensures.
    r.db->ShiftNestedSets(5, 9, 3);
    ASSERT_EQ(r.sent.size(), 1);
    EXPECT_EQ(r.sent[0].SQL,
              "UPDATE T_12_FOLDERS SET NS_LEFT=NS_LEFT+(CASE WHEN NS_LEFT>=? THEN ? ELSE 0 END), "
              "NS_RIGHT=NS_RIGHT+? WHERE NS_RIGHT>=? or (NS_RIGHT=? and NS_LEFT<=?)");
    // The 10 is the parent's right plus one. It appears twice, once for the lefts and once for the
    // rights.
    EXPECT_EQ(r.sent[0].Values, QVariantList({10, 3, 3, 10, 9, 5}));
    // Without CASE: the lefts behind, the rights reaching past, the rights
    // ending at the parent's, in this order.
    Recorded access(MS_ACCESS);
    access.db->ShiftNestedSets(5, 9, 3);
    // The order of the last two matters. If the rights equal to 9 were raised first, they would
    // become 12, match NS_RIGHT>=10 in the other statement and be raised a second time to 15.
    ASSERT_EQ(access.sent.size(), 3);
    EXPECT_TRUE(access.sent[0].SQL.endsWith("SET NS_LEFT=NS_LEFT+? WHERE NS_LEFT>=?"));
    EXPECT_EQ(access.sent[0].Values.mid(0, 2), QVariantList({3, 10}));
    EXPECT_TRUE(access.sent[1].SQL.endsWith("SET NS_RIGHT=NS_RIGHT+? WHERE NS_RIGHT>=?"));
    EXPECT_EQ(access.sent[1].Values.mid(0, 2), QVariantList({3, 10}));
    EXPECT_EQ(access.sent[2].Values.mid(0, 3), QVariantList({3, 9, 5}));
}

TEST(WriterTexts, AncestorTotalsStatement)
{
    TServiceDataBase::TElementTotals e;
    e.LastAccessTime = 45000.5;
    e.LastWriteTime = 45001;
    // The two times are set in all cases and written as plain numbers, 45001 without decimals.
    const QString head = "UPDATE FO SET C_LASTACCESS_TIME=45000.5, C_LASTWRITE_TIME=45001";
    // Selects the folders whose range encloses position 7, that is the whole chain of ancestors.
    const QString where = " WHERE NS_LEFT<=7 and NS_RIGHT>=7 ";
    // The last two flags decide what is added. A delta of 0 leaves its column out. The file count
    // is added for a new element alone, so the 1 in the first case has no effect. Without changed,
    // just the times are written. A negative delta brings its own minus sign, and no plus is put
    // before it: C_REAL_SIZE  -100.
    struct Case {
        qint64 real, alloc;
        int count;
        bool isNew, changed;
        QString set;
    } cases[] = {
        {100, 0, 1, false, true, ", C_REAL_SIZE = C_REAL_SIZE + 100"},
        {-100, -4096, 0, false, true,
         ", C_REAL_SIZE = C_REAL_SIZE  -100, C_ALLOCATED_SIZE = C_ALLOCATED_SIZE  -4096"},
        {5, 0, 2, true, true, ", C_FILE_COUNT = C_FILE_COUNT + 2, C_REAL_SIZE = C_REAL_SIZE + 5"},
        {5, 5, 2, true, false, ""},
    };
    for (const Case& c : cases) {
        e.RealSize = c.real;
        e.AllocatedSize = c.alloc;
        e.FileCount = c.count;
        EXPECT_EQ(TServiceDataBase::UpdateAncestorFoldersQuery("FO", e, 7, c.isNew, c.changed),
                  head + c.set + where);
    }
}

TEST(WriterTexts, ChangedFileChoosesItsStatementByFlags)
{
    using F = TScanFlag;
    // The sizes flag brings type, owner and both sizes. The hard links are written only together
    // with the sizes, as the last two cases show by leaving them out. The reset of the checksum is
    // independent of both. The number counts the bound values including the ID; the nulls are
    // literals, so the first case has 8 columns and the ID, which makes 9.
    struct Case {
        TScanFlags flags;
        QString set;
        int values;
    } cases[] = {
        {{F::sfResetMD5, F::sfUpdateSizes, F::sfUpdateHardlinks},
         "C_ATTRIBUTES=?, C_FILETYP=?, C_OWNER=?, C_REAL_SIZE=?, C_ALLOCATED_SIZE=?, C_HARDLINKS=?, "
         "C_LASTACCESS_TIME=?, C_LASTWRITE_TIME=?, MD5_CHECKSUM_LOW = null, MD5_CHECKSUM_HIGH = null",
         9},
        {{F::sfUpdateSizes},
         "C_ATTRIBUTES=?, C_FILETYP=?, C_OWNER=?, C_REAL_SIZE=?, C_ALLOCATED_SIZE=?, C_LASTACCESS_TIME=?, "
         "C_LASTWRITE_TIME=?",
         8},
        {{F::sfResetMD5, F::sfUpdateHardlinks},
         "C_ATTRIBUTES=?, C_LASTACCESS_TIME=?, C_LASTWRITE_TIME=?, MD5_CHECKSUM_LOW = null, "
         "MD5_CHECKSUM_HIGH = null",
         4},
        {{F::sfUpdateHardlinks}, "C_ATTRIBUTES=?, C_LASTACCESS_TIME=?, C_LASTWRITE_TIME=?", 4},
    };
    for (const Case& c : cases) {
        Recorded r(MY_SQL);
        TFileRow f;
        f.ID = 31;
        f.FileType = "TXT";
        f.HardLinks = 2;
        f.ScanFlags = c.flags;
        r.db->UpdateFiles({f});
        ASSERT_EQ(r.sent.size(), 1);
        EXPECT_EQ(r.sent[0].SQL, "UPDATE T_12_FILES SET " + c.set + " WHERE FI_ID=?");
        ASSERT_EQ(r.sent[0].Values.size(), c.values);
        EXPECT_EQ(r.sent[0].Values.last(), 31);
        // The short form has no file type, and value 1 is the last access time there.
        if (c.values > 4) {
            EXPECT_EQ(r.sent[0].Values[1], "txt");
        }
    }
}

TEST(WriterTexts, ChangedFilesAsOneBatchWhereTheDialectTakesIt)
{
    Recorded r(MS_SQL_SERVER);
    TFileRow stored;
    stored.ID = 3;
    stored.RealSize = 10;
    stored.Owner = "before";
    // Supplies the row as the database has it. The reader gives size 10, while the changed row
    // below says 20, so the two cannot be mistaken for each other.
    r.db->SetStoredFileRowReader([&](int id) {
        TFileRow s = stored;
        s.ID = id;
        return s;
    });
    TFileRow a;
    a.ID = 3;
    a.RealSize = 20;
    // The second flag asks for a history row. File b has no flags and gets the short update and no
    // history.
    a.ScanFlags = {TScanFlag::sfUpdateSizes, TScanFlag::sfCreateNewFileVersion};
    TFileRow b;
    b.ID = 4;
    r.db->UpdateFiles({a, b});
    // The history row goes out first and by itself, then both updates travel as one text.
    ASSERT_EQ(r.sent.size(), 2);
    EXPECT_EQ(r.sent[0].SQL,
              "INSERT INTO T_12_FileVersion (FI_ID, REAL_SIZE, ALLOCATED_SIZE, ATTRIBUTES, OWNER, "
              "LASTACCESS_TIME, LASTWRITE_TIME) VALUES (?,?,?,?,?,?,?)");
    // The history holds the stored size 10, not the new 20.
    EXPECT_EQ(r.sent[0].Values.mid(0, 2), QVariantList({3, qlonglong(10)}));
    EXPECT_EQ(r.sent[1].SQL, "UPDATE T_12_FILES SET C_ATTRIBUTES=?, C_FILETYP=?, C_OWNER=?, C_REAL_SIZE=?, "
                             "C_ALLOCATED_SIZE=?, C_LASTACCESS_TIME=?, C_LASTWRITE_TIME=? WHERE FI_ID=?;"
                             "UPDATE T_12_FILES SET C_ATTRIBUTES=?, C_LASTACCESS_TIME=?, C_LASTWRITE_TIME=? "
                             "WHERE FI_ID=?;");
    // Eight values for the first file and four for the second, one behind the other as the
    // placeholders are.
    EXPECT_EQ(r.sent[1].Values.size(), 12);
    EXPECT_EQ(r.sent[1].Values[3], qlonglong(20));
    // The shared command is emptied after the run. Otherwise the next batch would be appended to
    // the values of this one.
    EXPECT_EQ(r.db->Command(TServiceDataBase::pc_UpdateCurrentFilesInfo).ParamCount(), 0);
}

TEST(WriterTexts, MD5SelectionPerDialect)
{
    // The part shared by all dialects. It ends before the condition on the deletion time, because
    // Access marks a row that was not deleted with 0 and the others with null.
    const QString columns =
        "FI_ID, CURRENT_NAME, CREATION_TIME, C_LASTWRITE_TIME, C_LASTACCESS_TIME, C_HARDLINKS, "
        "C_OWNER, C_ALLOCATED_SIZE, C_REAL_SIZE, C_ATTRIBUTES, PARENT_ID, PARENT_NSLEFT FROM "
        "T_5_FILES WHERE MD5_CHECKSUM_LOW is null and MD5_CHECKSUM_HIGH is null and DELETION_TIME";
    // Every dialect limits the rows in its own way. Oracle needs the outer SELECT, since ROWNUM is
    // given out before the sort and would otherwise cut off arbitrary rows. Access sorts by FI_ID
    // too: its TOP also returns rows that tie on the sort key, so 50 could become more.
    struct Case {
        TDBType d;
        QString sql;
    } cases[] = {
        {MS_ACCESS, "SELECT TOP 50 " + columns + "=0  ORDER BY PARENT_ID,FI_ID"},
        {FIREBIRD, "SELECT FIRST 50 " + columns + " is  null  ORDER BY PARENT_ID"},
        {ORACLE, "SELECT * FROM (SELECT " + columns + " is  null  ORDER BY PARENT_ID) WHERE ROWNUM<=50"},
        {MY_SQL, "SELECT " + columns + " is  null  ORDER BY PARENT_ID LIMIT 50"},
    };
    for (const Case& c : cases) {
        Recorded r(c.d);
        int groups = 0;
        // The query has no answer here, so there are no files left to work on: the result is false
        // and the callback is not called.
        EXPECT_FALSE(r.db->CalculateNextMD5CheckSum(50, "T_5_", [&](TFileRows) { ++groups; }));
        EXPECT_EQ(r.Statements(), QStringList({c.sql})) << c.d;
        EXPECT_EQ(groups, 0);
    }
}

TEST(WriterTexts, ChecksumStorePerDialect)
{
    const QString one =
        "UPDATE T_5_FILES SET MD5_CHECKSUM_LOW=?, MD5_CHECKSUM_HIGH=? WHERE PARENT_ID=? and FI_ID=?";
    for (TDBType d : {MS_ACCESS, MS_SQL_SERVER, ORACLE, IBM_DB2, MY_SQL, FIREBIRD}) {
        // A single row uses the plain update in all dialects, Firebird included.
        EXPECT_EQ(TServiceDataBase::BuildMD5Update(d, "T_5_FILES", 1), one) << d;
        // The number of rows that go into one statement. Firebird alone takes several, which at 20
        // rows with 4 values each makes 80 parameters.
        EXPECT_EQ(TServiceDataBase::MD5UpdateChunk(d), d == FIREBIRD ? 20 : 1) << d;
    }
    // Four parameters per row, numbered by the row: L and H for the halves of the checksum, P for
    // the parent and F for the file. The values have to be bound in this order, row by row.
    EXPECT_EQ(
        TServiceDataBase::BuildMD5Update(FIREBIRD, "T_5_FILES", 2),
        "EXECUTE BLOCK (L0 BIGINT = ?, H0 BIGINT = ?, P0 INTEGER = ?, F0 INTEGER = ?, "
        "L1 BIGINT = ?, H1 BIGINT = ?, P1 INTEGER = ?, F1 INTEGER = ?) AS BEGIN "
        "UPDATE T_5_FILES SET MD5_CHECKSUM_LOW=:L0, MD5_CHECKSUM_HIGH=:H0 WHERE PARENT_ID=:P0 and FI_ID=:F0; "
        "UPDATE T_5_FILES SET MD5_CHECKSUM_LOW=:L1, MD5_CHECKSUM_HIGH=:H1 WHERE PARENT_ID=:P1 and FI_ID=:F1; "
        "END");
}

// ---------------------------------------------------------------- ROOTS, EVENTLOG and the purge

TEST(WriterTexts, RootRowsPerDialect)
{
    for (TDBType d : {MS_ACCESS, MS_SQL_SERVER}) {
        Recorded r(d);
        // 4611686018427387905, a number a double cannot hold. Access gets it as quoted text, SQL
        // Server as a plain number, and both must show the last digit unharmed.
        r.db->SetRootNextUSN("T_1_", (1LL << 62) + 1);
        const QString usn = QString::number((1LL << 62) + 1);
        ASSERT_EQ(r.sent.size(), 1);
        EXPECT_EQ(r.sent[0].SQL, "UPDATE ROOTS SET NEXT_USN=" + (d == MS_ACCESS ? "'" + usn + "'" : usn) +
                                     " WHERE DATA_TABLE_PREFIX=?");
        EXPECT_EQ(r.sent[0].Values, QVariantList({"T_1_"}));
    }
    Recorded r(MY_SQL, "scan");
    // The second argument is the request that was handled. It stands in the condition, so a
    // different request that arrived in the meantime is not wiped out.
    r.db->ClearRootNotifications(4, 6);
    // Root ID 0 means all roots, and the statement gets no WHERE.
    r.db->UpdateRootFullPathSet(0, true);
    r.db->UpdateRootFullPathSet(4, false);
    // The table name comes from the prefix passed in, without the schema the ROOTS statements
    // have. The path goes into FULL_PATH, while LONG_FULL_PATH is bound as a null of type string.
    r.db->UpdateFoldersFullPath(9, "C:\\it's", "T_12_");
    EXPECT_EQ(r.SQL(),
              QStringList({"UPDATE `scan`.ROOTS SET NOTIFICATION = 0, REFRESH_ROOTS =  0  WHERE ROOT_ID = 4 "
                           "AND NOTIFICATION = 6",
                           "UPDATE `scan`.ROOTS SET FULL_PATH_SET= 1 ",
                           "UPDATE `scan`.ROOTS SET FULL_PATH_SET= 0  WHERE ROOT_ID=4",
                           "UPDATE T_12_FOLDERS SET FULL_PATH=?, LONG_FULL_PATH=? WHERE FO_ID=9"}));
    // As it is: a value needs no escaping.
    EXPECT_EQ(r.sent.last().Values, QVariantList({"C:\\it's", QVariant(QMetaType::fromType<QString>())}));

    // The request columns: one retry, then given up quietly.
    r.sent.clear();
    r.Fail = [](const QString& sql) { return sql.contains("NOTIFICATION = 0"); };
    r.db->ClearRootNotifications(4, 6);
    // SQL() is counted, not Statements(), which shows that the second try comes without a
    // connection test in between.
    EXPECT_EQ(r.SQL().size(), 2);

    r.sent.clear();
    // The root ID comes before the event ID in the call, but after it in the statement: 4 and 2
    // arrive as 2 and 4. The destination is the target folder with the original path appended,
    // without the colon of the drive, so C:\dir becomes /moved/C\dir.
    r.db->LogAction("C:\\dir\\f.txt", 4, 2, 45000.5, "older than 1 year", "/moved/");
    ASSERT_EQ(r.sent.size(), 1);
    EXPECT_EQ(r.sent[0].SQL, "INSERT INTO EVENTLOG (EVENTTIME, EVENT_ID, ROOT_ID, DISCRIBTION, ORIGINALPATH, "
                             "DESTINATIONPATH) VALUES (?,?,?,?,?,?)");
    EXPECT_EQ(r.sent[0].Values,
              QVariantList({45000.5, 2, 4, "older than 1 year", "C:\\dir\\f.txt", "/moved/C\\dir\\f.txt"}));
}

TEST(WriterTexts, RootErrorIsKeptInMemoryWhenTheRowRefusesIt)
{
    for (bool refuse : {false, true}) {
        Recorded r(FIREBIRD);
        if (refuse)
            r.Fail = [](const QString&) { return true; };
        TWriterRootLink link;
        link.ID = 4;
        link.NextScanTime = [] { return 46000.25; };
        QList<QPair<QString, int>> kept;
        // Receives the message and the code for the copy kept in memory. Both calls must arrive
        // here whether or not the database accepts the row.
        link.ErrorWritten = [&](const QString& m, int c) { kept.append({m, c}); };
        // A code of -1 leaves ERROR_CODE out of the statement. The last argument decides whether
        // the next scan time is fetched from the link and written too.
        r.db->SetRootError(link, QString(300, 'e'), -1, false, false);
        r.db->SetRootError(link, "x", 5, false, true);
        EXPECT_EQ(kept.size(), 2);
        EXPECT_EQ(kept.value(1), qMakePair(QString("x"), 5));
        // The same two statements in both rounds: a refused update is not repeated.
        EXPECT_EQ(r.SQL(),
                  QStringList({"UPDATE ROOTS SET ERROR=?, SCANNOW=0 WHERE ROOT_ID=4",
                               "UPDATE ROOTS SET ERROR=?, SCANNOW=0, ERROR_CODE=5, NEXTSCAN_TIME=46000.25 "
                               "WHERE ROOT_ID=4"}));
        // The column gets at most 254 characters of the 300.
        EXPECT_EQ(r.sent[0].Values.value(0).toString().size(), 254);
        const auto events = r.Events();
        EXPECT_EQ(events.size(), refuse ? 2 : 0);
        if (refuse) {
            EXPECT_TRUE(events[0].first.startsWith("Error while refreshing scan state in ROOTS table: \r\n"));
        }
    }
}

TEST(WriterTexts, FailingPurgeRestoresTheKeyAndStillMovesTheFirstScanTime)
{
    TWriterRootLink link;
    link.ID = 4;
    // Decides whether the root is purged at all. True means that its first scan lies before the
    // given date.
    link.FirstScanBefore = [](TDateTime) { return true; };
    // How the foreign key of the folders on their own parents is put aside. SQL Server stops
    // checking it, Firebird has to drop and re-create it, and MySQL switches the checks off for
    // the whole session, which would also affect later statements if they were not switched on
    // again.
    struct Case {
        TDBType d;
        QString suspend, restore;
    } cases[] = {
        {MS_SQL_SERVER, "ALTER TABLE T_12_FOLDERS  NOCHECK  CONSTRAINT FK_T_12_FOLDERS",
         "ALTER TABLE T_12_FOLDERS  CHECK  CONSTRAINT FK_T_12_FOLDERS"},
        {FIREBIRD, "ALTER TABLE T_12_FOLDERS DROP CONSTRAINT FK_T_12_FOLDERS",
         "ALTER TABLE T_12_FOLDERS ADD CONSTRAINT FK_T_12_FOLDERS FOREIGN KEY (PARENT_ID) REFERENCES "
         "T_12_FOLDERS "
         "(FO_ID)"},
        {MY_SQL, "SET FOREIGN_KEY_CHECKS=0", "SET FOREIGN_KEY_CHECKS=1"},
    };
    for (const Case& c : cases) {
        Recorded r(c.d);
        // Fails after the key has been suspended, the point at which it could be lost.
        r.Fail = [](const QString& sql) { return sql.startsWith("DELETE FROM T_12_FOLDERS"); };
        r.db->DeleteRootDataSince(link, 500);
        const QStringList sent = r.Statements();
        const int suspend = sent.indexOf(c.suspend);
        const int restore = sent.indexOf(c.restore);
        ASSERT_GE(suspend, 0) << sent.join("\n").toStdString();
        // The restore has to come after the suspend, and indexOf gives -1 when it is missing,
        // which this comparison catches too.
        EXPECT_GT(restore, suspend) << sent.join("\n").toStdString();
        EXPECT_EQ(sent.last(), "UPDATE ROOTS SET FIRSTSCAN_TIME = 500 WHERE ROOT_ID = 4");
        // The recorder holds no index, so Firebird too purges in one
        // statement instead of folder by folder through it.
        EXPECT_TRUE(
            Starting(sent, "DELETE FROM T_12_FILES").value(0).endsWith("AND (DELETION_TIME <= 500) "));
        // The error ends in the log, once and with type 1. The call itself returns normally.
        ASSERT_EQ(r.logged.size(), 1) << c.d;
        EXPECT_TRUE(r.logged[0].first.contains("Error while deleting database entries: \r\n"));
        EXPECT_EQ(r.logged[0].second, 1);
    }
    // A root whose first scan lies after the date is left alone.
    Recorded r(FIREBIRD);
    link.FirstScanBefore = [](TDateTime) { return false; };
    r.db->DeleteRootDataSince(link, 500);
    EXPECT_TRUE(r.sent.isEmpty());
}

TEST(WriterTexts, ScanIndicesAndStatisticsOnSQLServer)
{
    Recorded r(MS_SQL_SERVER);
    // The three calls are compared as one list: indexes 1, 2 and 7 of the files, then those for
    // the scan, then the statistics. INDEX_T_12_FILES_2 is in it twice because two of the calls
    // ask for it and the recorder does not remember that it was made.
    r.db->CreateIndexForTable("T_12_FILES", tt_files);
    r.db->EnsureScanIndices(false);
    r.db->CreateStatisticsForTable("T_12_FOLDERS", tt_folders);
    EXPECT_EQ(Starting(r.Statements(), "CREATE"),
              QStringList(
                  {"CREATE NONCLUSTERED INDEX INDEX_T_12_FILES_1 ON T_12_FILES (CURRENT_NAME, PARENT_ID)",
                   "CREATE CLUSTERED INDEX INDEX_T_12_FILES_2 ON T_12_FILES (PARENT_ID, DELETION_TIME)",
                   "CREATE NONCLUSTERED INDEX INDEX_T_12_FILES_7 ON T_12_FILES (FI_ID, PARENT_NSLEFT, "
                   "DELETION_TIME, CREATION_TIME) INCLUDE (C_REAL_SIZE, C_ALLOCATED_SIZE)",
                   "CREATE CLUSTERED INDEX INDEX_T_12_FILES_2 ON T_12_FILES (PARENT_ID, DELETION_TIME)",
                   "CREATE NONCLUSTERED INDEX INDEX_T_12_FOLDERS_5 ON T_12_FOLDERS (NS_LEFT, NS_RIGHT, "
                   "FLAGS, FO_ID)",
                   "CREATE STATISTICS Stat_T_12_FOLDERS_1 ON T_12_FOLDERS (CURRENT_NAME, PARENT_ID, "
                   "DELETION_TIME)",
                   "CREATE STATISTICS Stat_T_12_FOLDERS_2 ON T_12_FOLDERS (PARENT_ID, DELETION_TIME, FO_ID, "
                   "CURRENT_NAME)"}));
}

// ---------------------------------------------------------------- the scan database's upkeep

const QString ConnectedNameQuery = "SELECT db_name(dbid) FROM master..sysprocesses WHERE spid=@@SPID";
// Has to match the writer's text to the letter, since Answers is looked up by it. The name is
// bound in this one, so it needs no brackets.
const QString AutoShrinkQuery = "SELECT 1 FROM master.dbo.sysdatabases WHERE (name=?) and "
                                "(DATABASEPROPERTYEX(name, 'IsAutoShrink')=1)";

QStringList Changes(const QStringList& statements)
{
    // Leaves the statements that alter something. Case is ignored because some of the writer's
    // queries are written in lower case.
    QStringList changes;
    for (const QString& s : statements)
        if (!s.startsWith("SELECT", Qt::CaseInsensitive))
            changes << s;
    return changes;
}

// The connected database's name goes into the statements as one bracketed
// name, whatever it holds.
TEST(ScanDatabaseUpkeep, BeforeAScanTheDatabaseIsShrunkAndItsAutoShrinkFollowsTheSetting)
{
    // A closing bracket inside a bracketed name is doubled, so the name ends only at the last one
    // and everything between is part of it.
    const QString shrink = "DBCC SHRINKDATABASE ([scans]] ; DROP TABLE ROOTS --])";
    const QString on = "ALTER DATABASE [scans]] ; DROP TABLE ROOTS --] SET AUTO_SHRINK ON WITH NO_WAIT";
    const QString off = "ALTER DATABASE [scans]] ; DROP TABLE ROOTS --] SET AUTO_SHRINK OFF WITH NO_WAIT";
    // This one uses the name the writer was configured with, not the one the server reports, hence
    // [scan] here and the long name above.
    const QString growth = "ALTER DATABASE [scan] MODIFY FILE( NAME = N'scan' , FILEGROWTH = 51200KB )";
    // The auto-shrink statement is sent only when setting and current state differ, so the case
    // with both true sends nothing. The file growth is set for the first scan in a database.
    // Firebird and MySQL change nothing, even with all settings on.
    const struct {
        TDBType dialect;
        bool shrinkSetting, autoShrinkSetting, autoShrinkNow, firstInDatabase;
        QStringList expected;
    } cases[] = {
        {MS_SQL_SERVER, false, false, false, false, {}},
        {MS_SQL_SERVER, true, true, false, true, {shrink, on, growth}},
        {MS_SQL_SERVER, false, false, true, false, {off}},
        {MS_SQL_SERVER, false, true, true, false, {}},
        {FIREBIRD, true, true, false, true, {}},
        {MY_SQL, true, true, false, true, {}},
    };
    for (const auto& c : cases) {
        Recorded r(c.dialect, "scan");
        r.Answers[ConnectedNameQuery] = {{"scans] ; DROP TABLE ROOTS --"}};
        // Without this answer the query returns no row, which reads as auto-shrink being off.
        if (c.autoShrinkNow)
            r.Answers[AutoShrinkQuery] = {{1}};
        TScanController::TDatabaseUpkeep upkeep;
        upkeep.ShrinkDatabaseBeforeScan = c.shrinkSetting;
        upkeep.AutoShrinkDatabase = c.autoShrinkSetting;
        TScanController::PrepareScanDatabase(*r.db, upkeep, c.firstInDatabase);
        EXPECT_EQ(Changes(r.Statements()), c.expected)
            << c.dialect << c.shrinkSetting << c.autoShrinkSetting << c.autoShrinkNow;
    }
}

TEST(ScanDatabaseUpkeep, AfterAScanTheLogIsShrunkAndTheIndexesOfTheScannedTablesAreMade)
{
    TScanController::TDatabaseUpkeep shrinking;
    shrinking.ShrinkDatabaseBeforeScan = true;
    {
        Recorded r(MS_SQL_SERVER);
        // The file ID the server reports for the log turns up in the DBCC statement below, so it
        // is not a fixed number.
        r.Answers["SELECT file_id FROM sys.database_files WHERE type=1"] = {{2}};
        TScanController::FinishScanDatabase(*r.db, shrinking, true, false);
        // An aborted scan leaves the indexes to the next one.
        EXPECT_EQ(Changes(r.Statements()), QStringList({"DBCC SHRINKFILE (2, TRUNCATEONLY)"}));
    }
    Recorded r(MS_SQL_SERVER);
    // Default settings: the log is not shrunk, and the scan counts as completed, so the indexes
    // are made.
    TScanController::FinishScanDatabase(*r.db, {}, false, true);
    const QStringList made = Starting(r.Statements(), "CREATE");
    EXPECT_FALSE(r.Statements().contains("DBCC SHRINKFILE (2, TRUNCATEONLY)"));
    // Samples from several tables, indexes as well as statistics. The full list is not pinned down
    // here, so an added index does not break the test.
    for (const char* expected : {"CREATE NONCLUSTERED INDEX INDEX_T_12_FOLDERS_3 ON T_12_FOLDERS (NS_LEFT, NS_RIGHT)",
                                 "CREATE NONCLUSTERED INDEX INDEX_T_12_FILES_1 ON T_12_FILES (CURRENT_NAME, PARENT_ID)",
                                 "CREATE STATISTICS Stat_T_12_FILES_1 ON T_12_FILES (PARENT_ID, FI_ID)",
                                 "CREATE STATISTICS Stat_T_12_FileVersion_2 ON T_12_FileVersion (FI_ID, ATTRIBUTES)"})
        EXPECT_TRUE(made.contains(expected)) << expected;
    // The folders' first: the tables in the order the GUI needs them.
    ASSERT_FALSE(made.isEmpty());
    EXPECT_TRUE(made.first().contains("T_12_FOLDERS")) << made.first().toStdString();

    // A failing table is reported and the next one follows.
    Recorded failing(FIREBIRD);
    // Hits whatever names the folders table. The index on the files is made after it and shows
    // that the loop went on.
    failing.Fail = [](const QString& sql) { return sql.contains("T_12_FOLDERS"); };
    TScanController::FinishScanDatabase(*failing.db, {}, false, false);
    EXPECT_FALSE(Starting(failing.Statements(), "CREATE INDEX INDEX_T_12_FILES_1").isEmpty());
}

TEST(ScanDatabaseUpkeep, ADatabaseWithoutTheSimpleRecoveryModelIsWarnedAbout)
{
    const QString query = TCustomDataBase::RecoveryModelQuery();
    for (const char* model : {"FULL", "SIMPLE"}) {
        Recorded r(MS_SQL_SERVER);
        r.Answers[ConnectedNameQuery] = {{"scans"}};
        r.Answers[query] = {{QString(model)}};
        // The result tells whether a warning was given: true for FULL, false for SIMPLE.
        EXPECT_EQ(TScanController::WarnUnlessRecoveryModelIsSimple(*r.db), QString(model) == "FULL");
        ASSERT_FALSE(r.sent.isEmpty());
        EXPECT_EQ(r.sent.last().SQL, query);
        // The model is asked for the database the connection reports, bound as a value. The writer
        // itself has no database name here.
        EXPECT_EQ(r.sent.last().Values, QVariantList({"scans"}));
    }
    Recorded firebird(FIREBIRD);
    // Recovery models belong to SQL Server. Other dialects are not asked, and the answer is that
    // no warning was needed.
    EXPECT_FALSE(TScanController::WarnUnlessRecoveryModelIsSimple(*firebird.db));
    EXPECT_TRUE(firebird.Statements().isEmpty());
    EXPECT_TRUE(TScanController::RecoveryModelWarning().startsWith(
        "Recovery mode of the connected database is not \"Simple\".\r\nWe strongly recommend"));
}

} // namespace
