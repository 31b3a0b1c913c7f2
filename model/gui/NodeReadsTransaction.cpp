/*
 * Opens a transaction on the connection of a root's reads and commits it when the holder goes. A
 * filled fConnection is the sign that a transaction is open, so the constructor sets it only after
 * BeginTrans has succeeded. Errors are swallowed throughout, since the transaction only wraps the
 * reads and the destructor must not throw.
 */
#include "NodeReadsTransaction.h"

#include "NodeReads.h"

#include <exception>

TNodeReadsTransaction::TNodeReadsTransaction(TCustomRootData* pRoot)
{
    INodeReads* reads = NodeReadsOf(pRoot);
    if (!reads)
        return;
    try {
        TDBConnectionPtr connection = reads->NodeConnection();
        if (connection && connection->Connected()) {
            connection->BeginTrans();
            fConnection = std::move(connection);
        }
    } catch (const std::exception&) {
        fConnection.reset(); // the reads run as before
    }
}

TNodeReadsTransaction::~TNodeReadsTransaction()
{
    End();
}

void TNodeReadsTransaction::End()
{
    if (!fConnection)
        return;
    // The member is emptied before the commit, so a later End, such as the destructor's, does
    // nothing even if the commit failed.
    const TDBConnectionPtr connection = std::move(fConnection);
    fConnection.reset();
    try {
        connection->CommitTrans();
    } catch (const std::exception&) {
        // A failed commit is followed by a rollback, so the connection is not left inside the
        // transaction; an error there has nobody left to handle it.
        try {
            connection->RollbackTrans();
        } catch (const std::exception&) {
        }
    }
}
