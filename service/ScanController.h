#pragma once

#include "DBConnection.h"
#include "DBType.h"
#include "KovTypes.h"
#include "ThreadScheduling.h"

#include <QMap>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TChangeJournals;
class TCustomRootData;
class TIdleWork;
class TRootList;
class TServiceDataBase;
class TWorkerThreadPool;

// The scan service's brain. Driven about once a second by the service's
// execute loop, it reads the machine-wide settings, keeps the database
// connection open (and reopens it when it changes or fails), polls ROOTS for
// work, acts on the GUI's notification bits, starts at most one scan at a
// time and finishes it afterwards.
//
// Everything runs on the service thread; the root's scan pool only flags the
// end of its last job (on the main thread), and the next step, or the
// shutdown, writes the scan's end.
class TScanController {
public:
    // The machine-wide settings key below HKEY_LOCAL_MACHINE.
    static const QString SettingsKey;
    // What a scan that lost its database is closed with.
    static QString DatabaseFailedText();
    // What a scan stopped with the service is closed with.
    static QString StopText();

    explicit TScanController(bool pStartAfterCreate = false);
    ~TScanController();
    TScanController(const TScanController&) = delete;
    TScanController& operator=(const TScanController&) = delete;

    // ---- lifecycle (service host)
    void StartController();
    // Aborts a running scan ("Service has been stopped/restarted while
    // scanning.") and interrupts every wait of the service thread. Only on
    // the service thread: its scan end and shutdown free the root.
    void StopController();
    bool PauseController();
    bool ContinueController();
    // The service is ending: no further step does anything and waits return.
    void SetTerminating(bool pValue);
    bool Terminating() const { return fTerminating.load(); }
    // The end of the service thread: lets a running scan finish its end on
    // the main thread (at most pMaxWaitMs), then drops the root list, the
    // writer and the connection, which belong to the calling thread.
    void Shutdown(quint32 pMaxWaitMs);

    // ---- one loop turn
    void RefreshSettings();
    void ScanRoots();

    // ---- connection
    const QString& ConnectionString() const { return fConnectionString; }
    // Reconnects when the string differs from the current one or the last
    // poll or connect failed.
    void SetConnectionString(const QString& pValue);
    bool Connected() const;
    TServiceDataBase* DBAccess() const { return fDBAccess.get(); }
    TRootList* RootList() const { return fRootList.get(); }
    int CommandTimeOut() const { return fCommandTimeOut; }
    bool ReportToEventLog() const { return fReportToEventLog; }
    const QString& ServerName() const { return fServerName; }
    // The scheduling priority of the service and its scans ("ServicePriority").
    TThreadPriority Priority() const { return fPriority; }
    // A different value is given to every thread of the service at once.
    void SetPriority(TThreadPriority pValue);

    // ---- scans
    bool ScanActive() const { return fCurrentScanRoot.load() != nullptr; }
    TCustomRootData* CurrentScanRoot() const { return fCurrentScanRoot.load(); }
    void StartScan(TCustomRootData* pRoot, bool pUpdateNextScanTime);
    // Frees the running scan's objects and forgets the root.
    void AbortScan();
    void CheckNotifications();
    // Writes the end of a scan whose jobs are all done (the last rows, the
    // upkeep, the root's row); does nothing before that.
    void ProcessScanEnd();
    // NOTIFICATION and REFRESH_ROOTS back to 0, only while NOTIFICATION still
    // holds the value read: a request the GUI wrote in between stays.
    void ClearNotifications(TCustomRootData* pRoot, quint32 pValueRead);
    // Closes the scans that this computer left "scanning" in ROOTS without a
    // scan running here: those noted as its own (claimed and not closed, as
    // after a crash, a stop or a lost connection) and those of roots that
    // name this computer. A root that any computer may scan and that
    // another service is scanning right now is left alone. The upkeep an
    // update scan had begun is finished first (every file's PARENT_NSLEFT
    // derived again, folder ranges whole), so that the stored tree is the
    // last consistent one; then the row gets the noted message (default
    // "The scan terminated unexpectedly."), LASTSCAN_TIME and no status. A
    // root that cannot be closed now stays noted for the next connect.
    void MarkInterruptedScans();
    bool Paused() const { return fPaused.load(); }
    TChangeJournals* ChangeJournals() const { return fChangeJournals.get(); }

    // ---- test seams
    // Waits on the service thread: answers false when the wait was cut short
    // by a stop. The default waits on the controller's stop signal.
    using TWaitFunction = std::function<bool(quint32 pMilliseconds)>;
    void SetWaitFunction(TWaitFunction pWait) { fWait = std::move(pWait); }
    // The random wait before a root without observing server (below 5000 ms).
    using TRandomWait = std::function<quint32()>;
    void SetRandomWait(TRandomWait pRandom) { fRandomWait = std::move(pRandom); }
    // Waits as the default wait function does.
    bool Wait(quint32 pMilliseconds);
    // The default waits last this many times less (at least 1).
    void SetWaitDivisor(int pDivisor) { fWaitDivisor = pDivisor < 1 ? 1 : pDivisor; }

    // Whether this computer may scan the root: its server list names it (a
    // later entry waits 10 s per entry before it when waiting is asked), or
    // the list is empty and that is enough (after a random wait when asked).
    bool CanBeScannedByServer(TCustomRootData* pRoot, bool pSuccessIfEmpty, bool pWaitIfNeeded);

    // The whole-process event-log writer of the service (type 1, 2, 4).
    static void LogEvent(const QString& pText, int pEventType);

    // On SQL Server a root that keeps no history (or takes only initial
    // scans) is rescanned into fresh tables: its prefix with "NEW_" in front.
    static QString RescanTablePrefix(const QString& pRootPrefix);
    // The end of such a rescan: when the writer filled the fresh tables of a
    // root scanned before and the scan ended complete (not aborted, no error
    // on the root), they take the place of the root's tables. True when they
    // were moved; a failed move raises and leaves the root's tables as they were.
    static bool MoveRescannedTables(TServiceDataBase& pWriter, TCustomRootData& pRoot, bool pScannedBefore);

    // The settings of a scan database's upkeep, read before each scan.
    struct TDatabaseUpkeep {
        bool ShrinkDatabaseBeforeScan = false; // "ShrinkDatabaseBeforeScan"
        bool AutoShrinkDatabase = false;       // "AutoShrinkDatabase"
        bool DropGuiIndexesBeforeScan = true;  // "DropGuiIndexesBeforeScan"
    };
    TDatabaseUpkeep ReadDatabaseUpkeep() const;
    // Before a scan, on SQL Server (and Access, which has no engine here):
    // the database shrunk when asked and its auto-shrink switched to match
    // the setting; on SQL Server a database no root was scanned into yet
    // grows its file by 50 MB at a time.
    static void PrepareScanDatabase(TServiceDataBase& pWriter, const TDatabaseUpkeep& pUpkeep,
                                    bool pFirstScanInDatabase);
    // After a scan: the transaction log shrunk when the database is shrunk
    // before scans; then, unless the scan was aborted (or it was a rescan of
    // an Access file), the indexes and statistics of the scanned tables,
    // which the GUI reads through and which the scan's preparation may have
    // dropped. A table that fails is reported and the next one follows.
    static void FinishScanDatabase(TServiceDataBase& pWriter, const TDatabaseUpkeep& pUpkeep, bool pAborted,
                                   bool pScannedBefore);
    // Warns in the event log when a SQL Server database does not use the
    // simple recovery model; true when it warned.
    static bool WarnUnlessRecoveryModelIsSimple(TServiceDataBase& pWriter);
    static QString RecoveryModelWarning();

    // The checksum and similar-folder work done while no scan runs.
    TIdleWork& IdleWork();

private:
    friend class TIdleWork;
    // Steps of a connect; see the .cpp.
    void Connect(const QString& pConnectionString);
    void CloseConnection();
    void AfterConnectAttempt();
    bool PollForWork();
    void DoIdleWork();
    bool RootIsScanning(int pRootID);
    bool OpenRootDatabase(bool pRetry);
    bool PrepareScan();
    // A scan that could not start keeps its reason in the root's row (and,
    // should the root stay claimed, in the note it is closed with).
    void WriteStartFailure(TCustomRootData* pRoot, const QString& pMessage);

    void MarkScanStart(TCustomRootData* pRoot, bool pDropGuiIndexes);
    void MarkScanEnd(TCustomRootData* pRoot, int pFileCount);
    void LogScanResult(TCustomRootData* pRoot, bool pScannedBefore, int pFileCount);
    void BeforeDeleteRoot(TCustomRootData* pRoot);
    // The roots this service claimed and has not closed, each with the
    // message it is closed with when found still scanning. Kept in a file
    // beside the data so that the next start finds them.
    QMap<int, QString> ScanningNotes() const;
    void WriteScanningNotes(const QMap<int, QString>& pNotes);
    // Answers whether the root was noted already.
    bool NoteScanningRoot(int pRootID, const QString& pMessage);
    void ForgetScanningRoot(int pRootID);
    bool CloseInterruptedScan(int pRootID, const QString& pTablePrefix, const QString& pDataBase,
                              bool pScannedBefore, const QString& pMessage);
    QString RootsTable() const;
    void WriteLastServiceError(int pValue);
    TThreadPriority ReadPriority() const;
    void ApplyPriority();
    int ReadInt(const QString& pName, int pDefault) const;
    bool ReadBool(const QString& pName, bool pDefault) const;

    TDBConnectionPtr fConnection;
    std::unique_ptr<TServiceDataBase> fDBAccess;
    std::unique_ptr<TRootList> fRootList;
    QString fConnectionString;
    QString fServerName;
    int fCommandTimeOut = 300;
    TThreadPriority fPriority = tpNormal;
    // A priority was set in this run: each scan gives it to its threads again.
    bool fPriorityApplied = false;
    bool fReportToEventLog = false;
    bool fRegistryWritable = true;

    std::recursive_mutex fCheckNotificationsLock;
    std::mutex fNotesLock;
    // Set on the service thread when a scan starts, cleared by its end.
    std::atomic<TCustomRootData*> fCurrentScanRoot{nullptr};
    std::atomic<bool> fScanEndDue{false};
    bool fErrorWithinLastQuery = false;
    bool fLogConnectionError = true;
    // The database outside the data folder the log named last.
    QString fAnnouncedDatabase;
    bool fLogErrorIfConnectionStringIsEmpty = true;
    bool fInitialDBConnectionDone = false;
    quint64 fLastRootsUpdate = 0;
    std::atomic<bool> fPaused{false};
    bool fMD5CheckSumsToCalculate = true;
    bool fDirTreeSimToCalculate = true;
    quint64 fLastMD5CheckSumTickCount = 0;
    quint64 fLastDirTreeSimCheckTickCount = 0;
    std::unique_ptr<TIdleWork> fIdleWork;

    std::atomic<bool> fTerminating{false};
    std::mutex fWaitLock;
    std::condition_variable fWaitSignal;
    bool fStopSignalled = false;
    TWaitFunction fWait;
    int fWaitDivisor = 1;
    TRandomWait fRandomWait;
    std::unique_ptr<TChangeJournals> fChangeJournals;
};
