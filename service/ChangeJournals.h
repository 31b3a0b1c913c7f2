#pragma once

#include "ChangeJournalInfo.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <mutex>

class TCustomRootData;
class TProcessChangeJournalWorkItem;
class TScanController;
class TWorkerThreadPool;

// The scan controller's change journals: one reader per file system that
// holds a root following its changes (USE_CHGJRL), the shared queue of
// their records and the work item that applies them.
//
// Every record goes to each root whose tree holds its folder (two roots on
// one file system, or one inside another, each get their own copy). While a
// root is scanned, its queued records are dropped and its new ones held;
// after the scan they are applied. What a reader may have missed (before it
// listened, a full kernel queue, a read error, a record that could not be
// applied) gets the root an update scan, asked as the GUI asks.
//
// All operations but the readers' handlers run on the service thread.
class TChangeJournals {
public:
    // Records held for a root in scan; past this the root gets a new scan.
    static constexpr int HeldRecordsLimit = 200000;

    explicit TChangeJournals(TScanController& pController);
    ~TChangeJournals();
    TChangeJournals(const TChangeJournals&) = delete;
    TChangeJournals& operator=(const TChangeJournals&) = delete;

    // Listening starts for the roots that need it and stops for the others.
    void UpdateChangeJournals();
    void StopAllChangeJournals();
    // The service ends: listening stops and the processing ends before the
    // connection goes.
    void Shutdown();
    void PrepareChangeJournalBeforeScan(TCustomRootData* pRoot);
    void PrepareChangeJournalAfterScan(TCustomRootData* pRoot);
    void PauseChangeJournals();
    void ContinueChangeJournals();
    // Each controller turn: writes the update scans asked for and restarts
    // the processing when it ended.
    void Step();

    // Roots listened to, and the drives with a reader.
    QList<int> ListenedRoots() const;

private:
    struct TRootEntry {
        int RootID = 0;
        QString Path;
        QString TablePrefix;
        QString Drive;
        bool FollowReparsePoints = false;
        bool Streams = false;
        bool Held = false;
        QList<TChangeJournalInfoPtr> HeldRecords;
    };

    void AddToChangeJournalQueue(const QString& pDrive, const TUsnRecord& pRecord);
    void Gap(const QString& pDrive, const QString& pWhy);
    bool NeedsJournal(TCustomRootData* pRoot) const;
    void StartChangeJournal(TCustomRootData* pRoot);
    void StopUnneededChangeJournals();
    void RemoveFromChangeJournalQueue(int pRootID);
    void EnsureChangeJournalProcessing();
    void RequestScan(int pRootID);
    void Log(const QString& pText, int pType) const;

    TScanController& fController;
    // Journals are made, paused and removed under this lock (service thread).
    std::mutex fChangeJournalLock;
    std::map<QString, std::unique_ptr<TChangeJournal>> fChangeJournals;
    // The roots listened to, read by the readers' threads.
    mutable std::mutex fRootsLock;
    QHash<int, TRootEntry> fRoots;
    QSet<int> fScanRequests;
    QSet<int> fFailureMarked;
    // Roots whose listening failed are tried again from this tick count on.
    QHash<int, quint64> fRetryAfter;
    std::shared_ptr<TChangeJournalQueue> fChangeJournalQueue;
    std::unique_ptr<TWorkerThreadPool> fChangeJournalThreadPool;
    std::shared_ptr<TProcessChangeJournalWorkItem> fItem;
    bool fPaused = false;
};
