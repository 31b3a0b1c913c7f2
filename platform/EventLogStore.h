#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The machine's event log: an append-only store of our own below the data
// folder, one file per log ("Application" by default), shared by every
// program of the installation. Each entry is also mirrored to syslog.
//
// Entries are kept one per line, fields separated by tabs, with backslash,
// tab, CR and LF escaped, so that a damaged or half-written line costs only
// itself. Writers take an exclusive lock on the file for each append, readers
// a shared one, so two processes can write to the same log.
//
// A log is bounded like the system logs it stands in for: when an append
// takes the file past its maximum size, the oldest entries are dropped until
// it holds at most three quarters of it (the file is written anew beside the
// old one and renamed over it, so a crash leaves one or the other). Record
// numbers go on counting. Record numbers and times grow line by line, so a
// query finds its first entry by bisecting the file and reads only the
// entries it answers with.

// Event types as the system numbers them.
namespace EventLogType {
constexpr quint32 Error = 1;
constexpr quint32 Warning = 2;
constexpr quint32 Information = 4;
constexpr quint32 AuditSuccess = 8;
constexpr quint32 AuditFailure = 16;
} // namespace EventLogType

struct TEventLogStoreRecord {
    quint32 RecordNumber = 0;
    QDateTime TimeGenerated; // UTC
    quint32 EventType = 0;
    quint32 Category = 0;
    QString Source;
    quint32 EventID = 0;
    QString UserName;
    QString Computer;
    QString MessageText;
    QString BinData;
};

class TEventLogStore {
public:
    // The size a log grows to unless told otherwise, and the least it may be
    // told.
    static constexpr qint64 DefaultMaxSize = 20 * 1024 * 1024;
    static constexpr qint64 MinMaxSize = 64 * 1024;

    // The store of one log; the folder defaults to "eventlog" below the data
    // folder of the installation. maxSize bounds the file (at least
    // MinMaxSize; 0 or less: DefaultMaxSize).
    explicit TEventLogStore(const QString& logName = QStringLiteral("Application"),
                            const QString& folder = QString(), qint64 maxSize = DefaultMaxSize);

    const QString& LogName() const { return fLogName; }
    QString FilePath() const;

    // Appends one entry stamped with the current UTC time, the process user
    // and this computer's name; answers its record number, 0 when it could
    // not be written. Never throws.
    quint32 Append(quint32 eventType, const QString& source, quint32 eventId, const QString& text,
                   quint32 category = 0, const QString& binData = QString()) noexcept;

    qint64 MaxSize() const { return fMaxSize; }

    // Number of entries (the record numbers from the oldest to the newest)
    // and the record number of the oldest (0 when empty); each reads the
    // first and the last lines only.
    quint32 Count() const;
    quint32 OldestRecord() const;

    // Entries from the 1-based position (the oldest record's number is
    // position 1) on, at most count of them, in record order. Positions
    // outside the log give none; pEntries (when given) receives the count of
    // entries seen by the same read.
    QList<TEventLogStoreRecord> ReadByPosition(quint32 position, quint32 count,
                                               quint32* pEntries = nullptr) const;
    // Entries strictly after (after set) or strictly before the time.
    QList<TEventLogStoreRecord> ReadByDate(const QDateTime& time, bool after) const;
    QList<TEventLogStoreRecord> ReadAll() const;

    // Mirroring to syslog is on unless switched off (the process-wide switch).
    static void SetSyslogMirror(bool enabled);
    static bool SyslogMirror();

    // One line of the store's file and back (exposed for tests of damaged files).
    static QByteArray EncodeRecord(const TEventLogStoreRecord& record);
    static bool DecodeRecord(const QByteArray& line, TEventLogStoreRecord& record);

private:
    QString fLogName;
    QString fFolder;
    qint64 fMaxSize;
};
