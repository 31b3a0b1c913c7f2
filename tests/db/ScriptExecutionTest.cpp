// The creation scripts and the SQL builders run on real engines through the
// access layer: an embedded Firebird file and the private MariaDB server.
// Every table, key, index, sequence, trigger and insert procedure of two roots
// is created, used and dropped again.
#include "ConnectionString.h"
#include "DBConnection.h"
#include "DBSchema.h"
#include "DBUtils.h"
#include "Exceptions.h"
#include "FirebirdEmbedded.h"
#include "SchemaSQL.h"
#include "TestEnv.h"
#include "TestMariaDB.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Runs one shared set of checks against two database engines, so that a builder or script that
// works on only one of them shows up. Engine wraps a connection with its dialect and name
// qualifier and turns database exceptions into test failures; the check functions speak to the
// database through it alone. CreateUseAndDrop goes through the whole life of two roots and ends by
// counting leftovers, while BuildersOnTheEngine runs the maintenance queries in sequence over one
// hand-made tree, each step building on the state the previous one left. The tests at the end only
// open a connection and pass it on; a missing Firebird fails them, a missing MariaDB skips them.
const QString Scripts = TestEnv::sourceDir() + "/db/scripts";
// Creation order: the folders table comes first because the others hang on it through foreign
// keys. DropRoot walks the same four tables backwards, so a new table needs its place in both
// lists.
const TDBTableType DataTables[] = {tt_folders, tt_files, tt_folderversion, tt_fileversion};

// --- one engine under test ---------------------------------------------------------

class Engine {
public:
    // On Firebird the qualifier stays an empty string, so the same concatenation yields a plain
    // table name there and a database-qualified one on MariaDB.
    Engine(TDBType dialect, TDBConnectionPtr connection, QString databaseName)
        : d(dialect), db(std::move(connection)), dbName(std::move(databaseName))
    {
        if (d == MY_SQL)
            qualifier = '`' + dbName + "`.";
    }

    // FAIL() returns from Exec only, not from its caller, so later statements still run after a
    // failed one. Callers that must not go on have to ask HasFatalFailure() themselves.
    void Exec(const QString& sql)
    {
        try {
            db->Execute(sql);
        } catch (const Exception& e) {
            FAIL() << e.Message().toStdString();
        }
    }

    // Also serves for INSERT statements with bound values, since Exec takes none. A failure is
    // recorded without being fatal, because a fatal assertion cannot be used in a function that
    // returns a value; the caller then gets whatever rows were read before the exception.
    QList<QVariantList> Rows(const QString& sql, const QVariantList& values = {})
    {
        QList<QVariantList> rows;
        try {
            for (auto rs = db->Query(sql, values); !rs->Eof(); rs->MoveNext()) {
                QVariantList row;
                for (int i = 0; i < rs->FieldCount(); ++i)
                    row << rs->Field(i);
                rows << row;
            }
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
        return rows;
    }

    // The first field of the first row (an executed procedure answers one row).
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        // A null QVariant comes back for an empty result, for a NULL field and after an exception
        // alike. Only the last also marks the test as failed, and toInt() turns all three into 0.
        try {
            auto rs = db->Query(sql, values);
            return rs->Eof() ? QVariant() : rs->Field(0);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
        return QVariant();
    }

    QStringList FieldNames(const QString& table)
    {
        QStringList names;
        try {
            // The condition matches no row, yet the result still describes its columns, so the
            // names can be read from an empty table and in stored order.
            auto rs = db->Query("SELECT * FROM " + qualifier + table + " WHERE 1=0");
            for (int i = 0; i < rs->FieldCount(); ++i)
                names << rs->FieldName(i);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
        return names;
    }

    QString Script(TDBScriptType kind, TDBTableType table, const QString& prefix)
    {
        return LoadTableCreationScript(kind, table, Scripts, dbName, prefix, d);
    }

    // What the gateways do when they create a table: script, foreign key,
    // insert procedure after the folder versions, sequence and trigger.
    void CreateTable(TDBTableType t, const QString& prefix)
    {
        // The shared tables are made with an empty prefix, the tables of a root with the prefix of
        // that root.
        const QString table = PrefixedTableName(t, prefix);
        Exec(Script(TDBScriptType::ct_table, t, prefix));
        // The builder answers an empty string for a table without a foreign key; running that as a
        // statement would fail.
        const QString fk = CreateForeignKeyQueryForTable(t, qualifier, prefix, d);
        if (!fk.isEmpty())
            Exec(fk);
        // The procedure is asked for under tt_folders but created in the turn of tt_folderversion:
        // it writes to both tables, so both must exist by then.
        if (t == tt_folderversion)
            Exec(Script(TDBScriptType::ct_procedure, tt_folders, prefix));
        // MariaDB passes over this step, so its automatic keys have to come from the table script.
        // The sequence is made before the trigger that draws on it.
        if (d == FIREBIRD || d == ORACLE) {
            Exec(CreateSequenceQuery(table, d));
            Exec(CreateAutoKeyTriggerQuery(t, table, d));
        }
        // The index name goes in bare, while the table it belongs to carries the qualifier.
        for (const TIndexDefinition& i : StandardIndexes(t, table, d, false))
            Exec(CreateIndexQuery(pt_index, i.Name, qualifier + table, i.IncludeColumns, i.Columns));
    }

    void CreateRoot(const QString& prefix)
    {
        for (TDBTableType t : DataTables)
            CreateTable(t, prefix);
        // The indices made for a while or on request.
        Exec(CreateIndexQuery(pt_index, IndexName(FoldersTableName(prefix), "5", d),
                              qualifier + FoldersTableName(prefix), QString(),
                              "NS_LEFT, NS_RIGHT, FLAGS, FO_ID"));
        Exec(CreateIndexQuery(pt_index, IndexName(FoldersTableName(prefix), "FRN", d),
                              qualifier + FoldersTableName(prefix), QString(), "FRN"));
        Exec(CreateIndexQuery(pt_index, IndexName(FilesTableName(prefix), "8", d),
                              qualifier + FilesTableName(prefix), QString(), "C_REAL_SIZE"));
        // CreateUseAndDrop later looks this index up by the same IndexName call, so the
        // "FILE_TYPES" suffix must match there.
        Exec(CreateIndexQuery(pt_index, IndexName(FilesTableName(prefix), "FILE_TYPES", d),
                              qualifier + FilesTableName(prefix), QString(), "DELETION_TIME, PARENT_NSLEFT"));
    }

    void DropRoot(const QString& prefix)
    {
        // The procedure goes first: Firebird refuses to drop a table that a
        // procedure still uses.
        Exec("DROP PROCEDURE " + qualifier + InsertProcedureName(FoldersTableName(prefix), d));
        // Dependent tables go before the ones they refer to, as an engine refuses to drop a table
        // that a foreign key of another table still points at.
        for (TDBTableType t : {tt_fileversion, tt_folderversion, tt_files, tt_folders}) {
            const QString table = PrefixedTableName(t, prefix);
            // The folders table refers to itself: its key goes first.
            if (t == tt_folders)
                Exec(TDbUtils::GetDropForeignKeyQuery(ForeignKeyName(table, d), qualifier + table, d));
            Exec("DROP TABLE " + qualifier + table);
            // Firebird removes a trigger together with its table but keeps the sequence as an
            // object of its own. It is dropped after the table, when no trigger depends on it any
            // more.
            if (d == FIREBIRD)
                Exec(DropSequenceQuery(table, d));
        }
    }

    // Insert a folder through the insert procedure; returns the new FO_ID.
    int InsertFolder(const QString& prefix, const QString& name, int parent, int nsLeft, qint64 frn,
                     double created)
    {
        const QString proc = qualifier + InsertProcedureName(FoldersTableName(prefix), d);
        // The order is that of the procedure's eight parameters, so it must change together with
        // the script. A parent of -1 stands for no parent and ends up as NULL in PARENT_ID.
        const QVariantList values = {name, parent, nsLeft, "owner", 16, frn, "/x/" + name, created};
        const QString marks = "(?,?,?,?,?,?,?,?)";
        const QString sql = d == FIREBIRD ? "EXECUTE PROCEDURE " + proc + marks : "CALL " + proc + marks;
        if (d == FIREBIRD)
            return Value(sql, values).toInt();
        // A prepared CALL hands back no result through the MySQL driver: the
        // values go in as literals, built by the one literal function.
        QStringList literals;
        // Text is quoted and escaped, and a double goes through TimeToSQLText. The remaining
        // integers are written as their decimal digits, so a 64-bit FRN such as 1099511627781
        // loses nothing on the way.
        for (const QVariant& v : values)
            literals << (v.metaType().id() == QMetaType::QString
                             ? TDbUtils::SqlTextLiteral(v.toString(), d, 255)
                         : v.metaType().id() == QMetaType::Double ? TimeToSQLText(v.toDouble())
                                                                  : v.toString());
        return Value("CALL " + proc + '(' + literals.join(',') + ')').toInt();
    }

    TDBType d;
    TDBConnectionPtr db;
    // The bare database name, empty on Firebird. Catalogue queries compare it as a value, where
    // the backquoted form in qualifier would match nothing.
    QString dbName;
    // Includes the trailing dot, so it is put directly in front of a table or procedure name.
    QString qualifier;
};

// --- the checks, the same for every engine ------------------------------------------------

void CreateUseAndDrop(Engine& e)
{
    const QString roots = RootsTableName(e.qualifier);
    // These three are shared by all roots and exist once; they are dropped in reverse order at the
    // end.
    for (TDBTableType t : {tt_roots, tt_postscanactions, tt_eventlog})
        e.CreateTable(t, QString());

    // Two roots; the second one's long prefix makes Firebird use short object names.
    const QStringList prefixes = {DataTablePrefix(1, e.d) + "_",
                                  "NEW_" + DataTablePrefix(1234567890, e.d) + "_"};
    for (const QString& p : prefixes)
        e.CreateRoot(p);
    // A failed creation has only left Exec so far. Stopping here keeps one broken script from
    // causing a long trail of follow-up failures.
    if (::testing::Test::HasFatalFailure())
        return;

    // Catalogue queries find what was made.
    const QString schema = e.d == MY_SQL ? e.dbName : QString();
    for (const QString& p : prefixes) {
        for (TDBTableType t : DataTables) {
            const QString table = PrefixedTableName(t, p);
            EXPECT_FALSE(e.Rows(TableExistsQuery(e.d, table, schema)).isEmpty()) << table.toStdString();
            // The columns in their stored order.
            EXPECT_EQ(e.FieldNames(table).join(','), TableColumnList(t)) << table.toStdString();
        }
        const QString files = e.qualifier + FilesTableName(p);
        // Here the query gives exactly one row for a column that exists and none for one that does
        // not.
        if (e.d == MY_SQL) {
            EXPECT_EQ(e.Rows(ColumnExistsQuery(files, "C_HARDLINKS", e.d)).size(), 1);
            EXPECT_EQ(e.Rows(ColumnExistsQuery(files, "MD5_CHECKSUM_LOW", e.d)).size(), 0);
        } else {
            // On Firebird the query is expected to give no row even for a column that is present,
            // so the column is proved through the field names instead.
            EXPECT_TRUE(e.Rows(ColumnExistsQuery(files, "C_HARDLINKS", e.d)).isEmpty());
            EXPECT_TRUE(e.FieldNames(FilesTableName(p)).contains("C_HARDLINKS"));
        }
        EXPECT_EQ(
            e.Rows(ProcedureExistsQuery(InsertProcedureName(FoldersTableName(p), e.d), e.d, schema)).size(),
            1);
        EXPECT_FALSE(e.Rows(IndexExistsQuery(e.d, IndexName(FilesTableName(p), "FILE_TYPES", e.d),
                                             e.qualifier + FilesTableName(p)))
                         .isEmpty());
    }
    // Counterpart to the checks above: a query that found a row for every name would pass those,
    // but not these.
    EXPECT_TRUE(e.Rows(TableExistsQuery(e.d, "NO_SUCH_TABLE", schema)).isEmpty());
    EXPECT_TRUE(e.Rows(IndexExistsQuery(e.d, "NO_SUCH_INDEX")).isEmpty());

    // A ROOTS row keeps 64-bit numbers and times whole.
    const qint64 big = (1LL << 40) + 5;
    // Nine decimals do not fit into a single-precision column, and big, 1099511627781, does not
    // fit into 32 bits. A column type chosen too small therefore changes the values read back
    // below.
    const double time = 45000.123456789;
    // ROOT_ID, EXCLUDE_PATTERN and FLAGS are left out on purpose: the checks below expect the
    // engine to fill them with 1, "~snapshot" and 0.
    e.Rows("INSERT INTO " + roots +
               " (PATH, NEXT_USN, CAPACITY, LASTSCAN_TIME, DATA_TABLE_PREFIX, SCANNOW) VALUES (?,?,?,?,?," +
               BooleanToSQLText(true) + ")",
           {"/data", big, big, time, prefixes.first()});
    const auto root = e.Rows(
        "SELECT ROOT_ID, NEXT_USN, CAPACITY, LASTSCAN_TIME, SCANNOW, EXCLUDE_PATTERN, FLAGS FROM " + roots);
    // Must be the fatal form, since root[0] would be out of range on an empty result.
    ASSERT_EQ(root.size(), 1);
    EXPECT_EQ(root[0][0].toInt(), 1);
    EXPECT_EQ(root[0][1].toLongLong(), big);
    EXPECT_EQ(root[0][2].toLongLong(), big);
    EXPECT_DOUBLE_EQ(root[0][3].toDouble(), time);
    // The engines hand back booleans in different types, so the dialect decides how the field is
    // read; the type name is printed if it goes wrong.
    EXPECT_TRUE(DBFieldToBoolean(root[0][4], e.d)) << root[0][4].typeName();
    EXPECT_EQ(root[0][5].toString(), QString("~snapshot"));
    EXPECT_EQ(root[0][6].toInt(), 0);
    // Must follow the insert above, whose key it is expected to report.
    EXPECT_EQ(e.Value(GetCurrentIdentityQuery(roots, "ROOT_ID", e.d)).toInt(), 1);
    e.Exec(RootsWriteProbeQuery(e.qualifier));

    // Folders through the insert procedure, which also writes their version rows.
    for (const QString& p : prefixes) {
        // The first two names differ in case alone, which the count on CURRENT_NAME further down
        // relies on.
        const int top = e.InsertFolder(p, "a", -1, 1, big, time);
        const int child = e.InsertFolder(p, "A", top, 2, big + 1, time);
        // Outside Latin-1, with a quote and a backslash.
        const QString wide = QString::fromUtf8("\xe6\x96\x87\xe4\xbb\xb6\xc3\xbc'\\n");
        // On MariaDB this name travels as a literal: an unescaped quote would end it early, and an
        // unescaped backslash followed by n would be read as a line break.
        const int third = e.InsertFolder(p, wide, top, 4, 0, time);
        EXPECT_GT(top, 0);
        // Keys must be consecutive. The version row written along with each folder must not use up
        // a folder key; on Firebird each table has its own sequence for that.
        EXPECT_EQ(child, top + 1);
        EXPECT_EQ(third, top + 2);
        const QString fo = e.qualifier + FoldersTableName(p);
        // Sorting by key puts top, child and third at positions 0, 1 and 2, which the checks below
        // take for granted.
        const auto rows = e.Rows(
            "SELECT FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT, FLAGS, FRN, CREATION_TIME, CURRENT_NAME FROM " + fo +
            " ORDER BY FO_ID");
        ASSERT_EQ(rows.size(), 3);
        // Names outside Latin-1 arrive whole through the procedure.
        EXPECT_EQ(rows[2][7].toString(), wide);
        EXPECT_EQ(e.Value("SELECT NAME FROM " + e.qualifier + FolderVersionTableName(p) + " WHERE FO_ID = ?",
                          {third})
                      .toString(),
                  wide);
        EXPECT_TRUE(rows[0][1].isNull());
        EXPECT_EQ(rows[1][1].toInt(), top);
        // A new folder starts with NS_RIGHT equal to its NS_LEFT: the child was inserted with 2
        // and has 2 in both.
        EXPECT_EQ(rows[1][3].toInt(), 2);
        EXPECT_EQ(rows[1][4].toInt(), 1);
        EXPECT_EQ(rows[1][5].toLongLong(), big + 1);
        EXPECT_DOUBLE_EQ(rows[1][6].toDouble(), time);
        // "a" and "A" stay two names.
        EXPECT_EQ(e.Value("SELECT COUNT(*) FROM " + fo + " WHERE CURRENT_NAME = ?", {"a"}).toInt(), 1);
        EXPECT_EQ(
            e.Value("SELECT COUNT(*) FROM " + e.qualifier + FolderVersionTableName(p) + " WHERE FO_ID = ?",
                    {child})
                .toInt(),
            1);
    }
    // Unlike the earlier check this one also counts non-fatal failures. The tables then stay
    // behind, which does no harm to the other tests because each opens a database of its own.
    if (::testing::Test::HasFailure())
        return;

    for (const QString& p : prefixes)
        e.DropRoot(p);
    for (TDBTableType t : {tt_eventlog, tt_postscanactions, tt_roots}) {
        // The table name is qualified, the sequence name is not; sequences are dropped on Firebird
        // only, where the qualifier is empty anyway.
        e.Exec("DROP TABLE " + e.qualifier + TableTypeToName(t));
        if (e.d == FIREBIRD)
            e.Exec(DropSequenceQuery(TableTypeToName(t), e.d));
    }

    // Nothing of ours is left.
    if (e.d == FIREBIRD) {
        // RDB$SYSTEM_FLAG = 0 selects user-made objects. The counts cover the whole database, so
        // they hold only if nothing else was ever created in it.
        for (const char* sql : {"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0",
                                "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0",
                                "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$SYSTEM_FLAG = 0",
                                "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0"})
            EXPECT_EQ(e.Value(sql).toInt(), 0) << sql;
    } else {
        EXPECT_EQ(e.Value("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = ?", {e.dbName})
                      .toInt(),
                  0);
        EXPECT_EQ(
            e.Value("SELECT COUNT(*) FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_SCHEMA = ?", {e.dbName})
                .toInt(),
            0);
    }
}

// The builders of the nested-set upkeep and the computed columns on a small
// tree: 1 holds 2 and 3, 3 holds 4; 2 reaches beyond 1, 3 was not found.
void BuildersOnTheEngine(Engine& e)
{
    const QString p = "T_5_";
    e.CreateRoot(p);
    if (::testing::Test::HasFatalFailure())
        return;
    const QString fo = e.qualifier + FoldersTableName(p);
    const QString fi = e.qualifier + FilesTableName(p);
    const QString insFolder =
        "INSERT INTO " + fo +
        " (FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT, CURRENT_NAME, FLAGS, CREATION_TIME) VALUES (?,?,?,?,?,?,?)";
    // A null that still knows it is an int, so the driver can bind it to the PARENT_ID parameter
    // as a typed NULL.
    const QVariant none(QMetaType(QMetaType::Int));
    // Parents come before their children because the table's foreign key refers to itself. The
    // keys are given outright, and the automatic key must leave them alone, as all later checks
    // name folders by number.
    for (const QVariantList& v : QList<QVariantList>{{1, none, 1, 10, "r", 1, 1.0},
                                                     {2, 1, 2, 12, "b", 1, 1.0},
                                                     {3, 1, 4, 7, "c", 0, 1.0},
                                                     {4, 3, 5, 6, "d", 1, 1.0}})
        e.Rows(insFolder, v);
    const QString insFile =
        "INSERT INTO " + fi +
        " (FI_ID, CURRENT_NAME, PARENT_ID, PARENT_NSLEFT, DETECTEDWHILESCAN, C_REAL_SIZE, "
        "C_ALLOCATED_SIZE, CREATION_TIME) VALUES (?,?,?,?,?,?,?,?)";
    // File 1 carries the wrong PARENT_NSLEFT 99 although its folder 2 has NS_LEFT 2; the refresh
    // queries below are to correct it. Files 1, 3 and 4 lie in folder 2, file 2 in folder 3.
    for (const QVariantList& v : QList<QVariantList>{{1, "x", 2, 99, 1, 2049, 4096, 1.0},
                                                     {2, "y", 3, 4, 1, 4097, 8192, 1.0},
                                                     {3, "z", 2, 2, 1, 0, 0, 1.0},
                                                     {4, "w", 2, 2, 1, 8192, 8192, 1.0}})
        e.Rows(insFile, v);

    // Blocks of 2048 bytes (a started one counts) and the unused part of the last cluster.
    const auto computed =
        e.Rows("SELECT fi.FI_ID," + CDBlockCountExpression(e.d, "fi", true) + "," +
               WastedSpaceExpression(e.d, 4096, "fi", true) + " FROM " + fi + " fi ORDER BY fi.FI_ID");
    ASSERT_EQ(computed.size(), 4);
    // The sizes 2049, 4097, 0 and 8192 divided by 2048 and rounded up. One byte over a boundary
    // costs a whole block, and an empty file takes none.
    const int blocks[] = {2, 3, 0, 4};
    // With clusters of 4096, size 2049 leaves 4096 - 2049 = 2047 unused and 4097 leaves 8192 -
    // 4097 = 4095. An empty file and one that ends exactly on a cluster boundary waste nothing,
    // not a full cluster.
    const int wasted[] = {2047, 4095, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(computed[i][1].toInt(), blocks[i]) << i;
        EXPECT_EQ(computed[i][2].toInt(), wasted[i]) << i;
    }
    // The column list has to bring its own blanks on both sides, since none are added here.
    EXPECT_EQ(
        e.Rows("SELECT" + SelectColumnList(tt_files, true, e.d, false, 4096) + "FROM " + fi + " fi").size(),
        4);
    // The caller passes the statement without its SELECT; the builder adds that word and the row
    // limit in the form the dialect wants.
    EXPECT_EQ(e.Rows(TopNSelect(2, e.d, "FI_ID FROM " + fi)).size(), 2);
    EXPECT_EQ(
        e.Value("SELECT " + LengthExpression("CURRENT_NAME", e.d) + " FROM " + fo + " WHERE FO_ID=1").toInt(),
        1);

    // Rows without a number only: file 1 keeps its wrong one; then every row.
    e.Exec(GetRefreshStaleFilesParentNSLeftQuery(e.d, p, std::numeric_limits<int>::max()));
    EXPECT_EQ(e.Value("SELECT PARENT_NSLEFT FROM " + fi + " WHERE FI_ID=1").toInt(), 99);
    // With the lowest int as limit the 99 counts as stale too, and the file takes over NS_LEFT 2
    // from its folder. These builders get the bare prefix, so on MariaDB they rely on the
    // connection's current database.
    e.Exec(GetRefreshStaleFilesParentNSLeftQuery(e.d, p, std::numeric_limits<int>::min()));
    EXPECT_EQ(e.Value("SELECT PARENT_NSLEFT FROM " + fi + " WHERE FI_ID=1").toInt(), 2);
    e.Exec(GetRefreshFilesParentNSLeftQuery(e.d, p));
    EXPECT_EQ(e.Value("SELECT PARENT_NSLEFT FROM " + fi + " WHERE FI_ID=1").toInt(), 2);

    // Folder 2 ends at 12 while its parent 1 ends at 10. Folders 3 (7 within 10) and 4 (6 within
    // 7) fit, so 12 is the largest overflow.
    const int overflow = e.Value(GetMaxOverflowingChildNSRightQuery(e.d, p)).toInt();
    EXPECT_EQ(overflow, 12);
    e.Exec(GetPropagateNSRightQuery(overflow, e.d, p));
    EXPECT_EQ(e.Value("SELECT NS_RIGHT FROM " + fo + " WHERE FO_ID=1").toInt(), 12);
    // Once folder 1 reaches to 12 no child sticks out. The answer is then a NULL rather than 0,
    // which is why isNull() is checked and not the number.
    EXPECT_TRUE(e.Value(GetMaxOverflowingChildNSRightQuery(e.d, p)).isNull());

    e.Exec(GetResetChangedUndetectedFilesQuery(e.d, p));
    // Files 1, 3 and 4 lose the mark; their folder 2 has FLAGS 1. File 2 keeps it, as its folder 3
    // has FLAGS 0.
    EXPECT_EQ(e.Rows("SELECT FI_ID FROM " + fi + " WHERE " + DetectedWhileScanSQL(e.d, tt_files, true) +
                     " ORDER BY FI_ID"),
              QList<QVariantList>{{QVariant(2)}});
    // Run on the state the previous query left, it must not touch file 2 either.
    e.Exec(GetResetUndetectedFilesQuery(e.d, p));
    EXPECT_EQ(e.Rows("SELECT FI_ID FROM " + fi + " WHERE " + DetectedWhileScanSQL(e.d, tt_files, true) +
                     " ORDER BY FI_ID"),
              QList<QVariantList>{{QVariant(2)}});

    // Folder 4 was flagged as found, but its parent 3 was not, so the flag of 4 is cleared. The
    // next step depends on this.
    e.Exec(GetClearDetectedFlagOfChildrenQuery(e.d, p));
    EXPECT_EQ(e.Value("SELECT FLAGS FROM " + fo + " WHERE FO_ID=4").toInt(), 0);

    // Range 1 to 12 spans the whole tree after the propagation above. Folders 3 and 4 now both
    // have FLAGS 0 and get the deletion time 2.5, hence two rows.
    e.Exec(GetMarkUndetectedFoldersDeletedQuery(e.d, p, 1, 12, 2.5));
    EXPECT_EQ(
        e.Rows("SELECT FO_ID FROM " + fo + " WHERE " + DeletedCondition(e.d) + " ORDER BY FO_ID").size(), 2);
    // The pair -1, -1 is not taken as a literal range, which would match no file. The one file
    // marked here has the time 2.5 and so lies after the 2.0 asked for.
    e.Exec(GetMarkUndetectedFilesDeletedQuery(e.d, p, -1, -1, 2.5));
    EXPECT_EQ(
        e.Value("SELECT COUNT(*) FROM " + fi + " fi WHERE " + DeletedAfterCondition(e.d, "fi", 2.0)).toInt(),
        1);
    e.Exec(GetSetFoldersDeletionTimeQuery(p, {2}, 3.0));
    // With folder 2 marked as well, folder 1 is the only live one left, and it has no parent that
    // could be deleted.
    EXPECT_EQ(e.Rows(GetLiveFoldersUnderDeletedQuery(e.d, p)).size(), 0);
    // Folder 3 is deleted and its flag is already 0, so it is set by hand to give the following
    // query something to clear.
    e.Exec("UPDATE " + fo + " SET FLAGS=1 WHERE FO_ID=3");
    e.Exec(GetClearDetectedFlagOfDeletedFoldersQuery(e.d, p));
    EXPECT_EQ(e.Value("SELECT FLAGS FROM " + fo + " WHERE FO_ID=3").toInt(), 0);
    // The NS_LEFT values are 1, 2, 4 and 5; three of them lie between 2 and 5, both ends included.
    // The condition refers to the alias fo and starts with its own blank.
    EXPECT_EQ(
        e.Value("SELECT COUNT(*) FROM " + fo + " fo WHERE" + NestedSetRangeCondition(2, 5, true)).toInt(), 3);
    // A parent of -1 has to become a test for NULL, since folder 1 stores no number there.
    EXPECT_EQ(e.Value("SELECT COUNT(*) FROM " + fo + " WHERE" + ParentIDCondition(-1)).toInt(), 1);
    // The clause ends where a condition can follow directly. Files 1, 3 and 4 belong to folder 2.
    EXPECT_EQ(
        e.Value("SELECT COUNT(*) FROM " + fi + " fi" + FolderJoinClause(e.d, e.qualifier + p) + "fo.FO_ID=2")
            .toInt(),
        3);
    EXPECT_EQ(e.Rows(GetOwnersQuery(e.qualifier + p)).size(), 1);

    // Columns are added, altered and dropped.
    const QString fv = e.qualifier + FolderVersionTableName(p);
    // Add, alter and drop work on one column in turn, so each statement needs the one before it to
    // have succeeded.
    e.Exec(GetAlterColumnQuery(e.d, TAlterColumnOperation::acAdd, fv, "RENAME_TIME", QString(), an_DontChange,
                               0, ct_Double));
    e.Exec(GetAlterColumnQuery(e.d, TAlterColumnOperation::acAlter, fv, "RENAME_TIME", QString(), an_Null, 0,
                               ct_Double));
    e.Exec(GetAlterColumnQuery(e.d, TAlterColumnOperation::acDrop, fv, "RENAME_TIME", QString(),
                               an_DontChange, 0, ct_None));
    e.Exec(GetAlterColumnQuery(e.d, TAlterColumnOperation::acAdd, fv, "EXTRA", "~snapshot", an_DontChange,
                               500, ct_UnicodeString));
    // The folders were inserted directly and not through the procedure, so there are no version
    // rows to count. The query shows that the new column exists and can be compared with text.
    EXPECT_EQ(e.Value("SELECT COUNT(*) FROM " + fv + " WHERE EXTRA = ?", {"~snapshot"}).toInt(), 0);

    // Also shows that a root can still be dropped after one of its tables has been altered.
    e.DropRoot(p);
}

// --- the engines ---------------------------------------------------------------------------

TDBConnectionPtr OpenFirebird(QString& whyNot)
{
    try {
        // The environment has to be prepared before the first use of the engine, here the creation
        // of the database file.
        PrepareFirebirdEnvironment();
        const QString file = TestEnv::makeTempDir("fbfile") + "/scan.fdb";
        CreateFirebirdDatabase(file);
        auto db = TDBConnection::Create(FirebirdFileConnectionString(file));
        db->Open();
        return db;
    } catch (const Exception& e) {
        // The reason goes to the caller together with a null pointer, so the test can print it in
        // its own assertion.
        whyNot = e.Message();
        return nullptr;
    }
}

// A fresh database on the private server whose defaults would lose
// characters and fold case: the scripts must set their own.
TDBConnectionPtr OpenMariaDB(QString& name, QString& whyNot)
{
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    if (!server)
        return nullptr;
    const QString cs = server->CreateDatabase();
    // The name is needed apart from the connection string: for the ALTER below and, through the
    // caller, for Engine's qualifier and the catalogue queries.
    name = GetConnectionStringODBCDatabase(cs);
    // Must happen before the scripts run, because new tables take over the defaults in force at
    // their creation. Changing them later would leave existing tables as they are.
    if (!server->RunAsRoot("ALTER DATABASE " + name + " CHARACTER SET latin1 COLLATE latin1_swedish_ci",
                           &whyNot))
        return nullptr;
    // Exceptions are not caught here, unlike in OpenFirebird: once the server runs, a connection
    // that cannot be opened fails the test instead of skipping it.
    auto db = TDBConnection::Create(cs);
    db->Open();
    return db;
}

TEST(FirebirdScripts, CreateUseAndDropEverything)
{
    QString whyNot;
    auto db = OpenFirebird(whyNot);
    ASSERT_TRUE(db) << whyNot.toStdString();
    // Firebird needs no database name: the connection already stands for one file, and the empty
    // name keeps the qualifier empty.
    Engine e(FIREBIRD, db, QString());
    CreateUseAndDrop(e);
}

// Opens its own database file, so the leftover counts of the other test cannot see this tree.
TEST(FirebirdScripts, BuildersRunOnTheEngine)
{
    QString whyNot;
    auto db = OpenFirebird(whyNot);
    ASSERT_TRUE(db) << whyNot.toStdString();
    Engine e(FIREBIRD, db, QString());
    BuildersOnTheEngine(e);
}

TEST(MariaDBScripts, CreateUseAndDropEverything)
{
    QString name, whyNot;
    auto db = OpenMariaDB(name, whyNot);
    if (!db)
        GTEST_SKIP() << whyNot.toStdString();
    // name has been filled by OpenMariaDB at this point; with an empty one the qualifier would not
    // form a valid table name.
    Engine e(MY_SQL, db, name);
    CreateUseAndDrop(e);
}

TEST(MariaDBScripts, BuildersRunOnTheEngine)
{
    QString name, whyNot;
    auto db = OpenMariaDB(name, whyNot);
    if (!db)
        GTEST_SKIP() << whyNot.toStdString();
    Engine e(MY_SQL, db, name);
    BuildersOnTheEngine(e);
}

} // namespace
