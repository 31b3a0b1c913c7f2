#pragma once

// The scan service's entries in the machine's event log (below the data
// folder, which the test environment points at the test's temporary folder),
// read back through the log's own reader: only those written since the mark
// was taken, under the service's source, in order.
#include "EventLogStore.h"

#include <QList>
#include <QPair>
#include <QString>

class TAgentEventLog {
public:
    TAgentEventLog()
    {
        // Entries of a test have no business in the machine's syslog.
        TEventLogStore::SetSyslogMirror(false);
        Clear();
    }
    ~TAgentEventLog() { TEventLogStore::SetSyslogMirror(true); }
    TAgentEventLog(const TAgentEventLog&) = delete;
    TAgentEventLog& operator=(const TAgentEventLog&) = delete;

    // Forgets what is in the log so far.
    void Clear()
    {
        const TEventLogStore log;
        fNext = log.Count() == 0 ? 0 : log.OldestRecord() + log.Count();
    }

    // Text and type of each entry the service wrote since the mark.
    QList<QPair<QString, int>> Read() const
    {
        const TEventLogStore log;
        QList<QPair<QString, int>> entries;
        const quint32 oldest = log.OldestRecord();
        if (oldest == 0)
            return entries;
        // An empty log at the mark: its first entry is the first one new.
        const quint32 first = fNext == 0 ? oldest : fNext;
        const quint32 position = first < oldest ? 1 : first - oldest + 1;
        for (const TEventLogStoreRecord& r : log.ReadByPosition(position, log.Count()))
            if (r.RecordNumber >= first && r.Source == Source)
                entries.append({r.MessageText, int(r.EventType)});
        return entries;
    }

    static inline const QString Source = QStringLiteral("Harrowmere_Agent");

private:
    quint32 fNext = 0;
};
