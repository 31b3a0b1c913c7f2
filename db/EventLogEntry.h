#pragma once

#include "KovTypes.h"

#include <QString>

class TDBRecordSet;

// Columns of a post-scan event-log entry.
enum TEventLogData {
    el_id,
    el_eventtime,
    el_eventid,
    el_rootid,
    el_describtion,
    el_originalpath,
    el_destinationpath,
    el_none
};

// The column of the GUI's post-scan log list shown in each list column.
TEventLogData PostScanColumnToEventLogData(int column);
// "Move Files After Scan" for event 16; empty for every other event.
QString EventIdToName(int eventId);

// One row of the EVENTLOG table.
class TEventLogEntry {
public:
    TEventLogEntry() = default;
    // Reads the first seven fields of the current row in the table's column
    // order (ID, EVENTTIME, EVENT_ID, ROOT_ID, DISCRIBTION, ORIGINALPATH,
    // DESTINATIONPATH); Null gives 0 or an empty text.
    explicit TEventLogEntry(const TDBRecordSet& recordSet);

    int Id() const { return fId; }
    TDateTime EventTime() const { return fEventTime; }
    int EventId() const { return fEventId; }
    int RootId() const { return fRootId; }
    const QString& Discribtion() const { return fDiscribtion; }
    const QString& OriginalFullPath() const { return fOriginalFullPath; }
    const QString& DestinationFullPath() const { return fDestinationFullPath; }
    // The folder parts of the full paths, with their trailing delimiter.
    QString OriginalPath() const;
    QString DestinationPath() const;

    // Ascending order by the column: numbers as numbers, event ids by their
    // names, texts ignoring case; el_none compares equal.
    int Compare(const TEventLogEntry& other, TEventLogData column) const;
    // The texts of the columns except the time, whose display format belongs
    // to the options (el_eventtime gives the stored day number here).
    QString GetText(TEventLogData column) const;

    // Moves a file that a post-scan action moved back to where it was (event
    // 16 only, and only when the destination is still a regular file). The
    // action's own stub is removed first: a symbolic link at the old path
    // that points to the destination, or the launcher "<old path>.desktop".
    // Anything else at the old path stays, and nothing is restored. The move
    // never replaces a file and keeps owner, mode and times; when it fails,
    // the stub is put back. False (pReason, when given, says why) when
    // nothing was restored.
    bool RestoreFile(QString* pReason = nullptr) const;
    bool DestinationExists() const;

    int fId = 0;
    TDateTime fEventTime = 0;
    int fEventId = 0;
    int fRootId = 0;
    QString fDiscribtion;
    QString fOriginalFullPath;
    QString fDestinationFullPath;
};
