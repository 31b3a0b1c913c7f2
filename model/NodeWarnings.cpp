// Kept apart: the event log's entry class and the event-log table's share a name.
#include "NodeReads.h"
#include "WindowsEventLog.h"

void LogNodeWarning(const QString& pText)
{
    TWindowsEventLog::LogError(pText, 2);
}
