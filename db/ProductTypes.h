#pragma once

#include "DBExceptions.h"
#include "KovTypes.h"
#include "ViewTypes.h"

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
    // 16 only, and only when the destination exists): a shortcut left at the
    // source is removed, the file copied back and the moved copy deleted.
    // Returns false when nothing was restored.
    bool RestoreFile() const;
    bool DestinationExists() const;

    int fId = 0;
    TDateTime fEventTime = 0;
    int fEventId = 0;
    int fRootId = 0;
    QString fDiscribtion;
    QString fOriginalFullPath;
    QString fDestinationFullPath;
};

enum TSizeIncreaseFlag { sif_None, sif_IsSet, sif_IsCalculating, sif_CalculationFailed };

// The growth of a size over a period.
class TSizeIncrease {
public:
    TSizeIncrease() = default;
    explicit TSizeIncrease(qint64 relatedSize) { fRelatedSize = relatedSize; }

    void Assign(const TSizeIncrease& other) { *this = other; }
    void Reset() { *this = TSizeIncrease(); }
    // Add and SetValues mark the value set and no longer calculating; a
    // failed calculation stays marked.
    void Add(const TSizeIncrease& other);
    void Sub(const TSizeIncrease& other);
    void SetValues(qint64 sizeChange, int fileChange);

    qint64 Size() const { return fSize; }
    int Files() const { return fFiles; }
    qint64 RelatedSize() const { return fRelatedSize; }
    void SetRelatedSize(qint64 v) { fRelatedSize = v; }
    bool IsSet() const { return fFlags.Contains(sif_IsSet); }
    bool IsCalculating() const { return fFlags.Contains(sif_IsCalculating); }
    void SetIsCalculating(bool v);
    bool CalculationFailed() const { return fFlags.Contains(sif_CalculationFailed); }
    // Setting it also ends the calculation.
    void SetCalculationFailed(bool v);
    bool CalculationNeeded() const { return !IsSet() && !IsCalculating(); }

    // The growth in percent of the earlier size (related size - change); 0
    // when there was no earlier size.
    double Percent() const;
    // The text shown while the value is not set: "(calculating...)",
    // "(calculation failed)" or "(not available)".
    QString StatusText() const;
    // Order of the size change (then the related size); a set value sorts
    // after an unset one, two unset values give -1.
    int CompareSizeChange(const TSizeIncrease& other) const;
    int ComparePercent(const TSizeIncrease& other) const;

    // vt_Size: the related size; the size-change view types: the size change;
    // vt_FilesChange: the file change; -1 for other view types.
    qint64 GetPlainSizeValue(TViewType viewType) const;
    // Order for a view type: vt_Size by related size, the size changes by
    // CompareSizeChange, vt_SizeChangePercent by ComparePercent; 0 otherwise.
    int Compare(const TSizeIncrease& other, TViewType viewType) const;

    // Stored bit values of the flags (2, 4, 8).
    quint32 FlagBits() const;

private:
    qint64 fSize = 0;
    qint64 fRelatedSize = 0;
    int fFiles = 0;
    TEnumSet<TSizeIncreaseFlag, 8> fFlags;
};

// The error returned to automation clients.
class EHarrowmereOLEException : public EOleException {
public:
    EHarrowmereOLEException(const QString& message, qint64 errorCode) : EOleException(message, errorCode) {}
};
