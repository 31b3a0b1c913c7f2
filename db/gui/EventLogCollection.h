#pragma once

#include "DBConnection.h"
#include "EventLogEntry.h"

#include <memory>

// The event-log rows of a root (all roots for an ID of 0 or below) whose
// original path matches the pattern ("*" for any), read once in the order
// the database gives them. Read errors leave the collection empty; they are
// written to the event log when post-scan actions are in use.
class TEventLogCollection {
public:
    TEventLogCollection(const TDBConnectionPtr& connection, int rootId,
                        const QString& pathPattern = QString(), bool logErrors = true);
    ~TEventLogCollection();

    // The entry of the current row, then the next row; null when empty.
    std::unique_ptr<TEventLogEntry> GetNext();
    bool Empty() const;
    // The number of rows; -1 when there were none to count.
    int Count() const { return fCount; }
    TDBRecordSetPtr RecSet() const { return fRecordSet; }

private:
    TDBRecordSetPtr fRecordSet;
    int fCount = -1;
};
