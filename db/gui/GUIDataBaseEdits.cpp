// The GUI's own changes of folder and file rows: annotations, deletion
// marks with the ancestors' totals, renames, attributes and check lists.
#include "GUIDataBase.h"

#include "DBExceptions.h"
#include "FolderFullPath.h"
#include "GlobalOptionsHM.h"
#include "NodeQueryTexts.h"
#include "SchemaSQL.h"

namespace {

// Width handed to FitText for CURRENT_NAME when a folder or file is renamed.
constexpr int NameColumn = 255;
// Upper bound for the IDs in one IN list. UpdateCheckState cuts longer lists into runs, so 2500
// IDs become three statements with 1000, 1000 and 500 IDs.
constexpr int IdsPerStatement = 1000;
// This bit is added to or subtracted from C_ATTRIBUTES as a plain number, so the statement must
// first pick rows where the bit is in the opposite state.
constexpr qint64 CompressedAttribute = 2048;

// The pointer form of dynamic_cast gives null for an exception that is no EDBError, and such an
// exception falls through to ExceptionMessage. Database errors show the driver's own text instead.
QString EditDriverMessage(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const EDBError*>(&e))
        return db->DriverText();
    return ExceptionMessage(e);
}

} // namespace

void TGUIDataBase::SetFileAnnotation(int fileId, const QString& annotation, const QString& tablePrefix)
{
    // The annotation is bound to the question mark, so quotes in it need no escaping. The ID is an
    // int and can be joined to the statement as digits.
    ExecuteQuery("UPDATE " + Table(tt_files, tablePrefix) +
                     " SET ANNOTATION=? WHERE FI_ID=" + QString::number(fileId),
                 {annotation}, false, true, 2);
}

void TGUIDataBase::SetFolderAnnotation(int folderId, const QString& annotation, const QString& tablePrefix)
{
    ExecuteQuery("UPDATE " + Table(tt_folders, tablePrefix) +
                     " SET ANNOTATION=? WHERE FO_ID=" + QString::number(folderId),
                 {annotation}, false, true, 2);
}

// Prepares a name for its column: FitTextForDatabase gets the length limit, the database type and
// whether Unicode is supported. Both rename methods bind the result.
QString TGUIDataBase::FitText(const QString& pText, int pMaxLength)
{
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    // Without an options object the text is treated as if the database supports Unicode.
    const bool unicode = !options || options->DBConfig().SupportsUnicode;
    const QString fitted = FitTextForDatabase(pText, pMaxLength, GetCurrentDB(), unicode);
    // A null QString differs from an empty one, and a bound null string can reach the column as
    // SQL null. An empty name is therefore returned as a real empty string.
    return fitted.isNull() ? QStringLiteral("") : fitted;
}

// Names travel as bound values: no quote or backslash of a name can change
// the statement.
bool TGUIDataBase::RenameFolder(int folderId, const QString& newName, const QString& tablePrefix)
{
    // Writes CURRENT_NAME and no other column, so a path stored in FULL_PATH keeps the old name
    // after this statement. The result of ExecuteQuery is passed on to the caller.
    return ExecuteQuery("UPDATE " + Table(tt_folders, tablePrefix) +
                            " SET CURRENT_NAME=? WHERE FO_ID=" + QString::number(folderId),
                        {FitText(newName, NameColumn)}, false, true, 2);
}

bool TGUIDataBase::RenameFile(int fileId, const QString& newName, const QString& tablePrefix)
{
    return ExecuteQuery("UPDATE " + Table(tt_files, tablePrefix) +
                            " SET CURRENT_NAME=? WHERE FI_ID=" + QString::number(fileId),
                        {FitText(newName, NameColumn)}, false, true, 2);
}

// Folders are numbered as nested ranges, and a folder encloses another when its NS_LEFT is not
// larger and its NS_RIGHT not smaller. Both comparisons include equality, so the folder with
// exactly these numbers loses the amounts too. For a file, callers pass the parent's NS_LEFT
// twice: with a root 1..10, A 2..7 and B 3..4 inside A, a file of A gives 2 and 2, which matches
// the root and A but not B.
void TGUIDataBase::SubtractFromAncestors(int left, int right, qint64 files, qint64 size, qint64 allocated,
                                         const QString& tablePrefix)
{
    // With nothing to take away, the update would rewrite the whole ancestor chain with the same
    // values.
    if (files == 0 && size == 0 && allocated == 0)
        return;
    // The amounts may be negative when a file has grown. The parentheses turn minus 5 into
    // "-(-5)", which adds 5; without them two minus signs would meet, and standard SQL reads those
    // as the start of a comment.
    ExecuteQuery("UPDATE " + Table(tt_folders, tablePrefix) + " SET C_FILE_COUNT=C_FILE_COUNT-(" +
                     QString::number(files) + "), " + " C_REAL_SIZE=C_REAL_SIZE-(" + QString::number(size) +
                     ")" + ", C_ALLOCATED_SIZE=C_ALLOCATED_SIZE-(" + QString::number(allocated) + ")" +
                     " WHERE NS_LEFT<=" + QString::number(left) + " and NS_RIGHT>=" + QString::number(right),
                 {}, false, false, 2);
}

void TGUIDataBase::SetFileDeletionTime(int fileId, int parentNSLeft, const TBasicSizeData& size,
                                       TDateTime deletionTime, const QString& tablePrefix)
{
    // The mark and the correction it causes land together or not at all.
    InTransaction([&](QString& sql) {
        MarkFileDeleted(sql, TFileDeletion{fileId, parentNSLeft, size}, deletionTime, tablePrefix);
    });
}

// The whole list shares one transaction: if the third file fails, the marks and corrections of the
// first two are rolled back as well. An empty list counts as success and opens no transaction.
bool TGUIDataBase::SetFilesDeletionTime(const QList<TFileDeletion>& files, TDateTime deletionTime,
                                        const QString& tablePrefix)
{
    if (files.isEmpty())
        return true;
    return InTransaction([&](QString& sql) {
        for (const TFileDeletion& file : files)
            MarkFileDeleted(sql, file, deletionTime, tablePrefix);
    });
}

// Must run inside InTransaction, whose string it fills so that an error report can quote the
// statement. It marks one file and then corrects the totals of the folders above it.
void TGUIDataBase::MarkFileDeleted(QString& sql, const TFileDeletion& file, TDateTime deletionTime,
                                   const QString& tablePrefix)
{
    // The name is cleared along with the mark. Access receives an empty string here, the other
    // databases receive null.
    const QString emptyName = GetCurrentDB() == MS_ACCESS ? QStringLiteral("''") : QStringLiteral("null");
    // The test for a null DELETION_TIME makes the mark a one-time step. A second call for the same
    // file changes no row and keeps the first deletion time.
    sql = "UPDATE " + Table(tt_files, tablePrefix) + " SET DELETION_TIME=" + TimeToSQLText(deletionTime) +
          ", CURRENT_NAME=" + emptyName + " WHERE FI_ID=" + QString::number(file.FileID) +
          " AND DELETION_TIME is null";
    ExecuteQuery(sql, {}, false, false, 2);
    // The count must be read before another statement runs. A file of 300 bytes marked twice
    // affects one row and then none, so its ancestors lose the 300 bytes once.
    if (RecordsAffectedCount() > 0)
        SubtractFromAncestors(file.ParentNSLeft, file.ParentNSLeft, file.Size.GetFiles(), file.Size.GetSize(),
                              file.Size.GetAllocated(), tablePrefix);
}

// Marks a whole branch of the tree. The totals are read first, then the folder rows and the file
// rows are marked, and last the totals are taken from the folder and its ancestors. During a root
// scan the work ends after the folder rows, leaving files and totals alone.
void TGUIDataBase::SetFolderDeletionTime(int folderId, int nsLeft, int nsRight, TDateTime deletionTime,
                                         const QString& tablePrefix, bool rootScanning)
{
    const QString emptyName = GetCurrentDB() == MS_ACCESS ? QStringLiteral("''") : QStringLiteral("null");
    const QString left = QString::number(nsLeft), right = QString::number(nsRight);
    const QString time = TimeToSQLText(deletionTime);
    InTransaction([&](QString& sql) {
        // The folder's totals count only what is not yet marked: they are
        // what leaves the ancestors.
        sql = "SELECT C_FILE_COUNT, C_REAL_SIZE, C_ALLOCATED_SIZE, DELETION_TIME, PARENT_ID FROM " +
              Table(tt_folders, tablePrefix) + " WHERE FO_ID=" + QString::number(folderId);
        ExecuteQuery(sql, {}, true, false, 2);
        // With no such folder there is nothing to mark. Leaving the lambda here is no failure:
        // InTransaction goes on to commit a transaction without changes.
        if (RecordSetEmpty()) {
            CloseRecordSet();
            return;
        }
        // The values are copied out before the record set closes, because the updates below run on
        // the same database object.
        const qint64 files = GetInt64ReturnValue(0), size = GetInt64ReturnValue(1),
                     allocated = GetInt64ReturnValue(2);
        // Must be read before the update, which would fill DELETION_TIME and make a folder marked
        // just now look like one marked earlier.
        const bool wasMarked = !fRecordSet->IsNull(3);
        CloseRecordSet();
        // The inclusive range covers the folder itself and everything nested in it. The root row
        // has no PARENT_ID and so never receives a mark or loses its name here.
        sql = "UPDATE " + Table(tt_folders, tablePrefix) + " SET DELETION_TIME=" + time +
              ", CURRENT_NAME=" + emptyName + " WHERE (NS_LEFT>=" + left + " and NS_RIGHT<=" + right + ")" +
              " and (PARENT_ID is not null) and DELETION_TIME is null";
        ExecuteQuery(sql, {}, false, false, 2);
        if (rootScanning)
            return;
        // Taken before the file update replaces the count. A negative count, which a driver may
        // report when it has no number, is treated as zero.
        qint64 changed = qMax<qint64>(0, RecordsAffectedCount());
        // File rows carry the NS_LEFT of their parent folder. For a folder 2..7 this finds its own
        // files at 2 and those of a sub-folder 3..4 at 3.
        sql = "UPDATE " + Table(tt_files, tablePrefix) + " SET DELETION_TIME=" + time +
              ", CURRENT_NAME=" + emptyName + " WHERE PARENT_NSLEFT>=" + left +
              " and PARENT_NSLEFT<=" + right + " and DELETION_TIME is null";
        ExecuteQuery(sql, {}, false, false, 2);
        changed += qMax<qint64>(0, RecordsAffectedCount());
        // A folder marked earlier has already left its ancestors' totals. The count matters for
        // the root, which stays unmarked: repeating the call there finds no unmarked rows, and the
        // totals are not reduced again.
        if (!wasMarked && changed > 0)
            SubtractFromAncestors(nsLeft, nsRight, files, size, allocated, tablePrefix);
    });
}

// Runs work between begin and commit while holding the lock, so the record set and affected-row
// count it relies on stay its own against other users of that lock. Work returns nothing, so a
// failure must leave it as an EOleException to cause a rollback; a plain return from it commits.
// The result tells whether the commit succeeded.
bool TGUIDataBase::InTransaction(const std::function<void(QString& sql)>& work)
{
    std::lock_guard lock(fLock);
    TDBConnectionPtr c = GetDBConnection();
    if (!c) {
        ReportDatabaseError("The database connection could not be opened.", QString(), true);
        return false;
    }
    // Declared outside the try block so that the handler can still quote the statement that work
    // stored last.
    QString sql;
    // Beginning stands before the try block, so a rollback is attempted for a transaction that did
    // begin.
    c->BeginTrans();
    try {
        work(sql);
        c->CommitTrans();
        return true;
    } catch (const EOleException& e) {
        // An error of the rollback itself is swallowed, because otherwise it would replace the
        // error that caused it and that one would go unreported.
        try {
            c->RollbackTrans();
        } catch (...) {
        }
        ReportDatabaseError(EditDriverMessage(e), sql, true);
        return false;
    }
}

// Covers the files directly in this folder, selected by PARENT_ID; files of sub-folders stay as
// they are. Folder rows get no mark, though their totals change.
void TGUIDataBase::SetDeletionTimeForAllFilesOfFolder(int folderId, int folderNSLeft, TDateTime deletionTime,
                                                      const QString& tablePrefix, bool rootScanning)
{
    const QString emptyName = GetCurrentDB() == MS_ACCESS ? QStringLiteral("''") : QStringLiteral("null");
    const QString files = Table(tt_files, tablePrefix);
    // The sum and the update share this condition, so the amounts subtracted belong to exactly the
    // rows the update selects.
    const QString where = " WHERE PARENT_ID=" + QString::number(folderId) + " and DELETION_TIME is null";
    InTransaction([&](QString& sql) {
        // What the marks change is what the folders above lose.
        sql = "SELECT COUNT(*), SUM(C_REAL_SIZE), SUM(C_ALLOCATED_SIZE) FROM " + files + where;
        // The sum has to come before the update, after which the condition would match none of
        // these rows. Three files of 100, 200 and 300 bytes give a count of 3 and a size of 600.
        ExecuteQuery(sql, {}, true, false, 2);
        const qint64 count = GetInt64ReturnValue(0), size = GetInt64ReturnValue(1),
                     allocated = GetInt64ReturnValue(2);
        CloseRecordSet();
        sql = "UPDATE " + files + " SET DELETION_TIME=" + TimeToSQLText(deletionTime) +
              ", CURRENT_NAME=" + emptyName + where;
        ExecuteQuery(sql, {}, false, false, 2);
        // When no file matched, SUM yields null, but the update then affects no row and the sums
        // go unused. During a root scan the totals are left alone.
        if (!rootScanning && RecordsAffectedCount() > 0)
            SubtractFromAncestors(folderNSLeft, folderNSLeft, count, size, allocated, tablePrefix);
    });
}

// Stores the new link count and sizes, then moves the folder totals by the difference. The old
// sizes must be those currently contained in the totals, or the totals drift.
void TGUIDataBase::UpdateFileHardLinks(int fileId, int parentNSLeft, int hardLinks,
                                       const TBasicSizeData& newSize, const TBasicSizeData& oldSize,
                                       const QString& tablePrefix)
{
    InTransaction([&](QString& sql) {
        sql = "UPDATE " + Table(tt_files, tablePrefix) + " SET C_HARDLINKS=" + QString::number(hardLinks) +
              ", C_REAL_SIZE=" + QString::number(newSize.GetSize()) +
              ", C_ALLOCATED_SIZE=" + QString::number(newSize.GetAllocated()) +
              " WHERE FI_ID=" + QString::number(fileId);
        ExecuteQuery(sql, {}, false, false, 2);
        // The difference is old minus new. A file going from 4096 to 2048 bytes takes 2048 from
        // its parent and the folders above; going back gives minus 2048, and subtracting that adds
        // the bytes again.
        if (RecordsAffectedCount() > 0)
            SubtractFromAncestors(parentNSLeft, parentNSLeft, oldSize.GetFiles() - newSize.GetFiles(),
                                  oldSize.GetSize() - newSize.GetSize(),
                                  oldSize.GetAllocated() - newSize.GetAllocated(), tablePrefix);
    });
}

void TGUIDataBase::UpdateFileAttributes(int fileId, quint32 attributes, const QString& tablePrefix)
{
    // The cast keeps all 32 bits but writes them as a signed number, so a value with the highest
    // bit set fits a signed 32-bit column: 2147483648 becomes -2147483648.
    const QString a = QString::number(static_cast<qint32>(attributes)), id = QString::number(fileId);
    ExecuteQuery("UPDATE " + Table(tt_files, tablePrefix) + " SET C_ATTRIBUTES=" + a + " WHERE FI_ID=" + id,
                 {}, false, true, 2);
    // The version rows of this file follow the same value, selected by FI_ID alone and therefore
    // regardless of version.
    ExecuteQuery("UPDATE " + Table(tt_fileversion, tablePrefix) + " SET ATTRIBUTES=" + a +
                     " WHERE FI_ID=" + id,
                 {}, false, true, 2);
}

void TGUIDataBase::UpdateFolderAttributes(int folderId, quint32 attributes, const QString& tablePrefix)
{
    // Folder attributes use the same signed form as file attributes.
    const QString a = QString::number(static_cast<qint32>(attributes)), id = QString::number(folderId);
    ExecuteQuery("UPDATE " + Table(tt_folders, tablePrefix) + " SET C_ATTRIBUTES=" + a + " WHERE FO_ID=" + id,
                 {}, false, true, 2);
    ExecuteQuery("UPDATE " + Table(tt_folderversion, tablePrefix) + " SET ATTRIBUTES=" + a +
                     " WHERE FO_ID=" + id,
                 {}, false, true, 2);
}

// Sets or clears the compressed bit for a folder, its nested folders and their files by adding or
// subtracting its value. Rows already in the wanted state are left out.
void TGUIDataBase::UpdateCompressionForAllSubItems(int nsLeft, int nsRight, bool decompress,
                                                   const QString& tablePrefix)
{
    const TDBType d = GetCurrentDB();
    // The same range is tested against a folder's own NS_LEFT and against the parent's NS_LEFT in
    // the file rows.
    const struct {
        TDBTableType table;
        const char* column;
    } parts[] = {{tt_folders, "NS_LEFT"}, {tt_files, "PARENT_NSLEFT"}};
    for (const auto& p : parts) {
        const QString column = QString::fromLatin1(p.column);
        // The bit test keeps the arithmetic correct. Attributes 32 become 2080 when compressed;
        // adding 2048 again would give 4128 and disturb other bits. Decompressing asks for rows
        // with the bit set, compressing for rows without it.
        ExecuteQuery("UPDATE " + Table(p.table, tablePrefix) + " SET C_ATTRIBUTES=C_ATTRIBUTES " +
                         (decompress ? "-" : "+") + QString::number(CompressedAttribute) + " WHERE (" +
                         column + ">=" + QString::number(nsLeft) + ") and (" + column +
                         "<=" + QString::number(nsRight) + ")" + " and " +
                         BitTestSQL("C_ATTRIBUTES", CompressedAttribute, !decompress, d),
                     {}, false, true, 2);
    }
}

// Replaces the checked set for one flag: the bit is taken from all rows that have it, then added
// to the listed rows. An empty list thus unchecks everything for this flag, while other bits in
// CHECK_STATE keep their values.
bool TGUIDataBase::UpdateCheckState(TDBTableType tableType, const QList<int>& ids, quint32 checkFlag,
                                    const QString& tablePrefix)
{
    const QString table = Table(tableType, tablePrefix);
    const QString key = PrimaryKeyColumn(tableType);
    const QString bit = QString::number(checkFlag);
    // Clearing and setting are one step: a failure keeps the list it had.
    return InTransaction([&](QString& sql) {
        // Clearing first is what allows plain addition below. With flag 4, a state of 6 drops to 2
        // and, if listed, returns to 6; without this step it would become 10.
        sql = "UPDATE " + table + " SET CHECK_STATE=CHECK_STATE - " + bit + " WHERE " +
              BitTestSQL("CHECK_STATE", checkFlag, false, GetCurrentDB());
        ExecuteQuery(sql, {}, false, false, 2);
        // The last run is cut at the end of the list. An ID repeated within a run matches its row
        // once, but in two runs it would be added twice, so the IDs must be distinct.
        for (int start = 0; start < ids.size(); start += IdsPerStatement) {
            const TFileIDs run(ids.begin() + start,
                               ids.begin() + qMin<int>(ids.size(), start + IdsPerStatement));
            sql = "UPDATE " + table + " SET CHECK_STATE=CHECK_STATE + " + bit + " WHERE (" + key + " in (" +
                  run.ToSQLString() + "))";
            ExecuteQuery(sql, {}, false, false, 2);
        }
    });
}

bool TGUIDataBase::UpdateFoldersCheckState(const QList<int>& checkedFolderIds, quint32 checkFlag,
                                           const QString& tablePrefix)
{
    return UpdateCheckState(tt_folders, checkedFolderIds, checkFlag, tablePrefix);
}

bool TGUIDataBase::UpdateFilesCheckState(const QList<int>& checkedFileIds, quint32 checkFlag,
                                         const QString& tablePrefix)
{
    return UpdateCheckState(tt_files, checkedFileIds, checkFlag, tablePrefix);
}

// Collects the paths of checked folders and, when a current root path is given, moves them from
// the stored root to that one. A failed read gives an empty list, never a partial one.
QStringList TGUIDataBase::CheckedFolderPaths(quint32 checkFlag, const QString& tablePrefix,
                                             const QString& currentRootPath)
{
    // The closing slash makes prefix tests stop at folder borders, so that "/data" does not match
    // "/database".
    auto withSlash = [](const QString& p) { return p.endsWith('/') ? p : p + '/'; };
    QStringList paths;
    std::lock_guard lock(fLock);
    QString storedRoot;
    if (!currentRootPath.isEmpty()) {
        if (!ExecuteQuery("SELECT FULL_PATH FROM " + Table(tt_folders, tablePrefix) +
                          " WHERE PARENT_ID is null") ||
            RecordSetEmptyOrNull()) {
            CloseRecordSet();
            return paths;
        }
        storedRoot = withSlash(GetStrReturnValue(0));
        CloseRecordSet();
    }
    const QString folders = Table(tt_folders, tablePrefix);
    if (!ExecuteQuery("SELECT FULL_PATH, FO_ID FROM " + folders + " WHERE " +
                      BitTestSQL("CHECK_STATE", checkFlag, false, GetCurrentDB())))
        return paths;
    // Paths too long for their column are built from the folder chain once
    // the rows are read.
    QList<std::pair<qsizetype, int>> unstored;
    QStringList stored;
    for (; !RecordSetEmpty(); fRecordSet->MoveNext()) {
        const QVariant value = fRecordSet->Field(0);
        // The index is taken before the append, so it names the slot this row is about to fill.
        // The path built later replaces that slot and the order of the rows is kept.
        if (!FolderFullPath::IsWhole(value))
            unstored.append({stored.size(), fRecordSet->Field(1).toInt()});
        stored.append(value.toString());
    }
    CloseRecordSet();
    if (!unstored.isEmpty()) {
        TDBConnectionPtr connection = GetDBConnection();
        if (!connection)
            return paths;
        try {
            for (const auto& [index, id] : unstored)
                stored[index] = FolderFullPath::Read(*connection, folders, id);
        } catch (const EOleException& e) {
            LogErrorToEventLog(e.Message() + "\r\nFolder paths of " + folders, 2, true);
            return paths;
        }
    }
    const QString current = currentRootPath.isEmpty() ? QString() : withSlash(currentRootPath);
    for (QString path : stored) {
        // A path already below the current root stays unchanged. With "/mnt/old/" stored and
        // "/mnt/new/" current, "/mnt/old/a/b" keeps its tail "a/b" and becomes "/mnt/new/a/b".
        if (!current.isEmpty() && !path.startsWith(current) && path.startsWith(storedRoot))
            path = current + path.mid(storedRoot.size());
        // Stops at one character, so that the path "/" survives.
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        paths.append(path);
    }
    return paths;
}
