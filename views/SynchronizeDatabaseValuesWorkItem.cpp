/*
 * Carries out the repair as a chain of SQL statements whose order matters, since later steps read
 * what earlier ones wrote. DoWork publishes the thread's connection, Run sends the statements
 * through Execute, and Terminate, called from another thread, uses the published connection to cut
 * the current one short. fErrorText starts as the cancel text and is emptied only when Run answers
 * true, so every early exit leaves a reason behind. The completion handler then writes that
 * outcome to the root's status.
 */
#include "SynchronizeDatabaseValuesWorkItem.h"

#include "CustomRootData.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "DBUtils.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "GUIDataBase.h"
#include "SchemaSQL.h"
#include "SysErrors.h"

#include <QSet>

TSynchronizeDatabaseValuesWorkItem::TSynchronizeDatabaseValuesWorkItem(TCustomRootData* pRoot,
                                                                       TGUIDataBase* pRootDatabase,
                                                                       bool pRaiseExceptionOnError)
    : fRoot(pRoot), fRootDatabase(pRootDatabase), fRaiseExceptionOnError(pRaiseExceptionOnError),
      fRootID(pRoot ? pRoot->RootID() : -1)
{
    // The tag is the root's id, or -1 when there is no root.
    SetTag(fRootID);
    if (fRootDatabase)
        fConnectionString = fRootDatabase->GetConnectionString();
    // Table names and prefix are read once here; the statements are built from these copies and
    // the root is not asked again while the repair runs.
    if (fRoot) {
        fPrefix = fRoot->FullDataTablePreFix();
        fFoldersTable = fRoot->FoldersTable(false);
        fQualifiedFoldersTable = fRoot->FoldersTable(true);
    }
    // Done: the root's status shows what is left of the repair.
    SetOnTerminate([](TBasicWorkItem* sender) {
        auto* item = static_cast<TSynchronizeDatabaseValuesWorkItem*>(sender);
        if (item->fRootDatabase && item->fRootID >= 0)
            item->fRootDatabase->SetRootStatus(item->fRootID, item->StatusText());
    });
}

QString TSynchronizeDatabaseValuesWorkItem::StatusText() const
{
    if (fErrorText.isEmpty())
        return QString();
    return QStringLiteral("Check Data Consistency") + QStringLiteral(": ") + fErrorText;
}

void TSynchronizeDatabaseValuesWorkItem::Register()
{
    TGUIDataBase::SetConsistencyCheckFactory(
        [](TCustomRootData* root, TGUIDataBase* db) -> IWorkItemPtr {
            // Checks made by this factory pass true, so their database errors are logged as well
            // as kept in the error text.
            return std::make_shared<TSynchronizeDatabaseValuesWorkItem>(root, db, true);
        },
        TWorkItemClass::Of<TSynchronizeDatabaseValuesWorkItem>());
}

qint64 TSynchronizeDatabaseValuesWorkItem::Execute(const QString& pStatement)
{
    const TDBConnectionPtr connection = TDBConnectionPool::ForThread(fConnectionString, 10, 900);
    // Stays -1 when the connection reports no count. Callers differ on it: the propagation loop
    // gives up on 0 only, while the loop over the children's flags ends on -1 too.
    qint64 affected = -1;
    connection->Execute(pStatement, {}, false, &affected);
    return affected;
}

void TSynchronizeDatabaseValuesWorkItem::DoWork()
{
    if (!fRoot || !fRootDatabase || fConnectionString.isEmpty())
        return;
    const TDateTime start = Now();
    // Set before the first statement, so each way Run can answer false, a stop or a lack of
    // progress, ends with this text without setting it.
    fErrorText = SysErrorMessage(WinError::CANCELLED);
    try {
        {
            // The thread's connection, which the statements below use too.
            const TDBConnectionPtr connection = TDBConnectionPool::ForThread(fConnectionString, 10, 900);
            // Held for the assignment only. Holding it during Run would block Terminate until the
            // statement it wants to cancel had ended.
            const std::lock_guard<std::mutex> lock(fConnectionLock);
            fConnection = connection;
        }
        if (Run(start))
            fErrorText.clear();
    } catch (const EOleException& e) {
        // A statement ended by the stop: the status says it was cancelled.
        if (!TerminateRequested()) {
            fErrorText = e.Message();
            if (fRaiseExceptionOnError)
                LogDatabaseError(e.Message(), QString(), 1, 0);
        }
    }
    // Taken back under the lock, so a late Terminate finds no connection and cannot cancel a
    // statement that other work runs on this thread's connection.
    const std::lock_guard<std::mutex> lock(fConnectionLock);
    fConnection.reset();
}

void TSynchronizeDatabaseValuesWorkItem::Terminate()
{
    // The stop is requested before the statement is cancelled. The other way round, the resulting
    // exception could reach DoWork while TerminateRequested is still false and be recorded as a
    // database error.
    TBasicWorkItem::Terminate();
    const std::lock_guard<std::mutex> lock(fConnectionLock);
    if (fConnection)
        fConnection->CancelStatement();
}

void TSynchronizeDatabaseValuesWorkItem::DropNestedFlagsIndex(TDBConnection& pConnection, TDBType pDialect)
{
    // On the item's own connection: the gateway's connection serves the
    // window's thread only.
    const QString index = IndexName(fFoldersTable, QStringLiteral("5"), pDialect);
    const QString exists = IndexExistsQuery(pDialect, index, fQualifiedFoldersTable);
    if (exists.isEmpty())
        return;
    const TDBRecordSetPtr found = pConnection.Query(exists);
    const bool present = found && !found->Eof();
    // Closed before the drop, so that no result on the folders table is open when its index goes.
    if (found)
        found->Close();
    if (present)
        Execute(TDbUtils::GetDropIndexQuery(index, fQualifiedFoldersTable, pDialect));
}

// True only when every step ran. The stop is tested before each statement, because a stop that
// arrives between two statements finds nothing to cancel.
bool TSynchronizeDatabaseValuesWorkItem::Run(TDateTime pStart)
{
    const TDBType dialect = fRootDatabase->GetCurrentDB();
    const TDBConnectionPtr connection = TDBConnectionPool::ForThread(fConnectionString, 10, 900);
    if (Terminated())
        return false;
    Execute(GetRefreshFilesParentNSLeftQuery(dialect, fPrefix));

    // Parents grow over the children that reach beyond them, until none does.
    for (;;) {
        if (Terminated())
            return false;
        const TDBRecordSetPtr rows = connection->Query(GetMaxOverflowingChildNSRightQuery(dialect, fPrefix));
        // No record set, no row and a null maximum all count as 0, which ends the loop.
        const qint64 overflow = rows && !rows->Eof() && !rows->IsNull(0) ? rows->Field(0).toLongLong() : 0;
        if (rows)
            rows->Close();
        if (overflow < 1)
            break;
        if (Terminated())
            return false;
        // A statement that changes nothing would bring the same answer again.
        if (Execute(GetPropagateNSRightQuery(int(overflow), dialect, fPrefix)) == 0)
            return false;
    }

    if (Terminated())
        return false;
    Execute(GetClearDetectedFlagOfDeletedFoldersQuery(dialect, fPrefix));
    DropNestedFlagsIndex(*connection, dialect);
    // One level of a vanished subtree per run: runs until a run changes
    // nothing, however deep the subtree is.
    const QString children = GetClearDetectedFlagOfChildrenQuery(dialect, fPrefix);
    // The last run, which changes nothing, is counted too: with three levels to clear, runs 1 to 3
    // change rows, run 4 changes none, and the count is 4.
    fChildFlagRuns = 0;
    for (;;) {
        if (Terminated())
            return false;
        ++fChildFlagRuns;
        if (Execute(children) <= 0)
            break;
    }
    // Folders and files get the same deletion time, the moment DoWork began, however long the
    // steps before took.
    for (const QString& statement : {GetMarkUndetectedFoldersDeletedQuery(dialect, fPrefix, -1, -1, pStart),
                                     GetResetUndetectedFilesQuery(dialect, fPrefix),
                                     GetMarkUndetectedFilesDeletedQuery(dialect, fPrefix, -1, -1, pStart)}) {
        if (Terminated())
            return false;
        Execute(statement);
    }

    // Live folders below deleted ones take a deletion time, level by level;
    // the ids go in statements of bounded length.
    QSet<int> dated;
    for (;;) {
        if (Terminated())
            return false;
        QList<int> ids;
        const TDBRecordSetPtr rows = connection->Query(GetLiveFoldersUnderDeletedQuery(dialect, fPrefix));
        for (; rows && !rows->Eof(); rows->MoveNext()) {
            // A null or unreadable id converts to 0 and is dropped by the test below.
            const int id = rows->Field(0).toInt();
            if (id > 0)
                ids << id;
        }
        if (rows)
            rows->Close();
        if (ids.isEmpty())
            break;
        // A folder that is still live after it was dated would come back for ever.
        bool again = false;
        // One repeated id is enough to give up. If round one dated 7 and 8, a second round with 9
        // goes on, but one with 8 and 9 ends the repair as not done.
        for (int id : ids)
            again = again || dated.contains(id);
        if (again)
            return false;
        // One time for the whole round, so folders of the same round agree even when several
        // statements date them.
        const TDateTime now = Now();
        // 1200 ids make three statements of 500, 500 and 200; mid() stops at the end of the list.
        for (qsizetype from = 0; from < ids.size(); from += IdsPerStatement) {
            if (Terminated())
                return false;
            Execute(GetSetFoldersDeletionTimeQuery(fPrefix, ids.mid(from, IdsPerStatement), now));
        }
        for (int id : ids)
            dated.insert(id);
    }
    // A stop that came during the last query still makes the repair count as not done.
    return !Terminated();
}
