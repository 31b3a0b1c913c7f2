// The writer's prepared commands, the statement texts of its inserts, the
// insert executors and the batch insert of new files.
#include "ServiceDataBase.h"

#include "DBExceptions.h"
#include "FolderFullPath.h"
#include "Format.h"
#include "SchemaSQL.h"

namespace {

// Number of columns in the tt_files lists of IntoClause, MarkerGroup and BlockColumns, and of
// entries in the three arrays below. It is also the step from one row's first parameter to the
// next one's in a multi-row insert, so a new column has to be added in all these places and in
// BindFileRow.
constexpr int FileColumns = 13;
// The same step for file versions. IntoClause, MarkerGroup, BlockColumns, the three version arrays
// and BindFileVersionRow all have to agree on these seven columns and their order.
constexpr int FileVersionColumns = 7;

// Names, types and sizes are read with one index, and the order is that of the column list. The
// three times stand last because PrepareCommands treats entries from index 10 on as trailing
// parameters. In a multi-row insert the row number is added to the name, as in "@name0" and
// "@name1".
const char* const FileParamNames[FileColumns] = {
    "@parentID",       "@parentNSLeft",  "@name",        "@realSize", "@allocatedSpace",
    "@attributes",     "@hardLinks",     "@filetype",    "@owner",    "@detectedWhileScan",
    "@lastAccessTime", "@lastWriteTime", "@creationTime"};
const TDBParamType FileParamTypes[FileColumns] = {
    pt_Integer,  pt_Integer,  pt_WideText, pt_BigInt, pt_BigInt, pt_Integer, pt_Integer,
    pt_WideText, pt_WideText, pt_Integer,  pt_Double, pt_Double, pt_Double};
const int FileParamSizes[FileColumns] = {4, 4, 255, 8, 8, 4, 4, 10, 255, 1, 16, 16, 16};

// The two times come last here as well: entries from index 5 on become trailing parameters of
// pc_InsertFileVersion.
const char* const FileVersionParamNames[FileVersionColumns] = {"FI_ID", "REAL_S", "ALLOC_S", "ATT",
                                                               "OWNER", "LA_T",   "LW_T"};
const TDBParamType FileVersionParamTypes[FileVersionColumns] = {pt_Integer,  pt_BigInt, pt_BigInt, pt_Integer,
                                                                pt_WideText, pt_Double, pt_Double};
const int FileVersionParamSizes[FileVersionColumns] = {4, 8, 8, 4, 255, 16, 16};

// Column list of a table type, with %s where Fill puts the table name. Values are bound by
// position, so the order of the columns is also the order in which the Bind methods and
// PrepareCommands handle the parameters. Other table types give an empty text, which BuildInsert
// passes on as "no statement".
QString IntoClause(TDBTableType tableType)
{
    switch (tableType) {
    case tt_folders:
        return QStringLiteral(
            "INTO %s (CURRENT_NAME, PARENT_ID, NS_LEFT, NS_RIGHT, C_OWNER, C_ATTRIBUTES, FRN, "
            "FLAGS, FULL_PATH, CREATION_TIME) VALUES");
    case tt_files:
        return QStringLiteral(
            "INTO %s (PARENT_ID,PARENT_NSLEFT,CURRENT_NAME,C_REAL_SIZE,C_ALLOCATED_SIZE,"
            "C_ATTRIBUTES,C_HARDLINKS,C_FILETYP,C_OWNER,DETECTEDWHILESCAN,C_LASTACCESS_TIME,"
            "C_LASTWRITE_TIME,CREATION_TIME) VALUES");
    case tt_folderversion:
        return QStringLiteral("INTO %s (NAME, FO_ID, ATTRIBUTES, OWNER) VALUES");
    case tt_fileversion:
        return QStringLiteral(
            "INTO %s (FI_ID, REAL_SIZE, ALLOCATED_SIZE, ATTRIBUTES, OWNER, LASTACCESS_TIME, "
            "LASTWRITE_TIME) VALUES");
    default:
        return QString();
    }
}

// One marker for each column of IntoClause: 10 for folders, 13 for files, 4 for folder versions
// and 7 for file versions. A group of another length makes the statement invalid.
QString MarkerGroup(TDBTableType tableType)
{
    switch (tableType) {
    case tt_folders:
        return QStringLiteral("(?,?,?,?,?,?,?,?,?,?)");
    case tt_files:
        return QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?)");
    case tt_folderversion:
        return QStringLiteral("(?,?,?,?)");
    case tt_fileversion:
        return QStringLiteral("(?,?,?,?,?,?,?)");
    default:
        return QString();
    }
}

// Column list and block parameter types of the execute-block inserts.
struct TBlockColumns {
    // Both lists are read with the same index: Types[k] is the declared type of Columns[k].
    QStringList Columns;
    QStringList Types;
};

// Only files and file versions have a block form; other types give empty lists, and
// BuildExecuteBlockInsert then returns an empty text. The columns stand in the same order as in
// IntoClause, so a row is bound the same way whichever of the two statement forms is used.
TBlockColumns BlockColumns(TDBTableType tableType)
{
    if (tableType == tt_files)
        return {{"PARENT_ID", "PARENT_NSLEFT", "CURRENT_NAME", "C_REAL_SIZE", "C_ALLOCATED_SIZE",
                 "C_ATTRIBUTES", "C_HARDLINKS", "C_FILETYP", "C_OWNER", "DETECTEDWHILESCAN",
                 "C_LASTACCESS_TIME", "C_LASTWRITE_TIME", "CREATION_TIME"},
                {"INTEGER", "INTEGER", "VARCHAR(255)", "BIGINT", "BIGINT", "INTEGER", "INTEGER",
                 "VARCHAR(255)", "VARCHAR(255)", "SMALLINT", "DOUBLE PRECISION", "DOUBLE PRECISION",
                 "DOUBLE PRECISION"}};
    if (tableType == tt_fileversion)
        return {{"FI_ID", "REAL_SIZE", "ALLOCATED_SIZE", "ATTRIBUTES", "OWNER", "LASTACCESS_TIME",
                 "LASTWRITE_TIME"},
                {"INTEGER", "BIGINT", "BIGINT", "INTEGER", "VARCHAR(255)", "DOUBLE PRECISION",
                 "DOUBLE PRECISION"}};
    return {};
}

// Plain replacement of the %s placeholder. The pattern is copied first because replace changes the
// string it is called on.
QString Fill(const QString& pattern, const QString& table)
{
    QString s = pattern;
    return s.replace(QStringLiteral("%s"), table);
}

// Prefers the driver's own text where the exception carries one. The pointer form of dynamic_cast
// gives null for other exception types instead of throwing, so these fall through to the general
// message.
QString ProviderText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const EDBError*>(&e))
        return db->DriverText();
    return ExceptionMessage(e);
}

} // namespace

// ---------------------------------------------------------------- texts

QString TServiceDataBase::BuildInsert(TDBType dialect, TDBTableType tableType, const QString& table, int rows)
{
    // The text holds markers only, no values. Two folder versions for table T give "INSERT INTO T
    // (NAME, FO_ID, ATTRIBUTES, OWNER) VALUES (?,?,?,?),(?,?,?,?)", to be bound row after row.
    const QString into = IntoClause(tableType);
    if (into.isEmpty() || rows < 1)
        return QString();
    const QString clause = Fill(into, table);
    const QString group = MarkerGroup(tableType);
    // A single row has the same form in each dialect, so Oracle gets its special form only from
    // two rows on.
    if (rows == 1)
        return "INSERT " + clause + " " + group;
    // Oracle's INSERT ALL repeats the whole INTO clause for each row and must end in a query. It
    // runs the clauses once per row of that query, and dual has exactly one row, so each group is
    // inserted once.
    if (dialect == ORACLE) {
        QString sql = QStringLiteral("INSERT ALL ");
        for (int i = 0; i < rows; ++i)
            sql += clause + " " + group + " ";
        return sql + "SELECT * FROM dual";
    }
    QStringList groups;
    for (int i = 0; i < rows; ++i)
        groups << group;
    return "INSERT " + clause + " " + groups.join(',');
}

// Firebird takes only one row per VALUES clause, so several inserts are wrapped in one EXECUTE
// BLOCK. Two file version rows declare P0_0 to P0_6 and P1_0 to P1_6, which makes 14 markers in
// one statement.
QString TServiceDataBase::BuildExecuteBlockInsert(TDBTableType tableType, const QString& table, int rows)
{
    const TBlockColumns c = BlockColumns(tableType);
    if (c.Columns.isEmpty() || rows < 1)
        return QString();
    QStringList declarations, inserts;
    for (int r = 0; r < rows; ++r) {
        QStringList names;
        for (int k = 0; k < c.Columns.size(); ++k) {
            const QString name = QStringLiteral("P%1_%2").arg(r).arg(k);
            // The markers stand only in the block's header, in the order of the declarations: row
            // by row, and column by column within a row. That is why parameter r * columns + k
            // belongs to column k of row r, just as in the other dialects.
            declarations << name + " " + c.Types[k] + " = ?";
            // Inside the body a declared parameter is read with a colon before its name.
            names << ":" + name;
        }
        inserts << "INSERT INTO " + table + " (" + c.Columns.join(", ") + ") VALUES (" + names.join(", ") +
                       ");";
    }
    return "EXECUTE BLOCK (" + declarations.join(", ") + ") AS BEGIN " + inserts.join(' ') + " END";
}

// Builds each text once and keeps it, as a scan asks for the same few row counts again and again.
// The result refers to the cached entry, so use it before asking for another text. The dialect is
// not part of the key: the entries hold only as long as fDBType stays the same.
const QString& TServiceDataBase::MultiRowInsertText(TDBTableType tableType, const QString& table, int rows)
{
    // The two numbers come first and the table name last, so a space in the name cannot make two
    // different keys equal.
    const QString key = QString::number(tableType) + ' ' + QString::number(rows) + ' ' + table;
    auto found = fMultiRowInsertTexts.find(key);
    if (found == fMultiRowInsertTexts.end())
        found = fMultiRowInsertTexts.insert(key, fDBType == FIREBIRD
                                                     ? BuildExecuteBlockInsert(tableType, table, rows)
                                                     : BuildInsert(fDBType, tableType, table, rows));
    return *found;
}

// The most rows InsertFiles puts into one statement; the last statement takes what is left. On
// Firebird 45 files are written as blocks of 20, 20 and 5.
int TServiceDataBase::MultiRowInsertChunk(TDBType dialect)
{
    switch (dialect) {
    case FIREBIRD:
        // Measured best with the block kept prepared: larger blocks cost
        // more per row again (their parameter buffers are large).
        return 20;
    // A file row takes 13 parameters, so 150 rows use 1950 of them. With 161 rows it would be
    // 2093, and with 162 rows 2106, which is over the limit. Adding columns to the file insert
    // means checking this number again.
    case MS_SQL_SERVER:
        return 150; // at most 2100 parameters per statement
    case MY_SQL:
        return 500;
    case ORACLE:
    case IBM_DB2:
        return 100;
    default:
        return 1;
    }
}

// Shortens a text to what a column takes. A negative limit means no limit, and a text that fits is
// returned unchanged.
QString TServiceDataBase::FitText(const QString& text, int maxLength)
{
    if (maxLength < 0 || text.size() <= maxLength)
        return text;
    // A text that is too long is cut to one character less than the limit: 300 characters with a
    // limit of 255 become 254.
    int n = maxLength - 1;
    // A character outside the basic plane takes two UTF-16 units. If the cut falls between them,
    // the first half is dropped too, leaving 253 units in the example, because half a pair is not
    // valid text. The test for n > 0 keeps at(n - 1) inside the string.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// ---------------------------------------------------------------- commands

QStringList TServiceDataBase::TrailingParameters(TPreparedCommand which)
{
    // These names repeat, command by command and in the same order, what PrepareCommands passes to
    // its trailing helper, so both have to be changed together. Commands that are not listed have
    // no trailing parameters.
    switch (which) {
    case pc_InsertFile:
        return {"@lastAccessTime", "@lastWriteTime", "@creationTime"};
    case pc_InsertFileVersion:
        return {"LA_T", "LW_T"};
    case pc_InsertFolder:
        return {"@creationTime"};
    case pc_UpdateCachedFolderSizes:
        return {"Param_Update_LastAccess", "Param_Update_LastWrite", "Param_Update_FOID"};
    case pc_UpdateCachedFolderSizesOnInitialScan:
        return {"Param_Update2_LastAccess", "Param_Update2_LastWrite", "Param_Update2_FOID"};
    case pc_UpdateCurrentFileInfo:
    case pc_UpdateCurrentFileInfoWithMD5:
    case pc_UpdateCurrentFileInfoWithHardlinks:
    case pc_UpdateCurrentFileInfoWithMD5AndHardlinks:
    case pc_UpdateCurrentFileInfoNoSizes:
    case pc_UpdateCurrentFileInfoNoSizesWithMD5:
        return {"Param_Files_Update_LastAccess", "Param_Files_Update_LastWrite", "Param_Files_Update_FIID"};
    default:
        return {};
    }
}

// Gives each command its text and then its parameters. Values are bound by position, so the
// parameters must be appended in the order of the markers in the text. Dialect, prefixes and
// database name must be set before, as they go into the texts; when one of them changes, the
// commands have to be prepared again.
void TServiceDataBase::PrepareCommands()
{
    const TDBType d = fDBType;
    const bool access = d == MS_ACCESS;
    // Only the commands made with onRoots look at this. They are flagged as commands on the roots
    // when a database name is set and the dialect is not Access.
    const bool separateRoots = !fDataBaseName.isEmpty() && !access;
    const QString full = FullDataTablePreFix();
    const QString folders = FoldersTableName(full);
    const QString files = FilesTableName(full);
    const QString roots = RootsTableName();
    const QString notDeleted = NotDeletedCondition(d);
    // Access gets the file reference number as decimal text, the other dialects as a 64-bit
    // integer. Twenty characters are enough for any 64-bit number: the longest unsigned value has
    // 20 digits, and the longest negative one has 19 digits and a sign.
    const TDBParamType frnType = access ? pt_WideText : pt_BigInt;
    const int frnSize = access ? 20 : 8;

    // Commands keep their objects across reconnects; only their contents are made anew.
    auto make = [&](TPreparedCommand which, const QString& text, bool onRoots = false) -> TDBCommand& {
        TDBCommand fresh(onRoots && separateRoots);
        fresh.SetCommandText(text);
        // The object is created on the first run. Later runs assign into it, so a reference to the
        // command that someone holds stays valid while its text and parameters are replaced.
        if (!fCommands[which])
            fCommands[which] = std::make_unique<TDBCommand>(fresh);
        else
            *fCommands[which] = fresh;
        // Without this a second preparation on Access would add the trailing parameters to the
        // list again, and each run would then attach them twice.
        fTrailing[which].clear();
        return *fCommands[which];
    };
    // Appends a trailing parameter: at once, or on Access only for each run.
    auto trailing = [&](TPreparedCommand which, const QString& name, TDBParamType type, int size) {
        // On Access the parameter goes only into fTrailing, and AttachTrailing adds it at the end
        // for one run. This works only if its marker is among the last in the statement, which is
        // why the times, and an ID in a WHERE clause behind them, stand at the end of the texts
        // below.
        const TDBParameter p{name, type, size, pd_Input, QVariant()};
        if (access)
            fTrailing[which].append(p);
        else
            fCommands[which]->Append(p);
    };

    // Inserts.
    {
        TDBCommand& c = make(pc_InsertFile, BuildInsert(d, tt_files, files, 1));
        // The first ten columns stay attached on each dialect; the three times behind them go
        // through the trailing helper.
        for (int k = 0; k < 10; ++k)
            c.Append(FileParamNames[k], FileParamTypes[k], FileParamSizes[k]);
        for (int k = 10; k < FileColumns; ++k)
            trailing(pc_InsertFile, FileParamNames[k], FileParamTypes[k], FileParamSizes[k]);
    }
    // The text depends on the number of rows, so ExecuteInsertFilesQuery sets it, together with
    // the parameters, when it runs.
    make(pc_InsertFiles, QString());
    {
        // These four dialects insert a folder through a stored procedure, which also hands back
        // the new ID. The others run a plain INSERT with all ten columns.
        const bool procedure = d == MS_SQL_SERVER || d == ORACLE || d == MY_SQL || d == FIREBIRD;
        // The procedure is named here without its owner; AdjustInsertFolderProcedureOwner puts the
        // owner in front. Each new preparation resets the text to the bare name, so the adjustment
        // has to follow it.
        TDBCommand& c =
            make(pc_InsertFolder, procedure ? InsertProcedureName(FoldersTableName(fDataTablePreFix), d)
                                            : BuildInsert(d, tt_folders, folders, 1));
        c.SetCommandType(procedure ? cmd_StoredProc : cmd_Text);
        // The result parameter must come before the inputs here and for Oracle below:
        // ExecuteInsertFolderQuery starts its values at position 1 and reads the new ID from
        // position 0.
        if (d == MS_SQL_SERVER)
            c.Append("RETURN_VALUE", pt_Integer, 4, pd_ReturnValue);
        if (d == ORACLE)
            c.Append("OUTPUT_VALUE", pt_Integer, 4, pd_Output);
        c.Append("@name", pt_WideText, 255);
        c.Append("@parentID", pt_Integer, 4);
        c.Append("@nsLeft", pt_Integer, 4);
        // The plain INSERT lists NS_RIGHT and, further down, FLAGS, so both need a parameter. The
        // procedures do not take them. ExecuteInsertFolderQuery skips the same two positions by
        // the same test.
        if (access || d == IBM_DB2)
            c.Append("@nsRight", pt_Integer, 4);
        c.Append("@owner", pt_WideText, 255);
        c.Append("@attributes", pt_Integer, 4);
        // File reference numbers are whole 64-bit numbers: a double would
        // lose the low bits above 2^53.
        c.Append("@frn", frnType, frnSize);
        if (access || d == IBM_DB2)
            c.Append("@flags", pt_Integer, 4);
        c.Append("@fullpath", pt_WideText, 500);
        trailing(pc_InsertFolder, "@creationTime", pt_Double, 16);
        // On Firebird the output stands last, directly behind the creation time.
        // ExecuteInsertFolderQuery finds it at the position after that one.
        if (d == FIREBIRD)
            c.Append("OUTPUT_VALUE", pt_Integer, 4, pd_Output);
    }
    {
        TDBCommand& c =
            make(pc_InsertFileVersion, BuildInsert(d, tt_fileversion, FileVersionTableName(full), 1));
        for (int k = 0; k < 5; ++k)
            c.Append(FileVersionParamNames[k], FileVersionParamTypes[k], FileVersionParamSizes[k]);
        for (int k = 5; k < FileVersionColumns; ++k)
            trailing(pc_InsertFileVersion, FileVersionParamNames[k], FileVersionParamTypes[k],
                     FileVersionParamSizes[k]);
    }
    // Stays empty here because the number of archived rows differs from run to run.
    // ExecuteInsertFilesVersionQuery sets text and parameters and removes the parameters
    // afterwards.
    make(pc_InsertFilesVersion, QString());
    {
        // None of these four parameters is a trailing one, so they stay attached on Access as well
        // and the executor needs no release step.
        TDBCommand& c =
            make(pc_InsertFolderVersion, BuildInsert(d, tt_folderversion, FolderVersionTableName(full), 1));
        c.Append("NAME", pt_WideText, 255);
        c.Append("FO_ID", pt_Integer, 4);
        c.Append("ATTRIBUTES", pt_Integer, 4);
        c.Append("OWNER", pt_WideText, 255);
    }

    // Reads.
    make(pc_GetFilesOfAFolder, "SELECT FI_ID, CURRENT_NAME, CREATION_TIME, C_LASTWRITE_TIME, "
                               "C_LASTACCESS_TIME, C_HARDLINKS, C_OWNER, "
                               "C_ALLOCATED_SIZE, C_REAL_SIZE, C_ATTRIBUTES FROM " +
                                   files + " WHERE PARENT_ID=? and " + notDeleted)
        .Append("PARENT_ID", pt_Integer, 4);
    make(pc_GetSubFoldersOfAFolder,
         "SELECT FO_ID, NS_LEFT, NS_RIGHT, CURRENT_NAME, CREATION_TIME, C_FILE_COUNT, C_OWNER, PARENT_ID, "
         "C_REAL_SIZE, C_ALLOCATED_SIZE, C_ATTRIBUTES, FRN, C_LASTACCESS_TIME, C_LASTWRITE_TIME FROM " +
             folders + " WHERE PARENT_ID=? and " + notDeleted)
        .Append("PARENT_ID", pt_Integer, 4);
    // The right number is the first column of the result and the left number the second. Code that
    // reads by position has to keep to this order.
    make(pc_GetNestedSetsOfFolder, "SELECT NS_RIGHT, NS_LEFT FROM " + folders + " WHERE FO_ID=?")
        .Append("FO_ID", pt_Integer, 4);

    // Folder sizes.
    {
        TDBCommand& c = make(pc_UpdateCachedFolderSizes,
                             "UPDATE " + folders + " SET C_REAL_SIZE=?, C_ALLOCATED_SIZE=?" +
                                 ", C_FILE_COUNT=?, C_ATTRIBUTES=?, C_OWNER=?, FRN=?, C_LASTACCESS_TIME=?, "
                                 "C_LASTWRITE_TIME=? WHERE FO_ID=?");
        c.Append("Param_Update_RealSize", pt_BigInt, 8);
        c.Append("Param_Update_Alloc", pt_BigInt, 8);
        c.Append("Param_Update_FileCount", pt_Integer, 4);
        c.Append("Param_Update_Attributes", pt_Integer, 4);
        c.Append("Param_Update_Owner", pt_WideText, 255);
        c.Append("Param_Update_FRN", frnType, frnSize);
        trailing(pc_UpdateCachedFolderSizes, "Param_Update_LastAccess", pt_Double, 16);
        trailing(pc_UpdateCachedFolderSizes, "Param_Update_LastWrite", pt_Double, 16);
        // The folder ID is no time, but its marker is the last one in the text. If it were
        // appended at once on Access, it would end up before the two times and the values would go
        // to the wrong markers.
        trailing(pc_UpdateCachedFolderSizes, "Param_Update_FOID", pt_Integer, 4);
    }
    {
        // Same as the command above, with NS_RIGHT in addition. Its marker stands between C_OWNER
        // and FRN, so from there on the positions are one higher than in
        // pc_UpdateCachedFolderSizes.
        TDBCommand& c = make(pc_UpdateCachedFolderSizesOnInitialScan,
                             "UPDATE " + folders + " SET C_REAL_SIZE=?, C_ALLOCATED_SIZE=?" +
                                 ", C_FILE_COUNT=?, C_ATTRIBUTES=?, C_OWNER=?, NS_RIGHT=?, FRN=?, "
                                 "C_LASTACCESS_TIME=?, C_LASTWRITE_TIME=? WHERE FO_ID=?");
        c.Append("Param_Update2_RealSize", pt_BigInt, 8);
        c.Append("Param_Update2_Alloc", pt_BigInt, 8);
        c.Append("Param_Update2_FileCount", pt_Integer, 4);
        c.Append("Param_Update2_Attributes", pt_Integer, 4);
        c.Append("Param_Update2_Owner", pt_WideText, 255);
        c.Append("Param_Update2_NSRight", pt_Integer, 4);
        c.Append("Param_Update2_FRN", frnType, frnSize);
        trailing(pc_UpdateCachedFolderSizesOnInitialScan, "Param_Update2_LastAccess", pt_Double, 16);
        trailing(pc_UpdateCachedFolderSizesOnInitialScan, "Param_Update2_LastWrite", pt_Double, 16);
        trailing(pc_UpdateCachedFolderSizesOnInitialScan, "Param_Update2_FOID", pt_Integer, 4);
    }

    // Current file rows.
    const QString md5Null = QStringLiteral(", MD5_CHECKSUM_LOW = null, MD5_CHECKSUM_HIGH = null");
    // The three base texts end before the WHERE clause so that md5Null can be put in between. That
    // piece has no markers, so a command with it takes the same parameters as the one without it.
    const QString sizes =
        QStringLiteral("UPDATE %s SET C_ATTRIBUTES=?, C_FILETYP=?, C_OWNER=?, C_REAL_SIZE=?, "
                       "C_ALLOCATED_SIZE=?, C_LASTACCESS_TIME=?, C_LASTWRITE_TIME=?");
    const QString hardlinks = QStringLiteral(
        "UPDATE %s SET C_ATTRIBUTES=?, C_FILETYP=?, C_OWNER=?, C_REAL_SIZE=?, C_ALLOCATED_SIZE=?, "
        "C_HARDLINKS=?, C_LASTACCESS_TIME=?, C_LASTWRITE_TIME=?");
    const QString noSizes =
        QStringLiteral("UPDATE %s SET C_ATTRIBUTES=?, C_LASTACCESS_TIME=?, C_LASTWRITE_TIME=?");
    const QString where = QStringLiteral(" WHERE FI_ID=?");
    // One row of the table below. The two flags must say which columns the text has, because the
    // loop appends the parameters by them and not by looking at the text.
    struct TFileUpdate {
        TPreparedCommand Which;
        QString Text;
        // True if the text also sets file type, owner and both sizes; false for the short form
        // with only attributes and times.
        bool WithSizes;
        // True if C_HARDLINKS stands between the allocated size and the times.
        bool WithHardlinks;
    };
    // Resulting parameter counts, trailing ones included: 8 with sizes, 9 with sizes and hard
    // links, 4 for the short form.
    const TFileUpdate updates[] = {
        {pc_UpdateCurrentFileInfo, sizes + where, true, false},
        {pc_UpdateCurrentFileInfoWithMD5, sizes + md5Null + where, true, false},
        {pc_UpdateCurrentFileInfoWithHardlinks, hardlinks + where, true, true},
        {pc_UpdateCurrentFileInfoWithMD5AndHardlinks, hardlinks + md5Null + where, true, true},
        {pc_UpdateCurrentFileInfoNoSizes, noSizes + where, false, false},
        {pc_UpdateCurrentFileInfoNoSizesWithMD5, noSizes + md5Null + where, false, false},
    };
    for (const TFileUpdate& u : updates) {
        TDBCommand& c = make(u.Which, Fill(u.Text, files));
        c.Append("C_ATTRIBUTES", pt_Integer, 4);
        if (u.WithSizes) {
            c.Append("C_FILETYP", pt_WideText, 10);
            c.Append("C_OWNER", pt_WideText, 255);
            c.Append("C_REAL_SIZE", pt_BigInt, 8);
            c.Append("C_ALLOCATED_SIZE", pt_BigInt, 8);
        }
        // Appended after the sizes and before the times, the place the column has in the hardlinks
        // text.
        if (u.WithHardlinks)
            c.Append("C_HARDLINKS", pt_Integer, 4);
        trailing(u.Which, "Param_Files_Update_LastAccess", pt_Double, 16);
        trailing(u.Which, "Param_Files_Update_LastWrite", pt_Double, 16);
        trailing(u.Which, "Param_Files_Update_FIID", pt_Integer, 4);
    }
    make(pc_UpdateCurrentFilesInfo, QString());

    // Roots.
    {
        TDBCommand& c = make(pc_SetRootStatus,
                             "UPDATE " + roots + " SET STATUS=?, SCANNED_FILES=? WHERE ROOT_ID=?", true);
        c.Append("STATUS", pt_WideText, 255);
        c.Append("SCANNED_FILES", pt_Integer, 4);
        c.Append("ROOT_ID", pt_Integer, 4);
    }
    {
        // For status texts without a new count: SCANNED_FILES keeps the value it has.
        TDBCommand& c =
            make(pc_SetRootStatusNoFileCount, "UPDATE " + roots + " SET STATUS=? WHERE ROOT_ID=?", true);
        c.Append("STATUS", pt_WideText, 255);
        c.Append("ROOT_ID", pt_Integer, 4);
    }

    // Change-journal look-ups. Names are found exactly as the local file
    // system names them: two names that differ only in letter case are two
    // elements.
    make(pc_GetNSLeftAndIDByFolderFRN,
         "SELECT FO_ID, NS_LEFT FROM " + folders + " WHERE FRN=? AND " + notDeleted)
        .Append("FRN", frnType, frnSize);
    {
        // Finds the folders whose range encloses the given one, the folder itself included.
        // Sorting by left minus right puts the widest range first, so the names come from the top
        // down. Folders 1..10, 2..5 and 3..4 give -9, -3 and -1.
        TDBCommand& c = make(pc_FolderPathByNsLeft, "SELECT CURRENT_NAME FROM " + folders +
                                                        " WHERE NS_LEFT<=? and NS_RIGHT>=? " +
                                                        " ORDER BY (NS_LEFT-NS_RIGHT)");
        c.Append("NS_LEFT", pt_Integer, 4);
        c.Append("NS_RIGHT", pt_Integer, 4);
    }
    {
        // The second value is the parent's folder ID, not its file reference number. The caller
        // has to look up the ID first, as pc_GetNSLeftAndIDByFolderFRN does.
        TDBCommand& c = make(pc_GetFileIDAndLastWriteTimeByNameAndParentFRN,
                             "SELECT FI_ID, C_LASTWRITE_TIME FROM " + files +
                                 " WHERE CURRENT_NAME=? AND PARENT_ID=? AND " + notDeleted);
        c.Append("CURRENT_NAME", pt_WideText, 255);
        c.Append("PARENT_ID", pt_Integer, 4);
    }
    {
        TDBCommand& c =
            make(pc_GetFolderIDByNameAndParentID,
                 "SELECT FO_ID FROM " + folders + " WHERE CURRENT_NAME=? AND PARENT_ID=? AND " + notDeleted);
        c.Append("CURRENT_NAME", pt_WideText, 255);
        c.Append("PARENT_ID", pt_Integer, 4);
    }
    {
        // There is no condition on deletion here. Folders that
        // SetFolderDeletionTimeIncludeSubFolder has dated lose their CURRENT_NAME, so a search
        // with a non-empty name no longer matches them.
        TDBCommand& c =
            make(pc_FRNExistsInDataBase, "SELECT FO_ID FROM " + folders + " WHERE CURRENT_NAME=? AND FRN=?");
        c.Append("CURRENT_NAME", pt_WideText, 255);
        c.Append("FRN", frnType, frnSize);
    }
    {
        // The first value is the shift, the second the lowest number that moves. Files carry a
        // copy of their folder's NS_LEFT, so they must move by the same amount as the folders.
        // Otherwise range conditions on PARENT_NSLEFT, such as the one in
        // SetFilesDetectedWhileScanAndDeletionTime, hit the wrong files.
        TDBCommand& c = make(pc_UpdateParentNSLeft,
                             "UPDATE " + files + " SET PARENT_NSLEFT=PARENT_NSLEFT+? WHERE PARENT_NSLEFT>=?");
        c.Append("NS_LEFT1", pt_Integer, 4);
        c.Append("NS_LEFT2", pt_Integer, 4);
    }
    {
        TDBCommand& c = make(pc_UpdateFolderByChangeJournal,
                             "UPDATE " + folders + " SET C_ATTRIBUTES=?, C_OWNER=?, FRN=? WHERE FO_ID=?");
        c.Append("C_ATTRIBUTES", pt_Integer, 4);
        c.Append("C_OWNER", pt_WideText, 255);
        c.Append("FRN", frnType, frnSize);
        c.Append("FO_ID", pt_Integer, 4);
    }
    {
        // First of three updates that make room in the numbering for new folders: the left numbers
        // from the limit on move up. The shift is bound first, the limit second. A folder without
        // subfolders has the same left and right number.
        TDBCommand& c =
            make(pc_UpdateNestedSetsForNewFolders1,
                 Fill(QStringLiteral("UPDATE %s SET NS_LEFT=NS_LEFT+? WHERE NS_LEFT>=?"), folders));
        c.Append("NS_LEFT1", pt_Integer, 4);
        c.Append("NS_LEFT2", pt_Integer, 4);
    }
    {
        // Moves the right numbers from the limit on. This also widens folders that begin before
        // the gap and end behind it.
        TDBCommand& c = make(pc_UpdateNestedSetsForNewFolders2,
                             "UPDATE " + folders + " SET NS_RIGHT=NS_RIGHT+? WHERE NS_RIGHT>=?");
        c.Append("NS_RIGHT1", pt_Integer, 4);
        c.Append("NS_RIGHT2", pt_Integer, 4);
    }
    {
        // Widens the folders that end exactly at the old right number and begin no later than the
        // given left. With parent 5..8, shift 2 and limit 9 it turns 5..8 into 5..10 and leaves a
        // child 7..8 alone. It has to follow the second update: run before it, the new right 10
        // would be at or past 9 and be moved again.
        TDBCommand& c =
            make(pc_UpdateNestedSetsForNewFolders3,
                 "UPDATE " + folders + " SET NS_RIGHT=NS_RIGHT+? WHERE NS_RIGHT=? and NS_LEFT<=?");
        c.Append("NS_RIGHT1", pt_Integer, 4);
        c.Append("NS_RIGHT2", pt_Integer, 4);
        c.Append("NS_LEFT", pt_Integer, 4);
    }
    // Access SQL has no CASE expression, so this command is not made there and the three single
    // updates above remain. Example with parent 5..8 and two new folders: bound as 9, 2, 2, 9, 8,
    // 5 it turns 10..12 into 12..14, an ancestor 1..12 into 1..14 and the parent into 5..10, while
    // a child 7..8 stays.
    if (fDBType != MS_ACCESS) {
        // Rows behind the parent's subtree move both numbers in one write
        // instead of two; the rights of the ancestors (reaching past the
        // parent, or ending exactly at its right) move alone.
        TDBCommand& c = make(pc_ShiftNestedSetsForNewFolders,
                             "UPDATE " + folders +
                                 " SET NS_LEFT=NS_LEFT+(CASE WHEN NS_LEFT>=? THEN ? ELSE 0 END), "
                                 "NS_RIGHT=NS_RIGHT+? WHERE NS_RIGHT>=? or (NS_RIGHT=? and NS_LEFT<=?)");
        // Here the limit comes before the shift, the other way round than in the single updates,
        // because the CASE tests before it adds. All values are integers, so a mix-up would not be
        // reported but would damage the tree.
        c.Append("NS_LEFT1", pt_Integer, 4);
        c.Append("NS_LEFT2", pt_Integer, 4);
        c.Append("NS_RIGHT1", pt_Integer, 4);
        c.Append("NS_RIGHT2", pt_Integer, 4);
        c.Append("NS_RIGHT3", pt_Integer, 4);
        c.Append("NS_LEFT3", pt_Integer, 4);
    }

    // What a scan runs once per row or per folder stays prepared inside the
    // transaction of a write batch instead of being prepared for every run.
    for (TPreparedCommand hot :
         {pc_InsertFile, pc_InsertFiles, pc_InsertFolder, pc_InsertFileVersion, pc_InsertFilesVersion,
          pc_InsertFolderVersion, pc_UpdateCachedFolderSizes, pc_UpdateCachedFolderSizesOnInitialScan,
          pc_UpdateCurrentFileInfo, pc_UpdateCurrentFileInfoWithMD5, pc_UpdateCurrentFileInfoWithHardlinks,
          pc_UpdateCurrentFileInfoWithMD5AndHardlinks, pc_UpdateCurrentFileInfoNoSizes,
          pc_UpdateCurrentFileInfoNoSizesWithMD5})
        if (fCommands[hot])
            fCommands[hot]->SetKeepPrepared(true);
}

// On SQL Server the owner is looked up for the procedure itself; the other dialects use the
// configured schema. An empty result means that the procedure is called without an owner.
QString TServiceDataBase::ProcedureSchemaOwner()
{
    const QString name = InsertProcedureName(FoldersTableName(fDataTablePreFix), fDBType);
    return fDBType == MS_SQL_SERVER ? GetProcedureOwner(name) : fDBSchema;
}

// Puts the owner before the procedure name that PrepareCommands has set, so it has to run after
// it. The name is built anew each time instead of extending the current text, so running it twice
// does not add a second owner.
void TServiceDataBase::AdjustInsertFolderProcedureOwner()
{
    fThread->Invoke([this] {
        TDBCommand& c = Command(pc_InsertFolder);
        // Dialects without the procedure hold a complete INSERT text in this command, which must
        // stay as it is.
        if (c.CommandType() != cmd_StoredProc)
            return;
        const QString name = InsertProcedureName(FoldersTableName(fDataTablePreFix), fDBType);
        const QString owner = ProcedureSchemaOwner();
        if (owner.isEmpty()) {
            c.SetCommandText(name);
            return;
        }
        const QChar q = fDBType == MY_SQL ? QChar('`') : QChar('"');
        // An owner that is already quoted is not quoted again: dbo becomes "dbo", and "dbo" stays.
        // The length test keeps a single quote character from counting as both the opening and the
        // closing one.
        const bool enclosed = owner.size() >= 2 && owner.startsWith(q) && owner.endsWith(q);
        c.SetCommandText((enclosed ? owner : q + owner + q) + "." + name);
    });
}

// Completes the command for one run. Only on Access does the list have entries; elsewhere the
// parameters are attached for good and this does nothing. Each call needs a DetachTrailing before
// the next one, or the parameters are there twice.
void TServiceDataBase::AttachTrailing(TPreparedCommand which)
{
    for (const TDBParameter& p : fTrailing[which])
        fCommands[which]->Append(p);
}

// Counterpart of AttachTrailing. The parameters are removed by name, so the names within a command
// have to be unique.
void TServiceDataBase::DetachTrailing(TPreparedCommand which)
{
    for (const TDBParameter& p : fTrailing[which])
        fCommands[which]->Delete(p.Name);
}

// ---------------------------------------------------------------- binding

void TServiceDataBase::BindFileRow(TDBCommand& c, int base, const TFileRow& f)
{
    // The base is the position of the row's first parameter: 0 for a single row, 13 times the row
    // index in a multi-row insert, so the third row starts at 26. The parameters must already be
    // attached, on Access the trailing ones included.
    c.SetValue(base + 0, f.ParentID);
    c.SetValue(base + 1, f.ParentNSLeft);
    c.SetValue(base + 2, FitText(f.Name, 255));
    c.SetValue(base + 3, qlonglong(f.RealSize));
    c.SetValue(base + 4, qlonglong(f.AllocatedSize));
    // The column is a signed 32-bit integer. Attributes with the highest bit set are stored as a
    // negative number with the same bits.
    c.SetValue(base + 5, static_cast<qint32>(f.Attributes));
    c.SetValue(base + 6, f.HardLinks);
    c.SetValue(base + 7, FitText(f.FileType.toLower(), 255));
    c.SetValue(base + 8, FitText(f.Owner, 255));
    // A row written by the scan counts as detected. The dating at the end of a scan takes only
    // rows with 0 here, so a new file is not marked as deleted.
    c.SetValue(base + 9, 1);
    c.SetValue(base + 10, f.LastAccessTime);
    c.SetValue(base + 11, f.LastWriteTime);
    c.SetValue(base + 12, f.CreationTime);
}

void TServiceDataBase::BindFileVersionRow(TDBCommand& c, int base, const TFileRow& stored)
{
    // The ID is that of the file the version belongs to, not one of the version row. The caller
    // passes the values as they are stored, before the scan overwrites them.
    c.SetValue(base + 0, stored.ID);
    c.SetValue(base + 1, qlonglong(stored.RealSize));
    c.SetValue(base + 2, qlonglong(stored.AllocatedSize));
    c.SetValue(base + 3, static_cast<qint32>(stored.Attributes));
    c.SetValue(base + 4, FitText(stored.Owner, 255));
    c.SetValue(base + 5, stored.LastAccessTime);
    c.SetValue(base + 6, stored.LastWriteTime);
}

// ---------------------------------------------------------------- executors

void TServiceDataBase::RunInsert(const TDBCommand& c, bool tryReconnect, const TInsertSteps& steps)
{
    // Common course of the inserts: send, then release what was attached for this run. A database
    // error leads either to one repeat after a reconnect or to a log entry and an
    // EBaseDBException. The callers supply the steps, and their Repeat passes false for
    // tryReconnect so that a second failure is not repeated again.
    try {
        steps.Send();
        if (steps.Release)
            steps.Release();
    } catch (const EOleException& e) {
        // Must come before Repeat, which enters the same executor again and attaches its
        // parameters anew. Without it they would be on the command twice.
        if (steps.Release)
            steps.Release();
        // Copied before the reconnect, since that may make the command's contents anew; the log
        // and the exception are to show the statement that failed.
        const QString text = c.CommandText();
        const QString message = ProviderText(e);
        if (ReconnectForRetry(tryReconnect, message)) {
            // An exception from the repeated run leaves this function directly, as the handlers of
            // this try do not catch what is thrown inside one of them. The inner run has written
            // its own log entry by then.
            steps.Repeat();
            return;
        }
        steps.Log(message, text);
        throw EBaseDBException(StatementError(message, text), -1);
    } catch (const std::exception& e) {
        // Failures of another kind are passed on as they are, with neither a reconnect nor a
        // repeat.
        if (steps.OtherFailure)
            steps.OtherFailure(e);
        throw;
    }
}

void TServiceDataBase::ExecuteInsertFileQuery(const TFileRow& file, bool tryReconnect)
{
    fThread->Invoke([&] {
        TDBCommand& c = Command(pc_InsertFile);
        // Has to happen before the row is bound: on Access, positions 10 to 12 do not exist until
        // now.
        AttachTrailing(pc_InsertFile);
        RunInsert(c, tryReconnect,
                  {.Send =
                       [&] {
                           BindFileRow(c, 0, file);
                           SendCommand(c, false);
                       },
                   .Release = [&] { DetachTrailing(pc_InsertFile); },
                   .Repeat = [&] { ExecuteInsertFileQuery(file, false); },
                   .Log =
                       [&](const QString& message, const QString& text) {
                           LogDBError("ExecuteInsertFileQuery (File: " + file.Name + "; ParentID: " +
                                          QString::number(file.ParentID) + "): \r\n" + message,
                                      text, QString(), false, 2);
                       }});
    });
}

void TServiceDataBase::ExecuteInsertFilesQuery(const TFileRows& files, bool tryReconnect)
{
    // For zero rows there is no statement; the text builders would return an empty string.
    if (files.isEmpty())
        return;
    fThread->Invoke([&] {
        TDBCommand& c = Command(pc_InsertFiles);
        const QString table = FilesTableName(FullDataTablePreFix());
        // The text fits exactly this number of rows. Writing 45 files on Firebird therefore uses
        // two texts, one for 20 rows and one for the last 5.
        c.SetCommandText(MultiRowInsertText(tt_files, table, files.size()));
        RunInsert(c, tryReconnect,
                  {.Send =
                       [&] {
                           // The parameters of a block of this many rows stay
                           // for the next block of the same size.
                           if (c.ParamCount() != files.size() * FileColumns) {
                               // A different row count needs a new parameter list. Each name gets
                               // its row number, as the names of a row would otherwise repeat in
                               // the next one.
                               c.Clear();
                               for (int i = 0; i < files.size(); ++i)
                                   for (int k = 0; k < FileColumns; ++k)
                                       c.Append(FileParamNames[k] + QString::number(i), FileParamTypes[k],
                                                FileParamSizes[k]);
                           }
                           // Values are set on each run, also when the parameters were kept: they
                           // still hold the rows of the block before.
                           for (int i = 0; i < files.size(); ++i)
                               BindFileRow(c, i * FileColumns, files[i]);
                           SendCommand(c, false);
                       },
                   .Release = {},
                   .Repeat = [&] { ExecuteInsertFilesQuery(files, false); },
                   .Log =
                       [&](const QString& message, const QString& text) {
                           LogDBError("ExecuteInsertFilesQuery: \r\n" + message, text, QString(), false, 2);
                       }});
    });
}

void TServiceDataBase::ExecuteInsertFileVersionQuery(const TFileRow& file, bool tryReconnect)
{
    fThread->Invoke([&] {
        TDBCommand& c = Command(pc_InsertFileVersion);
        AttachTrailing(pc_InsertFileVersion);
        RunInsert(c, tryReconnect,
                  {.Send =
                       [&] {
                           BindFileVersionRow(c, 0, file);
                           SendCommand(c, false);
                       },
                   .Release = [&] { DetachTrailing(pc_InsertFileVersion); },
                   .Repeat = [&] { ExecuteInsertFileVersionQuery(file, false); },
                   .Log =
                       [&](const QString& message, const QString& text) {
                           LogDBError("ExecuteInsertFileVersionQuery (File Name: \"" + file.Name +
                                          "\"; ID: " + QString::number(file.ID) + "): \r\n" + message,
                                      text, QString(), false, 2);
                       }});
    });
}

// Archives the stored state of the files whose sizes change and for which a new version is wanted.
// It must run before the rows in the files table are updated, or the version would hold the new
// values. All selected rows go into one statement, so the caller has to limit the list: with 7
// parameters a row, 2100 parameters are 300 rows.
void TServiceDataBase::ExecuteInsertFilesVersionQuery(const TFileRows& files, bool tryReconnect)
{
    fThread->Invoke([&] {
        // The archived rows hold the stored values that the scan replaces.
        TFileRows selected;
        for (const TFileRow& f : files) {
            if (!f.ScanFlags.Contains(TScanFlag::sfUpdateSizes) ||
                !f.ScanFlags.Contains(TScanFlag::sfCreateNewFileVersion))
                continue;
            // If a reader is set, it supplies the stored row; otherwise the row is read from the
            // table. A file without a stored row has nothing to archive and is left out.
            if (fStoredFileRowReader) {
                selected << fStoredFileRowReader(f.ID);
            } else if (const std::optional<TFileRow> stored = GetFileRowByID(f.ID)) {
                selected << *stored;
            }
        }
        // Usual when no file in the list needs a version. The command is not touched in that case.
        if (selected.isEmpty())
            return;
        TDBCommand& c = Command(pc_InsertFilesVersion);
        const QString table = FileVersionTableName(FullDataTablePreFix());
        c.SetCommandText(MultiRowInsertText(tt_fileversion, table, selected.size()));
        RunInsert(c, tryReconnect,
                  {.Send =
                       [&] {
                           // The parameters are built for each run and cleared by the release
                           // step, unlike in ExecuteInsertFilesQuery. The row number counts the
                           // selected rows, not the given files, so there are no gaps in the
                           // positions.
                           for (int r = 0; r < selected.size(); ++r) {
                               const TFileRow& stored = selected[r];
                               for (int k = 0; k < FileVersionColumns; ++k)
                                   c.Append(FileVersionParamNames[k] + QString::number(r),
                                            FileVersionParamTypes[k], FileVersionParamSizes[k]);
                               BindFileVersionRow(c, r * FileVersionColumns, stored);
                           }
                           SendCommand(c, false);
                       },
                   .Release = [&] { c.Clear(); },
                   .Repeat = [&] { ExecuteInsertFilesVersionQuery(files, false); },
                   .Log =
                       [&](const QString& message, const QString& text) {
                           LogDBError("ExecuteInsertFilesVersionQuery: \r\n" + message, text, QString(),
                                      false, 2);
                       }});
    });
}

// Inserts one folder and, where the database hands back the new ID, writes it into the given row.
// On Access and DB2 the ID in the row is left as it was. The caller therefore needs another way to
// get it there before inserting subfolders.
void TServiceDataBase::ExecuteInsertFolderQuery(TFolderRow& folder, int parentID, bool tryReconnect)
{
    fThread->Invoke([&] {
        TDBCommand& c = Command(pc_InsertFolder);
        const bool access = fDBType == MS_ACCESS;
        const bool withRight = access || fDBType == IBM_DB2;
        // A parent ID of 0 or more overrides the one in the row; a negative one means that the
        // row's own value counts.
        const int parent = parentID >= 0 ? parentID : folder.ParentID;
        AttachTrailing(pc_InsertFolder);
        const auto send = [&] {
            // On SQL Server and Oracle position 0 belongs to the result parameter. From here on p
            // has to follow the order in which PrepareCommands appended the parameters, including
            // the two that only some dialects have.
            int p = fDBType == MS_SQL_SERVER || fDBType == ORACLE ? 1 : 0;
            c.SetValue(p++, FitText(folder.Name, 255));
            c.SetValue(p++, parent);
            c.SetValue(p++, folder.NSLeft);
            // A new folder starts with its right number equal to its left: its range holds only
            // itself until subfolders are counted in.
            if (withRight)
                c.SetValue(p++, folder.NSLeft);
            c.SetValue(p++, FitText(folder.Owner, 255));
            c.SetValue(p++, static_cast<qint32>(folder.Attributes));
            // Has to match frnType in PrepareCommands, which is text on Access and a 64-bit
            // integer elsewhere.
            c.SetValue(p++, access ? QVariant(QString::number(folder.FRN)) : QVariant(qlonglong(folder.FRN)));
            // FLAGS starts with 1, the detected state that SetFolderNotDetectedWhileScan later
            // takes away by subtracting 1.
            if (withRight)
                c.SetValue(p++, 1);
            c.SetValue(p++, FolderFullPath::StoredValue(folder.FullPath));
            // Remembered because Firebird's output parameter stands directly behind it. There the
            // creation time is at position 7 and the new ID at 8.
            const int creationPos = p;
            c.SetValue(p++, folder.CreationTime);

            // Only on MySQL does the procedure return the new ID as a row of a result set. The
            // record set still open from an earlier query is closed before the call.
            const bool withRecords = fDBType == MY_SQL;
            if (withRecords)
                CloseRecordSet();
            TDBRecordSetPtr rows = SendCommand(c, withRecords);
            if (fDBType == MY_SQL) {
                fRecordSet = rows;
                // Without a row, or with a null in it, the folder keeps the ID it had.
                if (rows && !rows->Eof() && !rows->IsNull(0))
                    folder.ID = rows->Field(0).toInt();
            } else if (fDBType == MS_SQL_SERVER || fDBType == ORACLE) {
                folder.ID = c.Value(0).toInt();
            } else if (fDBType == FIREBIRD) {
                folder.ID = c.Value(creationPos + 1).toInt();
            }
        };
        RunInsert(c, tryReconnect,
                  {.Send = send,
                   .Release = [&] { DetachTrailing(pc_InsertFolder); },
                   .Repeat = [&] { ExecuteInsertFolderQuery(folder, parentID, false); },
                   .Log =
                       [&](const QString& message, const QString& text) {
                           LogDBError(message,
                                      "ExecuteInsertFolderQuery (Directory: " + folder.Name + "):\r\n" + text,
                                      QString(), true, 1);
                       },
                   .OtherFailure =
                       [&](const std::exception& e) {
                           // RunInsert releases only after success or a database error, so this
                           // step has to detach the trailing parameters itself.
                           DetachTrailing(pc_InsertFolder);
                           const QString details = Format(
                               "Name: %s, Owner: %s, Attributes: %d, FRN: %d, Parent ID: %d, NS Left: %d, "
                               "Creation date: %s, Full local path: %s",
                               {folder.Name, FitText(folder.Owner, 255), qint64(folder.Attributes),
                                folder.FRN, parent, folder.NSLeft,
                                QString::number(folder.CreationTime, 'f', 6), folder.FullPath});
                           LogDBError(ExceptionMessage(e),
                                      "ExecuteInsertFolderQuery (Directory: " + details + "):\r\n" +
                                          c.CommandText(),
                                      QString(), true, 1);
                       }});
    });
}

void TServiceDataBase::ExecuteInsertFolderVersionQuery(const TFolderRow& folder, bool tryReconnect)
{
    fThread->Invoke([&] {
        TDBCommand& c = Command(pc_InsertFolderVersion);
        RunInsert(c, tryReconnect,
                  {.Send =
                       [&] {
                           c.SetValue(0, FitText(folder.Name, 255));
                           c.SetValue(1, folder.ID);
                           c.SetValue(2, static_cast<qint32>(folder.Attributes));
                           c.SetValue(3, FitText(folder.Owner, 255));
                           SendCommand(c, false);
                       },
                   .Repeat = [&] { ExecuteInsertFolderVersionQuery(folder, false); },
                   .Log =
                       [&](const QString& message, const QString& text) {
                           LogDBError("ExecuteInsertFolderVersionQuery (Directory: " + folder.Name +
                                          "): \r\n" + message,
                                      text, QString(), false, 2);
                       }});
    });
}

// ---------------------------------------------------------------- batches

void TServiceDataBase::WriteFilesOnce(const TFileRows& files, bool perRow)
{
    // Writes the whole list as one transaction. An exception from a chunk leaves it open, and
    // InsertFiles rolls it back.
    BeginTrans(false);
    WriteFilesInChunks(files, perRow);
    // A commit that reports failure is turned into an exception; otherwise the caller would take
    // the rows as written.
    if (!CommitTrans(false))
        throw EBaseDBException("The connection to the database was lost; the files were not written.", -1);
}

void TServiceDataBase::WriteFilesInChunks(const TFileRows& files, bool perRow)
{
    if (perRow) {
        for (const TFileRow& f : files) {
            // A connection that is gone loses the batch: that must fail the
            // scan, not end it quietly without the rows.
            if (!fOffline && !(fConnection && fConnection->Connected()))
                throw EBaseDBException("The connection to the database was lost; the files were not written.",
                                       -1);
            // No repeat for the single statement: after a reconnect the rows written earlier in
            // this transaction would be gone, and repeating only this one would leave a gap. The
            // same holds for the chunks below.
            ExecuteInsertFileQuery(f, false);
        }
    } else {
        const int chunk = MultiRowInsertChunk(fDBType);
        for (int i = 0; i < files.size(); i += chunk)
            ExecuteInsertFilesQuery(files.mid(i, chunk), false);
    }
}

// Writes the new files of a scan. Who repeats after a failure depends on the case: the single
// statement without transactions, the caller inside its own transaction, and otherwise this method
// for the whole batch. An empty list does nothing.
void TServiceDataBase::InsertFiles(const TFileRows& files)
{
    if (files.isEmpty())
        return;
    TStatementLock lock(*this);
    fThread->Invoke([&] {
        // Access and SQL Server before 2008 do not take several rows in one VALUES clause, so they
        // get one statement for each file.
        const bool perRow = fDBType == MS_ACCESS || (fDBType == MS_SQL_SERVER && !IsSQLServer2008orHigher());
        if (!DialectHasTransactions(fDBType)) {
            // Each statement stands alone and is repeated by itself.
            if (perRow) {
                for (const TFileRow& f : files)
                    ExecuteInsertFileQuery(f, true);
            } else {
                const int chunk = MultiRowInsertChunk(fDBType);
                for (int i = 0; i < files.size(); i += chunk)
                    ExecuteInsertFilesQuery(files.mid(i, chunk), true);
            }
            return;
        }
        if (fTransactionCount > 0) {
            // Part of a caller's transaction, which is repeated as a whole
            // after a failure.
            WriteFilesInChunks(files, perRow);
            return;
        }
        // The batch is one transaction; after a failure it is written again
        // as a whole, once, so that no row is lost or written twice.
        for (int attempt = 0;; ++attempt) {
            try {
                WriteFilesOnce(files, perRow);
                return;
            } catch (const EOleException& e) {
                // The transaction may already be over, for example after a failed commit, so it is
                // rolled back only if one is still counted as open. The next attempt has to start
                // without one.
                if (fTransactionCount > 0)
                    RollbackTrans();
                QString failed;
                // Read from left to right: a second failure, or a ban on reconnecting, ends it
                // without trying to connect. After a first failure Connect has to return 0, and
                // the loop then writes all files again. Otherwise the error goes to the caller
                // with its message and code.
                if (attempt > 0 || fNeverTryReconnect || Connect(true, true, false, true, failed) != 0)
                    throw EBaseDBException(e.Message(), e.ErrorCode());
            }
        }
    });
}
