/*
 * Redirects the event log through a static setter, so each test's teardown must reset it.
 */
#include "WindowsEventLog.h"

#include <QString>

void SetEventLogFolder(const QString& folder)
{
    TWindowsEventLog::SetStoreFolder(folder);
}
