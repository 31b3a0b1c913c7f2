#pragma once

#include "ChangeJournal.h"
#include "KovTypes.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>

// One queued change-journal record, with the root it was routed to.
struct TChangeJournalInfo {
    TUsnRecord USNRecord;
    // The journal's number after this record.
    qint64 NextUsn = 0;
    QString Drive;
    // The data-table prefix of the root (ending in "_") and its ID and path.
    QString TablePrefix;
    int RootID = 0;
    QString RootPath;
    bool FollowReparsePoints = false;

    // The record's time as a local date-time; now when it has none.
    TDateTime TimeStamp() const;
    bool SameElement(const TChangeJournalInfo& other) const
    {
        return other.USNRecord.ParentFileReferenceNumber == USNRecord.ParentFileReferenceNumber &&
               other.USNRecord.FileName == USNRecord.FileName && other.Drive == Drive &&
               other.TablePrefix == TablePrefix;
    }
};
using TChangeJournalInfoPtr = std::shared_ptr<TChangeJournalInfo>;

// The records waiting to be applied, in arrival order, shared by the
// journals' listener threads, the processing work item and the controller:
// every look and every change holds Lock.
struct TChangeJournalQueue {
    std::recursive_mutex Lock;
    QList<TChangeJournalInfoPtr> Items;
};
