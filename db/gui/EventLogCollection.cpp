/*
 * Runs the event-log query once in the constructor and then works as a forward-only reader:
 * GetNext hands out entries until the record set is at its end, which is what Empty reports.
 */
#include "EventLogCollection.h"

#include "DBExceptions.h"
#include "GUIDataBase.h"
#include "SchemaSQL.h"

TEventLogCollection::TEventLogCollection(const TDBConnectionPtr& connection, int rootId,
                                         const QString& pathPattern, bool logErrors)
{
    if (!connection || !connection->Connected())
        return;
    const TBoundQuery q = EventLogSelectQuery(rootId, pathPattern, connection->DBType());
    try {
        fRecordSet = connection->Query(q.SQL, q.Values);
        if (!fRecordSet->Eof())
            fCount = fRecordSet->RecordCount();
    } catch (const EOleException& e) {
        // Without a record set, Empty is true and GetNext gives null.
        fRecordSet.reset();
        if (logErrors)
            TGUIDataBase::LogErrorToEventLog("Database error: \r\n" + e.Message(), 1, false);
    }
}

TEventLogCollection::~TEventLogCollection()
{
    // An exception leaving the destructor would end the program.
    try {
        if (fRecordSet)
            fRecordSet->Close();
    } catch (...) {
    }
}

bool TEventLogCollection::Empty() const
{
    return !fRecordSet || !fRecordSet->Active() || fRecordSet->Eof();
}

std::unique_ptr<TEventLogEntry> TEventLogCollection::GetNext()
{
    if (Empty())
        return nullptr;
    // Built before MoveNext, because the entry is constructed from the current row.
    auto entry = std::make_unique<TEventLogEntry>(*fRecordSet);
    fRecordSet->MoveNext();
    return entry;
}
