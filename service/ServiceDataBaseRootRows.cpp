// What the GUI reads of the service in ROOTS (status, errors, requests,
// change-journal position, full-path flag) and the EVENTLOG rows of
// post-scan actions.
#include "ServiceDataBase.h"

#include "DBExceptions.h"
#include "DateTime.h"
#include "Format.h"
#include "Path.h"
#include "SchemaSQL.h"
#include "SystemUtils.h"

#include <QThread>

// Writes status, error, request flags, change-journal position and full-path flag to the ROOTS
// rows, and adds EVENTLOG rows. Methods that use the statement lock take it first; SetRootStatus
// and UpdateCurrentRootFolderInformation then hand a closure to the database thread, where
// WriteRootStatus fills a prepared command. The others assemble the SQL text and leave it to the
// root statement helpers, with free text such as messages and paths passed as values. Failures are
// treated differently: a status write is tried twice and then raises, while a failed error or
// full-path update is logged.
void TServiceDataBase::WriteRootStatus(int rootId, const QString& status, int fileCount)
{
    // A fileCount of -1 picks the statement without the count. Its marker is then missing, so
    // rootId goes to place 1 instead of place 2, which is why p counts the places.
    TDBCommand& c = Command(fileCount == -1 ? pc_SetRootStatusNoFileCount : pc_SetRootStatus);
    int p = 0;
    c.SetValue(p++, FitText(status, 255));
    if (fileCount != -1)
        c.SetValue(p++, fileCount);
    c.SetValue(p++, rootId);
    try {
        ExecuteCommand(c, false, false);
    } catch (const EBaseDBException&) {
        // One repeat after half a second; an exception from the second try reaches the caller.
        QThread::msleep(500);
        ExecuteCommand(c, false, false);
    }
}

void TServiceDataBase::SetRootStatus(int rootId, const QString& status, int fileCount)
{
    TStatementLock lock(*this);
    fThread->Invoke([&] { WriteRootStatus(rootId, status, fileCount); });
}

void TServiceDataBase::UpdateCurrentRootFolderInformation(const TFolderRow& rootFolder, const QString& status,
                                                          int rootId)
{
    TStatementLock lock(*this);
    // Both writes share one closure, so no other closure runs between the folder's totals and the
    // root's status.
    fThread->Invoke([&] {
        WriteCachedFolderSizes(rootFolder, false);
        WriteRootStatus(rootId, status, rootFolder.FileCount);
    });
}

void TServiceDataBase::SetRootError(const TWriterRootLink& root, const QString& message, int errorCode,
                                    bool updateLastScanTime, bool updateNextScanTime)
{
    QString sql = "UPDATE " + RootsTableName() + " SET ERROR=?, SCANNOW=0";
    // A negative code leaves the ERROR_CODE column as it was.
    if (errorCode >= 0)
        sql += ", ERROR_CODE=" + QString::number(errorCode);
    if (updateLastScanTime)
        sql += ", LASTSCAN_TIME=" + TimeToSQLText(Now());
    if (updateNextScanTime && root.NextScanTime)
        sql += ", NEXTSCAN_TIME=" + TimeToSQLText(root.NextScanTime());
    sql += " WHERE ROOT_ID=" + QString::number(root.ID);
    TStatementLock lock(*this);
    try {
        // The message is the one value passed through the marker; the rest of the text is built
        // from numbers and times.
        ExecuteRootParamStatement(sql, {FitText(message, 255)}, false, false, false, 0);
    } catch (const EOleException& e) {
        LogEvent("Error while refreshing scan state in ROOTS table: \r\n" + e.Message(), 2);
    }
    // The root knows its error whether or not the row took it.
    if (root.ErrorWritten)
        root.ErrorWritten(message, errorCode);
}

void TServiceDataBase::ClearRootNotifications(int rootId, int notificationRead)
{
    // Only the requests that were read are cleared: bits the GUI adds in the
    // meantime change the value, and the row keeps them for the next poll.
    const QString sql = "UPDATE " + RootsTableName() + " SET NOTIFICATION = 0, REFRESH_ROOTS = " + " 0 " +
                        " WHERE ROOT_ID = " + QString::number(rootId) +
                        " AND NOTIFICATION = " + QString::number(notificationRead);
    TStatementLock lock(*this);
    try {
        ExecuteRootStatement(sql, false, false, false, 0);
    } catch (const EOleException&) {
        // A second failure is dropped: the row then still holds its NOTIFICATION value, so the
        // same requests can be read again.
        TSystem::Delay(500, true);
        try {
            ExecuteRootStatement(sql, false, false, false, 0);
        } catch (const EOleException&) {
        }
    }
}

void TServiceDataBase::SetRootNextUSN(const QString& tablePrefix, qint64 nextUSN)
{
    const QString usn = QString::number(nextUSN);
    // Access gets the number as quoted text, the other databases as a plain number.
    const QString value = fDBType == MS_ACCESS ? "'" + usn + "'" : usn;
    TStatementLock lock(*this);
    ExecuteRootParamStatement("UPDATE " + RootsTableName() + " SET NEXT_USN=" + value +
                                  " WHERE DATA_TABLE_PREFIX=?",
                              {FitText(tablePrefix, 255)}, false, true, false, 2);
}

void TServiceDataBase::MarkRootMD5CalculationDone(const TWriterRootLink& root)
{
    // The status is cleared on databases other than Access; the log entry and the callback follow
    // on Access too.
    if (fDBType != MS_ACCESS)
        SetRootStatus(root.ID, QString());
    LogEvent(root.Path + "\r\n" + QStringLiteral("Finished MD5 checksums."), 4);
    if (root.MD5CalculationDone)
        root.MD5CalculationDone();
}

void TServiceDataBase::UpdateRootFullPathSet(int rootId, bool value)
{
    QString sql = "UPDATE " + RootsTableName() + " SET FULL_PATH_SET=" + BooleanToSQLText(value);
    // A rootId of 0 or less adds no condition, so the flag is set in every row of ROOTS;
    // UpdateAllRootsFullPathSet passes -1 for this.
    if (rootId > 0)
        sql += " WHERE ROOT_ID=" + QString::number(rootId);
    try {
        ExecuteRootStatement(sql, false, true, false, 0);
    } catch (const EOleException& e) {
        LogEvent(e.Message() + "\r\n" + sql, 1);
    }
}

void TServiceDataBase::UpdateAllRootsFullPathSet(bool value)
{
    UpdateRootFullPathSet(-1, value);
}

void TServiceDataBase::LogAction(const QString& fileFullPath, int rootId, int eventId, TDateTime time,
                                 const QString& actionCondition, const QString& movePath)
{
    const QString sql = Format("INSERT INTO %s (EVENTTIME, EVENT_ID, ROOT_ID, DISCRIBTION, ORIGINALPATH, "
                               "DESTINATIONPATH) VALUES (?,?,?,?,?,?)",
                               {EventLogTableName()});
    // The values follow the column list. DESTINATIONPATH is movePath with the file's path, as
    // RemoveDriveIndicatorChar returns it, put directly behind; no delimiter is added here.
    ExecuteRootParamStatement(sql,
                              {time, eventId, rootId, actionCondition, fileFullPath,
                               movePath + TPath::RemoveDriveIndicatorChar(fileFullPath)},
                              false, true, false, 2);
}
