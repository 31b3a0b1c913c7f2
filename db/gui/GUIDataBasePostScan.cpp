// The post-scan action of a root in POSTSCANACTIONS.
#include "GUIDataBase.h"

#include "Format.h"

// Updates the root's row when overriding is asked for and one exists, and inserts otherwise.
// Without overriding, existing rows are not looked for.
void TGUIDataBase::InsertIntoPostScanActions(int rootId, const QString& actionsAsXML,
                                             const QString& conditionsAsXML, bool overrideExistingRootAction)
{
    if (!TableExists(PostScanActionsTableName()))
        CreatePostScanActionsTable();
    // TableExists is asked with the bare table name; the statements need the one qualified with
    // the database name prefix.
    const QString table = PostScanActionsTableName(DatabaseNamePrefix());
    // The service parses both texts as whole XML documents: they are stored
    // whole, never cut.
    if (overrideExistingRootAction && PostScanActionForRootExists(rootId))
        ExecuteQuery("UPDATE " + table +
                         " SET CONDITIONAL=?, ACTIONS=? WHERE ROOT_ID=" + QString::number(rootId),
                     {conditionsAsXML, actionsAsXML}, false, true, 2);
    else
        ExecuteQuery("INSERT INTO " + table + " (ROOT_ID, CONDITIONAL, ACTIONS) VALUES (" +
                         QString::number(rootId) + ", ?, ?)",
                     {conditionsAsXML, actionsAsXML}, false, true, 2);
}

bool TGUIDataBase::PostScanActionForRootExists(int rootId)
{
    if (!TableExists(PostScanActionsTableName()))
        return false;
    // The record set belongs to the gateway, so the lock spans the query, the test and the close.
    std::lock_guard lock(fLock);
    const bool found = ExecuteQuery(Format("SELECT %s FROM %s fo WHERE ROOT_ID=%d",
                                           {QStringLiteral("ACTION_ID"),
                                            PostScanActionsTableName(DatabaseNamePrefix()), rootId})) &&
                       !RecordSetEmpty();
    CloseRecordSet();
    return found;
}

void TGUIDataBase::QueryFirstPostScanAction(int rootId, QString& actionsXML, QString& conditionalsXML)
{
    // Cleared before anything can return, so a missing table, a failed query and a root without a
    // row all give two empty texts.
    actionsXML.clear();
    conditionalsXML.clear();
    if (!TableExists(PostScanActionsTableName()))
        return;
    std::lock_guard lock(fLock);
    if (ExecuteQuery(Format("SELECT %s FROM %s fo WHERE ROOT_ID=%d",
                            {QStringLiteral("ACTION_ID, CONDITIONAL, ACTIONS"),
                             PostScanActionsTableName(DatabaseNamePrefix()), rootId})) &&
        !RecordSetEmptyOrNull()) {
        // Fields count from 0 in the order of the select list: ACTION_ID is 0, CONDITIONAL 1 and
        // ACTIONS 2. Changing that list means changing these numbers.
        conditionalsXML = GetStrReturnValue(1);
        actionsXML = GetStrReturnValue(2);
    }
    CloseRecordSet();
}

void TGUIDataBase::DeletePostScanActions(int rootId)
{
    // Unlike the insert, a deletion does not create the table: without it there is nothing to
    // delete.
    if (!TableExists(PostScanActionsTableName()))
        return;
    ExecuteQuery("DELETE FROM " + PostScanActionsTableName(DatabaseNamePrefix()) +
                     " WHERE ROOT_ID=" + QString::number(rootId),
                 {}, false, true, 2);
}
