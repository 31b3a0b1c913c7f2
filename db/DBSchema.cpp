/*
 * Turns table types, prefixes and a database dialect into the names and SQL texts of the schema.
 * The functions only build strings and run no statement; LoadTableCreationScript alone also reads
 * a file. TableTypeToName is the root of the naming: PrefixedTableName puts the prefix in front,
 * and the names of procedures, triggers, sequences, keys and indexes are derived from that result
 * through FitName. Creating, finding and dropping an object therefore agree only when they start
 * from the same table name and dialect. An empty string is the usual answer where a type or
 * dialect has no such text.
 */
#include "DBSchema.h"

#include "DBUtils.h"
#include "Exceptions.h"
#include "FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The pieces join into one literal, so a piece that ends with a whole column name needs its own
// trailing comma.
const char* const RootsColumns =
    "ROOT_ID,PATH,FIRSTSCAN_TIME,LASTSCAN_TIME,CAPACITY,FREESPACE,CLUSTER_SIZE,SCANINTERVALL,SCANNOW,STATUS,"
    "SCANHOUR,NEXTSCAN_TIME,LAST_DURATION,ERROR,FOLLOWREPARSEPOINTS,SCAN_PRIORITY,HISTORY_PERIOD,ERROR_CODE,"
    "NEXT_USN,DATA_TABLE_PREFIX,FILES_SCANNED,INCLUDE_ADS,USE_CHGJRL,SERVER_NAME,DATA_BASE,TOTAL_FILES,"
    "SCANNED_FILES,ONLY_INIT_SCANS,SSH_SERVER_NAME,SSH_USER_NAME,SSH_SERVER_PORT,SSH_USER_PWD,CLEAN_COLLECT,"
    "SAVE_MD5_CHECKSUM,REFRESH_ROOTS,FULL_PATH_SET,SCHEDULE_WEEK_DAYS,SCHEDULE_MONTH_DAYS,EXCLUDE_PATTERN,"
    "NOTIFICATION,PARENT_ID,FLAGS,ROLE_READ_DATA,COST_VALUE,COST_UNIT,DIR_TREE_SIM";
const char* const FoldersColumns =
    "FO_ID,PARENT_ID,NS_LEFT,NS_RIGHT,CURRENT_NAME,CREATION_TIME,DELETION_TIME,C_REAL_SIZE,C_ALLOCATED_SIZE,"
    "C_LASTACCESS_TIME,C_LASTWRITE_TIME,C_FILE_COUNT,C_OWNER,C_ATTRIBUTES,ERROR_CODE,FRN,ANNOTATION,FLAGS,"
    "FULL_PATH,CHECK_STATE,LONG_FULL_PATH";
// "C_" and "HARDLINKS," join across the line break into the one column C_HARDLINKS.
const char* const FilesColumns =
    "FI_ID,CURRENT_NAME,PARENT_ID,PARENT_NSLEFT,CREATION_TIME,DELETION_TIME,DETECTEDWHILESCAN,C_REAL_SIZE,"
    "C_ALLOCATED_SIZE,C_LASTACCESS_TIME,C_LASTWRITE_TIME,C_ATTRIBUTES,C_FILETYP,C_OWNER,ANNOTATION,C_"
    "HARDLINKS,"
    "CHECK_STATE";

// The first closing mark after the start must be the last character: `a` is enclosed, `a`b` is
// not, and a single mark is too short to count.
bool IsEnclosed(const QString& s, QChar open, QChar close)
{
    return s.size() > 1 && s.startsWith(open) && s.indexOf(close, 1) == s.size() - 1;
}

// The database qualifier of MySQL script texts: `name`. (empty for no name).
QString MySqlQualifier(const QString& databaseName)
{
    if (databaseName.isEmpty())
        return QString();
    QString q = databaseName;
    // The name may come in already shaped as a qualifier: "db", "db." and "`db`." all end up as
    // "`db`.".
    if (q.endsWith('.'))
        q.chop(1);
    // Inside a name that gets its backticks here, a backtick is doubled so that it does not end
    // the name early: a`b becomes `a``b`.
    if (!IsEnclosed(q, '`', '`'))
        q = '`' + QString(q).replace('`', QStringLiteral("``")) + '`';
    return q + '.';
}

// Fills the qualifier into a script in a single pass, so a "%" inside the qualifier itself is not
// read as a placeholder. "%s" and "%0:s" both stand for the qualifier and "%%" for a plain percent
// sign: with "`db`." the text "%sFILES 5%%" becomes "`db`.FILES 5%".
QString FillMySqlPattern(const QString& text, const QString& qualifier)
{
    QString out;
    out.reserve(text.size() + 64);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '%') {
            out += text.at(i);
        } else if (text.mid(i, 2) == QLatin1String("%%")) {
            out += '%';
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("%s")) {
            out += qualifier;
            ++i;
        } else if (text.mid(i, 4) == QLatin1String("%0:s")) {
            out += qualifier;
            // The placeholder is four characters long: three are skipped here and the fourth by
            // the loop.
            i += 3;
        } else {
            // A "%" that starts no known placeholder is copied alone, and the character after it
            // is read normally in the next round.
            out += '%';
        }
    }
    return out;
}

// Splits "schema.table" at its first "."; a table without one has no schema.
void SplitSchema(const QString& qualified, QString& schema, QString& table)
{
    const qsizetype dot = qualified.indexOf('.');
    if (dot < 0) {
        schema.clear();
        table = qualified;
    } else {
        // "`db`.T_12_FILES" splits into "`db`" and "T_12_FILES". The backticks stay on, so callers
        // strip them with Unquoted before comparing with catalogue values.
        schema = qualified.left(dot);
        table = qualified.mid(dot + 1);
    }
}

// Removes backticks wherever they stand, because the catalogue views hold bare names.
QString Unquoted(const QString& name)
{
    QString n = name;
    n.remove('`');
    return n;
}

QString Lit(const QString& text, TDBType dialect)
{
    return TDbUtils::SqlTextLiteral(text, dialect);
}

// --- short forms of derived object names ------------------------------------

// The per-root tables and their two-letter tags.
struct TableTag {
    const char* table;
    const char* tag;
};
// No name here is the ending of another, so the order of the entries does not affect which one
// ShortObjectName finds.
const TableTag TableTags[] = {
    {"FOLDERS", "FO"}, {"FILES", "FI"}, {"FolderVersion", "OV"}, {"FileVersion", "IV"}, {"SimScores", "SS"}};

// The short form of a name derived from a prefixed table name: everything up
// to and including the "_" in front of the table name, then the kind letter
// and the table's tag, then "_" and the suffix when there is one. Empty when
// the table is not one of a root's tables.
QString ShortObjectName(const QString& tableName, QChar kind, const QString& suffix)
{
    for (const TableTag& t : TableTags) {
        const QString plain = QString::fromLatin1(t.table);
        // The comparison is case-sensitive and needs an "_" directly before the table name:
        // "T_12_FOLDERS" matches, while "T_12FOLDERS" and a bare "FOLDERS" do not.
        if (tableName.size() > plain.size() && tableName.endsWith(plain) &&
            tableName.at(tableName.size() - plain.size() - 1) == '_') {
            QString name = tableName.left(tableName.size() - plain.size()) + kind + QLatin1String(t.tag);
            if (!suffix.isEmpty())
                name += '_' + suffix;
            return name.toUpper();
        }
    }
    return QString();
}

// Keeps the readable name as long as it fits the dialect's length limit and falls back to the
// short form only beyond it. The same object can thus have different names on two dialects. A
// table that ShortObjectName does not know keeps its plain name whatever its length.
QString FitName(const QString& plain, const QString& tableName, QChar kind, const QString& suffix,
                TDBType dialect)
{
    if (plain.size() <= TDbUtils::GetMaxTableNameLength(dialect))
        return plain;
    const QString shortName = ShortObjectName(tableName, kind, suffix);
    return shortName.isEmpty() ? plain : shortName;
}

// Derived names are built from the bare table name; with the qualifier left on, "FK_" would land
// in front of the database name instead of the table name.
QString StripQualifier(const QString& tableName)
{
    const qsizetype dot = tableName.lastIndexOf('.');
    return dot < 0 ? tableName : tableName.mid(dot + 1);
}

} // namespace

// --- tables and columns -------------------------------------------------------

QString TableTypeToName(TDBTableType tableType)
{
    // The spelling and case matter beyond display: these names end the physical table names, are
    // matched by ShortObjectName, and are searched for in the script texts. An unlisted type gives
    // an empty string, which makes PrefixedTableName return the prefix alone.
    switch (tableType) {
    case tt_roots:
        return QStringLiteral("ROOTS");
    case tt_postscanactions:
        return QStringLiteral("POSTSCANACTIONS");
    case tt_eventlog:
        return QStringLiteral("EVENTLOG");
    case tt_DirTreeSim:
        return QStringLiteral("SimScores");
    case tt_folders:
        return QStringLiteral("FOLDERS");
    case tt_files:
        return QStringLiteral("FILES");
    case tt_folderversion:
        return QStringLiteral("FolderVersion");
    case tt_fileversion:
        return QStringLiteral("FileVersion");
    default:
        return QString();
    }
}

QString TableTypeDisplayName(TDBTableType tableType)
{
    switch (tableType) {
    case tt_roots:
        return QStringLiteral("Roots");
    case tt_postscanactions:
        return QStringLiteral("Post Scan Actions");
    case tt_eventlog:
        return QStringLiteral("Event Log");
    case tt_folders:
        return QStringLiteral("Folders");
    case tt_files:
        return QStringLiteral("Files");
    case tt_folderversion:
        return QStringLiteral("Folder versioning");
    case tt_fileversion:
        return QStringLiteral("File versioning");
    default:
        return QString();
    }
}

// The names must agree with TableColumnList. The auto-key trigger fills this column, and foreign
// keys point to it in the referenced table.
QString PrimaryKeyColumn(TDBTableType tableType)
{
    switch (tableType) {
    case tt_roots:
        return QStringLiteral("ROOT_ID");
    case tt_postscanactions:
        return QStringLiteral("ACTION_ID");
    case tt_eventlog:
    case tt_folderversion:
    case tt_fileversion:
        return QStringLiteral("ID");
    case tt_folders:
        return QStringLiteral("FO_ID");
    case tt_files:
        return QStringLiteral("FI_ID");
    default:
        return QString();
    }
}

// Works in both directions: a data table gives its version table and a version table its data
// table. Other types give tt_undef, whose table name is empty; LoadTableCreationScript relies on
// that to skip the version step.
TDBTableType VersionTableTypeOf(TDBTableType tableType)
{
    switch (tableType) {
    case tt_folders:
        return tt_folderversion;
    case tt_files:
        return tt_fileversion;
    case tt_folderversion:
        return tt_folders;
    case tt_fileversion:
        return tt_files;
    default:
        return tt_undef;
    }
}

// The checksum columns are added for the files table only; for the other types the flag has no
// effect. An unlisted type gives an empty list.
QString TableColumnList(TDBTableType tableType, bool withMD5Columns)
{
    switch (tableType) {
    case tt_roots:
        return QString::fromLatin1(RootsColumns);
    case tt_postscanactions:
        return QStringLiteral("ACTION_ID,ROOT_ID, CONDITIONAL,ACTIONS");
    case tt_eventlog:
        return QStringLiteral("ID,EVENTTIME,EVENT_ID,ROOT_ID,DISCRIBTION,ORIGINALPATH,DESTINATIONPATH");
    case tt_folders:
        return QString::fromLatin1(FoldersColumns);
    case tt_files:
        return QString::fromLatin1(FilesColumns) +
               (withMD5Columns ? QStringLiteral(",MD5_CHECKSUM_LOW,MD5_CHECKSUM_HIGH") : QString());
    case tt_folderversion:
        return QStringLiteral("ID,FO_ID,NAME,ATTRIBUTES,OWNER");
    case tt_fileversion:
        return QStringLiteral(
            "ID,FI_ID,REAL_SIZE,ALLOCATED_SIZE,LASTACCESS_TIME,LASTWRITE_TIME,ATTRIBUTES,OWNER");
    default:
        return QString();
    }
}

// Derives a column's type from its name alone, without asking the database. Blanks and case are
// evened out first, so an entry cut from a column list such as "ROOT_ID, CONDITIONAL" can be
// passed as it is. The tests run from top to bottom and the first match decides.
TDBColumnType ColumnTypeOfColumn(const QString& columnName)
{
    const QString c = columnName.trimmed().toUpper();
    static const QStringList int64Names = {"FRN", "NEXT_USN", "CAPACITY", "FREESPACE"};
    static const QStringList integerNames = {"ROOT_ID",
                                             "FO_ID",
                                             "FI_ID",
                                             "ID",
                                             "PARENT_ID",
                                             "NS_LEFT",
                                             "NS_RIGHT",
                                             "PARENT_NSLEFT",
                                             "C_FILE_COUNT",
                                             "C_HARDLINKS",
                                             "FLAGS",
                                             "CHECK_STATE",
                                             "NOTIFICATION",
                                             "SCHEDULE_WEEK_DAYS",
                                             "SCHEDULE_MONTH_DAYS",
                                             "SSH_SERVER_PORT",
                                             "SCANNED_FILES",
                                             "TOTAL_FILES",
                                             "ERROR_CODE",
                                             "CLUSTER_SIZE",
                                             "EVENT_ID",
                                             "ACTION_ID"};
    static const QStringList booleanNames = {"SCANNOW",       "FOLLOWREPARSEPOINTS", "FILES_SCANNED",
                                             "INCLUDE_ADS",   "USE_CHGJRL",          "ONLY_INIT_SCANS",
                                             "CLEAN_COLLECT", "SAVE_MD5_CHECKSUM",   "REFRESH_ROOTS",
                                             "FULL_PATH_SET", "DIR_TREE_SIM",        "DETECTEDWHILESCAN"};
    static const QStringList doubleNames = {
        "SCANHOUR", "SCANINTERVALL", "LAST_DURATION", "COST_VALUE",
        // the event log's time has no "_TIME" ending but is a time all the same
        "EVENTTIME"};
    // Matching by part of the name covers both the current columns and their versioned twins, such
    // as C_REAL_SIZE and REAL_SIZE, and both halves of the checksum.
    if (int64Names.contains(c) || c.contains(QLatin1String("MD5_CHECKSUM_")) ||
        c.contains(QLatin1String("REAL_SIZE")) || c.contains(QLatin1String("ALLOCATED_SIZE")))
        return ct_Int64;
    if (integerNames.contains(c) || c.contains(QLatin1String("ATTRIBUTES")))
        return ct_Integer;
    if (c == QLatin1String("HISTORY_PERIOD"))
        return ct_SmallInt;
    if (c == QLatin1String("SCAN_PRIORITY"))
        return ct_TinyInt;
    if (booleanNames.contains(c))
        return ct_Boolean;
    // Times are kept as floating-point numbers, so a name ending in "_TIME", such as
    // LASTSCAN_TIME, needs no entry in a list.
    if (c.endsWith(QLatin1String("_TIME")) || doubleNames.contains(c))
        return ct_Double;
    // Whatever matched nothing above is text, for example PATH or C_OWNER. A new number column
    // whose name fits no rule must therefore be entered in a list, or it will be treated as a
    // string.
    return ct_UnicodeString;
}

// --- names ------------------------------------------------------------------

QString PrefixedTableName(TDBTableType tableType, const QString& prefix)
{
    // Joins without adding a separator: the prefix must bring its own "_" and, where wanted, the
    // qualifier, as in "`db`.T_12_" for "`db`.T_12_FILES".
    return prefix + TableTypeToName(tableType);
}

QString RootsTableName(const QString& prefix)
{
    return PrefixedTableName(tt_roots, prefix);
}
QString PostScanActionsTableName(const QString& prefix)
{
    return PrefixedTableName(tt_postscanactions, prefix);
}
QString EventLogTableName(const QString& prefix)
{
    return PrefixedTableName(tt_eventlog, prefix);
}
QString FoldersTableName(const QString& prefix)
{
    return PrefixedTableName(tt_folders, prefix);
}
QString FilesTableName(const QString& prefix)
{
    return PrefixedTableName(tt_files, prefix);
}
QString FolderVersionTableName(const QString& prefix)
{
    return PrefixedTableName(tt_folderversion, prefix);
}
QString FileVersionTableName(const QString& prefix)
{
    return PrefixedTableName(tt_fileversion, prefix);
}

int MaxDataTablePrefixLength(TDBType dialect)
{
    // The reserve is the part of the length limit kept free for what follows the prefix. A limit
    // of 30 would leave 11 characters, or 10 on Access and DB2.
    const int reserve = (dialect == MS_ACCESS || dialect == IBM_DB2) ? 20 : 19;
    return TDbUtils::GetMaxTableNameLength(dialect) - reserve;
}

QString DataTablePrefix(qint64 rootId, TDBType dialect)
{
    // A minus sign would otherwise become part of a table name.
    if (rootId < 0)
        throw EInvalidArgumentValue(QStringLiteral("RootID"), QString::number(rootId),
                                    QStringLiteral("A root identifier cannot be negative."));
    const int limit = MaxDataTablePrefixLength(dialect);
    const QString decimal = QStringLiteral("T_") + QString::number(rootId);
    if (decimal.size() <= limit)
        return decimal;
    // Base 36 shortens long numbers: 1234567890 gives "TXKF12OI" with 8 characters instead of
    // "T_1234567890" with 12. The X in place of the underscore keeps the two forms apart, so a
    // compact prefix cannot equal the decimal prefix of another root.
    const QString compact = QStringLiteral("TX") + QString::number(rootId, 36).toUpper();
    // Raises instead of cutting the number, since a cut number could name another root's tables.
    if (compact.size() > limit)
        throw EInvalidArgumentValue(QStringLiteral("RootID"), QString::number(rootId),
                                    QStringLiteral("The root identifier is too large for table names."));
    return compact;
}

QString InsertProcedureName(const QString& tableName, TDBType dialect)
{
    const QString t = StripQualifier(tableName);
    // "T_12_FILES" gives "InsertT_12_FILESProc", or "T_12_PFI" where that is too long.
    // LoadTableCreationScript writes this same name into the procedure's script.
    return FitName(QStringLiteral("Insert%1Proc").arg(t), t, 'P', QString(), dialect);
}

QString AutoKeyTriggerName(const QString& tableName, TDBType dialect)
{
    const QString t = StripQualifier(tableName);
    return FitName(t + QStringLiteral("_AUTOKEY"), t, 'G', QString(), dialect);
}

QString SequenceName(const QString& tableName, TDBType dialect)
{
    const QString t = StripQualifier(tableName);
    // The plain name is upper-cased, but the table name goes to FitName unchanged, because the
    // lookup of the short form is case-sensitive and would miss "FolderVersion" in capitals. Both
    // forms come out in capitals, which DropSequenceQuery needs.
    return FitName(t.toUpper() + QStringLiteral("_SEQ"), t, 'Q', QString(), dialect);
}

QString ForeignKeyName(const QString& tableName, TDBType dialect)
{
    const QString t = StripQualifier(tableName);
    return FitName(QStringLiteral("FK_") + t, t, 'K', QString(), dialect);
}

QString IndexName(const QString& tableName, const QString& suffix, TDBType dialect)
{
    const QString t = StripQualifier(tableName);
    // The suffix is part of both forms, "INDEX_T_12_FILES_7" and "T_12_IFI_7", so several indexes
    // of one table keep different names after shortening.
    return FitName(QStringLiteral("INDEX_") + t + '_' + suffix, t, 'I', suffix, dialect);
}

// --- creation scripts -----------------------------------------------------------

QString DialectScriptExtension(TDBType dialect)
{
    switch (dialect) {
    case MS_ACCESS:
        return QStringLiteral("access");
    case IBM_DB2:
        return QStringLiteral("db2");
    case ORACLE:
        return QStringLiteral("oracle");
    case MY_SQL:
        return QStringLiteral("mysql");
    case FIREBIRD:
        return QStringLiteral("firebird");
    default:
        return QStringLiteral("sql");
    }
}

// Builds names such as "CreateFILESTable.mysql" and "CreateInsertFILESProc.oracle"; the script
// files must be named exactly so, including case on file systems that distinguish it.
QString TableCreationScriptName(TDBScriptType scriptType, TDBTableType tableType, TDBType dialect)
{
    const QString table = TableTypeToName(tableType);
    if (scriptType == TDBScriptType::ct_procedure)
        return QStringLiteral("CreateInsert") + table + QStringLiteral("Proc.") +
               DialectScriptExtension(dialect);
    return QStringLiteral("Create") + table + QStringLiteral("Table.") + DialectScriptExtension(dialect);
}

// Reads a creation script and fits it to one set of tables. The scripts carry the bare table
// names, and the prefix is put in by text replacement; with an empty prefix that step is left out.
// A missing or unreadable file raises EFileNotFoundException, while an empty file gives an empty
// text, which the caller must be ready for.
QString LoadTableCreationScript(TDBScriptType scriptType, TDBTableType tableType, const QString& folder,
                                const QString& databaseName, const QString& prefix, TDBType dialect)
{
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith('/'))
        path += '/';
    path += TableCreationScriptName(scriptType, tableType, dialect);
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        throw EFileNotFoundException(QStringLiteral("File \"%1\" not found.").arg(path));
    QString text = QString::fromUtf8(f.readAll());
    if (text.isEmpty())
        return text;

    const QString table = TableTypeToName(tableType);
    const bool procedure = scriptType == TDBScriptType::ct_procedure;
    if (!prefix.isEmpty()) {
        // The procedure's name is derived separately: it may need its short form.
        const QString plainProc = QStringLiteral("Insert") + table + QStringLiteral("Proc");
        // The procedure's name contains the table's name, so the table replacement below would
        // change it too. The marker hides it meanwhile; its control characters keep it from being
        // mistaken for ordinary script text.
        const QString marker = QStringLiteral("\x01PROC\x01");
        if (procedure)
            text.replace(plainProc, marker);
        text.replace(table, prefix + table);
        if (procedure) {
            // The text of an insert procedure may also name the partner table, for example
            // FileVersion beside FILES, which then needs the same prefix. The replacement above is
            // case-sensitive and has left that name alone.
            const QString version = TableTypeToName(VersionTableTypeOf(tableType));
            if (!version.isEmpty())
                text.replace(version, prefix + version);
            // Put back only now, since the finished name contains the table name and would get the
            // prefix twice if it were already in the text above.
            text.replace(marker, InsertProcedureName(prefix + table, dialect));
        }
    }
    // The qualifier goes in last, so a database whose name happens to contain a table name is not
    // changed by the replacements above.
    if (dialect == MY_SQL)
        text = FillMySqlPattern(text, MySqlQualifier(databaseName));
    return text;
}

// --- DDL ------------------------------------------------------------------------

QString ColumnTypeDDL(TDBColumnType columnType, int length, TDBType dialect, const QString& defaultValue,
                      TAcceptNullType acceptNull)
{
    QString type;
    // Without a dialect the number types take SQL Server's spelling, while text stays UNDEF and
    // gets an empty type name from the switch below.
    const TDBType d = dialect == UNDEF && columnType != ct_UnicodeString ? MS_SQL_SERVER : dialect;
    switch (columnType) {
    case ct_UnicodeString: {
        // A length of 0 or less means not given and becomes 255.
        const int n = length <= 0 ? 255 : length;
        switch (d) {
        case MS_SQL_SERVER:
            type = QStringLiteral("nvarchar(%1)").arg(n);
            break;
        case MS_ACCESS:
            // Access limits VARCHAR to 255 characters: 255 gives VARCHAR(255), 256 gives LONGTEXT.
            type = n < 256 ? QStringLiteral("VARCHAR(%1)").arg(n) : QStringLiteral("LONGTEXT");
            break;
        case ORACLE:
            type = QStringLiteral("varchar2(%1)").arg(n);
            break;
        case IBM_DB2:
        case MY_SQL:
        case FIREBIRD:
            type = QStringLiteral("varchar(%1)").arg(n);
            break;
        default:
            break;
        }
        break;
    }
    case ct_Boolean:
        // MySQL's BIT reaches the program as a byte string, not a number:
        // its one-byte integer keeps 0 and 1 readable as numbers.
        type = d == IBM_DB2    ? QStringLiteral("Smallint")
               : d == MY_SQL   ? QStringLiteral("TinyInt(1)")
               : d == ORACLE   ? QStringLiteral("NUMBER(1)")
               : d == FIREBIRD ? QStringLiteral("NUMERIC(1,0)")
                               : QStringLiteral("Bit");
        break;
    case ct_SmallInt:
        type = d == MS_ACCESS ? QStringLiteral("Integer")
               : d == ORACLE  ? QStringLiteral("NUMBER(5)")
                              : QStringLiteral("Smallint");
        break;
    case ct_TinyInt:
        // DB2 has no one-byte integer type.
        type = d == MS_ACCESS  ? QStringLiteral("Byte")
               : d == ORACLE   ? QStringLiteral("NUMBER(3)")
               : d == FIREBIRD ? QStringLiteral("SMALLINT")
               : d == IBM_DB2  ? QStringLiteral("Smallint")
                               : QStringLiteral("TinyInt");
        break;
    case ct_Int64:
        // NUMBER(19) has room for the 19 digits of the largest 64-bit value. Access gets a Double,
        // which holds whole numbers exactly up to 2^53.
        type = d == MS_ACCESS ? QStringLiteral("Double")
               : d == ORACLE  ? QStringLiteral("NUMBER(19)")
                              : QStringLiteral("Bigint");
        break;
    case ct_Integer:
        type = d == ORACLE   ? QStringLiteral("NUMBER(10)")
               : d == MY_SQL ? QStringLiteral("INT")
                             : QStringLiteral("Integer");
        break;
    case ct_Double: {
        // 25 is the lowest precision at which SQL Server and MySQL store Float(p) in eight bytes;
        // 24 or less would give single precision.
        const int p = length <= 0 ? 25 : length;
        switch (d) {
        case MS_SQL_SERVER:
        case MY_SQL:
            type = QStringLiteral("Float(%1)").arg(p);
            break;
        case MS_ACCESS:
        case IBM_DB2:
            type = QStringLiteral("Double");
            break;
        case ORACLE:
            type = QStringLiteral("Float");
            break;
        // Firebird's FLOAT is single precision: day numbers would lose their time of day.
        case FIREBIRD:
            type = QStringLiteral("DOUBLE PRECISION");
            break;
        default:
            break;
        }
        break;
    }
    default: {
        EUnknownEnumException e(QStringLiteral("TDBColumnType"), columnType);
        e.SetMessage(QStringLiteral("Unknown TDBColumnType ") + QString::number(columnType));
        throw e;
    }
    }

    QString defaultClause;
    if (!defaultValue.isEmpty()) {
        QString v = defaultValue;
        // A text default may be passed bare or already in single quotes; only a bare one is made a
        // literal here. Defaults of other types go into the statement as they are, so they must be
        // valid SQL for the dialect.
        if (columnType == ct_UnicodeString && !IsEnclosed(v, '\'', '\''))
            v = TDbUtils::SqlTextLiteral(v, dialect);
        defaultClause = QStringLiteral(" DEFAULT ") + v;
    }
    QString nullClause;
    // DB2 and Firebird get no explicit NULL; a column without the clause accepts null there
    // anyway.
    if (acceptNull == an_Null && dialect != IBM_DB2 && dialect != FIREBIRD)
        nullClause = QStringLiteral(" NULL");
    else if (acceptNull == an_NotNull)
        nullClause = QStringLiteral(" NOT NULL");
    // Access gets the null clause before the default, the others after it: "Integer NOT NULL
    // DEFAULT 0" against "Integer DEFAULT 0 NOT NULL".
    return dialect == MS_ACCESS ? type + nullClause + defaultClause : type + defaultClause + nullClause;
}

// Builds one ALTER TABLE statement. Dropping, and altering on Oracle and Firebird, return early
// with their own forms; the rest share the ending, where column name and type are appended. Table
// and column are inserted as given, so the caller supplies any qualifier or quoting.
QString GetAlterColumnQuery(TDBType dialect, TAlterColumnOperation operation, const QString& table,
                            const QString& column, const QString& defaultValue, TAcceptNullType acceptNull,
                            int length, TDBColumnType columnType)
{
    QString sql = QStringLiteral("ALTER TABLE ") + table;
    switch (operation) {
    case TAlterColumnOperation::acAdd:
        sql += QStringLiteral(" ADD ");
        break;
    case TAlterColumnOperation::acDrop:
        // Firebird knows no COLUMN keyword after DROP.
        return sql + (dialect == FIREBIRD ? QStringLiteral(" DROP ") : QStringLiteral(" DROP COLUMN ")) +
               column;
    case TAlterColumnOperation::acAlter:
        // Oracle wants the whole column definition in parentheses, which the shared ending below
        // does not write.
        if (dialect == ORACLE)
            return sql + QStringLiteral(" MODIFY (") + column + ' ' +
                   ColumnTypeDDL(columnType, length, dialect, defaultValue, acceptNull) + ')';
        // The TYPE clause takes a type only, so default value and null setting do not enter the
        // Firebird statement.
        if (dialect == FIREBIRD)
            return sql + QStringLiteral(" ALTER COLUMN ") + column + QStringLiteral(" TYPE ") +
                   ColumnTypeDDL(columnType, length, dialect);
        sql += dialect == MY_SQL ? QStringLiteral(" MODIFY COLUMN ") : QStringLiteral(" ALTER COLUMN ");
        break;
    }
    sql += column;
    // DB2 needs these words between column and type, as in "ALTER COLUMN ANNOTATION SET DATA TYPE
    // varchar(500)".
    if (operation == TAlterColumnOperation::acAlter && dialect == IBM_DB2)
        sql += QStringLiteral(" SET DATA TYPE");
    return sql + ' ' + ColumnTypeDDL(columnType, length, dialect, defaultValue, acceptNull);
}

// Gives Oracle and Firebird a trigger that draws the primary key from the table's sequence. The
// sequence from CreateSequenceQuery, made for the same table name and dialect, must exist before
// rows are inserted. For other dialects the result is empty and there is nothing to run.
QString CreateAutoKeyTriggerQuery(TDBTableType tableType, const QString& tableName, TDBType dialect)
{
    const QString key = PrimaryKeyColumn(tableType);
    const QString trigger = AutoKeyTriggerName(tableName, dialect);
    const QString sequence = SequenceName(tableName, dialect);
    // The two texts number their placeholders differently: %3 is the sequence for Oracle but the
    // key column for Firebird, and the argument lists follow that order.
    if (dialect == ORACLE)
        return QStringLiteral(
                   "CREATE TRIGGER \"%1\" BEFORE INSERT ON %2 FOR EACH ROW BEGIN SELECT %3.NEXTVAL INTO "
                   ":NEW.%4 FROM DUAL; END;")
            .arg(trigger, tableName, sequence, key);
    // A key given with the row (a copied root keeps its keys) stays.
    if (dialect == FIREBIRD)
        return QStringLiteral(
                   "CREATE TRIGGER \"%1\" FOR %2 BEFORE INSERT AS  BEGIN IF (NEW.%3 IS NULL) THEN NEW.%3 = "
                   "GEN_ID(%4, 1); END;")
            .arg(trigger, tableName, key, sequence);
    return QString();
}

QString DropAutoKeyTriggerQuery(const QString& tableName, TDBType dialect)
{
    // Quoted because the trigger was created quoted: a mixed-case name such as
    // "T_12_FolderVersion_AUTOKEY" would be folded to capitals without quotes and not be found.
    return QStringLiteral("DROP TRIGGER \"%1\"").arg(AutoKeyTriggerName(tableName, dialect));
}

QString CreateSequenceQuery(const QString& tableName, TDBType dialect)
{
    return QStringLiteral("CREATE SEQUENCE ") + SequenceName(tableName, dialect);
}

QString DropSequenceQuery(const QString& tableName, TDBType dialect)
{
    // CREATE SEQUENCE uses the name unquoted, which Oracle and Firebird store in capitals.
    // SequenceName is already in capitals, so the quoted name here refers to the same object.
    return QStringLiteral("DROP SEQUENCE \"%1\"").arg(SequenceName(tableName, dialect));
}

QString GetCurrentIdentityQuery(const QString& table, const QString& keyColumn, TDBType dialect)
{
    switch (dialect) {
    case MS_SQL_SERVER:
        return QStringLiteral("SELECT ident_current ('%1')").arg(table);
    case MS_ACCESS:
        return QStringLiteral("SELECT Dmax(\"%1\", \"%2\")").arg(keyColumn, table);
    case ORACLE:
        // Oracle answers CURRVAL only in a session that has already drawn a NEXTVAL from this
        // sequence.
        return QStringLiteral("SELECT %1.CURRVAL FROM DUAL").arg(SequenceName(table, dialect));
    default:
        // Takes the highest key in the table as the latest one; an empty table gives null, not 0.
        return QStringLiteral("SELECT max(%1) FROM %2").arg(keyColumn, table);
    }
}

QString GetNextIdentityQuery(const QString& table, const QString& keyColumn, TDBType dialect)
{
    switch (dialect) {
    case MS_SQL_SERVER:
        return QStringLiteral("SELECT ident_current ('%1')+1").arg(table);
    case MS_ACCESS:
        return QStringLiteral("SELECT Dmax(\"%1\", \"%2\")+1").arg(keyColumn, table);
    case ORACLE:
        // Each run of this query uses up a number of the sequence. The other forms only read and
        // add 1, so running them changes nothing in the database.
        return QStringLiteral("SELECT %1.NEXTVAL FROM DUAL").arg(SequenceName(table, dialect));
    default:
        // On an empty table max is null, and so is the sum.
        return QStringLiteral("SELECT max(%1)+1 FROM %2").arg(keyColumn, table);
    }
}

QString IndexKindText(TDBPerformanceObjectType kind)
{
    switch (kind) {
    case pt_index_nonclustered:
        return QStringLiteral("NONCLUSTERED INDEX");
    case pt_index_clustered:
        return QStringLiteral("CLUSTERED INDEX");
    case pt_statistic:
        return QStringLiteral("STATISTICS");
    default:
        return QStringLiteral("INDEX");
    }
}

// The include list comes before the key columns in the parameters, although it follows them in the
// statement. With pt_statistic, name S, table T and column A the result is "CREATE STATISTICS S ON
// T (A)".
QString CreateIndexQuery(TDBPerformanceObjectType kind, const QString& indexName, const QString& table,
                         const QString& includeColumns, const QString& columns)
{
    QString sql =
        QStringLiteral("CREATE %1 %2 ON %3 (%4)").arg(IndexKindText(kind), indexName, table, columns);
    if (!includeColumns.isEmpty())
        sql += QStringLiteral(" INCLUDE (%1)").arg(includeColumns);
    return sql;
}

QList<TIndexDefinition> StandardIndexes(TDBTableType tableType, const QString& tableName, TDBType dialect,
                                        bool sqlServer2005OrLater)
{
    // INCLUDE columns exist on SQL Server from 2005 on; elsewhere the helper below drops them, so
    // the list can state them without asking for the dialect.
    const bool include = dialect == MS_SQL_SERVER && sqlServer2005OrLater;
    const auto idx = [&](const QString& suffix, const QString& columns, const QString& inc = QString(),
                         bool clustered = false) {
        // The clustered wish is likewise honoured for SQL Server alone, which lets the cases below
        // pass it for other dialects too.
        return TIndexDefinition{IndexName(tableName, suffix, dialect), columns, include ? inc : QString(),
                                clustered && dialect == MS_SQL_SERVER};
    };
    QList<TIndexDefinition> list;
    switch (tableType) {
    case tt_eventlog:
        // These two names are fixed and do not depend on the table name passed in, unlike those
        // from the helper.
        list.append({QStringLiteral("EventLog_Index_ROOT"), QStringLiteral("ROOT_ID"), QString(), false});
        list.append({QStringLiteral("EventLog_Index_TIME"), QStringLiteral("EVENTTIME"), QString(), false});
        break;
    case tt_folders:
        list.append(idx(QStringLiteral("1"), QStringLiteral("PARENT_ID, DELETION_TIME")));
        list.append(idx(QStringLiteral("3"), QStringLiteral("NS_LEFT, NS_RIGHT")));
        if (dialect != MY_SQL)
            list.append(idx(QStringLiteral("4"), QStringLiteral("DELETION_TIME, NS_LEFT")));
        if (dialect == MS_ACCESS)
            list.append(idx(QStringLiteral("FOLDER_COUNT"), QStringLiteral("NS_LEFT")));
        break;
    case tt_files:
        // Oracle indexes the upper-cased name, which serves searches that compare
        // UPPER(CURRENT_NAME); a condition on the bare column does not match this expression.
        list.append(idx(QStringLiteral("1"), dialect == ORACLE
                                                 ? QStringLiteral("UPPER(CURRENT_NAME), PARENT_ID")
                                                 : QStringLiteral("CURRENT_NAME, PARENT_ID")));
        // A SQL Server table can have one clustered index. The flags of index 2 and index 7 are
        // therefore opposites: from 2005 on it is index 2, before that index 7. Changing one flag
        // requires changing the other.
        if (dialect != MS_ACCESS)
            list.append(idx(QStringLiteral("2"), QStringLiteral("PARENT_ID, DELETION_TIME"), QString(),
                            sqlServer2005OrLater));
        list.append(idx(QStringLiteral("7"),
                        QStringLiteral("FI_ID, PARENT_NSLEFT, DELETION_TIME, CREATION_TIME"),
                        QStringLiteral("C_REAL_SIZE, C_ALLOCATED_SIZE"), !sqlServer2005OrLater));
        break;
    case tt_fileversion:
        list.append(idx(QStringLiteral("1"), QStringLiteral("FI_ID"), QString(), true));
        list.append(idx(QStringLiteral("3"), QStringLiteral("FI_ID, LASTWRITE_TIME, ATTRIBUTES"),
                        QStringLiteral("ID, REAL_SIZE, ALLOCATED_SIZE")));
        break;
    default:
        break;
    }
    // Table types without a case get an empty list, so a caller can loop over the result without a
    // check.
    return list;
}

TIndexDefinition FileTypesIndex(const QString& filesTable, TDBType dialect, bool sqlServer2005OrLater)
{
    // As in StandardIndexes, the included columns are for SQL Server 2005 and later. This index is
    // not in that list and has to be requested separately.
    const bool include = dialect == MS_SQL_SERVER && sqlServer2005OrLater;
    // MySQL's optimiser takes "DELETION_TIME is null" on a leading
    // DELETION_TIME for a lookup of half the table even for the whole root
    // (0.8 s where a plain read of 150,000 rows takes 0.06 s); with the
    // folder number first it reads a branch by range and a whole root
    // plainly.
    return TIndexDefinition{IndexName(filesTable, QStringLiteral("FILE_TYPES"), dialect),
                            dialect == MY_SQL ? QStringLiteral("PARENT_NSLEFT, DELETION_TIME")
                                              : QStringLiteral("DELETION_TIME, PARENT_NSLEFT"),
                            include ? QStringLiteral("C_REAL_SIZE, C_ALLOCATED_SIZE, C_FILETYP") : QString(),
                            false};
}

// The last value says whether deletes cascade. Files and versions go with the row they belong to,
// so deleting a folder row removes its files and, through them, their versions. The folders'
// reference to their own table does not cascade, a form SQL Server would refuse, so child folders
// must be removed or detached before their parent.
std::optional<TForeignKeyDefinition> ForeignKeyOfTable(TDBTableType tableType)
{
    switch (tableType) {
    case tt_folders:
        return TForeignKeyDefinition{QStringLiteral("PARENT_ID"), tt_folders, false};
    case tt_files:
        return TForeignKeyDefinition{QStringLiteral("PARENT_ID"), tt_folders, true};
    case tt_folderversion:
        return TForeignKeyDefinition{QStringLiteral("FO_ID"), tt_folders, true};
    case tt_fileversion:
        return TForeignKeyDefinition{QStringLiteral("FI_ID"), tt_files, true};
    default:
        return std::nullopt;
    }
}

QString CreateForeignKeyQueryForTable(TDBTableType tableType, const QString& qualifier,
                                      const QString& dataPrefix, TDBType dialect)
{
    const std::optional<TForeignKeyDefinition> key = ForeignKeyOfTable(tableType);
    if (!key)
        return QString();
    const QString table = PrefixedTableName(tableType, dataPrefix);
    // The constraint's name comes from the unqualified table, while both table references carry
    // the qualifier. For tt_files and prefix "T_12_" the plain name is FK_T_12_FILES, and
    // PARENT_ID refers to FO_ID of T_12_FOLDERS. The one Cascade flag fills both cascade
    // arguments.
    return TDbUtils::GetCreateForeignKeyQuery(ForeignKeyName(table, dialect), qualifier + table, dialect,
                                              key->Cascade, key->Cascade,
                                              qualifier + PrefixedTableName(key->Referenced, dataPrefix),
                                              key->Column, PrimaryKeyColumn(key->Referenced));
}

// --- catalogue queries ---------------------------------------------------------------

QString TableExistsQuery(TDBType dialect, const QString& table, const QString& schema, const QString& owner)
{
    // For the dialects listed here a returned row means that the table exists. The schema is used
    // for MySQL and the owner for Oracle; the other dialects ignore both.
    switch (dialect) {
    case MS_SQL_SERVER:
        return QStringLiteral("SELECT 1 FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = ") +
               Lit(table, dialect);
    case IBM_DB2:
        // DB2 and Oracle store unquoted names in capitals, hence the upper-casing of the value.
        return QStringLiteral("SELECT 1 FROM SYSCAT.TABLES WHERE TABNAME = ") + Lit(table.toUpper(), dialect);
    case ORACLE: {
        QString sql =
            QStringLiteral("SELECT 1 FROM ALL_TABLES WHERE TABLE_NAME = ") + Lit(table.toUpper(), dialect);
        // ALL_TABLES also lists tables of other users that this one may access, so without an
        // owner a table of the same name elsewhere counts as found.
        if (!owner.isEmpty())
            sql += QStringLiteral(" and OWNER = ") + Lit(owner.toUpper(), dialect);
        return sql;
    }
    case MY_SQL: {
        QString sql = QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = ") +
                      Lit(table, dialect);
        // Without a schema, a table of this name in another database of the server matches as
        // well.
        if (!schema.isEmpty())
            sql += QStringLiteral(" and UPPER(TABLE_SCHEMA) = ") + Lit(Unquoted(schema).toUpper(), dialect);
        return sql;
    }
    case FIREBIRD:
        return QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE UPPER(RDB$RELATION_NAME) = ") +
               Lit(table.toUpper(), dialect);
    default:
        // Here the answer takes another form: a missing table shows as an error, and a result
        // without rows means that the table exists but is empty.
        return TableProbeQuery(table);
    }
}

QString TableProbeQuery(const QString& table)
{
    return QStringLiteral("SELECT 1 FROM %1").arg(table);
}

// Two kinds of answer are possible. For MySQL a returned row means that the column exists. For the
// other dialects the statement reads a few rows of the table itself and does not mention the
// column, so the caller must look for it among the result's fields; these are there even when the
// table is empty.
QString ColumnExistsQuery(const QString& table, const QString& column, TDBType dialect)
{
    switch (dialect) {
    case MS_SQL_SERVER:
    case MS_ACCESS:
        return QStringLiteral("SELECT TOP 1 * FROM %1").arg(table);
    case IBM_DB2:
        return QStringLiteral("SELECT * FROM %1 FETCH FIRST 10 ROWS ONLY").arg(table);
    case ORACLE:
        return QStringLiteral("SELECT * FROM %1 WHERE ROWNUM=1").arg(table);
    case MY_SQL: {
        // The table may come with its database in front, as "`db`.T_12_FILES"; the catalogue keeps
        // the two parts in separate columns and without backticks.
        QString schema, name;
        SplitSchema(table, schema, name);
        QString sql = QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.COLUMNS WHERE (TABLE_NAME=") +
                      Lit(Unquoted(name), dialect) + QStringLiteral(") AND (COLUMN_NAME=") +
                      Lit(column, dialect) + ')';
        if (!schema.isEmpty())
            sql += QStringLiteral(" AND (TABLE_SCHEMA=") + Lit(Unquoted(schema), dialect) + ')';
        return sql;
    }
    case FIREBIRD:
        return QStringLiteral("SELECT FIRST 1 * FROM %1").arg(table);
    default:
        return QString();
    }
}

QString ProcedureExistsQuery(const QString& name, TDBType dialect, const QString& schema)
{
    switch (dialect) {
    case MS_SQL_SERVER:
        // object_id gives null for an unknown name, and the comparison then returns no row.
        return QStringLiteral("SELECT 1 FROM sysobjects WHERE ID = object_id(") + Lit(name, dialect) + ')';
    case ORACLE:
        return QStringLiteral("SELECT 1 FROM ALL_PROCEDURES WHERE OBJECT_NAME = ") +
               Lit(name.toUpper(), dialect);
    case MY_SQL: {
        QString sql = QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_NAME = ") +
                      Lit(name, dialect);
        if (!schema.isEmpty())
            sql += QStringLiteral(" and UPPER(ROUTINE_SCHEMA) = ") + Lit(Unquoted(schema).toUpper(), dialect);
        return sql;
    }
    case FIREBIRD:
        return QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE UPPER(RDB$PROCEDURE_NAME) = ") +
               Lit(name.toUpper(), dialect);
    default:
        // Access and DB2 end here: an empty text means that there is no query to run, not that the
        // procedure is missing.
        return QString();
    }
}

QString IndexExistsQuery(TDBType dialect, const QString& index, const QString& table)
{
    // Both sides are compared in capitals, since mixed-case names such as "EventLog_Index_ROOT"
    // are stored differently from one database to another.
    const QString i = index.toUpper();
    switch (dialect) {
    case MS_SQL_SERVER:
        return QStringLiteral("SELECT 1 FROM sysindexes WHERE UPPER(name) = ") + Lit(i, dialect);
    case IBM_DB2:
        return QStringLiteral("SELECT 1 FROM SYSCAT.INDEXES WHERE UPPER(INDNAME) = ") + Lit(i, dialect);
    case ORACLE:
        return QStringLiteral("SELECT 1 FROM ALL_INDEXES WHERE UPPER(INDEX_NAME) = ") + Lit(i, dialect);
    case MY_SQL: {
        QString sql =
            QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.STATISTICS WHERE UPPER(INDEX_NAME) = ") +
            Lit(i, dialect);
        QString schema, name;
        // MySQL index names are unique only within a table, so table and schema narrow the search
        // when given. The other dialects search by index name alone.
        SplitSchema(table, schema, name);
        if (!name.isEmpty())
            sql += QStringLiteral(" and UPPER(TABLE_NAME) = ") + Lit(Unquoted(name).toUpper(), dialect);
        if (!schema.isEmpty())
            sql += QStringLiteral(" and UPPER(TABLE_SCHEMA) = ") + Lit(Unquoted(schema).toUpper(), dialect);
        return sql;
    }
    case FIREBIRD:
        return QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE UPPER(RDB$INDEX_NAME) = ") + Lit(i, dialect);
    default:
        return QString();
    }
}

// May return several rows when tables of the same name exist in more than one schema. Dialects
// other than SQL Server and Oracle get an empty text.
QString TableSchemaQuery(TDBType dialect, const QString& table)
{
    switch (dialect) {
    case MS_SQL_SERVER:
        return QStringLiteral("SELECT TABLE_SCHEMA FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = ") +
               Lit(table, dialect);
    case ORACLE:
        return QStringLiteral("SELECT OWNER FROM ALL_TABLES WHERE TABLE_NAME = ") + Lit(table, dialect);
    default:
        return QString();
    }
}

QString NonBinaryCollationQuery(const QStringList& tables, TDBType dialect)
{
    if (dialect != MY_SQL || tables.isEmpty())
        return QString();
    QString schema, name;
    QStringList names;
    // The schema is overwritten in each round and the last one is used for the whole query, so the
    // tables must belong to the same database.
    for (const QString& table : tables) {
        SplitSchema(table, schema, name);
        names << Lit(Unquoted(name), dialect);
    }
    // Tables without a qualifier are looked up in the connection's current database.
    const QString where = QStringLiteral(" WHERE TABLE_SCHEMA = ") +
                          (schema.isEmpty() ? QStringLiteral("DATABASE()") : Lit(Unquoted(schema), dialect)) +
                          QStringLiteral(" AND TABLE_NAME IN (") + names.join(QLatin1Char(',')) + ')';
    // A table is reported when one of its text columns or its default collation differs from
    // utf8mb4_bin. Columns without a collation, such as numbers, are left out, and UNION lists a
    // table once even if both parts find it.
    return QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.COLUMNS") + where +
           QStringLiteral(" AND COLLATION_NAME IS NOT NULL AND COLLATION_NAME <> 'utf8mb4_bin'"
                          " UNION SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES") +
           where + QStringLiteral(" AND TABLE_COLLATION <> 'utf8mb4_bin'");
}

QString BinaryCollationQuery(const QString& table, TDBType dialect)
{
    if (dialect != MY_SQL)
        return QString();
    // CONVERT TO changes the existing text columns together with the table's default, the two
    // things NonBinaryCollationQuery looks at, so a converted table drops out of its result.
    return QStringLiteral("ALTER TABLE %1 CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_bin").arg(table);
}

// Tests the right to write without changing data: root numbers are not negative, as
// DataTablePrefix enforces, so ROOT_ID=-1 matches no row, yet the server still checks the UPDATE
// permission. Success with 0 rows changed is the expected outcome. The qualifier is used as the
// table prefix and must bring its own separator.
QString RootsWriteProbeQuery(const QString& qualifier)
{
    return QStringLiteral("UPDATE %1 SET %2 WHERE ROOT_ID=%3")
        .arg(RootsTableName(qualifier), QStringLiteral("PATH=''"), QString::number(-1));
}
