// ROOTS rows: insertion with the key from the insert itself, deletion with
// the root's rows and tables, settings and the requests to the service.
#include "GUIDataBase.h"

#include "CustomRootData.h"
#include "DBExceptions.h"
#include "DBUtils.h"
#include "Format.h"
#include "GlobalOptionsHM.h"
#include "InsertedKey.h"
#include "SchemaSQL.h"
#include "ServiceUtils.h"
#include "SystemUtils.h"

#include <QRandomGenerator>
#include <QThread>

namespace {

// Texts of ROOTS columns that the GUI writes are cut to what the column
// fitting allows (TGUIDataBase::FitText; an empty text is stored as the empty
// text, not as null: the service asks for SERVER_NAME = '').
constexpr int TextColumn = 255;
// Limit for EXCLUDE_PATTERN alone; the other fitted texts here use TextColumn.
constexpr int PatternColumn = 500;

// A stored (encrypted) password is stored whole or not at all: cut, it
// would no longer decrypt.
QString Whole(const QString& encrypted)
{
    // 255 characters still pass, 256 throw.
    if (encrypted.size() > TextColumn)
        throw EKovException(
            QStringLiteral("The stored scan password takes %1 characters, SSH_USER_PWD holds %2: it is not "
                           "stored.")
                .arg(encrypted.size())
                .arg(TextColumn));
    // A null QString would be bound as a database null, so it is turned into an empty text.
    return encrypted.isNull() ? QStringLiteral("") : encrypted;
}

// ROOTS.PATH holds this many characters. A root's path is stored whole or
// the root is refused: cut, it would name another folder.
constexpr int RootPathColumn = 1000;

QString WholeRootPath(const QString& path)
{
    // A path of 1000 characters passes, one of 1001 throws. The message quotes just the first 60
    // characters to stay readable.
    if (path.size() > RootPathColumn)
        throw ECommandExecuteDBException(
            QStringLiteral("The path \"%1...\" has %2 characters; a root's path is stored with at most %3.")
                .arg(path.left(60))
                .arg(path.size())
                .arg(RootPathColumn),
            -1);
    return path.isNull() ? QStringLiteral("") : path;
}

QString ServiceName()
{
    return QStringLiteral("Harrowmere_Agent");
}

} // namespace

namespace {
// Guards the factory and the item class below, which all gateways of the process share.
std::mutex gFactoryLock;
TGUIDataBase::TConsistencyCheckFactory gConsistencyCheckFactory;
TWorkItemClass gConsistencyCheckClass;
} // namespace

// Both are replaced under one lock, so no thread can meet a new factory together with the old item
// class.
void TGUIDataBase::SetConsistencyCheckFactory(TConsistencyCheckFactory factory, TWorkItemClass itemClass)
{
    std::lock_guard lock(gFactoryLock);
    gConsistencyCheckFactory = std::move(factory);
    gConsistencyCheckClass = std::move(itemClass);
}

// A check can run in two places, and both are asked: on the calling thread, noted in
// fChecksRunningHere and never queued, or as a queued work item found by the root's id and the
// item class.
bool TGUIDataBase::ConsistencyCheckExecuting(int rootId)
{
    {
        std::lock_guard lock(fChecksLock);
        if (fChecksRunningHere.contains(rootId))
            return true;
    }
    // Copied out under the lock, so the queue is searched without holding gFactoryLock.
    TWorkItemClass itemClass;
    {
        std::lock_guard lock(gFactoryLock);
        if (!gConsistencyCheckFactory)
            return false;
        itemClass = gConsistencyCheckClass;
    }
    // A zero tag would match every item.
    return rootId > 0 && ContainsQueuedWorkItem(rootId, itemClass);
}

// Ends the queued checks of all roots. Checks that run on a calling thread are not in the queue
// and are not reached by this.
void TGUIDataBase::TerminateConsistencyChecks()
{
    TWorkItemClass itemClass;
    {
        std::lock_guard lock(gFactoryLock);
        if (!gConsistencyCheckFactory)
            return;
        itemClass = gConsistencyCheckClass;
    }
    // A class that matches any item would end work that has nothing to do with consistency checks.
    if (!itemClass.IsAny())
        TerminateQueuedWorkItems(itemClass);
}

// Has the factory build a work item for the root and either runs it to its end here (Access) or
// queues it. On the queued path the method returns before the check is done.
void TGUIDataBase::SynchronizeRootTableContent(TCustomRootData* root)
{
    if (!root)
        return;
    SetRootStatus(root->RootID(), QStringLiteral("Check Data Consistency") + "...");
    // The factory is copied and then called outside the lock. gFactoryLock is not recursive: a
    // factory that came back to ConsistencyCheckExecuting on this thread would otherwise block
    // itself.
    TConsistencyCheckFactory factory;
    {
        std::lock_guard lock(gFactoryLock);
        factory = gConsistencyCheckFactory;
    }
    IWorkItemPtr item = factory ? factory(root, this) : nullptr;
    if (!item)
        return;
    // Only an Access file is repaired on the calling thread; on every other
    // engine the repair runs on the fire-and-forget pool on a connection of
    // its own, and the window answers meanwhile.
    if (GetCurrentDB() == MS_ACCESS) {
        // Run here, the item's completion (the root's status) runs here too.
        const int id = root->RootID();
        {
            // Held just for the insertion. Kept during DoWork, it would make other threads that
            // ask ConsistencyCheckExecuting wait for the whole check.
            std::lock_guard lock(fChecksLock);
            fChecksRunningHere.insert(id);
        }
        // Takes the id out again on every way out of the block, also when DoWork or the completion
        // throws. Otherwise the root would count as being checked for as long as this gateway
        // lives.
        struct TDone {
            TGUIDataBase& db;
            int id;
            ~TDone()
            {
                std::lock_guard lock(db.fChecksLock);
                db.fChecksRunningHere.remove(id);
            }
        } done{*this, id};
        item->DoWork();
        // Runs before the guard above is destroyed, so the root still counts as being checked
        // while its completion is carried out.
        if (const std::function<void()> done = item->GetOnWorkDone())
            done();
        return;
    }
    QueueWorkItem(item);
}

// Held in a std::function, so it can be replaced at run time. State 1060 of the service gives an
// empty name, any other state this machine's DNS host name.
std::function<QString()> TGUIDataBase::LocalServerName = [] {
    return TServiceControl::GetState(ServiceName()) == 1060 ? QString() : TSystem::GetDnsHostName();
};

// Inserts the row and writes the table prefix derived from its key in one transaction, then
// returns the key. A database error rolls back and starts the transaction again: retryCount = 3
// allows up to four attempts. After the last one the driver's text is thrown as
// ECommandExecuteDBException.
int TGUIDataBase::InsertNewRoot(const QString& rootPath, bool scanNow, const TRootSSHLogin* sshLoginInfo,
                                int retryCount)
{
    const TDBType d = GetCurrentDB();
    const TScanType kind = GetScanTypeByPath(rootPath);
    const bool unix = sshLoginInfo != nullptr;
    // The options object may be missing. The row then gets a history period of 365, a cost value
    // of 1.0, an empty cost unit, and all option switches off.
    TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    const bool windows = kind == TScanType::st_Windows;
    // Following links applies to Windows paths and SSH logins. The three switches for alternate
    // streams, checksums and tree similarity below are set for Windows paths only.
    const bool followLinks = options && (windows || unix) && options->FollowReparsePoints();
    const int history = options ? options->property("ScanArchiveDistanceDefault").toInt() : 365;
    const bool ads = options && windows && options->ScanADS();
    const bool md5 = options && windows && options->property("ScanMD5CheckSum").toBool();
    const bool sim = options && windows && options->property("CalcDirTreeSim").toBool();
    const int flags =
        options && kind == TScanType::st_Exchange && options->ScanExchangeWithRedemption() ? 1 : 0;
    const double costValue = options ? options->property("DefaultCostPerGB").toDouble() : 1.0;
    const QString costUnit = options ? options->property("DefaultCostUnit").toString() : QString();
    const QString server =
        kind == TScanType::st_Virtual ? QStringLiteral("INVALID SERVER") : LocalServerName();

    // The column list and the values text must stay in the same order, and the parameters must
    // follow the question marks: path, prefix, server, cost value, cost unit. The other values are
    // numbers and switches written straight into the text. A new column needs its place in both
    // texts, and in the parameters if it is bound.
    QString columns = QStringLiteral("PATH,SCANNOW,SCANHOUR,FOLLOWREPARSEPOINTS,HISTORY_PERIOD,DATA_TABLE_"
                                     "PREFIX,FILES_SCANNED,INCLUDE_ADS,"
                                     "SAVE_MD5_CHECKSUM,DIR_TREE_SIM,SERVER_NAME,FLAGS,COST_VALUE,COST_UNIT");
    // The prefix follows from the key; until then the row carries none, and
    // nobody sees the row before both are written (one transaction).
    QString values = "(?, " + BooleanToSQLText(scanNow) + ", 1, " + BooleanToSQLText(followLinks) + ", " +
                     QString::number(history) + ", ?, 0, " + BooleanToSQLText(ads) + ", " +
                     BooleanToSQLText(md5) + ", " + BooleanToSQLText(sim) + ", ?, " + QString::number(flags) +
                     ", ?, ?";
    // WholeRootPath here and Whole below throw before the lock and the transaction are taken, so a
    // refused path or password leaves the database untouched.
    QVariantList params{WholeRootPath(rootPath), QString(), FitText(server, TextColumn), costValue, FitText(costUnit, TextColumn)};
    if (unix) {
        columns += QStringLiteral(",SSH_SERVER_NAME,SSH_SERVER_PORT,SSH_USER_NAME,SSH_USER_PWD");
        // The port is written as a number between the question marks, so only server name, user
        // name and password are added to the parameters, in that order.
        values += ", ?, " + QString::number(sshLoginInfo->Port) + ", ?, ?)";
        params << FitText(sshLoginInfo->ServerName, TextColumn) << FitText(sshLoginInfo->UserName, TextColumn)
               << Whole(sshLoginInfo->EncryptedPassword);
    } else {
        values += ")";
    }
    const QString table = Roots();
    const QString insert = "INSERT INTO " + table + " (" + columns + ") VALUES " + values;

    std::lock_guard lock(fLock);
    for (;;) {
        // Declared outside the try block so that the handler can roll back on it; it is still null
        // when getting the connection was what failed.
        TDBConnectionPtr c;
        try {
            c = TDBConnectionPool::ForThread(fConnectionString, fConnectionTimeout, fCommandTimeout);
            ++fExecutions;
            c->BeginTrans();
            // The key is taken from the insert itself. Reading the highest ROOT_ID afterwards
            // could return a row that another program inserted in between.
            const qint64 id = ExecuteInsertReturningKey(*c, insert, params, table, QStringLiteral("ROOT_ID"));
            c->Execute("UPDATE " + table + " SET DATA_TABLE_PREFIX=? WHERE ROOT_ID=" + QString::number(id),
                       {DataTablePrefix(id, d)});
            c->CommitTrans();
            return static_cast<int>(id);
        } catch (const EOleException& e) {
            if (c) {
                // An error during the rollback is dropped: it must neither hide the first error
                // nor prevent the next attempt.
                try {
                    if (c->InTransaction())
                        c->RollbackTrans();
                } catch (...) {
                }
            }
            // Any EOleException is tried again, not just a lock conflict. The wait is a random 5
            // to 49 ms, since bounded() excludes its upper end, which keeps two competing programs
            // from repeating in step. fLock stays held meanwhile.
            if (retryCount > 0) {
                --retryCount;
                QThread::msleep(QRandomGenerator::global()->bounded(5, 50));
                continue;
            }
            const auto* db = dynamic_cast<const EDBError*>(&e);
            throw ECommandExecuteDBException(db ? db->DriverText() : e.Message(), -1);
        }
    }
}

bool TGUIDataBase::DeleteRoot(TCustomRootData* root)
{
    if (!root)
        return false;
    return DeleteRoot(root->RootID(), root->DataTablePrefix(), root->IsVirtualRoot());
}

// Deletes the ROOTS row first, makes sure that it is gone, then removes the root's log entries,
// its post-scan actions and its data tables. Exceptions do not leave the method: they give false,
// and steps already done are not undone here.
bool TGUIDataBase::DeleteRoot(int rootId, const QString& dataTablePrefix, bool isVirtual)
{
    // Lifts the command time-out until the method returns, as dropping large tables can take
    // longer than an ordinary statement may.
    const TNoCommandTimeout noTimeout(*this);
    std::lock_guard lock(fLock);
    try {
        const QString id = QString::number(rootId);
        if (!ExecuteQuery("DELETE FROM " + Roots() + " WHERE ROOT_ID=" + id, {}, false, true, 2))
            return false;
        // The row must be gone before its tables go: a root whose row
        // stays keeps its data.
        if (!ExecuteQuery("SELECT 1 FROM " + Roots() + " WHERE ROOT_ID=" + id, {}, true, true, 2) ||
            !RecordSetEmpty()) {
            CloseRecordSet();
            return false;
        }
        // The record set of the test must be closed before the table it read from and the data
        // tables are worked on further.
        CloseRecordSet();
        const QString qualifier = DatabaseNamePrefix();
        // Neither this table nor the one for post-scan actions has to exist, and a DELETE on a
        // missing table would fail.
        if (TableExists(EventLogTableName()))
            ExecuteQuery("DELETE FROM " + EventLogTableName(qualifier) + " WHERE ROOT_ID=" + id, {}, false,
                         true, 2);
        if (TableExists(PostScanActionsTableName()))
            ExecuteQuery("DELETE FROM " + PostScanActionsTableName(qualifier) + " WHERE ROOT_ID=" + id, {},
                         false, true, 2);
        // Only a valid prefix names tables to drop.
        if (!dataTablePrefix.isEmpty() && TDbUtils::IsValidQualifiedName(dataTablePrefix) &&
            !dataTablePrefix.contains('.'))
            DropDataTables(dataTablePrefix, true, isVirtual);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Common path for changes to one root's row. The SET clause becomes part of the statement text, so
// callers put column names, numbers and question marks there and pass texts through values, in the
// order of the question marks.
bool TGUIDataBase::UpdateRootColumns(int rootId, const QString& setClause, const QVariantList& values)
{
    return ExecuteQuery(Format("UPDATE %s SET %s WHERE ROOT_ID=%d", {Roots(), setClause, rootId}), values,
                        false, true, 2);
}

// Changes the path in ROOTS and, for a root with tables of its own, the name of its top folder.
bool TGUIDataBase::UpdateRootPath(TCustomRootData* root, const QString& newRootPath,
                                  const TRootSSHLogin* sshLogin, int newFlags)
{
    if (!root)
        return false;
    try {
        QString set = QStringLiteral("PATH=?");
        QVariantList values{WholeRootPath(newRootPath)};
        // Zero or less leaves FLAGS as it is, so this method cannot reset the flags to 0.
        if (newFlags > 0)
            set += ", FLAGS=" + QString::number(newFlags);
        // Login data is written only for a root that is already scanned by SSH; for other roots a
        // passed login is ignored.
        if (sshLogin && root->IsSSHScan()) {
            set += ", SSH_SERVER_NAME=?, SSH_USER_NAME=?, SSH_USER_PWD=?, SSH_SERVER_PORT=" +
                   QString::number(sshLogin->Port);
            values << FitText(sshLogin->ServerName, TextColumn) << FitText(sshLogin->UserName, TextColumn)
                   << Whole(sshLogin->EncryptedPassword);
        }
        if (!UpdateRootColumns(root->RootID(), set, values))
            return false;
        // The folder row without a parent carries the root's path as its name and has to follow
        // ROOTS.PATH. It is fitted to 255 characters while ROOTS.PATH takes 1000, so the two can
        // differ for long paths. Virtual roots are left out: DeleteRoot tells DropDataTables that
        // their tables are views.
        if (!root->IsVirtualRoot()) {
            const QString prefix = root->DataTablePrefix();
            if (!prefix.isEmpty() && TableExists(FoldersTableName(TSchemaSteps::WithUnderscore(prefix))))
                ExecuteQuery("UPDATE " + Table(tt_folders, prefix) +
                                 " SET CURRENT_NAME=? WHERE PARENT_ID is null",
                             {FitText(newRootPath, TextColumn)}, false, true, 2);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Sets REFRESH_ROOTS in the same statement, so the new setting and the request to reload the roots
// arrive together.
void TGUIDataBase::UpdateRootNotifications(int rootId, quint32 notification)
{
    UpdateRootColumns(rootId, "NOTIFICATION=" + QString::number(notification) +
                                  ", REFRESH_ROOTS=" + BooleanToSQLText(true));
}

void TGUIDataBase::SetRootStatus(int rootId, const QString& status)
{
    UpdateRootColumns(rootId, QStringLiteral("STATUS=?"), {FitText(status, TextColumn)});
}

void TGUIDataBase::UpdateRootExcludePattern(TCustomRootData* root)
{
    if (root)
        UpdateRootExcludePattern(root->RootID(), root->ExcludePatternsText());
}

void TGUIDataBase::UpdateRootExcludePattern(int rootId, const QString& patternsText)
{
    UpdateRootColumns(rootId, QStringLiteral("EXCLUDE_PATTERN=?"), {FitText(patternsText, PatternColumn)});
}

// Takes a number and so cannot detach a root from its parent; ClearRootParentID writes the NULL
// for that.
void TGUIDataBase::UpdateRootParentID(int rootId, int newParentId)
{
    UpdateRootColumns(rootId, "PARENT_ID=" + QString::number(newParentId));
}

void TGUIDataBase::ClearRootParentID(int rootId)
{
    UpdateRootColumns(rootId, QStringLiteral("PARENT_ID = NULL"));
}

void TGUIDataBase::UpdateRootDataTablePrefix(int rootId, const QString& dataTablePrefix)
{
    UpdateRootColumns(rootId, QStringLiteral("DATA_TABLE_PREFIX=?"), {FitText(dataTablePrefix, TextColumn)});
}

// Name and password go in one statement, so no reader finds the new user with the old password.
// Whole throws before anything is sent if the password is too long.
void TGUIDataBase::UpdateRootCredentials(int rootId, const QString& userName, const QString& encPassword)
{
    UpdateRootColumns(rootId, QStringLiteral("SSH_USER_NAME=?, SSH_USER_PWD=?"),
                      {FitText(userName, TextColumn), Whole(encPassword)});
}

void TGUIDataBase::UpdateRootCredentialsUser(int rootId, const QString& userName)
{
    UpdateRootColumns(rootId, QStringLiteral("SSH_USER_NAME=?"), {FitText(userName, TextColumn)});
}

void TGUIDataBase::UpdateRootCredentialsPassword(int rootId, const QString& encPassword)
{
    UpdateRootColumns(rootId, QStringLiteral("SSH_USER_PWD=?"), {Whole(encPassword)});
}

// Values outside 0 to 6 are moved to the nearer end: 9 is stored as 6, -1 as 0.
void TGUIDataBase::UpdateAllRootsScanPriority(int scanPriority)
{
    ExecuteQuery("UPDATE " + Roots() + " SET SCAN_PRIORITY=" + QString::number(qBound(0, scanPriority, 6)),
                 {}, false, true, 2);
}

// Has no WHERE clause: every root gets the value, and every root is marked for a refresh.
void TGUIDataBase::UpdateAllRootsFullPathSet(bool value)
{
    ExecuteQuery(Format("UPDATE %s SET FULL_PATH_SET=%s, REFRESH_ROOTS=%s",
                        {Roots(), BooleanToSQLText(value), BooleanToSQLText(true)}),
                 {}, false, true, 2);
}

// The number is bound, not written into the text, so no decimal separator can break the statement.
void TGUIDataBase::UpdateAllRootsCostValue(double value)
{
    ExecuteQuery("UPDATE " + Roots() + " SET COST_VALUE=?", {value}, false, true, 2);
}

void TGUIDataBase::UpdateAllRootsCostUnit(const QString& value)
{
    ExecuteQuery("UPDATE " + Roots() + " SET COST_UNIT=?", {FitText(value, TextColumn)}, false, true, 2);
}
