#pragma once

#include "Exceptions.h"
#include "KovTypes.h"

#include <QList>
#include <QString>

// The system's event log for errors no user sees (the scan service, unattended
// runs, start-up before the main form) and for errors that must outlast the
// program. Entries go to the machine's event store (EventLogStore.h), which
// also mirrors them to syslog. Every password value in an entry is masked
// before it is stored.

// Misuse of TKOVEventLog: a missing log or source name, a bad position.
class EKovEventLogException : public EKovException {
public:
    using EKovException::EKovException;
};

// One entry as read from the store.
struct TKOVEventRecord {
    quint32 RecordNumber = 0;
    TDateTime DateTime = 0; // local time
    quint32 EventType = 0;
    quint32 Category = 0;
    QString EventSource;
    QString Computer;
    quint32 EventID = 0;
    QString MessageText;
    QString UserName;
    QString BinData;
};

// In a namespace of its own: the database's event list has a row class of the
// same name, and both end up in one program.
namespace SystemEventLog {

class TEventLogEntry {
public:
    explicit TEventLogEntry(const TKOVEventRecord& record);

    quint32 RecordNumber() const { return fRecordNumber; }
    TDateTime DateTime() const { return fDateTime; }
    quint16 EventID() const { return fEventID; }
    quint32 EventType() const { return fEventType; }
    quint32 Category() const { return fCategory; }
    const QString& EventSource() const { return fSource; }
    const QString& Computer() const { return fComputer; }
    const QString& UserName() const { return fUserName; }
    const QString& MessageText() const { return fMessageText; }
    const QString& BinData() const { return fBinData; }

private:
    quint32 fRecordNumber;
    TDateTime fDateTime;
    quint32 fEventType;
    quint32 fCategory;
    QString fSource;
    QString fComputer;
    quint16 fEventID; // the low 16 bits of the record's event id
    QString fUserName;
    QString fMessageText;
    QString fBinData;
};
using TEventLogEntryList = QList<TEventLogEntry>;

} // namespace SystemEventLog

// One event log and one event source. Sources need no registration here:
// setting a source only names the entries written later. Not thread-safe.
class TKOVEventLog {
public:
    // An empty source means the application's title. The folder of the store
    // defaults to the installation's event folder (tests pass their own).
    TKOVEventLog(const QString& pLogName, const QString& pSourceName,
                 const QString& pStoreFolder = QString());
    ~TKOVEventLog();
    TKOVEventLog(const TKOVEventLog&) = delete;
    TKOVEventLog& operator=(const TKOVEventLog&) = delete;

    // The machine settings' key of a log: its value "MaxSize" (bytes, at
    // least 64 KiB) bounds the log, whose oldest entries are dropped first
    // (20 MiB when it is not set).
    static QString SettingsKey(const QString& pLogName);

    const QString& LogName() const { return fLogName; }
    const QString& EventSourceName() const { return fEventSourceName; }
    void SetEventSourceName(const QString& pSourceName);
    // Number of entries in the log and the record number of the oldest.
    quint32 Entries() const;
    quint32 OldestEntry() const;

    // Makes an empty log; an empty source raises Exception.
    void CreateEventLog(const QString& pLogName, const QString& pSource);
    bool Exists(const QString& pLogName) const;
    // With pDeleteLog the whole log goes; otherwise only the source's
    // registration would, and there is none to remove. True when something
    // was deleted.
    bool Delete(const QString& pLogName, const QString& pSource, bool pDeleteLog);

    // Never raises; true when the entry was written.
    bool WriteEntry(const QString& pMessage, quint32 pEventType, const QString& pRawData = QString(),
                    quint32 pCategory = 0, quint32 pEventID = 0);
    bool WriteError(const QString& pMessage, const QString& pRawData = QString(), quint32 pCategory = 0,
                    quint32 pEventID = 0);
    bool WriteWarning(const QString& pMessage, const QString& pRawData = QString(), quint32 pCategory = 0,
                      quint32 pEventID = 0);
    bool WriteInformation(const QString& pMessage, const QString& pRawData = QString(), quint32 pCategory = 0,
                          quint32 pEventID = 0);
    bool WriteSuccessAudit(const QString& pMessage, const QString& pRawData = QString(),
                           quint32 pCategory = 0, quint32 pEventID = 0);
    bool WriteFailureAudit(const QString& pMessage, const QString& pRawData = QString(),
                           quint32 pCategory = 0, quint32 pEventID = 0);

    // Entries from the 1-based position (counted from the oldest), at most
    // pCount of them. A count below 1 raises EInvalidArgumentValue, a
    // position outside the log EKovEventLogException.
    SystemEventLog::TEventLogEntryList ReadLogEntries(int pPosition, int pCount) const;
    // Entries strictly after (pAfter) or strictly before the local date-time.
    SystemEventLog::TEventLogEntryList ReadLogEntries(TDateTime pDateTime, bool pAfter) const;
    // Every entry; none for an empty log.
    SystemEventLog::TEventLogEntryList ReadAllLogEntries() const;

private:
    QString StoreFolder() const;

    QString fLogName;
    QString fEventSourceName;
    QString fStoreFolder;
};

// The event log as the rest of the system uses it: entries in the
// "Application" log under the application's source, through one shared writer.
class TWindowsEventLog {
public:
    TWindowsEventLog() = delete;

    // Writes the trimmed text (and, when asked, the call stack) under the
    // source (empty: the application's title). Callable from any thread;
    // never raises; true when written.
    static bool LogError(const QString& pErrorText, quint32 pEventType, quint32 pEventID = 0,
                         const QString& pSourceName = QString(), bool pWithCallStack = false);
    static void InstallRegisterEventLog(const QString& pSourceName = QString());
    // Opens the event log with the desktop's handler; the sources (separated
    // by ";") give the filter text of BuildViewerParameters.
    static void StartEventLog(const QString& pSourceNames);
    static void StartEventLogForCurrentApplication();
    // "/c:APPLICATION " plus, for a non-empty list, a provider filter of the sources.
    static QString BuildViewerParameters(const QString& pSourceNames);

    // The folder of the shared writer's store (empty: the installation's);
    // drops the shared writer. For tests.
    static void SetStoreFolder(const QString& pFolder);
};
