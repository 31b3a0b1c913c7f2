#pragma once

#include "ChangeJournalInfo.h"
#include "WorkItem.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class TServiceDataBase;
class TServiceDataBaseList;
struct TFileRow;
struct TFolderRow;

// The one work item that drains the change-journal queue and applies each
// record to its root's tables: what appeared is added (a new folder with
// everything below it), what changed is updated, what vanished is dated
// deleted. Before a record is applied, later records that make it pointless
// are taken out of the queue.
class TProcessChangeJournalWorkItem : public TBasicWorkItem {
public:
    TProcessChangeJournalWorkItem(std::shared_ptr<TChangeJournalQueue> pQueue, QString pConnectionString,
                                  bool pReportToEventLog);
    ~TProcessChangeJournalWorkItem() override;

    void DoWork() override;

    // The process-wide settings the controller keeps: the wait while the
    // queue is empty (ms) and the change-journal log switch.
    static void SetProcessInterval(int pMilliseconds);
    static int ProcessInterval();
    static void SetLogging(bool pValue);
    static bool Logging();
    // The log line of a record: to the file named by the registry value
    // "ChangeJournalLogFileName", else to the event log.
    static void WriteChangeJournalLog(const TChangeJournalInfo& pRecord, const QString& pText,
                                      const QString& pPath, int pEventType = 4);

    // A record that could not be applied (the item ended on an error): its
    // root is asked for an update scan. Called on the item's thread.
    std::function<void(int pRootID)> OnRootNeedsScan;
    // Whether the root is being scanned: its records are left alone, and a
    // record under way is given up (the scan sees what it would have added).
    std::function<bool(int pRootID)> RootInScan;
    // Held while a record is applied: who takes a root into a scan waits
    // on it for the record under way to end.
    std::mutex& WorkLock() { return fWorkLock; }
    // The writers could not be made: the records stay queued.
    bool ConnectionFailed() const { return fConnectionFailed; }

private:
    void CreateDatabases();
    TServiceDataBase* Writer(const TChangeJournalInfo& pRecord);
    void ProcessUSNRecord(const TChangeJournalInfo& pRecord);
    bool ExistsInDatabase(const TChangeJournalInfo& pRecord);
    void DeleteIfNotOnDisk(const TChangeJournalInfo& pRecord);
    void AddToDatabase(const TChangeJournalInfo& pRecord);
    void AddFileToDatabase(const TChangeJournalInfo& pRecord);
    void AddFolderToDatabase(const TChangeJournalInfo& pRecord);
    // Inserts the folder's files and sub-folders (the folder's row is there).
    void ScanNewFolder(TServiceDataBase& pDB, const QString& pPath, qint64 pFRN, bool pFollow);
    void ModifyInDatabase(const TChangeJournalInfo& pRecord, bool pStreamsOnly);
    QString ElementPath(const TChangeJournalInfo& pRecord, int* pParentNSLeft = nullptr);

    // Queue look-ahead (under the queue's lock).
    int ExistsInChangeJournalQueue(const TChangeJournalInfo& pRecord, quint32 pMask);
    void RemoveFromQueueUpTo(const TChangeJournalInfo& pRecord, int pLastIndex);
    void RemoveDuplicatesFromQueue(const TChangeJournalInfo& pRecord, quint32 pMask);
    void RemoveChildsFromChangeJournalQueue(const TChangeJournalInfo& pRecord, quint64 pFolderFRN);
    bool WaitInterval(int pMilliseconds);

    std::shared_ptr<TChangeJournalQueue> fChangeJournalQueue;
    QString fConnectionString;
    std::unique_ptr<TServiceDataBaseList> fDatabases;
    bool fConnectionFailed = false;
    bool fReportToEventLog = false;
    std::mutex fWorkLock;
    int fRootID = 0; // of the record under way
};
