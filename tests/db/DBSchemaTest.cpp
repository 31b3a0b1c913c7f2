/*
 * Pins the exact text the schema module produces: table and column names, type DDL, ALTER, index,
 * key, trigger and catalogue statements, and the creation scripts loaded from disk. No database is
 * opened; the results are compared as strings, so a changed space or letter case fails a test. The
 * tests are mostly tables of cases walked by a loop, with the dialect as the varying input. An
 * empty string stands for "this dialect or table has no such statement". The naming tests build on
 * each other: a root id gives a prefix, the prefix gives table names, and those give trigger,
 * sequence, key, index and procedure names that must fit the dialect's length limit and stay
 * distinct.
 */
#include "DBSchema.h"
#include "DBUtils.h"
#include "Exceptions.h"
#include "FileErrors.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// The order matters: ColumnTypeDDLPerDialect pairs index i here with column i of its expected
// texts. UNDEF is left out and gets its own checks where it has a defined result.
const TDBType SchemaDialects[] = {MS_SQL_SERVER, MS_ACCESS, IBM_DB2, ORACLE, MY_SQL, FIREBIRD};
// The tables that exist once per root and so carry its prefix. A further per-root table has to be
// added here to be covered by the length and uniqueness test.
const TDBTableType SchemaDataTables[] = {tt_folders, tt_files, tt_folderversion, tt_fileversion, tt_DirTreeSim};

TEST(DBSchema, TableKinds)
{
    struct Case {
        TDBTableType t;
        const char* name;
        const char* display;
        const char* key;
        // The counterpart in the data/version relation, which runs both ways: tt_files gives
        // tt_fileversion and tt_fileversion gives tt_files. Tables without a counterpart give
        // tt_undef.
        TDBTableType pair;
    } cases[] = {
        {tt_undef, "", "", "", tt_undef},
        {tt_roots, "ROOTS", "Roots", "ROOT_ID", tt_undef},
        {tt_postscanactions, "POSTSCANACTIONS", "Post Scan Actions", "ACTION_ID", tt_undef},
        {tt_eventlog, "EVENTLOG", "Event Log", "ID", tt_undef},
        {tt_DirTreeSim, "SimScores", "", "", tt_undef},
        {tt_folders, "FOLDERS", "Folders", "FO_ID", tt_folderversion},
        {tt_files, "FILES", "Files", "FI_ID", tt_fileversion},
        {tt_folderversion, "FolderVersion", "Folder versioning", "ID", tt_folders},
        {tt_fileversion, "FileVersion", "File versioning", "ID", tt_files},
    };
    // tt_DirTreeSim is the odd case: it has a table name but neither a display name nor a key
    // column, so code that builds SQL from the key has to expect an empty one.
    for (const Case& c : cases) {
        EXPECT_EQ(TableTypeToName(c.t), QString(c.name));
        EXPECT_EQ(TableTypeDisplayName(c.t), QString(c.display));
        EXPECT_EQ(PrimaryKeyColumn(c.t), QString(c.key));
        EXPECT_EQ(VersionTableTypeOf(c.t), c.pair);
    }
    // The argument is put in front unchanged, so the caller supplies the trailing underscore and,
    // if wanted, the schema with its dot.
    EXPECT_EQ(FoldersTableName("T_12_"), QString("T_12_FOLDERS"));
    EXPECT_EQ(FileVersionTableName("`scan`.T_12_"), QString("`scan`.T_12_FileVersion"));
    EXPECT_EQ(EventLogTableName(), QString("EVENTLOG"));
}

TEST(DBSchema, ColumnLists)
{
    const QStringList roots = TableColumnList(tt_roots).split(',');
    // ASSERT, not EXPECT: the fixed positions read below would run past the end of a shorter list.
    ASSERT_EQ(roots.size(), 46);
    EXPECT_EQ(roots.first(), QString("ROOT_ID"));
    // Positions 19 and 40 pin the order in the middle of the list. A column inserted or moved
    // before them shifts these entries even if the first and last still match.
    EXPECT_EQ(roots.at(19), QString("DATA_TABLE_PREFIX"));
    EXPECT_EQ(roots.at(40), QString("PARENT_ID"));
    EXPECT_EQ(roots.last(), QString("DIR_TREE_SIM"));
    // The flag appends the two checksum columns after CHECK_STATE, so the columns before them keep
    // their positions with or without checksums.
    EXPECT_TRUE(TableColumnList(tt_files, true).endsWith(",CHECK_STATE,MD5_CHECKSUM_LOW,MD5_CHECKSUM_HIGH"));
    EXPECT_TRUE(TableColumnList(tt_files, false).endsWith(",CHECK_STATE"));
    // The blank before CONDITIONAL is part of the expected text. Splitting this list at the commas
    // would give " CONDITIONAL" with a leading space.
    EXPECT_EQ(TableColumnList(tt_postscanactions), QString("ACTION_ID,ROOT_ID, CONDITIONAL,ACTIONS"));
    EXPECT_EQ(TableColumnList(tt_DirTreeSim), QString());
    EXPECT_EQ(TableColumnList(tt_folders).split(',').size(), 21);
}

TEST(DBSchema, ColumnClassesFollowTheNames)
{
    // The class is found from the column name alone, with no table given, so a name must mean the
    // same type in whichever table it occurs. The odd spellings are the real column names and have
    // to match letter for letter.
    struct Case {
        const char* column;
        TDBColumnType type;
    } cases[] = {
        {"FRN", ct_Int64},
        {"NEXT_USN", ct_Int64},
        {"MD5_CHECKSUM_LOW", ct_Int64},
        {"C_ALLOCATED_SIZE", ct_Int64},
        {"CAPACITY", ct_Int64},
        {"FO_ID", ct_Integer},
        {"C_ATTRIBUTES", ct_Integer},
        {"EVENT_ID", ct_Integer},
        {"HISTORY_PERIOD", ct_SmallInt},
        {"SCAN_PRIORITY", ct_TinyInt},
        {"DETECTEDWHILESCAN", ct_Boolean},
        {"DIR_TREE_SIM", ct_Boolean},
        {"DELETION_TIME", ct_Double},
        {"SCANINTERVALL", ct_Double},
        {"EVENTTIME", ct_Double},
        {"COST_VALUE", ct_Double},
        {"CURRENT_NAME", ct_UnicodeString},
        {"DISCRIBTION", ct_UnicodeString},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnTypeOfColumn(c.column), c.type) << c.column;
}

TEST(DBSchema, ColumnTypeDDLPerDialect)
{
    // One row per column type, one text per dialect, in the order of SchemaDialects.
    struct Case {
        TDBColumnType type;
        const char* sql;
        const char* access;
        const char* db2;
        const char* oracle;
        const char* mysql;
        const char* firebird;
    } cases[] = {
        {ct_UnicodeString, "nvarchar(255)", "VARCHAR(255)", "varchar(255)", "varchar2(255)", "varchar(255)",
         "varchar(255)"},
        {ct_Boolean, "Bit", "Bit", "Smallint", "NUMBER(1)", "TinyInt(1)", "NUMERIC(1,0)"},
        {ct_SmallInt, "Smallint", "Integer", "Smallint", "NUMBER(5)", "Smallint", "Smallint"},
        // DB2 has no one-byte integer.
        {ct_TinyInt, "TinyInt", "Byte", "Smallint", "NUMBER(3)", "TinyInt", "SMALLINT"},
        {ct_Int64, "Bigint", "Double", "Bigint", "NUMBER(19)", "Bigint", "Bigint"},
        {ct_Integer, "Integer", "Integer", "Integer", "NUMBER(10)", "INT", "Integer"},
        // Firebird's plain FLOAT is single precision.
        {ct_Double, "Float(25)", "Double", "Double", "Float", "Float(25)", "DOUBLE PRECISION"},
    };
    // A size of 0 asks for the default: 255 characters for strings and 25 for the dialects that
    // write Float with a precision. In SQL Server and MySQL, 25 is the smallest precision stored
    // in eight bytes; 24 would lose digits.
    for (const Case& c : cases) {
        const char* expected[] = {c.sql, c.access, c.db2, c.oracle, c.mysql, c.firebird};
        // The 6 must match the length of both expected and SchemaDialects, since i indexes the two
        // together.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(ColumnTypeDDL(c.type, 0, SchemaDialects[i]), QString(expected[i])) << c.type << " " << i;
    }
    // An Access text column ends at 255 characters, so 300 switches to the long type instead of
    // writing VARCHAR(300).
    EXPECT_EQ(ColumnTypeDDL(ct_UnicodeString, 300, MS_ACCESS), QString("LONGTEXT"));
    // Without a dialect a string type has no text, while an integer still falls back to the common
    // spelling.
    EXPECT_EQ(ColumnTypeDDL(ct_UnicodeString, 0, UNDEF), QString());
    EXPECT_EQ(ColumnTypeDDL(ct_Integer, 0, UNDEF), QString("Integer"));
    // For a double the size argument is the precision, and it replaces the default of 25.
    EXPECT_EQ(ColumnTypeDDL(ct_Double, 53, MY_SQL), QString("Float(53)"));
}

TEST(DBSchema, ColumnDefaultsAndNullRules)
{
    // A string default given without quotes is quoted here; an_DontChange adds no NULL clause at
    // all.
    EXPECT_EQ(ColumnTypeDDL(ct_UnicodeString, 500, MS_SQL_SERVER, "~snapshot", an_DontChange),
              QString("nvarchar(500) DEFAULT '~snapshot'"));
    // A default that already has its quotes is taken as it is, so 'x' does not become '''x'''.
    EXPECT_EQ(ColumnTypeDDL(ct_UnicodeString, 500, MY_SQL, "'x'", an_NotNull),
              QString("varchar(500) DEFAULT 'x' NOT NULL"));
    EXPECT_EQ(ColumnTypeDDL(ct_UnicodeString, 10, MY_SQL, "a'b\\", an_DontChange),
              QString("varchar(10) DEFAULT 'a''b\\\\'"));
    // The order of the clauses depends on the dialect: Access gets NULL before DEFAULT, Oracle
    // after it.
    EXPECT_EQ(ColumnTypeDDL(ct_Integer, 0, MS_ACCESS, "0", an_Null), QString("Integer NULL DEFAULT 0"));
    EXPECT_EQ(ColumnTypeDDL(ct_Integer, 0, ORACLE, "0", an_Null), QString("NUMBER(10) DEFAULT 0 NULL"));
    // DB2 and Firebird get no NULL keyword for a nullable column. In the Firebird line the one
    // NULL comes from the default, which stays an unquoted keyword.
    EXPECT_EQ(ColumnTypeDDL(ct_Integer, 0, IBM_DB2, QString(), an_Null), QString("Integer"));
    EXPECT_EQ(ColumnTypeDDL(ct_Integer, 0, FIREBIRD, "NULL", an_Null), QString("Integer DEFAULT NULL"));
    EXPECT_EQ(ColumnTypeDDL(ct_Boolean, 0, FIREBIRD, QString(), an_NotNull),
              QString("NUMERIC(1,0) NOT NULL"));
}

TEST(DBSchema, UnknownColumnTypeRaises)
{
    // Covers both ways to miss a type: ct_None, an enumerator without DDL, and 42, which is no
    // enumerator. The number goes into the message, as the bad value has no name to print.
    for (TDBColumnType t : {ct_None, static_cast<TDBColumnType>(42)}) {
        try {
            ColumnTypeDDL(t, 0, MS_SQL_SERVER);
            // FAIL returns from the test, so a missing exception for the first value ends the loop
            // before the second is tried.
            FAIL() << "no exception";
        } catch (const EUnknownEnumException& e) {
            EXPECT_EQ(e.Message(), "Unknown TDBColumnType " + QString::number(t));
        }
    }
}

TEST(DBSchema, AlterColumnQueries)
{
    using Op = TAlterColumnOperation;
    // The expected texts share table T, column C and a nullable string of 255. Only dialect and
    // operation vary, so the differences between rows are the dialect's own grammar.
    struct Case {
        TDBType d;
        Op op;
        const char* expected;
    } cases[] = {
        {MS_SQL_SERVER, Op::acAdd, "ALTER TABLE T ADD C nvarchar(255) NULL"},
        {MS_SQL_SERVER, Op::acAlter, "ALTER TABLE T ALTER COLUMN C nvarchar(255) NULL"},
        {MY_SQL, Op::acAlter, "ALTER TABLE T MODIFY COLUMN C varchar(255) NULL"},
        {IBM_DB2, Op::acAlter, "ALTER TABLE T ALTER COLUMN C SET DATA TYPE varchar(255)"},
        {ORACLE, Op::acAlter, "ALTER TABLE T MODIFY (C varchar2(255) NULL)"},
        {FIREBIRD, Op::acAlter, "ALTER TABLE T ALTER COLUMN C TYPE varchar(255)"},
        {MS_ACCESS, Op::acDrop, "ALTER TABLE T DROP COLUMN C"},
        {FIREBIRD, Op::acDrop, "ALTER TABLE T DROP C"},
    };
    // DB2 and Firebird change just the type here, so an_Null leaves no trace in their ALTER texts.
    // A drop ignores type, size and null rule, though the arguments are still passed.
    for (const Case& c : cases)
        EXPECT_EQ(GetAlterColumnQuery(c.d, c.op, "T", "C", QString(), an_Null, 255, ct_UnicodeString),
                  QString(c.expected));
    // Adding with a default but an_DontChange: the DEFAULT clause follows the type and nothing is
    // said about NULL.
    EXPECT_EQ(GetAlterColumnQuery(FIREBIRD, Op::acAdd, "T", "FLAGS", "0", an_DontChange, 0, ct_Integer),
              QString("ALTER TABLE T ADD FLAGS Integer DEFAULT 0"));
}

TEST(DBSchema, DataTablePrefixes)
{
    // The limits leave room for what is later put around the prefix. With Oracle's 11, "NEW_" +
    // prefix + "_FolderVersion" comes to 4 + 11 + 14 = 29 characters. Raising a limit can push
    // such names over the dialect's maximum.
    const std::pair<TDBType, int> limits[] = {{MS_SQL_SERVER, 109}, {ORACLE, 11},    {MY_SQL, 45},
                                              {FIREBIRD, 12},       {MS_ACCESS, 44}, {IBM_DB2, 108}};
    for (auto [d, n] : limits)
        EXPECT_EQ(MaxDataTablePrefixLength(d), n) << d;

    // The plain form is "T_" plus the decimal id, used as long as it fits.
    EXPECT_EQ(DataTablePrefix(12, MS_SQL_SERVER), QString("T_12"));
    EXPECT_EQ(DataTablePrefix(2147483647, MS_SQL_SERVER), QString("T_2147483647"));
    // Nine digits make 2 + 9 = 11 characters, exactly Oracle's limit, so this is the last length
    // that keeps the decimal form there.
    EXPECT_EQ(DataTablePrefix(123456789, ORACLE), QString("T_123456789"));
    // Cutting "T_1234567890" would give two roots the same tables: the long
    // identifiers switch to base 36 instead.
    EXPECT_EQ(DataTablePrefix(1234567890, ORACLE), QString("TXKF12OI"));
    // Neighbouring ids must stay apart after the switch. The encoded form starts with "TX" and the
    // decimal one with "T_", so the two forms cannot meet either.
    EXPECT_NE(DataTablePrefix(1234567890, ORACLE), DataTablePrefix(1234567891, ORACLE));
    // The largest 32-bit id takes 2 + 10 = 12 characters, just what Firebird allows, so it needs
    // no encoding.
    EXPECT_EQ(DataTablePrefix(2147483647, FIREBIRD), QString("T_2147483647"));
    EXPECT_THROW(DataTablePrefix(-1, MY_SQL), EInvalidArgumentValue);
}

// Every name the schema derives from a root's prefix, for a table prefix.
QStringList DerivedNames(const QString& head, TDBType d)
{
    // The list may hold duplicates on purpose: the caller compares its length with a set, and
    // removing them here would hide a collision.
    QStringList names;
    for (TDBTableType t : SchemaDataTables) {
        const QString table = PrefixedTableName(t, head);
        names << table << AutoKeyTriggerName(table, d) << SequenceName(table, d) << ForeignKeyName(table, d);
        // The last argument asks for the SQL Server 2005 index set, the one with included columns;
        // the other dialects are passed the same flag.
        for (const TIndexDefinition& i : StandardIndexes(t, table, d, true))
            names << i.Name;
        // Further index suffixes besides the standard ones. They must not repeat a suffix
        // StandardIndexes returns for the same table, or the name would be counted twice and
        // reported as a collision.
        for (const char* s : {"5", "8", "FRN", "FILE_TYPES"})
            names << IndexName(table, s, d);
    }
    // Added once, outside the loop, as the insert procedure belongs to the folders table alone.
    names << InsertProcedureName(FoldersTableName(head), d);
    return names;
}

TEST(DBSchema, DerivedNamesFitTheDialectAndStayUnique)
{
    // The set and the counter start afresh for each dialect: names have to be unique within one
    // database, not between dialects.
    for (TDBType d : SchemaDialects) {
        const int limit = TDbUtils::GetMaxTableNameLength(d);
        QSet<QString> seen;
        int total = 0;
        // The ids lie on both sides of Oracle's switch to base 36 (123456789 has 9 digits,
        // 1234567890 has 10), include two neighbours there, and end at the 32-bit maximum.
        for (qint64 id : {1LL, 12LL, 99999LL, 123456789LL, 1234567890LL, 1234567891LL, 2147483647LL}) {
            const QString prefix = DataTablePrefix(id, d);
            EXPECT_LE(prefix.size(), MaxDataTablePrefixLength(d));
            // Names with "NEW_" can stand beside the plain ones in one database, so both heads go
            // into the same set. The four extra characters also make these the longest names.
            for (const QString& head : {prefix + "_", "NEW_" + prefix + "_"}) {
                for (const QString& name : DerivedNames(head, d)) {
                    // Length is checked on the finished name, so a new suffix or a longer table
                    // name fails here even when the prefix itself keeps its limit.
                    EXPECT_LE(name.size(), limit) << name.toStdString() << " dialect " << d;
                    // Oracle and Firebird fold unquoted names to upper case.
                    seen.insert(name.toUpper());
                    ++total;
                }
            }
        }
        // A set drops repeats, so its size equals the number of names just when no two are the
        // same. One collision gives total - 1.
        EXPECT_EQ(seen.size(), total) << "two objects share a name, dialect " << d;
    }
}

TEST(DBSchema, DerivedNamesKeepTheirPlainFormWhereItFits)
{
    // Where the long form fits it is kept, and changing it would orphan objects in existing
    // databases that are looked up or dropped by name.
    EXPECT_EQ(InsertProcedureName("T_12_FOLDERS", FIREBIRD), QString("InsertT_12_FOLDERSProc"));
    EXPECT_EQ(AutoKeyTriggerName("T_12_FolderVersion", FIREBIRD), QString("T_12_FolderVersion_AUTOKEY"));
    // The sequence name is turned to upper case, while the trigger above keeps the case of its
    // table.
    EXPECT_EQ(SequenceName("T_12_FolderVersion", ORACLE), QString("T_12_FOLDERVERSION_SEQ"));
    // The schema in front of the table is cut off, since a constraint name is written without one.
    EXPECT_EQ(ForeignKeyName("`scan`.T_12_FILES", MY_SQL), QString("FK_T_12_FILES"));
    EXPECT_EQ(IndexName("T_12_FILES", "FILE_TYPES", MY_SQL), QString("INDEX_T_12_FILES_FILE_TYPES"));
    EXPECT_EQ(AutoKeyTriggerName("ROOTS", ORACLE), QString("ROOTS_AUTOKEY"));
    // Too long for Oracle: the short forms.
    EXPECT_EQ(AutoKeyTriggerName("T_123456789_FolderVersion", ORACLE), QString("T_123456789_GOV"));
    // The long form would be "INDEX_NEW_T_123456789_FILES_FILE_TYPES", 38 characters. The short
    // one has 30: the head, a letter for the kind of object with two for the table (I + FI), then
    // the suffix in full, which keeps the indexes of one table apart.
    EXPECT_EQ(IndexName("NEW_T_123456789_FILES", "FILE_TYPES", ORACLE),
              QString("NEW_T_123456789_IFI_FILE_TYPES"));
    // The plain "InsertNEW_T_1234567890_FOLDERSProc" would take 34 characters. P marks the
    // procedure and FO the folders table, in the same pattern as GOV and IFI.
    EXPECT_EQ(InsertProcedureName("NEW_T_1234567890_FOLDERS", FIREBIRD), QString("NEW_T_1234567890_PFO"));
}

TEST(DBSchema, TriggersSequencesAndIdentities)
{
    // The key column comes from the table type (FO_ID here) and the sequence from SequenceName, so
    // that sequence has to exist under the same name. This Oracle trigger overwrites a key given
    // in the INSERT.
    EXPECT_EQ(
        CreateAutoKeyTriggerQuery(tt_folders, "T_1_FOLDERS", ORACLE),
        QString(
            "CREATE TRIGGER \"T_1_FOLDERS_AUTOKEY\" BEFORE INSERT ON T_1_FOLDERS FOR EACH ROW BEGIN SELECT "
            "T_1_FOLDERS_SEQ.NEXTVAL INTO :NEW.FO_ID FROM DUAL; END;"));
    // The Firebird trigger draws a number only if the key is NULL, so rows inserted with their own
    // id keep it.
    EXPECT_EQ(
        CreateAutoKeyTriggerQuery(tt_eventlog, "EVENTLOG", FIREBIRD),
        QString("CREATE TRIGGER \"EVENTLOG_AUTOKEY\" FOR EVENTLOG BEFORE INSERT AS  BEGIN IF (NEW.ID IS "
                "NULL) THEN NEW.ID = GEN_ID(EVENTLOG_SEQ, 1); END;"));
    // MySQL fills its keys without a trigger, so the text is empty; a caller has to skip it
    // instead of executing it.
    EXPECT_EQ(CreateAutoKeyTriggerQuery(tt_roots, "ROOTS", MY_SQL), QString());
    // Created without quotes but dropped with them. That works because the name is already upper
    // case, which is how Oracle and Firebird store an unquoted name.
    EXPECT_EQ(CreateSequenceQuery("T_1_FileVersion", FIREBIRD),
              QString("CREATE SEQUENCE T_1_FILEVERSION_SEQ"));
    EXPECT_EQ(DropSequenceQuery("T_1_FileVersion", FIREBIRD),
              QString("DROP SEQUENCE \"T_1_FILEVERSION_SEQ\""));
    // The trigger was created in quotes with mixed case, so the drop must quote the same spelling;
    // unquoted it would be folded to upper case and not be found.
    EXPECT_EQ(DropAutoKeyTriggerQuery("T_1_FileVersion", ORACLE),
              QString("DROP TRIGGER \"T_1_FileVersion_AUTOKEY\""));

    // Oracle's NEXTVAL takes a number from the sequence each time it runs, and CURRVAL is defined
    // only after a NEXTVAL in the same session. The other forms just compute current + 1 and
    // reserve nothing, so two sessions can read the same value.
    struct Case {
        TDBType d;
        const char* current;
        const char* next;
    } cases[] = {
        {MS_SQL_SERVER, "SELECT ident_current ('T')", "SELECT ident_current ('T')+1"},
        {MS_ACCESS, "SELECT Dmax(\"K\", \"T\")", "SELECT Dmax(\"K\", \"T\")+1"},
        {ORACLE, "SELECT T_SEQ.CURRVAL FROM DUAL", "SELECT T_SEQ.NEXTVAL FROM DUAL"},
        {FIREBIRD, "SELECT max(K) FROM T", "SELECT max(K)+1 FROM T"},
    };
    for (const Case& c : cases) {
        // The key column K matters for Access and Firebird, which look for the largest key. On an
        // empty table that maximum is NULL, and so is NULL + 1.
        EXPECT_EQ(GetCurrentIdentityQuery("T", "K", c.d), QString(c.current));
        EXPECT_EQ(GetNextIdentityQuery("T", "K", c.d), QString(c.next));
    }
}

TEST(DBSchema, IndexStatements)
{
    // Mind the argument order: the included columns come before the key columns. "A, B" ends up in
    // INCLUDE and "C" in the index itself.
    EXPECT_EQ(CreateIndexQuery(pt_index_clustered, "I", "T", "A, B", "C"),
              QString("CREATE CLUSTERED INDEX I ON T (C) INCLUDE (A, B)"));
    // Without included columns the whole INCLUDE clause is dropped, not left with empty
    // parentheses.
    EXPECT_EQ(CreateIndexQuery(pt_index, "I", "T", QString(), "C, D"), QString("CREATE INDEX I ON T (C, D)"));
    EXPECT_EQ(IndexKindText(pt_index_nonclustered), QString("NONCLUSTERED INDEX"));
    EXPECT_EQ(IndexKindText(pt_statistic), QString("STATISTICS"));

    // Packs an index definition into one short text: "*" marks a clustered index and "+" one with
    // included columns, so a whole set can be compared as a list, order included.
    const auto names = [](TDBTableType t, TDBType d, bool ss2005) {
        QStringList n;
        for (const TIndexDefinition& i : StandardIndexes(t, PrefixedTableName(t, "T_1_"), d, ss2005))
            n << i.Name + (i.Clustered ? "*" : "") + (i.IncludeColumns.isEmpty() ? "" : "+");
        return n;
    };
    EXPECT_EQ(names(tt_folders, MY_SQL, false), (QStringList{"INDEX_T_1_FOLDERS_1", "INDEX_T_1_FOLDERS_3"}));
    // Access gets a further index on the folder count at the end of its set.
    EXPECT_EQ(names(tt_folders, MS_ACCESS, false).last(), QString("INDEX_T_1_FOLDERS_FOLDER_COUNT"));
    // With the 2005 flag, index 7 carries included columns and index 2 is the clustered one.
    // Without it, index 7 is clustered and index 2 is not. A table can have just one clustered
    // index, so the two marks must move together.
    EXPECT_EQ(names(tt_files, MS_SQL_SERVER, true),
              (QStringList{"INDEX_T_1_FILES_1", "INDEX_T_1_FILES_2*", "INDEX_T_1_FILES_7+"}));
    EXPECT_EQ(names(tt_files, MS_SQL_SERVER, false),
              (QStringList{"INDEX_T_1_FILES_1", "INDEX_T_1_FILES_2", "INDEX_T_1_FILES_7*"}));
    EXPECT_EQ(names(tt_files, MS_ACCESS, false), (QStringList{"INDEX_T_1_FILES_1", "INDEX_T_1_FILES_7"}));
    EXPECT_EQ(names(tt_fileversion, FIREBIRD, true),
              (QStringList{"INDEX_T_1_FileVersion_1", "INDEX_T_1_FileVersion_3"}));
    // Oracle indexes the upper-case form of the name; a search can use this index if it compares
    // UPPER(CURRENT_NAME) as well.
    EXPECT_EQ(StandardIndexes(tt_files, "T_1_FILES", ORACLE, false).first().Columns,
              QString("UPPER(CURRENT_NAME), PARENT_ID"));
    // The event log is one table for the whole database, so its index names are fixed and the
    // "T_1_" handed to the helper does not show up in them.
    EXPECT_EQ(names(tt_eventlog, FIREBIRD, false),
              (QStringList{"EventLog_Index_ROOT", "EventLog_Index_TIME"}));
}

TEST(DBSchema, ForeignKeysOfTheDataTables)
{
    // Folders refer to themselves through PARENT_ID. There is no cascade, so deleting a folder
    // that still has children is refused.
    EXPECT_EQ(
        CreateForeignKeyQueryForTable(tt_folders, QString(), "T_3_", FIREBIRD),
        QString("ALTER TABLE T_3_FOLDERS ADD CONSTRAINT FK_T_3_FOLDERS FOREIGN KEY (PARENT_ID) REFERENCES "
                "T_3_FOLDERS (FO_ID)"));
    // The schema goes in front of both tables but not into the constraint name. Version rows
    // follow their file when it is deleted.
    EXPECT_EQ(
        CreateForeignKeyQueryForTable(tt_fileversion, "`scan`.", "T_3_", MY_SQL),
        QString("ALTER TABLE `scan`.T_3_FileVersion ADD CONSTRAINT FK_T_3_FileVersion FOREIGN KEY (FI_ID) "
                "REFERENCES `scan`.T_3_FILES (FI_ID) ON UPDATE CASCADE ON DELETE CASCADE"));
    // Oracle has no ON UPDATE CASCADE, so just the delete rule remains.
    EXPECT_EQ(CreateForeignKeyQueryForTable(tt_folderversion, QString(), "T_3_", ORACLE),
              QString("ALTER TABLE T_3_FolderVersion ADD CONSTRAINT FK_T_3_FolderVersion FOREIGN KEY (FO_ID) "
                      "REFERENCES T_3_FOLDERS (FO_ID) ON DELETE CASCADE"));
    EXPECT_EQ(CreateForeignKeyQueryForTable(tt_roots, QString(), QString(), ORACLE), QString());
}

TEST(DBSchema, CatalogueQueries)
{
    // SQL Server, Oracle, MySQL, DB2 and Firebird ask a catalogue. DB2 and Oracle keep unquoted
    // names in upper case, so the searched name is raised too; a lower-case literal would find
    // nothing.
    EXPECT_EQ(TableExistsQuery(MS_SQL_SERVER, "T_1_FILES"),
              QString("SELECT 1 FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'T_1_FILES'"));
    EXPECT_EQ(TableExistsQuery(IBM_DB2, "t_1_files"),
              QString("SELECT 1 FROM SYSCAT.TABLES WHERE TABNAME = 'T_1_FILES'"));
    EXPECT_EQ(TableExistsQuery(ORACLE, "roots", QString(), "scan"),
              QString("SELECT 1 FROM ALL_TABLES WHERE TABLE_NAME = 'ROOTS' and OWNER = 'SCAN'"));
    // Back-quotes belong to SQL identifiers and not to the stored schema name, so they are removed
    // before the name goes into a literal. Both sides of the schema comparison are upper case.
    EXPECT_EQ(TableExistsQuery(MY_SQL, "ROOTS", "`scan`"),
              QString("SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'ROOTS' and "
                      "UPPER(TABLE_SCHEMA) = 'SCAN'"));
    EXPECT_EQ(TableExistsQuery(FIREBIRD, "roots"),
              QString("SELECT 1 FROM RDB$RELATIONS WHERE UPPER(RDB$RELATION_NAME) = 'ROOTS'"));
    // Access reads the table itself: the query succeeds if the table is there and fails if not. An
    // empty table returns no row, so the row count says nothing about existence.
    EXPECT_EQ(TableExistsQuery(MS_ACCESS, "ROOTS"), QString("SELECT 1 FROM ROOTS"));
    // Quotes in a schema name stay inside the literal.
    EXPECT_EQ(TableExistsQuery(MY_SQL, "R", "a'b\\"),
              QString("SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'R' and "
                      "UPPER(TABLE_SCHEMA) = 'A''B\\\\'"));

    // MySQL takes the schema from the qualified table name. The answer is in whether a row comes
    // back.
    EXPECT_EQ(ColumnExistsQuery("`scan`.ROOTS", "FLAGS", MY_SQL),
              QString("SELECT * FROM INFORMATION_SCHEMA.COLUMNS WHERE (TABLE_NAME='ROOTS') AND "
                      "(COLUMN_NAME='FLAGS') AND "
                      "(TABLE_SCHEMA='scan')"));
    // For the dialects from here on the column name is not in the query at all: it fetches a few
    // rows, and the column has to be looked for among the result's fields, which are there even if
    // the table is empty.
    EXPECT_EQ(ColumnExistsQuery("ROOTS", "FLAGS", MS_ACCESS), QString("SELECT TOP 1 * FROM ROOTS"));
    EXPECT_EQ(ColumnExistsQuery("ROOTS", "FLAGS", IBM_DB2),
              QString("SELECT * FROM ROOTS FETCH FIRST 10 ROWS ONLY"));
    EXPECT_EQ(ColumnExistsQuery("ROOTS", "FLAGS", ORACLE), QString("SELECT * FROM ROOTS WHERE ROWNUM=1"));
    EXPECT_EQ(ColumnExistsQuery("ROOTS", "FLAGS", FIREBIRD), QString("SELECT FIRST 1 * FROM ROOTS"));
    EXPECT_EQ(ColumnExistsQuery("ROOTS", "FLAGS", UNDEF), QString());

    EXPECT_EQ(ProcedureExistsQuery("InsertT_1_FOLDERSProc", MS_SQL_SERVER),
              QString("SELECT 1 FROM sysobjects WHERE ID = object_id('InsertT_1_FOLDERSProc')"));
    EXPECT_EQ(ProcedureExistsQuery("p", MY_SQL, "`scan`"),
              QString("SELECT * FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_NAME = 'p' and "
                      "UPPER(ROUTINE_SCHEMA) = 'SCAN'"));
    EXPECT_EQ(ProcedureExistsQuery("p", FIREBIRD),
              QString("SELECT 1 FROM RDB$PROCEDURES WHERE UPPER(RDB$PROCEDURE_NAME) = 'P'"));
    // An empty text means that this dialect has no such check, which is different from "the
    // procedure does not exist".
    EXPECT_EQ(ProcedureExistsQuery("p", IBM_DB2), QString());

    // The qualified table name is split into table and schema, which become two separate
    // conditions. Without a table, as in the Firebird case below, the index name alone is
    // compared.
    EXPECT_EQ(IndexExistsQuery(MY_SQL, "index_a", "`scan`.T_1_FILES"),
              QString("SELECT * FROM INFORMATION_SCHEMA.STATISTICS WHERE UPPER(INDEX_NAME) = 'INDEX_A' and "
                      "UPPER(TABLE_NAME) = 'T_1_FILES' and UPPER(TABLE_SCHEMA) = 'SCAN'"));
    EXPECT_EQ(IndexExistsQuery(FIREBIRD, "i"),
              QString("SELECT 1 FROM RDB$INDICES WHERE UPPER(RDB$INDEX_NAME) = 'I'"));
    EXPECT_EQ(IndexExistsQuery(MS_ACCESS, "i"), QString());

    EXPECT_EQ(TableSchemaQuery(ORACLE, "ROOTS"),
              QString("SELECT OWNER FROM ALL_TABLES WHERE TABLE_NAME = 'ROOTS'"));
    EXPECT_EQ(TableSchemaQuery(MY_SQL, "ROOTS"), QString());
    // No root has the id -1, as negative ids are refused by DataTablePrefix, so the statement
    // touches no row. Running it shows whether ROOTS may be written without changing data.
    EXPECT_EQ(RootsWriteProbeQuery("`scan`."), QString("UPDATE `scan`.ROOTS SET PATH='' WHERE ROOT_ID=-1"));
}

TEST(DBSchema, ScriptNames)
{
    // The file name is built from the table name and the kind of script, and the dialect picks the
    // extension. SQL Server's "sql" is also the fallback for UNDEF, as the fourth case shows.
    EXPECT_EQ(TableCreationScriptName(TDBScriptType::ct_table, tt_folders, MS_SQL_SERVER),
              QString("CreateFOLDERSTable.sql"));
    EXPECT_EQ(TableCreationScriptName(TDBScriptType::ct_table, tt_roots, ORACLE),
              QString("CreateROOTSTable.oracle"));
    EXPECT_EQ(TableCreationScriptName(TDBScriptType::ct_procedure, tt_folders, MY_SQL),
              QString("CreateInsertFOLDERSProc.mysql"));
    EXPECT_EQ(TableCreationScriptName(TDBScriptType::ct_table, tt_fileversion, UNDEF),
              QString("CreateFileVersionTable.sql"));
    EXPECT_EQ(DialectScriptExtension(MS_ACCESS), QString("access"));
    EXPECT_EQ(DialectScriptExtension(IBM_DB2), QString("db2"));
    EXPECT_EQ(DialectScriptExtension(FIREBIRD), QString("firebird"));
}

TEST(DBSchema, LoadingScripts)
{
    const QString dir = TestEnv::makeTempDir("scripts");
    // The script is a printf-like template: %s takes schema and prefix, and %% stands for one
    // percent sign. A single % in a default value would have to be doubled in the script file.
    TestEnv::writeFile(dir + "/CreateFOLDERSTable.mysql",
                       "CREATE TABLE %sFOLDERS (A varchar(9) DEFAULT '100%%')");
    // A bare schema name gets its back-quotes and dot, so "scan" and "T_3_" turn %s into
    // "`scan`.T_3_".
    EXPECT_EQ(LoadTableCreationScript(TDBScriptType::ct_table, tt_folders, dir, "scan", "T_3_", MY_SQL),
              QString("CREATE TABLE `scan`.T_3_FOLDERS (A varchar(9) DEFAULT '100%')"));
    // A schema already quoted and dotted is not quoted again, and a directory may end with a
    // slash.
    EXPECT_EQ(
        LoadTableCreationScript(TDBScriptType::ct_table, tt_folders, dir + "/", "`scan`.", QString(), MY_SQL),
        QString("CREATE TABLE `scan`.FOLDERS (A varchar(9) DEFAULT '100%')"));
    EXPECT_EQ(LoadTableCreationScript(TDBScriptType::ct_table, tt_folders, dir, QString(), "T_3_", MY_SQL),
              QString("CREATE TABLE T_3_FOLDERS (A varchar(9) DEFAULT '100%')"));

    // Procedure scripts hold no %s; the plain object names in the text are replaced instead. The
    // file name has the same pattern as above, with "Insert" before the table.
    TestEnv::writeFile(
        dir + "/CreateInsertFOLDERSProc.firebird",
        "CREATE PROCEDURE InsertFOLDERSProc AS BEGIN INSERT INTO FOLDERS; INSERT INTO FolderVersion; END");
    // The schema "x" does not appear in the result, while both table names and the procedure name
    // get the prefix.
    EXPECT_EQ(LoadTableCreationScript(TDBScriptType::ct_procedure, tt_folders, dir, "x", "T_7_", FIREBIRD),
              QString("CREATE PROCEDURE InsertT_7_FOLDERSProc AS BEGIN INSERT INTO T_7_FOLDERS; INSERT INTO "
                      "T_7_FolderVersion; END"));
    // With this prefix the plain procedure name would have 33 characters, so the text has to use
    // the short form InsertProcedureName gives. Otherwise the procedure would be created under a
    // name nobody calls.
    EXPECT_EQ(
        LoadTableCreationScript(TDBScriptType::ct_procedure, tt_folders, dir, "x", "NEW_T_123456789_",
                                FIREBIRD),
        QString(
            "CREATE PROCEDURE NEW_T_123456789_PFO AS BEGIN INSERT INTO NEW_T_123456789_FOLDERS; INSERT INTO "
            "NEW_T_123456789_FolderVersion; END"));

    // An empty script file is a valid "nothing to run" and gives an empty text; a missing file,
    // below, raises an exception.
    TestEnv::writeFile(dir + "/CreateROOTSTable.oracle", "");
    EXPECT_EQ(LoadTableCreationScript(TDBScriptType::ct_table, tt_roots, dir, "x", "T_", ORACLE), QString());

    try {
        LoadTableCreationScript(TDBScriptType::ct_table, tt_files, dir, "x", "T_1_", FIREBIRD);
        FAIL() << "no exception";
    } catch (const EFileNotFoundException& e) {
        // The message holds the full path with the slash added, so it shows which dialect's script
        // was looked for.
        EXPECT_EQ(e.Message(), "File \"" + dir + "/CreateFILESTable.firebird\" not found.");
    }
}

} // namespace
