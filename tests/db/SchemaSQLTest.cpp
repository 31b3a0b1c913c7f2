/*
 * Compares the SQL text built for the file and folder tables with the exact wording expected in
 * each database dialect. No database is opened, so dialects without a driver here are covered as
 * well. The tests go from column names and value texts over conditions and expressions to whole
 * queries and the repair updates. Blanks count in the comparisons, because callers join these
 * pieces into longer statements.
 */
#include "SchemaSQL.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The prefix of one set of tables; the builders append the table name, as in T_1_FOLDERS.
const QString P = "T_1_";

TEST(SchemaSQL, ViewTypeColumns)
{
    // The three texts are the column with the current flag off, with it on, and with the flag off
    // but a table alias in front.
    struct Case {
        TViewType vt;
        const char* plain;
        const char* current;
        const char* qualifiedPlain;
    } cases[] = {
        {vt_Name, "CURRENT_NAME", "CURRENT_NAME", "fv.CURRENT_NAME"},
        {vt_Size, "REAL_SIZE", "C_REAL_SIZE", "fv.REAL_SIZE"},
        {vt_Alloc, "ALLOCATED_SIZE", "C_ALLOCATED_SIZE", "fv.ALLOCATED_SIZE"},
        {vt_Files, "C_FILE_COUNT", "C_FILE_COUNT", "fo.C_FILE_COUNT"},
        {vt_LastChange, "LASTWRITE_TIME", "C_LASTWRITE_TIME", "fv.LASTWRITE_TIME"},
        {vt_LastAccess, "LASTACCESS_TIME", "C_LASTACCESS_TIME", "fv.LASTACCESS_TIME"},
        {vt_CreationDate, "CREATION_TIME", "CREATION_TIME", "fi.CREATION_TIME"},
        {vt_Owner, "OWNER", "C_OWNER", "fv.OWNER"},
        {vt_Attributes, "ATTRIBUTES", "C_ATTRIBUTES", "fv.ATTRIBUTES"},
        {vt_FileType, "C_FILETYP", "C_FILETYP", "fi.C_FILETYP"},
        {vt_Annotation, "ANNOTATION", "ANNOTATION", "fi.ANNOTATION"},
        {vt_FullPath, "FULL_PATH", "FULL_PATH", "fv.FULL_PATH"},
        {vt_Percent, "", "", ""},
    };
    // vt_Percent has no column, so its qualified name must be empty too and not a lone "fv.".
    for (const Case& c : cases) {
        EXPECT_EQ(ViewTypeToColumnName(c.vt, false), QString(c.plain));
        EXPECT_EQ(ViewTypeToColumnName(c.vt, true), QString(c.current));
        EXPECT_EQ(QualifiedColumnName(c.vt, false, true), QString(c.qualifiedPlain));
    }
    // The alias follows the table that holds the column: the plain size is read from fv, the
    // current one, C_REAL_SIZE, from fi.
    EXPECT_EQ(QualifiedColumnName(vt_Size, true, true), QString("fi.C_REAL_SIZE"));
    EXPECT_EQ(QualifiedColumnName(vt_Size, true, false), QString("C_REAL_SIZE"));
    // Each bit of the mask adds a criterion, and the list keeps the order of the bits. The last
    // one, 0x800, needs two columns because the checksum is stored in a low and a high half.
    EXPECT_EQ(
        DuplicatesCriteriaColumnList(0x1 | 0x4 | 0x200 | 0x800, true),
        QString("fi.CURRENT_NAME,fi.C_REAL_SIZE,fi.C_LASTWRITE_TIME,MD5_CHECKSUM_LOW,MD5_CHECKSUM_HIGH"));
    EXPECT_EQ(DuplicatesCriteriaColumnList(0x4, false), QString("fv.REAL_SIZE"));
}

TEST(SchemaSQL, SelectLists)
{
    // Folders and files deliver the same positions after the name: size, allocated size, file
    // count, wasted space, CD blocks and hard links. A folder has no values for the last three, so
    // the constants 0,0,1 keep the places filled.
    EXPECT_EQ(
        SelectColumnList(tt_folders, true, MY_SQL, false, 4096),
        QString(" fo.FO_ID,fo.NS_LEFT,fo.NS_RIGHT,fo.CURRENT_NAME,fo.CREATION_TIME,fo.C_LASTACCESS_TIME,"
                "fo.C_LASTWRITE_TIME,fo.C_REAL_SIZE,fo.C_ALLOCATED_SIZE,fo.C_FILE_COUNT,0,0,1,fo.C_OWNER,"
                "fo.C_ATTRIBUTES,fo.ERROR_CODE,fo.ANNOTATION,fo.FLAGS "));
    // With the fourth argument set the size columns and their constants drop out, so the owner
    // follows directly on the last write time.
    EXPECT_TRUE(
        SelectColumnList(tt_folders, true, MY_SQL, true, 0)
            .endsWith(
                "fo.C_LASTWRITE_TIME,fo.C_OWNER,fo.C_ATTRIBUTES,fo.ERROR_CODE,fo.ANNOTATION,fo.FLAGS "));
    EXPECT_TRUE(SelectColumnList(tt_folders, false, MY_SQL, false, 0).endsWith("fo.ANNOTATION,fo.FLAGS"));
    // For a file of 5000 bytes and clusters of 4096, the remainder is 904 and the waste 4096 - 904
    // = 3192. The same file needs CEIL(5000/2048) = 3 CD blocks.
    EXPECT_EQ(
        SelectColumnList(tt_files, true, MY_SQL, false, 4096),
        QString(
            " fi.CURRENT_NAME,fi.C_REAL_SIZE,fi.C_ALLOCATED_SIZE,1, CASE WHEN ( fi.C_REAL_SIZE % 4096 )>0 "
            "THEN 4096-( fi.C_REAL_SIZE % 4096 ) ELSE 0 END , CEIL(fi.C_REAL_SIZE /2048) ,fi.C_HARDLINKS,"
            "fi.C_LASTACCESS_TIME,fi.C_LASTWRITE_TIME,fi.C_OWNER,fi.CREATION_TIME,fi.FI_ID,fi.C_ATTRIBUTES,"
            "fi.PARENT_NSLEFT,fi.PARENT_ID,fi.ANNOTATION "));
    // Without the current flag the sizes come from fv, and Oracle gets the MOD function in place
    // of the % operator.
    EXPECT_TRUE(
        SelectColumnList(tt_files, false, ORACLE, false, 512)
            .startsWith(
                " fi.CURRENT_NAME,fv.REAL_SIZE,fv.ALLOCATED_SIZE,1, CASE WHEN ( MOD(fv.REAL_SIZE, 512) )"));
    EXPECT_EQ(SelectColumnList(tt_eventlog, true, MY_SQL, false, 0), TableColumnList(tt_eventlog));
    // The IDs keep the order they were given in. No IDs give an empty text, which would not make a
    // valid "in ()" list, so a caller has to handle that case first.
    EXPECT_EQ(TFileIDs({3, 1, 2}).ToSQLString(), QString("3,1,2"));
    EXPECT_EQ(TFileIDs().ToSQLString(), QString());
}

TEST(SchemaSQL, FieldToBoolean)
{
    // The columns of "expected" below follow this order, so the two must be changed together.
    const TDBType all[] = {MS_SQL_SERVER, MS_ACCESS, IBM_DB2, ORACLE, MY_SQL, FIREBIRD};
    struct Case {
        QVariant v;
        // The outcome depends on the type of the value as well as on the dialect. The integer 1 is
        // true except for SQL Server and Access, which accept a real boolean only, while the text
        // "1" and the number 2.0 count for Oracle and Firebird alone. The word "True" is false
        // everywhere, and so are an invalid variant and a null integer.
        bool expected[6]; // in the order of "all"
    } cases[] = {
        {QVariant(1), {false, false, true, true, true, true}},
        {QVariant(0), {false, false, false, false, false, false}},
        {QVariant(true), {true, true, true, true, true, true}},
        {QVariant(false), {false, false, false, false, false, false}},
        {QVariant(QString("1")), {false, false, false, true, false, true}},
        {QVariant(QString("True")), {false, false, false, false, false, false}},
        {QVariant(2.0), {false, false, false, true, false, true}},
        {QVariant(), {false, false, false, false, false, false}},
        {QVariant(QMetaType(QMetaType::Int)), {false, false, false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(DBFieldToBoolean(c.v, all[i]), c.expected[i])
                << c.v.toString().toStdString() << " dialect " << all[i];
}

TEST(SchemaSQL, ValueTexts)
{
    // The blanks on both sides let the text be put between other parts of a statement.
    EXPECT_EQ(BooleanToSQLText(true), QString(" 1 "));
    EXPECT_EQ(BooleanToSQLText(false), QString(" 0 "));
    // Access gets 64-bit numbers as quoted text, the other two dialects checked here as plain
    // digits.
    EXPECT_EQ(Int64ToSQLText(MS_ACCESS, 5), QString("'5'"));
    EXPECT_EQ(Int64ToSQLText(MS_SQL_SERVER, 5), QString("5"));
    // The smallest 64-bit value is written as a subtraction because 9223372036854775808 alone does
    // not fit the literal's type.
    EXPECT_EQ(Int64ToSQLText(FIREBIRD, -9223372036854775807LL - 1), QString("-9223372036854775808"));
    EXPECT_EQ(TimeToSQLText(42000.5), QString("42000.5"));
    // All nine decimals must survive, since a rounded time would no longer equal the stored one.
    EXPECT_EQ(TimeToSQLText(45000.123456789), QString("45000.123456789"));

    // 300 characters against a limit of 255 come back as 254, one less than the limit. A text that
    // just fits, like "abc" with a limit of 3 below, is not cut.
    const QString name = QString(299, 'a') + QChar(0x4E2D);
    const QString prepared = PrepareTextForColumn(name, true, true, 255);
    EXPECT_EQ(prepared, QString(254, 'a'));
    // With the first flag set, a character outside Latin-1 becomes "?", while 0xE9, which is
    // inside, stays. A limit of 0 means that nothing is cut.
    EXPECT_EQ(PrepareTextForColumn(QString("x") + QChar(0x4E2D) + QChar(0xE9), true, false, 0),
              QString("x?") + QChar(0xE9));
    EXPECT_EQ(PrepareTextForColumn("abc", false, true, 3), QString("abc"));

    // Access columns hold an empty value in place of null, so the test compares with '' for texts
    // and with 0 for the rest. The second argument asks for the opposite, "not null".
    EXPECT_EQ(NullTestSQL(MS_ACCESS, false, true), QString("=''"));
    EXPECT_EQ(NullTestSQL(MS_ACCESS, true, false), QString("<>0 "));
    EXPECT_EQ(NullTestSQL(ORACLE, true, false), QString(" is  not  null "));
    EXPECT_EQ(NullTestSQL(ORACLE, false, true), QString(" is  null "));
    // The comparison ignores case.
    EXPECT_TRUE(TextsEqual("abc", "ABC"));
    EXPECT_TRUE(TextsEqual("", ""));
    EXPECT_FALSE(TextsEqual("a", "b"));

    EXPECT_EQ(CurrentDateQuery(FIREBIRD), QString("SELECT CURRENT_DATE FROM RDB$DATABASE"));
    EXPECT_EQ(CurrentDateQuery(IBM_DB2), QString("SELECT CURRENT_TIMESTAMP FROM sysibm.sysdummy1"));
    // An undefined dialect gives an empty query, whereas a value outside the enumeration is an
    // error and throws.
    EXPECT_EQ(CurrentDateQuery(UNDEF), QString());
    EXPECT_THROW(CurrentDateQuery(static_cast<TDBType>(99)), ENotImplemented);
}

TEST(SchemaSQL, Conditions)
{
    EXPECT_EQ(NotDeletedCondition(MY_SQL, "fi"), QString(" (fi.DELETION_TIME  is  null ) "));
    EXPECT_EQ(DeletedCondition(MS_ACCESS), QString(" (DELETION_TIME <>0 ) "));
    // Finds folders that still existed at the given time and were deleted later. One created at
    // 41000 and deleted at 43000 matches 42000.5; one deleted at 42000 does not, nor does one
    // created at 42500.
    EXPECT_EQ(
        DeletedAfterCondition(FIREBIRD, "fo", 42000.5),
        QString(
            " (fo.DELETION_TIME  is  not  null )  AND (fo.DELETION_TIME > 42000.5)  AND (fo.CREATION_TIME <= "
            "42000.5) "));
    // A time of 0 sets no limit, which leaves the plain test for deleted rows.
    EXPECT_EQ(DeletedAfterCondition(FIREBIRD, "", 0), DeletedCondition(FIREBIRD));

    // Each dialect has its own way to test a bit: an operator, a function, or division and
    // remainder where neither is used. A cleared bit is written as "less than the mask", since
    // masking a single bit gives either 0 or the mask.
    struct Bit {
        TDBType d;
        bool clear;
        const char* expected;
    } bits[] = {
        {MS_ACCESS, false, " (Int(FLAGS/1) mod 2=1) "},
        {MS_SQL_SERVER, false, " (( FLAGS & 1 )=1) "},
        {MY_SQL, true, " (( FLAGS & 1 )<1) "},
        {ORACLE, true, " (( bitand (FLAGS, 1) )<1) "},
        {FIREBIRD, false, " (( BIN_AND (FLAGS, 1) )=1) "},
        {IBM_DB2, true, " (MOD (Int(FLAGS/1), 2)=0) "},
    };
    for (const Bit& b : bits)
        EXPECT_EQ(BitTestSQL("FLAGS", 1, b.clear, b.d), QString(b.expected)) << b.d;

    // Folders keep the detected mark as bit 1 of FLAGS, files in a column of their own, and roots
    // have none, so their condition is empty.
    EXPECT_EQ(DetectedWhileScanSQL(FIREBIRD, tt_folders, true, "fo"),
              QString(" (( BIN_AND (fo.FLAGS, 1) )<1) "));
    EXPECT_EQ(DetectedWhileScanSQL(FIREBIRD, tt_files, true), QString("DETECTEDWHILESCAN = 0"));
    EXPECT_EQ(DetectedWhileScanSQL(FIREBIRD, tt_files, false, "fi"), QString("fi.DETECTEDWHILESCAN <> 0"));
    EXPECT_EQ(DetectedWhileScanSQL(FIREBIRD, tt_roots, false), QString());
    // 0x400 is 1024 in decimal. The current flag decides between C_ATTRIBUTES under the second
    // alias and ATTRIBUTES under the first.
    EXPECT_EQ(AttributeNotSetSQL(0x400, true, MY_SQL, "fv", "fi"),
              QString(" (( fi.C_ATTRIBUTES & 1024 )<1024) "));
    EXPECT_EQ(AttributeNotSetSQL(0x400, false, MY_SQL, "fv", "fi"),
              QString(" (( fv.ATTRIBUTES & 1024 )<1024) "));

    // A parent of -1 means no parent, and that needs "is NULL" because "= NULL" is never true in
    // SQL.
    EXPECT_EQ(ParentIDCondition(-1), QString(" PARENT_ID is NULL "));
    EXPECT_EQ(ParentIDCondition(7, "fo"), QString(" fo.PARENT_ID = 7 "));
    // -2 leaves that end of the range open, so only the upper limit remains here. With both ends
    // open there is no condition at all.
    EXPECT_EQ(NestedSetRangeCondition(-2, 500, true), QString("(fo.NS_LEFT <= 500)"));
    // Files have no position of their own in the tree and are placed by their parent folder's left
    // value.
    EXPECT_EQ(NestedSetRangeCondition(3, 9, false),
              QString("(fi.PARENT_NSLEFT >= 3 and fi.PARENT_NSLEFT <= 9)"));
    EXPECT_EQ(NestedSetRangeCondition(-2, -2, true), QString());
    EXPECT_EQ(NestedSetRangesCondition({-2, 3}, {-2, 9}, true),
              QString("((fo.NS_LEFT >= 3 and fo.NS_LEFT <= 9))"));
    // The two lists are paired by position: 1 to 2, then 3 with an open upper end. The outer
    // brackets keep the "or" together when further conditions are joined with "and".
    EXPECT_EQ(NestedSetRangesCondition({1, 3}, {2, -2}, true),
              QString("((fo.NS_LEFT >= 1 and fo.NS_LEFT <= 2) or (fo.NS_LEFT >= 3))"));
    EXPECT_EQ(NestedSetRangesCondition({}, {}, true), QString());

    // Both forms end where a condition has to follow, after "and" or after WHERE, so a caller must
    // always append one.
    EXPECT_EQ(FolderJoinClause(MS_ACCESS, P),
              QString(", T_1_FOLDERS fo WHERE (fo.FO_ID = fi.PARENT_ID) and "));
    EXPECT_EQ(FolderJoinClause(ORACLE, P),
              QString(" INNER JOIN T_1_FOLDERS fo ON (fo.FO_ID = fi.PARENT_ID) WHERE "));
    // Oracle does not accept AS before a table alias.
    EXPECT_EQ(TableAlias("T", "a", ORACLE), QString(" T a "));
    EXPECT_EQ(TableAlias("T", "a", FIREBIRD), QString(" T AS a "));
}

TEST(SchemaSQL, Expressions)
{
    // The block count must round up, so dialects that divide integers cast the size first:
    // 5000/2048 would otherwise give 2 before CEILING sees it. Access has no ceiling function and
    // gets there through INT, which rounds down: 2.44 is negated, INT makes it -3, and the last
    // factor turns that into 3. Access also takes the waste as allocated minus real size, without
    // using the cluster size.
    struct Case {
        TDBType d;
        const char* length;
        const char* blocks;
        const char* wasted;
    } cases[] = {
        {MS_SQL_SERVER, " LEN(x) ", " CEILING(CAST(fi.C_REAL_SIZE  AS FLOAT)/2048) ",
         " CASE WHEN ( fi.C_REAL_SIZE % 4096 )>0 THEN 4096-( fi.C_REAL_SIZE % 4096 ) ELSE 0 END "},
        {MS_ACCESS, " LEN(x) ", " INT(ABS(fi.C_REAL_SIZE /2048)*-1)*SGN(fi.C_REAL_SIZE /2048)*-1",
         " IIf((fi.C_ALLOCATED_SIZE-fi.C_REAL_SIZE)>0,fi.C_ALLOCATED_SIZE-fi.C_REAL_SIZE,0) "},
        // DB2 divides integers without remainder: the size is made a double first.
        {IBM_DB2, " LENGTH(x) ", " CEILING(CAST(fi.C_REAL_SIZE  AS DOUBLE)/2048) ",
         " CASE WHEN ( MOD(fi.C_REAL_SIZE, 4096) )>0 THEN 4096-( MOD(fi.C_REAL_SIZE, 4096) ) ELSE 0 END "},
        {ORACLE, " LENGTH(x) ", " CEIL(fi.C_REAL_SIZE /2048) ",
         " CASE WHEN ( MOD(fi.C_REAL_SIZE, 4096) )>0 THEN 4096-( MOD(fi.C_REAL_SIZE, 4096) ) ELSE 0 END "},
        {MY_SQL, " LENGTH(x) ", " CEIL(fi.C_REAL_SIZE /2048) ",
         " CASE WHEN ( fi.C_REAL_SIZE % 4096 )>0 THEN 4096-( fi.C_REAL_SIZE % 4096 ) ELSE 0 END "},
        {FIREBIRD, " CHAR_LENGTH(x) ", " CEILING(CAST(fi.C_REAL_SIZE  AS FLOAT(25))/2048) ",
         " CASE WHEN ( MOD(fi.C_REAL_SIZE, 4096) )>0 THEN 4096-( MOD(fi.C_REAL_SIZE, 4096) ) ELSE 0 END "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LengthExpression("x", c.d), QString(c.length));
        EXPECT_EQ(CDBlockCountExpression(c.d, "fi", true), QString(c.blocks)) << c.d;
        EXPECT_EQ(WastedSpaceExpression(c.d, 4096, "fi", true), QString(c.wasted)) << c.d;
    }
    // With an empty alias the column stands alone, without a leading dot.
    EXPECT_EQ(CDBlockCountExpression(MY_SQL, "", false), QString(" CEIL(REAL_SIZE /2048) "));
    // No cluster size: no division by zero.
    EXPECT_EQ(WastedSpaceExpression(FIREBIRD, 0, "fi", true), QString(" 0 "));

    // The limit goes to the front, to the end or around the query, depending on the dialect.
    // Oracle numbers rows before it sorts them, so the query is wrapped and ROWNUM applied
    // outside; an ORDER BY inside then still decides which rows are kept. An undefined dialect
    // leaves the query without a limit.
    struct Top {
        TDBType d;
        const char* expected;
    } tops[] = {
        {MS_SQL_SERVER, "SELECT TOP 10 x FROM t"},
        {MS_ACCESS, "SELECT TOP 10 x FROM t"},
        {ORACLE, "SELECT * FROM (SELECT x FROM t) WHERE ROWNUM<=10"},
        {FIREBIRD, "SELECT FIRST 10 x FROM t"},
        {IBM_DB2, "SELECT x FROM t fetch first 10 rows only"},
        {MY_SQL, "SELECT x FROM t LIMIT 10"},
        {UNDEF, "SELECT x FROM t"},
    };
    for (const Top& t : tops)
        EXPECT_EQ(TopNSelect(10, t.d, "x FROM t"), QString(t.expected));
}

TEST(SchemaSQL, SimpleQueries)
{
    EXPECT_EQ(FolderFullPathQuery(5, P), QString("SELECT FULL_PATH FROM T_1_FOLDERS WHERE FO_ID=5"));
    // The grouping lists each owner once, however many files it has.
    EXPECT_EQ(GetOwnersQuery(P), QString("SELECT C_OWNER FROM T_1_FILES GROUP BY C_OWNER"));
    EXPECT_EQ(GetSetFoldersDeletionTimeQuery(P, {4, 5}, 42000.5),
              QString("UPDATE T_1_FOLDERS SET DELETION_TIME = 42000.5 WHERE FO_ID in (4,5)"));
    // The range 2 to 9 takes folders whose left and right values both lie inside it, so a scan of
    // one branch cannot mark folders elsewhere as deleted. Rows that already have a deletion time
    // keep it.
    EXPECT_EQ(
        GetMarkUndetectedFoldersDeletedQuery(MY_SQL, P, 2, 9, 42000.5),
        QString(
            "UPDATE T_1_FOLDERS SET DELETION_TIME = 42000.5 WHERE  (( FLAGS & 1 )<1)  and DELETION_TIME  is  "
            "null  and NS_LEFT>=2 and NS_RIGHT<=9"));
    // With -1 for both ends no range is added and the whole table is covered.
    EXPECT_EQ(GetMarkUndetectedFilesDeletedQuery(MS_ACCESS, P, -1, -1, 42000.5),
              QString("UPDATE T_1_FILES SET DELETION_TIME = 42000.5 WHERE DETECTEDWHILESCAN = 0 and "
                      "DELETION_TIME =0 "));
    // A file is compared by its parent's left value at both ends, since it has no right value.
    EXPECT_TRUE(GetMarkUndetectedFilesDeletedQuery(FIREBIRD, P, 2, 9, 1)
                    .endsWith(" and PARENT_NSLEFT>=2 and PARENT_NSLEFT<=9"));
    // Roots carry no detected mark, so there is nothing to build and the call throws.
    EXPECT_THROW(GetMarkUndetectedDeletedQuery(FIREBIRD, tt_roots, P, 1, 2, 1), EUnknownEnumException);
    // Subtracting 1 clears the lowest bit only where it is set: FLAGS 5 becomes 4. The condition
    // on the bit is therefore essential, as 4 would turn into 3 without it.
    EXPECT_EQ(
        GetClearDetectedFlagOfDeletedFoldersQuery(ORACLE, P),
        QString(
            "UPDATE T_1_FOLDERS SET FLAGS=FLAGS-1 WHERE  (( bitand (FLAGS, 1) )=1)  and  (DELETION_TIME  is  "
            "not  null ) "));
    // Looks for folders that count as present although their parent is marked deleted.
    EXPECT_EQ(
        GetLiveFoldersUnderDeletedQuery(ORACLE, P),
        QString(
            "SELECT FO_ID FROM  T_1_FOLDERS sf  WHERE  (sf.DELETION_TIME  is  null )  and sf.PARENT_ID in "
            "(SELECT FO_ID FROM  T_1_FOLDERS pf  WHERE  (pf.DELETION_TIME  is  not  null ) )"));
    // In a sound tree a child's right value never exceeds its parent's. With a parent at 10 and
    // children at 12 and 15 the answer is 15; if no child sticks out, MAX gives null.
    EXPECT_EQ(GetMaxOverflowingChildNSRightQuery(MY_SQL, P),
              QString("SELECT MAX(cf.NS_RIGHT) FROM  T_1_FOLDERS AS pf  INNER JOIN  T_1_FOLDERS AS cf  ON "
                      "(pf.FO_ID=cf.PARENT_ID) WHERE pf.NS_RIGHT<cf.NS_RIGHT"));
}

TEST(SchemaSQL, EventLogPatternIsBound)
{
    // Root 0 and an empty pattern both mean no restriction, so there is neither a WHERE nor a
    // bound value.
    const TBoundQuery all = EventLogSelectQuery(0, QString(), MY_SQL);
    EXPECT_EQ(
        all.SQL,
        QString(
            "SELECT ID,EVENTTIME,EVENT_ID,ROOT_ID,DISCRIBTION,ORIGINALPATH,DESTINATIONPATH FROM EVENTLOG"));
    EXPECT_TRUE(all.Values.isEmpty());

    // The pattern travels as a bound value and only a "?" appears in the SQL.
    const TBoundQuery q = EventLogSelectQuery(0, "C:\\Data\\*.txt", FIREBIRD);
    EXPECT_TRUE(q.SQL.endsWith(" FROM EVENTLOG WHERE  ORIGINALPATH like (?) ESCAPE '|'"));
    EXPECT_EQ(q.Values, QVariantList{QString("C:\\Data\\%.txt")});

    const TBoundQuery r = EventLogSelectQuery(3, "/o'k/*", MY_SQL);
    EXPECT_TRUE(r.SQL.endsWith(" FROM EVENTLOG WHERE ROOT_ID=3 and  ORIGINALPATH like (?) ESCAPE '|'"));
    // The apostrophe would end a string literal early if the pattern were ever written into the
    // statement.
    EXPECT_FALSE(r.SQL.contains("o'k"));
    EXPECT_EQ(r.Values, QVariantList{QString("/o'k/%")});
    // Only "*" is a wildcard: the database's own wildcards, its escape
    // character and the backslash (which the escape clause makes plain on
    // MySQL) stand for themselves.
    EXPECT_EQ(EventLogSelectQuery(0, "C:\\a", MY_SQL).Values, QVariantList{QString("C:\\a")});
    // Traced: "%" becomes "|%", "_" becomes "|_", the escape character "|" is doubled, "?" stays,
    // and only the final "*" turns into a real "%".
    EXPECT_EQ(EventLogSelectQuery(0, "/a%b_c|d?*", FIREBIRD).Values, QVariantList{QString("/a|%b|_c||d?%")});
}

TEST(SchemaSQL, RepairUpdatesPerDialect)
{
    // The same four repairs take a different shape in each dialect: MySQL updates two joined
    // tables, Firebird uses subqueries, Oracle a MERGE and SQL Server an UPDATE with FROM.
    struct Case {
        TDBType d;
        // Copies each parent folder's left value into its files, which restores the position used
        // by range conditions.
        const char* parentNSLeft;
        // Lifts the parent of the folder whose right value is 7 to that value. The Firebird form
        // repeats its condition in WHERE EXISTS, since folders without such a child would
        // otherwise get null from the subquery.
        const char* propagate;
        // Files in a folder that was not detected cannot have been detected either, so their mark
        // is reset.
        const char* resetFiles;
        // Takes the mark from folders whose parent does not have it; their own children qualify
        // once they have lost it. Oracle masks with -1 - 1 = -2, which has every bit set but the
        // lowest, so 5 becomes 4.
        const char* clearChildren;
    } cases[] = {
        {MY_SQL,
         "UPDATE  T_1_FILES AS fi ,  T_1_FOLDERS AS fo  SET fi.PARENT_NSLEFT = fo.NS_LEFT  WHERE  "
         "(fi.PARENT_ID = fo.FO_ID) ",
         "UPDATE  T_1_FOLDERS AS pf ,  T_1_FOLDERS AS cf  SET pf.NS_RIGHT=cf.NS_RIGHT  WHERE  "
         "(pf.FO_ID=cf.PARENT_ID)  and "
         "(cf.NS_RIGHT=7)",
         "UPDATE  T_1_FILES AS fi ,  T_1_FOLDERS AS fo  SET fi.DETECTEDWHILESCAN=0  WHERE  (fi.PARENT_ID = "
         "fo.FO_ID and  (( "
         "fo.FLAGS & 1 )<1) ) ",
         "UPDATE  T_1_FOLDERS AS sf ,  T_1_FOLDERS AS pf  SET sf.FLAGS=sf.FLAGS-1  WHERE "
         "((sf.PARENT_ID=pf.FO_ID) and  (( "
         "sf.FLAGS & 1 )=1)  and  (( pf.FLAGS & 1 )<1) )"},
        {FIREBIRD,
         "UPDATE  T_1_FILES AS fi  SET fi.PARENT_NSLEFT =  (SELECT fo.NS_LEFT  FROM  T_1_FOLDERS AS fo  "
         "WHERE  (fi.PARENT_ID "
         "= fo.FO_ID) )",
         "UPDATE  T_1_FOLDERS AS pf  SET pf.NS_RIGHT= (SELECT MAX(cf.NS_RIGHT)  FROM  T_1_FOLDERS AS cf  "
         "WHERE  "
         "(pf.FO_ID=cf.PARENT_ID)  and (cf.NS_RIGHT=7)) WHERE EXISTS (SELECT 1  FROM  T_1_FOLDERS AS cf  "
         "WHERE  "
         "(pf.FO_ID=cf.PARENT_ID)  and (cf.NS_RIGHT=7))",
         "UPDATE  T_1_FILES AS fi  SET fi.DETECTEDWHILESCAN=0  WHERE fi.PARENT_ID in   (SELECT FO_ID FROM "
         "T_1_FOLDERS AS fo  "
         "WHERE  (( BIN_AND (fo.FLAGS, 1) )<1) )",
         "UPDATE  T_1_FOLDERS AS sf  SET sf.FLAGS=sf.FLAGS-1  WHERE  (( BIN_AND (sf.FLAGS, 1) )=1)  AND "
         "sf.PARENT_ID in  "
         "(SELECT FO_ID FROM  T_1_FOLDERS AS pf  WHERE  (( BIN_AND (pf.FLAGS, 1) )<1) )"},
        {ORACLE,
         "MERGE INTO  T_1_FILES fi  USING  (SELECT FO_ID, NS_LEFT FROM T_1_FOLDERS) fo  ON  (fi.PARENT_ID = "
         "fo.FO_ID)  WHEN "
         "MATCHED THEN UPDATE  SET fi.PARENT_NSLEFT = fo.NS_LEFT ",
         "MERGE INTO  T_1_FOLDERS pf  USING  (SELECT NS_RIGHT, PARENT_ID FROM T_1_FOLDERS) cf  ON ( "
         "(pf.FO_ID=cf.PARENT_ID)  "
         "and (cf.NS_RIGHT=7)) WHEN MATCHED THEN UPDATE  SET pf.NS_RIGHT=cf.NS_RIGHT ",
         "MERGE INTO  T_1_FILES fi  USING  (SELECT FO_ID, FLAGS FROM T_1_FOLDERS) fo  ON  (fi.PARENT_ID = "
         "fo.FO_ID and  (( "
         "bitand (fo.FLAGS, 1) )<1) )  WHEN MATCHED THEN UPDATE  SET fi.DETECTEDWHILESCAN=0 ",
         "UPDATE  T_1_FOLDERS sf  SET sf.FLAGS=bitand(sf.FLAGS, (-1 -1))  WHERE  (( bitand (sf.FLAGS, 1) "
         ")=1)  AND "
         "sf.PARENT_ID in  (SELECT FO_ID FROM  T_1_FOLDERS pf  WHERE  (( bitand (pf.FLAGS, 1) )<1) )"},
        {MS_SQL_SERVER,
         "UPDATE fi  SET fi.PARENT_NSLEFT = fo.NS_LEFT  FROM  T_1_FILES AS fi  INNER JOIN  T_1_FOLDERS AS fo "
         " ON  "
         "(fi.PARENT_ID = fo.FO_ID) ",
         "UPDATE pf  SET pf.NS_RIGHT=cf.NS_RIGHT  FROM  T_1_FOLDERS AS pf  INNER JOIN  T_1_FOLDERS AS cf  ON "
         " "
         "(pf.FO_ID=cf.PARENT_ID)  WHERE cf.NS_RIGHT=7",
         "UPDATE fi  SET fi.DETECTEDWHILESCAN=0  FROM  T_1_FILES AS fi  INNER JOIN  T_1_FOLDERS AS fo  ON  "
         "(fi.PARENT_ID = "
         "fo.FO_ID and  (( fo.FLAGS & 1 )<1) ) ",
         "UPDATE sf  SET sf.FLAGS=sf.FLAGS-1  FROM  T_1_FOLDERS AS sf  INNER JOIN  T_1_FOLDERS AS pf  ON "
         "((sf.PARENT_ID=pf.FO_ID) "
         "and  (( sf.FLAGS & 1 )=1)  and  (( pf.FLAGS & 1 )<1) )"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetRefreshFilesParentNSLeftQuery(c.d, P), QString(c.parentNSLeft)) << c.d;
        EXPECT_EQ(GetPropagateNSRightQuery(7, c.d, P), QString(c.propagate)) << c.d;
        EXPECT_EQ(GetResetUndetectedFilesQuery(c.d, P), QString(c.resetFiles)) << c.d;
        EXPECT_EQ(GetClearDetectedFlagOfChildrenQuery(c.d, P), QString(c.clearChildren)) << c.d;
    }
    // Access joins like MySQL, DB2 nests like Firebird.
    EXPECT_EQ(GetPropagateNSRightQuery(7, MS_ACCESS, P), GetPropagateNSRightQuery(7, MY_SQL, P));
    // The first 60 characters reach just past the WHERE; after that the two dialects differ in how
    // they test the bit.
    EXPECT_EQ(GetResetUndetectedFilesQuery(IBM_DB2, P).left(60),
              GetResetUndetectedFilesQuery(FIREBIRD, P).left(60));
}

// The forms that write only rows that change, in the dialects that cannot
// run here.
TEST(SchemaSQL, RepairsThatWriteOnlyChangedRows)
{
    // Left values below 5 are taken as unchanged and are not rewritten. Null is tested separately
    // because "null <> x" is not true in SQL, and such rows would be missed.
    EXPECT_EQ(
        GetRefreshStaleFilesParentNSLeftQuery(MS_SQL_SERVER, P, 5),
        "UPDATE fi SET fi.PARENT_NSLEFT = fo.NS_LEFT FROM  T_1_FILES AS fi  INNER JOIN  T_1_FOLDERS AS fo  "
        "ON  (fi.PARENT_ID = fo.FO_ID)  WHERE (fi.PARENT_NSLEFT is  null  or (fi.PARENT_NSLEFT>=5 and "
        "fi.PARENT_NSLEFT<>fo.NS_LEFT))");
    // The largest integer as the starting point means that no position has moved, so just the
    // files without a value are filled in.
    EXPECT_TRUE(
        GetRefreshStaleFilesParentNSLeftQuery(ORACLE, P, std::numeric_limits<int>::max())
            .endsWith(
                "WHEN MATCHED THEN UPDATE SET fi.PARENT_NSLEFT = fo.NS_LEFT WHERE (fi.PARENT_NSLEFT is  "
                "null )"));
    // The smallest integer drops the lower limit, and any differing row is updated. Access again
    // tests for 0 where the others test for null.
    EXPECT_TRUE(GetRefreshStaleFilesParentNSLeftQuery(MS_ACCESS, P, std::numeric_limits<int>::min())
                    .endsWith(" and (fi.PARENT_NSLEFT=0  or (fi.PARENT_NSLEFT<>fo.NS_LEFT))"));
    // The joined form has no WHERE yet and gets one here.
    EXPECT_EQ(GetResetChangedUndetectedFilesQuery(MS_SQL_SERVER, P),
              GetResetUndetectedFilesQuery(MS_SQL_SERVER, P) + " WHERE fi.DETECTEDWHILESCAN <> 0");
    // The nested form already has its WHERE, so the same condition is added with "and".
    EXPECT_EQ(GetResetChangedUndetectedFilesQuery(IBM_DB2, P),
              GetResetUndetectedFilesQuery(IBM_DB2, P) + " and fi.DETECTEDWHILESCAN <> 0");
}

} // namespace
