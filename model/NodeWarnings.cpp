#include "CustomDataBase.h"
#include "NodeReads.h"

void LogNodeWarning(const QString& pText)
{
    // A node's warnings are about reads of the database: they take the
    // database layer's road to the event log (passwords masked).
    LogDatabaseError(pText, QString(), 2, 0);
}
