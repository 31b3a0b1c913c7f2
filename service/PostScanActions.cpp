/*
 * Moves files picked by stored criteria out of a scanned root and keeps the root's tables in step
 * with the disk. RunPostScanActions collects the facts of the root; Execute reads the stored
 * criteria and actions and gives each move action a TMoveRun. That run first selects the matching
 * rows, then takes the files one by one: compare with the disk, move, leave a stub, update the
 * rows, log the event. The order matters, since a file that fails before its move keeps its row
 * unchanged, while later errors find it already at the target.
 */
#include "PostScanActions.h"

#include "CopyDeleteLauncher.h"
#include "CustomRootData.h"
#include "DBSchema.h"
#include "DateTime.h"
#include "DirectoryHelpers.h"
#include "EventLogStore.h"
#include "Exceptions.h"
#include "FileDataHM.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "FileSystemEnumerator.h"
#include "Format.h"
#include "OptionsReaderWriter.h"
#include "Path.h"
#include "PostScanAction.h"
#include "ScanController.h"
#include "SearchOptions.h"
#include "ServiceScanDataBase.h"
#include "SysErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Tested as a bit of the stored C_ATTRIBUTES, so that rows of links are passed over.
constexpr quint32 LinkAttribute = 0x400;
constexpr int EventIdFileMoved = 16;

// With all three false the lstat call failed, for whatever reason, not only because the path is
// missing.
struct TStat {
    bool Exists = false;
    bool Link = false;
    bool Regular = false;
};

TStat StatOf(const QString& path)
{
    struct stat st {};
    TStat s;
    // lstat describes the link itself, not what it points to, so Link and Regular are never both
    // true and a dangling link still counts as existing.
    if (::lstat(FileNames::Encode(path).constData(), &st) != 0)
        return s;
    s.Exists = true;
    s.Link = S_ISLNK(st.st_mode);
    s.Regular = S_ISREG(st.st_mode);
    return s;
}

// Whether the path is reached from the root without passing a symbolic
// link: a folder swapped for a link after the scan must not lead the
// service elsewhere.
bool ReachedWithoutLinks(const QString& pRoot, const QString& pPath)
{
    // The trailing slash goes so that the prefix test can add exactly one: "/data/" and "/data"
    // both accept "/data/x", and neither accepts "/database/x". The root "/" is kept as it is.
    const QString root = pRoot.endsWith('/') && pRoot.size() > 1 ? pRoot.chopped(1) : pRoot;
    if (!(pPath.startsWith(root + '/') || root == "/"))
        return false;
    if (StatOf(root).Link)
        return false;
    const QStringList parts = pPath.mid(root.size()).split('/', Qt::SkipEmptyParts);
    // Starts empty for the root "/", so the first step gives "/a" and not "//a".
    QString at = root == "/" ? QString() : root;
    for (const QString& part : parts) {
        // A path such as "/data/../etc/x" passes the prefix test for "/data" and yet leaves the
        // root.
        if (part == "." || part == "..")
            return false;
        at += '/' + part;
        // The last part is the file itself, so a file that has become a link is refused too. A
        // missing part is no link and passes here; the caller notices it when it checks for a
        // regular file.
        if (StatOf(at).Link)
            return false;
    }
    return true;
}

// The row of an element as the scan stores it.
TFileRow RowOnDisk(const QString& pFolder, const QString& pPath)
{
    // Reads the disk afresh and throws EOSError when the object is gone, so callers must be ready
    // to catch it.
    TFileSystemEnumeratorPtr e = TFileSystemEnumerator::CreateForObject(pPath);
    if (e->GetLastErrorCode() == WinError::FILE_NOT_FOUND)
        throw EOSError::CreateWithPath(WinError::FILE_NOT_FOUND, pPath);
    TFileDataHM file(*e, pFolder, false);
    return TServiceScanDataBase::FileRow(file);
}

// Holds references only, so the writer, the facts and the action must outlive it; Execute uses it
// as a temporary within one runner call.
class TMoveRun {
public:
    TMoveRun(TServiceDataBase& pDB, const TActionExecutorHM::TRootFacts& pRoot, TFileMoveAction& pAction)
        : fDB(pDB), fRoot(pRoot), fAction(pAction)
    {
    }

    void Run();

private:
    QList<TFileRow> Rows();
    void ExecutePerFile(const TFileRow& pFile, TDateTime pTime);
    void Failed(const QString& pPath, const QString& pTarget, const QString& pWhy)
    {
        fAction.Log(Format("File \"%s\" Moved to \"%s\" ", {pPath, pTarget}) + " failed!" +
                    Format(" (%s)", {pWhy}));
    }

    TServiceDataBase& fDB;
    const TActionExecutorHM::TRootFacts& fRoot;
    TFileMoveAction& fAction;
};

// The list is complete and the record set closed before the first file is moved, so the row
// changes of ReplaceFileWithStubFile don't disturb the selection.
QList<TFileRow> TMoveRun::Rows()
{
    int left = -1, right = -1;
    fDB.GetNestedSetsOfRoot(fRoot.RootID, left, right);
    QString sql = "SELECT fi.FI_ID, fi.PARENT_ID, fi.PARENT_NSLEFT, fi.CURRENT_NAME, fi.C_REAL_SIZE, "
                  "fi.C_ALLOCATED_SIZE, fi.C_LASTWRITE_TIME, fi.C_ATTRIBUTES FROM " +
                  FilesTableName(fRoot.TablePrefix) + " fi WHERE fi.DELETION_TIME is null and ";
    // Nested sets: a folder below the root has its NS_LEFT within the root's range. With a root of
    // 1 to 20, files of a folder with NS_LEFT 5 match and those of one with 25 don't.
    sql += Format("fi.PARENT_NSLEFT>=%d and fi.PARENT_NSLEFT<=%d and ", {qint64(left), qint64(right)});
    if (fAction.ExecuteOn() && !fAction.ExecuteOn()->IsEmpty()) {
        // The criteria's literals follow the rules of the database they run on.
        TSearchSQLContext context = TSearchSQLContext::Current();
        context.Dialect = fDB.GetCurrentDB();
        sql += "(" + fAction.ExecuteOn()->ToString(true, fRoot.TablePrefix, context) + ") and ";
    }
    // Each condition above ends in "and", so a constant true term closes the clause, with or
    // without criteria.
    sql += fDB.GetCurrentDB() == MY_SQL ? QStringLiteral("1") : QStringLiteral("(1=1)");
    return fDB.InWriterThread([&] {
        QList<TFileRow> rows;
        fDB.ExecuteParamStatement(sql, {}, true);
        while (!fDB.RecordSetEmpty()) {
            const TDBRecordSetPtr rs = fDB.RecordSet();
            TFileRow r;
            // The field numbers follow the SELECT list, from 0 for FI_ID to 7 for C_ATTRIBUTES;
            // change both together.
            r.ID = rs->Field(0).toInt();
            r.ParentID = rs->Field(1).toInt();
            r.ParentNSLeft = rs->Field(2).toInt();
            r.Name = rs->Field(3).toString();
            r.RealSize = rs->Field(4).toLongLong();
            r.AllocatedSize = rs->Field(5).toLongLong();
            r.LastWriteTime = rs->Field(6).toDouble();
            r.Attributes = quint32(rs->Field(7).toLongLong());
            rows << r;
            rs->MoveNext();
        }
        fDB.CloseRecordSet();
        return rows;
    });
}

void TMoveRun::Run()
{
    // Taken once, so the logged events of one run share a time, while each DELETION_TIME is taken
    // after its own move.
    const TDateTime start = Now();
    fAction.OpenLog();
    const QString className = QString::fromLatin1(fAction.metaObject()->className());
    fAction.Log(className + " Executed");
    const QString destination = fAction.Destination();
    if (destination.isEmpty() || !QDir::isAbsolutePath(destination)) {
        // Files moved relative to the service's working folder would be lost to the user.
        const QString text = Format("The destination \"%s\" of the post-scan action of the root \"%s\" is no "
                                    "absolute folder; no file was moved.",
                                    {destination, fRoot.RootPath});
        fAction.Log(text);
        TScanController::LogEvent(text, EventLogType::Warning);
    } else {
        const QList<TFileRow> rows = Rows();
        for (const TFileRow& row : rows)
            ExecutePerFile(row, start);
    }
    fAction.Log(className + " Finished");
    fAction.CloseLog();
}

void TMoveRun::ExecutePerFile(const TFileRow& pFile, TDateTime pTime)
{
    // Links are the action's own stubs (or were links when scanned): never moved.
    if (pFile.Attributes & LinkAttribute)
        return;
    const QString folder = fDB.GetFolderPathByNsLeft(pFile.ParentNSLeft);
    const QString path = (folder.endsWith('/') ? folder : folder + '/') + pFile.Name;
    // The whole source path is appended, not just the name, so files of the same name from
    // different folders get different targets: with the destination "/arch", "/data/a/x" and
    // "/data/b/x" stay apart.
    const QString target = fAction.Destination() + TPath::RemoveDriveIndicatorChar(path);
    if (!fRoot.FollowLinks && !ReachedWithoutLinks(fRoot.RootPath, path)) {
        Failed(path, target, QStringLiteral("The path leads through a symbolic link."));
        return;
    }
    const TStat source = StatOf(path);
    // A launcher this system left for a file moved earlier stays in place.
    if (source.Regular && IsCopyDeleteLauncher(path))
        return;
    try {
        // RowOnDisk runs only for a regular file; otherwise the empty row is never compared,
        // because the next test stops at its first term. A file that vanishes in between ends in
        // the catch below.
        const TFileRow now = source.Regular ? RowOnDisk(folder, path) : TFileRow();
        // The criteria were matched against the scanned values, so a file with another size or
        // write time may no longer meet them and stays where it is.
        if (!source.Regular || now.RealSize != pFile.RealSize || now.LastWriteTime != pFile.LastWriteTime) {
            Failed(path, target, QStringLiteral("The file is not the one the scan found."));
            return;
        }
    } catch (const EOSError& e) {
        Failed(path, target, e.Message());
        return;
    }
    const QString targetFolder = QFileInfo(target).absolutePath();
    if (!IOForceDirectories(targetFolder)) {
        const QString text = "Could not create File Path: \r\n" + targetFolder;
        fAction.Log(text);
        TScanController::LogEvent(text, EventLogType::Warning);
        return;
    }
    // An existing target of any kind, even a dangling link, is left alone and the source stays in
    // place.
    if (StatOf(target).Exists) {
        Failed(path, target, SysErrorMessage(WinError::FILE_EXISTS));
        return;
    }
    // Both handlers return before a row is touched, so after a failed move the tables still list
    // the file at its old place.
    try {
        int folderResult = 0;
        IOMoveFile(path, target, 0, false, false, folderResult, false, ltNone, fAction.HoldFilePermissions());
    } catch (const EOSError& e) {
        Failed(path, target, e.Message());
        return;
    } catch (const std::exception& e) {
        fAction.Log("Error while moving file (FullPath: " + path + "): " + ExceptionMessage(e));
        return;
    }
    fAction.Log(Format("File \"%s\" Moved to \"%s\" ", {path, target}) + " successful.");
    QString stub; // what was left at the old place
    switch (fAction.CreateStubFiles()) {
    case TStubFileType::sfShellShortCut:
        // A negative result is a failure whose low 16 bits carry the error code: 0x80070005 gives
        // 5.
        if (const qint32 result = IOCreateShortcut(path, target); result < 0)
            fAction.Log("Error creating shell shortcut \"" + path +
                        "\": " + SysErrorMessage(quint32(result) & 0xFFFF));
        else
            stub = path;
        break;
    case TStubFileType::sfCopyDeleteShortCut: {
        quint32 error = 0;
        // The returned path is kept, as it tells where the stub lies; an empty one means that none
        // was made, and the file's row is then replaced by nothing.
        stub = CreateCopyDeleteStub(path, target, &error);
        if (stub.isEmpty())
            fAction.Log("Error while CreateCopyDeletShortCut (FullPath: " + path +
                        "): " + SysErrorMessage(error));
        break;
    }
    case TStubFileType::sfNone:
        break;
    default:
        throw EInvalidOperation("TFileMoveAction.ExecutePerFile(): Unknown value for CreateStubFiles: " +
                                fAction.CreateStubFilesName());
    }
    try {
        ReplaceFileWithStubFile(fDB, pFile, stub, Now());
    } catch (const std::exception& e) {
        fAction.Log("Error while ReplaceFileWithStubFile (FullPath: " + path + "): " + ExceptionMessage(e));
    }
    // Where the file went is recorded whatever became of its row.
    try {
        fDB.LogAction(path, fRoot.RootID, EventIdFileMoved, pTime, fAction.Condition(),
                      fAction.Destination());
    } catch (const std::exception& e) {
        fAction.Log("Error while LogAction (FullPath: " + path + "): " + ExceptionMessage(e));
    }
}

} // namespace

void ReplaceFileWithStubFile(TServiceDataBase& pWriter, const TFileRow& pFile, const QString& pStubPath,
                             TDateTime pTime)
{
    const QString prefix = pWriter.FullDataTablePreFix();
    // The row stays as a record of the file, but Rows() selects only rows without a DELETION_TIME
    // and won't offer it again.
    pWriter.ExecuteParamStatement("UPDATE " + FilesTableName(prefix) +
                                      " SET DELETION_TIME=?, CURRENT_NAME=null WHERE FI_ID=?",
                                  {double(pTime), pFile.ID});
    // What the folders lose, starting with the whole file. For a file of 5000 bytes with 8192
    // allocated and a stub of 300 with 4096, the amounts end as count 0, size 4700 and allocated
    // 4096.
    qint64 count = 1, size = pFile.RealSize, allocated = pFile.AllocatedSize;
    try {
        if (!pStubPath.isEmpty()) {
            TFileRow stub = RowOnDisk(QFileInfo(pStubPath).path(), pStubPath);
            stub.ParentID = pFile.ParentID;
            stub.ParentNSLeft = pFile.ParentNSLeft;
            // The amounts are reduced only after the insert, so an EOSError up to here leaves them
            // at the whole file.
            pWriter.InsertFile(stub);
            count -= 1;
            size -= stub.RealSize;
            allocated -= stub.AllocatedSize;
        }
    } catch (const EOSError&) {
        // The stub is gone again: the folders lose the whole file.
    }
    const QString n = QString::number(pFile.ParentNSLeft);
    // The parentheses matter when the stub is larger than the file: 100 bytes replaced by 300 give
    // -200, and "-(-200)" adds 200, where "--200" would begin an SQL comment. The WHERE clause
    // takes the file's folder and all its ancestors: for NS_LEFT 5, ranges 5 to 6, 2 to 9 and 1 to
    // 20 match, a sibling of 7 to 8 doesn't.
    pWriter.ExecuteStatement(
        Format("UPDATE %s SET C_FILE_COUNT=C_FILE_COUNT-(%d), C_REAL_SIZE=C_REAL_SIZE-(%d), "
               "C_ALLOCATED_SIZE=C_ALLOCATED_SIZE-(%d)",
               {FoldersTableName(prefix), count, size, allocated}) +
        " WHERE NS_LEFT<=" + n + " and NS_RIGHT>=" + n);
}

void TActionExecutorHM::Execute(TServiceDataBase& pWriter, const TRootFacts& pRoot)
{
    // Copied out first, because the actions run statements of their own on the same writer.
    QList<QPair<QString, QString>> rows; // criteria, actions
    pWriter.InWriterThread([&] {
        TDBRecordSetPtr rs;
        if (!pWriter.QueryPostScanSearchOptions(rs, pRoot.RootID))
            return;
        for (; rs && !rs->Eof(); rs->MoveNext())
            rows.append({rs->Field(1).toString(), rs->Field(2).toString()});
    });
    for (const auto& [criteriaXML, actionsXML] : rows) {
        TSearchOptionCollectionHM criteria;
        criteria.FromXMLString(criteriaXML);
        TActionCollectionHM actions(pRoot.RootID, pRoot.TablePrefix, pRoot.BytesPerCluster);
        if (!actions.FromXMLString(actionsXML)) {
            TScanController::LogEvent(
                Format("The post-scan actions of the root \"%s\" could not be read.", {pRoot.RootPath}),
                EventLogType::Warning);
            continue;
        }
        // Must be set before Execute, which is given the criteria below. The runner handles move
        // actions and does nothing for other kinds.
        actions.SetRunner([&](TBasicActionHM& action) {
            if (auto* move = qobject_cast<TFileMoveAction*>(&action)) {
                try {
                    TMoveRun(pWriter, pRoot, *move).Run();
                } catch (const std::exception& e) {
                    // Run() didn't reach its own CloseLog, so the log is closed here. The
                    // exception ends with this action and doesn't stop the following ones.
                    move->Log(ExceptionMessage(e));
                    move->CloseLog();
                    TScanController::LogEvent(ExceptionMessage(e), EventLogType::Warning);
                }
            }
        });
        actions.Execute(&criteria);
    }
}

void RunPostScanActions(TServiceDataBase& pWriter, TCustomRootData* pRoot)
{
    try {
        // Comes first, so that the table is there before a file is moved and its event recorded.
        pWriter.CreateLogEventTable(true);
        TActionExecutorHM::TRootFacts facts;
        facts.RootID = pRoot->RootID();
        // The same prefix that ReplaceFileWithStubFile asks the writer for, so files are selected
        // from and updated in the same tables.
        facts.TablePrefix = pWriter.FullDataTablePreFix();
        facts.BytesPerCluster = qint32(pRoot->GetClusterSize());
        facts.RootPath = pRoot->FullPath();
        facts.FollowLinks = pRoot->GetFollowLinks();
        TActionExecutorHM::Execute(pWriter, facts);
    } catch (const std::exception& e) {
        TScanController::LogEvent(
            Format("Error while running the post-scan actions of \"%s\": ", {pRoot->FullPath()}) +
                ExceptionMessage(e),
            EventLogType::Warning);
    }
}
